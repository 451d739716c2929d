#pragma once
// The freedesktop.org Trash through GLib GIO. An item on the home folder's file system goes to
// $XDG_DATA_HOME/Trash; an item on another volume goes to that volume's ".Trash-<uid>" (or a
// usable ".Trash/<uid>"). Where no trash can take the item (a system mount, a read-only volume,
// a volume that refuses a trash folder) the move fails, with a plain sentence for a disk that
// has no Trash and GIO's own message otherwise. GIO only ever renames into a trash folder; it
// never copies and deletes. A move whose info file did not record where the item came from (GIO
// reports success on a full disk, leaving the info file empty) is undone: the Trash could never
// restore the item. Stateless and thread-safe.
//
// GLib reads $HOME and $XDG_DATA_HOME once per process, on first use.

#include "Platform/Trash.h"

class GioTrash final : public Trash {
public:
    // Plain words for a move undone because its info file records no origin.
    static constexpr std::string_view kUnrecordedMove =
        "The Trash could not record where this item came from (the disk may be full), so Tavrik put it back.";

    JobOutcome<TrashEntry> moveToTrash(const std::string& path) override;
    // GIO's "access::can-trash", except where only the item's folder is not writable (the move
    // then fails for that reason, not for want of a Trash), and false when the home trash that
    // GIO would use for an item on the home folder's file system cannot be written.
    bool canTrash(const std::string& path) const override;
    bool holds(const std::string& path) const override;
    // Looks through the info files of the home trash and of the trash folders of the volume that
    // holds `originalPath`, written since a little before `since`, for one naming that path.
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override;
};
