/*
 * Holds the explorer's browsing state: the trail of entered folders, the forward trail, the search
 * text, the selected category and the sidebar's hovered items. The folder on show is derived from
 * the trail and the model on each request, and the category totals, search matches and spotlight
 * paths follow from it. Moves along the trail edit it first and then call settleDisplayedFolder(),
 * which compares the result with the last folder and tree seen and drops what belonged to the old
 * one. A search index for the shown folder is built in the background and adopted only if it is
 * still awaited.
 */
#include "MainWindow/ExplorerState.h"
#include "ModelKit/BackgroundJob.h"

#include <QPointer>

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/ExplorerRules.h"
#include "MainWindow/LayoutState.h"
#include "MainWindow/MapHoverState.h"
#include "MainWindow/PointerState.h"

namespace MainWindowSlices {

namespace {

// Once both are known to be present or both absent, an empty a means b is empty too, so b is
// dereferenced only when it holds a file.
bool sameLargeFile(const std::optional<LargeFile>& a, const std::optional<LargeFile>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->path == b->path && a->bytes == b->bytes);
}

}  // namespace

bool Explorer::operator==(const Explorer& other) const {
    return explorerSearch == other.explorerSearch && selectedCategory == other.selectedCategory &&
           focusTrail == other.focusTrail && forwardTrail == other.forwardTrail &&
           folderNavigationDirection == other.folderNavigationDirection &&
           DiskMapState::sameRecommendation(hoveredRecommendation, other.hoveredRecommendation) &&
           sameLargeFile(hoveredLargeFile, other.hoveredLargeFile);
}

}  // namespace MainWindowSlices

ExplorerState::ExplorerState(DiskMapModel& model, ModelTransaction& transaction, std::function<void()> announce,
                             const MainWindowServices& services, const LayoutState& layout,
                             PointerState& pointer, MapHoverState& mapHover)
    : model_(model),
      transaction_(transaction),
      explorer_(transaction, std::move(announce)),
      services_(services),
      layout_(layout),
      pointer_(pointer),
      mapHover_(mapHover) {
    // Seeds the comparison in settleDisplayedFolder() with what is already on show, so its first
    // call does not take an unchanged tree for a new one.
    lastDisplayedRoot_ = displayedRoot();
    prepareSearchIndex();
}

ExplorerState::~ExplorerState() {
    // Background jobs hold their own copy of hop_ and can outlast this object, so the link back to
    // it is cut here.
    hop_->detach();
}

// --- Derived values

DiskNodePtr ExplorerState::focusedNode() const {
    const std::vector<DiskNodePtr>& trail = explorer_->focusTrail;
    return trail.empty() ? nullptr : trail.back();
}

DiskNodePtr ExplorerState::displayedRoot() const {
    // An entered folder wins over the finished map's root, and that over the scan preview's root,
    // which may be null. displayedCategoryBytes() uses the same order, so the totals belong to the
    // folder on show.
    if (DiskNodePtr focused = focusedNode()) return focused;
    if (const auto& snapshot = model_.map().snapshot) return snapshot->root;
    return model_.scanActivity().scanPreview.root;
}

std::map<DiskCategory, int64_t> ExplorerState::displayedCategoryBytes() {
    if (DiskNodePtr focused = focusedNode()) {
        // The scan generation and map revision go in with the folder, since its totals hold for
        // one state of the map.
        return focusedCategoryTotalsCache_.values(*focused, model_.map().scanGeneration, model_.map().mapRevision);
    }
    if (model_.map().snapshot) return model_.map().snapshotCategoryBytes;
    if (model_.scanActivity().scanPreview.root) return model_.scanActivity().scanPreview.categoryBytes;
    return {};
}

// The reference points into the object sharedSearchResults() returns. A caller that keeps matches
// across a change of search or folder needs the shared pointer instead.
const std::vector<DiskNodePtr>& ExplorerState::searchResults() {
    return sharedSearchResults()->nodes;
}

std::shared_ptr<const SearchMatches> ExplorerState::sharedSearchResults() {
    // One shared empty result stands for no folder and for a blank query, so callers get an object
    // to read in both cases.
    static const auto kNone = std::make_shared<const SearchMatches>();
    const DiskNodePtr root = displayedRoot();
    if (!root) return kNone;
    const QString query = explorer_->explorerSearch.trimmed();
    if (query.isEmpty()) return kNone;
    // This call brings the cache up to date for the query, and the next line hands out its
    // matches. preparedSearch_ is null while the index is still being built.
    searchCache_.visibleMatches(*root, query, model_.map().scanGeneration, model_.map().mapRevision, preparedSearch_);
    return searchCache_.sharedMatches();
}

std::optional<OpaqueFolderKind> ExplorerState::opaqueFolderKind() const {
    const DiskNodePtr root = displayedRoot();
    // The policy is asked only about a real directory with bytes. A summary node, an empty folder
    // or a running scan gives no kind, and so no block-folder card.
    if (!root || root->bytes <= 0 || !root->isDirectory || root->isSummary) return std::nullopt;
    if (model_.scanActivity().isScanning) return std::nullopt;
    return OpaqueFolderPolicy::kind(root->path, UserFolders::forHome(services_.homeDirectory));
}

std::set<std::string> ExplorerState::spotlightPaths() const {
    // The preview methods below clear one hover when they set the other, so this order matters
    // only if both are ever set.
    if (const std::optional<Recommendation>& item = explorer_->hoveredRecommendation) {
        return {item->paths.begin(), item->paths.end()};
    }
    if (const std::optional<LargeFile>& file = explorer_->hoveredLargeFile) return {file->path};
    return {};
}

// --- Folder navigation

void ExplorerState::explore(const DiskNodePtr& node) {
    // An answer is for the folder it was opened from: one that arrives after the user went
    // elsewhere (back, a crumb, forward, a new map) is dropped instead of landing on that place.
    const DiskNodePtr openedFrom = displayedRoot();
    // The answer may come after this object is destroyed; the QPointer is null by then and the
    // callback returns.
    QPointer<ExplorerState> self(this);
    model_.explore(node, [self, openedFrom](const DiskNodePtr& shown) {
        if (!self || self->displayedRoot() != openedFrom) return;
        self->appendToTrail(shown);
    });
}

void ExplorerState::appendToTrail(const DiskNodePtr& node) {
    const Step step = transaction_.open();
    resetSearchCache();
    focusedCategoryTotalsCache_.reset();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    // Entering a folder starts a new branch, so the folders that forward would have reached are
    // dropped.
    explorer.forwardTrail.clear();
    explorer.folderNavigationDirection = FolderNavigationDirection::inward;
    explorer.focusTrail.push_back(node);
    settleDisplayedFolder();
}

// The index is the number of folders to keep. With the trail A, B, C and D ahead, index 1 leaves A
// in the trail and B, C, D ahead; index 0 returns to the scan root. An index equal to the trail's
// length is refused, as that folder is already on show.
void ExplorerState::navigateToFolder(int64_t index) {
    const std::vector<DiskNodePtr>& trail = explorer_->focusTrail;
    if (index < 0 || index >= static_cast<int64_t>(trail.size())) return;
    const Step step = transaction_.open();
    model_.cancelExploration();
    resetSearchCache();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.folderNavigationDirection = FolderNavigationDirection::outward;
    // The folders being left are copied before the resize below discards them. They go in front of
    // the older forward entries, so the front is always the next folder inward.
    std::vector<DiskNodePtr> forward(explorer.focusTrail.begin() + index, explorer.focusTrail.end());
    forward.insert(forward.end(), explorer.forwardTrail.begin(), explorer.forwardTrail.end());
    explorer.forwardTrail = std::move(forward);
    explorer.focusTrail.resize(static_cast<size_t>(index));
    settleDisplayedFolder();
}

void ExplorerState::navigateForward() {
    if (explorer_->forwardTrail.empty()) return;
    const Step step = transaction_.open();
    model_.cancelExploration();
    resetSearchCache();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.folderNavigationDirection = FolderNavigationDirection::inward;
    // Moves one folder at a time: from A with B, C, D ahead to A, B with C, D ahead. The front is
    // copied to the trail before it is erased.
    explorer.focusTrail.push_back(explorer.forwardTrail.front());
    explorer.forwardTrail.erase(explorer.forwardTrail.begin());
    settleDisplayedFolder();
}

// --- Search and categories

void ExplorerState::setExplorerSearch(const QString& text) {
    // Setting the same text again must not reach searchTextChanged(), which would drop the
    // pointer's hovers. The untrimmed texts are compared, so an added space still counts as a
    // change.
    if (explorer_->explorerSearch == text) return;
    const Step step = transaction_.open();
    explorer_.edit().explorerSearch = text;
    searchTextChanged();
}

void ExplorerState::setSelectedCategory(std::optional<DiskCategory> category) {
    const Step step = transaction_.open();
    explorer_.edit().selectedCategory = category;
}

void ExplorerState::hoverLegendRow(DiskCategory category, bool entering, int64_t bytes) {
    const ExplorerRules::LegendHover hover =
        ExplorerRules::legendHover(category, entering, layout_.layout().cleanupMode, explorer_->explorerSearch,
                                   bytes, pointer_.pointer().hoveredCategory);
    // With no change reported, both the map's hover and the hovered category stay as they are.
    if (!hover.changes) return;
    if (hover.clearsMapHover) mapHover_.clear();
    pointer_.setHoveredCategory(hover.hoveredCategory);
}

void ExplorerState::clearCategoryFocus() {
    const Step step = transaction_.open();
    explorer_.edit().selectedCategory = std::nullopt;
    // The hovered category takes precedence over the selected one in categoryFocus(), so both must
    // go for the focus to end.
    pointer_.setHoveredCategory(std::nullopt);
}

void ExplorerState::searchTextChanged() {
    // A blank query drops the matches at once; for other text sharedSearchResults() passes the new
    // query to the cache when next asked.
    if (explorer_->explorerSearch.trimmed().isEmpty()) resetSearchCache();
    pointer_.change([](MainWindowSlices::Pointer& pointer) {
        pointer.hoveredSearchNodeID = std::nullopt;
        pointer.hoveredCategory = std::nullopt;
    });
}

void ExplorerState::resetSearchCache() {
    searchCache_.reset();
}

// --- The sidebar's hovers

void ExplorerState::previewRecommendation(const Recommendation& item, bool hovering) {
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    if (hovering) {
        explorer.hoveredLargeFile = std::nullopt;
        explorer.hoveredRecommendation = item;
    } else if (explorer.hoveredRecommendation && explorer.hoveredRecommendation->id == item.id) {
        // Only the item still shown as hovered is cleared. If the pointer enters B before the
        // leave for A arrives, that leave finds B's id and changes nothing.
        explorer.hoveredRecommendation = std::nullopt;
    }
}

void ExplorerState::previewLargeFile(const LargeFile& file, bool hovering) {
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    if (hovering) {
        explorer.hoveredRecommendation = std::nullopt;
        explorer.hoveredLargeFile = file;
    } else if (explorer.hoveredLargeFile && explorer.hoveredLargeFile->path == file.path) {
        // The path identifies the file here, so a late leave from another row does not clear the
        // newer hover.
        explorer.hoveredLargeFile = std::nullopt;
    }
}

void ExplorerState::clearSidebarHovers() {
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.hoveredRecommendation = std::nullopt;
    explorer.hoveredLargeFile = std::nullopt;
}

// --- Following the model

void ExplorerState::settleDisplayedFolder() {
    const DiskNodePtr focused = focusedNode();
    const std::optional<std::string> focusedID = focused ? std::optional(focused->id()) : std::nullopt;
    const DiskNodePtr displayed = displayedRoot();
    // The folder is compared by id and the tree by node. When a newer tree holds the same folder,
    // only treeChanged is true: the map hover goes, but the search text and selected category
    // stay.
    const bool folderChanged = focusedID != lastFocusedID_;
    const bool treeChanged = displayed != lastDisplayedRoot_;
    // Recorded before the early return below, so a repeated call with nothing moved finds no
    // change.
    lastFocusedID_ = focusedID;
    lastDisplayedRoot_ = displayed;
    // The node under the pointer belongs to the tree that was on screen: whenever the shown
    // folder is replaced (entered, left, or redrawn from a newer tree) it is forgotten.
    if (folderChanged || treeChanged) mapHover_.clear();
    // Needed even when the folder is the same, because a new tree or the start or end of a scan
    // also decides whether an index is wanted.
    prepareSearchIndex();
    if (!folderChanged) return;
    const Step step = transaction_.open();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    // Must be read before the text is cleared on the next line.
    const bool searchChanged = !explorer.explorerSearch.isEmpty();
    explorer.explorerSearch.clear();
    explorer.selectedCategory = std::nullopt;
    explorer.hoveredLargeFile = std::nullopt;
    // Done here as well as in searchTextChanged(), which runs only if there was text to clear.
    pointer_.change([](MainWindowSlices::Pointer& pointer) {
        pointer.hoveredSearchNodeID = std::nullopt;
        pointer.hoveredCategory = std::nullopt;
    });
    if (searchChanged) searchTextChanged();
}

// Empties the trails and hovers without settling. The last folder and tree seen keep their values,
// and the next settleDisplayedFolder() compares against them.
void ExplorerState::resetForNewScan() {
    const Step step = transaction_.open();
    resetSearchCache();
    focusedCategoryTotalsCache_.reset();
    MainWindowSlices::Explorer& explorer = explorer_.edit();
    explorer.explorerSearch.clear();
    pointer_.setHoveredSearchNodeID(std::nullopt);
    mapHover_.clear();
    explorer.focusTrail.clear();
    explorer.forwardTrail.clear();
    explorer.hoveredRecommendation = std::nullopt;
    explorer.hoveredLargeFile = std::nullopt;
    explorer.selectedCategory = std::nullopt;
    pointer_.setHoveredCategory(std::nullopt);
}

// A change in any of the four parts makes an index stale, so a rescan or an edit of the map leads
// to a new one even at the same path.
ExplorerSearchIndex::Key ExplorerState::searchKey(const DiskNode& root) const {
    return {root.path, root.bytes, model_.map().scanGeneration, model_.map().mapRevision};
}

void ExplorerState::prepareSearchIndex() {
    // A running scan is treated like having no folder, so no index is built from a tree that is
    // still growing.
    const DiskNodePtr root = model_.scanActivity().isScanning ? nullptr : displayedRoot();
    if (!root) {
        preparedSearch_.reset();
        // Forgetting the awaited root also makes a job already under way discard its result when
        // it reports back.
        preparingSearchRoot_.reset();
        return;
    }
    ExplorerSearchIndex::Key key = searchKey(*root);
    if (preparedSearch_ && preparedSearch_->isPreparedFor(*root, key)) return;
    preparedSearch_.reset();
    // A job for this very root and key is already running, so repeated calls do not start another.
    if (preparingSearchRoot_ == root && preparingSearchKey_ == key) return;
    preparingSearchRoot_ = root;
    preparingSearchKey_ = key;
    // The job works from captured values alone and reaches the state only through the hop. The key
    // can be moved in because a copy was kept above for the check on return.
    runIfThreadFree(services_.runInBackground, [hop = hop_, root, key = std::move(key)]() mutable {
        std::shared_ptr<const ExplorerSearchIndex> index = ExplorerSearchIndex::makeOrdered(root, std::move(key));
        hop->post([index = std::move(index)](ExplorerState& state) {
            // Kept only while it is still the one awaited: the folder or the tree may have moved on.
            if (state.preparingSearchRoot_ != index->root() || state.preparingSearchKey_ != index->key()) return;
            // The stored key may stay behind: the test for a running job also needs the root to
            // match, and a null root matches no folder.
            state.preparingSearchRoot_.reset();
            state.preparedSearch_ = index;
        });
    });
}
