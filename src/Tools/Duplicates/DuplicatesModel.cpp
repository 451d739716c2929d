/*
 * Holds the state of the duplicate finder and drives it from search through selection to the move.
 * Searches and moves run in the background on copies of what they need and post steps back, which
 * update the progress and, at the end, the result. Selection is a set of paths checked against
 * that result; askToMoveSelected freezes it with the result in a confirmation, and confirmMove
 * works from the confirmation alone. The finished move trims the result it ran on, clears the
 * selection and leaves a report.
 */
#include "Tools/Duplicates/DuplicatesModel.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Platform/Paths.h"
#include "Platform/Saturating.h"
#include "Tools/Activity/ActivityTracker.h"
#include "Tools/Duplicates/DuplicateSelection.h"

namespace {

// The result after a move: the moved copies leave their groups, and a group stays while it still
// holds two copies or more. A copy that was not moved stays listed: it is still where it was, and
// whether it still matches the others is what the next move checks again. Everything else of the
// search is kept, under a new revision.
DuplicateScanResult resultAfterMove(const DuplicateScanResult& before, const DuplicateTrashReport& report) {
    const std::set<std::string> moved = report.movedPaths();

    DuplicateScanResult after;
    // sameResult compares revisions, so with the old one the trimmed list would count as
    // unchanged.
    after.revision = QUuid::createUuid();
    after.filesVisited = before.filesVisited;
    after.unreadableFiles = before.unreadableFiles;
    after.scope = before.scope;
    after.scannedAt = before.scannedAt;
    for (const DuplicateGroup& group : before.groups) {
        // The group is copied because `before` is const and may still be shared with others.
        DuplicateGroup remaining = group;
        std::erase_if(remaining.files, [&](const DuplicateFile& file) { return moved.contains(file.path); });
        if (remaining.files.size() > 1) after.groups.push_back(std::move(remaining));
    }
    // Takes no arguments and works on `after` itself, so it has to follow the last group added.
    after.deriveTotals();
    return after;
}

// Two missing results are equal, a missing and a present one are not. Present ones are compared by
// revision instead of by their groups, so a result with changed contents needs a new revision.
bool sameResult(const std::shared_ptr<const DuplicateScanResult>& a,
                const std::shared_ptr<const DuplicateScanResult>& b) {
    if (!a || !b) return !a && !b;
    return a == b || a->revision == b->revision;
}

// After the first test both reports are present or both are absent, so `!a` means that neither
// exists.
bool sameReport(const std::optional<DuplicateTrashReport>& a, const std::optional<DuplicateTrashReport>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->id == b->id;
}

// The selection rules judge copies by the user's own folders.
UserFolders foldersOf(const std::string& home) {
    return UserFolders::forHome(home);
}

}  // namespace

// The result and the report are compared by identity, the other fields by value. A field added to
// the state needs a place here too, or a change to it alone would compare as equal.
bool DuplicatesModelState::Search::operator==(const Search& other) const {
    return sameResult(duplicateResult, other.duplicateResult) && duplicateScanError == other.duplicateScanError &&
           duplicateNeedsRefresh == other.duplicateNeedsRefresh && isMovingDuplicates == other.isMovingDuplicates &&
           duplicateTrashProgress == other.duplicateTrashProgress &&
           duplicateTrashTotal == other.duplicateTrashTotal &&
           sameReport(duplicateTrashReport, other.duplicateTrashReport) &&
           duplicateScopeOverride == other.duplicateScopeOverride && duplicatePhase == other.duplicatePhase &&
           duplicateProgress == other.duplicateProgress && duplicateProgressTotal == other.duplicateProgressTotal &&
           isFindingDuplicates == other.isFindingDuplicates && confirmation == other.confirmation;
}

DuplicatesModel::DuplicatesModel(DuplicatesModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// A job may outlive the model; detaching the hop keeps its later steps from reaching an object
// that is gone.
DuplicatesModel::~DuplicatesModel() {
    hop_->detach();
}

// The flag changes before the callback, so a listener that asks the model back reads the new
// value.
void DuplicatesModel::setFinding(bool value) {
    search_.edit().isFindingDuplicates = value;
    if (services_.map.busyChanged) services_.map.busyChanged();
}

void DuplicatesModel::setMoving(bool value) {
    search_.edit().isMovingDuplicates = value;
    if (services_.map.busyChanged) services_.map.busyChanged();
}

// A chosen folder wins as it stands. Otherwise the map's folder counts, and one that standardizes
// to "/" gives the home folder, as does a missing folder callback. The standardized form serves
// only the test; the folder is returned as the map spells it.
std::string DuplicatesModel::duplicateScope() const {
    if (search_->duplicateScopeOverride) return *search_->duplicateScopeOverride;
    const std::string folder = services_.map.folder ? services_.map.folder() : std::string("/");
    if (Paths::standardized(folder) == "/") return services_.homeDirectory;
    return folder;
}

// --- The search

void DuplicatesModel::findDuplicates() {
    const Step step = transaction_.open();
    // An open confirmation blocks a new search, which would clear the result and the selection
    // that the confirmation was made from.
    if (isConfirming() || (services_.map.refuses && services_.map.refuses(false))) return;

    // What it posts comes in later steps, after the state this step sets up below.
    const bool started = searchJob_.start(
        services_.runInBackground, [find = services_.findDuplicates, folder = duplicateScope()](const Job::Run& job) {
            // The job owns copies of the finder and of the folder, so it does not read the model
            // from its thread. The progress function may refer to `job` because it is used during
            // the find, but the posted step runs later and therefore takes its numbers by value.
            const DuplicateScanProgress progress = [&job](DuplicateScanPhase phase, int64_t count, int64_t total) {
                job.post([phase, count, total](DuplicatesModel& model) {
                    model.applyDuplicateProgress(phase, count, total);
                });
            };
            JobOutcome<DuplicateScanResult> outcome = find(folder, job.cancellation(), progress);
            job.post(
                [outcome = std::move(outcome)](DuplicatesModel& model) { model.completeDuplicateSearch(outcome); });
        });
    if (!started) {
        // A search that did not start leaves the result on screen as it was.
        if (search_->isFindingDuplicates) setFinding(false);
        // An earlier search can have left a phase behind; it goes together with the finding flag,
        // so the state does not show a search that is not running.
        DuplicatesModelState::Search& refused = search_.edit();
        refused.duplicatePhase = std::nullopt;
        refused.duplicateScanError = QString::fromUtf8(kNoThreadRefusal);
        return;
    }

    DuplicatesModelState::Search& search = search_.edit();
    search.duplicateResult = nullptr;
    search.duplicateScanError = std::nullopt;
    search.duplicateNeedsRefresh = false;
    // Starting at the collecting phase with a count of 0 gives applyDuplicateProgress a fresh
    // floor, so reports of this search are not measured against where the last one ended.
    search.duplicatePhase = DuplicateScanPhase::collecting;
    search.duplicateProgress = 0;
    search.duplicateProgressTotal = 0;
    selection_.edit().selectedDuplicatePaths.clear();
    // Raised last, so that whoever hears of the change finds the old result and selection already
    // cleared.
    setFinding(true);
}

void DuplicatesModel::applyDuplicateProgress(DuplicateScanPhase phase, int64_t count, int64_t total) {
    // Reports of the search's threads can arrive out of order: the shown progress never goes back.
    const DuplicatesModelState::Search& shown = *search_;
    // Relies on the phases being declared in the order they run.
    if (shown.duplicatePhase && phase < *shown.duplicatePhase) return;
    // With 500 shown, a late 300 of the same phase is dropped, while a later phase may start again
    // at 0. An equal count passes, so a new total still gets through.
    if (shown.duplicatePhase == phase && count < shown.duplicateProgress) return;
    DuplicatesModelState::Search& search = search_.edit();
    search.duplicatePhase = phase;
    search.duplicateProgress = count;
    search.duplicateProgressTotal = total;
}

void DuplicatesModel::completeDuplicateSearch(const JobOutcome<DuplicateScanResult>& outcome) {
    searchJob_.finish();
    DuplicatesModelState::Search& search = search_.edit();
    // A failed outcome leaves no result at all. A successful one needs no clearing of the error,
    // which findDuplicates did at the start.
    search.duplicateResult = outcome ? std::make_shared<const DuplicateScanResult>(*outcome) : nullptr;
    // A search the user stopped never gets here; one that could not read its folder says so.
    if (!outcome) {
        // The size is passed along because a string_view does not promise a terminating zero.
        search.duplicateScanError =
            QString::fromUtf8(DuplicateScanner::kUnreadableFolder.data(), DuplicateScanner::kUnreadableFolder.size());
    }
    search.duplicatePhase = std::nullopt;
    setFinding(false);
}

// Also works when no search runs: the result on screen stays, busyChanged is not called, and only
// the phase and the error are cleared. A search stopped midway leaves an empty list, since its
// start dropped the former result.
void DuplicatesModel::cancelDuplicateScan() {
    const Step step = transaction_.open();
    searchJob_.cancel();
    if (search_->isFindingDuplicates) setFinding(false);
    DuplicatesModelState::Search& search = search_.edit();
    search.duplicatePhase = std::nullopt;
    search.duplicateScanError = std::nullopt;
}

void DuplicatesModel::invalidateDuplicateResultsAfterExternalChanges() {
    const Step step = transaction_.open();
    // Cancelled first, so that a search begun before the change cannot bring back a result read
    // from the old state of the disk.
    cancelDuplicateScan();
    DuplicatesModelState::Search& search = search_.edit();
    search.duplicateResult = nullptr;
    search.duplicateNeedsRefresh = false;
    // An open confirmation lists copies of the result that is gone: it closes.
    search.confirmation = std::nullopt;
    selection_.edit().selectedDuplicatePaths.clear();
}

// Unlike a plain invalidation this also forgets the chosen folder, so duplicateScope follows the
// map again.
void DuplicatesModel::clearDuplicateSearch() {
    const Step step = transaction_.open();
    invalidateDuplicateResultsAfterExternalChanges();
    search_.edit().duplicateScopeOverride = std::nullopt;
}

// Passing none returns to the map's folder. The old result goes because it belongs to another
// scope, and for that reason the choice is refused while a move runs or a confirmation is open.
void DuplicatesModel::chooseDuplicateScope(std::optional<std::string> folder) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || isConfirming()) return;
    invalidateDuplicateResultsAfterExternalChanges();
    search_.edit().duplicateScopeOverride = std::move(folder);
}

// --- Selection

const DuplicateGroup* DuplicatesModel::currentDuplicateGroup(const DuplicateGroup& group) const {
    if (!search_->duplicateResult) return nullptr;
    for (const DuplicateGroup& candidate : search_->duplicateResult->groups) {
        // The caller's group may come from a list drawn earlier. The same id with different
        // copies, as after a move that took one of them, counts as stale and gives null. The
        // pointer leads into the current result and must not be kept beyond it.
        if (candidate.id == group.id) return candidate.files == group.files ? &candidate : nullptr;
    }
    return nullptr;
}

// Replaces one group's share of the selection and leaves the rest. With a1 and b1 selected,
// choosing a2 for the group of a1 and a2 gives b1 and a2.
std::set<std::string> DuplicatesModel::reselecting(const DuplicateGroup& group,
                                                   const std::set<std::string>& chosen) const {
    std::set<std::string> selection = selection_->selectedDuplicatePaths;
    for (const DuplicateFile& file : group.files) selection.erase(file.path);
    selection.insert(chosen.begin(), chosen.end());
    return selection;
}

// Starts from an empty set, so the choice for the whole result replaces whatever was selected by
// hand.
void DuplicatesModel::smartSelectDuplicates() {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || !search_->duplicateResult) return;
    const DuplicateScanResult& result = *search_->duplicateResult;
    const UserFolders folders = foldersOf(services_.homeDirectory);
    std::set<std::string> selection;
    for (const DuplicateGroup& group : result.groups)
        selection.merge(DuplicateSelection::smartSelect(group, result.scope, folders));
    selection_.edit().selectedDuplicatePaths = std::move(selection);
}

void DuplicatesModel::smartSelectDuplicates(const std::vector<DuplicateGroup>& groups) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || !search_->duplicateResult) return;
    const DuplicateScanResult& result = *search_->duplicateResult;
    // A listed id that appears twice counts with its first copies.
    std::map<std::string, const std::vector<DuplicateFile>*> listed;
    // The map points into `groups` instead of copying the file lists, which is enough as it does
    // not outlive the call.
    for (const DuplicateGroup& group : groups) listed.emplace(group.id, &group.files);
    const UserFolders folders = foldersOf(services_.homeDirectory);
    // Starts from the present selection, so groups that are not listed, or are listed with
    // outdated copies, keep what they had.
    std::set<std::string> selection = selection_->selectedDuplicatePaths;
    for (const DuplicateGroup& group : result.groups) {
        const auto match = listed.find(group.id);
        if (match == listed.end() || *match->second != group.files) continue;
        // The former picks go first. If a1 of two copies was selected and the rules now pick a2,
        // both would end up selected without this.
        for (const DuplicateFile& file : group.files) selection.erase(file.path);
        selection.merge(DuplicateSelection::smartSelect(group, result.scope, folders));
    }
    selection_.edit().selectedDuplicatePaths = std::move(selection);
}

void DuplicatesModel::smartSelectDuplicates(const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || !search_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current) return;
    const std::string& scope = search_->duplicateResult->scope;
    selection_.edit().selectedDuplicatePaths = reselecting(
        *current, DuplicateSelection::smartSelect(*current, scope, foldersOf(services_.homeDirectory)));
}

// Passes an empty choice to reselecting, which takes the group's paths out and leaves the other
// groups alone.
void DuplicatesModel::clearDuplicateSelection(const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current) return;
    selection_.edit().selectedDuplicatePaths = reselecting(*current, {});
}

void DuplicatesModel::clearDuplicateSelection() {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates) return;
    selection_.edit().selectedDuplicatePaths.clear();
}

void DuplicatesModel::toggleDuplicate(const DuplicateFile& file, const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || !search_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    // The file must equal a copy of the current group, not just share its path, so a record from
    // an older search changes nothing.
    if (!current || std::find(current->files.begin(), current->files.end(), file) == current->files.end()) return;
    if (DuplicateSelection::finderOnlyReason(file, search_->duplicateResult->scope,
                                             foldersOf(services_.homeDirectory)))
        return;
    const std::set<std::string>& selected = selection_->selectedDuplicatePaths;
    // Deselecting comes before the limit below, as it can only leave more copies unselected.
    if (selected.contains(file.path)) {
        selection_.edit().selectedDuplicatePaths.erase(file.path);
        return;
    }
    const auto selectedInGroup = std::count_if(current->files.begin(), current->files.end(),
                                               [&](const DuplicateFile& copy) { return selected.contains(copy.path); });
    // One copy has to stay unselected. With three copies and two selected, 2 < 2 fails and the
    // click does nothing; with one selected, 1 < 2 lets the second in. The cast keeps the
    // comparison signed.
    if (selectedInGroup < static_cast<std::ptrdiff_t>(current->files.size()) - 1)
        selection_.edit().selectedDuplicatePaths.insert(file.path);
}

// The kept copy loses its own selection too, because reselecting removes the whole group before it
// adds the extras. A copy that must stay can be the one kept.
void DuplicatesModel::keepDuplicate(const DuplicateFile& file, const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (search_->isMovingDuplicates || !search_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current || std::find(current->files.begin(), current->files.end(), file) == current->files.end()) return;
    const std::string& scope = search_->duplicateResult->scope;
    selection_.edit().selectedDuplicatePaths = reselecting(
        *current, DuplicateSelection::selectExtras(*current, file, scope, foldersOf(services_.homeDirectory)));
}

// Sizes are looked up by path, so a selected path that the result does not know adds nothing. The
// sum saturates instead of overflowing.
int64_t DuplicatesModel::selectedDuplicateBytes() const {
    if (!search_->duplicateResult) return 0;
    const std::map<std::string, int64_t>& bytes = search_->duplicateResult->fileBytesByPath;
    int64_t total = 0;
    for (const std::string& path : selection_->selectedDuplicatePaths) {
        const auto entry = bytes.find(path);
        if (entry != bytes.end()) total = Saturating::add(total, entry->second);
    }
    return total;
}

// --- The move

void DuplicatesModel::askToMoveSelected() {
    const Step step = transaction_.open();
    // Held as a shared pointer because the confirmation keeps this result, and the move later runs
    // on it whatever the model shows by then.
    const std::shared_ptr<const DuplicateScanResult> result = search_->duplicateResult;
    if (!result || selection_->selectedDuplicatePaths.empty() || isConfirming()) return;
    if (services_.map.refuses && services_.map.refuses(true)) return;

    // Only copies of the result are listed; anything else selected is dropped from the selection.
    std::vector<DuplicateFile> copies;
    std::set<std::string> paths;
    for (const DuplicateGroup& group : result->groups) {
        for (const DuplicateFile& file : group.files) {
            if (!selection_->selectedDuplicatePaths.contains(file.path)) continue;
            copies.push_back(file);
            paths.insert(file.path);
        }
    }
    // Narrowed to the listed copies, so that the selection on screen and the confirmation name the
    // same paths.
    selection_.edit().selectedDuplicatePaths = paths;
    search_.edit().confirmation = DuplicatesModelState::Confirmation::of(result, std::move(copies));
}

// The selection stays, so the same copies can be put to the user again.
void DuplicatesModel::cancelMove() {
    const Step step = transaction_.open();
    search_.edit().confirmation = std::nullopt;
}

// Asks and confirms in one step. If a confirmation is open already, the asking does nothing and
// that earlier one is confirmed.
void DuplicatesModel::moveSelectedDuplicatesToTrash() {
    const Step step = transaction_.open();
    askToMoveSelected();
    confirmMove();
}

void DuplicatesModel::confirmMove() {
    const Step step = transaction_.open();
    const std::optional<DuplicatesModelState::Confirmation> confirmation =
        DuplicatesModelState::Confirmation::take(search_.edit().confirmation);
    // The map is asked once more, although askToMoveSelected did so: time may have passed while
    // the confirmation was open.
    if (!confirmation || (services_.map.refuses && services_.map.refuses(true))) return;

    // The paths come from the confirmation, not from the present selection, which can still be
    // changed while the confirmation is open. What was confirmed is what moves, and the selection
    // is set back to match.
    std::set<std::string> paths;
    for (const DuplicateFile& copy : confirmation->items) paths.insert(copy.path);
    selection_.edit().selectedDuplicatePaths = paths;
    if (services_.map.beforeMove) services_.map.beforeMove();
    setMoving(true);
    DuplicatesModelState::Search& search = search_.edit();
    search.duplicateTrashProgress = 0;
    // Has to be read before `paths` is moved into the job below.
    search.duplicateTrashTotal = static_cast<int64_t>(paths.size());

    const bool started =
        moveJob_.start(services_.runInBackground, [move = services_.moveDuplicatesToTrash, result = confirmation->result,
                                               paths = std::move(paths)](const Job::Run& job) {
        // Every copy is handled even when the model is gone; only the hops are dropped then.
        DuplicateTrashReport report = move(*result, paths, [&job](int64_t done, int64_t total) {
            job.post([done, total](DuplicatesModel& model) { model.applyDuplicateTrashProgress(done, total); });
        });
        // The step carries the result the move ran on, so completeDuplicateMove trims that one and
        // not another the model may hold by then.
        job.post(
            [report = std::move(report), result](DuplicatesModel& model) { model.completeDuplicateMove(report, *result); });
    });
    // The moving flag and the total were set before the start, so they have to be taken back by
    // hand here.
    if (!started) {
        // Nothing moved: the result and the copies chosen stay as they were.
        DuplicatesModelState::Search& refused = search_.edit();
        refused.duplicateScanError = QString::fromUtf8(kNoThreadRefusal);
        refused.duplicateTrashProgress = 0;
        refused.duplicateTrashTotal = 0;
        setMoving(false);
    }
}

void DuplicatesModel::applyDuplicateTrashProgress(int64_t done, int64_t total) {
    // A progress step that arrives after the end is ignored, so it cannot change the final
    // numbers.
    if (!search_->isMovingDuplicates) return;
    DuplicatesModelState::Search& search = search_.edit();
    // With 5 shown, a late 3 leaves 5 standing.
    search.duplicateTrashProgress = std::max(done, search.duplicateTrashProgress);
    search.duplicateTrashTotal = total;
}

void DuplicatesModel::completeDuplicateMove(const DuplicateTrashReport& report, const DuplicateScanResult& result) {
    moveJob_.finish();
    // Five outcomes with four moved count as a failure; a report without outcomes does not, since
    // 0 < 0 is false.
    const bool someFailed = report.movedCount() < static_cast<int64_t>(report.outcomes.size());

    DuplicatesModelState::Search& search = search_.edit();
    search.duplicateResult = std::make_shared<const DuplicateScanResult>(resultAfterMove(result, report));
    search.duplicateScanError = someFailed ? std::optional(QString::fromUtf8(kDuplicateMoveFailed)) : std::nullopt;
    // A refused copy may have changed or gone since the search, so the list that remains is marked
    // as needing a new search.
    search.duplicateNeedsRefresh = someFailed;
    // Refused copies lose their selection too, though they stay listed; another try needs them
    // selected again.
    selection_.edit().selectedDuplicatePaths.clear();
    setMoving(false);

    // Recorded after partial moves as well, with the bytes and the count of the copies that did
    // move, not of those selected.
    if (services_.activityTracker)
        services_.activityTracker->recordTrash(kDuplicateActivityTitle, report.logicalBytesMoved, report.movedCount());
    // The state is fetched anew instead of through `search`, since the callback and the tracker
    // called in between are outside code that may have led to other edits.
    search_.edit().duplicateTrashReport = report;
}

// Drops only the report; the error sentence and the refresh mark stay until another action clears
// them.
void DuplicatesModel::dismissDuplicateTrashReport() {
    const Step step = transaction_.open();
    search_.edit().duplicateTrashReport = std::nullopt;
}
