#pragma once
// The model behind the duplicate finder: which folder a search covers, the search running in the
// background with its phase and progress, the last result, the copies the user chose to move (kept
// valid against the current result), and the verified move of the chosen copies with the result
// pruned afterwards. The disk map model keeps one for its life (the search follows the folder on
// screen, and a new map ends it), so the result and the selection survive closing the window.
//
// Observing: the state is published as two slices, each an immutable value replaced whole and
// announced by its own signal once per step (ModelTransaction): the search with its result and
// move, and the selection. Then `stateChanged` once.
//
// What it reads of the map and asks of it comes in through `DuplicatesModelServices::Map`: the
// folder on screen, whether a search or a move may start (the map's rules between its kinds of
// work), and what a move stops first. The disk map model, which owns it, reads its busy flags to
// refuse a scan or a cleanup while copies move, and ends its search when a new map comes.
//
// Threads: the model lives on the main thread. A search and a move run as BackgroundJobs and
// hand their progress and outcome back as queued steps: a search's apply only while it is still
// the current one, a move's always (only one runs at a time and its completion always lands).

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelKit/BackgroundJob.h"
#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "ModelKit/MoveConfirmation.h"
#include "Platform/JobOutcome.h"
#include "Tools/Duplicates/DuplicateScanResult.h"
#include "Tools/Duplicates/DuplicateScanner.h"
#include "Tools/Duplicates/DuplicateTrashExecutor.h"
#include "Tools/Duplicates/DuplicateTrashReport.h"

class ActivityTracker;

namespace DuplicatesModelState {

// An open confirmation of a move: the copies it lists, of the result it listed them from.
// (The copies in result order.)
using Confirmation = MoveConfirmation<DuplicateScanResult, DuplicateFile>;

struct Search {
    // The last search's result; shared, since moves and selections leave it as it is.
    std::shared_ptr<const DuplicateScanResult> duplicateResult;
    std::optional<QString> duplicateScanError;
    bool duplicateNeedsRefresh = false;  // some selected copies were not moved
    bool isMovingDuplicates = false;
    int64_t duplicateTrashProgress = 0;
    int64_t duplicateTrashTotal = 0;
    std::optional<DuplicateTrashReport> duplicateTrashReport;
    std::optional<std::string> duplicateScopeOverride;  // a folder chosen instead of the mapped one
    std::optional<DuplicateScanPhase> duplicatePhase;
    int64_t duplicateProgress = 0;
    int64_t duplicateProgressTotal = 0;
    bool isFindingDuplicates = false;
    // The confirmation of a move while one is open.
    std::optional<Confirmation> confirmation;
    // Results and reports by their identifier, everything else by value.
    bool operator==(const Search& other) const;
};

struct Selection {
    std::set<std::string> selectedDuplicatePaths;  // copies selected for the Trash
    bool operator==(const Selection&) const = default;
};

}  // namespace DuplicatesModelState

// Everything outside the model that it reads or changes; the application's come from the disk
// map model's services. Pointers are not owned and must outlive the model.
struct DuplicatesModelServices {
    // What the finder reads of the map on screen and asks of it (main thread).
    struct Map {
        std::function<std::string()> folder;  // the folder being mapped
        // Whether a search (with `move`: a move of copies) must not start now; the map's rules
        // between its kinds of work (DiskMapJobRules) say. Empty: nothing refuses.
        std::function<bool(bool move)> refuses;
        std::function<void()> beforeMove;   // stops what a move stops first (the daily check)
        std::function<void()> busyChanged;  // after the search or the move started or ended
    };

    std::string homeDirectory;  // standardized
    ActivityTracker* activityTracker = nullptr;
    // Any thread: the duplicate search of a folder (`DuplicateScanner::scan`) and the verified move
    // of selected copies to the Trash (`DuplicateTrashExecutor::run`).
    DuplicateScanner::Search findDuplicates;
    DuplicateTrashExecutor::Run moveDuplicatesToTrash;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()>)> runInBackground;
    Map map;
};

class DuplicatesModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDuplicateMoveFailed =
        "Some copies changed or could not be moved. Scan again to review those groups.";
    static constexpr const char* kDuplicateActivityTitle = "Duplicate files";

    explicit DuplicatesModel(DuplicatesModelServices services, QObject* parent = nullptr);
    // A running search or move is left to finish unseen.
    ~DuplicatesModel() override;

    // --- Published state (main thread)
    const DuplicatesModelState::Search& state() const { return *search_; }
    const DuplicatesModelState::Selection& selection() const { return *selection_; }

    // A search or a move runs.
    bool isBusy() const { return search_->isFindingDuplicates || search_->isMovingDuplicates; }

    // The folder a search covers: the chosen folder when there is one, else the mapped folder,
    // except that a map of the startup disk searches the home folder.
    std::string duplicateScope() const;
    // The home folder the model searches for a map of the startup disk and judges copies by.
    const std::string& homeDirectory() const { return services_.homeDirectory; }
    // Searches `duplicateScope()` in the background from an empty result and selection. Nothing
    // happens while a search, a move of copies, a cleanup or a scan runs.
    void findDuplicates();
    // The duplicate window's scope choice (none: the mapped folder): stops a running search and
    // forgets the result, its message and the selection, which belong to the old scope. Nothing
    // happens while copies are moved.
    void chooseDuplicateScope(std::optional<std::string> folder);
    // Stops the running search and clears its phase and message; the result and the selection
    // are kept.
    void cancelDuplicateScan();
    // Files changed outside the duplicate finder: stops its search and forgets its result, its
    // needs-refresh flag, the selected copies and an open confirmation (the chosen scope stays).
    void invalidateDuplicateResultsAfterExternalChanges();
    // A new map comes: stops the search and forgets its result, selection and scope.
    void clearDuplicateSearch();

    // The selection of copies. Each is one step and does nothing while copies are moved (an open
    // confirmation keeps the copies it listed, whatever the selection does); the
    // operations that take a group act on the result's current group of the same id and the
    // same copies, so a window showing an outdated group changes nothing through it.
    // Smart selection of every group replaces the whole selection.
    void smartSelectDuplicates();
    // Chooses again within the listed groups that are still current; other groups keep theirs.
    void smartSelectDuplicates(const std::vector<DuplicateGroup>& groups);
    void smartSelectDuplicates(const DuplicateGroup& group);
    void clearDuplicateSelection(const DuplicateGroup& group);
    // Empties the whole selection.
    void clearDuplicateSelection();
    // Selects or deselects a copy that may be moved; a selection by hand never takes the last
    // unselected copy of a group.
    void toggleDuplicate(const DuplicateFile& file, const DuplicateGroup& group);
    // Keeps `file` (which may be one that must stay) and selects every other movable copy.
    void keepDuplicate(const DuplicateFile& file, const DuplicateGroup& group);
    // The bytes of the selected copies of the result (0 without one).
    int64_t selectedDuplicateBytes() const;

    // A move goes in two steps, as in every tool that moves files (MoveSheetPresenting).
    // `askToMoveSelected` opens its confirmation, which binds the selected copies of the result
    // as they are now: `confirmMove` moves exactly those, whatever the selection became since.
    // While a confirmation is open the model starts nothing else and keeps the result it listed
    // from (a search and a scope choice are refused) until it is confirmed or `cancelMove` closes
    // it; the selection stays free. It goes with its result when files change elsewhere or a new
    // map comes. Asking does nothing without a result or a selection, while a confirmation is
    // open, or while a move, a scan, a cleanup or a search runs.
    void askToMoveSelected();
    // The open confirmation, if any.
    const std::optional<DuplicatesModelState::Confirmation>& confirmation() const { return search_->confirmation; }
    // Moves the confirmed copies to the Trash in the background, then publishes the result
    // without the moved copies (groups with a copy that was not moved leave it whole), the report
    // and, when some copy was not moved, kDuplicateMoveFailed. Nothing without an open
    // confirmation, or while a move, a scan, a cleanup or a search runs (the confirmation closes).
    void confirmMove();
    void cancelMove();
    // Both steps at once: moves the selected copies.
    void moveSelectedDuplicatesToTrash();
    // The duplicate window closed the report of the last move.
    void dismissDuplicateTrashReport();

signals:
    void searchChanged();
    void selectionChanged();
    // Once per step that changed anything, after the signals of the slices it changed.
    void stateChanged();

private:
    using Hop = MainThreadHop<DuplicatesModel>;
    using Job = BackgroundJob<DuplicatesModel>;
    using Step = ModelTransaction::Scope;

    // A confirmation is open: the model starts nothing but its move.
    bool isConfirming() const { return search_->confirmation.has_value(); }
    void setFinding(bool value);
    void setMoving(bool value);
    void applyDuplicateProgress(DuplicateScanPhase phase, int64_t count, int64_t total);
    void completeDuplicateSearch(const JobOutcome<DuplicateScanResult>& outcome);
    void applyDuplicateTrashProgress(int64_t done, int64_t total);
    void completeDuplicateMove(const DuplicateTrashReport& report, const DuplicateScanResult& result);
    // The group of the result with the id and the very copies of `group`; none otherwise.
    const DuplicateGroup* currentDuplicateGroup(const DuplicateGroup& group) const;
    // The selection with every copy of `group` deselected and `chosen` selected.
    std::set<std::string> reselecting(const DuplicateGroup& group, const std::set<std::string>& chosen) const;

    DuplicatesModelServices services_;

    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<DuplicatesModelState::Search> search_{transaction_, [this] { emit searchChanged(); }};
    StateSlice<DuplicatesModelState::Selection> selection_{transaction_, [this] { emit selectionChanged(); }};

    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    Job searchJob_{hop_};
    Job moveJob_{hop_};  // never cancelled: a move always completes
};
