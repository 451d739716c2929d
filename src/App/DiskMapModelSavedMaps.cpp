// Saved maps and recent folders: restoring the saved map of a folder (at start-up and from the
// recent list), showing a prepared saved map, and the availability check of a recent folder.
// Restores and checks are single-flight by token: the newest request wins, and a scan that
// starts drops both.

#include <QString>

#include <utility>

#include "App/DiskMapModel.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/DisplayText.h"

// Loads a folder's saved map in the background and shows it, or starts a scan when none could be
// loaded. A recent folder is first looked up on disk, so its request passes from
// `recentLookupToken_` to `restoreToken_`, and each answer is applied only while its own token is
// still stored. A request from the recent menu empties the model first and keeps the folder as
// asked; otherwise a missing folder gives way to the startup disk. The restoring flag stays up
// until a map is shown, a scan takes over or the lookup fails.
void DiskMapModel::openSavedScan(const std::string& folder, bool fromRecentMenu) {
    recentLookupToken_.reset();
    setLocationNotice(std::nullopt);

    if (fromRecentMenu) {
        // Has to precede the resets below: `cancelScan` marks the scan as stopped and keeps its
        // counts, which must not carry over to the folder being opened.
        if (isScanning_) cancelScan();
        clearDuplicateSearch();
        clearExplorations();
        setSnapshot(nullptr);
        setScanPreview({});
        snapshotCategoryBytes_.clear();
        setRecommendations({});
        setSelectedIDs({});
        setIsShowingCachedScan(false);
        setWasScanStopped(false);
        setScanError(std::nullopt);
        setScanProgress({});
        setScanGeneration(scanGeneration_ + 1);
    }

    const QUuid token = QUuid::createUuid();
    // Storing a new token is what supersedes an earlier restore; its job still finishes, but
    // `applyRestore` drops the answer.
    restoreToken_ = token;
    setIsRestoringScan(true);
    setSelectedURL(folder);

    services_.runInBackground([hop = hop_, stores = services_.mapStores, home = services_.homeDirectory,
                               folder, fromRecentMenu, token] {
        // A folder from the recent menu was already tested by `scanRecent`, so it is kept without
        // a second test.
        const std::string target =
            fromRecentMenu || isExistingDirectory(folder) ? folder : std::string(kStartupDiskPath);
        std::optional<PreparedCachedScan> prepared;
        if (std::optional<ScanSnapshot> loaded = stores.load(target)) {
            PreparedCachedScan value;
            value.snapshot = std::make_shared<const ScanSnapshot>(std::move(*loaded));
            // Totals and recommendations are worked out here, in the job, so that showing the map
            // only has to publish finished values.
            if (value.snapshot->root) value.categoryBytes = value.snapshot->root->categoryTotals();
            value.recommendations = RecommendationBuilder::build(target, *value.snapshot, home);
            value.needsRefresh = stores.needsRefresh(*value.snapshot, target);
            prepared = std::move(value);
        }
        hop->post([token, prepared = std::move(prepared), target, folder](DiskMapModel& model) {
            model.applyRestore(token, prepared, target, folder);
        });
    });
}

void DiskMapModel::applyRestore(const QUuid& token, std::optional<PreparedCachedScan> prepared,
                                const std::string& target, const std::string& requested) {
    if (!restoreToken_ || *restoreToken_ != token) return;
    restoreToken_.reset();
    setIsRestoringScan(false);

    if (prepared) {
        showCachedScan(*prepared, target);
    } else {
        scan(target, std::nullopt);
    }
    // After the scan started, whose own clearing of the notice would remove it.
    if (target != requested) {
        setLocationNotice(QString::fromUtf8("Your last scan folder isn\u2019t available: ") +
                          DisplayText::fromBytes(requested) +
                          QString::fromUtf8(". Showing the startup disk instead."));
    }
}

void DiskMapModel::showCachedScan(const PreparedCachedScan& prepared, const std::string& folder) {
    // Cleared here as well, so that a map shown by another road than `applyRestore` is not
    // replaced by a restore still under way.
    restoreToken_.reset();
    setIsRestoringScan(false);

    clearDuplicateSearch();

    setScanGeneration(scanGeneration_ + 1);
    setSelectedURL(folder);

    services_.settings->setValue(kLastScanPathKey, SettingsPath::value(folder));
    rememberFolder(folder);

    snapshotCategoryBytes_ = prepared.categoryBytes;
    ++mapRevision_;

    setSnapshot(prepared.snapshot);
    setIsShowingCachedScan(true);
    setMapNeedsRefresh(prepared.needsRefresh);
    // A saved map has no session generation to compare with. While this is empty, `explore` and
    // the freshness check leave the map alone, and its staleness comes from `needsRefresh`.
    mappedSessionGeneration_.reset();

    setScanPreview({});
    setScanProgress(
        {std::nullopt, prepared.snapshot->visitedFolderCount, prepared.snapshot->visitedFileCount});

    setRecommendations(prepared.recommendations);

    publishWidgetDigest(*prepared.snapshot, recommendations_, true);
    // Follows the publishing of the digest, so that the mark applies to the digest of this map and
    // not to the previous one.
    if (prepared.needsRefresh) services_.widgetDigest->markNeedsRefresh();

    // Nothing is preselected, unlike after a fresh scan with no selection to preserve; safe items
    // of a saved map cannot be cleaned until the folder is scanned again.
    setSelectedIDs({});
    setWasScanStopped(false);
    setScanError(std::nullopt);
}

void DiskMapModel::scanRecent(const std::string& path) {
    if (isMovingDuplicates_ || isCleaning_) return;

    const QUuid token = QUuid::createUuid();
    // A restore under way loses its token here, so it cannot put its map on screen while the
    // recent folder is being looked up.
    restoreToken_.reset();
    recentLookupToken_ = token;
    setLocationNotice(std::nullopt);
    setIsRestoringScan(true);

    services_.runInBackground([hop = hop_, path, token] {
        const bool available = isExistingDirectory(path);
        hop->post([token, path, available](DiskMapModel& model) {
            model.applyRecentLookup(token, path, available);
        });
    });
}

void DiskMapModel::applyRecentLookup(const QUuid& token, const std::string& path, bool available) {
    if (!recentLookupToken_ || *recentLookupToken_ != token) return;
    recentLookupToken_.reset();
    if (available) {
        openSavedScan(path, true);
        return;
    }
    // Only the failed lookup lowers the flag; on success `openSavedScan` takes it over for the
    // restore. The map on screen is left as it was.
    setIsRestoringScan(false);
    setLocationNotice(
        QString::fromUtf8("This recent folder isn\u2019t available. Reconnect its disk, then try again: ") +
        DisplayText::fromBytes(path));
}
