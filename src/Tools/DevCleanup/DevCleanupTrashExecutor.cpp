#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"

#include <sys/stat.h>

#include <optional>

#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"

namespace DevCleanupTrashExecutor {
namespace {

class Run {
public:
    Run(const std::string& scope, const Progress& progress, const DevCleanupServices& services,
        const std::vector<DevCleanupItem>& items)
        : scopePath_(Paths::standardizedFilePath(scope)),
          progress_(progress),
          services_(services),
          requested_(static_cast<int64_t>(items.size())),
          moves_(services.trash, services.pathsChanged, requestedPaths(items), [this](CheckedMoveStep step,
                                                                                 const std::string& path) {
              // Past every check: the folder goes to the Trash now.
              if (step == CheckedMoveStep::trash) report(done_, {DevCleanupMovePhase::Step::moving, path, 0});
          }) {}

    DevCleanupMove handle(const DevCleanupItem& item, int64_t done) {
        done_ = done;
        const std::string folder = Paths::standardizedFilePath(item.path);
        report(done, {DevCleanupMovePhase::Step::checking, folder, 0});
        const CheckedMoveResult moved = moves_.move(checkedMove(item, folder, done));
        return DevCleanupMove{folder, moved.moved, moved.moved ? std::string(kMoved) : moved.refusal};
    }

    void report(int64_t done, const DevCleanupMovePhase& phase) const {
        if (progress_) progress_(done, requested_, phase);
    }

private:
    static std::vector<std::string> requestedPaths(const std::vector<DevCleanupItem>& items) {
        std::vector<std::string> paths;
        paths.reserve(items.size());
        for (const DevCleanupItem& item : items) paths.push_back(item.path);
        return paths;
    }

    // The folder for the checked move: its own checks are that it lies strictly inside the search
    // folder, was measured completely, is the folder and kind the search recorded, and still holds
    // the contents it measured.
    CheckedMove checkedMove(const DevCleanupItem& item, const std::string& folder, int64_t done) const {
        CheckedMove move;
        move.path = item.path;
        move.kind = CheckedMove::Kind::folder;
        move.sentences = {kPointsElsewhere, kChanged, kChangedDuringVerification, kChangedDuringVerification,
                          kChangedDuringVerification};
        move.scope = [this, &item](const std::string& path) -> std::optional<std::string> {
            if (!Paths::isInside(path, scopePath_) || path == services_.home || path == "/") return kOutsideScope;
            if (item.unreadableItems > 0) return kNotMeasuredCompletely;
            return std::nullopt;
        };
        move.recorded = [&item](const std::string& path, const struct stat& status) {
            const std::optional<DevCleanupKind> kind = DevCleanupScanner::kind(path, Paths::lastComponent(path));
            return FileIdentity::of(status).sameAs(item.identity) && kind == item.kind;
        };
        move.ownChecks = [this, &item, folder, done](const std::string&) -> std::optional<std::string> {
            const auto contentsProgress = [&](int64_t entries) {
                report(done, {DevCleanupMovePhase::Step::checking, folder, entries});
            };
            if (!DevCleanupScanner::stillMatchesContents(item, contentsProgress, services_)) return kContentsChanged;
            return std::nullopt;
        };
        return move;
    }

    const std::string scopePath_;
    const Progress& progress_;
    const DevCleanupServices& services_;
    const int64_t requested_;
    int64_t done_ = 0;
    const CheckedMoves moves_;
};

}  // namespace

DevCleanupReport run(const std::vector<DevCleanupItem>& items, const std::string& scope, const Progress& progress,
                     const DevCleanupServices& services) {
    DevCleanupReport report;
    report.id = QUuid::createUuid();
    Run run(scope, progress, services, items);
    for (const DevCleanupItem& item : items) {
        report.moves.push_back(run.handle(item, static_cast<int64_t>(report.moves.size())));
        run.report(static_cast<int64_t>(report.moves.size()), {DevCleanupMovePhase::Step::finished, {}, 0});
    }
    return report;
}

}  // namespace DevCleanupTrashExecutor
