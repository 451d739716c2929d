#pragma once
// The freedesktop.org Trash where GLib's GIO keeps it: an item on the home folder's file system
// goes to $XDG_DATA_HOME/Trash; an item on another volume goes to that volume's ".Trash-<uid>"
// (or a usable ".Trash/<uid>"), so GIO and the file managers list it and can restore it. The
// choice of the trash folder and the move itself are FreedesktopTrash's: one rule answers the
// probe (`canTrash`) and makes the move, which is a rename relative to the folder the checked
// move holds. GLib gives the home and data folders and its judgement of a volume (a system
// mount, "x-gvfs-notrash"). Where no trash can take the item (a system mount, a read-only
// volume, a volume that refuses a trash folder) the move fails with a plain sentence for a disk
// that has no Trash. Never copies and deletes. Stateless and thread-safe.
//
// GLib reads $HOME and $XDG_DATA_HOME once per process, on first use.

#include <string_view>

#include "Platform/FreedesktopTrash.h"
#include "Platform/Trash.h"

class GioTrash final : public Trash {
public:
    // Plain words for a move that did not happen because its info file could not be written.
    static constexpr std::string_view kUnrecordedMove = FreedesktopTrash::kUnrecordedMove;

    JobOutcome<TrashEntry> moveToTrash(const PinnedItem& folder, const std::string& name,
                                       const std::string& path) override;
    // The question the move asks, asked without moving or making anything: false for an item
    // that is itself a mount point (a rename cannot take it away), for an item on a read-only
    // volume, for an item on the home folder's file system whose home trash ("files" and "info")
    // cannot be written or made there, for an item of a volume GIO gives no trash (a system
    // mount), and for an item of another volume whose trash folder (".Trash/<uid>" in a sticky
    // ".Trash", else ".Trash-<uid>") cannot be made or written, or lies where a rename from the
    // item's folder cannot reach. True where only the item's own folder is not writable: that
    // move fails for that reason, not for want of a Trash.
    bool canTrash(const std::string& path) const override;
    bool holds(const std::string& path) const override;
    // Looks through the info files of the home trash and of the trash folders of the volume that
    // holds `originalPath`, written since a little before `since`, for one naming that path.
    // The entry holds the folders it was found in, opened as it was found.
    std::optional<TrashEntry> entryMovedFrom(const std::string& originalPath,
                                             std::chrono::system_clock::time_point since) const override;
};
