#pragma once
// The choice rules of one treemap tile as plain functions: its dimming, colours, marks, which
// name, size badge and icon it shows, its tooltip and accessibility texts, the lean toward the
// pointer on large top-level tiles, the safe hatching and the press styles. Sizes are those of
// the tile's layout cell (the drawn tile is 3 points smaller).
//
// Pure functions over values; any thread.

#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "Map/MapEmphasis.h"
#include "Map/Treemap/TreemapLayout.h"

// The search and inspection facts the treemap derives for a tile.
struct MapTileFlags {
    bool isSearchHit = false;
    bool isFocusedMatch = false;
    // Some tile of the pass shows the focused search result.
    bool hasFocusedMatch = false;
    bool isInspected = false;

    bool operator==(const MapTileFlags&) const = default;
};

// Where a tile's size is written.
enum class MapTileSize { none, large, badge };

struct MapTileLook {
    // Inspected: never. Search: unless a hit, and while a result is focused unless the focused
    // one. Then spotlight, cleanup mode and category filter.
    bool dimmed = false;
    // Not a summary, and the node is at or inside a selected safe path.
    bool insideSafePath = false;
    // Cleanup mode and inside a safe path: safe colours and the diagonal hatching.
    bool safeMarked = false;
    // Whose palette colours the tile: `safe` when safe-marked, else the node's category.
    DiskCategory colorCategory = DiskCategory::files;
    double cornerRadius = 9;
    // Hovered, not dimmed, no scan running.
    bool liveHover = false;
    bool spotlighted = false;
    // A folder or remainder with room for the explore button (cell wider than 130, higher than
    // 65) while no scan runs.
    bool canExplore = false;
    // Cell wider than 74 and higher than 45.
    bool showsName = false;
    MapTileSize size = MapTileSize::none;
    // Width held back from the name row for the size badge and the explore button.
    double nameReserve = 20;
    // max(0, width − nameReserve).
    double nameWidth = 0;
    // Symbol name before the name ("" for none) and its point size.
    QString symbol;
    double symbolPointSize = 0;
    double namePointSize = 13;
    // The ink's opacity for the name and the size texts.
    double inkOpacity = 1;
    // The large size's point size (it may shrink to 0.65 of it to fit).
    double largeSizePointSize = 14;
    // Right padding of the size badge: room for the explore button when there is one.
    double badgeRightPadding = 10;
    QString sizeText;

    // The body's gradient runs from the category fill at the first opacity to the second.
    double bodyOpacityFrom = 0.82;
    double bodyOpacityTo = 1.0;
    MapPaint shadow;
    double shadowRadius = 3;
    QPointF shadowOffset;
    double hoverWashOpacity = 0;
    double spotlightWashOpacity = 0;
    // Level 0 with a cell wider than 180 and higher than 130: the pointer highlight layer and the tilt.
    bool hasPointerHighlight = false;
    double pointerHighlightOpacity = 0;
    double innerEdgeOpacity = 0.34;
    // Butt caps; dashed 4 on, 3 off for the grouped remainder.
    MapStroke outerEdge;
    // Accent glow (radius 6) around the outer edge of the inspected or focused tile.
    double glowOpacity = 0;

    QString toolTip;
    QString accessibilityLabel;
    QString accessibilityHint;
};

// A tile's lean toward the pointer and the centre of its highlight, as fractions of its size.
struct MapTileTilt {
    double x = 0;
    double y = 0;
    QPointF highlightCenter{0.5, 0.5};

    bool operator==(const MapTileTilt&) const = default;
};

// How a pressed button is drawn.
struct MapPressLook {
    double scale = 1;
    double opacity = 1;
};

namespace MapTileRules {

// `query` is the trimmed search text; `isHovering` the tile's hover state.
MapTileLook look(const MapTile& tile, const MapEmphasis& emphasis, const QString& query,
                 const MapTileFlags& flags, bool isScanning, bool isHovering);

// The symbol of a category, as shown before a large top-level tile's name.
QString categorySymbol(DiskCategory category);

// The tilt for a pointer at `pointer` in the tile view's coordinates, or back to rest when the
// pointer left (none). None when the tile does not tilt: not a large level-0 tile, dimmed,
// scanning or reduced motion.
std::optional<MapTileTilt> pointerTilt(const MapTile& tile, bool dimmed, bool isScanning, bool reduceMotion,
                                       const std::optional<QPointF>& pointer);

// The safe hatching of a canvas of `size`: diagonals rising to the right, 13 points apart.
std::vector<QLineF> safeHatching(const QSizeF& size);

// The main button (`explore` false) or the explore button while pressed or not. Reduced motion
// keeps the fade and drops the scaling.
MapPressLook pressLook(bool explore, bool pressed, bool reduceMotion);

}  // namespace MapTileRules
