/*
 * Turns a tile's node, cell size and flags into the values it is drawn from, keeping no state
 * between calls. look() settles dimming, safe marking and hover first, because the text sizes,
 * shadow, washes and outer edge chosen later read those results. The lean, the hatching and the
 * press style come from separate functions that take their own inputs. The width and height limits
 * are compared strictly, so a cell exactly at a limit counts as too small.
 */
#include "Map/Treemap/MapTileRules.h"

#include <algorithm>
#include <cmath>

#include "Map/MapTexts.h"

namespace MapTileRules {
namespace {

// Measured along the x axis. The lines run at 45 degrees, so the gap square to them is 13 / √2,
// about 9.2.
constexpr double kHatchSpacing = 13;
// A pointer on the tile's edge gives 0.5 * 6 = 3 by itself, so the limit takes hold only for
// pointers outside the tile.
constexpr double kMaximumTilt = 3;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The slash added to the safe path keeps siblings apart: with "/a/b" safe, "/a/b/c" is inside and
// "/a/bc" is not.
bool isInsideSafePath(const DiskNode& node, const std::set<std::string>& safePaths) {
    if (node.isSummary) return false;
    for (const std::string& safe : safePaths) {
        if (node.path == safe || startsWith(node.path, safe + "/")) return true;
    }
    return false;
}

bool isDimmed(const DiskNode& node, const MapEmphasis& emphasis, const QString& query,
              const MapTileFlags& flags) {
    if (flags.isInspected) return false;
    // A search replaces the emphasis filters instead of adding to them: a hit stays bright even
    // where the filters would dim it.
    if (!query.isEmpty()) return !flags.isSearchHit || (flags.hasFocusedMatch && !flags.isFocusedMatch);
    return MapEmphasisRules::dimmedByFilters(node, emphasis);
}

// The first state that applies wins, so a searched or spotlighted tile keeps its edge while
// hovered. It reads spotlighted, liveHover and safeMarked from `look`, which must be set before
// the call.
MapStroke outerEdge(const MapTileLook& look, const MapTileFlags& flags, int level) {
    MapStroke edge;
    if (flags.isInspected || flags.isFocusedMatch) {
        edge = {{MapColor::accent, 1}, 3.0};
    } else if (flags.isSearchHit) {
        edge = {{MapColor::accent, 1}, 2.2};
    } else if (look.spotlighted) {
        edge = {{MapColor::spotlight, 1}, 2.3};
    } else if (look.liveHover) {
        edge = {{MapColor::categoryInk, 0.72}, 1.8};
    } else if (look.safeMarked) {
        edge = {{MapColor::categoryInk, 0.4}, 1.5};
    } else {
        edge = {{MapColor::categoryInk, level == 0 ? 0.28 : 0.2}, 1.0};
    }
    return edge;
}

// The size text and the width held back for it and the explore button, first row that applies.
void chooseSize(MapTileLook& look, int level, double width) {
    const double exploreReserve = look.canExplore ? 50 : 20;
    // Expects `size` to be large or none on entry. Nested tiles get no badge: one without the
    // large size stays at none and gives its name all but the button's reserve.
    if (look.size == MapTileSize::large || level >= 1) {
        look.nameReserve = exploreReserve;
    } else if (look.canExplore) {
        // At a width of 220 with the button, the badge shows and the name gets 220 - 105 = 115. At
        // 200 the badge goes and the name gets 200 - 50 = 150.
        look.size = width > 210 ? MapTileSize::badge : MapTileSize::none;
        look.nameReserve = width > 210 ? 105 : 50;
    } else {
        look.size = width > 140 ? MapTileSize::badge : MapTileSize::none;
        look.nameReserve = width > 140 ? 70 : 20;
    }
}

}  // namespace

MapTileLook look(const MapTile& tile, const MapEmphasis& emphasis, const QString& query,
                 const MapTileFlags& flags, bool isScanning, bool isHovering) {
    const DiskNode& node = *tile.node;
    const double w = tile.frame.width();
    const double h = tile.frame.height();
    const bool explorable = MapTexts::isExplorable(node);

    MapTileLook look;
    look.dimmed = isDimmed(node, emphasis, query, flags);
    look.insideSafePath = isInsideSafePath(node, emphasis.safePaths);
    look.safeMarked = emphasis.cleanupMode && look.insideSafePath;
    look.colorCategory = look.safeMarked ? DiskCategory::safe : node.category;
    look.cornerRadius = tile.level == 0 ? 9 : 6;
    // Reads `dimmed`, so it must follow it. The shadow, hover wash, highlight and edge test this
    // value, not isHovering, and so stay at rest on dimmed tiles and during scans.
    look.liveHover = isHovering && !look.dimmed && !isScanning;
    look.spotlighted = emphasis.isSpotlit(node);
    look.canExplore = explorable && w > 130 && h > 65 && !isScanning;
    look.showsName = w > 74 && h > 45;
    // The large size is kept to tiles with nothing nested in them: those without children, and
    // level 2, where the layout stops nesting.
    if (w > 78 && h > 77 && (node.children.empty() || tile.level >= 2)) look.size = MapTileSize::large;
    // Must come after canExplore and the large size are decided, and before nameWidth, which uses
    // the reserve chosen here.
    chooseSize(look, tile.level, w);
    look.nameWidth = std::max(0.0, w - look.nameReserve);

    // The remainder's symbol shows at any level and width, while a category symbol needs a
    // top-level cell wider than 120.
    if (node.isSummary) {
        look.symbol = QStringLiteral("square.stack.3d.up");
        look.symbolPointSize = 10;
    } else if (tile.level == 0 && w > 120) {
        look.symbol = categorySymbol(node.category);
        look.symbolPointSize = 11;
    }
    look.namePointSize = tile.level == 0 ? 13 : 12;
    look.inkOpacity = look.dimmed ? 0.6 : 1.0;
    // Held to half points: each size is a font of its own on every painting thread, and a scan's
    // partial trees would otherwise ask for new ones on every step.
    look.largeSizePointSize = std::round(std::clamp(w / 6, 14.0, 30.0) * 2) / 2;
    look.badgeRightPadding = look.canExplore ? 39 : 10;
    look.sizeText = MapTexts::size(node.bytes, false);

    look.bodyOpacityFrom = look.dimmed ? 0.35 : 0.82;
    look.bodyOpacityTo = look.dimmed ? 0.42 : 1.0;
    if (look.liveHover) {
        look.shadow = {MapColor::categoryInk, 0.22};
        look.shadowRadius = 7;
        look.shadowOffset = {0, 4};
    } else {
        look.shadow = tile.level == 0 ? MapPaint{MapColor::categoryInk, look.dimmed ? 0.02 : 0.1}
                                      : MapPaint{MapColor::clear, 1};
        look.shadowRadius = 3;
        look.shadowOffset = {0, 2};
    }
    look.hoverWashOpacity = look.liveHover ? 0.13 : 0;
    look.spotlightWashOpacity = look.spotlighted ? 0.13 : 0;
    // The same limits as in pointerTilt(); change both together, or a tile could lean without its
    // highlight layer.
    look.hasPointerHighlight = tile.level == 0 && w > 180 && h > 130;
    look.pointerHighlightOpacity = look.liveHover ? 1 : 0;
    look.innerEdgeOpacity = look.dimmed ? 0.12 : 0.34;
    look.outerEdge = outerEdge(look, flags, tile.level);
    // Set after outerEdge(), whose result replaces the whole stroke and would wipe out the dashes.
    if (node.isSummary) {
        look.outerEdge.dashOn = 4;
        look.outerEdge.dashOff = 3;
    }
    look.glowOpacity = flags.isInspected || flags.isFocusedMatch ? 0.45 : 0;

    // The texts follow `explorable`, not canExplore, so a folder too small for the button, or seen
    // during a scan, still says that a click opens it.
    look.toolTip = MapTexts::path(node) + QStringLiteral(" · ") + look.sizeText +
                   (explorable ? QStringLiteral(". Click to open.") : QStringLiteral(". Click to inspect."));
    look.accessibilityLabel = MapTexts::nameInText(node) + QStringLiteral(", ") + look.sizeText;
    look.accessibilityHint =
        explorable ? QStringLiteral("Opens this folder in the map. Use the context menu to inspect details.")
                   : QStringLiteral("Opens details.");
    return look;
}

QString categorySymbol(DiskCategory category) {
    // There is no default case, so a compiler can warn when a new category lacks a symbol; the
    // return after the switch covers values outside the enumeration.
    switch (category) {
        case DiskCategory::agent:
            return QStringLiteral("clock.arrow.circlepath");
        case DiskCategory::files:
            return QStringLiteral("folder.fill");
        case DiskCategory::build:
            return QStringLiteral("hammer.fill");
        case DiskCategory::safe:
            return QStringLiteral("sparkles");
        case DiskCategory::system:
            return QStringLiteral("gearshape.2.fill");
        case DiskCategory::docker:
            return QStringLiteral("shippingbox.fill");
        case DiskCategory::models:
            return QStringLiteral("brain.head.profile");
    }
    return QStringLiteral("folder.fill");
}

std::optional<MapTileTilt> pointerTilt(const MapTile& tile, bool dimmed, bool isScanning, bool reduceMotion,
                                       const std::optional<QPointF>& pointer) {
    const double w = tile.frame.width();
    const double h = tile.frame.height();
    // Written as negations so that a NaN side is refused too. Past this point both sides are well
    // above zero, which the divisions below rely on.
    if (tile.level != 0 || !(w > 180) || !(h > 130) || dimmed || isScanning || reduceMotion)
        return std::nullopt;
    // A tilt of zeros, unlike no value, tells the caller that the tile does lean but is now at
    // rest.
    if (!pointer) return MapTileTilt{};
    MapTileTilt tilt;
    // Above the middle gives a positive x, right of it a positive y. With a height of 200 and the
    // pointer at 50, x is (100 - 50) / 200 * 6 = 1.5.
    tilt.x = std::clamp((h * 0.5 - pointer->y()) / h * 6, -kMaximumTilt, kMaximumTilt);
    tilt.y = std::clamp((pointer->x() - w * 0.5) / w * 6, -kMaximumTilt, kMaximumTilt);
    tilt.highlightCenter = {std::clamp(pointer->x() / w, 0.0, 1.0), std::clamp(pointer->y() / h, 0.0, 1.0)};
    return tilt;
}

std::vector<QLineF> safeHatching(const QSizeF& size) {
    std::vector<QLineF> lines;
    const double width = size.width();
    const double height = size.height();
    // Also refuses NaN sizes, for which `x > width` would never end the loop.
    if (!(height >= 0) || !(width >= -height)) return lines;
    // Steps are counted, not summed, so that a step landing exactly on the width is included.
    for (int k = 0;; ++k) {
        // Starting at -height lets the first line end in the top-left corner. For 30 by 20 the
        // starts are -20, -7, 6 and 19; the next, 32, is past the width. Lines overrun the canvas
        // at both sides.
        const double x = -height + k * kHatchSpacing;
        if (x > width) break;
        lines.emplace_back(x, height, x + height, 0);
    }
    return lines;
}

MapPressLook pressLook(bool explore, bool pressed, bool reduceMotion) {
    if (!pressed) return {};
    // The explore button shrinks far more than the main one, whose 0.985 takes just 3 points off a
    // width of 200.
    if (explore) return {reduceMotion ? 1.0 : 0.9, 0.78};
    return {reduceMotion ? 1.0 : 0.985, 0.92};
}

}  // namespace MapTileRules
