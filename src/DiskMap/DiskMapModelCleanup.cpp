// Cleanup of the selected recommendations: the selection, its validation against the disk
// before anything is copied or cleaned, copying the cleanup script, and the background run of
// the safe items with its progress, report, activity records and the scan that follows.

#include <algorithm>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"

namespace {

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
    if (match->command != item.command) return false;
    const std::set<std::string> currentPaths(match->paths.begin(), match->paths.end());
    const std::set<std::string> itemPaths(item.paths.begin(), item.paths.end());
    if (currentPaths != itemPaths) return false;
    if (item.paths.empty()) return false;
    for (const std::string& path : item.paths) {
        const auto recorded = item.folderIdentities.find(path);
        if (recorded == item.folderIdentities.end()) return false;
        const std::optional<ScanFolderIdentity> now = ScanFolderIdentity::read(path);
        if (!now || !now->sameAs(recorded->second)) return false;
    }
    return true;
}

}  // namespace

std::vector<Recommendation> DiskMapModel::selectedRecommendations() const {
    std::vector<Recommendation> selected;
    for (const Recommendation& recommendation : map_->recommendations) {
        if (selection_->selectedIDs.contains(recommendation.id)) selected.push_back(recommendation);
    }
    return selected;
}

bool DiskMapModel::validateCleanupItems(const std::vector<Recommendation>& items, const QString& action) {
    const std::vector<Recommendation> safe = safeItems(items);
    if (safe.empty()) return true;
    const Step step = transaction_.open();

    if (!map_->snapshot || scanActivity_->isScanning || map_->isShowingCachedScan) {
        notices_.edit().scanError = QStringLiteral("Scan again before ") + action + QStringLiteral(".");
        return false;
    }

    // Changes elsewhere under the folder, up to this moment, make the map stale; only the
    // folders themselves decide whether the cleanup may go ahead.
    if (map_->mappedSessionGeneration) {
        const std::optional<uint64_t> flushed =
            services_.promptlyFlushedGeneration(DiskScanner::sessionPath(map_->selectedURL));
        if (flushed != map_->mappedSessionGeneration) markMapStale();
    }

    for (const Recommendation& item : safe) {
        if (!itemStillMatches(item, map_->recommendations)) {
            markMapStale();
            notices_.edit().scanError = QStringLiteral("A cleanup location changed. Scan again before ") +
                                        action + QStringLiteral(".");
            return false;
        }
    }
    return true;
}

bool DiskMapModel::copyScript() {
    const std::vector<Recommendation> selected = selectedRecommendations();
    if (!validateCleanupItems(selected, QString::fromUtf8(kCopyingCleanupCommands))) return false;
    if (!services_.clipboard) return false;
    return services_.clipboard->setPlainText(RecommendationBuilder::script(selected));
}

void DiskMapModel::cleanSelectedSafeItems() {
    cleanSafeItems(selectedRecommendations());
}

void DiskMapModel::cleanSafeItems(const std::vector<Recommendation>& confirmed) {
    const Step step = transaction_.open();
    std::vector<Recommendation> items = safeItems(confirmed);
    // What no Trash can take was never offered: it is not part of what the user confirmed.
    std::erase_if(items, [](const Recommendation& item) { return item.noTrash; });
    if (items.empty()) return;
    // Each refusal leaves its reason: the user confirmed this cleanup and expects an answer.
    if (refuses(DiskMapJobRules::Work::cleanup)) return;
    // Without a finished scan on screen (a saved map, or none) validation asks for a scan.
    if (!validateCleanupItems(items, QString::fromUtf8(kCleaningSelectedItems))) return;

    stopBefore(DiskMapJobRules::Work::cleanup);

    std::string folder = map_->selectedURL;
    std::map<std::string, int64_t> sizes = map_->snapshot->discoveredDirectories;
    CleanupServices cleanupServices = services_.cleanup;
    cleanupServices.mappedFolder = folder;

    setCleaning(true);
    DiskMapState::Cleanup& cleanup = cleanup_.edit();
    cleanup.cleanupProgress = 0;
    cleanup.cleanupTotal = static_cast<int64_t>(items.size());
    cleanup.cleanupCurrentTitle = QStringLiteral("Preparing cleanup");
    cleanup.cleanupReport = std::nullopt;

    const bool started = cleanupJob_.start(services_.runInBackground,
                      [services = std::move(cleanupServices), read = services_.readScanFolder, items = std::move(items),
                       sizes = std::move(sizes), folder = std::move(folder)](const Job::Run& job) {
                          // Every item runs even when the model is gone; only the hops are dropped then.
                          CleanupReport report = CleanupExecutor::run(
                              items,
                              [&job](const std::string& title, int done, int total) {
                                  job.post([title, done, total](DiskMapModel& model) {
                                      model.applyCleanupProgress(title, done, total);
                                  });
                              },
                              services);
                          // The folder is scanned again at the end, as it is now.
                          ScanFolderFacts facts = read(folder);
                          job.post([report = std::move(report), sizes, facts = std::move(facts),
                                    folder](DiskMapModel& model) {
                              model.completeCleanup(report, sizes, facts, folder);
                          });
                      });
    if (!started) {
        setCleaning(false);
        refuseForWantOfThread();
    }
}

void DiskMapModel::applyCleanupProgress(const std::string& title, int done, int total) {
    DiskMapState::Cleanup& cleanup = cleanup_.edit();
    cleanup.cleanupCurrentTitle = QString::fromStdString(title);
    cleanup.cleanupProgress = done;
    cleanup.cleanupTotal = total;
}

void DiskMapModel::completeCleanup(const CleanupReport& report, const std::map<std::string, int64_t>& sizes,
                                   const ScanFolderFacts& facts, const std::string& folder) {
    cleanupJob_.finish();
    setCleaning(false);

    int64_t movedBytes = 0;
    for (const std::string& path : report.movedPaths()) {
        const auto size = sizes.find(path);
        if (size != sizes.end() && size->second > 0) movedBytes += size->second;
    }
    int64_t movedFolders = 0;
    for (const CleanupItemResult& result : report.results)
        movedFolders += result.movedFolders;
    services_.activityTracker->recordTrash("Generated folders", movedBytes, movedFolders);
    services_.activityTracker->recordToolCleanup("Package caches", report.completedToolCount());

    cleanup_.edit().cleanupReport = report;
    scanReadFolder(folder, facts);
}
