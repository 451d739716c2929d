// Cleanup of the selected recommendations: the selection, its validation against the disk
// before anything is copied or cleaned, copying the cleanup script, and the background run of
// the safe items with its progress, report, activity records and the scan that follows.

#include <algorithm>
#include <utility>

#include "App/DiskMapModel.h"
#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"

namespace {

// Turns the selected recommendations into either a script on the clipboard or a background cleanup
// of the safe ones. Both roads first compare the safe items with the current recommendations and
// with the folder identities on disk, and a mismatch marks the map stale and stops them. The
// background run works on its own copies of the items and sizes and posts progress and the final
// report back through the hop. The report then becomes activity totals, and a new scan of the same
// folder replaces the outdated map.
std::vector<Recommendation> safeItems(const std::vector<Recommendation>& items) {
    std::vector<Recommendation> safe;
    std::copy_if(items.begin(), items.end(), std::back_inserter(safe),
                 [](const Recommendation& item) { return item.kind == RecommendationKind::safe; });
    return safe;
}

// The item still stands for what the map shows and its folders are the ones measured.
bool itemStillMatches(const Recommendation& item, const std::vector<Recommendation>& current) {
    const auto match = std::find_if(current.begin(), current.end(),
                                    [&](const Recommendation& candidate) { return candidate.id == item.id; });
    if (match == current.end()) return false;
    // An item can keep its id while its command changes, and then the selection no longer stands
    // for what would be run.
    if (match->command != item.command) return false;
    // Compared as sets, so order and repeats do not matter: the lists a, b and b, a, a count as
    // the same folders.
    const std::set<std::string> currentPaths(match->paths.begin(), match->paths.end());
    const std::set<std::string> itemPaths(item.paths.begin(), item.paths.end());
    if (currentPaths != itemPaths) return false;
    // Without this, an item with no paths would skip the loop below and pass with nothing checked
    // on disk.
    if (item.paths.empty()) return false;
    for (const std::string& path : item.paths) {
        const auto recorded = item.folderIdentities.find(path);
        // A path with no recorded identity cannot be shown to be the measured folder, so it fails
        // the whole item.
        if (recorded == item.folderIdentities.end()) return false;
        const std::optional<ScanFolderIdentity> now = ScanFolderIdentity::read(path);
        if (!now || !now->sameAs(recorded->second)) return false;
    }
    return true;
}

}  // namespace

std::vector<Recommendation> DiskMapModel::selectedRecommendations() const {
    std::vector<Recommendation> selected;
    for (const Recommendation& recommendation : recommendations_) {
        if (selectedIDs_.contains(recommendation.id)) selected.push_back(recommendation);
    }
    return selected;
}

// Checks only the safe items; a selection without any passes at once, even when no map is loaded.
// On failure the error text is already set, with `action` ending the sentence "Scan again before
// ...", so callers just return.
bool DiskMapModel::validateCleanupItems(const std::vector<Recommendation>& items, const QString& action) {
    const std::vector<Recommendation> safe = safeItems(items);
    if (safe.empty()) return true;

    if (!snapshot_ || isScanning_ || isShowingCachedScan_) {
        setScanError(QStringLiteral("Scan again before ") + action + QStringLiteral("."));
        return false;
    }

    // Changes elsewhere under the folder make the map stale; only the folders themselves
    // decide whether the cleanup may go ahead.
    if (mappedSessionGeneration_) {
        const std::optional<uint64_t> current =
            services_.flushedGeneration(DiskScanner::sessionPath(selectedURL_));
        // An unknown current generation also differs from the mapped one and marks the map stale.
        // The check goes on either way.
        if (current != mappedSessionGeneration_) markMapStale();
    }

    for (const Recommendation& item : safe) {
        if (!itemStillMatches(item, recommendations_)) {
            markMapStale();
            setScanError(QStringLiteral("A cleanup location changed. Scan again before ") + action +
                         QStringLiteral("."));
            return false;
        }
    }
    return true;
}

bool DiskMapModel::copyScript() {
    const std::vector<Recommendation> selected = selectedRecommendations();
    if (!validateCleanupItems(selected, QString::fromUtf8(kCopyingCleanupCommands))) return false;
    if (!services_.clipboard) return false;
    // The script is built from the whole selection, including the items of other kinds that the
    // validation passed over.
    return services_.clipboard->setPlainText(RecommendationBuilder::script(selected));
}

void DiskMapModel::cleanSelectedSafeItems() {
    if (isCleaning_ || isMovingDuplicates_ || isScanning_ || isShowingCachedScan_ || !snapshot_) return;
    std::vector<Recommendation> items = safeItems(selectedRecommendations());
    if (items.empty()) return;
    if (!validateCleanupItems(items, QString::fromUtf8(kCleaningSelectedItems))) return;

    if (dailyCancellation_) dailyCancellation_->cancel();
    dailyCancellation_.reset();
    services_.activityTracker->setChecking(false);
    cancelDuplicateScan();

    // Folder and sizes travel with the job, so the totals and the rescan refer to the map the
    // items came from, whatever the model shows by then.
    std::string folder = selectedURL_;
    std::map<std::string, int64_t> sizes = snapshot_->discoveredDirectories;

    setIsCleaning(true);
    setCleanupProgress(0);
    setCleanupTotal(static_cast<int64_t>(items.size()));
    setCleanupCurrentTitle(QStringLiteral("Preparing cleanup"));
    setCleanupReport(std::nullopt);

    services_.runInBackground([hop = hop_, cleanup = services_.cleanup, items = std::move(items),
                               sizes = std::move(sizes), folder = std::move(folder)]() mutable {
        // Every item runs even when the model is gone; only the hops are dropped then.
        CleanupReport report = CleanupExecutor::run(
            items,
            [&hop](const std::string& title, int done, int total) {
                hop->post([title, done, total](DiskMapModel& model) {
                    model.applyCleanupProgress(title, done, total);
                });
            },
            cleanup);
        hop->post([report = std::move(report), sizes = std::move(sizes), folder = std::move(folder)](
                      DiskMapModel& model) { model.completeCleanup(report, sizes, folder); });
    });
}

void DiskMapModel::applyCleanupProgress(const std::string& title, int done, int total) {
    // Progress that arrives when no cleanup is marked as running is dropped, so it cannot
    // overwrite the final state.
    if (!isCleaning_) return;
    setCleanupCurrentTitle(QString::fromStdString(title));
    setCleanupProgress(done);
    setCleanupTotal(total);
}

void DiskMapModel::completeCleanup(const CleanupReport& report, const std::map<std::string, int64_t>& sizes,
                                   const std::string& folder) {
    // Has to come before the `scan` at the end, which refuses to start while this flag is set.
    setIsCleaning(false);

    int64_t movedBytes = 0;
    for (const std::string& path : report.movedPaths()) {
        const auto size = sizes.find(path);
        // Paths without a recorded positive size add nothing: moved folders recorded as 500 and 0
        // bytes plus one unknown path give 500.
        if (size != sizes.end() && size->second > 0) movedBytes += size->second;
    }
    int64_t movedFolders = 0;
    for (const CleanupItemResult& result : report.results)
        movedFolders += result.movedFolders;
    services_.activityTracker->recordTrash("Generated folders", movedBytes, movedFolders);
    services_.activityTracker->recordToolCleanup("Package caches", report.completedToolCount());

    setCleanupReport(report);
    scan(folder);
}
