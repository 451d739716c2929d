#include "Tools/AIStorage/AIStorageCleanupExecutor.h"

#include <optional>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Scanning/ScanFolderIdentity.h"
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

// Tells the scan session on the way out, however the run ends.
class SessionNotice {
public:
    SessionNotice(const std::vector<AIStorageLocation>& locations, const AIStorageCleanupServices& services)
        : locations_(locations), services_(services) {}
    SessionNotice(const SessionNotice&) = delete;
    SessionNotice& operator=(const SessionNotice&) = delete;
    ~SessionNotice() {
        if (locations_.empty() || !services_.pathsChanged) return;
        std::vector<std::string> paths;
        paths.reserve(locations_.size());
        for (const AIStorageLocation& location : locations_)
            paths.push_back(location.path);
        services_.pathsChanged(paths);
    }

private:
    const std::vector<AIStorageLocation>& locations_;
    const AIStorageCleanupServices& services_;
};

class Run {
public:
    Run(const std::vector<AIStorageLocation>& locations, const std::vector<std::string>& protectedPaths,
        const Progress& progress, const AIStorageCleanupServices& services)
        : locations_(locations),
          protectedPaths_(protectedPaths),
          progress_(progress),
          services_(services),
          approved_(AIStorageScanner::approvedCleanupPaths(services.storage)) {}

    AIStorageCleanupReport run() {
        AIStorageCleanupReport result;
        result.id = QUuid::createUuid();
        result.moves.reserve(locations_.size());
        for (const AIStorageLocation& location : locations_) {
            result.moves.push_back(handle(location, static_cast<int64_t>(result.moves.size())));
            report(static_cast<int64_t>(result.moves.size()), AIStorageCleanupPhase::finished());
        }
        return result;
    }

private:
    void report(int64_t done, const AIStorageCleanupPhase& phase) const {
        if (progress_) progress_(done, static_cast<int64_t>(locations_.size()), phase);
    }

    AIStorageCleanupMove handle(const AIStorageLocation& location, int64_t done) const {
        const std::string folder = Paths::standardizedFilePath(location.path);
        AIStorageCleanupMove move{folder, location.label, false, {}, 0};
        const std::optional<std::string> refusal = checkAndMove(location, folder, done);
        if (refusal) {
            move.detail = *refusal;
        } else {
            move.moved = true;
            move.detail = kMoved;
            move.bytes = location.bytes;
        }
        return move;
    }

    // The checks in their fixed order, then the move. The reason of the first refusal (or the
    // Trash's message); nothing once the folder is in the Trash.
    std::optional<std::string> checkAndMove(const AIStorageLocation& location, const std::string& folder,
                                            int64_t done) const {
        const std::optional<ScanFolderIdentity> before = ScanFolderIdentity::read(folder);
        report(done, AIStorageCleanupPhase::checking(folder, 0));

        if (overlapsTrackedLocation(folder, protectedPaths_)) return kOverlapsTracked;
        if (!AIStorageScanner::isApprovedCleanupLocation(location, approved_)) return kNotApproved;
        const AIStorageWalkProgress walked = [&](int64_t count) {
            report(done, AIStorageCleanupPhase::checking(folder, count));
        };
        if (!AIStorageScanner::stillMatches(location, walked, services_.storage)) return kChangedOrUnreadable;
        if (Paths::resolvingSymlinks(folder) != folder) return kPointsElsewhere;
        if (!before) return kChangedDuringVerification;
        // From here on the folder is held open: the identity compared is the one of the object
        // that then goes to the Trash, and the Trash's catch can be checked against it.
        std::optional<PinnedItem> pinned = PinnedItem::open(folder);
        const std::optional<ScanFolderIdentity> now =
            pinned ? ScanFolderIdentity::of(pinned->status()) : std::nullopt;
        if (!now || !now->sameAs(*before)) return kChangedDuringVerification;
        if (overlapsTrackedLocation(folder, protectedPaths_)) return kNowOverlapsTracked;
        // A volume mounted inside since the walk would go to the Trash with the folder.
        if (MountTable::hasMountBelow(folder)) return kChangedDuringVerification;

        report(done, AIStorageCleanupPhase::moving(folder));
        // Something other than the checked folder in the Trash is no move of it.
        return refusalOf(moveToTrashVerified(*services_.trash, folder, *pinned), kChangedDuringVerification);
    }

    const std::vector<AIStorageLocation>& locations_;
    const std::vector<std::string>& protectedPaths_;
    const Progress& progress_;
    const AIStorageCleanupServices& services_;
    const std::set<std::string> approved_;
};

}  // namespace

AIStorageCleanupReport run(const std::vector<AIStorageLocation>& locations,
                           const std::vector<std::string>& protectedPaths, const Progress& progress,
                           const AIStorageCleanupServices& services) {
    const SessionNotice notice(locations, services);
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
