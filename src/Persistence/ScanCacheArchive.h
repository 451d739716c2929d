#pragma once
// The saved-scan archive: the record kept in one saved-scan file, and its encoded form. A
// record holds the format version, the scope (the scanned folder's standardized path), the
// identity of the scope's root folder when it was saved, and the complete snapshot.
//
// The encoded form is a binary property list whose keys equal the field names; reading takes
// binary or XML and ignores keys it does not know. Only ScanCache reads and writes these
// files. Values and functions here are pure apart from RootIdentity::read, and thread-safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/FileIdentity.h"
#include "Scanning/ScanSnapshot.h"

namespace ScanCache {

// The version every writer stores; a record of any other version is no saved scan.
inline constexpr int64_t kArchiveVersion = 2;
// Neither a written record nor a file read back may be larger.
inline constexpr size_t kMaxArchiveBytes = 64 * 1024 * 1024;

// What the scope path pointed at when the scan was saved: the path itself (a final symbolic
// link not followed), and the folder reached with every symbolic link resolved. Stored under
// the keys "device", "inode", "resolvedPath", "resolvedDevice" and "resolvedInode".
struct RootIdentity {
    FileKey own;
    std::string resolvedPath;  // symbolic links resolved, then standardized
    FileKey resolved;

    // Reads metadata only (two lstat calls) and opens nothing. None when the path or its
    // resolved path cannot be lstat'ed.
    static std::optional<RootIdentity> read(const std::string& path);

    bool operator==(const RootIdentity&) const = default;
};

struct Archive {
    int64_t version = kArchiveVersion;
    std::string scopePath;
    std::optional<RootIdentity> rootIdentity;  // always written; a record without one is refused
    ScanSnapshot snapshot;
};

// The binary property list of `archive`; empty when it cannot be encoded.
std::string encodeArchive(const Archive& archive);

// None when `bytes` is not a property list (binary or XML), when a required key is missing or
// of the wrong type, or when a node's category is unknown. The version is not checked here.
std::optional<Archive> decodeArchive(std::string_view bytes);

}  // namespace ScanCache
