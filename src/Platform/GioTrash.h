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
    // The question the move asks, asked without moving: false for an item that is itself a mount
    // point (a rename cannot take it away), for an item on a read-only volume, for an item on
    // the home folder's file system whose home trash ("files" and "info") cannot be written or
    // made there, for an item of a volume GIO gives no trash (a system mount), and for an item
    // of another volume whose trash folder GLib would pick (".Trash/<uid>" in a sticky ".Trash",
    // else ".Trash-<uid>") cannot be made or written. True where only the item's own folder is
    // not writable: that move fails for that reason, not for want of a Trash.
    bool canTrash(const std::string& path) const override;
    bool holds(const std::string& path) const override;
    // Looks through the info files of the home trash and of the trash folders of the volume that
    // holds `originalPath`, written since a little before `since`, for one naming that path.
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override;
};
