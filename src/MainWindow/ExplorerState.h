#pragma once
// The main window's explorer: the search text, the category filter, the folder trails, and the
// sidebar's hovered recommendation or large file that the map spotlights, published as the
// `Explorer` slice (one step of the window's transaction per operation); and what follows from
// them and the disk map model: the folder shown, its search matches and category totals (through
// the two caches), and the search index of the shown folder, made ahead off the main thread.
//
// Folder navigation keeps two trails: the folders entered below the scan root (the last is
// shown) and the folders left by going back (the nearest first). Entering a folder asks the model
// to measure it first; its answer is dropped when the map has moved elsewhere meanwhile. When the
// folder shown is replaced (entered, left, or drawn from a newer tree), `settleDisplayedFolder`
// forgets what belonged to the old one: the node under the pointer, and on a change of folder the
// search, the category filter and the hovers of the explorer.
//
// Main thread only; the search index is made on a background job and handed back as a step.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DiskMap/ExplorerSearchCache.h"
#include "DiskMap/FocusedCategoryTotalsCache.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MainWindowServices.h"
#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/OpaqueFolderPolicy.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSnapshot.h"

class DiskMapModel;
class LayoutState;
class MapHoverState;
class PointerState;

namespace MainWindowSlices {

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

}  // namespace MainWindowSlices

class ExplorerState : public QObject {
    Q_OBJECT
public:
    // `layout`, `pointer` and `mapHover` must outlive the explorer. Of `services`, the home
    // folder and `runInBackground` are used.
    ExplorerState(DiskMapModel& model, ModelTransaction& transaction, std::function<void()> announce,
                  const MainWindowServices& services, const LayoutState& layout, PointerState& pointer,
                  MapHoverState& mapHover);
    ~ExplorerState() override;

    const MainWindowSlices::Explorer& explorer() const { return *explorer_; }
    const ExplorerSearchCache& searchCache() const { return searchCache_; }
    // The index made ahead for the shown folder, once it has arrived; none before or while a scan runs.
    const std::shared_ptr<const ExplorerSearchIndex>& preparedSearchIndex() const { return preparedSearch_; }
    const FocusedCategoryTotalsCache& focusedCategoryTotalsCache() const { return focusedCategoryTotalsCache_; }

    // --- Derived values (recomputed on every read; the costly ones through the caches)
    // The folder entered last, none at the scan root.
    DiskNodePtr focusedNode() const;
    // What the map shows: the entered folder, else the finished map's root, else the running
    // scan's partial tree, else none.
    DiskNodePtr displayedRoot() const;
    std::map<DiskCategory, int64_t> displayedCategoryBytes();
    // The matches of the trimmed search text below the shown folder, largest first.
    const std::vector<DiskNodePtr>& searchResults();
    // The same list with the matches' paths and kinds, shared, for views that keep it (never null).
    std::shared_ptr<const SearchMatches> sharedSearchResults();
    // The kind of block folder whose card the canvas shows instead of a map, if any.
    std::optional<OpaqueFolderKind> opaqueFolderKind() const;
    // The locations the map lights up: the hovered recommendation's, else the hovered large file.
    std::set<std::string> spotlightPaths() const;

    // --- Folder navigation
    // Has the model measure `node` and enters it when ready, provided the map still shows the
    // folder it was opened from.
    void explore(const DiskNodePtr& node);
    // Goes back so that the first `index` folders of the trail remain; an index outside the
    // trail changes nothing. Stops a running exploration.
    void navigateToFolder(int64_t index);
    // Re-enters the nearest folder left by going back, as it was measured. Stops a running
    // exploration.
    void navigateForward();

    // --- Search and categories
    void setExplorerSearch(const QString& text);
    void setSelectedCategory(std::optional<DiskCategory> category);
    // The pointer entering or leaving a legend row whose category holds `bytes` in view.
    void hoverLegendRow(DiskCategory category, bool entering, int64_t bytes);
    // The category filter and its preview go (Cleanup colouring has none).
    void clearCategoryFocus();

    // --- The sidebar's hovers
    void previewRecommendation(const Recommendation& item, bool hovering);
    void previewLargeFile(const LargeFile& file, bool hovering);
    // The sidebar hides: its hovers (which drive the spotlight) go.
    void clearSidebarHovers();

    // --- Following the model
    // The folder or the tree on screen may have changed: what belonged to the old one goes, and
    // the search index of the new one is asked for.
    void settleDisplayedFolder();
    // A new scan generation: the search, the trails, the hovers and the category filter go.
    void resetForNewScan();

private:
    using Hop = MainThreadHop<ExplorerState>;
    using Step = ModelTransaction::Scope;

    void appendToTrail(const DiskNodePtr& node);
    void searchTextChanged();
    void resetSearchCache();
    // Has the search index of the shown folder made off the main thread, so that the first
    // keystroke of a search only filters; nothing while a scan runs (the partial tree changes
    // too often to be worth it) and nothing when the one made or coming is still current.
    void prepareSearchIndex();
    ExplorerSearchIndex::Key searchKey(const DiskNode& root) const;

    DiskMapModel& model_;
    ModelTransaction& transaction_;
    StateSlice<MainWindowSlices::Explorer> explorer_;
    MainWindowServices services_;
    const LayoutState& layout_;
    PointerState& pointer_;
    MapHoverState& mapHover_;

    ExplorerSearchCache searchCache_;
    std::shared_ptr<const ExplorerSearchIndex> preparedSearch_;  // of the shown folder, or none
    DiskNodePtr preparingSearchRoot_;                            // the folder of the index coming
    ExplorerSearchIndex::Key preparingSearchKey_;
    FocusedCategoryTotalsCache focusedCategoryTotalsCache_;

    std::optional<std::string> lastFocusedID_;
    DiskNodePtr lastDisplayedRoot_;
    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
};
