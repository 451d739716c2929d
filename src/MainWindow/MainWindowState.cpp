/*
 * Ties the window's parts to the model. Signals from the model, the tool requests and the tool
 * coordinator all lead to followChanges, which compares fresh values with those last seen and runs
 * the handlers for what differs. Those handlers act only between appear and disappear, while the
 * tool coordinator and the displayed folder are kept up at other times too. The remaining methods
 * derive values on demand or route a user's action to the parts it concerns, sharing one
 * transaction.
 */
#include "MainWindow/MainWindowState.h"

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/MapRescans.h"
#include "Tools/FileMovingTool.h"
#include "Tools/ToolNavigation.h"

// Members are built in the order the header declares them, not the order listed here. That is why
// the transaction, layout, pointer and hover parts exist before they are handed to explorerState_,
// and liveCapacity_ before the coordinator whose callback uses it. Moving a declaration can break
// this.
MainWindowState::MainWindowState(DiskMapModel& model, ToolNavigation& toolNavigation, Services services,
                                 std::vector<FileMovingTool*> tools, QObject* parent)
    : QObject(parent),
      model_(model),
      toolNavigation_(toolNavigation),
      services_(std::move(services)),
      explorerState_(model, transaction_, [this] { emit explorerChanged(); }, services_, layoutState_,
                     pointerState_, mapHover_),
      sheetsState_(model, toolNavigation, transaction_, [this] { emit sheetsChanged(); }),
      toolCoordinator_(model, services_.afterMove, [this] { liveCapacity_.refreshAfterCleanup(); }) {
    for (FileMovingTool* tool : tools) {
        if (tool) toolCoordinator_.addTool(*tool);
    }
    // The first signal is compared with the model as found here, not with the empty defaults of
    // Watched.
    watched_ = currentWatched();

    connect(&model_, &DiskMapModel::stateChanged, this, &MainWindowState::followChanges);
    connect(&toolNavigation_, &ToolNavigation::pendingToolChanged, this, &MainWindowState::followChanges);
    connect(&toolCoordinator_, &ToolCoordinator::toolsChanged, this, &MainWindowState::followChanges);
}

MainWindowState::~MainWindowState() = default;

// --- Lifecycle

void MainWindowState::appear() {
    if (shown_) return;
    const Step step = transaction_.open();
    shown_ = true;
    // Taken afresh so that nothing from before this moment counts as a change. A tool request
    // already waiting would therefore go unnoticed by followChanges, which is why it is opened
    // explicitly below.
    watched_ = currentWatched();
    toolCoordinator_.follow(false);
    sheetsState_.openPendingTool();
    liveCapacity_.start();
}

void MainWindowState::disappear() {
    // The connections stay in place: followChanges still runs while hidden and keeps `watched_`
    // current, but skips the window's own handlers.
    shown_ = false;
    liveCapacity_.stop();
}

void MainWindowState::applicationBecameActive() {
    model_.refreshFullDiskAccess();
    model_.refreshMapFreshness();
}

MainWindowState::Watched MainWindowState::currentWatched() const {
    Watched watched;
    watched.scanGeneration = model_.map().scanGeneration;
    watched.isScanning = model_.scanActivity().isScanning;
    watched.selectedIDs = model_.selection().selectedIDs;
    watched.selectedURL = model_.map().selectedURL;
    watched.pendingTool = toolNavigation_.pendingTool();
    return watched;
}

void MainWindowState::followChanges() {
    const Step step = transaction_.open();
    // A handler that calls the model can bring this back in before it returns; each change is
    // handled once, by the call that first sees it.
    const Watched before = watched_;
    const Watched now = currentWatched();
    // Stored before any handler runs. If the generation went from 4 to 5, a nested call finds 5 on
    // both sides and does not reset again. `before` and `now` are copies, so a nested call cannot
    // alter the comparisons still to come here.
    watched_ = now;
    if (shown_ && now.pendingTool != before.pendingTool) sheetsState_.openPendingTool();
    toolCoordinator_.follow(shown_);
    if (shown_) {
        // The reset comes before the scan handler, so that when a new generation and a scan's end
        // are seen in one pass, the completion notice is raised after the reset.
        if (now.scanGeneration != before.scanGeneration) resetForNewScanGeneration();
        if (now.isScanning != before.isScanning) scanRunningChanged(now.isScanning);
        if (now.selectedIDs != before.selectedIDs) feedbackState_.selectionChanged();
        if (now.selectedURL != before.selectedURL) liveCapacity_.start();
    }
    // Runs last, shown or not, so that it works on what the handlers above have left.
    explorerState_.settleDisplayedFolder();
}

void MainWindowState::resetForNewScanGeneration() {
    explorerState_.resetForNewScan();
    sidebarState_.resetForNewScan();
    feedbackState_.resetForNewScan();
    sheetsState_.resetForNewScan();
    layoutState_.resetForNewScan();
}

void MainWindowState::scanRunningChanged(bool isScanning) {
    if (isScanning) {
        // Left as a second line of defence: the model refuses scans while a tool moves files.
        if (toolCoordinator_.isAnyToolMoving()) model_.cancelScan();
        return;
    }
    if (!model_.map().snapshot) return;
    // Done before the check for a stopped scan, so the inspector closes whenever a scan ends with
    // a map, while the completion notice is kept for scans that ran to their end.
    sheetsState_.dismissNodeInspector();
    if (model_.scanActivity().wasScanStopped) return;
    feedbackState_.showScanCompletion();
}

// --- Window-wide values

std::optional<VolumeSpace> MainWindowState::displayedVolume() const {
    // Once there is a snapshot its volume is the answer, even without a usable total; the preview
    // is not consulted then.
    if (const auto& snapshot = model_.map().snapshot) return snapshot->volume;
    return model_.scanActivity().scanPreview.volume;
}

std::optional<VolumeSpace> MainWindowState::freeMetricVolume() const {
    return MainWindowRules::freeMetricVolume(feedback().liveVolume, displayedVolume());
}

MainWindowRules::FreeSpaceCard MainWindowState::freeSpaceCard() const {
    return MainWindowRules::freeSpaceCard(feedback().liveVolume, displayedVolume());
}

std::string MainWindowState::scanRootPath() const {
    const std::optional<std::string>& opening = model_.scanActivity().openingFolder;
    return opening ? *opening : model_.map().selectedURL;
}

std::string MainWindowState::scanRootLabel() const {
    return MainWindowRules::scanRootLabel(scanRootPath(), services_.homeDirectory);
}

MainWindowRules::ColumnRows MainWindowState::columnRows() const {
    const auto& snapshot = model_.map().snapshot;
    const std::optional<VolumeSpace> volume = displayedVolume();
    // A running scan's preview counts as a tree, so the capacity row can appear before the first
    // map is finished; the scan gap banner needs a snapshot.
    const bool treeShown = snapshot || model_.scanActivity().scanPreview.root;
    MainWindowRules::ColumnRows rows;
    rows.capacityRow = volume && volume->total > 0 && treeShown;
    rows.scanGapBanner = snapshot && snapshot->unreadableItems > 0;
    rows.noticeBanner = model_.notices().scanError || model_.notices().locationNotice;
    return rows;
}

// --- Actions over several parts

void MainWindowState::openNode(const DiskNodePtr& node) {
    if (!node) return;
    // Tested before the scan check, so files can be inspected while a scan runs. A grouped node
    // goes on to be explored even if it is not a directory.
    if (!node->isDirectory && !node->isSummary) {
        sheetsState_.inspectNode(node);
        return;
    }
    if (model_.scanActivity().isScanning) return;
    explorerState_.explore(node);
}

void MainWindowState::chooseMode(ExplorerRules::ModeAction action) {
    const Step step = transaction_.open();
    switch (action) {
    case ExplorerRules::ModeAction::category:
        layoutState_.setCleanupMode(false);
        break;
    case ExplorerRules::ModeAction::cleanup:
        layoutState_.setCleanupMode(true);
        explorerState_.clearCategoryFocus();
        break;
    case ExplorerRules::ModeAction::map:
        layoutState_.setLayoutFlags(false, false);
        break;
    case ExplorerRules::ModeAction::list:
        layoutState_.setLayoutFlags(true, false);
        break;
    case ExplorerRules::ModeAction::orbit:
        // The list flag has to be cleared as well, because layoutMode lets it win over the orbit
        // flag.
        layoutState_.setLayoutFlags(false, true);
        break;
    }
}

void MainWindowState::toggleRecommendations() {
    const Step step = transaction_.open();
    // Read before anything changes, since it decides both whether hovers are dropped and which
    // value is written.
    const bool visible = layout().recommendationsVisible;
    if (visible) explorerState_.clearSidebarHovers();
    layoutState_.setRecommendationsVisible(!visible);
}

void MainWindowState::scanAgain() {
    MapRescans::scanAgain(model_);
}

std::optional<MainWindowState::NodeInspectorArguments> MainWindowState::nodeInspectorArguments() const {
    const DiskNodePtr inspected = sheets().inspectedNode;
    if (!inspected) return std::nullopt;
    const DiskNodePtr root = explorerState_.displayedRoot();
    // The size is that of the folder shown, not of the inspected node.
    return NodeInspectorArguments{inspected, root ? root->bytes : 0, model_.scanActivity().isScanning};
}
