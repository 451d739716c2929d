#pragma once
// The one destructive step of the AI storage tool: moves the selected cache and log locations to
// the Trash through the checked move (CheckedMove). Its own checks: the location is approved,
// clear of every tracked folder, and still exactly what the scan measured (walked again in
// full). Every location ends in a move record with a sentence for the user; nothing is thrown.
//
// Stateless. `run` blocks its caller (a background thread) for one walk of every location that
// passes the first checks; progress is called synchronously on that thread. The records are
// plain values, handed to the main thread whole.

#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tools/AIStorage/AIStorageRecords.h"
#include "Tools/AIStorage/AIStorageServices.h"
#include "Platform/PathsChanged.h"

class Trash;

// The outcome of one location, identified by `path`.
struct AIStorageCleanupMove {
    std::string path;  // the location's path standardized, as it was checked and moved
    std::string label;
    bool moved = false;  // the folder is in the Trash now
    std::string detail;  // "Moved to Trash", the refusal's sentence or the Trash's own message
    int64_t bytes = 0;   // the measured bytes when moved, else 0

    bool operator==(const AIStorageCleanupMove&) const = default;
};

struct AIStorageCleanupReport {
    QUuid id;  // new for every run
    std::vector<AIStorageCleanupMove> moves;  // one per location, in the order given

    int64_t movedCount() const;
    std::set<std::string> movedPaths() const;
    // The measured bytes of the moved locations (capped at the largest int64_t).
    int64_t logicalBytesMoved() const;

    bool operator==(const AIStorageCleanupReport&) const = default;
};

// What a run is doing.
struct AIStorageCleanupPhase {
    enum class Stage {
        checking,  // `path` is being verified; `count` entries walked again so far
        moving,    // `path` passed every check and goes to the Trash
        finished,  // the current location is done, moved or not
    };
    Stage stage = Stage::finished;
    std::string path;
    int64_t count = 0;

    static AIStorageCleanupPhase checking(std::string path, int64_t count) {
        return {Stage::checking, std::move(path), count};
    }
    static AIStorageCleanupPhase moving(std::string path) { return {Stage::moving, std::move(path), 0}; }
    static AIStorageCleanupPhase finished() { return {}; }

    bool operator==(const AIStorageCleanupPhase&) const = default;
};

// What a run reaches outside itself. The application's come from its services
// (AppServices::aiStorageMoves); tests replace members.
struct AIStorageCleanupServices {
    // The home folder locations must lie in, and what the re-walk reads (clones, clock).
    AIStorageServices storage;
    std::shared_ptr<Trash> trash;
    // Told the paths of every run that had locations.
    PathsChanged pathsChanged;
};

namespace AIStorageCleanupExecutor {

// (locations finished so far, number of locations, what the run is doing)
using Progress = std::function<void(int64_t done, int64_t total, const AIStorageCleanupPhase& phase)>;

// The refusals, in the order the checks run.
inline constexpr const char* kOverlapsTracked = "This location overlaps a folder you added for tracking.";
inline constexpr const char* kNotApproved = "This location is not approved for in-app cleanup.";
inline constexpr const char* kChangedOrUnreadable =
    "This location changed or could not be read. Refresh and review it again.";
inline constexpr const char* kPointsElsewhere =
    "A folder in this path now points elsewhere. Refresh and review it again.";
inline constexpr const char* kChangedDuringVerification =
    "This location changed during verification. Refresh and review it again.";
inline constexpr const char* kNowOverlapsTracked = "This location now overlaps a folder you added for tracking.";
inline constexpr const char* kMoved = "Moved to Trash";

// Checks and moves each location in the order given; one move record per location. When the
// list is not empty, the scan session is told every location's path exactly as given, moved or
// not, once, at the end.
AIStorageCleanupReport run(const std::vector<AIStorageLocation>& locations,
                           const std::vector<std::string>& protectedPaths, const Progress& progress,
                           const AIStorageCleanupServices& services);

// Whether two absolute paths are the same folder or one lies inside the other (text only).
bool pathsOverlap(const std::string& a, const std::string& b);

// Whether the standardized `path` overlaps a protected path, as given or with its symbolic links
// resolved now. An empty list never overlaps.
bool overlapsTrackedLocation(const std::string& path, const std::vector<std::string>& protectedPaths);

}  // namespace AIStorageCleanupExecutor
