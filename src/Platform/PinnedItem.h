#pragma once
// An item held open from the moment it was last checked, so that a destructive step acts on
// the very object it verified and can tell afterwards where that object went. The descriptor is
// an O_PATH one taken without following a final symbolic link: it reads no data and keeps
// nothing busy. Its identity is read from the descriptor, so the caller compares the same
// object it then moves; and the kernel keeps the object's current path, so after the move it
// can be asked whether the object now lies in the Trash.
//
// The checked move (CheckedMove) holds the item and its folder this way from its last identity
// read to the end of the Trash call, and the Trash renames the item relative to the held folder.
// Move-only; one thread at a time.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "Platform/Trash.h"

class PinnedItem {
public:
    // None when nothing can be opened at `path`.
    static std::optional<PinnedItem> open(const std::string& path);

    PinnedItem(PinnedItem&& other) noexcept;
    PinnedItem& operator=(PinnedItem&& other) noexcept;
    PinnedItem(const PinnedItem&) = delete;
    PinnedItem& operator=(const PinnedItem&) = delete;
    ~PinnedItem();

    // The item's status, read from the descriptor when it was opened.
    const struct stat& status() const { return status_; }
    // The O_PATH descriptor, for calls made relative to a held folder; owned by this object.
    int descriptor() const { return descriptor_; }
    // Where the object lies now; none once it has been deleted.
    std::optional<std::string> currentPath() const;
    // For a held folder: renames `entry`'s item into it as `name` unless something has that name
    // there, then drops the entry's info file; both through the folders the entry holds (an
    // entry that holds none is not taken back). Whether it was renamed.
    bool takeBack(const TrashEntry& entry, const std::string& name) const;
    // Whether `entry`'s item, in the folder the entry holds, is this object.
    bool isIn(const TrashEntry& entry) const;

private:
    PinnedItem(int descriptor, const struct stat& status) : descriptor_(descriptor), status_(status) {}

    int descriptor_ = -1;
    struct stat status_ = {};
};
