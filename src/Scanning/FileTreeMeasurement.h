#pragma once
// The measuring walk of one folder tree that a tool may later move to the Trash: allocated
// bytes of every entry on the folder's own device, each folder and each multiply linked file
// counted once, and optionally the fingerprint of every entry, taken from the same one statx
// per entry. The AI storage and developer cleanup tools both measure their folders with it and
// re-walk a folder with it right before a move.
//
// The walk is a free function over values owned by its caller; one call runs on one thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Platform/UptimeClock.h"
#include "Scanning/ClonedFileSpace.h"
#include "Scanning/FileTreeFingerprint.h"
#include "Scanning/ItemMeasurement.h"
#include "Scanning/ScanCancellation.h"

// Bytes charged by one walk to each multiply linked file it counted.
using FileTreeHardLinks = std::unordered_map<FileKey, int64_t, FileKeyHash>;

// Folders already measured by other walks of one worker (nested locations measured one after
// the other); a walk that meets one leaves it out.
struct FileTreeVisitState {
    FileKeySet seenDirectories;
};

// What one walk gathers besides its result, kept by the caller.
struct FileTreeWalkTally {
    FileKeySet seenDirectories;  // used when the walk has no shared visit state
    FileTreeHardLinks hardLinks;
    int64_t unreadable = 0;  // entries that could not be examined, listed or counted
};

struct FileTreeMeasurement {
    int64_t bytes = 0;
    std::optional<FileTreeFingerprint> fingerprint;  // present exactly when asked for
    bool skippedSharedDirectory = false;  // a folder of the shared visit state was left out
};

// A number of entries a walk checked since its last report.
using FileTreeWalkProgress = std::function<void(int64_t)>;

struct FileTreeWalkOptions {
    FileTreeVisitState* shared = nullptr;
    bool recordFingerprint = false;
    FileTreeWalkProgress progress;  // may be empty
    const ClonedFileSpace::Source* clones = &ClonedFileSpace::systemSource();
    const UptimeClock* clock = &UptimeClock::system();
};

namespace FileTreeMeasurementWalk {

inline constexpr int64_t kReportEntries = 128;
inline constexpr double kReportSeconds = 0.35;

// Walks the tree at `root` without leaving `device`: allocated bytes of every entry not counted
// before (symbolic links are folded into the fingerprint but never counted or followed), the
// fingerprint when `options.recordFingerprint`, and whether a folder already in
// `options.shared` was met. An entry that cannot be read, lies on another device, cannot be
// listed or whose size does not fit counts one in `tally.unreadable`. Folders go to
// `options.shared` when given, else to `tally.seenDirectories`. `options.progress` receives entry
// counts at most every 0.35 s after 128 entries, and the rest at the end. A cancelled walk
// returns what it gathered so far, without a last report.
FileTreeMeasurement measure(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
                            FileTreeWalkTally& tally, const FileTreeWalkOptions& options);

}  // namespace FileTreeMeasurementWalk

// One measured folder that may hold multiply linked files also held by other folders of the
// same result: its bytes (reduced in place when another holder owns a file), its rank and the
// charges its walk recorded.
struct HardLinkHolder {
    int64_t* bytes = nullptr;
    int rank = 0;
    const FileTreeHardLinks* hardLinks = nullptr;
};

namespace HardLinkOwnership {

// Charges every multiply linked file to one holder, the one of the highest rank (ties to the
// earlier holder); every other holder gives that file's bytes back. A holder that cannot give a
// charge back without going below 0 keeps it and is marked. Returns the marks, one per holder.
std::vector<bool> settle(const std::vector<HardLinkHolder>& holders);

}  // namespace HardLinkOwnership
