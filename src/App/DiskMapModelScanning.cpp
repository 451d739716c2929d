// The road of one scan up to its completion: starting it (with its refusals), the running
// counts and partial trees, the failure step, stopping it, choosing a folder, the recent list
// and the widget digest of a published map.

#include <QString>
#include <QVariant>

#include <utility>

#include "App/DiskMapModel.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"

namespace {

// Takes a scan from the request to the hand-over of its results to `completeScan`. `scan` checks
// the folder, resets the model and starts `runScan` in the background, which posts progress,
// partial trees and then a failure or the results. Each post carries the run's token and is
// ignored once `cancellation_` holds another token or none. The old map is cleared only after all
// refusals are past, so a refused scan leaves it on screen. Published maps, fresh or saved, are
// also condensed here into the widget digest.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

// `preservingSelection` holds earlier recommendations whose selection should survive the scan. It
// travels in the run to `selectionAfterScan`; without it, the safe items of the new map are
// selected.
void DiskMapModel::scan(const std::string& url,
                        std::optional<std::vector<Recommendation>> preservingSelection) {
    if (isMovingDuplicates_) {
        setScanError(text("Finish moving duplicate files to Trash before starting another scan."));
        return;
    }
    if (isCleaning_) {
        setScanError(text("Finish the selected cleanup before starting another scan."));
        return;
    }
    recentLookupToken_.reset();
    setIsRestoringScan(false);
    setLocationNotice(std::nullopt);
    refreshFullDiskAccess();

    const std::string folder = Paths::standardized(url);
    // A relative path is refused as well: "Documents" does not start with a slash, even if such a
    // folder exists.
    if (!folder.starts_with('/') || !isExistingDirectory(folder)) {
        setScanError(text("This folder is no longer available: ") + DisplayText::fromBytes(folder));
        return;
    }
    // The resolved path and identity are what `completeScan` compares with at the end. They are
    // read before measuring starts, so that a folder swapped during the scan is noticed.
    const std::string resolvedFolder = Paths::resolvingSymlinks(folder);
    const std::optional<ScanFolderIdentity> startIdentity = ScanFolderIdentity::read(resolvedFolder);
    if (!startIdentity) {
        setScanError(text("This folder changed before the scan could start. Choose it again."));
        return;
    }

    // From here on the scan starts.
    restoreToken_.reset();
    setIsRestoringScan(false);

    if (dailyCancellation_) dailyCancellation_->cancel();
    dailyCancellation_.reset();
    services_.activityTracker->setChecking(false);

    // Must run before the new token is stored, or it would cancel the new run instead of the old
    // one. The stopped mark it sets is cleared again below.
    if (isScanning_) cancelScan();

    clearDuplicateSearch();
    clearExplorations();

    setScanGeneration(scanGeneration_ + 1);

    setSelectedURL(folder);
    services_.settings->setValue(kLastScanPathKey, SettingsPath::value(folder));
    rememberFolder(folder);

    setScanStartedAt(services_.now());
    setIsScanning(true);

    // The generation of the new map is known only when the scan completes; until then there is
    // nothing for the freshness checks to compare.
    mappedSessionGeneration_.reset();
    setWasScanStopped(false);
    setScanError(std::nullopt);
    setScanProgress({});
    setSnapshot(nullptr);
    setIsShowingCachedScan(false);
    setMapNeedsRefresh(false);
    setScanPreview({});
    snapshotCategoryBytes_.clear();
    setRecommendations({});
    setSelectedIDs({});

    services_.widgetDigest->markScanState(WidgetScanState::scanning, folder);

    // Stored before the job starts, so that its first post already finds a matching token. Model
    // and job share the object, which is how `cancelScan` reaches the running scan.
    cancellation_ = std::make_shared<ScanCancellation>();

    ScanRun run{folder, resolvedFolder, *startIdentity, cancellation_, std::move(preservingSelection)};
    services_.runInBackground([hop = hop_, services = services_, run = std::move(run)]() mutable {
        runScan(hop, services, std::move(run));
    });
}

// Runs on a background thread and reads only what it was given.
void DiskMapModel::runScan(const std::shared_ptr<Hop>& hop, const DiskMapModelServices& services,
                           ScanRun run) {
    const Token token = run.token;
    auto progress = [hop, token](const std::string& folder, int64_t folders, int64_t files) {
        // Gathers the values into a state of its own, because the posted call runs later, when the
        // folder reference may no longer be valid.
        ScanProgressState state{folder, folders, files};
        hop->post([token, state](DiskMapModel& model) { model.applyProgress(token, state); });
    };
    auto partial = [hop, token](const DiskNodePtr& root, const VolumeSpace& volume,
                                const std::vector<LargeFile>& largestFiles) {
        // The category totals are counted on the background thread, so the main thread only stores
        // them. A null root gives empty totals.
        ScanPreviewState preview{root, volume, largestFiles, root ? root->categoryTotals() : CategoryBytes{}};
        hop->post([token, preview](DiskMapModel& model) { model.applyPartial(token, preview); });
    };

    JobOutcome<DiskScanner::ScanOutcome> outcome = services.scan(run.folder, *token, progress, partial);
    // A stopped or superseded run ends here, without a word.
    if (token->isCancelled() || outcome.isCancelled()) return;
    // Tested after cancellation, so a scan the user stopped is not reported as a failure.
    if (outcome.isFailed()) {
        hop->post([token](DiskMapModel& model) { model.failScan(token); });
        return;
    }

    ScanResults results;
    // Downloads are collected for the startup disk alone, as `completeScan` records activity only
    // for that folder.
    if (run.folder == kStartupDiskPath) results.recentDownloads = services.collectDownloads(services.now());
    // Recommendations and category totals are taken from the snapshot before it is moved into
    // `results` below; after the move its contents could no longer be relied on.
    results.recommendations =
        RecommendationBuilder::build(run.folder, outcome->snapshot, services.homeDirectory);
    if (outcome->snapshot.root) results.categoryBytes = outcome->snapshot.root->categoryTotals();
    // Asked with the spelling the scanner prepared the session with; the resolved folder
    // would never match, and every scan through a linked folder would count as changed.
    results.flushedGeneration = services.flushedGeneration(DiskScanner::sessionPath(run.folder));
    // With a session generation of 41, a flushed 41 means unchanged, while 42 or no value means
    // changed. A scan that had no session generation counts as unchanged, since there is nothing
    // to compare.
    results.changed =
        outcome->sessionGeneration.has_value() &&
        (!results.flushedGeneration || *results.flushedGeneration != *outcome->sessionGeneration);
    results.snapshot = std::make_shared<const ScanSnapshot>(std::move(outcome->snapshot));

    hop->post([run = std::move(run), results = std::move(results)](DiskMapModel& model) {
        model.completeScan(run, results);
    });
}

void DiskMapModel::applyProgress(const Token& token, ScanProgressState progress) {
    if (!cancellation_ || cancellation_ != token) return;
    setScanProgress(std::move(progress));
}

void DiskMapModel::applyPartial(const Token& token, ScanPreviewState preview) {
    if (!cancellation_ || cancellation_ != token) return;
    ++mapRevision_;
    setScanPreview(std::move(preview));
}

// Reports the failure only while the run is still the current one. The partial tree is removed
// too, so no half-measured map stays on screen beside the error.
void DiskMapModel::failScan(const Token& token) {
    if (!cancellation_ || cancellation_ != token) return;
    setIsScanning(false);
    setScanStartedAt(std::nullopt);
    cancellation_.reset();
    setScanPreview({});
    setScanError(
        text("The scan couldn\u2019t finish. This folder may have moved or become unreadable. Scan again."));
    services_.widgetDigest->markScanState(WidgetScanState::attention);
}

void DiskMapModel::cancelScan() {
    if (!isScanning_) return;
    if (cancellation_) cancellation_->cancel();
    // With the token gone, progress, partial trees and results already posted by the old run fail
    // their check.
    cancellation_.reset();
    setIsScanning(false);
    setScanStartedAt(std::nullopt);
    setWasScanStopped(true);
    // Only the current folder is cleared. The counts stay, and so does the partial tree in
    // `scanPreview_`, from which a summary can still be made.
    setScanProgress({std::nullopt, scanProgress_.folders, scanProgress_.files});
    services_.widgetDigest->markScanState(WidgetScanState::stopped);
}

void DiskMapModel::chooseFolder() {
    if (isMovingDuplicates_ || isCleaning_) return;
    if (!services_.folderChooser) return;
    // With the whole startup disk selected, the chooser opens at the home folder; otherwise it
    // opens at the selected folder.
    const std::string start =
        Paths::standardized(selectedURL_) == kStartupDiskPath ? services_.homeDirectory : selectedURL_;
    // Keeps the chooser alive through the modal panel, whatever the panel's event loop runs.
    const std::shared_ptr<FolderChooser> chooser = services_.folderChooser;
    // A closed chooser gives no folder and changes nothing. `scan` tests for a running cleanup or
    // move again, which matters because the panel may have been open for a while.
    if (std::optional<std::string> chosen = chooser->chooseFolder(start, text("Scan Folder"))) {
        scan(*chosen, std::nullopt);
    }
}

void DiskMapModel::rememberFolder(const std::string& folder) {
    if (folder == kStartupDiskPath) return;
    // The list is updated first, because the stored setting is written from `recentFolders_`.
    setRecentFolders(rememberingFolder(recentFolders_, folder));
    services_.settings->setValue(kRecentFoldersKey, SettingsPath::listValue(recentFolders_));
}

void DiskMapModel::publishWidgetDigest(const ScanSnapshot& snapshot,
                                       const std::vector<Recommendation>& recommendations, bool isSavedMap) {
    services_.widgetDigest->save(widgetDigest(snapshot, recommendations, isSavedMap, services_.homeDirectory,
                                              services_.activityTracker->totalMovedToTrashBytes()));
}

// Reads no model state, only its arguments, so the same input gives the same digest.
WidgetDigest DiskMapModel::widgetDigest(const ScanSnapshot& snapshot,
                                        const std::vector<Recommendation>& recommendations, bool isSavedMap,
                                        const std::string& homeDirectory, int64_t movedToTrashBytes) {
    const std::string rootPath = snapshot.root ? Paths::standardized(snapshot.root->path) : std::string();
    const bool isStartupDisk = rootPath == kStartupDiskPath;
    // The root path is standardized but `homeDirectory` is compared as given, so it has to arrive
    // in standardized form to match.
    const bool isHomeFolder = rootPath == homeDirectory;

    // A set, so a folder named by two safe recommendations enters the footprint once. Two items
    // sharing one folder of 300 bytes still give a `safeCount` of 2.
    std::set<std::string> safePaths;
    int64_t safeCount = 0;
    int64_t reviewCount = 0;
    for (const Recommendation& recommendation : recommendations) {
        if (recommendation.kind == RecommendationKind::safe) {
            ++safeCount;
            safePaths.insert(recommendation.paths.begin(), recommendation.paths.end());
        } else {
            ++reviewCount;
        }
    }

    WidgetDigest digest;
    // The startup disk is tested first, so it keeps its name even if it is also the home folder.
    digest.scopeName = isStartupDisk  ? "Startup disk"
                       : isHomeFolder ? "Home folder"
                                      : Paths::lastComponent(rootPath);
    digest.isStartupDisk = isStartupDisk;
    digest.isHomeFolder = isHomeFolder;
    digest.freeBytes = snapshot.volume.free;
    digest.totalBytes = snapshot.volume.total;
    // A snapshot without a tree still gives a digest, with zero mapped bytes.
    digest.mappedBytes = snapshot.root ? snapshot.root->bytes : 0;
    // Based on the folder sizes recorded by the snapshot, so for a saved map the figure is as old
    // as that map.
    digest.safeBytes = RecommendationBuilder::footprint(safePaths, {}, snapshot.discoveredDirectories);
    digest.safeCount = safeCount;
    digest.reviewCount = reviewCount;
    digest.scannedAt = snapshot.finishedAt;
    digest.unreadableItems = snapshot.unreadableItems;
    digest.isSavedMap = isSavedMap;
    digest.movedToTrashBytes = movedToTrashBytes;
    return digest;
}
