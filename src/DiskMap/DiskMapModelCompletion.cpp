// The main-thread end of a scan: the check that the scanned folder is still the same folder,
// publishing the map with its selection, the widget digest, the activity record of the
// startup disk, and saving the snapshot or marking the saved map stale.

#include <QString>

#include <map>
#include <set>

#include "DiskMap/DiskMapModel.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/Paths.h"

// Runs only while the run is the scan job's current run and was not stopped (Job::Run::post).
void DiskMapModel::completeScan(const ScanRun& run, const ScanResults& results) {
    // Judged by the resolved path, device and inode, as the background run read them when the
    // scanner returned, and by the folder the scanner opened: a folder moved, replaced or
    // re-linked since the start is another folder, and its tree is not shown, even when the
    // first folder is back by the end.
    const std::optional<ScanFolderIdentity>& identityNow = results.identityAtEnd;
    if (results.walkedAnotherFolder || results.resolvedFolderAtEnd != run.resolvedFolder || !identityNow ||
        !identityNow->sameFile(run.startIdentity)) {
        failScan(QString::fromUtf8("This folder changed during the scan. Choose it again for a fresh map."));
        return;
    }

    // The map, the recommendations built from it and their selection change in this one step.
    DiskMapState::Map& map = map_.edit();
    map.snapshotCategoryBytes = results.categoryBytes;
    ++map.mapRevision;
    map.snapshot = results.snapshot;
    map.isShowingCachedScan = false;
    map.mapNeedsRefresh = results.changed;
    map.mappedSessionGeneration = results.flushedGeneration;
    map.watchCoverage = results.watchCoverage;

    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.scanProgress = {std::nullopt, results.snapshot->visitedFolderCount,
                             results.snapshot->visitedFileCount};
    activity.scanPreview = {};

    map.recommendations = results.recommendations;
    bool droppedSome = false;
    selection_.edit().selectedIDs =
        selectionAfterScan(results.recommendations, run.preservedSelection, droppedSome);
    if (droppedSome) {
        notices_.edit().scanError = QString::fromUtf8(
            "Some selected locations changed since the saved map. "
            "Review the updated recommendations before cleaning.");
    }

    publishWidgetDigest(*results.snapshot, results.recommendations, false);

    if (results.changed) {
        services_.mapStores.markStale(run.folder);
        services_.widgetDigest->markNeedsRefresh();
    } else if (run.folder == kStartupDiskPath) {
        // A startup-disk scan during which files changed is not a day's snapshot.
        services_.activityTracker->recordScan(*results.snapshot, results.recentDownloads, services_.now());
    }

    endScanRun();

    if (!results.changed) services_.mapStores.save(*results.snapshot, run.folder);
}

std::set<std::string> DiskMapModel::selectionAfterScan(
    const std::vector<Recommendation>& recommendations,
    const std::optional<std::vector<Recommendation>>& preserved, bool& droppedSome) {
    droppedSome = false;
    std::set<std::string> selection;
    if (!preserved) {
        for (const Recommendation& recommendation : recommendations) {
            if (recommendation.kind == RecommendationKind::safe && !recommendation.noTrash)
                selection.insert(recommendation.id);
        }
        return selection;
    }

    // A list that repeats an id keeps the first item with it; the repeats count as preserved
    // items that were not kept.
    std::map<std::string, const Recommendation*> byID;
    for (const Recommendation& item : *preserved)
        byID.emplace(item.id, &item);

    size_t kept = 0;
    for (const Recommendation& recommendation : recommendations) {
        auto found = byID.find(recommendation.id);
        if (found == byID.end()) continue;
        const Recommendation& item = *found->second;
        const std::set<std::string> before(item.paths.begin(), item.paths.end());
        const std::set<std::string> now(recommendation.paths.begin(), recommendation.paths.end());
        if (item.kind != recommendation.kind || before != now) continue;
        if (selection.insert(recommendation.id).second) ++kept;
    }
    droppedSome = kept < preserved->size();
    return selection;
}
