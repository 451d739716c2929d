#pragma once
// The published state of the disk map model as a few slices: immutable value records that the
// model replaces whole, at most once per step, each announced by a signal of its own
// (DiskMapModel). Views and the plain builders of what they show take slices by const
// reference; their tests build slices by hand. The slices are
//
//   Map            the map on screen: the folder, the finished or restored map with its
//                  category totals and the recommendations built from that same map, whether
//                  it is a saved map or stale, and the revision the main window keys caches by;
//   ScanActivity   the running scan (counts, partial tree, start time) and saved-map loading;
//   Exploration    the running measurement of a grouped item;
//   Cleanup        the running cleanup and the report of the last one;
//   Notices        the message of the last failed or refused action and the location notice;
//   Selection      what the user picked (recommendations): the one slice the views change,
//                  through the model's setters;
//   Environment    the recent folders, the Full Disk Access state and the volume refresh id.
//
// Field names and initial values are those of the model's published fields. Equality (what
// counts as a change): trees and snapshots by object (a tree never changes), reports by their
// identifier, everything else by value.

#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Cleanup/CleanupReport.h"
#include "Platform/Timestamp.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/FullDiskAccess.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSession.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/VolumeSpace.h"

namespace DiskMapState {

using CategoryBytes = std::map<DiskCategory, int64_t>;
using SnapshotPtr = std::shared_ptr<const ScanSnapshot>;

// Running counts of the scan in progress. The reset value has no folder and both counts 0.
struct ScanProgressState {
    std::optional<std::string> folder;  // what the scanner reported last ("Unchanged" for a reuse)
    int64_t folders = 0;
    int64_t files = 0;
    bool operator==(const ScanProgressState&) const = default;
};

// The live partial tree of the running scan. Empty: no root, no volume, no files, no bytes.
struct ScanPreviewState {
    DiskNodePtr root;
    std::optional<VolumeSpace> volume;
    std::vector<LargeFile> largestFiles;
    CategoryBytes categoryBytes;  // of `root`
    bool operator==(const ScanPreviewState& other) const;
};

struct Map {
    std::string selectedURL = "/";  // the folder being mapped
    // Advanced when a scan starts and when a saved map is opened or shown.
    int64_t scanGeneration = 0;
    SnapshotPtr snapshot;                         // none: no finished or restored map
    CategoryBytes snapshotCategoryBytes;          // of `snapshot`
    std::vector<Recommendation> recommendations;  // built from `snapshot`; empty without one
    bool isShowingCachedScan = false;             // `snapshot` is a saved map
    bool mapNeedsRefresh = false;                 // files under the folder changed since
    // Advanced (wrapping) whenever the tree on screen changes: each partial tree of a scan, each
    // finished scan, each saved map shown.
    uint64_t mapRevision = 0;
    // The scan-session generation the map was made in; none for a saved map or an unwatched one.
    std::optional<uint64_t> mappedSessionGeneration;
    // What the scan-session watcher follows of the mapped tree; none for a saved map, or a map
    // whose scan had no session to ask.
    std::optional<WatchCoverage> watchCoverage;
    bool operator==(const Map& other) const;
};

struct ScanActivity {
    bool isScanning = false;
    std::optional<Timestamp> scanStartedAt;
    bool wasScanStopped = false;  // the user stopped the last scan
    ScanProgressState scanProgress;
    ScanPreviewState scanPreview;
    // A saved map is being loaded, or a recent folder's availability is being checked.
    bool isRestoringScan = false;
    // While `isRestoringScan` is up for a folder a launch, a later launch or the recent menu asked
    // for, whose facts are being read: that folder (the map on screen is still another's).
    std::optional<std::string> openingFolder;
    bool operator==(const ScanActivity&) const = default;
};

struct Exploration {
    std::optional<std::string> exploringPath;    // set while a measurement runs
    std::optional<std::string> exploringName;    // display name of the node being measured
    std::optional<std::string> exploringFolder;  // folder the measurement is in
    int64_t exploredFolderCount = 0;
    int64_t exploredFileCount = 0;
    bool operator==(const Exploration&) const = default;
};

struct Cleanup {
    bool isCleaning = false;
    int64_t cleanupProgress = 0;  // items already handled
    int64_t cleanupTotal = 0;
    QString cleanupCurrentTitle;
    std::optional<CleanupReport> cleanupReport;  // of the last run
    bool operator==(const Cleanup& other) const;
};

struct Notices {
    std::optional<QString> scanError;       // message of the last failed or refused action
    std::optional<QString> locationNotice;  // about the mapped location, apart from errors
    bool operator==(const Notices&) const = default;
};

struct Selection {
    std::set<std::string> selectedIDs;  // recommendations selected for cleanup
    bool operator==(const Selection&) const = default;
};

struct Environment {
    std::vector<std::string> recentFolders;  // newest first, at most five, never "/"
    FullDiskAccessState fullDiskAccess = FullDiskAccessState::unavailable;
    // Renewed by the main window after a cleanup or a move to the Trash: live free space changed.
    QUuid volumeRefreshID = QUuid::createUuid();
    bool operator==(const Environment&) const = default;
};

// Same id, texts, bytes, kind, paths, command and recorded folder identities, in order.
bool sameRecommendations(const std::vector<Recommendation>& a, const std::vector<Recommendation>& b);
// The same for one optional recommendation: both none, or both the same.
bool sameRecommendation(const std::optional<Recommendation>& a, const std::optional<Recommendation>& b);

}  // namespace DiskMapState
