/*
 * Turns the orbit map's inputs, search focus and hovered id into values describing how slices,
 * labels, list rows and the centre look. It keeps no state: the caller gets an emphasis from
 * emphasis() and passes it to sliceLook() and labelLook(), while rowMarking() works out the same
 * emphasis for itself and rowLook() adds the texts to its result. The centre takes two steps,
 * since centreContent() picks texts and sizes and fitCentre() then places lines whose widths and
 * heights the caller has measured. Angles are fractions of a turn, clockwise from the top. The
 * folder in the inputs is dereferenced without a check, so it must not be null.
 */
#include "Map/OrbitMap/OrbitRules.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <numbers>

#include "Map/MapTexts.h"
#include "Scanning/DiskSearch.h"

namespace OrbitRules {
namespace {

constexpr double kLabelDistance = 0.365;
constexpr double kLabelsFrom = 270;
constexpr double kCompactBelow = 180;

// The width of the emphasised outlines: 3 for the focused match, else the given width.
double emphasisWidth(const OrbitEmphasis& e, double otherwise) {
    return e.focusedMatch ? 3.0 : otherwise;
}

// The first state that holds picks the colour: inspected, related match, spotlit, safe, then
// plain. rowMarking() tests in a matching order, so a change here usually needs the same change
// there. Hover alters only the plain outline, and a focused match widens every outline but the
// inspected one, which is already 3.
MapStroke sliceOutline(const OrbitEmphasis& e) {
    if (e.inspected) return {{MapColor::accent, 1}, 3.0};
    if (e.relatedMatch) return {{MapColor::accent, 1}, emphasisWidth(e, 2.2)};
    if (e.spotlit) return {{MapColor::spotlight, 1}, emphasisWidth(e, 2.2)};
    if (e.safe) return {{MapColor::reclaim, 1}, emphasisWidth(e, 2.2), 5, 3};
    return {{MapColor::categoryInk, e.hovered ? 0.85 : 0.28}, emphasisWidth(e, e.hovered ? 2.0 : 1.0)};
}

}  // namespace

OrbitEmphasis emphasis(const DiskNode& node, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                       const std::optional<std::string>& hoveredID) {
    const std::string id = node.id();
    OrbitEmphasis e;
    // An empty optional equals no string, so with nothing hovered this is false; the same holds
    // for the inspected id if it is optional too.
    e.hovered = hoveredID == id;
    e.inspected = inputs.emphasis.inspectedNodeID == id;
    e.spotlit = inputs.emphasis.isSpotlit(node);
    e.focusedMatch = focus.isFocused(id);
    if (e.inspected) {
        e.dimmed = false;
    } else if (focus.active) {
        // With a focused match, slices that hold other matches are dimmed as well; without one,
        // only slices unrelated to any match are.
        e.dimmed = inputs.focusedMatchPath ? !e.focusedMatch : !focus.isRelated(id);
    } else {
        e.dimmed = MapEmphasisRules::dimmedByFilters(node, inputs.emphasis);
    }
    // This and `safe` read `dimmed`, so they must come after it is settled. A slice dimmed because
    // another match is focused therefore loses its match outline too.
    e.relatedMatch = focus.isRelated(id) && !e.dimmed;
    e.safe = inputs.emphasis.cleanupMode && !inputs.emphasis.safePaths.empty() && !e.dimmed &&
             node.isRelated(inputs.emphasis.safePaths);
    return e;
}

OrbitSliceLook sliceLook(const OrbitItem& item, const OrbitEmphasis& e, double revealProgress,
                         bool reduceMotion) {
    OrbitSliceLook look;
    // The sweep is held within the slice. For a slice from 0.25 to 0.5, progress 0.1 gives 0.25
    // (nothing drawn yet), 0.4 gives 0.4 and 0.9 gives 0.5.
    look.visibleEnd = std::min(std::max(item.start, revealProgress), item.end);
    look.innerBand = {MapColor::surface, e.hovered ? 0.48 : 0.28};
    look.outline = sliceOutline(e);
    look.opacity = revealProgress <= item.start ? 0.0 : e.dimmed ? 0.24 : 1.0;
    look.shadowOpacity = e.hovered && !e.dimmed ? 0.22 : 0.0;
    if (e.hovered && !reduceMotion) {
        // Pi times the sum is the full turn times the midpoint. A slice from 0 to 0.5 gives a
        // quarter turn and so the offset (5, 0), to the right; the minus on the cosine is there
        // because y grows downwards.
        const double middle = std::numbers::pi * (item.start + item.end);
        look.offset = {5 * std::sin(middle), -5 * std::cos(middle)};
    }
    return look;
}

bool showsLabels(double diameter) {
    return diameter >= kLabelsFrom;
}

OrbitLabelLook labelLook(const OrbitItem& item, const OrbitEmphasis& e, double diameter,
                         double revealProgress, bool reduceMotion) {
    const double middle = (item.start + item.end) / 2;
    const double angle = 2 * std::numbers::pi * middle;
    OrbitLabelLook look;
    // On a ring of 300, a label whose middle is at 0.25 stands at (259.5, 150), that is 109.5
    // right of the centre.
    look.centre = {diameter * 0.5 + diameter * kLabelDistance * std::sin(angle),
                   diameter * 0.5 - diameter * kLabelDistance * std::cos(angle)};
    // The cap of 84 takes over from a diameter of about 382; at 300 the width is 66.
    look.maxWidth = std::min(diameter * 0.22, 84.0);
    look.opacity = revealProgress >= middle ? (e.dimmed ? 0.35 : 1.0) : 0.0;
    look.scale = e.hovered && !reduceMotion ? 1.07 : 1.0;
    return look;
}

OrbitCentreContent centreContent(const OrbitMapInputs& inputs, size_t itemCount,
                                 const DiskNodePtr& centerNode, double diameter) {
    const DiskNode& root = *inputs.root;
    OrbitCentreContent c;
    c.compact = diameter < kCompactBelow;
    c.side = diameter * 0.46;
    c.spacing = c.compact ? 1 : 3;
    c.mascotSize = c.compact ? 0.0 : std::min(diameter * 0.19, 70.0);
    // When the chevron shows, the title stays empty, so whoever draws the centre must test this
    // flag first.
    c.showsChevron = c.compact && inputs.canGoBack && !centerNode;
    if (!c.showsChevron) {
        if (centerNode) {
            c.title = MapTexts::name(*centerNode);
        } else {
            c.title = root.path == "/" ? QStringLiteral("Startup Disk") : MapTexts::name(root);
        }
    }
    c.titleMaxWidth = diameter * 0.33;
    c.titlePointSize = c.compact ? 9 : 12;
    c.sizeText = MapTexts::size(centerNode ? centerNode->bytes : root.bytes, true);
    c.sizePointSize = c.compact ? 12 : 18;
    if (!c.compact) {
        if (centerNode) {
            c.caption = MapTexts::share(centerNode->bytes, root.bytes) + QStringLiteral(" of this view");
        } else if (inputs.canGoBack) {
            c.caption = QStringLiteral("← Back to parent");
            c.captionColor = MapColor::accent;
        } else {
            c.caption = QString::number(itemCount) + QStringLiteral(" items in view");
        }
    }
    return c;
}

namespace {

// The stack's height: the mascot and the lines, `spacing` between each two.
double stackHeight(double mascotSize, double spacing, const std::vector<OrbitCentreLine>& lines) {
    double height = mascotSize > 0 ? mascotSize + spacing : 0;
    for (const OrbitCentreLine& line : lines) height += line.height;
    if (!lines.empty()) height += spacing * static_cast<double>(lines.size() - 1);
    return height;
}

// Half the chord of a disc of `radius` along a band from `top` to `bottom` (from the centre):
// the room a line has on each side of the middle there; 0 where the band leaves the disc.
double halfChord(double radius, double top, double bottom) {
    // The edge farther from the centre decides, because the disc is narrower there. With radius 50
    // and a band from 10 to 30, half the chord is 40.
    const double far = std::max(std::abs(top), std::abs(bottom));
    return far >= radius ? 0.0 : std::sqrt(radius * radius - far * far);
}

// Where the stack's top may stand (from the disc's centre) for each part of it to lie inside the
// disc: an empty range (first > second) when there is no such place.
std::pair<double, double> topRange(double radius, double mascotSize, double spacing,
                                   const std::vector<OrbitCentreLine>& lines) {
    // Each part narrows the range of allowed tops, and what remains suits all of them at once.
    // `offset` is the distance from the stack's top to the part being looked at.
    double low = -radius;
    double high = radius;
    double offset = 0;
    if (mascotSize > 0) {
        // The mascot's figure is round: its circle lies inside the disc.
        high = std::min(high, radius - mascotSize);
        offset = mascotSize + spacing;
    }
    for (const OrbitCentreLine& line : lines) {
        // A line as wide as the disc fits at no height; leaving here also keeps the root below
        // from going negative.
        if (line.width / 2 >= radius) return {1, 0};
        // Both ends of the line lie within this distance above or below the centre.
        const double reach = std::sqrt(radius * radius - line.width * line.width / 4);
        low = std::max(low, -reach - offset);
        high = std::min(high, reach - offset - line.height);
        offset += line.height + spacing;
    }
    return {low, high};
}

// The stack laid out with a mascot of `mascotSize`: centred where it fits there, else moved up
// or down as little as it needs; false, and centred with its lines shortened to their chords,
// where it fits nowhere.
bool placeCentre(double radius, double mascotSize, double spacing, const std::vector<OrbitCentreLine>& lines,
                 OrbitCentreFit& fit) {
    const auto [low, high] = topRange(radius, mascotSize, spacing, lines);
    const double centred = -stackHeight(mascotSize, spacing, lines) / 2;
    const bool fits = low <= high;
    fit.mascotSize = mascotSize;
    // std::clamp requires low <= high, so an empty range must not reach it.
    fit.top = fits ? std::clamp(centred, low, high) : centred;
    // fitCentre() passes the same `fit` to several attempts, so the widths of a failed one have to
    // go.
    fit.widths.clear();
    double y = fit.top + (mascotSize > 0 ? mascotSize + spacing : 0);
    for (const OrbitCentreLine& line : lines) {
        fit.widths.push_back(fits ? line.width : std::min(line.width, 2 * halfChord(radius, y, y + line.height)));
        y += line.height + spacing;
    }
    return fits;
}

}  // namespace

// A mascot of 38 is tried at 38, 37 and so on down to 19. Each attempt overwrites `fit`, and the
// first that succeeds is returned.
OrbitCentreFit fitCentre(double radius, double mascotSize, double spacing, const std::vector<OrbitCentreLine>& lines) {
    OrbitCentreFit fit;
    if (mascotSize > 0) {
        // The largest mascot that fits, in steps of a point.
        for (double size = mascotSize; size >= mascotSize / 2; size -= 1) {
            if (placeCentre(radius, size, spacing, lines, fit)) return fit;
        }
    }
    // The result can be ignored: placeCentre() fills `fit` either way, with shortened lines when
    // even the bare stack has no place.
    placeCentre(radius, 0, spacing, lines, fit);
    return fit;
}

OrbitRowLook rowMarking(const OrbitItem& item, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                        const std::optional<std::string>& hoveredID) {
    const DiskNode& node = *item.node;
    OrbitRowLook row;
    row.emphasis = emphasis(node, inputs, focus, hoveredID);
    const OrbitEmphasis& e = row.emphasis;
    row.highlighted = e.relatedMatch || e.inspected;
    row.share = shareOfView(node.bytes, inputs.root->bytes);

    // Hover changes the background only in the last branch, so a marked row keeps its marking
    // under the pointer.
    if (row.highlighted) {
        row.background = {MapColor::accentSoft, 0.66};
        row.border = {{MapColor::accent, 0.72}, e.inspected ? 1.8 : 1.2};
    } else if (e.spotlit) {
        row.background = {MapColor::spotlight, 0.12};
        row.border = {{MapColor::spotlight, 0.55}, 1.2};
    } else if (e.safe) {
        row.background = {MapColor::reclaim, 0.12};
        row.border = {{MapColor::reclaim, 0.62}, 1.2};
    } else {
        row.background = e.hovered ? MapPaint{MapColor::categoryFill, 0.48} : MapPaint{MapColor::clear, 1};
        row.border = {{MapColor::clear, 1}, 1.2};
    }
    row.foregroundOpacity = e.dimmed ? 0.45 : 1.0;
    row.shareArcOpacity = e.dimmed ? 0.4 : 0.88;
    row.explorable = MapTexts::isExplorable(node);
    row.canOpen = !(inputs.isScanning && row.explorable);
    return row;
}

OrbitRowLook rowLook(const OrbitItem& item, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                     const std::optional<std::string>& hoveredID) {
    const DiskNode& node = *item.node;
    const int64_t rootBytes = inputs.root->bytes;
    OrbitRowLook row = rowMarking(item, inputs, focus, hoveredID);
    // The count stays 0 when the row's own name matches, and the row then shows its share of the
    // view like any other.
    if (focus.active && DiskSearch::matchRanges(node.name, searchQuery(inputs.searchText)).empty())
        row.nestedMatchCount = focus.matchCount(node.id());
    const QString share = MapTexts::share(node.bytes, rootBytes);
    if (row.nestedMatchCount > 0) {
        row.detail = QString::number(row.nestedMatchCount) +
                     (row.nestedMatchCount == 1 ? QStringLiteral(" nested match · ")
                                                : QStringLiteral(" nested matches · ")) +
                     share;
    } else {
        row.detail = share + QStringLiteral(" of view");
    }
    row.sizeText = MapTexts::size(node.bytes, true);
    row.exploreToolTip = inputs.isScanning ? QStringLiteral("Explore when scanning finishes")
                                           : QStringLiteral("Explore inside ") + MapTexts::name(node);
    row.accessibilityLabel = MapTexts::openAccessibilityLabel(node, rootBytes);
    // The matches a search found inside the row's folder are read with it, as they are shown under it.
    if (row.nestedMatchCount > 0)
        row.accessibilityLabel += QStringLiteral(", ") + QString::number(row.nestedMatchCount) +
                                  (row.nestedMatchCount == 1 ? QStringLiteral(" nested match")
                                                             : QStringLiteral(" nested matches"));
    return row;
}

OrbitListTexts listTexts(const OrbitMapInputs& inputs, const OrbitSearchFocus& focus, size_t itemCount) {
    // Cleanup mode is on but nothing is selected yet. An active search takes precedence over this,
    // both in the hint and for the callout.
    const bool awaitingSafe = inputs.emphasis.cleanupMode && inputs.emphasis.safePaths.empty();
    OrbitListTexts texts;
    texts.count = QString::number(itemCount) + QStringLiteral(" items");
    if (focus.active) {
        texts.hint = QStringLiteral("Matching items appear first.");
    } else if (awaitingSafe) {
        texts.hint = QStringLiteral("Select a safe item to light up its space.");
    } else {
        texts.hint = QStringLiteral("Hover a slice or name to inspect its share.");
    }
    texts.showsCleanupCallout = awaitingSafe && !focus.active;
    texts.showsNoMatchNote = focus.active && inputs.matchingPaths.empty();
    return texts;
}

QString ringToolTip(const DiskNode& root, const DiskNodePtr& hoveredNode) {
    if (!hoveredNode) return QStringLiteral("Hover a slice to inspect its space");
    return MapTexts::name(*hoveredNode) + QStringLiteral(" · ") + MapTexts::size(hoveredNode->bytes, false) +
           QStringLiteral(" · ") + MapTexts::share(hoveredNode->bytes, root.bytes) +
           QStringLiteral(" of this view");
}

}  // namespace OrbitRules
