#pragma once
// Moving one item to the user's Trash. The application talks to the Trash only through this
// interface so that tests can record or refuse moves; GioTrash is the real one. Implementations
// are called on worker threads and must be thread-safe.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/JobOutcome.h"
#include "Platform/OwnedDescriptor.h"

class PinnedItem;

// One item in the Trash: where the Trash holds it and the info file that tells where it came from.
struct TrashEntry {
    std::string item;
    std::string info;  // empty when this Trash keeps no info file
    // The folders the entry was made in, open as the Trash held them (its "files", its "info"):
    // the item named as `item`'s last component, the info file as `info`'s. Whoever takes the
    // entry back goes through these, never through the paths, which a folder of the Trash swapped
    // for a link since would lead elsewhere. None where the Trash held no folder; an entry
    // without `itemFolder` cannot be taken back.
    std::shared_ptr<const OwnedDescriptor> itemFolder;
    std::shared_ptr<const OwnedDescriptor> infoFolder;
};

// What the Trash's probe (Trash::refusalFor) answers for an item before a listing offers it:
// nothing stands in the way, the item's disk has no Trash this user can move it into, or the
// item is itself a mount point. Tests true when the item is not to be offered. A plain value.
class TrashRefusal {
public:
    enum class Reason : unsigned char { none, noTrash, mountPoint };

    constexpr TrashRefusal() = default;
    static constexpr TrashRefusal noTrash() { return TrashRefusal(Reason::noTrash); }
    static constexpr TrashRefusal mountPoint() { return TrashRefusal(Reason::mountPoint); }

    constexpr Reason reason() const { return reason_; }
    constexpr explicit operator bool() const { return reason_ != Reason::none; }
    // The sentence a listing shows for an item it does not offer (the same one the checked move
    // refuses it with); empty when nothing stands in the way.
    std::string_view sentence() const;

    constexpr bool operator==(const TrashRefusal&) const = default;

private:
    constexpr explicit TrashRefusal(Reason reason) : reason_(reason) {}

    Reason reason_ = Reason::none;
};

class Trash {
public:
    // Why an item on a file system without a usable Trash is not offered for a move.
    static constexpr std::string_view kNoTrashReason = "This disk has no Trash, so Tavrik can\u2019t move items from it.";
    // Why an item that is itself a mount point (a disk, or a folder or file of one, mounted there)
    // is not offered, and why the checked move refuses one: a rename cannot take it away.
    static constexpr std::string_view kMountPointReason =
        "Something is mounted here, so Tavrik can\u2019t move it to the Trash.";

    virtual ~Trash() = default;

    // Moves the entry `name` of the folder held open as `folder` into the Trash that can take it,
    // by a rename relative to that folder: nothing on the way to the item is looked up by path
    // again, so a folder of `path` swapped for a link meanwhile sends nothing else to the Trash.
    // `path` is where the checks found the item (the folder's path then, "/", `name`): the Trash
    // records it as where the item came from. The value is where the Trash now holds the item
    // (paths left empty where this Trash cannot tell); a failure carries a sentence for the user
    // and means the item is not in the Trash: left where it was, or (said in the sentence) held
    // where the Trash cannot restore it from. Never cancelled. The item is never copied and
    // deleted: a move happens as a whole or not at all.
    virtual JobOutcome<TrashEntry> moveToTrash(const PinnedItem& folder, const std::string& name,
                                               const std::string& path) = 0;

    // The probe a listing asks about each item before it offers it, and the one rule the checked
    // move's mount and Trash steps apply too: an item that is itself a mount point
    // (MountTable::isMountPoint) first, then whether this Trash can take it (`canTrash`). Reads
    // the disk, so callers ask once per item, off the main thread.
    TrashRefusal refusalFor(const std::string& path) const;

    // Whether the file system that holds `path` has a Trash this user can move it into: false
    // for a system mount such as a tmpfs, a read-only volume, or a volume whose trash folder
    // cannot be used. A Trash that cannot tell answers true; its move then reports any failure.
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
    // this only when something other than the item it checked went to the Trash and the move did
    // not say where, to put that back. A Trash that cannot tell keeps the default.
    virtual std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                                     std::chrono::system_clock::time_point since) const {
        (void)originalPath;
        (void)since;
        return std::nullopt;
    }
};
