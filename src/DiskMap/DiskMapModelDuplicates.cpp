// Duplicate-finder orchestration: the folder a search covers, the search in the background with
// its phase and progress, the user's choice of copies to move (kept valid against the current
// result), and the verified move of the chosen copies with the result pruned afterwards.

#include <algorithm>

#include "DiskMap/DiskMapModel.h"
#include "Platform/Paths.h"
#include "Platform/Saturating.h"
#include "Tools/Duplicates/DuplicateSelection.h"

namespace {

// The result after a move: the moved copies leave their groups, and a group stays while it still
// holds two copies or more. A copy that was not moved stays listed: it is still where it was, and
// whether it still matches the others is what the next move checks again. Everything else of the
// search is kept, under a new revision.
DuplicateScanResult resultAfterMove(const DuplicateScanResult& before, const DuplicateTrashReport& report) {
    // Copies are matched to the report by path alone, so the paths in the report must be spelled
    // as they are in the groups.
    const std::set<std::string> moved = report.movedPaths();

    DuplicateScanResult after;
    // The fields are carried over one by one from here: a field added to the result is lost after
    // a move unless it is copied here or derived at the end.
    after.revision = QUuid::createUuid();
    after.filesVisited = before.filesVisited;
    after.unreadableFiles = before.unreadableFiles;
    after.scope = before.scope;
    after.scannedAt = before.scannedAt;
    for (const DuplicateGroup& group : before.groups) {
        DuplicateGroup remaining = group;
        std::erase_if(remaining.files, [&](const DuplicateFile& file) { return moved.contains(file.path); });
        // A group of three with one copy moved keeps two and stays; a group of two with one moved
        // is down to a single file, which duplicates nothing, and is left out.
        if (remaining.files.size() > 1) after.groups.push_back(std::move(remaining));
    }
    // This has to follow the loop: neither the totals nor `fileBytesByPath` were taken from
    // `before`, where they would still cover the moved copies.
    after.deriveTotals();
    return after;
}

}  // namespace

// A folder chosen for the search wins over the map's folder. Without one, a map of the startup
// disk narrows the search to the home directory, and any other mapped folder is searched as it is.
// The path is standardized just for the comparison; the caller gets the original spelling.
std::string DiskMapModel::duplicateScope() const {
    if (duplicates_->duplicateScopeOverride) return *duplicates_->duplicateScopeOverride;
    if (Paths::standardized(map_->selectedURL) == kStartupDiskPath) return services_.homeDirectory;
    return map_->selectedURL;
}

// Everything from the previous search is cleared before the job starts. While the result is null,
// the smart selection, toggling and keeping of copies all return early, so nothing can be selected
// against groups that are being replaced.
void DiskMapModel::findDuplicates() {
    const Step step = transaction_.open();
    if (refuses(DiskMapJobRules::Work::duplicateSearch)) return;

    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicateResult = nullptr;
    duplicates.duplicateScanError = std::nullopt;
    duplicates.duplicateNeedsRefresh = false;
    duplicates.duplicatePhase = DuplicateScanPhase::collecting;
    duplicates.duplicateProgress = 0;
    duplicates.duplicateProgressTotal = 0;
    selection_.edit().selectedDuplicatePaths.clear();
    setFindingDuplicates(true);

    // The scope is worked out here, while the captures are built, so the background code reads no
    // model state. It reaches the model through posted closures alone.
    duplicateSearchJob_.start(
        services_.runInBackground, [find = services_.findDuplicates, folder = duplicateScope()](const Job::Run& job) {
            // The callback holds `job` by reference, so `find` may call it during its own run but
            // must not keep it for later.
            const DuplicateScanProgress progress = [&job](DuplicateScanPhase phase, int64_t count, int64_t total) {
                job.post([phase, count, total](DiskMapModel& model) { model.applyDuplicateProgress(phase, count, total); });
            };
            JobOutcome<DuplicateScanResult> outcome = find(folder, job.cancellation(), progress);
            job.post([outcome = std::move(outcome)](DiskMapModel& model) { model.completeDuplicateSearch(outcome); });
        });
}

void DiskMapModel::applyDuplicateProgress(DuplicateScanPhase phase, int64_t count, int64_t total) {
    // Reports of the search's threads can arrive out of order: the shown progress never goes back.
    const DiskMapState::Duplicates& shown = *duplicates_;
    // This relies on the enumerators being declared in the order the search goes through them,
    // since phases are compared with `<`.
    if (shown.duplicatePhase && phase < *shown.duplicatePhase) return;
    // Counts are compared within one phase: with 40 shown, a report of 25 is dropped, while the
    // first report of a later phase is taken even at 0. An equal count passes and can still bring
    // a new total.
    if (shown.duplicatePhase == phase && count < shown.duplicateProgress) return;
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicatePhase = phase;
    duplicates.duplicateProgress = count;
    duplicates.duplicateProgressTotal = total;
}

void DiskMapModel::completeDuplicateSearch(const JobOutcome<DuplicateScanResult>& outcome) {
    duplicateSearchJob_.finish();
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    // The result is published as a shared pointer to const, so a move can hold on to the result it
    // began with while the model replaces its own pointer.
    duplicates.duplicateResult = outcome ? std::make_shared<const DuplicateScanResult>(*outcome) : nullptr;
    // A search the user stopped never gets here; one that could not read its folder says so.
    if (!outcome) duplicates.duplicateScanError = QString::fromUtf8(DuplicateScanner::kUnreadableFolder.data(),
                                                                    DuplicateScanner::kUnreadableFolder.size());
    duplicates.duplicatePhase = std::nullopt;
    setFindingDuplicates(false);
}

// A result already on screen and its selection survive this call; it resets just the running
// search, its phase and the error. Callers that want the groups gone use
// `invalidateDuplicateResultsAfterExternalChanges`.
void DiskMapModel::cancelDuplicateScan() {
    const Step step = transaction_.open();
    duplicateSearchJob_.cancel();
    setFindingDuplicates(false);
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicatePhase = std::nullopt;
    duplicates.duplicateScanError = std::nullopt;
}

// The search is cancelled before the result is dropped. The chosen scope stays, so the next search
// covers the same folder; `clearDuplicateSearch` is the one that resets the scope as well.
void DiskMapModel::invalidateDuplicateResultsAfterExternalChanges() {
    const Step step = transaction_.open();
    cancelDuplicateScan();
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicateResult = nullptr;
    duplicates.duplicateNeedsRefresh = false;
    selection_.edit().selectedDuplicatePaths.clear();
}

void DiskMapModel::clearDuplicateSearch() {
    const Step step = transaction_.open();
    invalidateDuplicateResultsAfterExternalChanges();
    duplicates_.edit().duplicateScopeOverride = std::nullopt;
}

// Passing no folder returns to the default of `duplicateScope`. The change is refused during a
// move because `completeDuplicateMove` publishes the pruned result of the old scope, which would
// then stand under the new one.
void DiskMapModel::chooseDuplicateScope(std::optional<std::string> folder) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates) return;
    invalidateDuplicateResultsAfterExternalChanges();
    duplicates_.edit().duplicateScopeOverride = std::move(folder);
}

// --- Selection

const DuplicateGroup* DiskMapModel::currentDuplicateGroup(const DuplicateGroup& group) const {
    // Callers pass in a group they got earlier, which the result may have outgrown. The pointer
    // returned here leads into the current result and must not be kept beyond its replacement.
    if (!duplicates_->duplicateResult) return nullptr;
    for (const DuplicateGroup& candidate : duplicates_->duplicateResult->groups) {
        // The same id with different files counts as no match, and the search ends there. A group
        // that lost a copy in a move is therefore refused when an older version of it is passed
        // in.
        if (candidate.id == group.id) return candidate.files == group.files ? &candidate : nullptr;
    }
    return nullptr;
}

// Swaps the choice within one group and leaves the other groups alone. With a1 and b1 selected, a
// group of a1 and a2, and a2 chosen, the outcome is a2 and b1. An empty `chosen` deselects the
// whole group.
std::set<std::string> DiskMapModel::reselecting(const DuplicateGroup& group, const std::set<std::string>& chosen) const {
    std::set<std::string> selection = selection_->selectedDuplicatePaths;
    for (const DuplicateFile& file : group.files) selection.erase(file.path);
    selection.insert(chosen.begin(), chosen.end());
    return selection;
}

void DiskMapModel::smartSelectDuplicates() {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates || !duplicates_->duplicateResult) return;
    const DuplicateScanResult& result = *duplicates_->duplicateResult;
    const UserFolders folders = UserFolders::forHome(services_.homeDirectory);
    // Starting from an empty set discards choices made by hand in every group, unlike the
    // overloads that take groups.
    std::set<std::string> selection;
    for (const DuplicateGroup& group : result.groups)
        selection.merge(DuplicateSelection::smartSelect(group, result.scope, folders));
    selection_.edit().selectedDuplicatePaths = std::move(selection);
}

void DiskMapModel::smartSelectDuplicates(const std::vector<DuplicateGroup>& groups) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates || !duplicates_->duplicateResult) return;
    const DuplicateScanResult& result = *duplicates_->duplicateResult;
    // A listed id that appears twice counts with its first copies.
    std::map<std::string, const std::vector<DuplicateFile>*> listed;
    // The map points into the caller's `groups`, which is fine as it does not outlive this call.
    for (const DuplicateGroup& group : groups) listed.emplace(group.id, &group.files);
    const UserFolders folders = UserFolders::forHome(services_.homeDirectory);
    // Starting from the present selection keeps the choices in groups that are not listed.
    std::set<std::string> selection = selection_->selectedDuplicatePaths;
    for (const DuplicateGroup& group : result.groups) {
        const auto match = listed.find(group.id);
        // A listed group whose files no longer equal those of the result is skipped before the
        // erase below, so its selection stays untouched.
        if (match == listed.end() || *match->second != group.files) continue;
        for (const DuplicateFile& file : group.files) selection.erase(file.path);
        selection.merge(DuplicateSelection::smartSelect(group, result.scope, folders));
    }
    selection_.edit().selectedDuplicatePaths = std::move(selection);
}

void DiskMapModel::smartSelectDuplicates(const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates || !duplicates_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current) return;
    const std::string& scope = duplicates_->duplicateResult->scope;
    selection_.edit().selectedDuplicatePaths =
        reselecting(*current, DuplicateSelection::smartSelect(*current, scope, UserFolders::forHome(services_.homeDirectory)));
}

void DiskMapModel::clearDuplicateSelection(const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current) return;
    selection_.edit().selectedDuplicatePaths = reselecting(*current, {});
}

void DiskMapModel::clearDuplicateSelection() {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates) return;
    selection_.edit().selectedDuplicatePaths.clear();
}

// Switches one copy on or off while keeping at least one copy of the group unselected. Stale
// groups, files outside the group and copies with a `finderOnlyReason` are ignored without a
// message.
void DiskMapModel::toggleDuplicate(const DuplicateFile& file, const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates || !duplicates_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current || std::find(current->files.begin(), current->files.end(), file) == current->files.end()) return;
    if (DuplicateSelection::finderOnlyReason(file, duplicates_->duplicateResult->scope, UserFolders::forHome(services_.homeDirectory)))
        return;
    const std::set<std::string>& selected = selection_->selectedDuplicatePaths;
    // Deselecting comes before the limit below, since it can never leave a group without a
    // remaining copy.
    if (selected.contains(file.path)) {
        selection_.edit().selectedDuplicatePaths.erase(file.path);
        return;
    }
    const auto selectedInGroup = std::count_if(current->files.begin(), current->files.end(),
                                               [&](const DuplicateFile& copy) { return selected.contains(copy.path); });
    // In a group of three, a second copy can be added (1 < 2) but a third cannot (2 < 2 fails).
    // The size is cast because `count_if` gives a signed count.
    if (selectedInGroup < static_cast<std::ptrdiff_t>(current->files.size()) - 1)
        selection_.edit().selectedDuplicatePaths.insert(file.path);
}

// The choice `selectExtras` makes around `file` replaces whatever was selected in this group;
// other groups keep theirs.
void DiskMapModel::keepDuplicate(const DuplicateFile& file, const DuplicateGroup& group) {
    const Step step = transaction_.open();
    if (duplicates_->isMovingDuplicates || !duplicates_->duplicateResult) return;
    const DuplicateGroup* current = currentDuplicateGroup(group);
    if (!current || std::find(current->files.begin(), current->files.end(), file) == current->files.end()) return;
    const std::string& scope = duplicates_->duplicateResult->scope;
    selection_.edit().selectedDuplicatePaths =
        reselecting(*current, DuplicateSelection::selectExtras(*current, file, scope, UserFolders::forHome(services_.homeDirectory)));
}

int64_t DiskMapModel::selectedDuplicateBytes() const {
    if (!duplicates_->duplicateResult) return 0;
    const std::map<std::string, int64_t>& bytes = duplicates_->duplicateResult->fileBytesByPath;
    int64_t total = 0;
    for (const std::string& path : selection_->selectedDuplicatePaths) {
        const auto entry = bytes.find(path);
        // A selected path that the result does not know adds nothing to the sum.
        if (entry != bytes.end()) total = Saturating::add(total, entry->second);
    }
    return total;
}

// --- The move

void DiskMapModel::moveSelectedDuplicatesToTrash() {
    const Step step = transaction_.open();
    // This copy of the pointer keeps the result alive for the background move and its completion,
    // whatever the model publishes meanwhile.
    const std::shared_ptr<const DuplicateScanResult> result = duplicates_->duplicateResult;
    if (!result || selection_->selectedDuplicatePaths.empty()) return;
    if (refuses(DiskMapJobRules::Work::duplicateMove)) return;

    // Only copies of the result are moved; anything else selected is dropped from the selection.
    std::set<std::string> paths;
    for (const DuplicateGroup& group : result->groups) {
        for (const DuplicateFile& file : group.files) {
            if (selection_->selectedDuplicatePaths.contains(file.path)) paths.insert(file.path);
        }
    }
    selection_.edit().selectedDuplicatePaths = paths;
    if (paths.empty()) return;

    // Other work is stopped after the last early return, so a request with nothing to move
    // interrupts nothing.
    stopBefore(DiskMapJobRules::Work::duplicateMove);
    // From here on the flag blocks changes to the selection and the scope, until
    // `completeDuplicateMove` resets it.
    setMovingDuplicates(true);
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicateTrashProgress = 0;
    // The size is read before `paths` is moved into the job below.
    duplicates.duplicateTrashTotal = static_cast<int64_t>(paths.size());

    duplicateMoveJob_.start(services_.runInBackground, [move = services_.moveDuplicatesToTrash, result,
                                                        paths = std::move(paths)](const Job::Run& job) {
        // Every copy is handled even when the model is gone; only the hops are dropped then.
        DuplicateTrashReport report = move(*result, paths, [&job](int64_t done, int64_t total) {
            job.post([done, total](DiskMapModel& model) { model.applyDuplicateTrashProgress(done, total); });
        });
        // The result goes along with the report, so the pruning applies to the very groups the
        // move worked on.
        job.post([report = std::move(report), result](DiskMapModel& model) { model.completeDuplicateMove(report, *result); });
    });
}

void DiskMapModel::applyDuplicateTrashProgress(int64_t done, int64_t total) {
    if (!duplicates_->isMovingDuplicates) return;
    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    // Late reports cannot pull the count back: with 7 shown, an arriving 5 leaves 7.
    duplicates.duplicateTrashProgress = std::max(done, duplicates.duplicateTrashProgress);
    duplicates.duplicateTrashTotal = total;
}

void DiskMapModel::completeDuplicateMove(const DuplicateTrashReport& report, const DuplicateScanResult& result) {
    duplicateMoveJob_.finish();
    // Each outcome is one copy that was handled: five outcomes with four moved means a failure,
    // which sets both the error and the refresh mark below.
    const bool someFailed = report.movedCount() < static_cast<int64_t>(report.outcomes.size());

    DiskMapState::Duplicates& duplicates = duplicates_.edit();
    duplicates.duplicateResult = std::make_shared<const DuplicateScanResult>(resultAfterMove(result, report));
    duplicates.duplicateScanError = someFailed ? std::optional(QString::fromUtf8(kDuplicateMoveFailed)) : std::nullopt;
    duplicates.duplicateNeedsRefresh = someFailed;
    // Copies that failed to move are deselected too, although they can still be listed; trying
    // again takes a new selection.
    selection_.edit().selectedDuplicatePaths.clear();
    setMovingDuplicates(false);

    std::vector<std::string> affected;
    affected.reserve(report.outcomes.size());
    // Paths of failed copies are passed on as well, not just those of the moved ones.
    for (const DuplicateTrashOutcome& outcome : report.outcomes) affected.push_back(outcome.path);
    markMapNeedsRefresh(affected);
    services_.activityTracker->recordTrash(kDuplicateActivityTitle, report.logicalBytesMoved, report.movedCount());
    duplicates_.edit().duplicateTrashReport = report;
}

// Just the report goes away; an error or refresh mark left by the move stays until something else
// resets it, such as a new search.
void DiskMapModel::dismissDuplicateTrashReport() {
    const Step step = transaction_.open();
    duplicates_.edit().duplicateTrashReport = std::nullopt;
}
