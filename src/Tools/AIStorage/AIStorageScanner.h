#pragma once
// The AI storage scanner: measures the folders of the known AI tools and the folders the user
// tracks, and hands back one snapshot with the locations grouped by tool, their allocated
// bytes (every byte charged to one location only), a status for each and the fingerprint of
// every location that may later be moved to the Trash.
//
// Locations that nest (a tool's cache inside the tool's folder, a tracked folder inside a
// built-in one) form one group, measured by one worker deepest first, so that a folder measured
// for an inner location is skipped by the location around it. Up to four workers take whole
// groups. `scan` blocks its calling thread until every worker is done; the progress callback is
// called from that thread and from the workers, concurrently, and must be safe for that.
// Everything here is a free function over values; no state outlives a call, except the
// approved cleanup paths, built once per process.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/ChosenFolder.h"
#include "Platform/JobOutcome.h"
#include "Scanning/FileTreeFingerprint.h"
#include "Scanning/FileTreeMeasurement.h"
#include "Scanning/ItemMeasurement.h"
#include "Scanning/ScanCancellation.h"
#include "Tools/AIStorage/AIStorageCustomLocation.h"
#include "Tools/AIStorage/AIStorageRecords.h"
#include "Tools/AIStorage/AIStorageServices.h"

// One location to measure: a row of the known-tool table or a tracked folder.
struct AIStorageSource {
    std::string path;  // absolute as the table builds it, or as the user chose it
    std::string label;
    AIStorageKind kind = AIStorageKind::appData;
    bool isCustom = false;
    bool cleanable = false;  // the table offers it for moving to the Trash

    bool operator==(const AIStorageSource&) const = default;
};

// One known tool and its locations in table order.
struct AIStorageTool {
    std::string id;  // an AIStorageToolID raw value
    std::string name;
    std::string symbol;
    std::vector<AIStorageSource> sources;
};

// One location of a scan. Jobs are unique by `scanPath`.
struct AIStorageJob {
    size_t toolIndex = 0;  // the owning tool in the table
    AIStorageSource source;
    std::string path;      // the source path standardized; becomes the location's path
    std::string scanPath;  // `path` with every symbolic link resolved: the folder measured
};

// A file or folder's identity: full 64-bit device and inode.
using AIStorageFileIdentity = FileKey;
// The measuring walk's records (Scanning/FileTreeMeasurement.h): charges of multiply linked
// files, the folders measured so far by the jobs of one group of nested locations (one worker
// runs a whole group, so it needs no lock), what one walk gathers, and its result.
using AIStorageHardLinks = FileTreeHardLinks;
using AIStorageVisitState = FileTreeVisitState;
using AIStorageWalkTally = FileTreeWalkTally;
using AIStorageMeasurement = FileTreeMeasurement;

// Label, jobs completed, job count, entries checked.
using AIStorageProgress = std::function<void(const std::string&, int64_t, int64_t, int64_t)>;
// A number of entries a walk checked since its last report.
using AIStorageWalkProgress = FileTreeWalkProgress;

// One job's result slot: its location and the charges of its multiply linked files.
struct AIStorageJobResult {
    AIStorageLocation location;
    AIStorageHardLinks hardLinks;
};

namespace AIStorageScanner {

// The nine known tools with their 33 locations, built on `services.folders()` (the home folder
// and the XDG base folders) and the environment overrides OLLAMA_MODELS, HF_HOME and
// GEMINI_CLI_HOME as read at the call.
std::vector<AIStorageTool> tools(const AIStorageServices& services);

// The paths of every table location marked cleanable (twelve), for the user's folders; built
// on first use and kept for the life of the process.
const std::set<std::string>& approvedCleanupPaths();
// The same set for the folders of `services`, built afresh (no override variable moves one).
std::set<std::string> approvedCleanupPaths(const AIStorageServices& services);

// Whether a measured location may be moved to the Trash, from the record alone: cleanable,
// measured, fingerprinted, not empty, not a tracked folder, on a disk with a Trash, a cache or
// logs, and on the approved list (`approved`; the process's list when not given). Any thread.
bool isApprovedCleanupLocation(const AIStorageLocation& location);
bool isApprovedCleanupLocation(const AIStorageLocation& location, const std::set<std::string>& approved);
// The same rules but the disk's Trash: a move asks the Trash itself whether the disk has one.
bool isApprovedKind(const AIStorageLocation& location, const std::set<std::string>& approved);

// The folders the user chose to live in, read now: the home folder, and each base folder set
// outside it. A symbolic link at or above one of them (a home moved to another disk and linked
// back, "/home" itself a link) is the user's; a link below one is a location's own, and a
// location reached through one is measured but never offered for cleanup.
std::vector<ChosenFolder> chosenFolders(const UserFolders& folders);

// Whether the folder of an approvable location is still exactly what the scan measured: inside
// the home folder or one of the user's base folders (`services.folders()`), reached without a
// symbolic link below the folders of `chosen` (read once for the run; read now when not given),
// which still lead where they led, walked again to the end (nothing can stop that walk) between
// two readings of the folder's identity that agree, every entry readable, no volume mounted
// inside it, and the same fingerprint. Blocks for one walk of the folder; `progress` (may be
// empty) receives the running count of entries checked, on the calling thread.
bool stillMatches(const AIStorageLocation& location, const AIStorageWalkProgress& progress,
                  const AIStorageServices& services = AIStorageServices::system());
bool stillMatches(const AIStorageLocation& location, const AIStorageWalkProgress& progress,
                  const AIStorageServices& services, const std::vector<ChosenFolder>& chosen);

// The jobs of a scan: the tracked folders in the order given, then the table locations in table
// order. A source whose standardized path is not absolute, or whose scan path an earlier job
// took, gets no job. Resolves symbolic links on disk.
std::vector<AIStorageJob> jobs(const std::vector<AIStorageCustomLocation>& customLocations,
                               const std::vector<AIStorageTool>& tools);

// Partitions the job indices into groups of jobs whose scan paths are equal or nest,
// transitively. Groups come in the order of their smallest index; within a group the longest
// scan path (in user-perceived characters) comes first, equal lengths by index. Pure.
std::vector<std::vector<size_t>> jobGroups(const std::vector<AIStorageJob>& jobs);

// Measures every job and assembles the snapshot; "cancelled" when `cancellation` was set by
// the time the workers stopped. Never fails.
JobOutcome<AIStorageSnapshot> scan(const std::vector<AIStorageCustomLocation>& customLocations,
                                   const ScanCancellation& cancellation, const AIStorageProgress& progress,
                                   const AIStorageServices& services = AIStorageServices::system());

// FileTreeMeasurementWalk::measure with the services' clone source and clock.
AIStorageMeasurement measure(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
                             AIStorageWalkTally& tally, AIStorageVisitState* shared, bool recordFingerprint,
                             const AIStorageWalkProgress& progress,
                             const AIStorageServices& services = AIStorageServices::system());

// Charges every multiply linked file to one job: the one with the highest priority (2 when
// measured, plus 1 when cleanable), ties to the earlier job; the other jobs give its bytes
// back. A location that cannot give them back without going below 0 becomes unreadable.
// Returns the number of such locations. Absent slots are passed over.
int64_t settleHardLinks(std::vector<std::optional<AIStorageJobResult>>& slots);

// The snapshot's groups: for each tool in table order, its jobs' locations (a table location
// measured at 0 bytes is left out) largest first; then the groups largest total first. Stable.
std::vector<AIStorageGroup> buildGroups(const std::vector<AIStorageTool>& tools,
                                        const std::vector<AIStorageJob>& jobs,
                                        const std::vector<std::optional<AIStorageJobResult>>& slots);

}  // namespace AIStorageScanner
