#pragma once
// The application's one central model: the folder being mapped, the finished or restored map
// with its recommendations and selection, the state of a running scan, exploration and
// cleanup, and the notices shown to the user; it owns the duplicate finder's model
// (DuplicatesModel), whose search follows the folder on screen. The application creates exactly
// one; the main window, the menu-bar panel, the tool windows and the first-run guide read its
// state and call its operations, and never change state other than through them (the few
// setters marked "main window" included).
//
// Observing: the state is published as a few slices (DiskMapState): the map on screen, scan
// activity, exploration, cleanup, notices, the environment, and the user's
// selection apart. Each is an immutable value replaced whole, read through its getter and
// announced by its own `<slice>Changed()` signal. Every operation and every step that
// background work hands back is one transaction (ModelTransaction): when it ends, each slice it
// changed is announced once, then `stateChanged()` once. So an observer never sees half a step:
// the map and the recommendations built from it, and the selection made for them, change
// together.
//
// Threads: the model lives on the main thread and its state changes only there. Long work runs
// as BackgroundJobs: a run takes a fresh token, runs through `DiskMapModelServices::
// runInBackground`, and hands its results back as queued steps (MainThreadHop) that apply only
// while the run is still the job's current one, and are dropped silently otherwise. Which work
// refuses to start while other work runs, and what a start stops first, is decided in one place
// (DiskMapJobRules). The only state shared with background work is a run's token. While any
// busy flag is set (a scan, an exploration, a cleanup, or the duplicate finder's search or move
// of copies) the model holds one process activity.
//
// The operations are split by concern over DiskMapModel*.cpp: start-up, slices, jobs and the
// timer here; scanning, completion, saved maps, freshness, exploration, cleanup and the daily
// check each in a file of its own.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DiskMap/BackgroundWorkActivity.h"
#include "DiskMap/DiskMapJobRules.h"
#include "DiskMap/DiskMapModelServices.h"
#include "DiskMap/DiskMapState.h"
#include "DiskMap/ExplorationCache.h"
#include "ModelKit/BackgroundJob.h"
#include "ModelKit/OneReadPerPlace.h"
#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "Persistence/WidgetDigest.h"
#include "Platform/SettingsKeys.h"
#include "Scanning/DiskNode.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanFolderIdentity.h"
#include "Scanning/ScanSnapshot.h"
#include "Tools/Duplicates/DuplicatesModel.h"

class DiskMapModel : public QObject {
    Q_OBJECT
public:
    using CategoryBytes = DiskMapState::CategoryBytes;
    using SnapshotPtr = DiskMapState::SnapshotPtr;
    using ScanProgressState = DiskMapState::ScanProgressState;
    using ScanPreviewState = DiskMapState::ScanPreviewState;

    // A saved map made ready off the main thread, to be shown in one step.
    struct PreparedCachedScan {
        SnapshotPtr snapshot;
        CategoryBytes categoryBytes;
        std::vector<Recommendation> recommendations;
        bool needsRefresh = false;
    };

    static constexpr const char* kStartupDiskPath = "/";
    static constexpr const char* kLastScanPathKey = SettingsKeys::kLastScanPath;
    static constexpr const char* kRecentFoldersKey = SettingsKeys::kRecentFolders;
    static constexpr const char* kDidCompleteOnboardingKey = SettingsKeys::kDidCompleteOnboarding;
    static constexpr int kFreshnessIntervalMilliseconds = 30'000;
    // How long a freshness check of the map on screen may go unanswered (its folder on a mount
    // that stopped answering) before the map counts as changed.
    static constexpr int kFreshnessDeadlineMilliseconds = 10'000;
    static constexpr size_t kRecentFolderLimit = 5;

    // Runs the start-up: marks an interrupted scan stopped in the widget digest, starts the
    // 30-second timer, checks Full Disk Access in the background, loads the recent folders,
    // then asks for the folder the command line asks for (`scanFolderAskedFor`: read off the
    // main thread, scanned when it is a folder; when it is not, or the command line refused
    // what was asked, nothing is mapped and `scanError` says why) or, once the first-run guide
    // was completed, restores the map of the last scanned folder.
    explicit DiskMapModel(DiskMapModelServices services, QObject* parent = nullptr);
    // Stops the timer and a running daily check. A running scan, duplicate search or
    // exploration is left to finish unseen: its results find no model.
    ~DiskMapModel() override;

    // The stored recent folders as the model keeps them: entries that are paths (SettingsPath),
    // begin with "/" and are not "/", in stored order, at most five. Anything else stored gives
    // none.
    static std::vector<std::string> recentFoldersFromSettings(const QVariant& stored);
    // `recent` with `folder` first (moved there when listed), at most five; unchanged for "/".
    static std::vector<std::string> rememberingFolder(const std::vector<std::string>& recent,
                                                      const std::string& folder);
    // The selection of a new map. Without a preserved selection: every safe recommendation.
    // With one (even empty): the new items whose id, kind and set of paths match a preserved
    // item. `droppedSome` tells whether fewer items were kept than were preserved.
    static std::set<std::string> selectionAfterScan(
        const std::vector<Recommendation>& recommendations,
        const std::optional<std::vector<Recommendation>>& preserved, bool& droppedSome);
    // The digest the widget shows for a published map.
    static WidgetDigest widgetDigest(const ScanSnapshot& snapshot,
                                     const std::vector<Recommendation>& recommendations, bool isSavedMap,
                                     const std::string& homeDirectory, int64_t movedToTrashBytes);

    // --- Published state (main thread): the slices, each announced by its own signal
    const DiskMapState::Map& map() const { return *map_; }
    const DiskMapState::ScanActivity& scanActivity() const { return *scanActivity_; }
    const DiskMapState::Exploration& exploration() const { return *exploration_; }
    const DiskMapState::Cleanup& cleanup() const { return *cleanup_; }
    const DiskMapState::Notices& notices() const { return *notices_; }
    const DiskMapState::Selection& selection() const { return *selection_; }
    const DiskMapState::Environment& environment() const { return *environment_; }

    // A scan, an exploration, a duplicate search, a cleanup or a move of copies is running.
    // The daily check does not count.
    bool isDoingBackgroundWork() const;
    // A scan was asked for and its folder is still being read (`scan`, `scanDroppedFolder`,
    // `scanFolderAskedFor`).
    bool isStartingScan() const { return scanStartJob_.isRunning(); }
    // What the command line asked, as the model came to know it: a folder stays `folder` while it
    // is read and once one is found there; a path where none is turns `refused`, with the disk's
    // reason, once read. Changes in a step that also says why in `scanError`.
    const CommandLineFolder& commandLine() const { return commandLine_; }

    // --- Fields the main window writes (each one step)
    void setVolumeRefreshID(const QUuid& id);
    void setSelectedIDs(std::set<std::string> ids);
    void setScanError(std::optional<QString> message);
    void setLocationNotice(std::optional<QString> notice);
    // The cleanup result sheet closed: the report goes.
    void dismissCleanupReport();

    // --- Operations (main thread)

    // Scans `folder` (an absolute path). Refuses, with a message in `scanError`, while copies
    // are moved or a cleanup runs, or when the folder is gone or not a folder. Otherwise stops
    // the running scan and the work that depends on the map, advances `scanGeneration` and
    // starts the scanner. `preservingSelection` none selects every safe item of the new map;
    // a list (even empty) keeps its items that still match.
    // The folder is read off the main thread (it may lie on a mount that does not answer): the
    // refusals for a busy model come at once, the rest in a later step, taken only while no
    // newer request, `cancelScan` or stop came since. Until then a running scan goes on.
    // `answer`, when given, is told on a later turn of the event loop whether the scan started
    // (false: refused, its reason in `scanError`); a request dropped so is never answered.
    using ScanRequestAnswer = std::function<void(bool started)>;
    void scan(const std::string& folder,
              std::optional<std::vector<Recommendation>> preservingSelection = std::nullopt,
              ScanRequestAnswer answer = {});
    // A folder a launch asked for, not yet checked (the command line's, or one a later launch
    // handed over): read off the main thread as `scan` does, with `isRestoringScan` up while the
    // request waits for the answer, so that a mount that does not answer shows as a request
    // waiting. A folder is scanned; anything else is refused with the sentence that says why
    // (CommandLineFolder::refusalText), the map on screen kept. A busy model refuses at once, as
    // `scan`; a newer request or a stop drops it.
    void scanFolderAskedFor(const std::string& path);
    // A folder dropped on a window: scanned as `scan` does when a folder is there (a link to one
    // included), otherwise `notAFolder` goes to `scanError`. Read off the main thread as `scan`.
    void scanDroppedFolder(const std::string& path, const QString& notAFolder);
    // Stops the running scan; its partial tree stays in `scanPreview`. Idle: nothing happens to
    // the state. A scan whose folder is still being read never starts.
    void cancelScan();
    // Lets the user pick a folder and scans it. Nothing happens while copies are moved or a
    // cleanup runs, or when the user cancels.
    void chooseFolder();
    // Checks Full Disk Access in the background; only the latest check's answer is published.
    void refreshFullDiskAccess();
    // Stops the scan, the exploration, the duplicate search and the daily check, as at quit. A
    // cleanup or a move of copies to the Trash runs to its end.
    void stopBackgroundWork();
    // Stops a running daily check (its result is dropped) and tells the tracker that no check
    // runs, also when none ran.
    void cancelDailyTracking();

    // --- Exploration of grouped items
    // Called with the node the main window shows in place of the one it opened; on the main
    // thread, at most once, possibly before `explore` returns.
    using ExplorationCompletion = std::function<void(const DiskNodePtr&)>;
    // Opens `node` (a folder or an "Other" summary): answers at once when it needs no
    // measurement (it has children, 0 bytes, or is an opaque folder, shown childless), from the
    // cache of the last 64 measured nodes while the mapped folder's session generation is
    // unchanged, and otherwise measures it in the background, stopping any running exploration
    // first. Files and anything while a scan runs are ignored. A failed, stopped or superseded measurement
    // never calls `completion`; a failure or an incomplete measurement leaves its message in `scanError`.
    void explore(const DiskNodePtr& node, ExplorationCompletion completion);
    // Stops the running exploration and clears its progress; the cache is kept.
    void cancelExploration();
    // Marks the map stale (and tells the widget digest) when one of `affectedPaths` is the
    // mapped folder, lies inside it or contains it, compared as written and with links resolved.
    void markMapNeedsRefresh(const std::vector<std::string>& affectedPaths);
    // Starts the daily check of the startup disk when one is due and the model is idle
    // (`force`: whether due or not): no scan, restore, cleanup, move of copies or other check
    // runs. The check scans "/" in the background, collects the recent downloads and hands both
    // to the activity tracker; it changes nothing on screen.
    void runDailyTrackingNow(bool force);
    // Collects the recent downloads again in the background and hands them to the activity
    // tracker; a list that arrives after a newer one is dropped by the tracker.
    void refreshRecentDownloads();

    // --- Saved maps and recent folders (DiskMapModelSavedMaps.cpp)

    // Opens a folder of the recent list (an absolute path): checks in the background that it
    // still is a folder, then shows its saved map or scans it; a folder that is gone leaves a
    // notice and changes nothing else. Ignored while copies are moved or a cleanup runs.
    void scanRecent(const std::string& path);

    // --- Map freshness and summary export (DiskMapModelFreshness.cpp)

    // Checks in the background whether files under the mapped folder changed since the map
    // was made; only a map with a recorded session generation is checked. A check that has not
    // answered after kFreshnessDeadlineMilliseconds (its folder on a share that stopped
    // answering) marks the map changed; the checks of a map elsewhere go on meanwhile.
    void refreshMapFreshness();
    // A finished or restored map, or a partial tree of a scan, is there to report.
    bool canExportSummary() const;
    // The plain-text report of the map (or of the partial tree) after a freshness check.
    std::optional<std::string> summaryText();
    // Asks for a file through the save panel and writes the report there; failures go to
    // `scanError`. Nothing happens without a report or a panel, or when the user cancels.
    void saveSummary();
    // Puts the report on the clipboard; whether there was a report and the clipboard took it.
    bool copySummary();

    static constexpr const char* kStaleReportStatus =
        "Files changed after this map was made; sizes and suggestions may be outdated.";
    static constexpr const char* kSavedMapReportStatus =
        "Saved map from an earlier scan; scan again for current sizes.";
    static constexpr const char* kCompleteReportStatus = "Scan complete.";

    // --- Duplicate finder
    // The duplicate finder's model: it searches the folder on screen, and a new map ends its
    // search; while it searches or moves copies, scans and cleanups wait.
    DuplicatesModel& duplicateFinder() { return duplicates_; }
    const DuplicatesModel& duplicateFinder() const { return duplicates_; }
    // The home folder the model searches for a map of the startup disk.
    const std::string& homeDirectory() const { return services_.homeDirectory; }

    // --- Cleanup (DiskMapModelCleanup.cpp)

    // The action texts that validation builds its messages from.
    static constexpr const char* kCopyingCleanupCommands = "copying cleanup commands";
    static constexpr const char* kCleaningSelectedItems = "cleaning selected items";

    // The recommendations whose id is selected, in list order.
    std::vector<Recommendation> selectedRecommendations() const;
    // Whether the safe items among `items` may be acted on: the map is a finished scan on
    // screen and every safe item still matches the current recommendation with its id and its
    // folders are still the ones measured. Otherwise publishes "Scan again before <action>." or,
    // marking the map stale, "A cleanup location changed. Scan again before <action>." in
    // `scanError` and returns false. Review items alone always pass.
    bool validateCleanupItems(const std::vector<Recommendation>& items, const QString& action);
    // Validates the selection and puts the cleanup script of every selected item on the
    // clipboard; whether the clipboard took it.
    bool copyScript();
    // Cleans the selected safe items in the background, publishes the report, records the
    // moves with the activity tracker and scans the mapped folder again. Does nothing with no
    // safe item selected; refuses, with its reason in `scanError`, while a cleanup, a move of
    // copies or a scan runs, with a saved map or no map on screen, or when validation fails.
    void cleanSelectedSafeItems();
    // Cleans the safe items of `confirmed` (what the user confirmed, not a later read of the
    // selection) as above. A refusal with a safe item to clean publishes its reason in
    // `scanError`: a busy model, a saved map or no map, or a location that changed.
    void cleanSafeItems(const std::vector<Recommendation>& confirmed);

signals:
    void mapChanged();
    void scanActivityChanged();
    void explorationChanged();
    void cleanupChanged();
    void noticesChanged();
    void selectionChanged();
    void environmentChanged();
    // Once per step that changed anything, after the signals of the slices it changed; also
    // after every step of the duplicate finder's model.
    void stateChanged();

private:
    using Hop = MainThreadHop<DiskMapModel>;
    using Job = BackgroundJob<DiskMapModel>;
    using Step = ModelTransaction::Scope;

    // The values one scan run carries from its start to its completion.
    struct ScanRun {
        std::string folder;          // standardized, links kept: what is walked, listed and saved
        std::string resolvedFolder;  // links resolved: what the identity checks use
        ScanFolderIdentity startIdentity;
        std::optional<std::vector<Recommendation>> preservedSelection;
    };
    // What the background run prepared for the completion.
    struct ScanResults {
        SnapshotPtr snapshot;
        CategoryBytes categoryBytes;
        std::vector<Recommendation> recommendations;
        CollectedDownloads recentDownloads;
        std::optional<uint64_t> flushedGeneration;
        std::optional<WatchCoverage> watchCoverage;
        bool changed = false;  // files under the folder changed while it was scanned
        // The folder as the run left it: with links resolved, and that folder's identity.
        std::string resolvedFolderAtEnd;
        std::optional<ScanFolderIdentity> identityAtEnd;
        // The scanner measured another folder than the one whose identity the run started with
        // (swapped in under the path before the scanner opened it).
        bool walkedAnotherFolder = false;
    };

    // Start-up, jobs and busy flags (DiskMapModel.cpp)
    void startUp();
    void timerFired();
    // The kinds of work that read the place a folder leads to (see `placeReads_`).
    enum class PlaceRead { scanFolder, recentFolder, restore, freshness };
    // Stops the current run of `job` and starts `work` as its new run through the bound on reads
    // of the place `folder` leads to: behind a read of that place under way, it waits (in place
    // of the run of `job` that waited there). False when no thread could be had.
    bool startAtPlace(Job& job, PlaceRead kind, const std::string& folder, std::function<void(const Job::Run&)> work);
    DiskMapJobRules::Busy busy() const;
    // Whether `work` must not start now; publishes the refusal's message, if it has one.
    bool refuses(DiskMapJobRules::Work work);
    // Stops what a start of `work` stops first.
    void stopBefore(DiskMapJobRules::Work work);
    void stop(DiskMapJobRules::Stop what);
    // The busy flags. Every assignment is followed at once by the process activity's update.
    void setScanning(bool value);
    void setExploringPath(std::optional<std::string> path);
    void setCleaning(bool value);
    template <typename Slice, typename Value>
    void setBusyFlag(StateSlice<Slice>& slice, Value Slice::*flag, Value value) {
        slice.edit().*flag = std::move(value);
        updateBackgroundActivity();
    }
    void updateBackgroundActivity();

    // Scanning (DiskMapModelScanning.cpp)
    // What to do with a folder once it was read: called on the main thread with the folder and
    // its facts, in a step of its own.
    using ScanFolderAnswer =
        std::function<void(DiskMapModel& model, const std::string& folder, const ScanFolderFacts& facts)>;
    // The first steps of a scan request, which a busy model refuses: the recent-folder check and
    // the restore go, the location notice clears, and Full Disk Access is checked again.
    bool acceptScanRequest();
    void refuseUnavailableFolder(const std::string& folder);
    // `scanFolderAskedFor`; `atLaunch`: the command line's own folder, whose refusal the model's
    // `commandLine` takes.
    void scanAskedFolder(const std::string& path, bool atLaunch);
    // The asked folder's request stops waiting (answered, or dropped by a newer request or a stop).
    void endAskedFolderWait();
    // Reads `folder` off the main thread and hands the facts to `answer`, unless a newer request
    // or a stop came since. A read waits while an earlier one on the same mount has not returned.
    // False when no thread could be had for it: the request is refused, and the notice says so.
    bool checkScanFolder(const std::string& folder, ScanFolderAnswer answer);
    // Says that work could not start for want of a thread.
    void refuseForWantOfThread();
    // Starts the scan of `folder`, read as `facts` (a folder is there), unless work that began
    // meanwhile refuses it or the folder cannot be identified; whether it started.
    bool startCheckedScan(const std::string& folder, const ScanFolderFacts& facts,
                          std::optional<std::vector<Recommendation>> preservingSelection);
    // Tells `answer` (when given) on the next turn whether the scan started.
    void tell(const ScanRequestAnswer& answer, bool started);
    // `scan` of `folder` (standardized) as one step, with its facts read off the main thread by
    // the background work that asks for the scan (a cleanup's, a restore's).
    void scanReadFolder(const std::string& folder, const ScanFolderFacts& facts);
    static void runScan(const Job::Run& job, const DiskMapModelServices& services, ScanRun run);
    void applyProgress(ScanProgressState progress);
    void applyPartial(ScanPreviewState preview);
    // The scan run is over: forgets it and clears the running state.
    void endScanRun();
    // The run ended without a map: the partial tree goes, `message` goes to `scanError` and the
    // widget digest asks for attention.
    void failScan(const QString& message);
    void rememberFolder(const std::string& folder);
    void publishWidgetDigest(const ScanSnapshot& snapshot, const std::vector<Recommendation>& recommendations,
                             bool isSavedMap);
    // Empties the map on screen for the map that comes next.
    void clearMap();

    // Completion (DiskMapModelCompletion.cpp)
    void completeScan(const ScanRun& run, const ScanResults& results);

    // Saved maps (DiskMapModelSavedMaps.cpp)
    void openSavedScan(const std::string& folder, bool fromRecentMenu);
    // `facts`: of `target`, read when it has no saved map and is to be scanned.
    void applyRestore(std::optional<PreparedCachedScan> prepared, const ScanFolderFacts& facts,
                      const std::string& target, const std::string& requested);
    // A restore that found no saved map and came back while a scan request's folder was being
    // read: the restore's scan of its folder waits for that request to be settled, and starts
    // only if the request started no scan.
    struct DeferredRestore {
        ScanFolderFacts facts;
        std::string target;
        std::string requested;
    };
    void applyDeferredRestore();
    void showCachedScan(const PreparedCachedScan& prepared, const std::string& folder);
    void applyRecentLookup(const std::string& path, bool available);
    // Forgets the restore in flight, if any (one waiting for a scan request too), and ends the
    // loading state unless an asked folder's request still shows it.
    void dropRestore();
    // Ends the loading state, unless an asked folder's request still shows it.
    void endRestoringState();

    // Freshness (DiskMapModelFreshness.cpp)
    bool isEligibleForFreshnessCheck() const;
    void applyFreshness(uint64_t mappedGeneration, const std::string& folder,
                        std::optional<uint64_t> flushed);
    void checkMapFreshnessBeforeExport();
    // The check of the map on screen has not answered in time: the map counts as changed.
    void freshnessCheckOverdue();
    // Marks the map on screen stale, here and in the widget digest.
    void markMapStale();

    // Exploration (DiskMapModelExploration.cpp)
    // The values one measurement carries from its start to its completion step.
    struct ExplorationRun {
        DiskNodePtr node;
        std::string scanRoot;
        std::optional<uint64_t> startGeneration;
        ExplorationKey key;
        ExplorationCompletion completion;
    };
    static void runExploration(const Job::Run& job, const DiskMapModelServices& services, ExplorationRun run);
    void applyExplorationProgress(std::string folder, int64_t folders, int64_t files);
    void completeExploration(const ExplorationRun& run, std::optional<uint64_t> finishGeneration,
                             const JobOutcome<DiskScanner::ExplorationResult>& result);
    // Forgets the running exploration and clears its progress (its work is over or stopped).
    void endExploration();
    // Stops the running exploration and empties the cache: a new map is coming.
    void clearExplorations();

    // Cleanup (DiskMapModelCleanup.cpp)
    void applyCleanupProgress(const std::string& title, int done, int total);
    // `facts`: of `folder`, scanned again, read after the cleanup.
    void completeCleanup(const CleanupReport& report, const std::map<std::string, int64_t>& sizes,
                         const ScanFolderFacts& facts, const std::string& folder);

    // Daily check and recent downloads (DiskMapModelDailyCheck.cpp)
    // Lists the recent downloads with their listing sequence. Any thread.
    static CollectedDownloads collectRecentDownloads(const DiskMapModelServices& services);
    void completeDailyCheck(std::optional<ScanSnapshot> snapshot, CollectedDownloads downloads);

    DiskMapModelServices services_;

    // Published, in the order their changes are announced.
    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<DiskMapState::Map> map_{transaction_, [this] { emit mapChanged(); }};
    StateSlice<DiskMapState::ScanActivity> scanActivity_{transaction_,
                                                         [this] { emit scanActivityChanged(); }};
    StateSlice<DiskMapState::Exploration> exploration_{transaction_, [this] { emit explorationChanged(); }};
    StateSlice<DiskMapState::Cleanup> cleanup_{transaction_, [this] { emit cleanupChanged(); }};
    StateSlice<DiskMapState::Notices> notices_{transaction_, [this] { emit noticesChanged(); }};
    StateSlice<DiskMapState::Selection> selection_{transaction_, [this] { emit selectionChanged(); }};
    StateSlice<DiskMapState::Environment> environment_{transaction_, [this] { emit environmentChanged(); }};

    // Background work, one job per kind; a job's current run holds the token of the work that
    // runs: the reading of a folder a scan was asked for, the scan, the daily check (running
    // exactly while its job has a run), the exploration, the cleanup, the saved-map restore, the
    // recent-folder check and the latest Full Disk Access check.
    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    Job scanStartJob_{hop_};
    Job scanJob_{hop_};
    Job dailyCheckJob_{hop_};
    Job explorationJob_{hop_};
    Job cleanupJob_{hop_};
    Job restoreJob_{hop_};
    Job recentLookupJob_{hop_};
    Job accessCheckJob_{hop_};
    Job freshnessJob_{hop_};
    // What reads the place a folder leads to (the mount reached through its links): the reads of
    // `scanStartJob_`, `recentLookupJob_`, `restoreJob_` and `freshnessJob_`, one at a time per
    // place, so that a place that does not answer holds one thread whatever is asked of it, and
    // holds up nothing elsewhere. The checks of `accessCheckJob_` one at a time.
    OneReadPerPlace placeReads_;
    OneReadPerPlace accessChecks_;
    // The map whose freshness check has not answered yet, and the deadline of that check.
    SnapshotPtr freshnessCheckedMap_;
    QTimer* freshnessDeadline_ = nullptr;  // child of the model
    std::optional<DeferredRestore> deferredRestore_;

    BackgroundWorkActivity backgroundActivity_;
    QTimer* freshnessTimer_ = nullptr;  // child of the model
    CommandLineFolder commandLine_;
    // The scan request being read is an asked folder's, shown as waiting by `isRestoringScan`.
    bool waitingForAskedFolder_ = false;
    ExplorationCache explorationCache_;
    // After the services it is made from, and destroyed before the jobs and slices it calls into.
    DuplicatesModel duplicates_{duplicatesServices()};
    // What the duplicate finder is handed: the engines, and the map it follows.
    DuplicatesModelServices duplicatesServices();
};
