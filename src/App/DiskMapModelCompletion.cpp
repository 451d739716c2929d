// The main-thread end of a scan: the check that the scanned folder is still the same folder,
// publishing the map with its selection, the widget digest, the activity record of the
// startup disk, and saving the snapshot or marking the saved map stale.

#include <QString>

#include <map>
#include <set>

#include "App/DiskMapModel.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/Paths.h"

void DiskMapModel::completeScan(const ScanRun& run, const ScanResults& results) {
    if (!cancellation_ || cancellation_ != run.token) return;
    if (run.token->isCancelled()) return;

    // Judged by the resolved path, device and inode: a folder moved, replaced or re-linked
    // since the start is another folder, and its tree is not shown.
    const std::string resolvedNow = Paths::resolvingSymlinks(run.folder);
    const std::optional<ScanFolderIdentity> identityNow =
        resolvedNow == run.resolvedFolder ? ScanFolderIdentity::read(resolvedNow) : std::nullopt;
    if (!identityNow || identityNow->device != run.startIdentity.device ||
        identityNow->inode != run.startIdentity.inode) {
        discardChangedFolder();
        return;
    }

    snapshotCategoryBytes_ = results.categoryBytes;
    ++mapRevision_;

    setSnapshot(results.snapshot);
    setIsShowingCachedScan(false);
    setMapNeedsRefresh(results.changed);
    mappedSessionGeneration_ = results.flushedGeneration;

    setScanProgress({std::nullopt, results.snapshot->visitedFolderCount, results.snapshot->visitedFileCount});
    setScanPreview({});

    setRecommendations(results.recommendations);
    bool droppedSome = false;
    setSelectedIDs(selectionAfterScan(results.recommendations, run.preservedSelection, droppedSome));
    if (droppedSome) {
        setScanError(
            QString::fromUtf8("Some selected locations changed since the saved map. "
                              "Review the updated recommendations before cleaning."));
    }

    publishWidgetDigest(*results.snapshot, results.recommendations, false);

    if (results.changed) {
        services_.mapStores.markStale(run.folder);
        services_.widgetDigest->markNeedsRefresh();
    } else if (run.folder == kStartupDiskPath) {
        // A startup-disk scan during which files changed is not a day's snapshot.
        services_.activityTracker->recordScan(*results.snapshot, results.recentDownloads, services_.now());
    }

    setIsScanning(false);
    setScanStartedAt(std::nullopt);
    cancellation_.reset();

    if (!results.changed) services_.mapStores.save(*results.snapshot, run.folder);
}

void DiskMapModel::discardChangedFolder() {
    setIsScanning(false);
    setScanStartedAt(std::nullopt);
    cancellation_.reset();
    setScanPreview({});
    setScanError(QString::fromUtf8("This folder changed during the scan. Choose it again for a fresh map."));
    services_.widgetDigest->markScanState(WidgetScanState::attention);
}

std::set<std::string> DiskMapModel::selectionAfterScan(
    const std::vector<Recommendation>& recommendations,
    const std::optional<std::vector<Recommendation>>& preserved, bool& droppedSome) {
    droppedSome = false;
    std::set<std::string> selection;
    if (!preserved) {
        for (const Recommendation& recommendation : recommendations) {
            if (recommendation.kind == RecommendationKind::safe) selection.insert(recommendation.id);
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
