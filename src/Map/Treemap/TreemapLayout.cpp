#include "Map/Treemap/TreemapLayout.h"

#include <algorithm>
#include <deque>
#include <limits>

namespace TreemapLayout {
namespace {

constexpr double kSmallestSide = 6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The rectangle still to fill, as plain values: QRectF's setters move the opposite edge.
struct Remaining {
    double x, y, width, height;
};

// A row of consecutive items [first, end) and the values its worst aspect needs.
struct Row {
    size_t first = 0;
    size_t end = 0;
    double sum = 0;
    double smallest = 0;
    double largest = 0;

    bool empty() const { return first == end; }
};

// The worst aspect ratio of rectangles with these areas laid side by side along `side`.
double worstAspect(double sum, double smallest, double largest, double side) {
    if (smallest <= 0 || side <= 0) return kInfinity;
    const double sideSquared = side * side;
    const double sumSquared = sum * sum;
    return std::max(largest * sideSquared / sumSquared, sumSquared / (smallest * sideSquared));
}

double worstAspect(const Row& row, double side) {
    if (row.empty()) return kInfinity;
    return worstAspect(row.sum, row.smallest, row.largest, side);
}

// Lays the row's items one after another along a strip from `start` to `far`, `thickness`
// across; the last item takes what is left, so the strip ends exactly at the far edge. `frame`
// makes an item's rectangle from its position and length along the strip.
template <typename Frame>
void fillStrip(const Row& row, const std::vector<double>& areas, double start, double far, double thickness,
               std::vector<QRectF>& frames, Frame frame) {
    const double smallestDivisor = std::numeric_limits<double>::denorm_min();
    const double divisor = thickness > smallestDivisor ? thickness : smallestDivisor;
    double position = start;
    for (size_t i = row.first; i < row.end; ++i) {
        const double length =
            i + 1 == row.end ? far - position : std::min(areas[i] / divisor, far - position);
        frames[i] = frame(position, std::max(0.0, length));
        position += length;
    }
}

// Cuts the row's strip off `remaining`: a column along the left edge of a wide (or square)
// rectangle, a strip along the top of a tall one.
void place(const Row& row, const std::vector<double>& areas, Remaining& remaining,
           std::vector<QRectF>& frames) {
    if (row.empty() || remaining.width <= 0 || remaining.height <= 0) return;
    if (remaining.width >= remaining.height) {
        const double thickness = std::min(row.sum / remaining.height, remaining.width);
        fillStrip(row, areas, remaining.y, remaining.y + remaining.height, thickness, frames,
                  [&](double y, double length) { return QRectF(remaining.x, y, thickness, length); });
        remaining.x += thickness;
        remaining.width = std::max(0.0, remaining.width - thickness);
    } else {
        const double thickness = std::min(row.sum / remaining.width, remaining.height);
        fillStrip(row, areas, remaining.x, remaining.x + remaining.width, thickness, frames,
                  [&](double x, double length) { return QRectF(x, remaining.y, length, thickness); });
        remaining.y += thickness;
        remaining.height = std::max(0.0, remaining.height - thickness);
    }
}

// The working lists of one nesting depth: the kept children, their areas and their frames.
struct Scratch {
    std::vector<const DiskNodePtr*> nodes;
    std::vector<double> areas;
    std::vector<QRectF> frames;
};

// Working lists by nesting depth, kept per thread so that a layout pass reuses their memory
// instead of allocating them anew for every folder; they hold no result between calls.
Scratch& scratchAt(size_t depth) {
    thread_local std::deque<Scratch> scratch;
    while (scratch.size() <= depth)
        scratch.emplace_back();
    return scratch[depth];
}

// Fills `s.frames` with one rectangle per node of `s.nodes`; leaves it empty for no nodes or a
// rectangle without area.
void partitionInto(Scratch& s, const QRectF& rect) {
    s.frames.clear();
    const std::vector<const DiskNodePtr*>& nodes = s.nodes;
    if (nodes.empty() || !(rect.width() > 0) || !(rect.height() > 0)) return;
    if (nodes.size() == 1) {
        s.frames.push_back(rect);
        return;
    }
    double total = 0;
    for (const DiskNodePtr* node : nodes)
        total += static_cast<double>((*node)->bytes);
    s.frames.assign(nodes.size(), QRectF(0, 0, 0, 0));
    if (!(total > 0)) return;

    const double fullArea = rect.width() * rect.height();
    s.areas.clear();
    for (const DiskNodePtr* node : nodes)
        s.areas.push_back(static_cast<double>((*node)->bytes) / total * fullArea);

    const std::vector<double>& areas = s.areas;
    Remaining remaining{rect.x(), rect.y(), rect.width(), rect.height()};
    Row row;
    for (size_t i = 0; i < areas.size(); ++i) {
        const double area = areas[i];
        if (!row.empty()) {
            const double side = std::min(remaining.width, remaining.height);
            const double withItem =
                worstAspect(row.sum + area, std::min(row.smallest, area), std::max(row.largest, area), side);
            if (worstAspect(row, side) < withItem) {
                place(row, areas, remaining, s.frames);
                row = Row{i, i};
            }
        }
        if (row.empty()) {
            row = Row{i, i + 1, area, area, area};
        } else {
            row.end = i + 1;
            row.sum += area;
            row.smallest = std::min(row.smallest, area);
            row.largest = std::max(row.largest, area);
        }
    }
    place(row, areas, remaining, s.frames);
}

void addChildrenAt(const std::vector<DiskNodePtr>& children, const QRectF& rect, int level, size_t depth,
                   std::vector<MapTile>& tiles) {
    if (rect.width() <= kSmallestSide || rect.height() <= kSmallestSide) return;
    Scratch& s = scratchAt(depth);
    s.nodes.clear();
    for (const DiskNodePtr& child : children) {
        if (child->bytes > 0) s.nodes.push_back(&child);
    }
    partitionInto(s, rect);
    const size_t count = std::min(s.nodes.size(), s.frames.size());
    for (size_t i = 0; i < count; ++i) {
        // A nested call works in the next depth's scratch and leaves this one as it is.
        const QRectF frame = s.frames[i];
        const DiskNodePtr& child = *s.nodes[i];
        tiles.push_back(MapTile{child, frame, level});
        if (level < kDeepestLevel && !child->children.empty() && frame.width() > kNestingSide &&
            frame.height() > kNestingSide) {
            const QRectF inner(frame.x() + kNestedInset, frame.y() + kNestedInset + kNameBand,
                               frame.width() - 2 * kNestedInset,
                               std::max(0.0, frame.height() - 2 * kNestedInset - kNameBand));
            addChildrenAt(child->children, inner, level + 1, depth + 1, tiles);
        }
    }
}

}  // namespace

void addChildren(const std::vector<DiskNodePtr>& children, const QRectF& rect, int level,
                 std::vector<MapTile>& tiles) {
    addChildrenAt(children, rect, level, 0, tiles);
}

std::vector<MapTile> layout(const DiskNode& folder, const QSizeF& size) {
    std::vector<MapTile> tiles;
    tiles.reserve(folder.children.size());
    addChildren(folder.children, QRectF(QPointF(0, 0), size), 0, tiles);
    return tiles;
}

std::vector<QRectF> partition(const std::vector<DiskNodePtr>& nodes, const QRectF& rect) {
    Scratch s;
    s.nodes.reserve(nodes.size());
    for (const DiskNodePtr& node : nodes)
        s.nodes.push_back(&node);
    partitionInto(s, rect);
    return std::move(s.frames);
}

}  // namespace TreemapLayout
