#include "MainWindow/MainWindowState.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Tools/ToolNavigation.h"
#include "Tools/FileMovingTool.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"

namespace MainWindowSlices {

namespace {

bool sameRecommendation(const std::optional<Recommendation>& a, const std::optional<Recommendation>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || DiskMapState::sameRecommendations({*a}, {*b});
}

bool sameLargeFile(const std::optional<LargeFile>& a, const std::optional<LargeFile>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->path == b->path && a->bytes == b->bytes);
}

bool sameVolume(const std::optional<VolumeSpace>& a, const std::optional<VolumeSpace>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->free == b->free && a->total == b->total);
}

}  // namespace

bool Explorer::operator==(const Explorer& other) const {
    return explorerSearch == other.explorerSearch && selectedCategory == other.selectedCategory &&
           focusTrail == other.focusTrail && forwardTrail == other.forwardTrail &&
           folderNavigationDirection == other.folderNavigationDirection &&
           sameRecommendation(hoveredRecommendation, other.hoveredRecommendation) &&
           sameLargeFile(hoveredLargeFile, other.hoveredLargeFile);
}

bool Sheets::operator==(const Sheets& other) const {
    return inspectedNode == other.inspectedNode &&
           sameRecommendation(inspectedRecommendation, other.inspectedRecommendation) &&
           showingScanIssues == other.showingScanIssues &&
           showingUnmappedExplanation == other.showingUnmappedExplanation &&
           showingScriptPreview == other.showingScriptPreview &&
           showingCleanupConfirmation == other.showingCleanupConfirmation && activeTool == other.activeTool;
}

bool Feedback::operator==(const Feedback& other) const {
    return copied == other.copied && scriptCopyID == other.scriptCopyID && summaryCopied == other.summaryCopied &&
           summaryCopyID == other.summaryCopyID && isDropTargeted == other.isDropTargeted &&
           showingScanCompletion == other.showingScanCompletion && scanCompletionID == other.scanCompletionID &&
           sameVolume(liveVolume, other.liveVolume);
}

}  // namespace MainWindowSlices

MainWindowState::Services MainWindowState::Services::standard(SettingsStore* settings) {
    Services services;
    services.settings = settings;
    services.homeDirectory = Paths::homeDirectory();
    services.readVolume = [](const std::string& path) { return VolumeSpace::read(path); };
    services.runInBackground = [](std::function<void()> job) { DetachedJobs::run(std::move(job)); };
    services.after = [](int milliseconds, QObject* context, std::function<void()> work) {
        QTimer::singleShot(milliseconds, context, std::move(work));
    };
    return services;
}

MainWindowState::MainWindowState(DiskMapModel& model, ToolNavigation& toolNavigation, Services services,
                                 std::vector<FileMovingTool*> tools, QObject* parent)
    : QObject(parent),
      model_(model),
      toolNavigation_(toolNavigation),
      services_(std::move(services)),
      toolCoordinator_(model, [this] { refreshCapacityAfterCleanup(); }) {
    for (FileMovingTool* tool : tools) {
        if (tool) toolCoordinator_.addTool(*tool);
    }
    {
        const Step step = transaction_.open();
        MainWindowSlices::Layout& layout = layout_.edit();
        if (SettingsStore* settings = services_.settings) {
            layout.listMode = settings->boolValue(MainWindowRules::kListModeKey, false);
            layout.orbitMode = settings->boolValue(MainWindowRules::kOrbitModeKey, true);
            layout.recommendationsVisible = settings->boolValue(MainWindowRules::kRecommendationsVisibleKey, true);
        }
    }
    watched_ = currentWatched();
    lastDisplayedRoot_ = displayedRoot();
    prepareSearchIndex();

    connect(&model_, &DiskMapModel::stateChanged, this, &MainWindowState::followChanges);
    connect(&toolNavigation_, &ToolNavigation::pendingToolChanged, this, &MainWindowState::followChanges);
    connect(&toolCoordinator_, &ToolCoordinator::toolsChanged, this, &MainWindowState::followChanges);
}

MainWindowState::~MainWindowState() {
    hop_->detach();
}

// --- Lifecycle

void MainWindowState::appear() {
    if (shown_) return;
    const Step step = transaction_.open();
    shown_ = true;
    watched_ = currentWatched();
    toolCoordinator_.follow(false);
    openPendingTool();
    startCapacityLoop();
}

void MainWindowState::disappear() {
    shown_ = false;
    ++capacityLoop_;
    capacityLoopRunning_ = false;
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
    watched_ = now;
    if (shown_ && now.pendingTool != before.pendingTool) openPendingTool();
    toolCoordinator_.follow(shown_);
    if (shown_) {
        if (now.scanGeneration != before.scanGeneration) resetForNewScanGeneration();
        if (now.isScanning != before.isScanning) scanRunningChanged(now.isScanning);
        if (now.selectedIDs != before.selectedIDs) {
            MainWindowSlices::Feedback& feedback = feedback_.edit();
            feedback.scriptCopyID = QUuid::createUuid();
            feedback.copied = false;
        }
        if (now.selectedURL != before.selectedURL) startCapacityLoop();
    }
    settleDisplayedFolder();
}

// --- Change handlers

void MainWindowState::resetForNewScanGeneration() {
    resetSearchCache();
    focusedCategoryTotalsCache_.reset();
    recommendationTotalsCache_.reset();

    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.scanCompletionID = QUuid::createUuid();
    feedback.showingScanCompletion = false;

    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.explorerSearch.clear();
    changePointer([](MainWindowSlices::Pointer& pointer) { pointer.hoveredSearchNodeID = std::nullopt; });
    mapHover_.clear();
    explorer.focusTrail.clear();
    explorer.forwardTrail.clear();

    MainWindowSlices::Sheets& sheets = sheets_.edit();
    sheets.inspectedNode = nullptr;
    sheets.inspectedRecommendation = std::nullopt;
    explorer.hoveredRecommendation = std::nullopt;
    explorer.hoveredLargeFile = std::nullopt;

    MainWindowSlices::Layout& layout = layout_.edit();
    layout.cleanupMode = false;
    explorer.selectedCategory = std::nullopt;
    changePointer([](MainWindowSlices::Pointer& pointer) { pointer.hoveredCategory = std::nullopt; });

    feedback.summaryCopied = false;

    sheets.showingScanIssues = false;
    sheets.showingUnmappedExplanation = false;
    sheets.showingScriptPreview = false;
    sheets.showingCleanupConfirmation = false;

    layout.safeRecommendationsExpanded = true;
    layout.reviewRecommendationsExpanded = true;
    layout.largestFilesExpanded = true;
}

void MainWindowState::scanRunningChanged(bool isScanning) {
    if (isScanning) {
        // Left as a second line of defence: the model refuses scans while a tool moves files.
        if (toolCoordinator_.isAnyToolMoving()) model_.cancelScan();
        return;
    }
    if (!model_.map().snapshot) return;
    sheets_.edit().inspectedNode = nullptr;
    if (model_.scanActivity().wasScanStopped) return;

    const QUuid token = QUuid::createUuid();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.scanCompletionID = token;
    feedback.showingScanCompletion = true;
    services_.after(kCompletionNoticeMilliseconds, this, [this, token] {
        const Step step = transaction_.open();
        if (feedback_->scanCompletionID == token) feedback_.edit().showingScanCompletion = false;
    });
}

void MainWindowState::settleDisplayedFolder() {
    const DiskNodePtr focused = focusedNode();
    const std::optional<std::string> focusedID = focused ? std::optional(focused->id()) : std::nullopt;
    const DiskNodePtr displayed = displayedRoot();
    const bool folderChanged = focusedID != lastFocusedID_;
    const bool treeChanged = displayed != lastDisplayedRoot_;
    lastFocusedID_ = focusedID;
    lastDisplayedRoot_ = displayed;
    // The node under the pointer belongs to the tree that was on screen: whenever the shown
    // folder is replaced (entered, left, or redrawn from a newer tree) it is forgotten.
    if (folderChanged || treeChanged) mapHover_.clear();
    prepareSearchIndex();
    if (!folderChanged) return;
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    const bool searchChanged = !explorer.explorerSearch.isEmpty();
    explorer.explorerSearch.clear();
    explorer.selectedCategory = std::nullopt;
    explorer.hoveredLargeFile = std::nullopt;
    changePointer([](MainWindowSlices::Pointer& pointer) {
        pointer.hoveredSearchNodeID = std::nullopt;
        pointer.hoveredCategory = std::nullopt;
    });
    if (searchChanged) searchTextChanged();
}

void MainWindowState::searchTextChanged() {
    if (explorer_->explorerSearch.trimmed().isEmpty()) resetSearchCache();
    changePointer([](MainWindowSlices::Pointer& pointer) {
        pointer.hoveredSearchNodeID = std::nullopt;
        pointer.hoveredCategory = std::nullopt;
    });
}

void MainWindowState::changePointer(const std::function<void(MainWindowSlices::Pointer&)>& change) {
    MainWindowSlices::Pointer next = pointer_;
    change(next);
    if (next == pointer_) return;
    const MainWindowSlices::Pointer before = std::exchange(pointer_, next);
    if (before.hoveredSearchNodeID != next.hoveredSearchNodeID || before.hoveredCategory != next.hoveredCategory)
        emit explorerHoverChanged();
    if (before.searchFocused != next.searchFocused) emit searchFocusChanged();
    if (before.hoveringScanRoot != next.hoveringScanRoot) emit scanRootHoverChanged();
}

void MainWindowState::resetSearchCache() {
    searchCache_.reset();
}

ExplorerSearchIndex::Key MainWindowState::searchKey(const DiskNode& root) const {
    return {root.path, root.bytes, model_.map().scanGeneration, model_.map().mapRevision};
}

void MainWindowState::prepareSearchIndex() {
    const DiskNodePtr root = model_.scanActivity().isScanning ? nullptr : displayedRoot();
    if (!root) {
        preparedSearch_.reset();
        preparingSearchRoot_.reset();
        return;
    }
    ExplorerSearchIndex::Key key = searchKey(*root);
    if (preparedSearch_ && preparedSearch_->isPreparedFor(*root, key)) return;
    preparedSearch_.reset();
    if (preparingSearchRoot_ == root && preparingSearchKey_ == key) return;
    preparingSearchRoot_ = root;
    preparingSearchKey_ = key;
    services_.runInBackground([hop = hop_, root, key = std::move(key)]() mutable {
        std::shared_ptr<const ExplorerSearchIndex> index = ExplorerSearchIndex::makeOrdered(root, std::move(key));
        hop->post([index = std::move(index)](MainWindowState& state) {
            // Kept only while it is still the one awaited: the folder or the tree may have moved on.
            if (state.preparingSearchRoot_ != index->root() || state.preparingSearchKey_ != index->key()) return;
            state.preparingSearchRoot_.reset();
            state.preparedSearch_ = index;
        });
    });
}

// --- Derived values

DiskNodePtr MainWindowState::focusedNode() const {
    const std::vector<DiskNodePtr>& trail = explorer_->focusTrail;
    return trail.empty() ? nullptr : trail.back();
}

DiskNodePtr MainWindowState::displayedRoot() const {
    if (DiskNodePtr focused = focusedNode()) return focused;
    if (const auto& snapshot = model_.map().snapshot) return snapshot->root;
    return model_.scanActivity().scanPreview.root;
}

MainWindowRules::LayoutMode MainWindowState::layoutMode() const {
    return MainWindowRules::layoutMode(layout_->listMode, layout_->orbitMode);
}

std::vector<Recommendation> MainWindowState::safe() const {
    std::vector<Recommendation> items;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::safe) items.push_back(item);
    }
    return items;
}

std::vector<Recommendation> MainWindowState::review() const {
    std::vector<Recommendation> items;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::review) items.push_back(item);
    }
    return items;
}

std::set<std::string> MainWindowState::safeIDs() const {
    std::set<std::string> ids;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind == RecommendationKind::safe && !item.noTrash) ids.insert(item.id);
    }
    return ids;
}

bool MainWindowState::allSafeSelected() const {
    const std::set<std::string> ids = safeIDs();
    if (ids.empty()) return false;
    const std::set<std::string>& selected = model_.selection().selectedIDs;
    return std::includes(selected.begin(), selected.end(), ids.begin(), ids.end());
}

const RecommendationTotalsCache::Totals& MainWindowState::recommendationTotals() {
    return recommendationTotalsCache_.values(model_.map().snapshot.get(), model_.map().recommendations,
                                             model_.selection().selectedIDs, model_.map().scanGeneration);
}

int64_t MainWindowState::visibleSelectedSafeCount() const {
    const DiskNodePtr root = displayedRoot();
    if (!root) return 0;
    const std::set<std::string>& selected = model_.selection().selectedIDs;
    int64_t count = 0;
    for (const Recommendation& item : model_.map().recommendations) {
        if (item.kind != RecommendationKind::safe || !selected.contains(item.id)) continue;
        if (root->isRelated(std::set<std::string>(item.paths.begin(), item.paths.end()))) ++count;
    }
    return count;
}

std::set<std::string> MainWindowState::spotlightPaths() const {
    if (const std::optional<Recommendation>& item = explorer_->hoveredRecommendation) {
        return {item->paths.begin(), item->paths.end()};
    }
    if (const std::optional<LargeFile>& file = explorer_->hoveredLargeFile) return {file->path};
    return {};
}

std::map<DiskCategory, int64_t> MainWindowState::displayedCategoryBytes() {
    if (DiskNodePtr focused = focusedNode()) {
        return focusedCategoryTotalsCache_.values(*focused, model_.map().scanGeneration, model_.map().mapRevision);
    }
    if (model_.map().snapshot) return model_.map().snapshotCategoryBytes;
    if (model_.scanActivity().scanPreview.root) return model_.scanActivity().scanPreview.categoryBytes;
    return {};
}

std::optional<VolumeSpace> MainWindowState::displayedVolume() const {
    if (const auto& snapshot = model_.map().snapshot) return snapshot->volume;
    return model_.scanActivity().scanPreview.volume;
}

std::optional<VolumeSpace> MainWindowState::freeMetricVolume() const {
    return MainWindowRules::freeMetricVolume(feedback_->liveVolume, displayedVolume());
}

MainWindowRules::FreeSpaceCard MainWindowState::freeSpaceCard() const {
    return MainWindowRules::freeSpaceCard(feedback_->liveVolume, displayedVolume());
}

const std::vector<DiskNodePtr>& MainWindowState::searchResults() {
    return sharedSearchResults()->nodes;
}

std::shared_ptr<const SearchMatches> MainWindowState::sharedSearchResults() {
    static const auto kNone = std::make_shared<const SearchMatches>();
    const DiskNodePtr root = displayedRoot();
    if (!root) return kNone;
    const QString query = explorer_->explorerSearch.trimmed();
    if (query.isEmpty()) return kNone;
    searchCache_.visibleMatches(*root, query, model_.map().scanGeneration, model_.map().mapRevision, preparedSearch_);
    return searchCache_.sharedMatches();
}

std::string MainWindowState::scanRootLabel() const {
    return MainWindowRules::scanRootLabel(model_.map().selectedURL, services_.homeDirectory);
}

MainWindowRules::ColumnRows MainWindowState::columnRows() const {
    const auto& snapshot = model_.map().snapshot;
    const std::optional<VolumeSpace> volume = displayedVolume();
    const bool treeShown = snapshot || model_.scanActivity().scanPreview.root;
    MainWindowRules::ColumnRows rows;
    rows.capacityRow = volume && volume->total > 0 && treeShown;
    rows.scanGapBanner = snapshot && snapshot->unreadableItems > 0;
    rows.noticeBanner = model_.notices().scanError || model_.notices().locationNotice;
    return rows;
}

std::optional<OpaqueFolderKind> MainWindowState::opaqueFolderKind() const {
    const DiskNodePtr root = displayedRoot();
    if (!root || root->bytes <= 0 || !root->isDirectory || root->isSummary) return std::nullopt;
    if (model_.scanActivity().isScanning) return std::nullopt;
    return OpaqueFolderPolicy::kind(root->path, UserFolders::forHome(services_.homeDirectory));
}

// --- Explorer and folder navigation

void MainWindowState::openNode(const DiskNodePtr& node) {
    if (!node) return;
    if (!node->isDirectory && !node->isSummary) {
        const Step step = transaction_.open();
        sheets_.edit().inspectedNode = node;
        return;
    }
    if (model_.scanActivity().isScanning) return;
    explore(node);
}

void MainWindowState::explore(const DiskNodePtr& node) {
    // An answer is for the folder it was opened from: one that arrives after the user went
    // elsewhere (back, a crumb, forward, a new map) is dropped instead of landing on that place.
    const DiskNodePtr openedFrom = displayedRoot();
    QPointer<MainWindowState> self(this);
    model_.explore(node, [self, openedFrom](const DiskNodePtr& shown) {
        if (!self || self->displayedRoot() != openedFrom) return;
        self->appendToTrail(shown);
    });
}

void MainWindowState::appendToTrail(const DiskNodePtr& node) {
    const Step step = transaction_.open();
    resetSearchCache();
    focusedCategoryTotalsCache_.reset();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.forwardTrail.clear();
    explorer.folderNavigationDirection = FolderNavigationDirection::inward;
    explorer.focusTrail.push_back(node);
    settleDisplayedFolder();
}

void MainWindowState::navigateToFolder(int64_t index) {
    const std::vector<DiskNodePtr>& trail = explorer_->focusTrail;
    if (index < 0 || index >= static_cast<int64_t>(trail.size())) return;
    const Step step = transaction_.open();
    model_.cancelExploration();
    resetSearchCache();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.folderNavigationDirection = FolderNavigationDirection::outward;
    std::vector<DiskNodePtr> forward(explorer.focusTrail.begin() + index, explorer.focusTrail.end());
    forward.insert(forward.end(), explorer.forwardTrail.begin(), explorer.forwardTrail.end());
    explorer.forwardTrail = std::move(forward);
    explorer.focusTrail.resize(static_cast<size_t>(index));
    settleDisplayedFolder();
}

void MainWindowState::navigateForward() {
    if (explorer_->forwardTrail.empty()) return;
    const Step step = transaction_.open();
    model_.cancelExploration();
    resetSearchCache();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.folderNavigationDirection = FolderNavigationDirection::inward;
    explorer.focusTrail.push_back(explorer.forwardTrail.front());
    explorer.forwardTrail.erase(explorer.forwardTrail.begin());
    settleDisplayedFolder();
}

// --- Sidebar

void MainWindowState::previewRecommendation(const Recommendation& item, bool hovering) {
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    if (hovering) {
        explorer.hoveredLargeFile = std::nullopt;
        explorer.hoveredRecommendation = item;
    } else if (explorer.hoveredRecommendation && explorer.hoveredRecommendation->id == item.id) {
        explorer.hoveredRecommendation = std::nullopt;
    }
}

void MainWindowState::previewLargeFile(const LargeFile& file, bool hovering) {
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    if (hovering) {
        explorer.hoveredRecommendation = std::nullopt;
        explorer.hoveredLargeFile = file;
    } else if (explorer.hoveredLargeFile && explorer.hoveredLargeFile->path == file.path) {
        explorer.hoveredLargeFile = std::nullopt;
    }
}

void MainWindowState::jumpToRecommendation(const std::string& section) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    if (section == "safe") layout.safeRecommendationsExpanded = true;
    if (section == "review") layout.reviewRecommendationsExpanded = true;
    layout.recommendationJumpTarget = section;
    setRecommendationsVisible(true);
}

std::optional<std::string> MainWindowState::takeRecommendationJumpTarget() {
    const Step step = transaction_.open();
    std::optional<std::string> target = std::move(layout_.edit().recommendationJumpTarget);
    layout_.edit().recommendationJumpTarget = std::nullopt;
    return target;
}

void MainWindowState::performRecommendationJump(QObject* panel,
                                                 std::function<void(const std::string& anchor)> scrollTo) {
    const std::optional<std::string> target = takeRecommendationJumpTarget();
    if (!target) return;
    services_.after(0, panel, [this, name = *target, scrollTo = std::move(scrollTo)] {
        scrollTo(RecommendationPanelRules::requestedAnchor(name, model_.map().scanGeneration));
    });
}

std::string MainWindowState::openSectionForJump(RecommendationPanelRules::Section section) {
    using RecommendationPanelRules::Section;
    setSectionsExpanded(section == Section::safe ? std::optional(true) : std::nullopt,
                        section == Section::review ? std::optional(true) : std::nullopt,
                        section == Section::largestFiles ? std::optional(true) : std::nullopt);
    return RecommendationPanelRules::sectionAnchor(section, model_.map().scanGeneration);
}

// --- Sidebar footer and header actions

RecommendationPanelRules::FooterInputs MainWindowState::footerInputs() {
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    RecommendationPanelRules::FooterInputs in;
    in.selectedSafeBytes = totals.selectedSafeBytes;
    in.selectedSafeCount = totals.selectedSafeCount;
    in.selectedReviewCount = totals.selectedReviewCount;
    in.hasSafeItems = !safeIDs().empty();
    in.allSafeSelected = allSafeSelected();
    in.hasSelection = !model_.selection().selectedIDs.empty();
    in.isScanning = model_.scanActivity().isScanning;
    in.isCleaning = model_.cleanup().isCleaning;
    in.isMovingDuplicates = model_.duplicates().isMovingDuplicates;
    in.isShowingCachedScan = model_.map().isShowingCachedScan;
    in.hasSnapshot = model_.map().snapshot != nullptr;
    in.copied = feedback_->copied;
    in.cleanupCurrentTitle = model_.cleanup().cleanupCurrentTitle.toStdString();
    in.cleanupProgress = model_.cleanup().cleanupProgress;
    in.cleanupTotal = model_.cleanup().cleanupTotal;
    return in;
}

RecommendationPanelRules::PreviewButton MainWindowState::previewButton() {
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    return RecommendationPanelRules::previewButton(totals.selectedSafeCount, totals.selectedReviewCount,
                                                   model_.map().isShowingCachedScan,
                                                   !model_.selection().selectedIDs.empty(),
                                                   model_.duplicates().isMovingDuplicates);
}

void MainWindowState::toggleSafeSelection() {
    std::set<std::string> selected = model_.selection().selectedIDs;
    const std::set<std::string> safe = safeIDs();
    if (allSafeSelected()) {
        for (const std::string& id : safe) selected.erase(id);
    } else {
        selected.insert(safe.begin(), safe.end());
    }
    model_.setSelectedIDs(std::move(selected));
}

void MainWindowState::clearSelection() {
    model_.setSelectedIDs({});
}

void MainWindowState::copySelectedScript() {
    if (RecommendationPanelRules::footer(footerInputs()).copyRescansFirst) {
        rescanKeepingSelection();
        return;
    }
    if (model_.copyScript()) noteScriptCopied();
}

void MainWindowState::requestCleanup() {
    if (model_.map().isShowingCachedScan) {
        rescanKeepingSelection();
        return;
    }
    setShowingCleanupConfirmation(true);
}

void MainWindowState::pressPreview() {
    if (previewButton().rescanFirst) {
        rescanKeepingSelection();
        return;
    }
    setShowingScriptPreview(true);
}

void MainWindowState::rescanKeepingSelection() {
    model_.scan(model_.map().selectedURL, model_.selectedRecommendations());
}

void MainWindowState::scanAgain() {
    model_.scan(model_.map().selectedURL, std::nullopt);
}

void MainWindowState::openTool(TavrikTool tool) {
    for (const RecommendationPanelRules::ToolEntry& entry : RecommendationPanelRules::toolTiles(
             model_.scanActivity().isScanning)) {
        if (entry.tool == tool && !entry.enabled) return;
    }
    const Step step = transaction_.open();
    sheets_.edit().activeTool = tool;
}

// --- What the views write

void MainWindowState::inspectNode(const DiskNodePtr& node) {
    if (!node) return;
    const Step step = transaction_.open();
    sheets_.edit().inspectedNode = node;
}

void MainWindowState::chooseMode(ExplorerRules::ModeAction action) {
    const Step step = transaction_.open();
    switch (action) {
    case ExplorerRules::ModeAction::category:
        layout_.edit().cleanupMode = false;
        break;
    case ExplorerRules::ModeAction::cleanup: {
        layout_.edit().cleanupMode = true;
        explorer_.edit().selectedCategory = std::nullopt;
        changePointer([](MainWindowSlices::Pointer& pointer) { pointer.hoveredCategory = std::nullopt; });
        break;
    }
    case ExplorerRules::ModeAction::map:
        setLayoutFlags(false, false);
        break;
    case ExplorerRules::ModeAction::list:
        setLayoutFlags(true, false);
        break;
    case ExplorerRules::ModeAction::orbit:
        setLayoutFlags(false, true);
        break;
    }
}

void MainWindowState::toggleRecommendations() {
    const Step step = transaction_.open();
    const bool visible = layout_->recommendationsVisible;
    if (visible) {
        MainWindowSlices::Explorer& explorer = explorer_.edit();
        explorer.hoveredRecommendation = std::nullopt;
        explorer.hoveredLargeFile = std::nullopt;
    }
    setRecommendationsVisible(!visible);
}

void MainWindowState::hoverLegendRow(DiskCategory category, bool entering, int64_t bytes) {
    const ExplorerRules::LegendHover hover =
        ExplorerRules::legendHover(category, entering, layout_->cleanupMode, explorer_->explorerSearch, bytes,
                                   pointer_.hoveredCategory);
    if (!hover.changes) return;
    if (hover.clearsMapHover) mapHover_.clear();
    changePointer([&](MainWindowSlices::Pointer& pointer) { pointer.hoveredCategory = hover.hoveredCategory; });
}

void MainWindowState::hoverSearchMatch(const std::string& id, bool entering) {
    if (entering) {
        setHoveredSearchNodeID(id);
    } else if (pointer_.hoveredSearchNodeID == id) {
        setHoveredSearchNodeID(std::nullopt);
    }
}

void MainWindowState::setCleanupMode(bool cleanupMode) {
    const Step step = transaction_.open();
    layout_.edit().cleanupMode = cleanupMode;
}

void MainWindowState::setLayoutFlags(bool listMode, bool orbitMode) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    const bool changed = layout.listMode != listMode || layout.orbitMode != orbitMode;
    layout.listMode = listMode;
    layout.orbitMode = orbitMode;
    if (services_.settings) {
        services_.settings->setValue(MainWindowRules::kListModeKey, listMode);
        services_.settings->setValue(MainWindowRules::kOrbitModeKey, orbitMode);
    }
    // Another layout draws other items: the one under the pointer is no longer there.
    if (changed) mapHover_.clear();
}

void MainWindowState::showResultsInList() {
    setLayoutFlags(true, layout_->orbitMode);
}

void MainWindowState::setRecommendationsVisible(bool visible) {
    const Step step = transaction_.open();
    layout_.edit().recommendationsVisible = visible;
    if (services_.settings) services_.settings->setValue(MainWindowRules::kRecommendationsVisibleKey, visible);
}

void MainWindowState::setSectionsExpanded(std::optional<bool> safe, std::optional<bool> review,
                                          std::optional<bool> largestFiles) {
    const Step step = transaction_.open();
    MainWindowSlices::Layout& layout = layout_.edit();
    if (safe) layout.safeRecommendationsExpanded = *safe;
    if (review) layout.reviewRecommendationsExpanded = *review;
    if (largestFiles) layout.largestFilesExpanded = *largestFiles;
}

void MainWindowState::setExplorerSearch(const QString& text) {
    if (explorer_->explorerSearch == text) return;
    const Step step = transaction_.open();
    explorer_.edit().explorerSearch = text;
    searchTextChanged();
}

void MainWindowState::setHoveredSearchNodeID(std::optional<std::string> id) {
    changePointer([&](MainWindowSlices::Pointer& pointer) { pointer.hoveredSearchNodeID = std::move(id); });
}

void MainWindowState::setHoveringScanRoot(bool hovering) {
    changePointer([&](MainWindowSlices::Pointer& pointer) { pointer.hoveringScanRoot = hovering; });
}

void MainWindowState::setSearchFocused(bool focused) {
    changePointer([&](MainWindowSlices::Pointer& pointer) { pointer.searchFocused = focused; });
}

void MainWindowState::setSelectedCategory(std::optional<DiskCategory> category) {
    const Step step = transaction_.open();
    explorer_.edit().selectedCategory = category;
}

void MainWindowState::setHoveredCategory(std::optional<DiskCategory> category) {
    changePointer([&](MainWindowSlices::Pointer& pointer) { pointer.hoveredCategory = category; });
}

void MainWindowState::setDropTargeted(bool targeted) {
    const Step step = transaction_.open();
    feedback_.edit().isDropTargeted = targeted;
}

void MainWindowState::inspectRecommendation(const Recommendation& item) {
    const Step step = transaction_.open();
    sheets_.edit().inspectedRecommendation = item;
}

void MainWindowState::setShowingScanIssues(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingScanIssues = showing;
}

void MainWindowState::setShowingUnmappedExplanation(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingUnmappedExplanation = showing;
}

void MainWindowState::setShowingScriptPreview(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingScriptPreview = showing;
}

void MainWindowState::setShowingCleanupConfirmation(bool showing) {
    const Step step = transaction_.open();
    sheets_.edit().showingCleanupConfirmation = showing;
}

void MainWindowState::dismissNodeInspector() {
    const Step step = transaction_.open();
    sheets_.edit().inspectedNode = nullptr;
}

void MainWindowState::dismissRecommendationInspector() {
    const Step step = transaction_.open();
    sheets_.edit().inspectedRecommendation = std::nullopt;
}

void MainWindowState::noteScriptCopied() {
    noteCopy(&MainWindowSlices::Feedback::copied, &MainWindowSlices::Feedback::scriptCopyID);
}

void MainWindowState::noteSummaryCopied() {
    noteCopy(&MainWindowSlices::Feedback::summaryCopied, &MainWindowSlices::Feedback::summaryCopyID);
}

void MainWindowState::noteCopy(bool MainWindowSlices::Feedback::*flag, QUuid MainWindowSlices::Feedback::*token) {
    const Step step = transaction_.open();
    const QUuid id = QUuid::createUuid();
    MainWindowSlices::Feedback& feedback = feedback_.edit();
    feedback.*token = id;
    feedback.*flag = true;
    services_.after(kCopyFeedbackMilliseconds, this, [this, flag, token, id] {
        const Step later = transaction_.open();
        if ((*feedback_).*token == id) feedback_.edit().*flag = false;
    });
}

// --- Tool windows

void MainWindowState::openPendingTool() {
    const std::optional<TavrikTool> pending = toolNavigation_.pendingTool();
    if (!pending) return;
    const Step step = transaction_.open();
    MainWindowSlices::Sheets& sheets = sheets_.edit();
    if (!sheets.activeTool) {
        sheets.activeTool = pending;
    } else {
        sheets.activeTool = std::nullopt;
    }
}

void MainWindowState::toolSheetDismissed() {
    const Step step = transaction_.open();
    sheets_.edit().activeTool = std::nullopt;
    openPendingTool();
}

void MainWindowState::toolAppeared(TavrikTool tool) {
    if (toolNavigation_.pendingTool() == tool) toolNavigation_.setPendingTool(std::nullopt);
}

// --- Sheets

std::optional<MainWindowState::NodeInspectorArguments> MainWindowState::nodeInspectorArguments() const {
    if (!sheets_->inspectedNode) return std::nullopt;
    const DiskNodePtr root = displayedRoot();
    return NodeInspectorArguments{sheets_->inspectedNode, root ? root->bytes : 0,
                                  model_.scanActivity().isScanning};
}

bool MainWindowState::recommendationNeedsFreshScan(const Recommendation& item) const {
    return item.kind == RecommendationKind::safe && model_.map().isShowingCachedScan;
}

bool MainWindowState::scriptPreviewNeedsFreshScan() {
    return recommendationTotals().selectedSafeCount > 0 && model_.map().isShowingCachedScan;
}

std::map<std::string, int64_t> MainWindowState::recommendationSizes() const {
    if (const auto& snapshot = model_.map().snapshot) return snapshot->discoveredDirectories;
    return {};
}

std::optional<MainWindowState::ScanIssuesArguments> MainWindowState::scanIssuesArguments() const {
    const auto& snapshot = model_.map().snapshot;
    if (!snapshot) return std::nullopt;
    return ScanIssuesArguments{snapshot->unreadableItems, snapshot->unreadablePaths,
                               snapshot->unreadableReasons.value_or(std::map<std::string, std::string>{}),
                               snapshot->skippedPhotosLibraries, snapshot->skippedMusicLibraries};
}

MainWindowState::CleanupConfirmationArguments MainWindowState::cleanupConfirmationArguments() {
    CleanupConfirmationArguments arguments;
    for (Recommendation& item : model_.selectedRecommendations()) {
        if (item.kind == RecommendationKind::safe && !item.noTrash) arguments.items.push_back(std::move(item));
    }
    const RecommendationTotalsCache::Totals& totals = recommendationTotals();
    arguments.measuredBytes = totals.selectedSafeBytes;
    arguments.reviewCount = totals.selectedReviewCount;
    return arguments;
}

MainWindowState::CleanupResultArguments MainWindowState::cleanupResultArguments() const {
    return {model_.scanActivity().isScanning, model_.map().snapshot != nullptr};
}

bool MainWindowState::canCopyCleanupCommands(const std::vector<Recommendation>& items) {
    return model_.validateCleanupItems(items, QString::fromUtf8(DiskMapModel::kCopyingCleanupCommands));
}

void MainWindowState::rescanFromRecommendationInspector() {
    dismissRecommendationInspector();
    rescanKeepingSelection();
}

void MainWindowState::rescanFromScriptPreview() {
    setShowingScriptPreview(false);
    rescanKeepingSelection();
}

void MainWindowState::confirmCleanup(const std::vector<Recommendation>& confirmed) {
    setShowingCleanupConfirmation(false);
    model_.cleanSafeItems(confirmed);
}

void MainWindowState::scanAgainAfterCleanup() {
    dismissCleanupResult();
    scanAgain();
}

void MainWindowState::dismissCleanupResult() {
    model_.dismissCleanupReport();
}

// --- Capacity

void MainWindowState::startCapacityLoop() {
    const Step step = transaction_.open();
    const uint64_t loop = ++capacityLoop_;
    capacityLoopRunning_ = true;
    feedback_.edit().liveVolume = std::nullopt;
    readCapacity(model_.map().selectedURL, loop, false);
}

void MainWindowState::refreshCapacityAfterCleanup() {
    model_.setVolumeRefreshID(QUuid::createUuid());
    // The folder is read when the read starts, as it may change before then.
    services_.after(0, this, [this] { readCapacity(model_.map().selectedURL, std::nullopt, false); });
}

void MainWindowState::readCapacity(const std::string& folder, std::optional<uint64_t> loop,
                                   bool checkFreshnessAfter) {
    const uint64_t sequence = ++capacityReadsStarted_;
    services_.runInBackground(
        [hop = hop_, read = services_.readVolume, folder, loop, sequence, checkFreshnessAfter] {
            std::optional<VolumeSpace> volume = read(folder);
            hop->post([folder, loop, sequence, volume, checkFreshnessAfter](MainWindowState& state) {
                state.applyCapacity(folder, loop, sequence, volume);
                if (checkFreshnessAfter) state.model_.refreshMapFreshness();
            });
        });
}

void MainWindowState::applyCapacity(const std::string& folder, std::optional<uint64_t> loop, uint64_t sequence,
                                    std::optional<VolumeSpace> volume) {
    const bool loopEnded = loop && (*loop != capacityLoop_ || !capacityLoopRunning_);
    // A reading is kept only for the folder mapped now, and never over a newer one.
    if (!loopEnded && folder == model_.map().selectedURL && sequence > capacityReadApplied_) {
        capacityReadApplied_ = sequence;
        feedback_.edit().liveVolume = volume;
    }
    if (loop && !loopEnded) {
        // The next reading 30 seconds after this one arrived, while the loop still runs.
        services_.after(kCapacityIntervalMilliseconds, this, [this, loop = *loop, folder] {
            if (loop == capacityLoop_ && capacityLoopRunning_) readCapacity(folder, loop, true);
        });
    }
}
