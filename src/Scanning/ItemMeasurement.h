#pragma once
// The per-entry bookkeeping that every walk of the scanner shares: the set of file keys (the
// cycle guard and the hard-link key), the scan-wide hard-link collector, the 20 largest
// files, the allocated size charged to a file, and the folders recorded as discovered
// directories for the recommendation builder.
//
// `SharedFileKeySet` (the folders visited and the hard links counted) is shared by every worker
// of a scan and locks for one insert at a time. Everything else here belongs to one walk (one
// thread) at a time.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Scanning/ClonedFileSpace.h"
#include "Scanning/FileTreeFingerprint.h"
#include "Scanning/ScanSnapshot.h"

// A set of file keys in one flat open-addressing table with a bitmap of used slots: an insert
// allocates only when the table doubles, and the table stays small (16 bytes a slot).
class FileKeySet {
public:
    struct Inserted {
        bool second = false;  // true when the key was new
    };
    Inserted insert(const FileKey& key);
    bool contains(const FileKey& key) const;
    size_t size() const { return size_; }

private:
    void grow();

    bool used(size_t index) const { return (used_[index / 64] >> (index % 64)) & 1; }

    std::vector<FileKey> slots_;
    std::vector<uint64_t> used_;  // one bit per slot
    size_t size_ = 0;
};

// A set of file keys that every worker of one scan claims from: the folders visited (a folder
// reached again through a bind mount or by another worker is walked once) and the multiply
// linked files counted. The keys are spread by hash over shards, each with a lock of its own:
// four workers claiming a folder every few microseconds would otherwise meet at one lock, and a
// worker that sleeps on a lock waits far longer than the lock is held.
class SharedFileKeySet {
public:
    // True when the key was not claimed yet (it is now); false when it was.
    bool claim(const FileKey& key);
    bool isClaimed(const FileKey& key);

private:
    static constexpr size_t kShards = 64;
    struct alignas(64) Shard {
        std::mutex lock;
        FileKeySet seen;
    };
    Shard& shardOf(const FileKey& key);

    std::array<Shard, kShards> shards_;
};

// Device and inode of every multiply linked file already counted in one scan.
using HardLinkCollector = SharedFileKeySet;

// Up to the 20 largest files of at least 100,000,000 bytes, ordered by bytes descending and
// then path ascending.
class LargestFileCollector {
public:
    static constexpr int64_t kMinimumBytes = 100'000'000;
    static constexpr size_t kCapacity = 20;

    // Whether a file of `bytes` could enter at all (lets a walk skip building its path).
    bool considers(int64_t bytes) const {
        return bytes >= kMinimumBytes && (files_.size() < kCapacity || bytes >= files_.back().bytes);
    }
    void record(const std::string& path, int64_t bytes);
    const std::vector<LargeFile>& files() const { return files_; }

private:
    std::vector<LargeFile> files_;
};

// Rank of two measured items: more bytes first, equal bytes by the smaller path. True when
// (aBytes, aPath) ranks strictly lower than (bBytes, bPath).
inline bool isLowerRank(int64_t aBytes, std::string_view aPath, int64_t bBytes, std::string_view bPath) {
    return aBytes < bBytes || (aBytes == bBytes && aPath > bPath);
}

namespace DiskScanner {

// ".next", ".build", "DerivedData", "node_modules".
bool isTrackedDirectoryName(std::string_view name);

// `blocks` × 512; none when `blocks` is 2^54 or more, which does not fit a signed 64-bit byte
// count. Inline with the two below: a walk asks for every file.
inline std::optional<int64_t> allocationOfBlocks(uint64_t blocks) {
    constexpr uint64_t kLargestBlockCount = uint64_t{1} << 54;
    if (blocks >= kLargestBlockCount) return std::nullopt;
    return static_cast<int64_t>(blocks) * 512;
}
// The same for an lstat record (a negative st_blocks is 0) and for a statx entry record.
inline std::optional<int64_t> allocation(const struct stat& info) {
    return allocationOfBlocks(info.st_blocks < 0 ? 0 : static_cast<uint64_t>(info.st_blocks));
}
inline std::optional<int64_t> allocation(const FileTreeEntryMetadata& metadata) {
    return allocationOfBlocks(metadata.blocks);
}

// The bytes to charge to one regular file described by `info` (an lstat record or a statx
// entry record): its allocation, then its clone share. `path()` gives the file's path and is
// called only when the clone source keeps accounting and the file is large enough to be
// charged a share, so a walk builds no path for other files.
template <typename EntryRecord, typename PathFunction>
std::optional<int64_t> allocatedBytes(
    const EntryRecord& info, PathFunction&& path,
    const ClonedFileSpace::Source& clones = ClonedFileSpace::systemSource()) {
    std::optional<int64_t> allocated = allocation(info);
    if (!allocated || *allocated < ClonedFileSpace::kMinimumSharedAllocation ||
        !clones.hasCloneAccounting()) {
        return allocated;
    }
    return ClonedFileSpace::diskShare(path(), *allocated, clones);
}

}  // namespace DiskScanner
