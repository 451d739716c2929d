#include "Scanning/DirectoryListing.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

constexpr size_t kBufferSize = 32 * 1024;
// An entry in the arena never takes more than the entry's record in a listing.
static_assert(DirectoryListing::kHeader <= offsetof(dirent64, d_name));

struct LinuxDirent64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

}  // namespace

DirectoryListing::DirectoryListing() = default;

int DirectoryListing::append(int fd) {
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    const size_t start = size_;
    own_ = {};
    for (;;) {
        long read = ::syscall(SYS_getdents64, fd, buffer_.get(), kBufferSize);
        if (read == 0) return 0;
        if (read < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            size_ = start;
            return error;
        }
        // An entry takes less room in the arena than its record in the listing.
        reserve(size_ + static_cast<size_t>(read));
        for (long offset = 0; offset < read;) {
            const auto* record = reinterpret_cast<const LinuxDirent64*>(buffer_.get() + offset);
            offset += record->length;
            const char* name = record->name;
            if (name[0] == '.' && name[1] == '\0') {
                own_.self = record->inode;
                continue;
            }
            if (name[0] == '.' && name[1] == '.' && name[2] == '\0') {
                own_.parent = record->inode;
                continue;
            }
            const size_t length = std::strlen(name);
            char* out = bytes_.get() + size_;
            size_ += kHeader + length + 1;
            out[0] = static_cast<char>(record->type);
            out[1] = static_cast<char>(length & 0xff);
            out[2] = static_cast<char>((length >> 8) & 0xff);
            std::memcpy(out + 3, &record->inode, sizeof record->inode);
            std::memcpy(out + kHeader, name, length + 1);
        }
    }
}

void DirectoryListing::reserve(size_t needed) {
    if (needed <= capacity_) return;
    size_t capacity = capacity_ == 0 ? 8 * 1024 : capacity_;
    while (capacity < needed)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
}
