/*
 * Keeps the state behind the developer cleanup tool and drives its two background jobs, the search
 * and the move to the Trash. Both jobs post progress and outcome back as calls on the model. A
 * search first drops the old result and selection; a move works on the items held by a
 * confirmation and ends by pruning the result they came from. The scanning and moving flags, an
 * open confirmation and the wish for a new search after a move decide which calls are refused.
 */
#include "Tools/DevCleanup/DevCleanupModel.h"

#include <algorithm>
#include <unordered_set>

#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Tools/Activity/ActivityTracker.h"
#include "Tools/ToolFileMoves.h"

namespace {

// Caps a total at INT64_MAX instead of letting it wrap: INT64_MAX - 1 plus 5 gives INT64_MAX.
int64_t saturatingSum(int64_t total, int64_t bytes) {
    int64_t sum = 0;
    return __builtin_add_overflow(total, bytes, &sum) ? INT64_MAX : sum;
}

}  // namespace

DevCleanupModel::DevCleanupModel(DevCleanupModelServices services, QObject* parent)
    : FileMovingTool(parent), services_(std::move(services)) {
    const Step step = transaction_.open();
    scan_.edit().scope = Paths::standardizedFilePath(services_.home);
}

DevCleanupModel::~DevCleanupModel() {
    hop_->detach();
    scanJob_.cancel();
    // `completeMove` normally lowers this flag, but it needs a living model, so a model destroyed
    // in the middle of a move withdraws its entry itself.
    if (move_->isMoving && services_.fileMoves) services_.fileMoves->setMoving(kToolName, false);
}

void DevCleanupModel::announceMove() {
    emit moveChanged();
    if (move_->isMoving != announcedMoving_) {
        // Stored before the signal goes out, so a slot that leads back here does not announce the
        // same value twice.
        announcedMoving_ = move_->isMoving;
        emit movingChanged();
    }
}

// --- Searching

void DevCleanupModel::scan() {
    // An open confirmation refuses a search too, since it lists items of the result that a search
    // drops.
    if (move_->isMoving || move_->confirmation) return;
    const Step step = transaction_.open();
    scanJob_.cancel();
    DevCleanupModelState::Scan& state = scan_.edit();
    state.result.reset();
    selection_.edit().selectedPaths.clear();
    state.isScanning = true;
    state.wasStopped = false;
    state.scanError.reset();
    move_.edit().needsRescanAfterMove = false;
    move_.edit().someFoldersStayed = false;
    // The search folder itself counts as visited from the start, as in discovery, whose first
    // counted folder is therefore number 2.
    state.visitedFolders = 1;
    state.currentFolder = state.scope;
    state.scanPhase = DevCleanupScanPhase::discovering;
    state.measuredFolders = 0;
    state.foldersToMeasure = 0;

    // The job gets its own copies of the scan function and the scope, because it runs apart from
    // the model; whatever it has to tell the model goes through `run.post`.
    const bool started = scanJob_.start(services_.runInBackground, [scanner = services_.scan,
                                                                    scope = state.scope](const Job::Run& run) {
        const DevCleanupScanner::Progress progress = [&run](DevCleanupScanPhase phase,
                                                            const std::string& text, int64_t first,
                                                            int64_t second) {
            run.post([=](DevCleanupModel& model) { model.applyScanProgress(phase, text, first, second); });
        };
        JobOutcome<DevCleanupResult> outcome = scanner(scope, run.cancellation(), progress);
        run.post([outcome = std::move(outcome)](DevCleanupModel& model) mutable {
            model.completeScan(std::move(outcome));
        });
    });
    // Without a job no `completeScan` will come, so the scanning state set above is taken back
    // here.
    if (!started) {
        DevCleanupModelState::Scan& refused = scan_.edit();
        refused.isScanning = false;
        refused.scanError = kNoThreadRefusal;
    }
}

void DevCleanupModel::applyScanProgress(DevCleanupScanPhase phase, const std::string& text, int64_t first,
                                        int64_t second) {
    const DevCleanupModelState::Scan& now = *scan_;
    if (!now.isScanning) return;
    if (phase == DevCleanupScanPhase::measuring) {
        // Counts never go back: with 3 folders measured, a report of 2 is dropped, while another
        // report of 3 still updates the folder shown. The first measuring report passes because
        // `scan` set the count to 0, and it ends the discovery phase for good in this search.
        if (first < now.measuredFolders) return;
        DevCleanupModelState::Scan& state = scan_.edit();
        state.scanPhase = DevCleanupScanPhase::measuring;
        state.currentFolder = text;
        state.measuredFolders = first;
        state.foldersToMeasure = second;
        return;
    }
    // Reports travel to the main thread one by one and may overtake each other: a discovery
    // report that arrives once measuring has begun would put a stale folder on screen.
    if (now.scanPhase != DevCleanupScanPhase::discovering || first < now.visitedFolders) return;
    DevCleanupModelState::Scan& state = scan_.edit();
    state.currentFolder = text;
    state.visitedFolders = first;
}

void DevCleanupModel::completeScan(JobOutcome<DevCleanupResult> outcome) {
    scanJob_.finish();
    DevCleanupModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    // A cancelled outcome sets neither result nor error; only a real failure shows the error text.
    if (outcome.hasValue()) {
        state.result = std::make_shared<const DevCleanupResult>(std::move(outcome).value());
    } else if (!outcome.isCancelled()) {
        state.scanError = kScanError;
    }
}

// Ends the search on screen at once, without waiting for the job: with `isScanning` down,
// `applyScanProgress` ignores reports still on their way. The old result is already gone, dropped
// when the search began.
void DevCleanupModel::stop() {
    const Step step = transaction_.open();
    scanJob_.cancel();
    DevCleanupModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    state.wasStopped = true;
}

void DevCleanupModel::setScope(const std::string& folder) {
    // The same conditions as in `scan`, checked before anything changes; otherwise the scope could
    // change and the result vanish while the search below is refused.
    if (move_->isMoving || move_->confirmation) return;
    const Step step = transaction_.open();
    DevCleanupModelState::Scan& state = scan_.edit();
    state.scope = Paths::standardizedFilePath(folder);
    state.result.reset();
    selection_.edit().selectedPaths.clear();
    scan();
}

void DevCleanupModel::stopBackgroundWork() {
    // The check keeps an idle model from being marked as stopped.
    if (scan_->isScanning) stop();
}

void DevCleanupModel::invalidateAfterExternalChanges() {
    // A running move is left alone: `completeMove` replaces the result and asks for a new search
    // itself if any folder was tried.
    if (move_->isMoving) return;
    const Step step = transaction_.open();
    scanJob_.cancel();
    DevCleanupModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    // The search was cancelled here, but not by the user's stop, so it is not shown as stopped.
    state.wasStopped = false;
    DevCleanupModelState::Move& move = move_.edit();
    move.needsRescanAfterMove = false;
    move.someFoldersStayed = false;
    // An open confirmation lists items of the result that is gone: it closes.
    move.confirmation.reset();
    state.result.reset();
    selection_.edit().selectedPaths.clear();
}

// --- Selection

bool DevCleanupModel::selectionLocked() const {
    // After a move the selection stays locked until `scan` or `invalidateAfterExternalChanges`
    // lowers `needsRescanAfterMove`.
    return scan_->isScanning || move_->isMoving || move_->needsRescanAfterMove;
}

bool DevCleanupModel::isSelectable(const std::string& path) const {
    if (!scan_->result) return false;
    const std::vector<DevCleanupItem>& items = scan_->result->items;
    return std::any_of(items.begin(), items.end(), [&](const DevCleanupItem& item) {
        return item.path == path && item.isMovable();
    });
}

// Goes through the result rather than the selection, so the items come in the result's order and a
// selected path without a movable item is left out.
std::vector<DevCleanupItem> DevCleanupModel::selectedItems() const {
    std::vector<DevCleanupItem> items;
    if (!scan_->result) return items;
    const std::set<std::string>& selected = selection_->selectedPaths;
    for (const DevCleanupItem& item : scan_->result->items) {
        if (item.isMovable() && selected.contains(item.path)) items.push_back(item);
    }
    return items;
}

int64_t DevCleanupModel::selectedBytes() const {
    if (!scan_->result) return 0;
    const std::unordered_map<std::string, int64_t>& bytes = scan_->result->itemBytesByPath;
    int64_t total = 0;
    for (const std::string& path : selection_->selectedPaths) {
        const auto found = bytes.find(path);
        // A selected path the result has no size for adds nothing.
        if (found != bytes.end()) total = saturatingSum(total, found->second);
    }
    return total;
}

// Only adds to the selection; paths that are not in the result or cannot be moved are ignored.
void DevCleanupModel::selectPaths(const std::set<std::string>& paths) {
    if (selectionLocked() || !scan_->result) return;
    const Step step = transaction_.open();
    for (const DevCleanupItem& item : scan_->result->items) {
        if (item.isMovable() && paths.contains(item.path))
            selection_.edit().selectedPaths.insert(item.path);
    }
}

// Treats the movable items among `paths` as one group. With A selected, B not selected and C not
// movable, the group is A and B: the first call selects both, the next one clears both.
void DevCleanupModel::togglePaths(const std::set<std::string>& paths) {
    if (selectionLocked() || paths.empty() || !scan_->result) return;
    std::set<std::string> group;
    for (const DevCleanupItem& item : scan_->result->items) {
        if (item.isMovable() && paths.contains(item.path)) group.insert(item.path);
    }
    if (group.empty()) return;
    const Step step = transaction_.open();
    const std::set<std::string>& selected = selection_->selectedPaths;
    // Settled before the loop, which changes the very set this is judged from.
    const bool allSelected = std::all_of(group.begin(), group.end(),
                                         [&](const std::string& path) { return selected.contains(path); });
    std::set<std::string>& edited = selection_.edit().selectedPaths;
    for (const std::string& path : group) {
        if (allSelected) {
            edited.erase(path);
        } else {
            edited.insert(path);
        }
    }
}

void DevCleanupModel::toggle(const std::string& path) {
    if (selectionLocked()) return;
    const Step step = transaction_.open();
    // Deselecting needs no check against the result; only adding a path requires a movable item.
    if (selection_->selectedPaths.contains(path)) {
        selection_.edit().selectedPaths.erase(path);
    } else if (isSelectable(path)) {
        selection_.edit().selectedPaths.insert(path);
    }
}

void DevCleanupModel::clearSelection() {
    // Not refused during a move, which works on the items taken from its confirmation.
    const Step step = transaction_.open();
    selection_.edit().selectedPaths.clear();
}

// --- The move

void DevCleanupModel::setMoving(bool moving) {
    // The model's flag and the one shared through `fileMoves` change together here, so both
    // callers that end a move go through this method.
    move_.edit().isMoving = moving;
    if (services_.fileMoves) services_.fileMoves->setMoving(kToolName, moving);
}

void DevCleanupModel::askToMoveSelected() {
    if (selectionLocked() || move_->confirmation || !scan_->result) return;
    const Step step = transaction_.open();
    move_.edit().confirmation = DevCleanupModelState::Confirmation::of(scan_->result, selectedItems());
}

void DevCleanupModel::cancelMove() {
    const Step step = transaction_.open();
    move_.edit().confirmation.reset();
}

// Asks and confirms in one step. If a confirmation is already open, the asking does nothing and
// that earlier one is carried out, with its own items rather than the present selection.
void DevCleanupModel::moveSelectedToTrash() {
    const Step step = transaction_.open();
    askToMoveSelected();
    confirmMove();
}

void DevCleanupModel::confirmMove() {
    const Step step = transaction_.open();
    std::optional<DevCleanupModelState::Confirmation> confirmation =
        DevCleanupModelState::Confirmation::take(move_.edit().confirmation);
    if (!confirmation || move_->isMoving || scan_->isScanning) return;
    std::vector<DevCleanupItem> items = std::move(confirmation->items);
    // Holds on to the result the items came from: the job needs its scope, and `completeMove`
    // builds the pruned list from it.
    const std::shared_ptr<const DevCleanupResult> copy = confirmation->result;

    // Raised before the job starts, so searches, scope changes and selection edits by path are
    // refused from here on.
    setMoving(true);
    DevCleanupModelState::Move& state = move_.edit();
    state.moveProgress = 0;
    state.movePhase = {DevCleanupMovePhase::Step::checking, items.front().path, 0};

    // Copied out before `items` is moved into the job, because the report of a refused start needs
    // the paths.
    std::vector<std::string> paths;
    for (const DevCleanupItem& item : items) paths.push_back(item.path);
    const bool started = moveJob_.start(services_.runInBackground, [mover = services_.moveToTrash,
                                                                    items = std::move(items), copy](const Job::Run& run) {
        const DevCleanupTrashExecutor::Progress progress = [&run](int64_t done, int64_t,
                                                                  const DevCleanupMovePhase& phase) {
            run.post([done, phase](DevCleanupModel& model) { model.applyMoveProgress(done, phase); });
        };
        DevCleanupReport report = mover(items, copy->scope, progress);
        run.post(
            [copy, report = std::move(report)](DevCleanupModel& model) { model.completeMove(copy, report); });
    });
    if (!started) {
        // Nothing moved, so nothing asks for a new search: the report says why for each folder.
        setMoving(false);
        // Result and selection stay as they were, so the same folders can be confirmed again.
        DevCleanupModelState::Move& refused = move_.edit();
        refused.movePhase = DevCleanupMovePhase{};
        DevCleanupReport report;
        report.id = QUuid::createUuid();
        for (std::string& path : paths) report.moves.push_back({std::move(path), false, kNoThreadRefusal});
        refused.report = std::move(report);
    }
}

void DevCleanupModel::applyMoveProgress(int64_t done, const DevCleanupMovePhase& phase) {
    // An equal count passes, so the phase can change while the number of finished folders stands
    // still; reports arriving after the move has ended are dropped.
    if (!move_->isMoving || done < move_->moveProgress) return;
    DevCleanupModelState::Move& state = move_.edit();
    state.moveProgress = done;
    state.movePhase = phase;
}

void DevCleanupModel::completeMove(const std::shared_ptr<const DevCleanupResult>& copy,
                                   const DevCleanupReport& report) {
    moveJob_.finish();
    setMoving(false);
    move_.edit().movePhase = DevCleanupMovePhase{};

    const std::unordered_set<std::string> moved = report.movedPaths();
    std::vector<DevCleanupItem> kept;
    int64_t movedBytes = 0;
    // Splits the searched items by what really moved. With A of 300 bytes moved and B of 200
    // refused, 300 is recorded and B stays listed; a negative size counts as 0.
    for (const DevCleanupItem& item : copy->items) {
        if (moved.contains(item.path)) {
            movedBytes = saturatingSum(movedBytes, std::max<int64_t>(0, item.bytes));
        } else {
            kept.push_back(item);
        }
    }
    if (services_.activityTracker)
        services_.activityTracker->recordTrash(kActivityTitle, movedBytes, report.movedCount());
    selection_.edit().selectedPaths.clear();

    // The search's own time stays: the folders that are left were measured then.
    DevCleanupResult pruned =
        DevCleanupResult::assembled(copy->scope, std::move(kept), copy->unreadableItems);
    pruned.scannedAt = copy->scannedAt;
    scan_.edit().result = std::make_shared<const DevCleanupResult>(std::move(pruned));
    // Any attempt asks for a new search, even one where nothing moved. With 3 folders tried and 2
    // moved, both this flag and the next are set.
    move_.edit().needsRescanAfterMove = !report.moves.empty();
    move_.edit().someFoldersStayed = report.movedCount() < static_cast<int64_t>(report.moves.size());
    move_.edit().report = report;
}

// Removes the report alone; the selection stays locked if a new search is still due.
void DevCleanupModel::dismissReport() {
    const Step step = transaction_.open();
    move_.edit().report.reset();
}

