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

    const bool started = restoreJob_.start(
        services_.runInBackground, [stores = services_.mapStores, home = services_.homeDirectory,
                                    read = services_.readScanFolder, folder, fromRecentMenu](const Job::Run& job) {
            const std::string target =
                fromRecentMenu || isExistingDirectory(folder) ? folder : std::string(kStartupDiskPath);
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
            if (!prepared) facts = read(target);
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
    restoreJob_.finish();
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = false;
    activity.openingFolder = std::nullopt;
}

void DiskMapModel::applyRestore(std::optional<PreparedCachedScan> prepared, const ScanFolderFacts& facts,
                                const std::string& target, const std::string& requested) {
    dropRestore();
    if (prepared) {
        showCachedScan(*prepared, target);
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

    restoreJob_.finish();
    notices_.edit().locationNotice = std::nullopt;
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = true;
    activity.openingFolder = path;

    const bool started = recentLookupJob_.start(services_.runInBackground, [path](const Job::Run& job) {
        const bool available = isExistingDirectory(path);
        job.post([path, available](DiskMapModel& model) { model.applyRecentLookup(path, available); });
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
