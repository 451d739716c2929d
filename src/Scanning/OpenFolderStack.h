#pragma once
// The stack of open folders of a depth-first walk that reads each folder once: every folder is
// opened relative to its parent's descriptor without following a link, listed with getdents64
// into the walk's one DirectoryListing, and its entries are then handed out one at a time, so
// each can be read with one statx relative to the folder. Only the frames near the top keep
// their descriptor open (deep trees never run out of descriptors); a frame whose descriptor was
// closed is reopened through ".." of its finished child and checked against its identity when
// the walk returns to it. One walk (one thread) owns a stack.

#include <cstddef>
#include <optional>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Platform/OwnedDescriptor.h"
#include "Scanning/DirectoryListing.h"

class OpenFolderStack {
public:
    struct Frame {
        OwnedDescriptor fd;  // none once the frame is far enough below the top
        FileKey identity;
        size_t listingStart = 0;  // this folder's entries in the listing
        size_t listingEnd = 0;
        size_t nextEntry = 0;
        size_t pathLength = 0;  // this folder's path in the walk's path buffer
    };

    OpenFolderStack() = default;
    OpenFolderStack(const OpenFolderStack&) = delete;
    OpenFolderStack& operator=(const OpenFolderStack&) = delete;
    ~OpenFolderStack() { clear(); }

    bool empty() const { return frames_.empty(); }
    Frame& top() { return frames_.back(); }
    const DirectoryListing& listing() const { return listing_; }

    // Opens the folder `name` under `parentFd` (AT_FDCWD with a path), lists it and pushes it
    // with `pathLength`. False when it cannot be opened or listed (nothing is pushed).
    bool push(int parentFd, const char* name, const FileKey& identity, size_t pathLength);

    // The next entry of the top folder, or none when it has no more (the top stays).
    std::optional<DirectoryListing::Entry> nextEntry();

    // Pops the finished top folder. When the folder below had lost its descriptor and is no
    // longer the one listed (the tree moved during the walk), the rest of its entries are given
    // up: returns true then, so the walk can count them as one unreadable entry.
    bool pop();

    // Closes every folder and empties the stack.
    void clear();

private:
    std::vector<Frame> frames_;
    DirectoryListing listing_;
};
