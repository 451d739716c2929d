#pragma once
// The treemap layout: a folder's children as nested rectangles whose areas are proportional to
// their bytes, by the squarified method (a row of rectangles grows while that does not make its
// worst aspect ratio worse). Children are placed in their stored order, never sorted; values are
// never snapped to whole points. Grandchildren and great-grandchildren are nested inside tiles
// large enough to hold them, below a band that leaves the tile's name row uncovered.
//
// A row's worst aspect needs only its sum, smallest and largest area, which are kept as running
// values while the row grows, so laying out n children costs O(n). The working lists of a layout
// are kept per thread and reused by the next one; no result is kept.
//
// Pure functions; any thread.

#include <QRectF>

#include <string>
#include <vector>

#include "Scanning/DiskNode.h"

// One drawn rectangle.
struct MapTile {
    DiskNodePtr node;
    // In the treemap's coordinates: origin at the top left of its area, y down.
    QRectF frame;
    // 0 for a child of the explored folder, 1 for a grandchild, 2 for a great-grandchild.
    int level = 0;

    // The node's identifier, unique within one layout: its path, "#summary" appended for the
    // grouped remainder.
    std::string id() const { return node->id(); }
};

namespace TreemapLayout {

// Nesting stops below this level: level-2 tiles never nest.
inline constexpr int kDeepestLevel = 2;
// A tile nests only when both its sides exceed this.
inline constexpr double kNestingSide = 90;
// Nested tiles are inset this far from the tile's sides, and start this far below its inset top.
inline constexpr double kNestedInset = 7;
inline constexpr double kNameBand = 26;

// Appends the tiles of `children` laid out in `rect` at `level`, each followed at once by the
// tiles nested inside it (pre-order). Nothing when either side of `rect` is 6 points or less;
// children of 0 bytes get no tile.
void addChildren(const std::vector<DiskNodePtr>& children, const QRectF& rect, int level,
                 std::vector<MapTile>& tiles);

// The whole treemap of a folder in an area of `size`, from level 0.
std::vector<MapTile> layout(const DiskNode& folder, const QSizeF& size);

// One rectangle per node, in the nodes' order, filling `rect` by area; empty for no nodes or a
// rectangle without area, zero rectangles when the nodes hold no bytes.
std::vector<QRectF> partition(const std::vector<DiskNodePtr>& nodes, const QRectF& rect);

}  // namespace TreemapLayout
