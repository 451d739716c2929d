#include "Tools/Duplicates/DuplicateTrashExecutor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Platform/Saturating.h"
#include "Platform/TrashFolders.h"
#include "Tools/Duplicates/DuplicateSelection.h"

namespace DuplicateTrashExecutor {
namespace {

// `status` is the file the search recorded, unchanged: a birth time is never set anew on the same
// device and inode.
bool isRecorded(const DuplicateFile& file, const struct stat& status) {
    return S_ISREG(status.st_mode) && static_cast<uint64_t>(status.st_dev) == file.device &&
           static_cast<uint64_t>(status.st_ino) == file.inode && static_cast<int64_t>(status.st_size) == file.bytes &&
           status.st_mtim.tv_sec == file.modifiedSeconds && status.st_mtim.tv_nsec == file.modifiedNanoseconds &&
           status.st_ctim.tv_sec == file.changedSeconds && status.st_ctim.tv_nsec == file.changedNanoseconds;
}

// The file at the recorded path, not following a final link, is still the one recorded.
bool stillRecorded(const DuplicateFile& file) {
    const std::optional<FileTreeEntryMetadata> now = FileTreeEntryMetadata::read(AT_FDCWD, file.path.c_str());
    return now && DuplicateScanner::metadataMatches(file, *now);
}

class GroupRun {
public:
    GroupRun(const DuplicateGroup& group, const std::set<std::string>& selectedPaths, const std::string& scope,
             const DuplicateTrashServices& services)
        : group_(group), scope_(scope), services_(services), folders_(UserFolders::forHome(services.home)) {
        for (const DuplicateFile& file : group.files) {
            if (!selectedPaths.contains(file.path)) kept_.push_back(&file);
        }
    }

    // The copy for the checked move: its own checks are that the group keeps a copy, the copy's
    // place, the record of the search, its every byte and a kept copy still intact.
    CheckedMove checkedMove(const DuplicateFile& copy) {
        CheckedMove move;
        move.path = copy.path;
        move.kind = CheckedMove::Kind::regularFile;
        move.sentences = {std::string(kPointsElsewhere), std::string(kChangedOrUnreadable),
                          std::string(kChangedWhileChecked), std::string(kChangedWhileChecked),
                          std::string(kChangedWhileChecked)};
        move.scope = [this, &copy](const std::string&) -> std::optional<std::string> {
            if (kept_.empty()) return std::string(kKeepOne);
            if (DuplicateSelection::placeReason(copy, scope_, folders_)) return std::string(kOutsideSafeScope);
            return std::nullopt;
        };
        move.recorded = [&copy](const std::string&, const struct stat& status) { return isRecorded(copy, status); };
        move.ownChecks = [this, &copy](const std::string&) -> std::optional<std::string> {
            if (!hasDigest(copy)) return std::string(kChangedOrUnreadable);
            if (!hasVerifiedKeeper()) return std::string(kNoVerifiedCopy);
            return std::nullopt;
        };
        return move;
    }

private:
    bool hasDigest(const DuplicateFile& file) const {
        const std::optional<DuplicateDigest> digest = services_.fullDigest(file);
        return digest && std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()) == group_.digest;
    }

    // A kept copy whose every byte matches the group: the one found before while its metadata is
    // unchanged, else the first kept copy that reads right now. A copy inside a trash folder
    // never counts: emptying the Trash would take the last copy with it.
    bool hasVerifiedKeeper() {
        if (keeper_ && stillRecorded(*keeper_)) return true;
        keeper_ = nullptr;
        for (const DuplicateFile* candidate : kept_) {
            if (TrashFolders::isInTrash(Paths::standardizedFilePath(candidate->path), services_.userTrash)) continue;
            if (hasDigest(*candidate)) {
                keeper_ = candidate;
                return true;
            }
        }
        return false;
    }

    const DuplicateGroup& group_;
    const std::string& scope_;
    const DuplicateTrashServices& services_;
    const UserFolders folders_;
    std::vector<const DuplicateFile*> kept_;
    const DuplicateFile* keeper_ = nullptr;
};

}  // namespace

DuplicateTrashReport run(const DuplicateScanResult& result, const std::set<std::string>& selectedPaths,
                         const Progress& progress, const DuplicateTrashServices& services) {
    int64_t total = 0;
    for (const DuplicateGroup& group : result.groups) {
        for (const DuplicateFile& file : group.files) total += selectedPaths.contains(file.path) ? 1 : 0;
    }

    DuplicateTrashReport report;
    report.id = QUuid::createUuid();
    report.outcomes.reserve(static_cast<size_t>(total));
    const CheckedMoves moves(services.trash, services.pathsChanged,
                             std::vector<std::string>(selectedPaths.begin(), selectedPaths.end()));
    for (const DuplicateGroup& group : result.groups) {
        GroupRun groupRun(group, selectedPaths, result.scope, services);
        for (const DuplicateFile& copy : group.files) {
            if (!selectedPaths.contains(copy.path)) continue;
            const CheckedMoveResult moved = moves.move(groupRun.checkedMove(copy));
            report.outcomes.push_back({copy.path, moved.moved, moved.moved ? std::string(kMoved) : moved.refusal});
            if (moved.moved) report.logicalBytesMoved = Saturating::add(report.logicalBytesMoved, copy.bytes);
            if (progress) progress(static_cast<int64_t>(report.outcomes.size()), total);
        }
    }
    return report;
}

}  // namespace DuplicateTrashExecutor
