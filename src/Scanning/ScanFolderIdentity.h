#pragma once
// Device, inode and modification and change times of a folder, read with lstat: the guard
// before every destructive step. Never saved; callers compare the fields. Thread-safe.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

struct ScanFolderIdentity {
    uint64_t device = 0;  // full 64-bit st_dev
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    // None unless `path` itself is a folder (a symbolic link to a folder has no identity).
    static std::optional<ScanFolderIdentity> read(const std::string& path);
    // The identity in a status already read (an fstat of an open folder); none unless it is a
    // folder's.
    static std::optional<ScanFolderIdentity> of(const struct stat& status);

    // All six fields equal.
    bool sameAs(const ScanFolderIdentity& other) const {
        return device == other.device && inode == other.inode && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
};
