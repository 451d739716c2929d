#include "Tools/Duplicates/DuplicateTrashExecutor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Platform/Saturating.h"
#include "Platform/TrashFolders.h"
#include "Tools/Duplicates/DuplicateSelection.h"

namespace DuplicateTrashExecutor {
namespace {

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

    // The sentence of the first check that fails, the Trash's own message, or nothing once the
    // copy is in the Trash.
    std::optional<std::string> checkAndMove(const DuplicateFile& copy) {
        if (kept_.empty()) return std::string(kKeepOne);
        if (DuplicateSelection::finderOnlyReason(copy, scope_, folders_)) return std::string(kOutsideSafeScope);
        const std::string direct = Paths::standardizedFilePath(copy.path);
        if (Paths::resolvingSymlinks(copy.path) != direct) return std::string(kPointsElsewhere);
        if (!hasDigest(copy)) return std::string(kChangedOrUnreadable);
        if (!hasVerifiedKeeper()) return std::string(kNoVerifiedCopy);
        if (services_.keeperVerified) services_.keeperVerified(copy);

        // From here on the copy is held open: the identity compared is the one of the object that
        // then goes to the Trash, and the Trash's catch is checked against it.
        const std::optional<PinnedItem> pinned = PinnedItem::open(copy.path);
        if (!pinned || !S_ISREG(pinned->status().st_mode) || pinned->status().st_dev != copy.device ||
            pinned->status().st_ino != copy.inode || !stillRecorded(copy)) {
            return std::string(kChangedWhileChecked);
        }
        if (Paths::resolvingSymlinks(copy.path) != direct) return std::string(kChangedWhileChecked);
        return refusalOf(moveToTrashVerified(*services_.trash, copy.path, *pinned), std::string(kChangedWhileChecked));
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
    for (const DuplicateGroup& group : result.groups) {
        GroupRun groupRun(group, selectedPaths, result.scope, services);
        for (const DuplicateFile& copy : group.files) {
            if (!selectedPaths.contains(copy.path)) continue;
            const std::optional<std::string> refusal = groupRun.checkAndMove(copy);
            report.outcomes.push_back({copy.path, !refusal, refusal.value_or(std::string(kMoved))});
            if (!refusal) report.logicalBytesMoved = Saturating::add(report.logicalBytesMoved, copy.bytes);
            if (progress) progress(static_cast<int64_t>(report.outcomes.size()), total);
        }
    }

    if (!selectedPaths.empty() && services.pathsChanged)
        services.pathsChanged(std::vector<std::string>(selectedPaths.begin(), selectedPaths.end()));
    return report;
}

}  // namespace DuplicateTrashExecutor
