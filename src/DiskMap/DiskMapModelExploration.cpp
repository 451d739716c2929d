// Exploration of grouped items: a folder the scan measured as a whole, an "Other" summary or a
// folder a stopped scan left unfinished, measured again when the user opens it. Results are
// cached by node for as long as the mapped folder's session generation stays the same.

#include <QString>

#include <algorithm>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Scanning/OpaqueFolderPolicy.h"

namespace {

// Opening an item either answers at once, from the node itself or the cache, or starts one
// background measurement. The request travels as an ExplorationRun through the job and comes back
// with the result in a step on the model, where errors are worded, the cache is filled and the
// caller's completion is called. Progress is posted the same way. The exploring state shown
// meanwhile is set before the job starts, and each way out of a started run goes through
// endExploration.
constexpr const char* kGroupedItemsName = "grouped items";

// A summary stands for several items, so a general phrase takes the place of its name.
QString couldNotMeasureText(const DiskNode& node) {
    const QString subject =
        node.isSummary ? QStringLiteral("the grouped items") : QString::fromStdString(node.name);
    return QStringLiteral("Could not measure ") + subject +
           QStringLiteral(". The location may have changed or require Full Disk Access.");
}

// With a count of 1 and a folder named Music this reads "1 item in Music could not be measured.";
// with 3 it says "3 items".
QString incompleteText(const DiskNode& node, int64_t unreadableItems) {
    const QString subject =
        node.isSummary ? QStringLiteral("these grouped items") : QString::fromStdString(node.name);
    return QString::number(unreadableItems) + QStringLiteral(" ") +
           (unreadableItems == 1 ? QStringLiteral("item") : QStringLiteral("items")) +
           QStringLiteral(" in ") + subject +
           QStringLiteral(" could not be measured. The shown size is incomplete.");
}

}  // namespace

// The completion is called only with a node to show. A refused request, a missing thread or a
// failed measurement leaves it uncalled, so callers must not wait on it.
void DiskMapModel::explore(const DiskNodePtr& node, ExplorationCompletion completion) {
    if (!node) return;
    if (!node->isDirectory && !node->isSummary) return;
    const Step step = transaction_.open();
    if (refuses(DiskMapJobRules::Work::exploration)) return;

    const std::string scanRoot = map_->selectedURL;
    // Every change made before this moment counted; the job reads the flushed generation again
    // before and after it measures.
    const std::optional<uint64_t> generation =
        services_.promptlyFlushedGeneration(DiskScanner::sessionPath(scanRoot));
    // An empty reading differs from a mapped generation too, so a watcher that gives none also
    // makes the map stale. A map without a generation, such as a saved one, is not judged here.
    if (map_->mappedSessionGeneration && generation != map_->mappedSessionGeneration) markMapStale();

    notices_.edit().scanError = std::nullopt;
    stopBefore(DiskMapJobRules::Work::exploration);

    if (node->isDirectory && !node->isSummary && !node->isPartial &&
        OpaqueFolderPolicy::kind(node->path, UserFolders::forHome(services_.homeDirectory))) {
        // The changes go to a copy, so the node in the map's tree keeps its children.
        DiskNode whole = *node;
        whole.children.clear();
        whole.excludedPaths = {};
        completion(makeNode(std::move(whole)));
        return;
    }

    ExplorationKey key = ExplorationKey::of(*node);
    if (DiskNodePtr cached = explorationCache_.find(key, generation)) {
        completion(cached);
        return;
    }

    // What remains to measure is a summary, a partial folder, or a folder with bytes but no
    // children. A childless folder of 4096 bytes goes on to the job; one of 0 bytes is handed back
    // as it is.
    if (!node->isSummary && !node->isPartial && (!node->children.empty() || node->bytes == 0)) {
        completion(node);
        return;
    }

    setExploringPath(node->path);
    exploration_.edit().exploringName = node->isSummary ? std::string(kGroupedItemsName) : node->name;

    ExplorationRun run{node, scanRoot, generation, std::move(key), std::move(completion)};
    const bool started = explorationJob_.start(services_.runInBackground,
                                               [services = services_, run = std::move(run)](const Job::Run& job) mutable {
                                                   runExploration(job, services, std::move(run));
                                               });
    if (!started) {
        // Takes back the exploring path and name set just above, since no run will come to clear
        // them.
        endExploration();
        refuseForWantOfThread();
    }
}

// Runs on a background thread and reads only what it was given.
void DiskMapModel::runExploration(const Job::Run& job, const DiskMapModelServices& services,
                                  ExplorationRun run) {
    // The measurement counts as unchanged only when nothing changed from before it started
    // until after it ended, both read with the watcher's queue flushed.
    run.startGeneration = services.flushedGeneration(DiskScanner::sessionPath(run.scanRoot));
    auto progress = [job](const std::string& folder, int64_t folders, int64_t files) {
        job.post([folder, folders, files](DiskMapModel& model) {
            model.applyExplorationProgress(folder, folders, files);
        });
    };
    // A summary has no folder of its own to walk, so the whole node is passed instead of a path.
    JobOutcome<DiskScanner::ExplorationResult> result =
        run.node->isSummary
            ? services.measureRemainder(*run.node, run.scanRoot, job.cancellation(), progress)
            : services.measureSubtree(run.node->path, run.scanRoot, job.cancellation(), progress);
    const std::optional<uint64_t> finishGeneration =
        services.flushedGeneration(DiskScanner::sessionPath(run.scanRoot));
    job.post([run = std::move(run), finishGeneration, result = std::move(result)](DiskMapModel& model) {
        model.completeExploration(run, finishGeneration, result);
    });
}

void DiskMapModel::applyExplorationProgress(std::string folder, int64_t folders, int64_t files) {
    DiskMapState::Exploration& exploration = exploration_.edit();
    exploration.exploringFolder = std::move(folder);
    // The counts replace the earlier ones, so they must arrive as running totals, not increments.
    exploration.exploredFolderCount = folders;
    exploration.exploredFileCount = files;
}

void DiskMapModel::completeExploration(const ExplorationRun& run, std::optional<uint64_t> finishGeneration,
                                       const JobOutcome<DiskScanner::ExplorationResult>& result) {
    // Comes before the completion: a completion that opens another item would otherwise have its
    // new exploring state wiped.
    endExploration();

    const bool unchanged = run.startGeneration == finishGeneration;
    if (!unchanged) markMapNeedsRefresh({run.scanRoot});

    if (!result || !result->node) {
        notices_.edit().scanError = couldNotMeasureText(*run.node);
        return;
    }
    // A partial result is shown together with the notice but not cached, so opening the item again
    // measures it again.
    if (result->unreadableItems > 0) {
        notices_.edit().scanError = incompleteText(*run.node, result->unreadableItems);
        run.completion(result->node);
        return;
    }
    // A result measured while the folder changed is still shown, only not remembered.
    if (unchanged) explorationCache_.remember(run.key, result->node, finishGeneration);
    run.completion(result->node);
}

void DiskMapModel::cancelExploration() {
    const Step step = transaction_.open();
    explorationJob_.cancel();
    endExploration();
}

// explore sets just the path and name, so counts left here would show at the start of the next
// run.
void DiskMapModel::endExploration() {
    explorationJob_.finish();
    setExploringPath(std::nullopt);
    DiskMapState::Exploration& exploration = exploration_.edit();
    exploration.exploringName = std::nullopt;
    exploration.exploringFolder = std::nullopt;
    exploration.exploredFolderCount = 0;
    exploration.exploredFileCount = 0;
}

// Clearing the cache alone would let a running exploration store its result afterwards.
void DiskMapModel::clearExplorations() {
    cancelExploration();
    explorationCache_.clear();
}
