/*
 * Fills the listing arena in batches: append makes room, lets the kernel write records at the end,
 * and compacts each batch in place before counting it in size_. On a failed read the size goes
 * back to where the folder began.
 */
#include "Scanning/DirectoryListing.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// What one getdents64 call may write: the arena keeps this much room past its end.
constexpr size_t kReadSize = 32 * 1024;

}  // namespace

static_assert(offsetof(dirent64, d_ino) == 0 && offsetof(dirent64, d_reclen) == 16 &&
                  offsetof(dirent64, d_type) == 18 && offsetof(dirent64, d_name) == 19,
              "getdents64 records are read in place");

DirectoryListing::DirectoryListing() = default;

int DirectoryListing::append(int fd) {
    const size_t start = size_;
    own_ = {};
    for (;;) {
        // Growing moves the arena, so the batch pointer is taken anew after this in each round.
        reserve(size_ + kReadSize);
        char* batch = bytes_.get() + size_;
        const long read = ::syscall(SYS_getdents64, fd, batch, kReadSize);
        if (read == 0) return 0;
        if (read < 0) {
            // size_ has not moved, so the retry writes to the same place.
            if (errno == EINTR) continue;
            const int error = errno;
            size_ = start;
            return error;
        }
        size_ += dropOwnEntries(batch, static_cast<size_t>(read), own_);
    }
}

// Moves each run of kept records down with one memmove. With records of 24 ("."), 32, 24 ("..")
// and 40 bytes, the 32 go to offset 0, the 40 to offset 32, and 72 is returned.
size_t DirectoryListing::dropOwnEntries(char* records, size_t bytes, OwnEntries& own) {
    char* const end = records + bytes;
    char* kept = records;  // where the records kept so far end, once moved down
    char* run = records;   // the first record kept but not moved down yet
    for (char* record = records; record < end;) {
        const size_t length = recordLength(record);
        const char* name = record + kNameOffset;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            uint64_t inode;
            std::memcpy(&inode, record, sizeof inode);
            (name[1] == '\0' ? own.self : own.parent) = inode;
            const auto before = static_cast<size_t>(record - run);
            if (kept != run && before > 0) std::memmove(kept, run, before);
            kept += before;
            run = record + length;
        }
        record += length;
    }
    const auto rest = static_cast<size_t>(end - run);
    if (kept != run && rest > 0) std::memmove(kept, run, rest);
    return static_cast<size_t>(kept - records) + rest;
}

void DirectoryListing::reserve(size_t needed) {
    if (needed <= capacity_) return;
    // Doubles until the need fits: 40000 bytes stored plus a 32768-byte batch need 72768, so 65536
    // becomes 131072.
    size_t capacity = capacity_ == 0 ? 2 * kReadSize : capacity_;
    while (capacity < needed)
        capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
}
