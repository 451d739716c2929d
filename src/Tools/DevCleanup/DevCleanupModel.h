#pragma once
// The model behind the developer cleanup window: the folder that is searched, the last search's
// result, the progress of a running search, the folders the user selected, and the progress and
// report of a move of those folders to the Trash. The main window keeps one for its life, so the
// result, the selection and running work survive closing the tool window.
//
// Observing: the state is published as three slices, each an immutable value replaced whole and
// announced by its own signal once per step (ModelTransaction): the search, the selection and
// the move. The derived values (selected items and bytes) are recomputed on every read. As a
// FileMovingTool it also says when its moving flag changes.
//
// Rules between the activities (idle, searching, moving; at most one at a time):
//
//   operation                                       refused while
//   scan(), setScope(), invalidateAfterExternalChanges()   moving
//   stop(), clearSelection(), dismissReport()       never
//   selectPaths(), togglePaths(), toggle()          searching, moving, or a move left the
//                                                   result stale (until the next search or an
//                                                   invalidation)
//   askToMoveSelected(), moveSelectedToTrash()      the same, confirming, or without a result or
//                                                   selection
//   scan(), setScope()                              also confirming
//
// An open confirmation keeps the result it listed from (nothing searches meanwhile) and moves
// exactly what it listed; the selection stays free.
//
// Only folders measured completely (no unreadable entries) can be selected.
//
// Threads: the model and its state live on the main thread. A search and a move run as
// BackgroundJobs off the main thread and hand their progress and outcome back as queued steps:
// a search's steps apply only while it is still the current search (every scan(), stop() and
// invalidation makes a new one current), a move's while the model exists. Progress counts never
// go back, and a discovery report that arrives after measuring began is dropped. While a move
// runs the model sets its flag in ToolFileMoves, by which the disk map model refuses a scan.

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
#include "Scanning/ScanCancellation.h"
#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"
#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"
#include "Tools/FileMovingTool.h"

class ActivityTracker;
class ToolFileMoves;

namespace DevCleanupModelState {

struct Scan {
    // The folder that is searched, standardized (its links are resolved by the search itself).
    std::string scope;
    // The last completed search, pruned after a move; shared, compared by object.
    std::shared_ptr<const DevCleanupResult> result;
    bool isScanning = false;
    // Folders the running (or last) search entered; a search enters its own folder first, so it
    // starts at 1, as the search's first report says.
    int64_t visitedFolders = 0;
    // What the running search reported last: the scope as it starts, then a folder visited or
    // measured, or the search's own text as measuring starts.
    std::string currentFolder;
    DevCleanupScanPhase scanPhase = DevCleanupScanPhase::discovering;
    int64_t measuredFolders = 0;
    int64_t foldersToMeasure = 0;
    bool wasStopped = false;  // the user stopped the last search
    // The last search could not read its folder; kept until the next search starts.
    std::optional<std::string> scanError;
    bool operator==(const Scan&) const = default;
};

struct Selection {
    std::set<std::string> selectedPaths;
    bool operator==(const Selection&) const = default;
};

// An open confirmation of a move: the folders it lists, of the result it listed them from.
using Confirmation = MoveConfirmation<DevCleanupResult, DevCleanupItem>;

struct Move {
    bool isMoving = false;
    int64_t moveProgress = 0;       // folders finished by the running (or last) move
    DevCleanupMovePhase movePhase;  // `finished` while no move runs
    // A move changed the folders since the last search: selecting and moving wait for a new one.
    bool needsRescanAfterMove = false;
    // That move left some of its folders where they were; kept after its report closes, until
    // the new search.
    bool someFoldersStayed = false;
    std::optional<DevCleanupReport> report;  // of the last move, until the report sheet closes
    std::optional<Confirmation> confirmation;  // while one is open
    bool operator==(const Move&) const = default;
};

}  // namespace DevCleanupModelState

// Everything outside the model that it reads or changes; the application's come from its
// services (AppServices::devCleanup). Pointers are not owned and must outlive the model.
struct DevCleanupModelServices {
    using Scan = std::function<JobOutcome<DevCleanupResult>(const std::string& scope,
                                                            const ScanCancellation& cancellation,
                                                            const DevCleanupScanner::Progress& progress)>;
    using MoveToTrash =
        std::function<DevCleanupReport(const std::vector<DevCleanupItem>& items, const std::string& scope,
                                       const DevCleanupTrashExecutor::Progress& progress)>;

    // The first scope.
    std::string home;
    ActivityTracker* activityTracker = nullptr;
    ToolFileMoves* fileMoves = nullptr;  // none: nobody is told
    // Any thread.
    Scan scan;
    MoveToTrash moveToTrash;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()>)> runInBackground;
};

class DevCleanupModel : public FileMovingTool {
    Q_OBJECT
public:
    static constexpr const char* kActivityTitle = "Developer folders";
    static constexpr const char* kScanError =
        "Tavrik couldn\u2019t read this folder. Check access or choose another folder.";
    // The name under which the model's moves are flagged in ToolFileMoves.
    static constexpr const char* kToolName = "devCleanup";

    // Idle, without a result, with the home folder as scope; starts no search (the window does).
    explicit DevCleanupModel(DevCleanupModelServices services, QObject* parent = nullptr);
    // A running search is stopped; a running move is left to finish unseen and its flag cleared.
    ~DevCleanupModel() override;

    // --- Published state (main thread)
    const DevCleanupModelState::Scan& scanState() const { return *scan_; }
    const DevCleanupModelState::Selection& selection() const { return *selection_; }
    const DevCleanupModelState::Move& move() const { return *move_; }

    // --- Searching
    // Searches the scope; a running search is cancelled and its outcome dropped. Clears the
    // result and the selection. Nothing while moving.
    void scan();
    // Stops the running search (if any) and marks the last search as stopped; the result stays.
    void stop();
    // Makes `folder` (standardized) the scope and searches it, also when it is the scope already.
    void setScope(const std::string& folder);
    // Stops a running search, as at quit; a move runs to its end (quit waits for it).
    void stopBackgroundWork();

    // --- Selection
    // The result's items (in its order) that are selected and measured completely.
    std::vector<DevCleanupItem> selectedItems() const;
    // The result's bytes of the selected paths; 0 without a result.
    int64_t selectedBytes() const;
    // Adds the given paths of selectable items.
    void selectPaths(const std::set<std::string>& paths);
    // Of the given paths, the selectable ones as a group: all deselected when all are selected,
    // otherwise all selected. Selected paths outside the group stay.
    void togglePaths(const std::set<std::string>& paths);
    // Deselects a selected path; selects one only when it is a selectable item's.
    void toggle(const std::string& path);
    // The window's "Clear selection".
    void clearSelection();

    // --- The move
    // A move goes in two steps, as in every tool that moves files (MoveSheetPresenting).
    // `askToMoveSelected` opens its confirmation, which binds the selected folders as they are
    // now; `confirmMove` moves exactly those through the verifying executor, whatever the
    // selection became since. While a confirmation is open the model starts nothing else
    // (searching and choosing a scope are refused) until it is confirmed or `cancelMove` closes
    // it; it goes with the result when files change elsewhere. Asking does nothing while
    // selecting is refused, a confirmation is open or nothing is selected; confirming does
    // nothing while a search or a move runs.
    void askToMoveSelected();
    // The open confirmation, if any.
    const std::optional<DevCleanupModelState::Confirmation>& confirmation() const { return move_->confirmation; }
    void confirmMove();
    void cancelMove();
    // Both steps at once.
    void moveSelectedToTrash();
    // The report sheet closed.
    void dismissReport();

    // --- FileMovingTool
    AfterMove::Mover mover() const override { return AfterMove::Mover::devCleanup; }
    bool isMoving() const override { return move_->isMoving; }
    // Files changed elsewhere: forgets the result, the selection, an open confirmation and a
    // running search, and starts none. Nothing while moving (the move publishes its own pruned result).
    void invalidateAfterExternalChanges() override;

signals:
    void scanStateChanged();
    void selectionChanged();
    void moveChanged();
    // Once per step that changed anything, after the signals of the slices it changed.
    void stateChanged();

private:
    using Hop = MainThreadHop<DevCleanupModel>;
    using Job = BackgroundJob<DevCleanupModel>;
    using Step = ModelTransaction::Scope;

    // Whether selecting and moving are refused now.
    bool selectionLocked() const;
    bool isSelectable(const std::string& path) const;
    void setMoving(bool moving);
    void announceMove();

    void applyScanProgress(DevCleanupScanPhase phase, const std::string& text, int64_t first, int64_t second);
    void completeScan(JobOutcome<DevCleanupResult> outcome);
    void applyMoveProgress(int64_t done, const DevCleanupMovePhase& phase);
    void completeMove(const std::shared_ptr<const DevCleanupResult>& copy, const DevCleanupReport& report);

    DevCleanupModelServices services_;

    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<DevCleanupModelState::Scan> scan_{transaction_, [this] { emit scanStateChanged(); }};
    StateSlice<DevCleanupModelState::Selection> selection_{transaction_, [this] { emit selectionChanged(); }};
    StateSlice<DevCleanupModelState::Move> move_{transaction_, [this] { announceMove(); }};
    // What movingChanged last announced.
    bool announcedMoving_ = false;

    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    Job scanJob_{hop_};
    Job moveJob_{hop_};
};
