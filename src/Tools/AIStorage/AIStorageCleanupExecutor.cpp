#include "Tools/AIStorage/AIStorageCleanupExecutor.h"

#include <optional>

#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Tools/AIStorage/AIStorageScanner.h"

int64_t AIStorageCleanupReport::movedCount() const {
    int64_t count = 0;
    for (const AIStorageCleanupMove& move : moves) {
        if (move.moved) ++count;
    }
    return count;
}

std::set<std::string> AIStorageCleanupReport::movedPaths() const {
    std::set<std::string> paths;
    for (const AIStorageCleanupMove& move : moves) {
        if (move.moved) paths.insert(move.path);
    }
    return paths;
}

int64_t AIStorageCleanupReport::logicalBytesMoved() const {
    int64_t total = 0;
    for (const AIStorageCleanupMove& move : moves) {
        if (!move.moved) continue;
        if (__builtin_add_overflow(total, move.bytes, &total)) total = INT64_MAX;
    }
    return total;
}

namespace AIStorageCleanupExecutor {
namespace {

std::vector<std::string> pathsOf(const std::vector<AIStorageLocation>& locations) {
    std::vector<std::string> paths;
    paths.reserve(locations.size());
    for (const AIStorageLocation& location : locations) paths.push_back(location.path);
    return paths;
}

class Run {
public:
    Run(const std::vector<AIStorageLocation>& locations, const std::vector<std::string>& protectedPaths,
        const Progress& progress, const AIStorageCleanupServices& services)
        : locations_(locations),
          protectedPaths_(protectedPaths),
          progress_(progress),
          services_(services),
          approved_(AIStorageScanner::approvedCleanupPaths(services.storage)),
          chosen_(AIStorageScanner::chosenFolders(services.storage.folders())),
          moves_(services.trash, services.pathsChanged, pathsOf(locations),
                 [this](CheckedMoveStep step, const std::string& path) {
                     // Past every check: the folder goes to the Trash now.
                     if (step == CheckedMoveStep::trash) report(done_, AIStorageCleanupPhase::moving(path));
                 }) {}

    AIStorageCleanupReport run() {
        AIStorageCleanupReport result;
        result.id = QUuid::createUuid();
        result.moves.reserve(locations_.size());
        for (const AIStorageLocation& location : locations_) {
            done_ = static_cast<int64_t>(result.moves.size());
            result.moves.push_back(handle(location));
            report(static_cast<int64_t>(result.moves.size()), AIStorageCleanupPhase::finished());
        }
        return result;
    }

private:
    void report(int64_t done, const AIStorageCleanupPhase& phase) const {
        if (progress_) progress_(done, static_cast<int64_t>(locations_.size()), phase);
    }

    AIStorageCleanupMove handle(const AIStorageLocation& location) const {
        const std::string folder = Paths::standardizedFilePath(location.path);
        report(done_, AIStorageCleanupPhase::checking(folder, 0));
        const CheckedMoveResult moved = moves_.move(checkedMove(location, folder));
        if (!moved.moved) return AIStorageCleanupMove{folder, location.label, false, moved.refusal, 0};
        return AIStorageCleanupMove{folder, location.label, true, kMoved, location.bytes};
    }

    // The location for the checked move: its own checks are that it overlaps no tracked folder,
    // is approved for cleanup, and still measures as the scan measured it (walked again).
    CheckedMove checkedMove(const AIStorageLocation& location, const std::string& folder) const {
        CheckedMove move;
        move.path = location.path;
        move.kind = CheckedMove::Kind::folder;
        // A link on the path, or a folder gone or no longer a folder, found before the re-walk is
        // what the re-walk would have found: it is said in the re-walk's words. Only a link made
        // while the folder was walked points elsewhere.
        move.sentences = {kChangedOrUnreadable, kChangedOrUnreadable, kChangedDuringVerification,
                          kChangedDuringVerification, kPointsElsewhere};
        // Links at or above the user's folders are the user's, as the scan took them.
        move.chosen = chosen_;
        move.scope = [this, &location](const std::string& path) -> std::optional<std::string> {
            if (overlapsTrackedLocation(path, protectedPaths_)) return kOverlapsTracked;
            if (!AIStorageScanner::isApprovedKind(location, approved_)) return kNotApproved;
            return std::nullopt;
        };
        move.ownChecks = [this, &location, folder](const std::string& path) -> std::optional<std::string> {
            const AIStorageWalkProgress walked = [&](int64_t count) {
                report(done_, AIStorageCleanupPhase::checking(folder, count));
            };
            if (!AIStorageScanner::stillMatches(location, walked, services_.storage, chosen_))
                return kChangedOrUnreadable;
            if (overlapsTrackedLocation(path, protectedPaths_)) return kNowOverlapsTracked;
            return std::nullopt;
        };
        return move;
    }

    const std::vector<AIStorageLocation>& locations_;
    const std::vector<std::string>& protectedPaths_;
    const Progress& progress_;
    const AIStorageCleanupServices& services_;
    const std::set<std::string> approved_;
    const std::vector<ChosenFolder> chosen_;  // read once for the run
    int64_t done_ = 0;
    const CheckedMoves moves_;
};

}  // namespace

AIStorageCleanupReport run(const std::vector<AIStorageLocation>& locations,
                           const std::vector<std::string>& protectedPaths, const Progress& progress,
                           const AIStorageCleanupServices& services) {
    return Run(locations, protectedPaths, progress, services).run();
}

bool pathsOverlap(const std::string& a, const std::string& b) {
    return Paths::isSameOrInside(a, b) || Paths::isInside(b, a);
}

bool overlapsTrackedLocation(const std::string& path, const std::vector<std::string>& protectedPaths) {
    for (const std::string& tracked : protectedPaths) {
        if (pathsOverlap(path, tracked)) return true;
        if (pathsOverlap(path, Paths::resolvingSymlinks(tracked))) return true;
    }
    return false;
}

}  // namespace AIStorageCleanupExecutor
