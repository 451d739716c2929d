#pragma once
// A walk's store of folder listings: every entry of a folder, read with getdents64 from an open
// descriptor straight into one growing byte arena and kept there as the kernel wrote it. Nested
// folders append after their parent and are truncated away when they finish, so the arena holds
// just the listings of the folders open on the walk's path, and no entry is copied or costs an
// allocation of its own. Entries are addressed by offset (the arena may move when it grows). One
// walk (one thread) owns it.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class DirectoryListing {
public:
    struct Entry {
        unsigned char type = 0;  // DT_* from the listing; DT_UNKNOWN when the file system does not say
        uint64_t inode = 0;      // the inode number the listing gives
        std::string_view name;   // NUL-terminated in the arena
        size_t next = 0;         // offset of the following entry
    };
    // The inode numbers a folder's listing gives its own "." and ".." entries; 0 for one the
    // listing did not have.
    struct OwnEntries {
        uint64_t self = 0;
        uint64_t parent = 0;
    };

    DirectoryListing();

    // Appends every entry of the open folder `fd` except "." and ".."; returns 0, or the errno
    // of a failed read (the entries read before the failure are removed again).
    int append(int fd);
    // The "." and ".." of the folder appended last.
    const OwnEntries& lastOwnEntries() const { return own_; }

    size_t end() const { return size_; }
    // Drops every entry from `offset` on.
    void truncate(size_t offset) { size_ = offset; }
    // The type and the following entry's offset of the entry at `offset`, read without its name.
    unsigned char typeAt(size_t offset) const {
        return static_cast<unsigned char>(bytes_[offset + kTypeOffset]);
    }
    size_t nextAfter(size_t offset) const { return offset + recordLength(bytes_.get() + offset); }
    // The entry at `offset`, which must be an entry boundary below end(): 0, or the `next` of an
    // entry (offsets kept across a truncation below them are not). The view is valid until the
    // next append.
    Entry entry(size_t offset) const {
        assert(isPlausibleRecord(offset) && "an entry is read at an entry boundary below the end");
        const char* record = bytes_.get() + offset;
        const size_t length = recordLength(record);
        Entry entry;
        std::memcpy(&entry.inode, record, sizeof entry.inode);
        entry.type = static_cast<unsigned char>(record[kTypeOffset]);
        entry.name = std::string_view(record + kNameOffset, nameLength(record, length));
        entry.next = offset + length;
        return entry;
    }

    // Takes "." and ".." out of `bytes` bytes of records as getdents64 writes them at `records`,
    // keeping the others in their order, and notes their inode numbers in `own`; returns the
    // bytes of the records left.
    static size_t dropOwnEntries(char* records, size_t bytes, OwnEntries& own);

private:
    // A record as getdents64 writes it: inode (8 bytes), offset (8), the record's length (2),
    // type (1), then the name and its NUL, padded to a multiple of eight.
    static constexpr size_t kLengthOffset = 16;
    static constexpr size_t kTypeOffset = 18;
    static constexpr size_t kNameOffset = 19;

    static size_t recordLength(const char* record) {
        uint16_t length;
        std::memcpy(&length, record + kLengthOffset, sizeof length);
        return length;
    }
    // The padding puts the name's NUL in the record's last eight bytes, so the name ends at the
    // first zero byte there that lies past the record's own fields.
    static size_t nameLength(const char* record, size_t length) {
        static_assert(std::endian::native == std::endian::little, "the first zero byte is the lowest");
        const size_t tailStart = length - 8;
        uint64_t tail;
        std::memcpy(&tail, record + tailStart, sizeof tail);
        if (tailStart < kNameOffset) tail |= (uint64_t{1} << ((kNameOffset - tailStart) * 8)) - 1;
        const uint64_t zeros = (tail - 0x0101010101010101) & ~tail & 0x8080808080808080;
        return tailStart + static_cast<size_t>(std::countr_zero(zeros)) / 8 - kNameOffset;
    }

    void reserve(size_t needed);
    // What a record at an entry boundary below end() always is (debug builds): aligned, long
    // enough for its fields and a name, ending by end(), with its name's end in its last eight
    // bytes.
    bool isPlausibleRecord(size_t offset) const {
        if (offset >= size_ || offset % 8 != 0 || size_ - offset < kNameOffset + 2) return false;
        const size_t length = recordLength(bytes_.get() + offset);
        if (length % 8 != 0 || length < kNameOffset + 2 || length > size_ - offset) return false;
        const size_t name = nameLength(bytes_.get() + offset, length);
        return name > 0 && kNameOffset + name >= length - 8 && kNameOffset + name < length;
    }

    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    OwnEntries own_;
};
