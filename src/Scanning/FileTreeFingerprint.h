#pragma once
// A three-number summary (xor, wrapping sum and count of per-entry hashes) of the names and
// metadata of every entry of a folder tree. Walkers that will later move a folder to the
// Trash fold in each entry they accept while measuring, and compare with a second fingerprint
// taken right before the move. The entry hash is SipHash-1-3 keyed with a random key chosen
// once per process, so fingerprints are comparable only within one run and are never
// stored. The result does not depend on the order of the entries. A fingerprint is a plain
// value owned by one walk; the process key is initialised thread-safely.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>

struct FileTreeEntryMetadata {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t mode = 0;
    uint64_t linkCount = 0;
    uint64_t userID = 0;
    uint64_t groupID = 0;
    uint64_t size = 0;
    uint64_t blocks = 0;  // allocated 512-byte blocks
    uint64_t modifiedSeconds = 0;
    uint64_t modifiedNanoseconds = 0;
    uint64_t changedSeconds = 0;
    uint64_t changedNanoseconds = 0;
    uint64_t birthSeconds = 0;  // 0 where the file system keeps no birth time
    uint64_t birthNanoseconds = 0;

    // From an lstat record: no birth time.
    static FileTreeEntryMetadata fromStat(const struct stat& info);
    // statx of `name` under the folder `folderFd` (AT_FDCWD for a path), a final link not
    // followed, with the birth time where the file system has one; none when statx fails.
    static std::optional<FileTreeEntryMetadata> read(int folderFd, const char* name);
    // The same record for the file open at `fd`, so that a path and the descriptor opened on
    // it compare field by field; none when statx fails.
    static std::optional<FileTreeEntryMetadata> ofDescriptor(int fd);
};

struct FileTreeFingerprint {
    uint64_t xorValue = 0;  // exclusive-or of all entry hashes
    uint64_t sum = 0;       // sum of all entry hashes, modulo 2^64
    uint64_t count = 0;     // entries folded in

    // Folds one entry: its path text, then the fourteen metadata values in field order.
    void add(std::string_view path, const FileTreeEntryMetadata& metadata);

    bool operator==(const FileTreeFingerprint&) const = default;

    // The keyed hash of one entry (exposed for tests).
    static uint64_t entryHash(std::string_view path, const FileTreeEntryMetadata& metadata);
};
