#pragma once
// The freedesktop.org Trash, written by the application itself for the one step of a move that
// must not look anything up by path: the rename of the item the checked move holds, relative to
// the folder it pinned. GioTrash answers its probe and makes its moves here, so the probe and the
// move follow one rule (`choose`).
//
// Where an item goes is where GLib's GIO puts it, so that GIO and the file managers list it and
// can restore it:
//   - an item on the home folder's disk: the home trash, "<data folder>/Trash";
//   - any other: the top of its volume (the highest folder above it on its disk), unless that
//     volume takes no trash (a system mount, one mounted with "x-gvfs-notrash", or none mounted
//     there): "<top>/.Trash/<uid>" when "<top>/.Trash" is a sticky folder (not a link) and
//     "<uid>" in it is this user's folder or can be made, else "<top>/.Trash-<uid>" when that is
//     this user's folder or can be made;
//   - the trash folder's "files" (a link to a folder is followed) and "info" folders are folders
//     this user can write into, or can be made, and "files" lies on the mount of the item's
//     folder (the move is a rename).
// An item that is itself a mount point, or lies on a read-only volume, goes nowhere.
//
// A move writes "info/<name>.trashinfo" first, created with O_EXCL and written whole
// ("[Trash Info]", then Path= percent-encoded: absolute in the home trash, relative to the top
// in a volume's, then DeletionDate= in local time), and then renames the item from the held
// folder into "files/<name>" with RENAME_NOREPLACE. A name taken in either folder moves on to
// the next ("a.pdf", "a.2.pdf", "a.3.pdf"…); a failed rename drops the info
// file again, so the item is either in the Trash with its info file or where it was. Both are
// made, checked and dropped relative to the folders the move opened, never by path; only the
// last check reads the paths, to see the Trash as its readers will.
//
// Stateless; any thread. Reads and makes folders; never copies, never deletes an item.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/JobOutcome.h"
#include "Platform/Trash.h"

namespace FreedesktopTrash {

// Why a move whose info file could not be written did not happen.
inline constexpr std::string_view kUnrecordedMove =
    "The Trash could not record where this item came from (the disk may be full), so Tavrik left it where it "
    "was.";
// Why a move whose trash folder could not be made for want of space did not happen.
inline constexpr std::string_view kFullDisk =
    "This disk is full, so its Trash could not be made, and Tavrik left this item where it was.";
// The start of why a move did not stay in the Trash: a trash folder, or its "files" or "info",
// was swapped while the item went in. Followed by where the item is.
inline constexpr std::string_view kTrashChanged = "The Trash changed while this item went into it.";

// The points of a move where tests change the disk: the info file written (the rename comes
// next), the item renamed into "files" and found there, with its info file, by path, or not
// found so (the put-back comes next).
enum class MoveStep { infoWritten, renamed, puttingBack };

// Called by every move at each of its steps, on the move's thread. The program's definition
// (FreedesktopTrash.cpp) does nothing and is weak: a test executable that links a definition of
// its own replaces it, and changes the disk there. Nothing in the program defines or calls it
// otherwise.
void moveStepPassed(MoveStep step);

// What the rules read of the desktop. GioTrash hands in GLib's own (its home and data folders,
// read once per process, and its judgement of a volume); tests hand in their own.
struct Desktop {
    std::string homeDirectory;
    std::string dataDirectory;  // the home trash is its "Trash"
    // Whether the volume whose top is `top` takes no trash; empty: every volume takes one.
    std::function<bool(const std::string& top)> refusesTrash;
};

// The rules' answer for one item.
struct Choice {
    std::string trashFolder;  // where the item would go; empty when it goes nowhere
    std::string top;          // the top its info file's path is relative to; empty in the home trash
    TrashRefusal refusal;     // why it goes nowhere
    int error = 0;            // errno when the item or its folder could not be examined (no refusal then)
};

// Where the entry `name` of the folder open as `folderFd` would go. Asks only whether missing
// trash folders could be made; makes nothing.
Choice choose(int folderFd, const std::string& name, const Desktop& desktop);

// Moves the entry `name` of the folder open as `folderFd` into the trash `choose` picks, making
// its folders as needed; `path` is recorded as where the item came from and named in messages.
// The entry holds the trash's "files" and "info" folders as the move opened them. When, after
// the rename, the item or its info file is not where the trash's path leads (a folder of the
// trash swapped meanwhile), the item goes back into `folderFd` (under the next free name the
// Trash's own numbering gives, when another item took its name meanwhile) and its info file is
// dropped, both through the folders held and only while they still hold what the move put
// there, and the move fails with kTrashChanged and where the item is. A refusal of the rules
// fails with the probe's sentence; a trash folder that cannot be made on a full disk with
// kFullDisk; anything else with a sentence naming `path` and the system's reason.
JobOutcome<TrashEntry> move(int folderFd, const std::string& name, const std::string& path,
                            const Desktop& desktop);

// The info file of an item taken from `originalPath` (absolute) at `deleted`, into the home trash
// (`top` empty) or the trash of the volume whose top is `top`.
std::string infoText(const std::string& originalPath, const std::string& top, std::time_t deleted);
// The name an item called `name` takes in the Trash at the `attempt`th try, counting from 1 (its
// own name): a number before the first dot that is not the first character.
std::string nameInTrash(const std::string& name, int attempt);

}  // namespace FreedesktopTrash
