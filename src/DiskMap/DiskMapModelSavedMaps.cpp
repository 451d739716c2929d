// Saved maps and recent folders: restoring the saved map of a folder (at start-up and from the
// recent list), showing a prepared saved map, and the availability check of a recent folder.
// Restores and checks are single-flight by token: the newest request wins, and a scan that
// starts drops both.

#include <QString>

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"

void DiskMapModel::openSavedScan(const std::string& folder, bool fromRecentMenu) {
    const Step step = transaction_.open();
    recentLookupJob_.finish();
    notices_.edit().locationNotice = std::nullopt;

    if (fromRecentMenu) {
        stopBefore(DiskMapJobRules::Work::savedMap);
        DiskMapState::Map& map = map_.edit();
        map.snapshot = nullptr;
        map.snapshotCategoryBytes.clear();
        map.recommendations.clear();
        map.isShowingCachedScan = false;
        ++map.scanGeneration;
        DiskMapState::ScanActivity& activity = scanActivity_.edit();
        activity.scanPreview = {};
        activity.wasScanStopped = false;
        activity.scanProgress = {};
        selection_.edit().selectedIDs.clear();
        notices_.edit().scanError = std::nullopt;
    }

    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = true;
    activity.openingFolder = std::nullopt;  // the map's own folder names it now
    map_.edit().selectedURL = folder;

    // Reads the folder (whether it is there, the identities of what the saved map recommends) on
    // the place it leads to, behind any read of that place still under way.
    const bool started = startAtPlace(
        restoreJob_, PlaceRead::restore, folder,
        [stores = services_.mapStores, home = services_.homeDirectory, read = services_.readScanFolder, folder,
         fromRecentMenu](const Job::Run& job) {
            // A recent folder was found there just now.
            ScanFolderFacts asked;
            if (!fromRecentMenu) asked = read(folder);
            const std::string target =
                fromRecentMenu || asked.isDirectory ? folder : std::string(kStartupDiskPath);
            std::optional<PreparedCachedScan> prepared;
            if (std::optional<ScanSnapshot> loaded = stores.load(target)) {
                PreparedCachedScan value;
                value.snapshot = std::make_shared<const ScanSnapshot>(std::move(*loaded));
                if (value.snapshot->root) value.categoryBytes = value.snapshot->root->categoryTotals();
                value.recommendations = RecommendationBuilder::build(target, *value.snapshot, home);
                value.needsRefresh = stores.needsRefresh(*value.snapshot, target);
                prepared = std::move(value);
            }
            // Without a saved map the folder is scanned.
            ScanFolderFacts facts;
            if (!prepared) facts = asked.isDirectory && target == folder ? asked : read(target);
            job.post([prepared = std::move(prepared), facts = std::move(facts), target, folder](DiskMapModel& model) {
                model.applyRestore(prepared, facts, target, folder);
            });
        });
    if (!started) {
        dropRestore();
        refuseForWantOfThread();
    }
}

void DiskMapModel::dropRestore() {
    restoreJob_.cancel();
    deferredRestore_.reset();
    endRestoringState();
}

void DiskMapModel::endRestoringState() {
    // The asked folder's request, still being read, shows itself by the same state.
    if (waitingForAskedFolder_) return;
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = false;
    activity.openingFolder = std::nullopt;
}

void DiskMapModel::applyRestore(std::optional<PreparedCachedScan> prepared, const ScanFolderFacts& facts,
                                const std::string& target, const std::string& requested) {
    dropRestore();
    if (prepared) {
        // A scan request still being read maps its folder over this one, if it is found fit.
        showCachedScan(*prepared, target);
    } else if (scanStartJob_.isRunning()) {
        // The request came after this restore: its scan goes first, or this one if it is refused.
        deferredRestore_ = DeferredRestore{facts, target, requested};
        return;
    } else {
        scanReadFolder(target, facts);
    }
    // After the scan started, whose own clearing of the notice would remove it.
    if (target != requested) {
        notices_.edit().locationNotice = QString::fromUtf8("Your last scan folder isn\u2019t available: ") +
                                         DisplayText::name(requested) +
                                         QString::fromUtf8(". Showing the startup disk instead.");
    }
}

void DiskMapModel::applyDeferredRestore() {
    if (!deferredRestore_) return;
    const DeferredRestore restore = std::move(*deferredRestore_);
    deferredRestore_.reset();
    applyRestore(std::nullopt, restore.facts, restore.target, restore.requested);
}

void DiskMapModel::showCachedScan(const PreparedCachedScan& prepared, const std::string& folder) {
    const Step step = transaction_.open();
    dropRestore();

    stop(DiskMapJobRules::Stop::duplicateResults);

    DiskMapState::Map& map = map_.edit();
    ++map.scanGeneration;
    map.selectedURL = folder;

    services_.settings->setValue(kLastScanPathKey, SettingsPath::value(folder));
    rememberFolder(folder);

    // The saved map and the recommendations built from it are shown in this one step.
    map.snapshotCategoryBytes = prepared.categoryBytes;
    ++map.mapRevision;
    map.snapshot = prepared.snapshot;
    map.isShowingCachedScan = true;
    map.mapNeedsRefresh = prepared.needsRefresh;
    map.mappedSessionGeneration.reset();
    map.watchCoverage.reset();

    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.scanPreview = {};
    activity.scanProgress = {std::nullopt, prepared.snapshot->visitedFolderCount,
                             prepared.snapshot->visitedFileCount};

    map.recommendations = prepared.recommendations;

    publishWidgetDigest(*prepared.snapshot, map.recommendations, true);
    if (prepared.needsRefresh) services_.widgetDigest->markNeedsRefresh();

    selection_.edit().selectedIDs.clear();
    activity.wasScanStopped = false;
    notices_.edit().scanError = std::nullopt;
}

void DiskMapModel::scanRecent(const std::string& path) {
    if (DiskMapJobRules::refusal(DiskMapJobRules::Work::folderChoice, busy())) return;
    const Step step = transaction_.open();

    restoreJob_.cancel();
    deferredRestore_.reset();
    notices_.edit().locationNotice = std::nullopt;
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = true;
    activity.openingFolder = path;

    // On the place the folder leads to: a recent folder on a share that stopped answering holds
    // one thread, however often it is chosen.
    const std::string folder = Paths::standardized(path);
    const bool started = startAtPlace(recentLookupJob_, PlaceRead::recentFolder, folder,
                                      [read = services_.readScanFolder, folder, path](const Job::Run& job) {
                                          const bool available = read(folder).isDirectory;
                                          job.post([path, available](DiskMapModel& model) {
                                              model.applyRecentLookup(path, available);
                                          });
                                      });
    if (!started) {
        dropRestore();
        refuseForWantOfThread();
    }
}

void DiskMapModel::applyRecentLookup(const std::string& path, bool available) {
    recentLookupJob_.finish();
    if (available) {
        openSavedScan(path, true);
        return;
    }
    dropRestore();
    notices_.edit().locationNotice =
        QString::fromUtf8("This recent folder isn\u2019t available. Reconnect its disk, then try again: ") +
        DisplayText::name(path);
}
