/*
 * Holds the state behind the AI storage view: the tracked folders, the last scan result, the
 * cleanup selection and the move in progress. Tracked folders are loaded once from the settings
 * and feed both the scan and the set of protected paths. Scans and moves run through background
 * jobs that get copies of what they need and post progress and results back to the model. A scan
 * publishes a snapshot, the selection is filtered against it, and a confirmation carries the
 * chosen locations into the move. Scanning, moving and an open confirmation exclude one another
 * through checks at the start of the methods.
 */
#include "Tools/AIStorage/AIStorageModel.h"

#include <QByteArray>

#include <sys/stat.h>

#include <algorithm>

#include "Tools/ToolFileMoves.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Tools/Activity/ActivityTracker.h"

namespace {

// A folder is there (links followed), as a file manager answers it.
bool isExistingDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Two folders are the same when their paths agree once every link is resolved.
std::string resolvedFolder(const std::string& path) {
    return Paths::resolvingSymlinks(Paths::standardizedFilePath(path));
}

}  // namespace

AIStorageModel::AIStorageModel(AIStorageModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    const Step step = transaction_.open();
    // Loading fills the tracked folders and the undecoded paths but not the protected set, so the
    // refresh has to follow it.
    loadCustomLocations();
    refreshTrackedPaths();
}

AIStorageModel::~AIStorageModel() {
    hop_->detach();
    // The file-move service can outlive this model; without this call it would keep the tool
    // marked as moving.
    if (move_->isMoving && services_.fileMoves) services_.fileMoves->setMoving(kToolName, false);
}

// --- Tracked folders: loading and saving

void AIStorageModel::loadCustomLocations() {
    if (!services_.settings) return;
    const QVariant stored = services_.settings->value(QString::fromLatin1(kCustomLocationsKey));
    if (!stored.isValid()) return;
    const QByteArray bytes = stored.toByteArray();
    // Data that is no property list array at all is left as it is until the next change.
    std::optional<AIStorageStoredList> list =
        AIStorageCustomLocationCoding::decodeStoredList(std::string_view(bytes.constData(), bytes.size()));
    if (!list) return;
    std::vector<AIStorageCustomLocation> taken;
    for (AIStorageCustomLocation& location : list->locations) {
        // Relative and empty paths are dropped, and of several entries with the same path text the
        // first wins with its tool and kind. Links are not resolved here, so two spellings of one
        // folder both stay. Nothing is written back until the next change.
        if (location.path.empty() || location.path.front() != '/') continue;
        const bool seen = std::any_of(taken.begin(), taken.end(), [&](const AIStorageCustomLocation& other) {
            return other.path == location.path;
        });
        if (!seen) taken.push_back(std::move(location));
    }
    tracked_.edit().customLocations = std::move(taken);
    undecodedElements_ = std::move(list->undecodedElements);
    undecodedPaths_ = std::move(list->undecodedPaths);
}

void AIStorageModel::saveCustomLocations() {
    // Refreshed before the settings check, so the protected set follows the list in memory even
    // when there is nowhere to store it.
    refreshTrackedPaths();
    if (!services_.settings) return;
    const std::string bytes =
        AIStorageCustomLocationCoding::encodeStoredList(tracked_->customLocations, undecodedElements_);
    if (bytes.empty()) return;  // not encoded: the stored list stays as it was
    services_.settings->setValue(QString::fromLatin1(kCustomLocationsKey),
                                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Rebuilds the protected set from the tracked folders and from the undecoded elements that name an
// absolute path. Each folder goes in twice, as standardized and with its links resolved, so that a
// location is matched under either spelling. The resolved form depends on the links on disk at
// this moment, which is why scan() and confirmMove() call this again although the list has not
// changed.
void AIStorageModel::refreshTrackedPaths() {
    std::set<std::string> paths;
    const auto add = [&](const std::string& path) {
        const std::string standard = Paths::standardizedFilePath(path);
        paths.insert(standard);
        paths.insert(Paths::resolvingSymlinks(standard));
    };
    for (const AIStorageCustomLocation& location : tracked_->customLocations)
        add(location.path);
    for (const std::string& path : undecodedPaths_) {
        if (!path.empty() && path.front() == '/') add(path);
    }
    trackedPaths_ = std::move(paths);
}

// --- Scanning

void AIStorageModel::scan() {
    // An open confirmation lists locations of the current result, so a new scan must not replace
    // that result underneath it.
    if (move_->isMoving || move_->confirmation) return;
    const Step step = transaction_.open();
    refreshTrackedPaths();
    scanJob_.cancel();
    // The previous snapshot is left in place and stays visible until completeScan() replaces it.
    // Callers for whom the old result is no longer right reset it before they call scan().
    AIStorageModelState::Scan& state = scan_.edit();
    state.isScanning = true;
    state.wasStopped = false;
    state.refusal.reset();
    selection_.edit().selectedCleanupPaths.clear();
    move_.edit().needsRefreshAfterMove = false;
    state.currentTool = kFindingStorage;
    state.completedLocations = 0;
    state.locationCount = 0;
    state.checkedEntries = 0;

    // The job gets its own copy of the tracked folders, so the background work never reads the
    // model's list. Progress and the outcome come back through run.post, which hands them the
    // model to act on.
    const bool started = scanJob_.start(services_.runInBackground, [scanner = services_.scan,
                                                                    locations = tracked_->customLocations](
                                                                       const Job::Run& run) {
                       const AIStorageProgress progress = [&run](const std::string& tool, int64_t completed,
                                                                 int64_t count, int64_t entries) {
                           run.post([=](AIStorageModel& model) {
                               model.applyScanProgress(tool, completed, count, entries);
                           });
                       };
                       JobOutcome<AIStorageSnapshot> outcome = scanner(locations, run.cancellation(), progress);
                       run.post([outcome = std::move(outcome)](AIStorageModel& model) mutable {
                           model.completeScan(std::move(outcome));
                       });
                   });
    // Without a started job no completion will ever arrive, so the flag is taken back here;
    // otherwise selectionLocked() would stay true.
    if (!started) {
        AIStorageModelState::Scan& refused = scan_.edit();
        refused.isScanning = false;
        refused.refusal = kNoThreadRefusal;
    }
}

void AIStorageModel::applyScanProgress(const std::string& tool, int64_t completed, int64_t count,
                                       int64_t entries) {
    const AIStorageModelState::Scan& now = *scan_;
    // Counters only move forward within a scan. With 3 locations and 500 entries shown, a report
    // of 3 and 400 is dropped whole, while an equal one is accepted. Reports that arrive after the
    // scan has ended are dropped too.
    if (!now.isScanning || completed < now.completedLocations || entries < now.checkedEntries) return;
    AIStorageModelState::Scan& state = scan_.edit();
    state.currentTool = tool;
    state.completedLocations = completed;
    state.locationCount = count;
    state.checkedEntries = entries;
}

void AIStorageModel::completeScan(JobOutcome<AIStorageSnapshot> outcome) {
    scanJob_.finish();
    AIStorageModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    // An outcome without a value leaves the earlier snapshot as it was.
    if (outcome.hasValue()) state.snapshot = std::make_shared<const AIStorageSnapshot>(std::move(outcome).value());
}

// Ends the scan but keeps the last snapshot and the selection, unlike
// invalidateAfterExternalChanges(), which drops both.
void AIStorageModel::stop() {
    const Step step = transaction_.open();
    scanJob_.cancel();
    AIStorageModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    state.wasStopped = true;
}

void AIStorageModel::invalidateAfterExternalChanges() {
    // A running move is left alone: completeMove() will publish a result pruned from the snapshot
    // it was started with.
    if (move_->isMoving) return;
    const Step step = transaction_.open();
    scanJob_.cancel();
    AIStorageModelState::Scan& state = scan_.edit();
    state.isScanning = false;
    state.wasStopped = false;
    state.snapshot.reset();
    selection_.edit().selectedCleanupPaths.clear();
    AIStorageModelState::Move& move = move_.edit();
    move.needsRefreshAfterMove = false;
    // An open confirmation lists locations of the result that is gone: it closes.
    move.confirmation.reset();
}

// --- Cleanup selection

bool AIStorageModel::overlapsTrackedFolder(const AIStorageLocation& location) const {
    return std::any_of(trackedPaths_.begin(), trackedPaths_.end(), [&](const std::string& tracked) {
        return AIStorageCleanupExecutor::pathsOverlap(location.path, tracked);
    });
}

bool AIStorageModel::isApprovedCleanupLocation(const AIStorageLocation& location) const {
    return AIStorageScanner::isApprovedCleanupLocation(location, services_.approvedCleanupPaths);
}

// Both conditions must hold: a location on the approved list is still refused while it overlaps a
// tracked folder.
bool AIStorageModel::canSelectForCleanup(const AIStorageLocation& location) const {
    return isApprovedCleanupLocation(location) && !overlapsTrackedFolder(location);
}

// Worked out afresh on each call from the current snapshot and protected set, so a newly tracked
// folder takes its locations out at once. Empty when there is no snapshot.
std::vector<AIStorageLocation> AIStorageModel::cleanableLocations() const {
    std::vector<AIStorageLocation> locations;
    if (!scan_->snapshot) return locations;
    for (const AIStorageGroup& group : scan_->snapshot->groups) {
        for (const AIStorageLocation& location : group.locations) {
            if (canSelectForCleanup(location)) locations.push_back(location);
        }
    }
    return locations;
}

// The selection stores bare paths, which may have gone stale. Intersecting them with the cleanable
// locations means a path that is no longer cleanable is neither counted nor moved, even if it is
// still in the set.
std::vector<AIStorageLocation> AIStorageModel::selectedCleanupLocations() const {
    std::vector<AIStorageLocation> locations = cleanableLocations();
    const std::set<std::string>& selected = selection_->selectedCleanupPaths;
    std::erase_if(locations, [&](const AIStorageLocation& location) { return !selected.contains(location.path); });
    return locations;
}

int64_t AIStorageModel::selectedCleanupBytes() const {
    int64_t total = 0;
    for (const AIStorageLocation& location : selectedCleanupLocations()) {
        // On overflow the total is pinned at INT64_MAX; a further positive size overflows again
        // and leaves it there.
        if (__builtin_add_overflow(total, location.bytes, &total)) total = INT64_MAX;
    }
    return total;
}

// After a move the selection stays locked until scan() or invalidateAfterExternalChanges() clears
// needsRefreshAfterMove.
bool AIStorageModel::selectionLocked() const {
    return scan_->isScanning || move_->isMoving || move_->needsRefreshAfterMove;
}

// Given paths are added to the selection; no paths means that it is replaced by everything
// cleanable. With /a selected and /a, /b and /c cleanable, passing {/b, /x} gives /a and /b, while
// passing none gives all three.
void AIStorageModel::selectCleanableLocations(const std::optional<std::set<std::string>>& paths) {
    if (selectionLocked()) return;
    const Step step = transaction_.open();
    std::set<std::string> kept;
    for (const AIStorageLocation& location : cleanableLocations()) {
        if (!paths || paths->contains(location.path)) kept.insert(location.path);
    }
    std::set<std::string>& selected = selection_.edit().selectedCleanupPaths;
    if (paths) {
        selected.merge(kept);
    } else {
        selected = std::move(kept);
    }
}

void AIStorageModel::toggleCleanup(const std::string& path) {
    if (selectionLocked()) return;
    const Step step = transaction_.open();
    // Deselecting needs no check, so a path that has stopped being cleanable can still be removed.
    // Only adding one requires it to be in the cleanable list.
    if (selection_->selectedCleanupPaths.contains(path)) {
        selection_.edit().selectedCleanupPaths.erase(path);
        return;
    }
    const std::vector<AIStorageLocation> cleanable = cleanableLocations();
    if (std::any_of(cleanable.begin(), cleanable.end(),
                    [&](const AIStorageLocation& location) { return location.path == path; })) {
        selection_.edit().selectedCleanupPaths.insert(path);
    }
}

// Stores the set as given, without the lock or the cleanable check; selectedCleanupLocations()
// does the filtering when the selection is used.
void AIStorageModel::setSelectedCleanupPaths(std::set<std::string> paths) {
    const Step step = transaction_.open();
    selection_.edit().selectedCleanupPaths = std::move(paths);
}

// --- The move

void AIStorageModel::setMoving(bool moving) {
    move_.edit().isMoving = moving;
    if (services_.fileMoves) services_.fileMoves->setMoving(kToolName, moving);
}

void AIStorageModel::askToMoveSelected() {
    if (selectionLocked() || move_->confirmation || !scan_->snapshot) return;
    const Step step = transaction_.open();
    // The chosen locations are fixed together with the snapshot they came from, so later changes
    // to the selection do not alter what is confirmed.
    move_.edit().confirmation = AIStorageModelState::Confirmation::of(scan_->snapshot, selectedCleanupLocations());
}

void AIStorageModel::cancelMove() {
    const Step step = transaction_.open();
    move_.edit().confirmation.reset();
}

// Asks and confirms in one step. When a confirmation is already open, askToMoveSelected() leaves
// it and confirmMove() acts on that one; when asking is refused and none is open, nothing happens.
void AIStorageModel::moveSelectedToTrash() {
    const Step step = transaction_.open();
    askToMoveSelected();
    confirmMove();
}

void AIStorageModel::confirmMove() {
    const Step step = transaction_.open();
    std::optional<AIStorageModelState::Confirmation> confirmation =
        AIStorageModelState::Confirmation::take(move_.edit().confirmation);
    if (!confirmation || move_->isMoving || scan_->isScanning) return;
    // Holding the snapshot here keeps it alive for completeMove(), which prunes this copy and not
    // whatever the model shows by then.
    const std::shared_ptr<const AIStorageSnapshot> copy = confirmation->result;
    std::vector<AIStorageLocation> locations = std::move(confirmation->items);
    // Links may have changed while the confirmation was open, so the protected paths handed to the
    // mover are resolved again first.
    refreshTrackedPaths();

    // Set before the job starts, because applyMoveProgress() ignores reports while the flag is off
    // and scan() relies on it to stay out.
    setMoving(true);
    AIStorageModelState::Move& state = move_.edit();
    state.moveProgress = 0;
    state.moveTotal = static_cast<int64_t>(locations.size());
    state.movePhase = AIStorageCleanupPhase::checking(locations.front().path, 0);
    std::vector<std::string> protectedPaths(trackedPaths_.begin(), trackedPaths_.end());
    // The refusal report is prepared before the start because `locations` is moved into the job's
    // closure and cannot be read afterwards, even if the start fails.
    AIStorageCleanupReport refusal;
    refusal.id = QUuid::createUuid();
    for (const AIStorageLocation& location : locations)
        refusal.moves.push_back({location.path, location.label, false, kNoThreadRefusal, 0});

    const bool started = moveJob_.start(services_.runInBackground, [mover = services_.moveToTrash,
                                                                    locations = std::move(locations),
                                               protectedPaths = std::move(protectedPaths),
                                               copy](const Job::Run& run) {
        const AIStorageCleanupExecutor::Progress progress = [&run](int64_t done, int64_t,
                                                                   const AIStorageCleanupPhase& phase) {
            run.post([done, phase](AIStorageModel& model) { model.applyMoveProgress(done, phase); });
        };
        AIStorageCleanupReport report = mover(locations, protectedPaths, progress);
        run.post([copy, report = std::move(report)](AIStorageModel& model) { model.completeMove(copy, report); });
    });
    if (!started) {
        // Nothing moved, so the sizes on screen stay true: the report says why for each location.
        setMoving(false);
        AIStorageModelState::Move& refused = move_.edit();
        refused.movePhase = AIStorageCleanupPhase::finished();
        refused.cleanupReport = std::move(refusal);
    }
}

void AIStorageModel::applyMoveProgress(int64_t done, const AIStorageCleanupPhase& phase) {
    // Late reports and ones that would step backwards are dropped; an equal count passes, so the
    // phase can change while the count stands still.
    if (!move_->isMoving || done < move_->moveProgress) return;
    AIStorageModelState::Move& state = move_.edit();
    state.moveProgress = done;
    state.movePhase = phase;
}

// Publishes the old result without the locations that moved. Of a group with /a and /b, moving /a
// leaves the group with /b; when both moved, the group goes too. Locations that failed to move
// stay listed.
void AIStorageModel::completeMove(const std::shared_ptr<const AIStorageSnapshot>& copy,
                                  const AIStorageCleanupReport& report) {
    moveJob_.finish();
    const std::set<std::string> moved = report.movedPaths();
    // The groups keep their order although their totals changed: rows do not jump under the
    // user's eyes; the next scan sorts again.
    AIStorageSnapshot pruned;
    pruned.scannedAt = copy->scannedAt;
    pruned.unreadableItems = copy->unreadableItems;
    for (const AIStorageGroup& group : copy->groups) {
        AIStorageGroup kept{group.id, group.name, group.symbol, {}};
        for (const AIStorageLocation& location : group.locations) {
            if (!moved.contains(location.path)) kept.locations.push_back(location);
        }
        if (!kept.locations.empty()) pruned.groups.push_back(std::move(kept));
    }
    scan_.edit().snapshot = std::make_shared<const AIStorageSnapshot>(std::move(pruned));
    selection_.edit().selectedCleanupPaths.clear();
    // Any attempted move asks for a rescan, even one in which each location failed, and the
    // selection is locked until then.
    move_.edit().needsRefreshAfterMove = !report.moves.empty();
    setMoving(false);
    move_.edit().movePhase = AIStorageCleanupPhase::finished();
    if (services_.activityTracker) {
        services_.activityTracker->recordTrash(kActivityTitle, report.logicalBytesMoved(), report.movedCount());
    }
    move_.edit().cleanupReport = report;
}

void AIStorageModel::dismissCleanupReport() {
    const Step step = transaction_.open();
    move_.edit().cleanupReport.reset();
}

// --- Tracked folders

bool AIStorageModel::addCustomLocation(const std::string& folder, AIStorageToolID tool, AIStorageKind kind) {
    if (move_->isMoving || move_->confirmation) return false;
    const std::string normalised = Paths::standardizedFilePath(folder);
    if (normalised == "/" || !isExistingDirectory(normalised)) return false;
    const std::string resolved = Paths::resolvingSymlinks(normalised);
    for (const AIStorageCustomLocation& location : tracked_->customLocations) {
        if (resolvedFolder(location.path) == resolved) return false;
    }
    const Step step = transaction_.open();
    tracked_.edit().customLocations.push_back({normalised, tool, kind});
    // Saving also refreshes the protected set. The snapshot is kept here, unlike in the methods
    // that change or remove an entry.
    saveCustomLocations();
    scan();
    return true;
}

bool AIStorageModel::replaceCustomLocation(const std::string& storedPath, const std::string& folder) {
    if (move_->isMoving || move_->confirmation) return false;
    const std::vector<AIStorageCustomLocation>& locations = tracked_->customLocations;
    const auto found = std::find_if(locations.begin(), locations.end(),
                                    [&](const AIStorageCustomLocation& location) { return location.path == storedPath; });
    if (found == locations.end()) return false;
    const std::string normalised = Paths::standardizedFilePath(folder);
    if (normalised == "/" || !isExistingDirectory(normalised)) return false;
    const std::string resolved = Paths::resolvingSymlinks(normalised);
    for (auto other = locations.begin(); other != locations.end(); ++other) {
        // The entry being replaced is left out of the comparison, so it may be given another
        // spelling of its own folder.
        if (other != found && resolvedFolder(other->path) == resolved) return false;
    }
    // The same path counts as success but saves nothing and starts no scan.
    if (found->path == normalised) return true;

    const Step step = transaction_.open();
    // The position is worked out before edit() and used in place of `found`, which pointed into
    // the list as it was before the change.
    const size_t index = static_cast<size_t>(found - locations.begin());
    AIStorageCustomLocation& replaced = tracked_.edit().customLocations[index];
    replaced.path = normalised;
    saveCustomLocations();
    // The old result was measured with the former folder, and scan() alone would leave it on
    // screen until the new one arrives.
    scan_.edit().snapshot.reset();
    scan();
    return true;
}

bool AIStorageModel::updateCustomLocation(const std::string& storedPath, AIStorageToolID tool, AIStorageKind kind) {
    if (move_->isMoving || move_->confirmation) return false;
    const std::vector<AIStorageCustomLocation>& locations = tracked_->customLocations;
    const auto found = std::find_if(locations.begin(), locations.end(),
                                    [&](const AIStorageCustomLocation& location) { return location.path == storedPath; });
    if (found == locations.end()) return false;
    // Unchanged values return early, which spares a save and a full rescan.
    if (found->tool == tool && found->kind == kind) return true;

    const Step step = transaction_.open();
    const size_t index = static_cast<size_t>(found - locations.begin());
    // The entry keeps its place in the list. Order matters: when two tracked folders resolve to
    // the same path, the scan uses the first.
    tracked_.edit().customLocations[index] = {storedPath, tool, kind};
    saveCustomLocations();
    scan_.edit().snapshot.reset();
    scan();
    return true;
}

void AIStorageModel::removeCustomLocation(const std::string& storedPath) {
    if (move_->isMoving || move_->confirmation) return;
    const Step step = transaction_.open();
    // Matches the stored text exactly, without resolving links. A path that matches nothing still
    // leads to a save and a new scan.
    std::erase_if(tracked_.edit().customLocations,
                  [&](const AIStorageCustomLocation& location) { return location.path == storedPath; });
    saveCustomLocations();
    scan_.edit().snapshot.reset();
    scan();
}
