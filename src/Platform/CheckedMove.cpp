#include "Platform/CheckedMove.h"

#include <chrono>
#include <utility>

#include "Platform/FileIdentity.h"
#include "Platform/MountTable.h"
#include "Platform/MovesAtQuit.h"
#include "Platform/Paths.h"

namespace {

bool isKind(const struct stat& status, CheckedMove::Kind kind) {
    return kind == CheckedMove::Kind::folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode);
}

// No symbolic link on the (standardized) path below the chosen folder that holds it.
bool isDirect(const std::string& path, const CheckedMove& item) {
    return isDirectBelowChosen(path, item.chosen);
}

// `reason` with `sentence` put before its last sentence, or after a reason of one sentence.
std::string withSentence(const std::string& reason, const std::string& sentence) {
    const size_t lastSentence = reason.rfind(". ");
    if (lastSentence != std::string::npos) {
        return reason.substr(0, lastSentence + 2) + sentence + " " + reason.substr(lastSentence + 2);
    }
    if (!reason.empty() && reason.back() == '.') return reason + " " + sentence;
    return reason + ". " + sentence;
}

}  // namespace

// Weak, so that a test executable's own definition takes its place at link time (GCC and Clang
// on ELF: where both are linked, the strong definition wins over the weak one, whichever the
// linker meets first). A weak function is never inlined, so the run calls the one linked.
__attribute__((weak)) void checkedMoveStepPassed(CheckedMoveStep, const std::string&) {}

CheckedMoves::CheckedMoves(std::shared_ptr<Trash> trash, PathsChanged pathsChanged, std::vector<std::string> asked,
                           CheckedMoveProgress progress)
    : trash_(std::move(trash)),
      pathsChanged_(std::move(pathsChanged)),
      asked_(std::move(asked)),
      progress_(std::move(progress)) {}

CheckedMoves::~CheckedMoves() {
    if (!asked_.empty() && pathsChanged_) pathsChanged_(asked_);
}

CheckedMoveResult CheckedMoves::move(const CheckedMove& item) const {
    using Step = CheckedMoveStep;
    CheckedMoveResult result;
    result.path = Paths::standardizedFilePath(item.path);
    const std::string& path = result.path;
    const CheckedMoveSentences& say = item.sentences;
    const auto refuse = [&result](Step step, std::string sentence) {
        result.refusedAt = step;
        result.refusal = std::move(sentence);
        return result;
    };
    const auto passed = [this, &path](Step step) {
        if (progress_) progress_(step, path);
        checkedMoveStepPassed(step, path);
    };

    passed(Step::standardized);
    if (item.scope) {
        if (std::optional<std::string> refusal = item.scope(path)) return refuse(Step::scope, std::move(*refusal));
    }
    passed(Step::scope);
    if (!isDirect(path, item)) return refuse(Step::link, say.pointsElsewhere);
    passed(Step::link);
    struct stat first {};
    if (::lstat(path.c_str(), &first) != 0 || !isKind(first, item.kind) ||
        (item.recorded && !item.recorded(path, first))) {
        return refuse(Step::identity, say.changed);
    }
    passed(Step::identity);
    if (item.ownChecks) {
        if (std::optional<std::string> refusal = item.ownChecks(path))
            return refuse(Step::ownChecks, std::move(*refusal));
    }
    passed(Step::ownChecks);

    // From here on the item and its folder are held: what is compared is what then goes to the
    // Trash, and where it went is known afterwards.
    const std::optional<PinnedItem> pinned = PinnedItem::open(path);
    const std::optional<PinnedItem> folder = PinnedItem::open(Paths::deletingLastComponent(path));
    if (!pinned || !folder || !isKind(pinned->status(), item.kind) ||
        !FileIdentity::of(pinned->status()).sameAs(FileIdentity::of(first)) ||
        (item.recorded && !item.recorded(path, pinned->status()))) {
        return refuse(Step::pinned, say.changedDuring);
    }
    passed(Step::pinned);
    if (!isDirect(path, item)) return refuse(Step::linkAgain, say.linkedDuring);
    passed(Step::linkAgain);
    // An item that is itself a mount point cannot be renamed away: the Trash's probe refuses it
    // by the same rule and in the same words. A volume mounted inside (a bind mount included)
    // would go to the Trash with the folder, and leave with the Trash when it is emptied; the
    // item's own identity shows nothing of it.
    if (MountTable::isMountPoint(folder->descriptor(), Paths::lastComponent(path))) {
        result.mountPoint = true;
        return refuse(Step::mount, std::string(Trash::kMountPointReason));
    }
    if (MountTable::hasMountBelow(path)) return refuse(Step::mount, say.mounted);
    passed(Step::mount);
    if (!trash_ || !trash_->canTrash(path)) return refuse(Step::trash, std::string(Trash::kNoTrashReason));
    passed(Step::trash);

    const VerifiedTrashMove move =
        moveToTrashVerified(*trash_, path, *pinned, *folder, leadsBelowChosen(Paths::deletingLastComponent(path), item.chosen));
    if (std::optional<std::string> refusal = refusalOf(move, say.changedDuring)) {
        result.trashRefused = move.outcome == TrashMoveOutcome::failed;
        return refuse(Step::moved, std::move(*refusal));
    }
    result.moved = true;
    passed(Step::moved);
    return result;
}

VerifiedTrashMove moveToTrashVerified(Trash& trash, const std::string& path, const PinnedItem& pinned,
                                      const PinnedItem& pinnedFolder, const std::string& folderLeadsTo) {
    // The process does not end from here until the item is in the Trash or back where it was;
    // once the application stopped moves for its quit, nothing goes.
    const MovesAtQuit::ItemMove underWay;
    if (!underWay.mayMove()) return {TrashMoveOutcome::failed, std::string(MovesAtQuit::kQuittingReason), {}};
    const auto started = std::chrono::system_clock::now();
    const std::string name = Paths::lastComponent(path);
    JobOutcome<TrashEntry> trashed = trash.moveToTrash(pinnedFolder, name, path);
    if (!trashed) return {TrashMoveOutcome::failed, trashed.failureReason(), {}};
    // What the Trash took from the held folder, where it holds it: the entry it made, or, when it
    // did not say, the newest it knows of for the path. Anything taken back goes through the
    // folders the entry holds, never through a path that a link may have redirected since.
    std::optional<TrashEntry> entry;
    if (trashed->itemFolder) entry = *trashed;
    if (!entry) entry = trash.entryMovedFrom(path, started);
    const bool heldWent = entry && pinned.isIn(*entry);
    const std::optional<std::string> now = pinned.currentPath();
    if (now && trash.holds(*now)) {
        // Something mounted inside the folder between the last check and the move went along:
        // emptying the Trash would then delete what that file system holds.
        const bool mounted = MountTable::hasMountBelow(*now);
        // Its folder renamed, or swapped for a link, between the last check and the move: the
        // path the Trash recorded no longer leads to the folder the item came from. The kernel
        // tells the held folder's path with links resolved.
        const bool elsewhere = pinnedFolder.currentPath() !=
                               (folderLeadsTo.empty() ? Paths::deletingLastComponent(path) : folderLeadsTo);
        if (!mounted && !elsewhere) return {TrashMoveOutcome::moved, {}, {}};
        if (heldWent && pinnedFolder.takeBack(*entry, name))
            return {mounted ? TrashMoveOutcome::mountInside : TrashMoveOutcome::pathChanged, {}, {}};
        return {mounted ? TrashMoveOutcome::mountInsideInTrash : TrashMoveOutcome::pathChangedInTrash, {}, *now};
    }
    if (heldWent) {
        // The held item went, but the Trash as its path now leads shows it nowhere: a folder of
        // the Trash was swapped or moved after the rename. It goes back into its own folder.
        if (pinnedFolder.takeBack(*entry, name)) return {TrashMoveOutcome::pathChanged, {}, {}};
        return {TrashMoveOutcome::pathChangedInTrash, {}, now.value_or(std::string())};
    }
    // Whatever stood under the item's name in its held folder when the Trash acted went in
    // instead of the held item: it goes back into that folder, under that name.
    if (!entry) return {TrashMoveOutcome::replacedInTrash, {}, {}};
    if (pinnedFolder.takeBack(*entry, name)) return {TrashMoveOutcome::replaced, {}, {}};
    return {TrashMoveOutcome::replacedInTrash, {}, entry->item};
}

std::optional<std::string> refusalOf(const VerifiedTrashMove& move, const std::string& changedReason) {
    switch (move.outcome) {
        case TrashMoveOutcome::moved:
            return std::nullopt;
        case TrashMoveOutcome::failed:
            return move.error;
        case TrashMoveOutcome::replaced:
        case TrashMoveOutcome::pathChanged:
            return changedReason;
        case TrashMoveOutcome::mountInside:
            return std::string(kMountInsideReason);
        case TrashMoveOutcome::mountInsideInTrash:
            return mountInsideInTrashReason(move.trashPath);
        case TrashMoveOutcome::pathChangedInTrash:
            return withSentence(changedReason, move.trashPath.empty()
                                                   ? std::string("It went to the Trash.")
                                                   : "It is in the Trash at " + move.trashPath + ".");
        case TrashMoveOutcome::replacedInTrash:
            break;
    }
    return withTrashLocation(changedReason, move.trashPath);
}

std::string mountInsideInTrashReason(const std::string& trashPath) {
    return "Something was mounted inside this folder while it went to the Trash. It is in the Trash at " + trashPath +
           "; unmount what is inside it before you empty the Trash.";
}

std::string withTrashLocation(const std::string& reason, const std::string& trashPath) {
    return withSentence(reason, trashPath.empty() ? "What took its place went to the Trash."
                                                  : "What took its place is in the Trash at " + trashPath + ".");
}
