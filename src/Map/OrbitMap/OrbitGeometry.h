#pragma once
// The geometry under the orbit map: the explored folder's children as ring slices with start and
// end fractions of a full turn, the annular sector that draws a slice, the hit test that maps a
// point back to its slice, the few slices that carry a text label, and the choice between ring
// and list side by side or stacked with the ring's diameter.
//
// Angles: a fraction t of the turn is the angle 2πt from twelve o'clock, clockwise on screen. In
// view coordinates (y down) the point at fraction t and distance ρ from (cx, cy) is
// (cx + ρ·sin 2πt, cy − ρ·cos 2πt). The ring radius of a rectangle is min(width, height)/2 − 8.
//
// Pure functions over values; nothing is cached, so views recompute on every pass. Any thread.

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <string>
#include <vector>

#include "Scanning/DiskNode.h"

// One slice of the ring: a direct child of the shown folder and its span of the turn. For a
// vanishingly small slice late in the ring, rounding can leave `end` at or just below `start`;
// such a slice draws nothing and never hits.
struct OrbitItem {
    DiskNodePtr node;
    double start = 0;
    double end = 0;

    // The node's identifier: its path, with "#summary" for the grouped remainder.
    std::string id() const { return node->id(); }
    bool operator==(const OrbitItem&) const = default;
};

// The outline of a slice between two radii, given as fractions of the ring radius.
struct OrbitSector {
    double start = 0;
    double end = 0;
    double innerRatio = 0.52;
    double outerRatio = 1.0;

    // The arc the outline follows: the span shortened at both ends by a gap of 18 % of the
    // span, at most 0.0025 of the turn (none for an empty or reversed span), drawn with straight
    // segments at 240 per turn and never fewer than two.
    struct Arc {
        double from = 0;
        double to = 0;
        int segments = 2;
    };
    Arc arc() const;

    // The closed outline inside `rect`: out along the outer arc, back along the inner one.
    QPainterPath path(const QRectF& rect) const;
    // A rectangle holding that outline, found without building it.
    QRectF bounds(const QRectF& rect) const;
};

namespace OrbitGeometry {

inline constexpr double kMargin = 8;
// The slices' band: from 0.52 of the ring radius to the radius.
inline constexpr double kInnerRatio = 0.52;
// The slices' inner band: from their inner edge to 0.56 of the ring radius.
inline constexpr double kInnerBandRatio = 0.56;
// Slices of at least this span may carry a label; at most kMaximumLabels of them do.
inline constexpr double kLabelSpan = 0.12;
inline constexpr size_t kMaximumLabels = 5;

double ringRadius(const QRectF& rect);
QPointF pointAt(const QPointF& centre, double fraction, double radius);

// The slices of `root`: its children of more than 0 bytes in their stored order, each spanning
// its share of their total. `start` is the running sum of the earlier shares; only `end` is held
// at 1 against rounding. Empty when no child has bytes.
std::vector<OrbitItem> items(const DiskNode& root);

// The slice under `point`, in the coordinates of the diameter × diameter square the ring is drawn
// in, or nullptr: the point must lie in the slices' band (both radii included) and in the part of
// the turn the opening sweep has drawn (fraction ≤ revealProgress). Gaps between slices belong to
// the slice whose span holds them; a shared boundary belongs to the later slice. The pointer
// points into `items`. Logarithmic in the number of slices.
const OrbitItem* itemAt(const std::vector<OrbitItem>& items, const QPointF& point, double diameter,
                        double revealProgress);

// The slices that may carry a text label: those spanning at least 0.12 of the turn, largest
// bytes first (equal sizes in ring order), at most five.
std::vector<OrbitItem> labelCandidates(const std::vector<OrbitItem>& items);

// Ring and list side by side, or the ring above the list, and the ring's diameter, for the space
// the orbit card is given.
struct Layout {
    bool sideBySide = true;
    double diameter = 88;
};
Layout layout(const QSizeF& available);

}  // namespace OrbitGeometry
