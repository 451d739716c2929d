// Exploration of grouped items: a folder the scan measured as a whole, an "Other" summary or a
// folder a stopped scan left unfinished, measured again when the user opens it. Results are
// cached by node for as long as the mapped folder's session generation stays the same.

#include <QString>

#include <algorithm>
#include <utility>

#include "App/DiskMapModel.h"
#include "Scanning/OpaqueFolderPolicy.h"

namespace {

// Opens a node of the map by the cheapest road that gives a usable tree: a childless copy for
// folders the opaque policy names, a cached result, the node as already scanned, or a new
// background measurement. One measurement is current at a time, known by its cancellation token,
// and posts carrying another token are dropped. A finished run is ended in the model before its
// result goes to the caller. The cache and its order list change together, with the least recently
// used key at the front.
constexpr const char* kGroupedItemsName = "grouped items";

QString couldNotMeasureText(const DiskNode& node) {
    const QString subject =
        node.isSummary ? QStringLiteral("the grouped items") : QString::fromStdString(node.name);
    return QStringLiteral("Could not measure ") + subject +
           QStringLiteral(". The location may have changed or require Full Disk Access.");
}

// For one unreadable item in a summary the text starts "1 item in these grouped items"; for three
// in a folder it starts "3 items in" and the folder's name.
QString incompleteText(const DiskNode& node, int64_t unreadableItems) {
    const QString subject =
        node.isSummary ? QStringLiteral("these grouped items") : QString::fromStdString(node.name);
    return QString::number(unreadableItems) + QStringLiteral(" ") +
           (unreadableItems == 1 ? QStringLiteral("item") : QStringLiteral("items")) +
           QStringLiteral(" in ") + subject +
           QStringLiteral(" could not be measured. The shown size is incomplete.");
}

}  // namespace

// The path alone is not enough: a summary and a folder with the same path, or two summaries that
// leave out different paths, must not share a cached result.
DiskMapModel::ExplorationKey DiskMapModel::explorationKey(const DiskNode& node) {
    return ExplorationKey{node.path, node.isSummary, node.excludedPaths};
}

// `completion` may run before this returns, when no measurement is needed, or later from
// `completeExploration`. It is not called for a refused node, a failed measurement or a run that
// was cancelled or replaced, so callers must not wait for it.
void DiskMapModel::explore(const DiskNodePtr& node, ExplorationCompletion completion) {
    if (!node) return;
    if (!node->isDirectory && !node->isSummary) return;
    if (isScanning_) return;

    const std::string scanRoot = selectedURL_;
    const std::optional<uint64_t> generation =
        services_.flushedGeneration(DiskScanner::sessionPath(scanRoot));
    // A stale map does not stop the exploration. With no mapped generation, as for a saved map,
    // there is nothing to compare.
    if (mappedSessionGeneration_ && generation != mappedSessionGeneration_) markMapStale();

    setScanError(std::nullopt);
    cancelExploration();

    if (node->isDirectory && !node->isSummary && !node->isPartial &&
        OpaqueFolderPolicy::kind(node->path, services_.homeDirectory)) {
        // Works on a copy so that the map's own node keeps its children; the caller gets a leaf
        // with the size already measured.
        DiskNode whole = *node;
        whole.children.clear();
        whole.excludedPaths.clear();
        completion(makeNode(std::move(whole)));
        return;
    }

    ExplorationKey key = explorationKey(*node);
    if (auto hit = explorationCache_.find(key); hit != explorationCache_.end()) {
        if (hit->second.generation == generation) {
            // Moves the key to the recently used end. With the order A, B, C, a hit on A gives B,
            // C, A, and B is the next to be evicted.
            std::erase(explorationCacheOrder_, key);
            explorationCacheOrder_.push_back(key);
            completion(hit->second.node);
            return;
        }
        explorationCache_.erase(hit);
    }
    std::erase(explorationCacheOrder_, key);

    // The scanned node is good enough when it has children or is known to be empty. A complete
    // folder with bytes but no children goes on to be measured, as do summaries and partial
    // folders.
    if (!node->isSummary && !node->isPartial && (!node->children.empty() || node->bytes == 0)) {
        completion(node);
        return;
    }

    setExploringPath(node->path);
    setExploringName(node->isSummary ? std::string(kGroupedItemsName) : node->name);
    explorationCancellation_ = std::make_shared<ScanCancellation>();

    ExplorationRun run{
        node, scanRoot, generation, std::move(key), explorationCancellation_, std::move(completion)};
    services_.runInBackground([hop = hop_, services = services_, run = std::move(run)]() mutable {
        runExploration(hop, services, std::move(run));
    });
}

// Runs on a background thread and reads only what it was given.
void DiskMapModel::runExploration(const std::shared_ptr<Hop>& hop, const DiskMapModelServices& services,
                                  ExplorationRun run) {
    const Token token = run.token;
    auto progress = [hop, token](const std::string& folder, int64_t folders, int64_t files) {
        hop->post([token, folder, folders, files](DiskMapModel& model) {
            model.applyExplorationProgress(token, folder, folders, files);
        });
    };
    JobOutcome<DiskScanner::ExplorationResult> result =
        run.node->isSummary ? services.measureRemainder(*run.node, run.scanRoot, *token, progress)
                            : services.measureSubtree(run.node->path, run.scanRoot, *token, progress);
    // Read after the measurement, so that changes made while it ran show up as a different
    // generation in `completeExploration`.
    const std::optional<uint64_t> finishGeneration =
        services.flushedGeneration(DiskScanner::sessionPath(run.scanRoot));
    hop->post([run = std::move(run), finishGeneration, result = std::move(result)](DiskMapModel& model) {
        model.completeExploration(run, finishGeneration, result);
    });
}

void DiskMapModel::applyExplorationProgress(const Token& token, std::string folder, int64_t folders,
                                            int64_t files) {
    if (!explorationCancellation_ || explorationCancellation_ != token) return;
    setExploringFolder(std::move(folder));
    setExploredFolderCount(folders);
    setExploredFileCount(files);
}

void DiskMapModel::completeExploration(const ExplorationRun& run, std::optional<uint64_t> finishGeneration,
                                       JobOutcome<DiskScanner::ExplorationResult> result) {
    if (!explorationCancellation_ || explorationCancellation_ != run.token) return;
    // Ended before the completion is called: a completion that opens another node would otherwise
    // have its new run wiped by this one.
    endExploration();

    // A tree measured while files changed is still handed over, but it marks the map stale and
    // stays out of the cache.
    const bool unchanged = run.startGeneration == finishGeneration;
    if (!unchanged) markMapNeedsRefresh({run.scanRoot});

    if (!result || !result->node) {
        setScanError(couldNotMeasureText(*run.node));
        return;
    }
    // An incomplete result is shown with its warning and not remembered, so opening the node again
    // measures it again.
    if (result->unreadableItems > 0) {
        setScanError(incompleteText(*run.node, result->unreadableItems));
        run.completion(result->node);
        return;
    }
    if (unchanged) rememberExploration(result->node, run.key, finishGeneration);
    run.completion(result->node);
}

void DiskMapModel::rememberExploration(const DiskNodePtr& node, const ExplorationKey& key,
                                       std::optional<uint64_t> generation) {
    // Removing the key first keeps it in the order list once; a repeat would later evict a fresh
    // entry too early.
    std::erase(explorationCacheOrder_, key);
    explorationCache_[key] = CachedExploration{node, generation};
    explorationCacheOrder_.push_back(key);
    while (explorationCacheOrder_.size() > kExplorationCacheCapacity) {
        // The cache entry goes first, because the front of the order list is what names it.
        explorationCache_.erase(explorationCacheOrder_.front());
        explorationCacheOrder_.erase(explorationCacheOrder_.begin());
    }
}

void DiskMapModel::cancelExploration() {
    if (explorationCancellation_) explorationCancellation_->cancel();
    endExploration();
}

// Shared by finishing and cancelling. Dropping the token is what makes posts still on their way
// from the old run fail their check.
void DiskMapModel::endExploration() {
    explorationCancellation_.reset();
    setExploringPath(std::nullopt);
    setExploringName(std::nullopt);
    setExploringFolder(std::nullopt);
    setExploredFolderCount(0);
    setExploredFileCount(0);
}

void DiskMapModel::clearExplorations() {
    // Cancelled before the cache is emptied, so a run still measuring cannot put a result for the
    // old map back into it.
    cancelExploration();
    explorationCache_.clear();
    explorationCacheOrder_.clear();
}
