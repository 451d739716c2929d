#pragma once
// The orbit map's choice rules as plain functions of its inputs and transient state: how each
// slice, slice label and side-list row is emphasised, what the centre shows, the side list's
// texts, and the ring's tooltip. A slice, its label and its row share one emphasis value, so they
// always agree on hover, inspection, dimming, spotlight and safe marking.
//
// Texts are display texts: names and paths converted from their bytes at this edge (never looked
// up or substituted into a format), the rest fixed. Pure functions; any thread.

#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Map/MapEmphasis.h"
#include "Map/OrbitMap/OrbitGeometry.h"
#include "Map/OrbitMap/OrbitSearchFocus.h"

// What the main window hands the orbit map on every pass.
struct OrbitMapInputs {
    // The folder whose children form the ring (never null); its bytes are the whole of every share.
    DiskNodePtr root;
    bool isScanning = false;
    MapEmphasis emphasis;
    // The explorer's search text as typed; a search is active when its trimmed form is not empty.
    QString searchText;
    // Paths of the search matches below `root`: views into memory `matchingPathsOwner` holds
    // (the main window's result list, shared rather than copied), or into static text.
    std::vector<std::string_view> matchingPaths;
    std::shared_ptr<const void> matchingPathsOwner;
    // The match the main window focuses (the result under the pointer in its list).
    std::optional<std::string> focusedMatchPath;
    // The centre is a button back to the parent folder.
    bool canGoBack = false;
};

// The emphasis of one slice, shared by the slice, its label and its row.
struct OrbitEmphasis {
    bool hovered = false;
    bool inspected = false;
    // Inspected: never. Search active: unless the slice holds the focused match (when one is
    // focused) or any match (when none is). Then spotlight, cleanup mode and category filter.
    bool dimmed = false;
    bool spotlit = false;
    // Holds a match and is not dimmed.
    bool relatedMatch = false;
    // Holds the focused match.
    bool focusedMatch = false;
    // Cleanup mode with a selection that relates to the slice, which is not dimmed.
    bool safe = false;
};

// How one slice is drawn, beyond its category's fill and outer band.
struct OrbitSliceLook {
    // The slice is drawn from its start to here: as far as the opening sweep has come.
    double visibleEnd = 0;
    // The inner band from 0.52 to 0.56 of the radius.
    MapPaint innerBand;
    // The outline around the whole slice (round caps).
    MapStroke outline;
    // 0 until the sweep passes the slice's start, then 0.24 dimmed and 1 otherwise.
    double opacity = 1;
    // Opacity of the shadow in the category's ink colour (radius 8, offset (0, 4)).
    double shadowOpacity = 0;
    // A hovered slice moves 5 points outward along its middle, unless motion is reduced.
    QPointF offset;
};

// One slice label's placement and look; the name itself is the node's.
struct OrbitLabelLook {
    // In the diameter × diameter square of the ring, at 0.365 of the diameter from the middle.
    QPointF centre;
    // The widest the padded capsule may be.
    double maxWidth = 0;
    // 0 until the sweep passes the slice's middle, then 0.35 dimmed and 1 otherwise.
    double opacity = 0;
    double scale = 1;
};

// The centre of the ring.
struct OrbitCentreContent {
    // Below 180 points: no mascot and no caption, smaller texts.
    bool compact = false;
    // Side of the square the content is centred in.
    double side = 0;
    double spacing = 3;
    // 0 when there is no mascot.
    double mascotSize = 0;
    // Compact, a parent exists and no slice is shown: a chevron stands in for the title.
    bool showsChevron = false;
    QString title;
    double titleMaxWidth = 0;
    double titlePointSize = 12;
    QString sizeText;
    double sizePointSize = 18;
    // Empty when compact.
    QString caption;
    MapColor captionColor = MapColor::secondary;
};

// One line of the centre's stack as its font sets it: its own width and its height.
struct OrbitCentreLine {
    double width = 0;
    double height = 0;
};

// Where the centre's stack stands so that all of it lies inside the disc: the mascot (when there
// is room for it) above the lines.
struct OrbitCentreFit {
    double mascotSize = 0;  // 0: left out
    double top = 0;         // the stack's top edge, from the disc's centre (negative: above it)
    // Each line's width as drawn: its own, or the disc's chord where the line stands when that
    // is shorter (the line is shortened to it).
    std::vector<double> widths;
};

// One row of the side list.
struct OrbitRowLook {
    OrbitEmphasis emphasis;
    bool highlighted = false;
    // Matches inside the slice, shown instead of the share while the name itself does not match.
    int nestedMatchCount = 0;
    // The node's share of the folder, 0 to 1, for the swatch's arc.
    double share = 0;
    MapPaint background;
    MapStroke border;
    // Opacity of the ink the label is drawn in.
    double foregroundOpacity = 1;
    double shareArcOpacity = 0.88;
    // "3 nested matches · 12%" or "12% of view".
    QString detail;
    // The compact size text.
    QString sizeText;
    // A folder or the grouped remainder: the row has an explore button.
    bool explorable = false;
    // The main button: files always, folders and the remainder only while no scan runs.
    bool canOpen = true;
    QString exploreToolTip;
    QString accessibilityLabel;
};

// The side list's header, hint and notices.
struct OrbitListTexts {
    QString count;
    QString hint;
    // "Choose a safe recommendation to focus the orbit", in cleanup mode awaiting a selection.
    bool showsCleanupCallout = false;
    // "No measured names match this search."
    bool showsNoMatchNote = false;
};

namespace OrbitRules {

OrbitEmphasis emphasis(const DiskNode& node, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                       const std::optional<std::string>& hoveredID);

OrbitSliceLook sliceLook(const OrbitItem& item, const OrbitEmphasis& emphasis, double revealProgress,
                         bool reduceMotion);

// Labels are shown only on rings of at least 270 points.
bool showsLabels(double diameter);
OrbitLabelLook labelLook(const OrbitItem& item, const OrbitEmphasis& emphasis, double diameter,
                         double revealProgress, bool reduceMotion);

OrbitCentreContent centreContent(const OrbitMapInputs& inputs, size_t itemCount,
                                 const DiskNodePtr& centerNode, double diameter);

// How far the centre grows while the pointer is on it (as the button back to the parent).
inline constexpr double kCentreHoverScale = 1.035;

// Fits the stack of a mascot of `mascotSize` (0 for none) and `lines`, `spacing` apart, into a
// disc of `radius`. The lines' rectangles and the mascot's round figure stay inside the disc: the
// stack is centred where it fits so, else moved up or down as little as it needs; a mascot that
// does not fit is made smaller, down to half its size, and else left out; a line that still
// does not fit is shortened to the chord where it stands.
OrbitCentreFit fitCentre(double radius, double mascotSize, double spacing, const std::vector<OrbitCentreLine>& lines);

OrbitRowLook rowLook(const OrbitItem& item, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                     const std::optional<std::string>& hoveredID);
// The same without the texts (detail, size, tool tip, accessibility label, nested matches): what
// the row's fades follow, cheap enough for every row of a large folder on each new input.
OrbitRowLook rowMarking(const OrbitItem& item, const OrbitMapInputs& inputs, const OrbitSearchFocus& focus,
                        const std::optional<std::string>& hoveredID);

OrbitListTexts listTexts(const OrbitMapInputs& inputs, const OrbitSearchFocus& focus, size_t itemCount);

// "name · size · share of this view" for the hovered slice, else an invitation to hover.
QString ringToolTip(const DiskNode& root, const DiskNodePtr& hoveredNode);

}  // namespace OrbitRules
