#pragma once
// A walk's store of folder listings: every entry name of a folder, read with getdents64 from
// an open descriptor, appended to one growing byte arena. Nested folders append after their
// parent and are truncated away when they finish, so the arena holds just the listings of
// the folders open on the walk's path and no entry costs an allocation of its own. Entries are
// addressed by offset (the arena may move when it grows). One walk (one thread) owns it.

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

    // An entry in the arena: its type, its name's length (two bytes), its inode number (eight),
    // then its name and a NUL.
    static constexpr size_t kHeader = 3 + 8;

    DirectoryListing();

    // Appends every entry of the open folder `fd` except "." and ".."; returns 0, or the errno
    // of a failed read (the entries read before the failure are removed again).
    int append(int fd);
    // The "." and ".." of the folder appended last.
    const OwnEntries& lastOwnEntries() const { return own_; }

    size_t end() const { return size_; }
    // Drops every entry from `offset` on.
    void truncate(size_t offset) { size_ = offset; }
    // The entry at `offset`, which must be an entry boundary below end(). The view is valid
    // until the next append.
    Entry entry(size_t offset) const {
        const char* at = bytes_.get() + offset;
        const size_t length =
            static_cast<unsigned char>(at[1]) | (static_cast<size_t>(static_cast<unsigned char>(at[2])) << 8);
        Entry entry;
        entry.type = static_cast<unsigned char>(at[0]);
        std::memcpy(&entry.inode, at + 3, sizeof entry.inode);
        entry.name = std::string_view(at + kHeader, length);
        entry.next = offset + kHeader + length + 1;
        return entry;
    }

private:
    void reserve(size_t needed);

    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    std::unique_ptr<char[]> buffer_;
    OwnEntries own_;
};
