/*
 * Gathers values scattered over the main window state and the disk map model into plain structs,
 * so that the rules choosing what the canvas and status line show need neither object. The
 * functions copy fields and decide almost nothing themselves, beyond null checks on the snapshot
 * and the preview root. The canvas facts are enough to choose a page, the canvas source then fills
 * a map page, and the status facts feed the status line. Nothing is kept between calls, so each
 * result is a picture of one moment.
 */
#include "MainWindow/ExplorerInputs.h"

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/MainWindowState.h"

namespace ExplorerInputs {

ExplorerRules::CanvasFacts canvasFacts(MainWindowState& state, const DiskMapModel& model) {
    ExplorerRules::CanvasFacts facts;
    facts.root = state.explorerState().displayedRoot();
    facts.opaqueKind = state.explorerState().opaqueFolderKind();
    facts.isScanning = model.scanActivity().isScanning;
    facts.hasSnapshot = model.map().snapshot != nullptr;
    facts.listMode = state.layout().listMode;
    facts.orbitMode = state.layout().orbitMode;
    return facts;
}

// The panel asks for this when the page to fill is the list, the orbit or the treemap. The other
// pages make do with the facts above, so the path sets are not gathered for them.
ExplorerRules::CanvasSource canvasSource(MainWindowState& state, const DiskMapModel& model,
                                         std::shared_ptr<const SearchMatches> searchResults) {
    const auto& explorer = state.explorer();
    const auto& progress = model.scanActivity().scanProgress;
    ExplorerRules::CanvasSource source;
    source.root = state.explorerState().displayedRoot();
    source.isScanning = model.scanActivity().isScanning;
    source.cleanupMode = state.layout().cleanupMode;
    source.selectedCategory = explorer.selectedCategory;
    source.hoveredCategory = state.pointer().hoveredCategory;
    source.safePaths = state.sidebarState().recommendationTotals().selectedSafePaths;
    source.spotlightPaths = state.explorerState().spotlightPaths();
    source.hoveredRecommendation = explorer.hoveredRecommendation;
    source.inspectedNode = state.sheets().inspectedNode;
    source.explorerSearch = explorer.explorerSearch;
    source.hoveredSearchNodeID = state.pointer().hoveredSearchNodeID;
    // The parameter is already this function's own reference to the list, so moving it spares one
    // more change of the count.
    source.searchResults = std::move(searchResults);
    // An empty trail means the scan root is displayed, with no folder above it to return to.
    source.canGoBack = !explorer.focusTrail.empty();
    source.progressFolder = progress.folder;
    source.progressFolders = progress.folders;
    source.progressFiles = progress.files;
    return source;
}

ExplorerRules::StatusFacts statusFacts(MainWindowState& state, const DiskMapModel& model,
                                       const ExplorerRules::CategoryBytes& categoryBytes) {
    const auto& explorer = state.explorer();
    const auto& activity = model.scanActivity();
    const auto& map = model.map();
    const auto& totals = state.sidebarState().recommendationTotals();
    ExplorerRules::StatusFacts facts;
    facts.displayedRoot = state.explorerState().displayedRoot();
    facts.isScanning = activity.isScanning;
    facts.wasScanStopped = activity.wasScanStopped;
    facts.isShowingCachedScan = map.isShowingCachedScan;
    facts.listMode = state.layout().listMode;
    facts.cleanupMode = state.layout().cleanupMode;
    // Without a snapshot the counts and the finish time keep their defaults, and hasSnapshot tells
    // whether they mean anything.
    if (map.snapshot) {
        facts.hasSnapshot = true;
        facts.snapshotFolders = map.snapshot->visitedFolderCount;
        facts.snapshotFiles = map.snapshot->visitedFileCount;
        facts.snapshotFinishedAt = map.snapshot->finishedAt;
    }
    facts.watchCoverage = map.watchCoverage;
    facts.previewHasRoot = activity.scanPreview.root != nullptr;
    facts.progressFolders = activity.scanProgress.folders;
    facts.progressFiles = activity.scanProgress.files;
    facts.hoveredRecommendation = explorer.hoveredRecommendation;
    facts.hoveredLargeFile = explorer.hoveredLargeFile;
    facts.selectedSafeCount = totals.selectedSafeCount;
    facts.visibleSelectedSafeCount = state.sidebarState().visibleSelectedSafeCount();
    facts.selectedSafeBytes = totals.selectedSafeBytes;
    facts.selectedCategory = explorer.selectedCategory;
    facts.hoveredCategory = state.pointer().hoveredCategory;
    // Only the address is stored. The panel passes a local of rebuild(), so the facts have to be
    // used up within that call.
    facts.categoryBytes = &categoryBytes;
    return facts;
}

}  // namespace ExplorerInputs
