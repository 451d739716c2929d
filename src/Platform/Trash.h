#pragma once
// Moving one item to the user's Trash. The application talks to the Trash only through this
// interface so that tests can record or refuse moves; GioTrash is the real one. Implementations
// are called on worker threads and must be thread-safe.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/JobOutcome.h"

// One item in the Trash: where the Trash holds it and the info file that tells where it came from.
struct TrashEntry {
    std::string item;
    std::string info;  // empty when this Trash keeps no info file
};

class Trash {
public:
    // Why an item on a file system without a usable Trash is not offered for a move.
    static constexpr std::string_view kNoTrashReason = "This disk has no Trash, so Tavrik can\u2019t move items from it.";

    virtual ~Trash() = default;

    // Moves the item at `path` (not following a final symbolic link) into the Trash that can
    // take it. The value is where the Trash now holds the item (paths left empty where this Trash
    // cannot tell); a failure carries a sentence for the user and means the item is not in the
    // Trash as it should be: left where it was, put back, or (said in the sentence) held where the
    // Trash cannot restore it from. Never cancelled. The item is never copied and deleted: a
    // move happens as a whole or not at all.
    virtual JobOutcome<TrashEntry> moveToTrash(const std::string& path) = 0;

    // Whether the file system that holds `path` has a Trash this user can move it into: false
    // for a system mount such as a tmpfs, a read-only volume, or a volume whose trash folder
    // cannot be used. Reads the disk, so callers ask once per item before offering it, off the
    // main thread. A Trash that cannot tell answers true; its move then reports any failure.
    virtual bool canTrash(const std::string& path) const {
        (void)path;
        return true;
    }

    // True when `path` (with no symbolic link in it) names an item the Trash holds: an entry
    // directly inside one of its trash folders' "files" folders, or inside the folder that a
    // "files" link leads to. PinnedItem asks this after a move to learn whether the item it
    // pinned is the one that went to the Trash.
    virtual bool holds(const std::string& path) const = 0;

    // The entry this Trash made for the item it took from `originalPath` in a move begun at
    // `since`, the newest when several qualify; none when it knows of none. A verified move asks
    // this only when something other than the item it checked went to the Trash, to put that
    // back. A Trash that cannot tell keeps the default.
    virtual std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                                     std::chrono::system_clock::time_point since) const {
        (void)originalPath;
        (void)since;
        return std::nullopt;
    }
};
