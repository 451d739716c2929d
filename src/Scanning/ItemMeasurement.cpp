#include "Scanning/ItemMeasurement.h"

#include <array>

FileKeySet::Inserted FileKeySet::insert(const FileKey& key) {
    if ((size_ + 1) * 10 > slots_.size() * 7) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t index = FileKeyHash()(key) & mask;; index = (index + 1) & mask) {
        if (!used(index)) {
            slots_[index] = key;
            used_[index / 64] |= uint64_t{1} << (index % 64);
            ++size_;
            return {true};
        }
        if (slots_[index] == key) return {false};
    }
}

bool FileKeySet::contains(const FileKey& key) const {
    if (size_ == 0) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t index = FileKeyHash()(key) & mask;; index = (index + 1) & mask) {
        if (!used(index)) return false;
        if (slots_[index] == key) return true;
    }
}

void FileKeySet::grow() {
    std::vector<FileKey> oldSlots = std::move(slots_);
    std::vector<uint64_t> oldUsed = std::move(used_);
    const size_t capacity = oldSlots.empty() ? 256 : oldSlots.size() * 2;
    slots_.assign(capacity, FileKey{});
    used_.assign(capacity / 64, 0);
    size_ = 0;
    for (size_t index = 0; index < oldSlots.size(); ++index) {
        if ((oldUsed[index / 64] >> (index % 64)) & 1) insert(oldSlots[index]);
    }
}

SharedFileKeySet::Shard& SharedFileKeySet::shardOf(const FileKey& key) {
    // The top bits pick the shard; a shard's table indexes by the low bits.
    static_assert(kShards == 64 && sizeof(size_t) == 8, "six top bits of the hash pick the shard");
    return shards_[FileKeyHash()(key) >> 58];
}

bool SharedFileKeySet::claim(const FileKey& key) {
    Shard& shard = shardOf(key);
    std::lock_guard guard(shard.lock);
    return shard.seen.insert(key).second;
}

bool SharedFileKeySet::isClaimed(const FileKey& key) {
    Shard& shard = shardOf(key);
    std::lock_guard guard(shard.lock);
    return shard.seen.contains(key);
}

void LargestFileCollector::record(const std::string& path, int64_t bytes) {
    if (bytes < kMinimumBytes) return;
    if (files_.size() >= kCapacity) {
        const LargeFile& last = files_.back();
        if (bytes < last.bytes || (bytes == last.bytes && !(path < last.path))) return;
    }
    auto position = files_.begin();
    while (position != files_.end() &&
           !(position->bytes < bytes || (position->bytes == bytes && position->path > path))) {
        ++position;
    }
    files_.insert(position, LargeFile{path, bytes});
    if (files_.size() > kCapacity) files_.pop_back();
}

namespace DiskScanner {

bool isTrackedDirectoryName(std::string_view name) {
    return name == ".next" || name == ".build" || name == "DerivedData" || name == "node_modules";
}

}  // namespace DiskScanner
