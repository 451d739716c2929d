/*
 * Lays out the tiles for one set of inputs and decides what is shown over them, what each tile is
 * flagged with and where the keyboard goes next. The pass is built first: its walk over the tiles
 * settles the visible focused match and the overlay, and the per-tile flags then read that match
 * back, so they need the inputs the pass was computed from. The remaining functions keep no state
 * and work on plain values. Those that walk tiles or levels rely on layout order, where a tile
 * comes before the tiles nested in it.
 */
#include "Map/Treemap/TreemapRules.h"

#include <algorithm>
#include <cmath>

#include "Map/MapTexts.h"

TreemapPass TreemapPass::compute(const TreemapInputs& inputs, const QSizeF& size) {
    TreemapPass pass;
    pass.tiles = TreemapLayout::layout(*inputs.root, size);
    pass.query = searchQuery(inputs.searchText);
    const bool searching = !pass.query.isEmpty();
    bool anyHit = false;
    for (const MapTile& tile : pass.tiles) {
        // Once one hit is found the lookup is skipped for the remaining tiles; the walk itself
        // goes on, since the focused match may still lie ahead.
        if (searching && !anyHit && inputs.matchingIDs.contains(*tile.node)) anyHit = true;
        if (inputs.focusedMatchID && !pass.visibleFocusedMatch &&
            hasNodeID(*tile.node, *inputs.focusedMatchID))
            pass.visibleFocusedMatch = inputs.focusedMatchID;
    }
    pass.matchesVisible = !searching || anyHit;
    // The notice is tested first, so a search without a visible hit shows it even in cleanup mode.
    // The hint also needs an empty query and no safe paths.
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
    // An empty optional equals no string, so without a visible focused match this is false for
    // every tile.
    flags.isFocusedMatch = visibleFocusedMatch == id;
    flags.isInspected = inputs.emphasis.inspectedNodeID == id;
    return flags;
}

namespace TreemapRules {

QRectF drawnRect(const QRectF& cell) {
    // A 100 by 50 cell at the origin gives 97 by 47 at (1.5, 1.5). A cell narrower than the gap
    // collapses to zero width at its centre instead of going negative.
    const double width = std::max(0.0, cell.width() - kTileGap);
    const double height = std::max(0.0, cell.height() - kTileGap);
    return {cell.center().x() - width / 2, cell.center().y() - height / 2, width, height};
}

TreemapSearchNotice searchNotice(const TreemapInputs& inputs) {
    TreemapSearchNotice notice;
    // Results exist here although no tile shows one, so this case comes before the scan state,
    // which would otherwise promise matches already found.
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

// With levels 0, 1, 2, 1 and all but the first live, `nested` becomes 1 and 3: tile 2 lies inside
// tile 1, and tile 3 starts a new subtree.
LiveCuts liveCuts(const std::vector<int>& levels, const std::vector<bool>& live) {
    LiveCuts cuts;
    // The level of the live nested tile whose subtree the walk is in; none outside every one.
    int enclosingLevel = -1;
    for (size_t i = 0; i < levels.size() && i < live.size(); ++i) {
        const int level = levels[i];
        // This runs before the live test because a resting tile at the same or a shallower level
        // ends the subtree too.
        if (enclosingLevel >= 0 && level <= enclosingLevel) enclosingLevel = -1;
        if (!live[i]) continue;
        // A live top-level tile leaves `enclosingLevel` alone, so live tiles nested in it are
        // still listed in `nested`.
        if (level <= 0) {
            cuts.ground.push_back(i);
        } else if (enclosingLevel < 0) {
            cuts.nested.push_back(i);
            enclosingLevel = level;
        }
    }
    return cuts;
}

std::optional<size_t> keyStep(const std::vector<MapTile>& tiles, std::optional<size_t> from, int key,
                              Qt::KeyboardModifiers modifiers) {
    // Arrows on the numeric keypad carry this modifier, so it is masked out; any other modifier
    // leaves the key unhandled.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down &&
        key != Qt::Key_Home && key != Qt::Key_End)
        return std::nullopt;
    std::vector<size_t> top;
    for (size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].level == 0) top.push_back(i);
    }
    if (top.empty()) return std::nullopt;
    // The bounds check covers an index kept from a longer tile list; such an index counts as no
    // tile.
    const bool atTop = from && *from < tiles.size() && tiles[*from].level == 0;
    if (!atTop || key == Qt::Key_Home) return top.front();
    if (key == Qt::Key_End) return top.back();
    // Distances along and across the direction of travel; a candidate lies beyond the current
    // tile's edge (a hair of overlap from rounding allowed).
    constexpr double kSlack = 0.5;
    const QRectF here = tiles[*from].frame;
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    struct Score {
        bool overlaps;
        double along;
        double overlap;
        double across;
    };
    std::optional<size_t> best;
    Score bestScore{};
    for (size_t index : top) {
        if (index == *from) continue;
        const QRectF there = tiles[index].frame;
        const double along = horizontal ? (forward ? there.left() - here.right() : here.left() - there.right())
                                        : (forward ? there.top() - here.bottom() : here.top() - there.bottom());
        // Neighbours sharing an edge give 0, and rounding may push that slightly below; anything
        // overlapping by more than the slack is not on that side.
        if (along < -kSlack) continue;
        const double overlapFrom = horizontal ? std::max(here.top(), there.top()) : std::max(here.left(), there.left());
        const double overlapTo =
            horizontal ? std::min(here.bottom(), there.bottom()) : std::min(here.right(), there.right());
        const double across = horizontal ? std::abs(there.center().y() - here.center().y())
                                         : std::abs(there.center().x() - here.center().x());
        const double overlap = overlapTo - overlapFrom;
        // Clamping makes a neighbour at -0.3 rank as near as one at 0, so rounding doesn't decide
        // between touching tiles. Tiles meeting only at a corner have an overlap near 0 and don't
        // count as overlapping.
        const Score score{overlap > kSlack, std::max(0.0, along), std::max(0.0, overlap), across};
        // Compares field by field, the first difference deciding: an overlapping tile 40 away
        // beats a non-overlapping one at 0. The last comparison is strict, so a full tie keeps the
        // earlier tile in layout order.
        const bool better = !best || (score.overlaps != bestScore.overlaps ? score.overlaps
                                      : score.along != bestScore.along     ? score.along < bestScore.along
                                      : score.overlap != bestScore.overlap ? score.overlap > bestScore.overlap
                                                                           : score.across < bestScore.across);
        if (better) {
            best = index;
            bestScore = score;
        }
    }
    // With nothing beyond the edge the current index is returned, which keeps a handled key
    // distinct from the empty result of an ignored one.
    return best ? best : from;
}

std::optional<size_t> topLevelTile(const std::vector<MapTile>& tiles, const std::string& id) {
    std::optional<size_t> top;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Updated before the identifier is compared, so a top-level tile finds itself and a nested
        // one finds the last top-level tile before it.
        if (tiles[i].level == 0) top = i;
        if (tiles[i].id() == id) return top;
    }
    return std::nullopt;
}

}  // namespace TreemapRules
