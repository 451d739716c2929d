#include "Map/Treemap/TreemapLayout.h"

#include <algorithm>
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

// Cuts the row's strip off `remaining`: a column along the left edge of a wide (or square)
// rectangle, a strip along the top of a tall one. The last item takes what is left of the
// strip's length, so every strip ends exactly at the far edge.
void place(const Row& row, const std::vector<double>& areas, Remaining& remaining,
           std::vector<QRectF>& frames) {
    if (row.empty() || remaining.width <= 0 || remaining.height <= 0) return;
    const double smallestDivisor = std::numeric_limits<double>::denorm_min();
    if (remaining.width >= remaining.height) {
        const double thickness = std::min(row.sum / remaining.height, remaining.width);
        const double divisor = thickness > smallestDivisor ? thickness : smallestDivisor;
        const double bottom = remaining.y + remaining.height;
        double y = remaining.y;
        for (size_t i = row.first; i < row.end; ++i) {
            const double length = i + 1 == row.end ? bottom - y : std::min(areas[i] / divisor, bottom - y);
            frames[i] = QRectF(remaining.x, y, thickness, std::max(0.0, length));
            y += length;
        }
        remaining.x += thickness;
        remaining.width = std::max(0.0, remaining.width - thickness);
    } else {
        const double thickness = std::min(row.sum / remaining.width, remaining.height);
        const double divisor = thickness > smallestDivisor ? thickness : smallestDivisor;
        const double right = remaining.x + remaining.width;
        double x = remaining.x;
        for (size_t i = row.first; i < row.end; ++i) {
            const double length = i + 1 == row.end ? right - x : std::min(areas[i] / divisor, right - x);
            frames[i] = QRectF(x, remaining.y, std::max(0.0, length), thickness);
            x += length;
        }
        remaining.y += thickness;
        remaining.height = std::max(0.0, remaining.height - thickness);
    }
}

std::vector<QRectF> partitionNodes(const std::vector<const DiskNode*>& nodes, const QRectF& rect) {
    if (nodes.empty() || !(rect.width() > 0) || !(rect.height() > 0)) return {};
    if (nodes.size() == 1) return {rect};
    double total = 0;
    for (const DiskNode* node : nodes)
        total += static_cast<double>(node->bytes);
    if (!(total > 0)) return std::vector<QRectF>(nodes.size(), QRectF(0, 0, 0, 0));

    const double fullArea = rect.width() * rect.height();
    std::vector<double> areas;
    areas.reserve(nodes.size());
    for (const DiskNode* node : nodes)
        areas.push_back(static_cast<double>(node->bytes) / total * fullArea);

    std::vector<QRectF> frames(nodes.size(), QRectF(0, 0, 0, 0));
    Remaining remaining{rect.x(), rect.y(), rect.width(), rect.height()};
    Row row;
    for (size_t i = 0; i < areas.size(); ++i) {
        const double area = areas[i];
        if (!row.empty()) {
            const double side = std::min(remaining.width, remaining.height);
            const double withItem =
                worstAspect(row.sum + area, std::min(row.smallest, area), std::max(row.largest, area), side);
            if (worstAspect(row, side) < withItem) {
                place(row, areas, remaining, frames);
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
    place(row, areas, remaining, frames);
    return frames;
}

}  // namespace

void addChildren(const std::vector<DiskNodePtr>& children, const QRectF& rect, int level,
                 std::vector<MapTile>& tiles) {
    if (rect.width() <= kSmallestSide || rect.height() <= kSmallestSide) return;
    std::vector<const DiskNode*> kept;
    std::vector<const DiskNodePtr*> keptPointers;
    kept.reserve(children.size());
    keptPointers.reserve(children.size());
    for (const DiskNodePtr& child : children) {
        if (child->bytes > 0) {
            kept.push_back(child.get());
            keptPointers.push_back(&child);
        }
    }
    const std::vector<QRectF> frames = partitionNodes(kept, rect);
    const size_t count = std::min(kept.size(), frames.size());
    for (size_t i = 0; i < count; ++i) {
        const QRectF& frame = frames[i];
        tiles.push_back(MapTile{*keptPointers[i], frame, level});
        const DiskNode& child = *kept[i];
        if (level < kDeepestLevel && !child.children.empty() && frame.width() > kNestingSide &&
            frame.height() > kNestingSide) {
            const QRectF inner(frame.x() + kNestedInset, frame.y() + kNestedInset + kNameBand,
                               frame.width() - 2 * kNestedInset,
                               std::max(0.0, frame.height() - 2 * kNestedInset - kNameBand));
            addChildren(child.children, inner, level + 1, tiles);
        }
    }
}

std::vector<MapTile> layout(const DiskNode& folder, const QSizeF& size) {
    std::vector<MapTile> tiles;
    addChildren(folder.children, QRectF(QPointF(0, 0), size), 0, tiles);
    return tiles;
}

std::vector<QRectF> partition(const std::vector<DiskNodePtr>& nodes, const QRectF& rect) {
    std::vector<const DiskNode*> plain;
    plain.reserve(nodes.size());
    for (const DiskNodePtr& node : nodes)
        plain.push_back(node.get());
    return partitionNodes(plain, rect);
}

}  // namespace TreemapLayout
