#pragma once
// The treemap view's pass as plain values: its tiles, each tile's search and inspection flags,
// whether the search notice or the cleanup hint lies over the tiles, the notice's wording, each
// tile's drawn rectangle and its explore button. Recomputed from the inputs and the size on every
// pass. Pure functions; any thread.

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Map/MapEmphasis.h"
#include "Map/Treemap/MapTileRules.h"
#include "Map/Treemap/TreemapLayout.h"
#include "Scanning/NodeIDSet.h"

// What the main window hands the treemap on every pass.
struct TreemapInputs {
    // The folder whose children fill the map (never null).
    DiskNodePtr root;
    MapEmphasis emphasis;
    // The explorer's search text as typed.
    QString searchText;
    // Identifiers of the current search results.
    NodeIDSet matchingIDs;
    // Identifier of the result the main window focuses.
    std::optional<std::string> focusedMatchID;
    bool isScanning = false;
};

// What lies over the tiles.
enum class TreemapOverlay { none, searchNotice, cleanupHint };

// The wording of the search notice.
struct TreemapSearchNotice {
    // The scan indicator in place of the magnifying glass.
    bool showsScanIndicator = false;
    QString title;
    // Empty when the "See results in List" button takes its place.
    QString detail;
    bool showsListButton = false;
};

struct TreemapPass {
    std::vector<MapTile> tiles;
    // The trimmed search text; a search is active when it is not empty.
    QString query;
    // No search, or at least one tile (of any level) is a result.
    bool matchesVisible = true;
    // The focused result when a tile shows it.
    std::optional<std::string> visibleFocusedMatch;
    TreemapOverlay overlay = TreemapOverlay::none;

    // Lays out `inputs.root` in the whole of `size` (no inset at the top level).
    static TreemapPass compute(const TreemapInputs& inputs, const QSizeF& size);

    MapTileFlags flags(const MapTile& tile, const TreemapInputs& inputs) const;
};

namespace TreemapRules {

inline constexpr double kTileGap = 3;

// The rectangle a tile is drawn in: its cell less 3 points in width and height, centred in it.
QRectF drawnRect(const QRectF& cell);

// The notice for a search that shows no tile.
TreemapSearchNotice searchNotice(const TreemapInputs& inputs);
QString cleanupHint();

// The explore button of a tile that can be explored: its side and its inset from the tile's
// top-right corner.
struct ExploreButton {
    double side = 22;
    double inset = 8;
};
ExploreButton exploreButton(int level);
// "Explore inside name".
QString exploreToolTip(const DiskNode& node);

// How the tiles pass to a new emphasis, by what changed: the inspected node (a spring), the
// cleanup mode (0.2 s), the spotlight or the focused match (0.16 s), the category focus
// (0.14 s); the first that changed in that order decides. None when none changed.
enum class EmphasisMotion { none, category, spotlight, cleanup, inspection };
EmphasisMotion emphasisMotion(const TreemapInputs& before, const TreemapInputs& after);

// The tiles at rest are kept as pictures (all of them, and the nested tiles alone); a frame
// draws them with the places of the live tiles (hovered, fading, leaning or pressed) cut out and
// draws the live tiles over the cuts. Given each tile's level in drawing order (a tile before the
// tiles nested in it) and whether it is live: `ground`, the live top-level tiles, drawn alone
// under the nested tiles at rest inside them; `nested`, the live nested tiles that no other live
// nested tile encloses, drawn with what they enclose over their enclosing tiles at rest. Indices
// in drawing order.
struct LiveCuts {
    std::vector<size_t> ground;
    std::vector<size_t> nested;

    bool empty() const { return ground.empty() && nested.empty(); }
    bool operator==(const LiveCuts&) const = default;
};
LiveCuts liveCuts(const std::vector<int>& levels, const std::vector<bool>& live);

// Where an arrow key (or Home, End), pressed alone on the treemap, moves the keyboard's tile.
// The keys walk the top-level tiles, the children of the shown folder, by where they lie: an
// arrow goes to the nearest tile beyond the current one's edge on its side, preferring one that
// overlaps it across the direction of travel (then the nearer, then the one overlapping more,
// then the one whose centre lies closer across); at the edge of the map it stays. Home and End go to the first and last
// top-level tile in layout order (largest first). From no tile (`from` none, or not a top-level
// tile) any of these keys lands on the first. Indices into `tiles`; none for another key or a map
// without tiles.
std::optional<size_t> keyStep(const std::vector<MapTile>& tiles, std::optional<size_t> from, int key,
                              Qt::KeyboardModifiers modifiers);
// The top-level tile that shows the node with identifier `id`, as itself or nested inside it: where
// the keys go on a new map that still shows their node (back in a parent folder, the folder just
// left). Tiles in layout order, each followed by those nested inside it. None when no tile shows it.
std::optional<size_t> topLevelTile(const std::vector<MapTile>& tiles, const std::string& id);

}  // namespace TreemapRules
