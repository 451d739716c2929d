#pragma once
// The main window's own state and rules, without a widget: the layout flags kept in the
// settings, the explorer's search, categories and folder trails, the sheets and their arguments,
// the copy and completion feedback, the live capacity of the mapped volume, and the values the
// window derives from the disk map model through the three caches. The window's widgets read
// the slices below, call the operations, and present what the state says; tests drive it against
// a real DiskMapModel.
//
// Lifecycle: the window calls `appear` when it is shown and `disappear` when it goes. While it
// is shown the state follows the model (a new scan generation resets the transient state, a
// scan's end shows the completion notice, and the ToolCoordinator keeps the tools and the map
// consistent) and reads the capacity of the mapped folder's volume at once and then every 30
// seconds, off the main thread, keeping a reading only while that folder is still the mapped
// one. Changes before `appear` are not reacted to: the state starts from what it finds.
//
// Publishing: as the models do, the state is a few slices announced once per step (Layout,
// Explorer, Sheets, Feedback), then `stateChanged`. What only the pointer and the keyboard focus
// change lives apart, announced by signals of its own so it redraws only the views that show
// it: the node under the pointer in `mapHover`, the hovered match and legend category, the
// search field's focus and the pointer over the top bar's location in `pointer` (announced as
// it changes, not with a step's slices).
//
// Main thread only.

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DiskMap/ExplorerSearchCache.h"
#include "DiskMap/FocusedCategoryTotalsCache.h"
#include "ModelKit/MainThreadHop.h"
#include "MainWindow/MapHoverState.h"
#include "ModelKit/ModelTransaction.h"
#include "DiskMap/RecommendationTotalsCache.h"
#include "Tools/TavrikTool.h"
#include "MainWindow/ExplorerRules.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/RecommendationPanelRules.h"
#include "MainWindow/ToolCoordinator.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/VolumeSpace.h"

class DiskMapModel;
class FileMovingTool;
class SettingsStore;
class ToolNavigation;

namespace MainWindowSlices {

// How the window is laid out. The three flags kept in the settings start from their stored values.
struct Layout {
    bool cleanupMode = false;
    bool listMode = false;
    bool orbitMode = true;
    bool recommendationsVisible = true;
    std::optional<std::string> recommendationJumpTarget;  // "safe" or "review", until the sidebar takes it
    bool safeRecommendationsExpanded = true;
    bool reviewRecommendationsExpanded = true;
    bool largestFilesExpanded = true;
    bool operator==(const Layout&) const = default;
};

// The explorer: search, categories, folder trails and the sidebar hovers the map spotlights.
struct Explorer {
    QString explorerSearch;  // as typed
    std::optional<DiskCategory> selectedCategory;
    std::vector<DiskNodePtr> focusTrail;    // folders entered below the scan root; the last is shown
    std::vector<DiskNodePtr> forwardTrail;  // folders left by going back, the nearest first
    FolderNavigationDirection folderNavigationDirection = FolderNavigationDirection::inward;
    std::optional<Recommendation> hoveredRecommendation;
    std::optional<LargeFile> hoveredLargeFile;
    bool operator==(const Explorer& other) const;
};

// Where the pointer and the keyboard focus are; not a published slice (see the header).
struct Pointer {
    std::optional<std::string> hoveredSearchNodeID;  // the match chip under the pointer
    std::optional<DiskCategory> hoveredCategory;     // the legend row under the pointer (a preview)
    bool searchFocused = false;
    bool hoveringScanRoot = false;  // over the top bar's location label
    bool operator==(const Pointer&) const = default;
};

// What the sheets present. Each sheet is up exactly while its field holds a value.
struct Sheets {
    DiskNodePtr inspectedNode;
    std::optional<Recommendation> inspectedRecommendation;
    bool showingScanIssues = false;
    bool showingUnmappedExplanation = false;
    bool showingScriptPreview = false;
    bool showingCleanupConfirmation = false;
    std::optional<TavrikTool> activeTool;
    bool operator==(const Sheets& other) const;
};

// Short-lived feedback and the live capacity reading.
struct Feedback {
    bool copied = false;  // the sidebar's script copy
    QUuid scriptCopyID = QUuid::createUuid();
    bool summaryCopied = false;  // the top bar's summary copy
    QUuid summaryCopyID = QUuid::createUuid();
    bool isDropTargeted = false;
    bool showingScanCompletion = false;
    QUuid scanCompletionID = QUuid::createUuid();
    std::optional<VolumeSpace> liveVolume;  // of the mapped folder's volume, while the window is shown
    bool operator==(const Feedback& other) const;
};

}  // namespace MainWindowSlices

class MainWindowState : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacityIntervalMilliseconds = 30'000;
    static constexpr int kCompletionNoticeMilliseconds = 4'000;
    static constexpr int kCopyFeedbackMilliseconds = 2'000;

    struct Services {
        SettingsStore* settings = nullptr;  // the three layout flags
        std::string homeDirectory;
        // Reads a volume's capacity; called off the main thread only.
        std::function<std::optional<VolumeSpace>(const std::string&)> readVolume;
        // Runs a job off the main thread and returns at once.
        std::function<void(std::function<void()>)> runInBackground;
        // Runs `work` on the main thread after `milliseconds`, unless `context` is gone by then.
        std::function<void(int milliseconds, QObject* context, std::function<void()> work)> after;

        // The real volume reads on threads of their own and Qt's timers.
        static Services standard(SettingsStore* settings);
    };

    // `tools`: the tools that move files on their own, coordinated with the map and each other
    // while the window is shown (ToolCoordinator); they must outlive the state.
    MainWindowState(DiskMapModel& model, ToolNavigation& toolNavigation, Services services,
                    std::vector<FileMovingTool*> tools = {}, QObject* parent = nullptr);
    ~MainWindowState() override;

    const MainWindowSlices::Layout& layout() const { return *layout_; }
    const MainWindowSlices::Explorer& explorer() const { return *explorer_; }
    const MainWindowSlices::Sheets& sheets() const { return *sheets_; }
    const MainWindowSlices::Feedback& feedback() const { return *feedback_; }
    MapHoverState& mapHover() { return mapHover_; }
    const MainWindowSlices::Pointer& pointer() const { return pointer_; }
    ToolCoordinator& toolCoordinator() { return toolCoordinator_; }
    const ExplorerSearchCache& searchCache() const { return searchCache_; }
    // The index made ahead for the shown folder, once it has arrived; none before or while a scan runs.
    const std::shared_ptr<const ExplorerSearchIndex>& preparedSearchIndex() const { return preparedSearch_; }
    const FocusedCategoryTotalsCache& focusedCategoryTotalsCache() const { return focusedCategoryTotalsCache_; }
    const RecommendationTotalsCache& recommendationTotalsCache() const { return recommendationTotalsCache_; }

    // --- Lifecycle
    // The window is shown: from now on the state follows the model; a pending tool request is
    // honoured and the capacity of the mapped folder's volume is read.
    void appear();
    // The window went away: the capacity loop ends and the state no longer follows the model.
    void disappear();
    bool isShown() const { return shown_; }
    // The application became active: Full Disk Access is checked again, then the map's freshness.
    void applicationBecameActive();

    // --- Derived values (recomputed on every read; the costly ones through the caches)
    // The folder entered last, none at the scan root.
    DiskNodePtr focusedNode() const;
    // What the map shows: the entered folder, else the finished map's root, else the running
    // scan's partial tree, else none.
    DiskNodePtr displayedRoot() const;
    MainWindowRules::LayoutMode layoutMode() const;
    std::vector<Recommendation> safe() const;
    std::vector<Recommendation> review() const;
    std::set<std::string> safeIDs() const;
    // Some safe item exists and every one is selected.
    bool allSafeSelected() const;
    const RecommendationTotalsCache::Totals& recommendationTotals();
    // Selected safe items related to the shown folder.
    int64_t visibleSelectedSafeCount() const;
    // The locations the map lights up: the hovered recommendation's, else the hovered large file.
    std::set<std::string> spotlightPaths() const;
    std::map<DiskCategory, int64_t> displayedCategoryBytes();
    // The map's volume: the finished map's, else the running scan's. Never the live reading.
    std::optional<VolumeSpace> displayedVolume() const;
    std::optional<VolumeSpace> freeMetricVolume() const;
    MainWindowRules::FreeSpaceCard freeSpaceCard() const;
    // The matches of the trimmed search text below the shown folder, largest first.
    const std::vector<DiskNodePtr>& searchResults();
    // The same list with the matches' paths and kinds, shared, for views that keep it (never null).
    std::shared_ptr<const SearchMatches> sharedSearchResults();
    std::string scanRootLabel() const;
    // The optional rows of the main column that are present now.
    MainWindowRules::ColumnRows columnRows() const;
    // The kind of block folder whose card the canvas shows instead of a map, if any.
    std::optional<OpaqueFolderKind> opaqueFolderKind() const;

    // --- Explorer and folder navigation
    // A file opens its inspector; a folder or grouped node is explored unless a scan runs.
    void openNode(const DiskNodePtr& node);
    // Has the model measure `node` and enters it when ready, provided the map still shows the
    // folder it was opened from.
    void explore(const DiskNodePtr& node);
    // Goes back so that the first `index` folders of the trail remain; an index outside the
    // trail changes nothing. Stops a running exploration.
    void navigateToFolder(int64_t index);
    // Re-enters the nearest folder left by going back, as it was measured. Stops a running
    // exploration.
    void navigateForward();

    // Inspect, whatever the node is.
    void inspectNode(const DiskNodePtr& node);

    // --- Explorer header and categories (each one step)
    // A segment of the colouring or layout switch: Cleanup also drops the category focus and
    // preview; the layout segments write both stored flags.
    void chooseMode(ExplorerRules::ModeAction action);
    // The sidebar toggle: hiding the sidebar first drops its hovers (they drive the spotlight).
    void toggleRecommendations();
    // The pointer entering or leaving a legend row whose category holds `bytes` in view.
    void hoverLegendRow(DiskCategory category, bool entering, int64_t bytes);
    // The pointer entering or leaving a match chip; a late exit leaves the next chip's hover.
    void hoverSearchMatch(const std::string& id, bool entering);

    // --- Sidebar
    void previewRecommendation(const Recommendation& item, bool hovering);
    void previewLargeFile(const LargeFile& file, bool hovering);
    // "safe" or "review": opens that section, shows the sidebar and asks it to scroll there.
    void jumpToRecommendation(const std::string& section);
    // The sidebar takes the jump target when it scrolls.
    std::optional<std::string> takeRecommendationJumpTarget();
    // The sidebar is put on screen, or the jump target changed: a pending request is taken at
    // once and `scrollTo` runs on a later turn of the main loop (after the panel and the opened
    // section are laid out) with the anchor of the scan generation current then. Nothing
    // without a request; nothing when `panel` is gone by then.
    void performRecommendationJump(QObject* panel, std::function<void(const std::string& anchor)> scrollTo);
    // A jump menu item: opens the section and returns the anchor to scroll to now.
    std::string openSectionForJump(RecommendationPanelRules::Section section);

    // --- Sidebar footer and header actions
    // What the footer and the preview button are drawn from.
    RecommendationPanelRules::FooterInputs footerInputs();
    RecommendationPanelRules::PreviewButton previewButton();
    // "Select safe" selects every safe item, "Clear safe" deselects them; review choices stay.
    void toggleSafeSelection();
    void clearSelection();
    // Copy: on a saved map with safe items selected, a fresh scan keeping what still matches;
    // otherwise the model copies (a refusal leaves its message) and "Copied" shows.
    void copySelectedScript();
    // Clean: on a saved map, a fresh scan keeping what still matches; otherwise the confirmation.
    void requestCleanup();
    // The preview button: a fresh scan first in the same case as Copy, else the script preview.
    void pressPreview();
    // "Scan again" wherever the window offers it (the empty card, the empty map, the no-map panel
    // after a stop, the scan-gap action, the top bar's Scan, the cleanup result): the folder
    // mapped now, read when it runs, without a kept selection.
    void scanAgain();
    // A storage tool tile or menu item. The duplicate finder waits for a running scan.
    void openTool(TavrikTool tool);

    // --- What the views write
    void setCleanupMode(bool cleanupMode);
    // The Map, List and Orbit buttons: both flags in one action.
    void setLayoutFlags(bool listMode, bool orbitMode);
    // The treemap's "See results in List": the list flag alone.
    void showResultsInList();
    void setRecommendationsVisible(bool visible);
    void setSectionsExpanded(std::optional<bool> safe, std::optional<bool> review, std::optional<bool> largestFiles);
    void setExplorerSearch(const QString& text);
    void setHoveredSearchNodeID(std::optional<std::string> id);
    void setHoveringScanRoot(bool hovering);
    void setSearchFocused(bool focused);
    void setSelectedCategory(std::optional<DiskCategory> category);
    void setHoveredCategory(std::optional<DiskCategory> category);
    void setDropTargeted(bool targeted);
    void inspectRecommendation(const Recommendation& item);
    void setShowingScanIssues(bool showing);
    void setShowingUnmappedExplanation(bool showing);
    void setShowingScriptPreview(bool showing);
    void setShowingCleanupConfirmation(bool showing);
    void dismissNodeInspector();
    void dismissRecommendationInspector();
    // A copy was made: "Copied" shows for two seconds after the latest one.
    void noteScriptCopied();
    void noteSummaryCopied();

    // --- Tool windows
    // Opens the requested tool when no tool sheet is up, else closes the one that is.
    void openPendingTool();
    // The tool sheet went (by the user or because the state closed it): opens a requested tool.
    void toolSheetDismissed();
    // A tool window appeared: its request is done.
    void toolAppeared(TavrikTool tool);

    // --- Sheets: their arguments and callbacks
    struct NodeInspectorArguments {
        DiskNodePtr node;
        int64_t viewBytes = 0;  // of the shown folder, 0 without one
        bool isScanning = false;
    };
    std::optional<NodeInspectorArguments> nodeInspectorArguments() const;
    // Copying a safe item's commands from a saved map asks for a fresh scan first.
    bool recommendationNeedsFreshScan(const Recommendation& item) const;
    bool scriptPreviewNeedsFreshScan();
    // The sizes the recommendation inspector shows locations with.
    std::map<std::string, int64_t> recommendationSizes() const;
    // What the scan-issues sheet lists; none without a map (the sheet then has no content). The
    // follow-up action is chosen with the scan-gap banner's rule.
    struct ScanIssuesArguments {
        int64_t count = 0;
        std::vector<std::string> paths;
        std::map<std::string, std::string> reasons;  // empty when the map recorded none
        int64_t photosSkippedCount = 0;
        int64_t musicSkippedCount = 0;
    };
    std::optional<ScanIssuesArguments> scanIssuesArguments() const;
    struct CleanupConfirmationArguments {
        std::vector<Recommendation> items;  // the selected safe items, in list order
        int64_t measuredBytes = 0;          // nested locations counted once
        int64_t reviewCount = 0;
    };
    CleanupConfirmationArguments cleanupConfirmationArguments();
    struct CleanupResultArguments {
        bool isRefreshingMap = false;
        bool hasUpdatedMap = false;
    };
    CleanupResultArguments cleanupResultArguments() const;
    // The guard in front of every copy of cleanup commands; a refusal leaves the model's message.
    bool canCopyCleanupCommands(const std::vector<Recommendation>& items);
    // "Scan again" of the recommendation inspector and the script preview: the sheet closes, then
    // the mapped folder is scanned keeping the selection that still matches.
    void rescanFromRecommendationInspector();
    void rescanFromScriptPreview();
    // The cleanup confirmation's "Clean selected items" with the items it showed: the sheet
    // closes and exactly those are cleaned (a refusal leaves the model's message).
    void confirmCleanup(const std::vector<Recommendation>& confirmed);
    // The cleanup result's "Scan again": the result goes, then a scan without a kept selection.
    void scanAgainAfterCleanup();
    void dismissCleanupResult();
    // Renews the model's capacity signal and reads the mapped folder's capacity again.
    void refreshCapacityAfterCleanup();

signals:
    void layoutChanged();
    void explorerChanged();
    void sheetsChanged();
    void feedbackChanged();
    void stateChanged();
    // The pointer state changed: the hovered match or legend category (the explorer shows
    // them), the search field's focus, the pointer over the location label.
    void explorerHoverChanged();
    void searchFocusChanged();
    void scanRootHoverChanged();

private:
    using Hop = MainThreadHop<MainWindowState>;
    using Step = ModelTransaction::Scope;

    // The model values the change handlers follow, as last seen.
    struct Watched {
        int64_t scanGeneration = 0;
        bool isScanning = false;
        std::set<std::string> selectedIDs;
        std::string selectedURL;
        std::optional<TavrikTool> pendingTool;
    };
    Watched currentWatched() const;

    // Runs the handlers of what changed since `watched_` (in the model, the tool request or the
    // tools), in the window's order.
    void followChanges();

    void resetForNewScanGeneration();
    // A fresh scan of the mapped folder that keeps the selected items whose locations still match.
    void rescanKeepingSelection();
    void scanRunningChanged(bool isScanning);
    // The folder or the tree on screen changed: search, hovers and categories of the old one go.
    void settleDisplayedFolder();
    void searchTextChanged();
    void resetSearchCache();
    // Has the search index of the shown folder made off the main thread, so that the first
    // keystroke of a search only filters; nothing while a scan runs (the partial tree changes
    // too often to be worth it) and nothing when the one made or coming is still current.
    void prepareSearchIndex();
    ExplorerSearchIndex::Key searchKey(const DiskNode& root) const;
    void appendToTrail(const DiskNodePtr& node);

    // Capacity
    void startCapacityLoop();
    // Reads `folder`'s capacity off the main thread; `loop`: the loop it belongs to, none for a
    // one-off read.
    void readCapacity(const std::string& folder, std::optional<uint64_t> loop, bool checkFreshnessAfter);
    void applyCapacity(const std::string& folder, std::optional<uint64_t> loop, uint64_t sequence,
                       std::optional<VolumeSpace> volume);

    void noteCopy(bool MainWindowSlices::Feedback::*flag, QUuid MainWindowSlices::Feedback::*token);

    DiskMapModel& model_;
    ToolNavigation& toolNavigation_;
    Services services_;
    ToolCoordinator toolCoordinator_;

    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<MainWindowSlices::Layout> layout_{transaction_, [this] { emit layoutChanged(); }};
    StateSlice<MainWindowSlices::Explorer> explorer_{transaction_, [this] { emit explorerChanged(); }};
    StateSlice<MainWindowSlices::Sheets> sheets_{transaction_, [this] { emit sheetsChanged(); }};
    StateSlice<MainWindowSlices::Feedback> feedback_{transaction_, [this] { emit feedbackChanged(); }};

    // Changes the pointer state and announces what changed, at once.
    void changePointer(const std::function<void(MainWindowSlices::Pointer&)>& change);

    MapHoverState mapHover_;
    MainWindowSlices::Pointer pointer_;
    ExplorerSearchCache searchCache_;
    std::shared_ptr<const ExplorerSearchIndex> preparedSearch_;  // of the shown folder, or none
    DiskNodePtr preparingSearchRoot_;                            // the folder of the index coming
    ExplorerSearchIndex::Key preparingSearchKey_;
    FocusedCategoryTotalsCache focusedCategoryTotalsCache_;
    RecommendationTotalsCache recommendationTotalsCache_;

    bool shown_ = false;
    Watched watched_;
    std::optional<std::string> lastFocusedID_;
    DiskNodePtr lastDisplayedRoot_;

    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    uint64_t capacityLoop_ = 0;        // the running loop's number; a new one ends the old
    bool capacityLoopRunning_ = false;
    uint64_t capacityReadsStarted_ = 0;
    uint64_t capacityReadApplied_ = 0;  // the sequence number of the newest reading kept
};
