#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"

#include <sys/stat.h>

#include <optional>
#include <variant>

#include "Platform/Paths.h"
#include "Platform/MountTable.h"
#include "Platform/PinnedItem.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"

namespace DevCleanupTrashExecutor {
namespace {

struct Checked {
    FileIdentity identity;
    DevCleanupKind kind = DevCleanupKind::node;
};

// The identity and kind of the folder at `folder` when it still resolves to itself, is a
// folder and has the item's identity and kind; otherwise the sentence of the failed check.
std::variant<Checked, const char*> checkPathIdentityAndKind(const DevCleanupItem& item, const std::string& folder) {
    if (Paths::resolvingSymlinks(folder) != folder) return kPointsElsewhere;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kChanged;
    const FileIdentity identity = FileIdentity::of(info);
    if (!identity.sameAs(item.identity)) return kChanged;
    const std::optional<DevCleanupKind> kind = DevCleanupScanner::kind(folder, Paths::lastComponent(folder));
    if (!kind || *kind != item.kind) return kChanged;
    return Checked{identity, *kind};
}

class Run {
public:
    Run(const std::string& scope, const Progress& progress, const DevCleanupServices& services, int64_t requested)
        : scopePath_(Paths::standardizedFilePath(scope)),
          progress_(progress),
          services_(services),
          requested_(requested) {}

    DevCleanupMove handle(const DevCleanupItem& item, int64_t done) {
        const std::string folder = Paths::standardizedFilePath(item.path);
        report(done, {DevCleanupMovePhase::Step::checking, folder, 0});
        const std::optional<std::string> refusal = checkAndMove(item, folder, done);
        return DevCleanupMove{folder, !refusal, refusal.value_or(kMoved)};
    }

    void report(int64_t done, const DevCleanupMovePhase& phase) const {
        if (progress_) progress_(done, requested_, phase);
    }

private:
    // The checks in their fixed order, then the move: the sentence of the first refusal (or the
    // Trash's message); nothing once the folder is in the Trash.
    std::optional<std::string> checkAndMove(const DevCleanupItem& item, const std::string& folder,
                                            int64_t done) const {
        if (!Paths::isInside(folder, scopePath_) || folder == services_.home || folder == "/") return kOutsideScope;
        if (item.unreadableItems > 0) return kNotMeasuredCompletely;
        const auto first = checkPathIdentityAndKind(item, folder);
        if (const char* const* refusal = std::get_if<const char*>(&first)) return *refusal;
        const Checked& checked = std::get<Checked>(first);

        const auto contentsProgress = [&](int64_t entries) {
            report(done, {DevCleanupMovePhase::Step::checking, folder, entries});
        };
        if (!DevCleanupScanner::stillMatchesContents(item, contentsProgress, services_)) return kContentsChanged;

        // The repeat. From here on the folder is held open: the identity compared is the one of
        // the object that then goes to the Trash, and the Trash's catch is checked against it.
        // Nothing else touches the disk between the repeat and the move.
        if (Paths::resolvingSymlinks(folder) != folder) return kChangedDuringVerification;
        const std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        if (!pinned || !S_ISDIR(pinned->status().st_mode) ||
            !FileIdentity::of(pinned->status()).sameAs(checked.identity)) {
            return kChangedDuringVerification;
        }
        const std::optional<DevCleanupKind> kind = DevCleanupScanner::kind(folder, Paths::lastComponent(folder));
        if (!kind || *kind != checked.kind) return kChangedDuringVerification;
        // A volume mounted inside (a bind mount included) would go to the Trash with the folder,
        // and leave with the Trash when it is emptied; the folder's own identity shows nothing
        // of it.
        if (MountTable::hasMountBelow(folder)) return kChangedDuringVerification;

        report(done, {DevCleanupMovePhase::Step::moving, folder, 0});
        // Something other than the checked folder in the Trash is no move of it.
        return refusalOf(moveToTrashVerified(*services_.trash, folder, *pinned), kChangedDuringVerification);
    }

    const std::string scopePath_;
    const Progress& progress_;
    const DevCleanupServices& services_;
    const int64_t requested_;
};

}  // namespace

DevCleanupReport run(const std::vector<DevCleanupItem>& items, const std::string& scope, const Progress& progress,
                     const DevCleanupServices& services) {
    DevCleanupReport report;
    report.id = QUuid::createUuid();
    Run run(scope, progress, services, static_cast<int64_t>(items.size()));
    for (const DevCleanupItem& item : items) {
        report.moves.push_back(run.handle(item, static_cast<int64_t>(report.moves.size())));
        run.report(static_cast<int64_t>(report.moves.size()), {DevCleanupMovePhase::Step::finished, {}, 0});
    }
    if (!items.empty() && services.pathsChanged) {
        std::vector<std::string> paths;
        paths.reserve(items.size());
        for (const DevCleanupItem& item : items) paths.push_back(item.path);
        services.pathsChanged(paths);
    }
    return report;
}

}  // namespace DevCleanupTrashExecutor
