#pragma once
// The model behind the AI storage window: the last scan's snapshot, the progress of a running
// scan, the folders the user tracks, the cleanup selection, and the progress and report of a
// move to the Trash. The main window keeps one for its life, so results, selections and running
// work survive closing the tool window.
//
// Observing: the state is published as four slices, each an immutable value replaced whole and
// announced by its own signal once per step (ModelTransaction): the scan, the tracked folders,
// the selection and the move. The derived values (cleanable and selected locations, the
// selected bytes) are recomputed on every read.
//
// Rules between the activities (idle, scanning, moving; at most one at a time):
//
//   operation                                   refused while
//   scan(), invalidateAfterExternalChanges()    moving
//   stop(), setSelectedCleanupPaths()           never
//   selectCleanableLocations(), toggleCleanup() scanning, moving, or a move left sizes stale
//   askToMoveSelected(), moveSelectedToTrash()  the same, confirming, or without a snapshot
//   confirmMove()                               scanning, moving, or no confirmation open
//   scan(), tracked-folder changes              moving, confirming
//
// An open confirmation keeps the snapshot it listed from (nothing rescans or changes the tracked
// folders meanwhile) and moves exactly what it listed; the selection stays free.
//
// Threads: the model and its state live on the main thread. A scan and a move run as
// BackgroundJobs off the main thread and hand their progress and results back as queued steps:
// a scan's steps apply only while it is still the current scan (every scan(), stop() and
// invalidation makes a new one current), a move's while the model exists. Progress counts never
// go back. While a move runs the model sets its flag in ToolFileMoves, by which the disk map
// model refuses a scan.
//
// Tracked folders are kept in the user defaults under "tavrikAIStorageCustomLocations", a binary
// property list array, written at every change (an empty array once the last one goes). An
// element this version cannot decode is written back unchanged and still protects its folder.

#include <QObject>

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
#include "Platform/SettingsKeys.h"
#include "Scanning/ScanCancellation.h"
#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AIStorage/AIStorageCustomLocation.h"
#include "Tools/AIStorage/AIStorageRecords.h"
#include "Tools/AIStorage/AIStorageScanner.h"

class ActivityTracker;
class SettingsStore;
class ToolFileMoves;

namespace AIStorageModelState {

struct Scan {
    // The last completed scan, pruned after a move; shared, compared by object.
    std::shared_ptr<const AIStorageSnapshot> snapshot;
    bool isScanning = false;
    std::string currentTool;  // "Finding AI storage", then the tool being measured
    int64_t completedLocations = 0;
    int64_t locationCount = 0;
    int64_t checkedEntries = 0;
    bool wasStopped = false;  // the user stopped the last scan
    // Why the last scan asked for could not start (no thread could be had); none once one starts.
    std::optional<std::string> refusal;
    bool operator==(const Scan&) const = default;
};

struct Tracked {
    std::vector<AIStorageCustomLocation> customLocations;  // in stored order, paths unique
    bool operator==(const Tracked&) const = default;
};

struct Selection {
    // Paths chosen for the Trash; a path whose location stopped being cleanable has no effect.
    std::set<std::string> selectedCleanupPaths;
    bool operator==(const Selection&) const = default;
};

// An open confirmation of a move: the locations it lists, of the snapshot it listed them from.
using Confirmation = MoveConfirmation<AIStorageSnapshot, AIStorageLocation>;

struct Move {
    bool isMoving = false;
    int64_t moveProgress = 0;  // locations finished in the running (or last) move
    int64_t moveTotal = 0;
    AIStorageCleanupPhase movePhase;
    // A move changed the disk since the last scan: selecting and moving wait for a new scan.
    bool needsRefreshAfterMove = false;
    std::optional<AIStorageCleanupReport> cleanupReport;  // of the last move, until dismissed
    std::optional<Confirmation> confirmation;             // while one is open
    bool operator==(const Move&) const = default;
};

}  // namespace AIStorageModelState

// Everything outside the model that it reads or changes; the application's come from its
// services (AppServices::aiStorage). Pointers are not owned and must outlive the model.
struct AIStorageModelServices {
    using Scan = std::function<JobOutcome<AIStorageSnapshot>(
        const std::vector<AIStorageCustomLocation>& customLocations, const ScanCancellation& cancellation,
        const AIStorageProgress& progress)>;
    using MoveToTrash = std::function<AIStorageCleanupReport(
        const std::vector<AIStorageLocation>& locations, const std::vector<std::string>& protectedPaths,
        const AIStorageCleanupExecutor::Progress& progress)>;

    SettingsStore* settings = nullptr;
    ActivityTracker* activityTracker = nullptr;
    ToolFileMoves* fileMoves = nullptr;  // none: nobody is told
    // The table locations that may ever be moved (the approved list for the user's home).
    std::set<std::string> approvedCleanupPaths;
    // Any thread.
    Scan scan;
    MoveToTrash moveToTrash;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()>)> runInBackground;
};

class AIStorageModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCustomLocationsKey = SettingsKeys::kAIStorageCustomLocations;
    static constexpr const char* kActivityTitle = "AI storage";
    static constexpr const char* kFindingStorage = "Finding AI storage";
    // The name under which the model's moves are flagged in ToolFileMoves.
    static constexpr const char* kToolName = "aiStorage";

    // Loads the tracked folders; starts no scan (the window does).
    explicit AIStorageModel(AIStorageModelServices services, QObject* parent = nullptr);
    // A running scan or move is left to finish unseen; a move's flag is cleared.
    ~AIStorageModel() override;

    // --- Published state (main thread)
    const AIStorageModelState::Scan& scanState() const { return *scan_; }
    const AIStorageModelState::Tracked& tracked() const { return *tracked_; }
    const AIStorageModelState::Selection& selection() const { return *selection_; }
    const AIStorageModelState::Move& move() const { return *move_; }

    // --- Scanning
    // Measures every known location and tracked folder; a running scan is stopped first. The
    // previous snapshot stays on screen meanwhile. Nothing while moving.
    void scan();
    // Stops the running scan (if any) and marks the result as stopped; the snapshot stays.
    void stop();
    // Files changed elsewhere in the application: forgets the snapshot, the selection, an open
    // confirmation and a running scan. Nothing while moving (the move publishes its own result).
    void invalidateAfterExternalChanges();

    // --- Cleanup selection and the move
    // The snapshot's locations that pass the cleanup test, in group and location order.
    std::vector<AIStorageLocation> cleanableLocations() const;
    // Approved for in-app cleanup (by the record and the approved list), tracked folders aside.
    bool isApprovedCleanupLocation(const AIStorageLocation& location) const;
    // Approved for in-app cleanup and clear of every tracked folder.
    bool canSelectForCleanup(const AIStorageLocation& location) const;
    // A tracked folder lies at, inside or around the location (as stored or with links resolved).
    bool overlapsTrackedFolder(const AIStorageLocation& location) const;
    std::vector<AIStorageLocation> selectedCleanupLocations() const;
    int64_t selectedCleanupBytes() const;
    // Without `paths`: selects every cleanable location. With them: adds those among them.
    void selectCleanableLocations(const std::optional<std::set<std::string>>& paths = std::nullopt);
    // Deselects a selected path; selects one only when it is a cleanable location's.
    void toggleCleanup(const std::string& path);
    // The cleanup bar empties the selection directly.
    void setSelectedCleanupPaths(std::set<std::string> paths);
    // A move goes in two steps, as in every tool that moves files (MoveSheetPresenting).
    // `askToMoveSelected` opens its confirmation, which binds the selected locations as they are
    // now; `confirmMove` moves exactly those through the verifying executor, whatever the
    // selection became since. While a confirmation is open the model starts nothing else until it
    // is confirmed or `cancelMove` closes it; it goes with the snapshot when files change
    // elsewhere.
    void askToMoveSelected();
    // The open confirmation, if any.
    const std::optional<AIStorageModelState::Confirmation>& confirmation() const { return move_->confirmation; }
    void confirmMove();
    void cancelMove();
    // Both steps at once.
    void moveSelectedToTrash();
    // The report sheet closed.
    void dismissCleanupReport();

    // --- Tracked folders (each refused, false, while moving)
    // Adds an existing folder (not "/", not already tracked, nor a link to one) and rescans.
    bool addCustomLocation(const std::string& folder, AIStorageToolID tool, AIStorageKind kind);
    // Points the tracked folder stored at `storedPath` at `folder`, keeping its tool and kind.
    bool replaceCustomLocation(const std::string& storedPath, const std::string& folder);
    // Gives the tracked folder stored at `storedPath` another tool and kind.
    bool updateCustomLocation(const std::string& storedPath, AIStorageToolID tool, AIStorageKind kind);
    // Stops tracking every folder stored at `storedPath` and rescans (also when none matched).
    void removeCustomLocation(const std::string& storedPath);

signals:
    void scanStateChanged();
    void trackedChanged();
    void selectionChanged();
    void moveChanged();
    // Once per step that changed anything, after the signals of the slices it changed.
    void stateChanged();

private:
    using Hop = MainThreadHop<AIStorageModel>;
    using Job = BackgroundJob<AIStorageModel>;
    using Step = ModelTransaction::Scope;

    void loadCustomLocations();
    void saveCustomLocations();
    void refreshTrackedPaths();
    // Whether selecting and moving are refused now.
    bool selectionLocked() const;
    void setMoving(bool moving);

    void applyScanProgress(const std::string& tool, int64_t completed, int64_t count, int64_t entries);
    void completeScan(JobOutcome<AIStorageSnapshot> outcome);
    void applyMoveProgress(int64_t done, const AIStorageCleanupPhase& phase);
    void completeMove(const std::shared_ptr<const AIStorageSnapshot>& copy, const AIStorageCleanupReport& report);

    AIStorageModelServices services_;

    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<AIStorageModelState::Scan> scan_{transaction_, [this] { emit scanStateChanged(); }};
    StateSlice<AIStorageModelState::Tracked> tracked_{transaction_, [this] { emit trackedChanged(); }};
    StateSlice<AIStorageModelState::Selection> selection_{transaction_, [this] { emit selectionChanged(); }};
    StateSlice<AIStorageModelState::Move> move_{transaction_, [this] { emit moveChanged(); }};

    // Every tracked folder as stored (standardized) and with its links resolved, and the same for
    // the stored elements this version cannot decode.
    std::set<std::string> trackedPaths_;
    // Stored elements that did not decode, written back unchanged, and the paths they name.
    std::vector<std::string> undecodedElements_;
    std::vector<std::string> undecodedPaths_;

    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    Job scanJob_{hop_};
    Job moveJob_{hop_};
};
