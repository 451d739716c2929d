#pragma once
// The application's one central model: the folder being mapped, the finished or restored map
// with its recommendations and selection, the state of a running scan, exploration, cleanup
// and duplicate search, and the notices shown to the user. The application creates exactly
// one; the main window, the menu-bar panel, the tool windows and the first-run guide read its
// state and call its operations, and never change a field other than through the few setters
// marked "main window".
//
// Observing: every published field has a getter and a `<field>Changed()` signal, emitted
// after the value changed and only when it did (trees and snapshots compare by object,
// duplicate results and reports by their identifier, everything else by value);
// `stateChanged()` follows each of them, for views that redraw on any change.
// `snapshotCategoryBytes` and `mapRevision` are plain: read them when `snapshot` or
// `scanPreview` changes.
//
// Threads: the model lives on the main thread and its state changes only there. Long work
// runs through `DiskMapModelServices::runInBackground` and comes back as queued steps
// (MainThreadHop); each step applies its result only while the token captured when the work
// started is still the current one, and drops it silently otherwise. The only state shared
// with background work is a job's ScanCancellation. While any busy flag is set (a scan, an
// exploration, a duplicate search, a cleanup or a move of copies) the model holds one
// process activity.
//
// The operations are split by concern over DiskMapModel*.cpp: start-up, fields and the timer
// here; scanning, completion, saved maps, freshness, exploration, cleanup, duplicates and the daily
// check each in a file of its own.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/BackgroundWorkActivity.h"
#include "App/DiskMapModelServices.h"
#include "App/MainThreadHop.h"
#include "Cleanup/CleanupReport.h"
#include "Persistence/WidgetDigest.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/FullDiskAccess.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanCancellation.h"
#include "Scanning/ScanFolderIdentity.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/VolumeSpace.h"
#include "Tools/Duplicates/DuplicateScanResult.h"
#include "Tools/Duplicates/DuplicateTrashReport.h"

class DiskMapModel : public QObject {
    Q_OBJECT
public:
    using CategoryBytes = std::map<DiskCategory, int64_t>;
    using Token = std::shared_ptr<ScanCancellation>;
    using SnapshotPtr = std::shared_ptr<const ScanSnapshot>;

    // Running counts of the scan in progress.
    struct ScanProgressState {
        std::optional<std::string> folder;  // what the scanner reported last ("Unchanged" for a reuse)
        int64_t folders = 0;
        int64_t files = 0;
        bool operator==(const ScanProgressState&) const = default;
    };

    // The live partial tree of the running scan. Empty: no root, no volume, no files, no bytes.
    struct ScanPreviewState {
        DiskNodePtr root;
        std::optional<VolumeSpace> volume;
        std::vector<LargeFile> largestFiles;
        CategoryBytes categoryBytes;  // of `root`
        // The same tree object (trees never change), volume, files and bytes.
        bool operator==(const ScanPreviewState& other) const;
    };

    // A grouped node whose contents were measured on request.
    struct ExplorationKey {
        std::string path;
        bool isSummary = false;
        std::set<std::string> excludedPaths;
        auto operator<=>(const ExplorationKey&) const = default;
        bool operator==(const ExplorationKey&) const = default;
    };
    struct CachedExploration {
        DiskNodePtr node;
        std::optional<uint64_t> generation;  // scan-session generation it was measured in
    };

    // A saved map made ready off the main thread, to be shown in one step.
    struct PreparedCachedScan {
        SnapshotPtr snapshot;
        CategoryBytes categoryBytes;
        std::vector<Recommendation> recommendations;
        bool needsRefresh = false;
    };

    static constexpr const char* kStartupDiskPath = "/";
    static constexpr const char* kLastScanPathKey = "zembrolLastScanPath";
    static constexpr const char* kRecentFoldersKey = "recentScanFolders";
    static constexpr const char* kDidCompleteOnboardingKey = "zembrolDidCompleteOnboarding";
    static constexpr int kFreshnessIntervalMilliseconds = 30'000;
    static constexpr size_t kRecentFolderLimit = 5;

    // Runs the start-up: marks an interrupted scan stopped in the widget digest, starts the
    // 30-second timer, checks Full Disk Access in the background, loads the recent folders,
    // then scans the "--scan" folder (the startup disk when it names no folder) or, once the
    // first-run guide was completed, restores the map of the last scanned folder.
    explicit DiskMapModel(DiskMapModelServices services = DiskMapModelServices::standard(),
                          QObject* parent = nullptr);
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

    // --- Published state (main thread)
    const std::string& selectedURL() const { return selectedURL_; }
    const std::vector<std::string>& recentFolders() const { return recentFolders_; }
    int64_t scanGeneration() const { return scanGeneration_; }
    const QUuid& volumeRefreshID() const { return volumeRefreshID_; }
    const SnapshotPtr& snapshot() const { return snapshot_; }
    bool isShowingCachedScan() const { return isShowingCachedScan_; }
    bool mapNeedsRefresh() const { return mapNeedsRefresh_; }
    bool isRestoringScan() const { return isRestoringScan_; }
    const ScanPreviewState& scanPreview() const { return scanPreview_; }
    const std::vector<Recommendation>& recommendations() const { return recommendations_; }
    const std::set<std::string>& selectedIDs() const { return selectedIDs_; }
    bool isCleaning() const { return isCleaning_; }
    int64_t cleanupProgress() const { return cleanupProgress_; }
    int64_t cleanupTotal() const { return cleanupTotal_; }
    const QString& cleanupCurrentTitle() const { return cleanupCurrentTitle_; }
    const std::optional<CleanupReport>& cleanupReport() const { return cleanupReport_; }
    bool isScanning() const { return isScanning_; }
    const std::optional<Timestamp>& scanStartedAt() const { return scanStartedAt_; }
    bool wasScanStopped() const { return wasScanStopped_; }
    const std::optional<QString>& scanError() const { return scanError_; }
    const std::optional<QString>& locationNotice() const { return locationNotice_; }
    FullDiskAccessState fullDiskAccess() const { return fullDiskAccess_; }
    const ScanProgressState& scanProgress() const { return scanProgress_; }
    const std::optional<std::string>& exploringPath() const { return exploringPath_; }
    const std::optional<std::string>& exploringName() const { return exploringName_; }
    const std::optional<std::string>& exploringFolder() const { return exploringFolder_; }
    int64_t exploredFolderCount() const { return exploredFolderCount_; }
    int64_t exploredFileCount() const { return exploredFileCount_; }
    const std::optional<DuplicateScanResult>& duplicateResult() const { return duplicateResult_; }
    const std::optional<QString>& duplicateScanError() const { return duplicateScanError_; }
    bool duplicateNeedsRefresh() const { return duplicateNeedsRefresh_; }
    const std::set<std::string>& selectedDuplicatePaths() const { return selectedDuplicatePaths_; }
    bool isMovingDuplicates() const { return isMovingDuplicates_; }
    int64_t duplicateTrashProgress() const { return duplicateTrashProgress_; }
    int64_t duplicateTrashTotal() const { return duplicateTrashTotal_; }
    const std::optional<DuplicateTrashReport>& duplicateTrashReport() const { return duplicateTrashReport_; }
    const std::optional<std::string>& duplicateScopeOverride() const { return duplicateScopeOverride_; }
    const std::optional<DuplicateScanPhase>& duplicatePhase() const { return duplicatePhase_; }
    int64_t duplicateProgress() const { return duplicateProgress_; }
    int64_t duplicateProgressTotal() const { return duplicateProgressTotal_; }
    bool isFindingDuplicates() const { return isFindingDuplicates_; }

    // --- Plain state, read directly by the main window
    const CategoryBytes& snapshotCategoryBytes() const { return snapshotCategoryBytes_; }
    uint64_t mapRevision() const { return mapRevision_; }

    // A scan, an exploration, a duplicate search, a cleanup or a move of copies is running.
    // The daily check does not count.
    bool isDoingBackgroundWork() const;

    // --- Fields the main window writes
    void setVolumeRefreshID(const QUuid& id);
    void setSelectedIDs(std::set<std::string> ids);
    void setScanError(std::optional<QString> message);
    void setLocationNotice(std::optional<QString> notice);
    void setDuplicateScopeOverride(std::optional<std::string> folder);

    // --- Operations (main thread)

    // Scans `folder` (an absolute path). Refuses, with a message in `scanError`, while copies
    // are moved or a cleanup runs, or when the folder is gone or not a folder. Otherwise stops
    // the running scan and the work that depends on the map, advances `scanGeneration` and
    // starts the scanner. `preservingSelection` none selects every safe item of the new map;
    // a list (even empty) keeps its items that still match.
    void scan(const std::string& folder,
              std::optional<std::vector<Recommendation>> preservingSelection = std::nullopt);
    // Stops the running scan; its partial tree stays in `scanPreview`. Idle: nothing happens.
    void cancelScan();
    // Lets the user pick a folder and scans it. Nothing happens while copies are moved or a
    // cleanup runs, or when the user cancels.
    void chooseFolder();
    // Checks Full Disk Access in the background; only the latest check's answer is published.
    void refreshFullDiskAccess();
    // Stops the scan, the exploration, the duplicate search and the daily check, as at quit. A
    // cleanup or a move of copies to the Trash runs to its end.
    void stopBackgroundWork();

    // --- Exploration of grouped items
    // The number of measured nodes the exploration cache keeps.
    static constexpr size_t kExplorationCacheCapacity = 64;
    // Called with the node the main window shows in place of the one it opened; on the main
    // thread, at most once, possibly before `explore` returns.
    using ExplorationCompletion = std::function<void(const DiskNodePtr&)>;
    // Opens `node` (a folder or an "Other" summary): answers at once when it needs no
    // measurement (it has children, 0 bytes, or is an opaque folder, shown childless), from
    // the cache while the mapped folder's session generation is unchanged, and otherwise
    // measures it in the background, stopping any running exploration first. Files and
    // anything while a scan runs are ignored. A failed, stopped or superseded measurement never
    // calls `completion`; a failure or an incomplete measurement leaves its message in
    // `scanError`.
    void explore(const DiskNodePtr& node, ExplorationCompletion completion);
    // Stops the running exploration and clears its progress; the cache is kept.
    void cancelExploration();
    // Marks the map stale (and tells the widget digest) when one of `affectedPaths` is the
    // mapped folder, lies inside it or contains it, compared as written and with links resolved.
    void markMapNeedsRefresh(const std::vector<std::string>& affectedPaths);
    // Stops the running duplicate search and clears its phase and message; the result and the
    // selection are kept.
    void cancelDuplicateScan();
    // Starts the daily check of the startup disk when one is due and the model is idle
    // (`force`: whether due or not).
    void runDailyTrackingNow(bool force);

    // --- Saved maps and recent folders (DiskMapModelSavedMaps.cpp)

    // Opens a folder of the recent list (an absolute path): checks in the background that it
    // still is a folder, then shows its saved map or scans it; a folder that is gone leaves a
    // notice and changes nothing else. Ignored while copies are moved or a cleanup runs.
    void scanRecent(const std::string& path);

    // --- Map freshness and summary export (DiskMapModelFreshness.cpp)

    // Checks in the background whether files under the mapped folder changed since the map
    // was made; only a map with a recorded session generation is checked.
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
    // moves with the activity tracker and scans the mapped folder again. Does nothing while a
    // cleanup, a move of copies or a scan runs, with a saved map or no map on screen, with no
    // safe item selected or when validation fails.
    void cleanSelectedSafeItems();

signals:
    void selectedURLChanged();
    void recentFoldersChanged();
    void scanGenerationChanged();
    void volumeRefreshIDChanged();
    void snapshotChanged();
    void isShowingCachedScanChanged();
    void mapNeedsRefreshChanged();
    void isRestoringScanChanged();
    void scanPreviewChanged();
    void recommendationsChanged();
    void selectedIDsChanged();
    void isCleaningChanged();
    void cleanupProgressChanged();
    void cleanupTotalChanged();
    void cleanupCurrentTitleChanged();
    void cleanupReportChanged();
    void isScanningChanged();
    void scanStartedAtChanged();
    void wasScanStoppedChanged();
    void scanErrorChanged();
    void locationNoticeChanged();
    void fullDiskAccessChanged();
    void scanProgressChanged();
    void exploringPathChanged();
    void exploringNameChanged();
    void exploringFolderChanged();
    void exploredFolderCountChanged();
    void exploredFileCountChanged();
    void duplicateResultChanged();
    void duplicateScanErrorChanged();
    void duplicateNeedsRefreshChanged();
    void selectedDuplicatePathsChanged();
    void isMovingDuplicatesChanged();
    void duplicateTrashProgressChanged();
    void duplicateTrashTotalChanged();
    void duplicateTrashReportChanged();
    void duplicateScopeOverrideChanged();
    void duplicatePhaseChanged();
    void duplicateProgressChanged();
    void duplicateProgressTotalChanged();
    void isFindingDuplicatesChanged();
    // After any of the signals above.
    void stateChanged();

private:
    friend class DiskMapModelTestAccess;
    using Hop = MainThreadHop<DiskMapModel>;

    // The values one scan run carries from its start to its completion.
    struct ScanRun {
        std::string folder;          // standardized, links kept: what is walked, listed and saved
        std::string resolvedFolder;  // links resolved: what the identity checks use
        ScanFolderIdentity startIdentity;
        Token token;
        std::optional<std::vector<Recommendation>> preservedSelection;
    };
    // What the background run prepared for the completion.
    struct ScanResults {
        SnapshotPtr snapshot;
        CategoryBytes categoryBytes;
        std::vector<Recommendation> recommendations;
        std::vector<TrackedDownload> recentDownloads;
        std::optional<uint64_t> flushedGeneration;
        bool changed = false;  // files under the folder changed while it was scanned
    };

    // Start-up (DiskMapModel.cpp)
    void startUp();
    void timerFired();
    // A folder is there (links followed). Any thread.
    static bool isExistingDirectory(const std::string& path);
    // Stops the duplicate search and forgets its result, selection and scope: they belong to
    // the map being replaced.
    void clearDuplicateSearch();

    // Scanning (DiskMapModelScanning.cpp)
    static void runScan(const std::shared_ptr<Hop>& hop, const DiskMapModelServices& services, ScanRun run);
    void applyProgress(const Token& token, ScanProgressState progress);
    void applyPartial(const Token& token, ScanPreviewState preview);
    void failScan(const Token& token);
    void rememberFolder(const std::string& folder);
    void publishWidgetDigest(const ScanSnapshot& snapshot, const std::vector<Recommendation>& recommendations,
                             bool isSavedMap);

    // Completion (DiskMapModelCompletion.cpp)
    void completeScan(const ScanRun& run, const ScanResults& results);
    void discardChangedFolder();

    // Saved maps (DiskMapModelSavedMaps.cpp)
    void openSavedScan(const std::string& folder, bool fromRecentMenu);
    void applyRestore(const QUuid& token, std::optional<PreparedCachedScan> prepared,
                      const std::string& target, const std::string& requested);
    void showCachedScan(const PreparedCachedScan& prepared, const std::string& folder);
    void applyRecentLookup(const QUuid& token, const std::string& path, bool available);

    // Freshness (DiskMapModelFreshness.cpp)
    bool isEligibleForFreshnessCheck() const;
    void applyFreshness(uint64_t mappedGeneration, const std::string& folder,
                        std::optional<uint64_t> flushed);
    void checkMapFreshnessBeforeExport();
    // Marks the map on screen stale, here and in the widget digest.
    void markMapStale();

    // Exploration (DiskMapModelExploration.cpp)
    // The values one measurement carries from its start to its completion step.
    struct ExplorationRun {
        DiskNodePtr node;
        std::string scanRoot;
        std::optional<uint64_t> startGeneration;
        ExplorationKey key;
        Token token;
        ExplorationCompletion completion;
    };
    static ExplorationKey explorationKey(const DiskNode& node);
    static void runExploration(const std::shared_ptr<Hop>& hop, const DiskMapModelServices& services,
                               ExplorationRun run);
    void applyExplorationProgress(const Token& token, std::string folder, int64_t folders, int64_t files);
    void completeExploration(const ExplorationRun& run, std::optional<uint64_t> finishGeneration,
                             JobOutcome<DiskScanner::ExplorationResult> result);
    void rememberExploration(const DiskNodePtr& node, const ExplorationKey& key,
                             std::optional<uint64_t> generation);
    // Forgets the running exploration and clears its progress (its work is over or stopped).
    void endExploration();
    // Stops the running exploration and empties the cache: a new map is coming.
    void clearExplorations();

    // Cleanup (DiskMapModelCleanup.cpp)
    void applyCleanupProgress(const std::string& title, int done, int total);
    void completeCleanup(const CleanupReport& report, const std::map<std::string, int64_t>& sizes,
                         const std::string& folder);

    // Field setters: assign, and signal when the value changed. The busy flags also update
    // the process activity after every assignment.
    void setSelectedURL(std::string value);
    void setRecentFolders(std::vector<std::string> value);
    void setScanGeneration(int64_t value);
    void setSnapshot(SnapshotPtr value);
    void setIsShowingCachedScan(bool value);
    void setMapNeedsRefresh(bool value);
    void setIsRestoringScan(bool value);
    void setScanPreview(ScanPreviewState value);
    void setRecommendations(std::vector<Recommendation> value);
    void setIsCleaning(bool value);
    void setCleanupProgress(int64_t value);
    void setCleanupTotal(int64_t value);
    void setCleanupCurrentTitle(QString value);
    void setCleanupReport(std::optional<CleanupReport> value);
    void setIsScanning(bool value);
    void setScanStartedAt(std::optional<Timestamp> value);
    void setWasScanStopped(bool value);
    void setFullDiskAccess(FullDiskAccessState value);
    void setScanProgress(ScanProgressState value);
    void setExploringPath(std::optional<std::string> value);
    void setExploringName(std::optional<std::string> value);
    void setExploringFolder(std::optional<std::string> value);
    void setExploredFolderCount(int64_t value);
    void setExploredFileCount(int64_t value);
    void setDuplicateResult(std::optional<DuplicateScanResult> value);
    void setDuplicateScanError(std::optional<QString> value);
    void setDuplicateNeedsRefresh(bool value);
    void setSelectedDuplicatePaths(std::set<std::string> value);
    void setIsMovingDuplicates(bool value);
    void setDuplicateTrashProgress(int64_t value);
    void setDuplicateTrashTotal(int64_t value);
    void setDuplicateTrashReport(std::optional<DuplicateTrashReport> value);
    void setDuplicatePhase(std::optional<DuplicateScanPhase> value);
    void setDuplicateProgress(int64_t value);
    void setDuplicateProgressTotal(int64_t value);
    void setIsFindingDuplicates(bool value);
    void updateBackgroundActivity();

    DiskMapModelServices services_;
    std::shared_ptr<Hop> hop_;

    // Published
    std::string selectedURL_ = kStartupDiskPath;
    std::vector<std::string> recentFolders_;
    int64_t scanGeneration_ = 0;
    QUuid volumeRefreshID_ = QUuid::createUuid();
    SnapshotPtr snapshot_;
    bool isShowingCachedScan_ = false;
    bool mapNeedsRefresh_ = false;
    bool isRestoringScan_ = false;
    ScanPreviewState scanPreview_;
    std::vector<Recommendation> recommendations_;
    std::set<std::string> selectedIDs_;
    bool isCleaning_ = false;
    int64_t cleanupProgress_ = 0;
    int64_t cleanupTotal_ = 0;
    QString cleanupCurrentTitle_;
    std::optional<CleanupReport> cleanupReport_;
    bool isScanning_ = false;
    std::optional<Timestamp> scanStartedAt_;
    bool wasScanStopped_ = false;
    std::optional<QString> scanError_;
    std::optional<QString> locationNotice_;
    FullDiskAccessState fullDiskAccess_ = FullDiskAccessState::unavailable;
    ScanProgressState scanProgress_;
    std::optional<std::string> exploringPath_;
    std::optional<std::string> exploringName_;
    std::optional<std::string> exploringFolder_;
    int64_t exploredFolderCount_ = 0;
    int64_t exploredFileCount_ = 0;
    std::optional<DuplicateScanResult> duplicateResult_;
    std::optional<QString> duplicateScanError_;
    bool duplicateNeedsRefresh_ = false;
    std::set<std::string> selectedDuplicatePaths_;
    bool isMovingDuplicates_ = false;
    int64_t duplicateTrashProgress_ = 0;
    int64_t duplicateTrashTotal_ = 0;
    std::optional<DuplicateTrashReport> duplicateTrashReport_;
    std::optional<std::string> duplicateScopeOverride_;
    std::optional<DuplicateScanPhase> duplicatePhase_;
    int64_t duplicateProgress_ = 0;
    int64_t duplicateProgressTotal_ = 0;
    bool isFindingDuplicates_ = false;

    // Plain
    CategoryBytes snapshotCategoryBytes_;
    uint64_t mapRevision_ = 0;
    BackgroundWorkActivity backgroundActivity_;
    Token cancellation_;             // the running scan
    Token dailyCancellation_;        // the running daily check; set exactly while one runs
    Token duplicateCancellation_;    // the running duplicate search
    Token explorationCancellation_;  // the running exploration
    std::optional<QUuid> restoreToken_;
    std::optional<QUuid> recentLookupToken_;
    QUuid fullDiskAccessRefreshToken_ = QUuid::createUuid();
    std::optional<uint64_t> mappedSessionGeneration_;
    QTimer* freshnessTimer_ = nullptr;  // child of the model
    std::map<ExplorationKey, CachedExploration> explorationCache_;
    std::vector<ExplorationKey> explorationCacheOrder_;  // least recently used first
};
