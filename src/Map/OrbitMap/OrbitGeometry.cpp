/*
 * Lays a folder's children out as slices of a ring, outlines them and finds the one under a point.
 * Positions are fractions of a turn, from 0 at twelve o'clock clockwise to 1. The sizes of the
 * children give each slice its start and end; outline and bounds both trim these through the same
 * arc, while hit testing uses them untrimmed, so the gap beside a slice still answers for it.
 */
#include "Map/OrbitMap/OrbitGeometry.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
constexpr double kSegmentsPerTurn = 240;
constexpr double kLongestGap = 0.0025;
constexpr double kGapShare = 0.18;

}  // namespace

OrbitSector::Arc OrbitSector::arc() const {
    const double span = end - start;
    const double gap = span >= 0 ? std::min(kGapShare * span, kLongestGap) : 0.0;
    Arc result;
    result.from = start + gap;
    result.to = std::max(result.from, end - gap);
    const double segments = std::trunc(kSegmentsPerTurn * (result.to - result.from));
    result.segments = std::max(2, static_cast<int>(segments));
    return result;
}

QPainterPath OrbitSector::path(const QRectF& rect) const {
    const QPointF centre = rect.center();
    const double radius = OrbitGeometry::ringRadius(rect);
    const double outer = outerRatio * radius;
    const double inner = innerRatio * radius;
    const Arc a = arc();
    const double sweep = a.to - a.from;
    const double step = sweep / a.segments;

    QPainterPath outline;
    // Two points per segment, two more for the far ends, and one spare for closing.
    outline.reserve(2 * a.segments + 3);
    outline.moveTo(OrbitGeometry::pointAt(centre, a.from, outer));
    for (int k = 1; k < a.segments; ++k)
        outline.lineTo(OrbitGeometry::pointAt(centre, a.from + k * step, outer));
    // The end is placed from `a.to` itself rather than by adding steps, so rounding cannot shift
    // the corner.
    outline.lineTo(OrbitGeometry::pointAt(centre, a.to, outer));
    outline.lineTo(OrbitGeometry::pointAt(centre, a.to, inner));
    // The inner arc runs backwards, so the outline goes round the slice without crossing itself.
    for (int k = 1; k < a.segments; ++k)
        outline.lineTo(OrbitGeometry::pointAt(centre, a.to - k * step, inner));
    outline.lineTo(OrbitGeometry::pointAt(centre, a.from, inner));
    outline.closeSubpath();
    return outline;
}

QRectF OrbitSector::bounds(const QRectF& rect) const {
    const QPointF centre = rect.center();
    const double radius = OrbitGeometry::ringRadius(rect);
    const Arc a = arc();
    // The four corners suffice unless the arc passes a quarter: from 0.2 to 0.3, the quarter at
    // 0.25 is added.
    QPolygonF extremes;
    for (const double ratio : {innerRatio, outerRatio}) {
        extremes << OrbitGeometry::pointAt(centre, a.from, ratio * radius)
                 << OrbitGeometry::pointAt(centre, a.to, ratio * radius);
    }
    // The outer arc reaches furthest where it passes twelve, three, six or nine o'clock.
    for (double quarter = std::ceil(a.from * 4); quarter <= a.to * 4; ++quarter)
        extremes << OrbitGeometry::pointAt(centre, quarter / 4, outerRatio * radius);
    return extremes.boundingRect();
}

namespace OrbitGeometry {

double ringRadius(const QRectF& rect) {
    return std::min(rect.width(), rect.height()) / 2 - kMargin;
}

// Sine for x and minus cosine for y, as y grows downwards: 0.25 lies straight to the right.
QPointF pointAt(const QPointF& centre, double fraction, double radius) {
    const double angle = kTurn * fraction;
    return {centre.x() + radius * std::sin(angle), centre.y() - radius * std::cos(angle)};
}

// Shares are of the positive children's sum, not of the folder's own size, so the slices fill the
// ring: 60, 0 and 40 bytes give 0 to 0.6 and 0.6 to 1. Child order is kept, which itemAt's search
// relies on.
std::vector<OrbitItem> items(const DiskNode& root) {
    int64_t total = 0;
    size_t count = 0;
    for (const DiskNodePtr& child : root.children) {
        if (child->bytes > 0) {
            total += child->bytes;
            ++count;
        }
    }
    std::vector<OrbitItem> result;
    if (count == 0) return result;
    result.reserve(count);
    const double whole = static_cast<double>(total);
    double sum = 0;
    for (const DiskNodePtr& child : root.children) {
        if (child->bytes <= 0) continue;
        const double fraction = static_cast<double>(child->bytes) / whole;
        result.push_back({child, sum, std::min(sum + fraction, 1.0)});
        sum += fraction;
    }
    return result;
}

// The ring is taken to fill a square of side `diameter` with its corner at the origin, so `point`
// must be relative to that corner. The result points into `items` and lasts only as long as that
// vector is unchanged.
const OrbitItem* itemAt(const std::vector<OrbitItem>& items, const QPointF& point, double diameter,
                        double revealProgress) {
    const double c = diameter / 2;
    const double dx = point.x() - c;
    const double dy = point.y() - c;
    const double radius = c - kMargin;
    const double distance = std::hypot(dx, dy);
    if (distance < kInnerRatio * radius || distance > radius) return nullptr;

    // atan2 counts from three o'clock; the quarter turn moves zero to twelve. Straight left gives
    // pi, then 1.5 pi, so t is 0.75.
    double angle = std::atan2(dy, dx) + std::numbers::pi / 2;
    if (angle < 0) angle += kTurn;
    const double t = angle / kTurn;
    // A part of the ring not yet revealed cannot be hit.
    if (revealProgress < t) return nullptr;

    // Starts and ends both grow along the ring, so the first slice ending after t is the only
    // candidate: every earlier one ends at or before t, every later one starts at or after it.
    auto found = std::partition_point(items.begin(), items.end(),
                                      [t](const OrbitItem& item) { return item.end <= t; });
    if (found == items.end() || found->start > t) return nullptr;
    return &*found;
}

std::vector<OrbitItem> labelCandidates(const std::vector<OrbitItem>& items) {
    std::vector<OrbitItem> candidates;
    for (const OrbitItem& item : items) {
        if (item.end - item.start >= kLabelSpan) candidates.push_back(item);
    }
    // Sorted before the cut so that the largest remain; equal sizes keep their ring order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OrbitItem& a, const OrbitItem& b) { return a.node->bytes > b.node->bytes; });
    if (candidates.size() > kMaximumLabels) candidates.resize(kMaximumLabels);
    return candidates;
}

// The floor of 88 wins even over the space available. 800 by 500 gives 432 (0.54 of the width);
// 400 by 600 gives 282 (0.47 of the height).
Layout layout(const QSizeF& available) {
    const double w = available.width();
    const double h = available.height();
    if (w >= 600 || h < 260) return {true, std::max(88.0, std::min({0.54 * w, h - 12, 470.0, w - 260}))};
    return {false, std::max(88.0, std::min({w - 28, 0.47 * h, 350.0}))};
}

}  // namespace OrbitGeometry
