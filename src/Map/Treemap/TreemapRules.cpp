#include "Map/Treemap/TreemapRules.h"

#include <algorithm>

#include "Map/MapTexts.h"

TreemapPass TreemapPass::compute(const TreemapInputs& inputs, const QSizeF& size) {
    TreemapPass pass;
    pass.tiles = TreemapLayout::layout(*inputs.root, size);
    pass.query = searchQuery(inputs.searchText);
    const bool searching = !pass.query.isEmpty();
    bool anyHit = false;
    for (const MapTile& tile : pass.tiles) {
        if (searching && !anyHit && inputs.matchingIDs.contains(*tile.node)) anyHit = true;
        if (inputs.focusedMatchID && !pass.visibleFocusedMatch &&
            hasNodeID(*tile.node, *inputs.focusedMatchID))
            pass.visibleFocusedMatch = inputs.focusedMatchID;
    }
    pass.matchesVisible = !searching || anyHit;
    if (!pass.matchesVisible) {
        pass.overlay = TreemapOverlay::searchNotice;
    } else if (pass.query.isEmpty() && inputs.emphasis.cleanupMode && inputs.emphasis.safePaths.empty()) {
        pass.overlay = TreemapOverlay::cleanupHint;
    }
    return pass;
}

MapTileFlags TreemapPass::flags(const MapTile& tile, const TreemapInputs& inputs) const {
    const std::string id = tile.id();
    MapTileFlags flags;
    flags.isSearchHit = inputs.matchingIDs.contains(*tile.node);
    flags.hasFocusedMatch = visibleFocusedMatch.has_value();
    flags.isFocusedMatch = visibleFocusedMatch == id;
    flags.isInspected = inputs.emphasis.inspectedNodeID == id;
    return flags;
}

namespace TreemapRules {

QRectF drawnRect(const QRectF& cell) {
    const double width = std::max(0.0, cell.width() - kTileGap);
    const double height = std::max(0.0, cell.height() - kTileGap);
    return {cell.center().x() - width / 2, cell.center().y() - height / 2, width, height};
}

TreemapSearchNotice searchNotice(const TreemapInputs& inputs) {
    TreemapSearchNotice notice;
    if (!inputs.matchingIDs.empty()) {
        notice.title = QStringLiteral("Matches are too small for this map");
        notice.showsListButton = true;
    } else if (inputs.isScanning) {
        notice.showsScanIndicator = true;
        notice.title = QStringLiteral("Still looking for matches");
        notice.detail = QStringLiteral("More names may appear as the scan continues.");
    } else if (inputs.root->isPartial) {
        notice.title = QStringLiteral("No matches in measured areas");
        notice.detail = QStringLiteral("Scan again for complete results.");
    } else {
        notice.title = QStringLiteral("No matching names in this view");
        notice.detail = QStringLiteral("Try another name or clear the search.");
    }
    return notice;
}

QString cleanupHint() {
    return QStringLiteral("Select a safe item to highlight its space");
}

ExploreButton exploreButton(int level) {
    return level == 0 ? ExploreButton{22, 8} : ExploreButton{19, 6};
}

QString exploreToolTip(const DiskNode& node) {
    return QStringLiteral("Explore inside ") + MapTexts::name(node);
}

EmphasisMotion emphasisMotion(const TreemapInputs& before, const TreemapInputs& after) {
    const MapEmphasis& a = before.emphasis;
    const MapEmphasis& b = after.emphasis;
    if (a.inspectedNodeID != b.inspectedNodeID) return EmphasisMotion::inspection;
    if (a.cleanupMode != b.cleanupMode) return EmphasisMotion::cleanup;
    if (a.spotlightPaths != b.spotlightPaths || before.focusedMatchID != after.focusedMatchID)
        return EmphasisMotion::spotlight;
    if (a.selectedCategory != b.selectedCategory) return EmphasisMotion::category;
    return EmphasisMotion::none;
}

LiveCuts liveCuts(const std::vector<int>& levels, const std::vector<bool>& live) {
    LiveCuts cuts;
    // The level of the live nested tile whose subtree the walk is in; none outside every one.
    int enclosingLevel = -1;
    for (size_t i = 0; i < levels.size() && i < live.size(); ++i) {
        const int level = levels[i];
        if (enclosingLevel >= 0 && level <= enclosingLevel) enclosingLevel = -1;
        if (!live[i]) continue;
        if (level <= 0) {
            cuts.ground.push_back(i);
        } else if (enclosingLevel < 0) {
            cuts.nested.push_back(i);
            enclosingLevel = level;
        }
    }
    return cuts;
}

}  // namespace TreemapRules
