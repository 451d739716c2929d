#pragma once
// The checked move: the one way an item is moved to the Trash, and the one place that says how.
// Every mover (the map's cleanup, the duplicate finder, the developer cleanup, the AI storage
// tool, the space tracker's downloads) hands each item here with only the checks that are its own
// (which items it may touch, what it recorded of the item, what the item holds); the checks every
// move shares run here, always in this order:
//
//   standardized  the path, made absolute and standardized (links are not resolved)
//   scope         the mover's: may it touch this path at all
//   link          no symbolic link on the path below the folder the user chose that holds it
//                 (CheckedMove::chosen), and that folder leads where it led when it was read;
//                 none anywhere on the path of an item no chosen folder holds
//   identity      lstat of the path: the kind asked for (folder or regular file) and, when the
//                 mover recorded one, the very item it recorded
//   ownChecks     the mover's: what the item holds (a manifest beside it, its contents)
//   pinned        the item is held open (PinnedItem); what is held must be the item whose
//                 identity was read, unchanged, and still the recorded one
//   linkAgain     the link step again
//   mount         the item is not itself a mount point, and nothing is mounted inside it
//   trash         the Trash can take it: with the mount point rule, the probe the listing asked
//                 before offering the item (Trash::refusalFor)
//   moved         the Trash moved it by a rename relative to the held folder, so nothing is
//                 looked up by path after the checks; what it now holds must be the held item,
//                 its folder still at the checked path; anything else is put back into the held
//                 folder (moveToTrashVerified)
//
// The first step that fails refuses the item, which is then left where it is (or put back), with
// a sentence: the mover's own for the scope and own checks, the mover's wording of "points
// elsewhere", "changed" and "changed during the checks" for the common steps, the probe's own
// sentences for a mount point and for a disk without a Trash, or the Trash's own message. After
// every step the item passed, the run tells that step to its mover (a mover's progress) and to
// `checkedMoveStepPassed`, where tests change the item.
//
// A run (`CheckedMoves`) is made for every batch a mover was asked to move and, when it goes,
// tells `PathsChanged` once every path it was asked to move, moved or not: the one step that
// follows every move.
//
// Runs block on the file system and are made and used on one background thread; nothing here keeps
// state between runs.

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ChosenFolder.h"
#include "Platform/PathsChanged.h"
#include "Platform/PinnedItem.h"
#include "Platform/Trash.h"

enum class CheckedMoveStep {
    standardized,
    scope,
    link,
    identity,
    ownChecks,
    pinned,
    linkAgain,
    mount,
    trash,
    moved,
};

// Told after the item at `path` (standardized) passed `step`. Any thread the run is on.
using CheckedMoveProgress = std::function<void(CheckedMoveStep step, const std::string& path)>;

// Called by every run after each step an item passed, with the step and the standardized path, on
// the run's thread. The program's definition (CheckedMove.cpp) does nothing and is weak: a test
// executable that links a definition of its own replaces it, and changes the disk there, between
// the run's own steps. Nothing in the program defines or calls it otherwise.
void checkedMoveStepPassed(CheckedMoveStep step, const std::string& path);

// How a mover words the refusals of the common steps.
struct CheckedMoveSentences {
    std::string pointsElsewhere;  // link: a symbolic link on the path
    std::string changed;          // identity: gone, another kind, or not the recorded item
    std::string changedDuring;    // pinned, and anything other than the held item going to the Trash
    std::string mounted;          // mount: something mounted inside the item
    std::string linkedDuring;     // linkAgain: a symbolic link on the path after the own checks
};

// One item and the mover's own checks.
struct CheckedMove {
    enum class Kind { folder, regularFile };

    std::string path;  // as the mover holds it; standardized here
    Kind kind = Kind::folder;
    CheckedMoveSentences sentences;
    // Each of the mover's checks gets the standardized path and answers a refusal sentence, or
    // none to go on; an empty check passes.
    std::function<std::optional<std::string>(const std::string& path)> scope;
    std::function<std::optional<std::string>(const std::string& path)> ownChecks;
    // Whether `status` (lstat of the path, then fstat of the held item) is the item the mover
    // recorded; empty: any item of the kind is.
    std::function<bool(const std::string& path, const struct stat& status)> recorded;
    // The folders the user chose that the mover works in (the mapped folder, the home folder),
    // each read once for the whole run: links at or above them are the user's, not the item's.
    std::vector<ChosenFolder> chosen;
};

struct CheckedMoveResult {
    std::string path;  // standardized
    bool moved = false;
    CheckedMoveStep refusedAt = CheckedMoveStep::moved;  // the step that refused; `moved` once moved
    std::string refusal;                                 // its sentence; empty once moved
    bool trashRefused = false;                           // the refusal is the Trash's own message
    bool mountPoint = false;                             // refused for being a mount point itself

    std::optional<std::string> refusalSentence() const {
        return moved ? std::nullopt : std::optional<std::string>(refusal);
    }
};

class CheckedMoves {
public:
    // A run over `trash` (none: no disk has a Trash) for a mover asked to move `asked`, each path
    // as the mover was given it; `pathsChanged` is told them when the run goes, unless there are
    // none; `progress`, when given, every step an item passed.
    CheckedMoves(std::shared_ptr<Trash> trash, PathsChanged pathsChanged, std::vector<std::string> asked,
                 CheckedMoveProgress progress = {});
    ~CheckedMoves();
    CheckedMoves(const CheckedMoves&) = delete;
    CheckedMoves& operator=(const CheckedMoves&) = delete;

    // Runs every step for `item`, in order, and moves it when all pass.
    CheckedMoveResult move(const CheckedMove& item) const;

private:
    std::shared_ptr<Trash> trash_;
    PathsChanged pathsChanged_;
    std::vector<std::string> asked_;
    CheckedMoveProgress progress_;
};

// --- The verified Trash call (the `moved` step), also reached by its own tests.

enum class TrashMoveOutcome {
    moved,               // the held item is in the Trash
    failed,              // the Trash refused; `error` holds its message
    replaced,            // something else went to the Trash and is back at the path: nothing moved
    replacedInTrash,     // something else went to the Trash and stays there, at `trashPath`
    mountInside,         // a file system was mounted inside the item; it is back where it was
    mountInsideInTrash,  // the same, but it could not be put back: it is in the Trash at `trashPath`
    pathChanged,         // the item went, but through folders that are no longer the checked path; back
    pathChangedInTrash,  // the same, but it could not be put back: it is in the Trash at `trashPath`
};

// Why a folder that took a mounted file system along to the Trash was put back.
inline constexpr std::string_view kMountInsideReason =
    "Something was mounted inside this folder while it went to the Trash, so Tavrik put it back. Scan again.";
// The same for a folder that could not be put back, with where the Trash holds it.
std::string mountInsideInTrashReason(const std::string& trashPath);

struct VerifiedTrashMove {
    TrashMoveOutcome outcome = TrashMoveOutcome::failed;
    std::string error;
    std::string trashPath;  // where the Trash holds what stays there; empty when unknown
};

// Moves the entry of `pinnedFolder` named as `path`'s last component to the Trash, relative to
// that held folder, then confirms that what the Trash now holds is the object `pinned` was
// opened on, while that folder is still at `path`'s folder. When something else went (it took the
// item's name in the held folder after the last check), it goes back there under that name while
// nothing else has taken it. When the held item went but a file system is mounted below its new
// place (mounted inside it after the last check; emptying the Trash would delete that file
// system's files), or its folder is no longer where the path leads (renamed, or swapped for a
// link, after the last check: the Trash's record of where it came from would lead elsewhere), it
// goes back into its own folder. `folderLeadsTo` is where the checks found that folder, links
// resolved (the part above a chosen folder resolved as it was read); empty: `path`'s folder as
// written, which holds no link.
VerifiedTrashMove moveToTrashVerified(Trash& trash, const std::string& path, const PinnedItem& pinned,
                                      const PinnedItem& pinnedFolder, const std::string& folderLeadsTo = {});

// A verified move as a report line takes it: nothing once moved, the Trash's own message when it
// refused, `changedReason` when something else went or the item came back; while something stays
// in the Trash, `changedReason` with where it is; the mount sentences when a mount inside sent the
// item back.
std::optional<std::string> refusalOf(const VerifiedTrashMove& move, const std::string& changedReason);

// `reason` with a sentence saying where in the Trash the item that took the checked one's place
// is, put before the reason's last sentence ("This folder changed. <where> Scan again.") or after
// a reason of one sentence.
std::string withTrashLocation(const std::string& reason, const std::string& trashPath);
