#pragma once
// An item held open from the moment it was last checked, so that a destructive step acts on
// the very object it verified and can tell afterwards where that object went. The descriptor is
// an O_PATH one taken without following a final symbolic link: it reads no data and keeps
// nothing busy. Its identity is read from the descriptor, so the caller compares the same
// object it then moves; and the kernel keeps the object's current path, so after the move it
// can be asked whether the object now lies in the Trash.
//
// `moveToTrashVerified` is the one way destructive steps move a checked item: a folder or a
// parent swapped for a link between the last check and the Trash call sends something else to
// the Trash and leaves the checked object outside it, which is then reported, never counted as
// moved, and what went to the Trash instead is put back where it stood when that place is free.
// Move-only; one thread at a time.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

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
    // Where the object lies now; none once it has been deleted.
    std::optional<std::string> currentPath() const;

private:
    PinnedItem(int descriptor, const struct stat& status) : descriptor_(descriptor), status_(status) {}

    int descriptor_ = -1;
    struct stat status_ = {};
};

enum class TrashMoveOutcome {
    moved,            // the pinned object is in the Trash
    failed,           // the Trash refused; `error` holds its message
    replaced,         // something else went to the Trash and is back at the path: nothing moved
    replacedInTrash,  // something else went to the Trash and stays there, at `trashPath`
    mountInside,         // a file system was mounted inside the item; it is back at the path
    mountInsideInTrash,  // the same, but it could not be put back: it is in the Trash at `trashPath`
};

// Why a folder that took a mounted file system along to the Trash was put back.
inline constexpr std::string_view kMountInsideReason =
    "Something was mounted inside this folder while it went to the Trash, so Tavrik put it back. Scan again.";
// The same for a folder that could not be put back, with where the Trash holds it.
std::string mountInsideInTrashReason(const std::string& trashPath);

struct VerifiedTrashMove {
    TrashMoveOutcome outcome = TrashMoveOutcome::failed;
    std::string error;
    std::string trashPath;  // where the Trash holds what replaced the item; empty when unknown
};

// Renames `entry` back to `path` when nothing stands there, into the folder `path` names and no
// other (a folder swapped for a link meanwhile would lead elsewhere); then drops its info file.
// False when it stays in the Trash.
bool putBackFromTrash(const TrashEntry& entry, const std::string& path);

// Moves the item at `path` to the Trash, then confirms that what the Trash now holds is the
// object `pinned` was opened on. When it is not, whatever stood at `path` when the Trash acted
// goes back there: only while nothing else stands there (never replacing anything) and only
// into the folder `path` names (not through a link that took a folder's place meanwhile). When it
// is, but a file system is mounted below its new place (mounted inside it after the last check),
// it goes back as well: emptying the Trash would delete the mounted file system's files.
VerifiedTrashMove moveToTrashVerified(Trash& trash, const std::string& path, const PinnedItem& pinned);

// A verified move as a report line takes it: nothing once moved, the Trash's own message when it
// refused, `replacedReason` when something other than the pinned object went to the Trash and
// came back; when it stayed there, `replacedReason` with where it is (`withTrashLocation`); the
// mount sentences when a mount inside sent the item back.
std::optional<std::string> refusalOf(const VerifiedTrashMove& move, const std::string& replacedReason);

// `reason` with a sentence saying where in the Trash the item that took the checked one's place
// is, put before the reason's last sentence ("This folder changed. <where> Scan again.") or after
// a reason of one sentence.
std::string withTrashLocation(const std::string& reason, const std::string& trashPath);
