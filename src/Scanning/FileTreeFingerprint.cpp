#include "Scanning/FileTreeFingerprint.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/sysmacros.h>

#include <array>
#include <cstring>
#include <random>

namespace {

struct SipKey {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};

const SipKey& processKey() {
    static const SipKey key = [] {
        SipKey chosen;
        std::array<uint64_t, 2> words{};
        if (::getrandom(words.data(), sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
            std::random_device device;
            words = {(static_cast<uint64_t>(device()) << 32) ^ device(),
                     (static_cast<uint64_t>(device()) << 32) ^ device()};
        }
        chosen.k0 = words[0];
        chosen.k1 = words[1];
        return chosen;
    }();
    return key;
}

inline uint64_t rotl(uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

// Streaming SipHash-1-3 with a 64-bit result.
class SipHasher13 {
public:
    explicit SipHasher13(const SipKey& key)
        : v0_(key.k0 ^ 0x736f6d6570736575ULL),
          v1_(key.k1 ^ 0x646f72616e646f6dULL),
          v2_(key.k0 ^ 0x6c7967656e657261ULL),
          v3_(key.k1 ^ 0x7465646279746573ULL) {}

    void write(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        length_ += size;
        while (size > 0) {
            tail_ |= static_cast<uint64_t>(*bytes) << (8 * tailSize_);
            ++bytes;
            --size;
            if (++tailSize_ == 8) {
                compress(tail_);
                tail_ = 0;
                tailSize_ = 0;
            }
        }
    }

    void writeU64(uint64_t value) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        write(bytes, sizeof bytes);
    }

    uint64_t finish() {
        uint64_t last = tail_ | (static_cast<uint64_t>(length_ & 0xff) << 56);
        compress(last);
        v2_ ^= 0xff;
        round();
        round();
        round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    void round() {
        v0_ += v1_;
        v1_ = rotl(v1_, 13);
        v1_ ^= v0_;
        v0_ = rotl(v0_, 32);
        v2_ += v3_;
        v3_ = rotl(v3_, 16);
        v3_ ^= v2_;
        v0_ += v3_;
        v3_ = rotl(v3_, 21);
        v3_ ^= v0_;
        v2_ += v1_;
        v1_ = rotl(v1_, 17);
        v1_ ^= v2_;
        v2_ = rotl(v2_, 32);
    }

    void compress(uint64_t word) {
        v3_ ^= word;
        round();
        v0_ ^= word;
    }

    uint64_t v0_, v1_, v2_, v3_;
    uint64_t tail_ = 0;
    size_t tailSize_ = 0;
    size_t length_ = 0;
};

}  // namespace

FileTreeEntryMetadata FileTreeEntryMetadata::fromStat(const struct stat& info) {
    FileTreeEntryMetadata metadata;
    metadata.device = static_cast<uint64_t>(info.st_dev);
    metadata.inode = static_cast<uint64_t>(info.st_ino);
    metadata.mode = static_cast<uint64_t>(info.st_mode);
    metadata.linkCount = static_cast<uint64_t>(info.st_nlink);
    metadata.userID = static_cast<uint64_t>(info.st_uid);
    metadata.groupID = static_cast<uint64_t>(info.st_gid);
    metadata.size = static_cast<uint64_t>(info.st_size);
    metadata.blocks = static_cast<uint64_t>(info.st_blocks);
    metadata.modifiedSeconds = static_cast<uint64_t>(info.st_mtim.tv_sec);
    metadata.modifiedNanoseconds = static_cast<uint64_t>(info.st_mtim.tv_nsec);
    metadata.changedSeconds = static_cast<uint64_t>(info.st_ctim.tv_sec);
    metadata.changedNanoseconds = static_cast<uint64_t>(info.st_ctim.tv_nsec);
    return metadata;
}

namespace {

std::optional<FileTreeEntryMetadata> statxMetadata(int folderFd, const char* name, int flags) {
    struct statx info {};
    if (::statx(folderFd, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    FileTreeEntryMetadata metadata;
    metadata.device = static_cast<uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    metadata.inode = info.stx_ino;
    metadata.mode = info.stx_mode;
    metadata.linkCount = info.stx_nlink;
    metadata.userID = info.stx_uid;
    metadata.groupID = info.stx_gid;
    metadata.size = info.stx_size;
    metadata.blocks = info.stx_blocks;
    metadata.modifiedSeconds = static_cast<uint64_t>(info.stx_mtime.tv_sec);
    metadata.modifiedNanoseconds = info.stx_mtime.tv_nsec;
    metadata.changedSeconds = static_cast<uint64_t>(info.stx_ctime.tv_sec);
    metadata.changedNanoseconds = info.stx_ctime.tv_nsec;
    if (info.stx_mask & STATX_BTIME) {
        metadata.birthSeconds = static_cast<uint64_t>(info.stx_btime.tv_sec);
        metadata.birthNanoseconds = info.stx_btime.tv_nsec;
    }
    return metadata;
}

}  // namespace

std::optional<FileTreeEntryMetadata> FileTreeEntryMetadata::read(int folderFd, const char* name) {
    return statxMetadata(folderFd, name, AT_SYMLINK_NOFOLLOW);
}

std::optional<FileTreeEntryMetadata> FileTreeEntryMetadata::ofDescriptor(int fd) {
    return statxMetadata(fd, "", AT_EMPTY_PATH);
}

uint64_t FileTreeFingerprint::entryHash(std::string_view path, const FileTreeEntryMetadata& metadata) {
    SipHasher13 hasher(processKey());
    hasher.write(path.data(), path.size());
    for (uint64_t value : {metadata.device, metadata.inode, metadata.mode, metadata.linkCount,
                           metadata.userID, metadata.groupID, metadata.size, metadata.blocks,
                           metadata.modifiedSeconds, metadata.modifiedNanoseconds, metadata.changedSeconds,
                           metadata.changedNanoseconds, metadata.birthSeconds, metadata.birthNanoseconds}) {
        hasher.writeU64(value);
    }
    return hasher.finish();
}

void FileTreeFingerprint::add(std::string_view path, const FileTreeEntryMetadata& metadata) {
    const uint64_t hash = entryHash(path, metadata);
    xorValue ^= hash;
    sum += hash;
    ++count;
}
