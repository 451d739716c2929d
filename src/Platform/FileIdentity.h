#pragma once
// Which file a path named and in what state, as one lstat saw it: the device and inode (the
// file itself, whatever happened to it since) and the modification and change times (whether
// its contents or its metadata changed). Every guard that must act on the same file it
// measured reads one of these before and compares right before it acts. Never saved as a
// whole; callers compare the fields that matter to them. Thread-safe.
//
// `FileKey` is the device and inode alone: the key of the sets that tell files apart (the
// scanner's cycle guard and hard-link collector), small enough to keep millions of.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct FileKey {
    uint64_t device = 0;  // full 64-bit st_dev
    uint64_t inode = 0;

    bool operator==(const FileKey&) const = default;

    static FileKey of(const struct stat& info) {
        return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    }
};

struct FileKeyHash {
    size_t operator()(const FileKey& key) const {
        uint64_t mixed = (key.device * 0x9E3779B97F4A7C15ULL) ^ key.inode;
        mixed ^= mixed >> 31;
        mixed *= 0xBF58476D1CE4E5B9ULL;
        mixed ^= mixed >> 29;
        return static_cast<size_t>(mixed);
    }
};

struct FileIdentity {
    uint64_t device = 0;  // full 64-bit st_dev
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    static FileIdentity of(const struct stat& info);
    // lstat of `path`: a symbolic link is identified as itself, never as its target. None when
    // lstat fails (errno tells why).
    static std::optional<FileIdentity> read(const std::string& path);

    FileKey key() const { return {device, inode}; }
    // Same device and inode: the same file, changed or not.
    bool sameFile(const FileIdentity& other) const { return key() == other.key(); }
    // All six fields equal: the same file, and neither its contents nor its metadata changed.
    bool sameAs(const FileIdentity& other) const {
        return sameFile(other) && modifiedSeconds == other.modifiedSeconds &&
               modifiedNanoseconds == other.modifiedNanoseconds && changedSeconds == other.changedSeconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
};
