/*
 * Copies chosen parts of a ready picture to a painter: what lies inside some rounded rectangles
 * and outside others. pixelsOf() splits each rectangle into pixels it covers whole, side strips it
 * covers in part, and corner squares. drawPicturePart() then copies whole pixels plainly, strips
 * at an opacity equal to their coverage, and the corners alone through a clip path. Places and
 * clip shapes are in points, while regions and squares are in the picture's pixels.
 */
#include "Map/Treemap/TreemapPlaces.h"

#include "ViewKit/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace TreemapPlaces {

PlacePixels pixelsOf(const Place& place, double ratio) {
    PlacePixels pixels;
    const QRectF d(place.rect.x() * ratio, place.rect.y() * ratio, place.rect.width() * ratio,
                   place.rect.height() * ratio);
    const double k = std::clamp(place.radius * ratio, 0.0, std::min(d.width(), d.height()) / 2);
    if (d.width() <= 0 || d.height() <= 0) return pixels;
    // A side from 10.25 to 40.5 has the outer pixels [10, 41) and the inner ones [11, 40): a start
    // rounds down for outer and up for inner, an end the other way round.
    const auto up = [](double v) { return static_cast<int>(std::ceil(v)); };
    const auto down = [](double v) { return static_cast<int>(std::floor(v)); };
    // Columns and rows: the sides' outer and inner whole pixels, and where the corners end.
    const int left = down(d.left()), fullLeft = up(d.left());
    const int right = up(d.right()), fullRight = down(d.right());
    const int top = down(d.top()), fullTop = up(d.top());
    const int bottom = up(d.bottom()), fullBottom = down(d.bottom());
    // The corners end on whole pixels, rounded toward the middle so that no curve reaches the
    // strips: with k = 6, 10.25 + 6 gives 17 and 40.5 - 6 gives 34.
    const int cornerLeft = std::min(up(d.left() + k), right), cornerRight = std::max(down(d.right() - k), left);
    const int cornerTop = std::min(up(d.top() + k), bottom), cornerBottom = std::max(down(d.bottom() - k), top);
    const auto span = [](int x0, int y0, int x1, int y1) {  // [x0, x1) × [y0, y1)
        return x1 > x0 && y1 > y0 ? QRect(x0, y0, x1 - x0, y1 - y0) : QRect();
    };
    pixels.touched = QRegion(span(left, top, right, bottom));
    // Past this point the four squares cannot overlap, which would lay their shared pixels twice.
    if (cornerLeft > cornerRight || cornerTop > cornerBottom) {
        // Too small for its corners to stand apart: all of it through a clip.
        pixels.corners.push_back({span(left, top, right, bottom), Painting::roundedRect(place.rect, place.radius)});
        return pixels;
    }
    // A cross of two bands, one between the corner rows and one between the corner columns; as a
    // region, their shared middle counts once.
    pixels.whole = QRegion(span(fullLeft, cornerTop, fullRight, cornerBottom)) +
                   QRegion(span(cornerLeft, fullTop, cornerRight, fullBottom));
    const auto side = [&](const QRect& rect, double covered) {
        if (!rect.isEmpty() && covered > 0) pixels.sides.push_back({rect, covered});
    };
    // For a left side at 10.25, pixel 10 is covered by 11 - 10.25 = 0.75.
    if (fullLeft > left) side(span(left, cornerTop, fullLeft, cornerBottom), fullLeft - d.left());
    if (right > fullRight) side(span(fullRight, cornerTop, right, cornerBottom), d.right() - fullRight);
    if (fullTop > top) side(span(cornerLeft, top, cornerRight, fullTop), fullTop - d.top());
    if (bottom > fullBottom) side(span(cornerLeft, fullBottom, cornerRight, bottom), d.bottom() - fullBottom);
    const QRectF& r = place.rect;
    // Each corner gets a small rounded rectangle of its own sharing the place's corner, so the
    // clip path stays small however large the place is. A radius of 6 gives 16 points a side,
    // whose straight stretch of 4 past the curve takes in the square's rounding to whole pixels.
    const QSizeF reach(std::min(r.width(), 2 * (place.radius + 2)), std::min(r.height(), 2 * (place.radius + 2)));
    const std::pair<QRect, QPointF> corners[] = {
        {span(left, top, cornerLeft, cornerTop), r.topLeft()},
        {span(cornerRight, top, right, cornerTop), QPointF(r.right() - reach.width(), r.top())},
        {span(left, cornerBottom, cornerLeft, bottom), QPointF(r.left(), r.bottom() - reach.height())},
        {span(cornerRight, cornerBottom, right, bottom),
         QPointF(r.right() - reach.width(), r.bottom() - reach.height())}};
    for (const auto& [square, at] : corners) {
        // Squares are empty where a radius of 0 meets sides on whole pixels; such a place needs no
        // clip at all.
        if (!square.isEmpty()) pixels.corners.push_back({square, Painting::roundedRect(QRectF(at, reach), place.radius)});
    }
    return pixels;
}

// An empty `within` means the whole picture. `area` and `laid` are in the picture's pixels, and
// `laid` holds back only the plain copy of whole pixels, not the strips and corners.
void drawPicturePart(QPainter& painter, const QImage& picture, const std::vector<Place>& within,
                     const std::vector<Place>& without, const QRect& area, const QRegion& laid) {
    const double ratio = picture.devicePixelRatio();
    const auto logical = [ratio](const QRect& pixels) {
        return QRectF(pixels.x() / ratio, pixels.y() / ratio, pixels.width() / ratio, pixels.height() / ratio);
    };
    // Keeps every source rectangle inside the picture, even if `area` reaches past it.
    const QRegion bounds = area & QRect(QPoint(0, 0), picture.size());
    const double opacity = painter.opacity();
    const auto copy = [&](const QRegion& region, double part) {
        if (part <= 0) return;
        // setOpacity() replaces the value instead of multiplying it, so the caller's opacity is
        // worked in here: 0.5 with a coverage of 0.75 draws at 0.375.
        painter.setOpacity(opacity * std::min(part, 1.0));
        for (const QRect& rect : region & bounds)
            painter.drawImage(logical(rect), picture, QRectF(rect));
    };
    // A rounded corner through a clip of the place's shape there (or of the square less it).
    const auto corner = [&](const PlacePixels::Corner& corner, bool inside, const QRegion& skip) {
        const QRegion region = (QRegion(corner.square) & bounds) - skip;
        if (region.isEmpty()) return;
        QPainterPath clip = corner.shape;
        if (!inside) {
            clip.addRect(logical(corner.square));
            // Under the odd-even rule the shape and the square cancel where they overlap, leaving
            // the square less the shape. The shape's parts beyond the square stay in the clip, but
            // nothing is drawn there.
            clip.setFillRule(Qt::OddEvenFill);
        }
        painter.save();
        // Intersecting keeps the caller's own clip in force, and the restore below brings it back.
        painter.setClipPath(clip, Qt::IntersectClip);
        for (const QRect& rect : region)
            painter.drawImage(logical(rect), picture, QRectF(rect));
        painter.restore();
    };
    std::vector<PlacePixels> in, out;
    QRegion outTouched;
    for (const Place& place : within)
        in.push_back(pixelsOf(place, ratio));
    for (const Place& place : without) {
        out.push_back(pixelsOf(place, ratio));
        // Takes in the cut-outs' partly covered pixels too, so that the plain copy leaves them for
        // the last loop to lay at their own opacity.
        outTouched += out.back().touched;
    }
    QRegion whole;
    if (within.empty()) {
        whole = bounds;
    } else {
        for (const PlacePixels& pixels : in)
            whole += pixels.whole;
    }
    copy(whole - outTouched - laid, 1);
    for (size_t i = 0; i < in.size(); ++i) {
        for (const PlacePixels::Side& side : in[i].sides)
            copy(QRegion(side.pixels) - outTouched, side.covered);
        // copy() leaves its last opacity set, and the corners need the caller's, as their coverage
        // comes from the clip.
        painter.setOpacity(opacity);
        for (const PlacePixels::Corner& square : in[i].corners)
            corner(square, true, outTouched);
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // Around a cut-out place: what it leaves whole of its pixels, and its rim in part.
        QRegion rim;
        for (const PlacePixels::Side& side : out[i].sides)
            rim += side.pixels;
        for (const PlacePixels::Corner& square : out[i].corners)
            rim += square.square;
        QRegion open = out[i].touched - out[i].whole - rim;
        if (!within.empty()) open &= whole;
        copy(open, 1);
        // The cut-out's coverage turned round: a strip it covers by 0.75 gets 0.25 of the picture.
        // With places in `within`, only pixels they cover whole are laid.
        for (const PlacePixels::Side& side : out[i].sides)
            copy(within.empty() ? QRegion(side.pixels) : QRegion(side.pixels) & whole, 1 - side.covered);
        painter.setOpacity(opacity);
        for (const PlacePixels::Corner& square : out[i].corners)
            corner(square, false, within.empty() ? QRegion() : QRegion(square.square) - whole);
    }
    // Hands the painter back with the opacity it came with.
    painter.setOpacity(opacity);
}


QRegion picturePixels(const QRectF& rect, double ratio) {
    // Rounded outward, then widened by 2 pixels a side: x from 10.3 to 30.3 at a ratio of 1.5 is
    // 15.45 to 45.45, then 15 to 46, then 13 to 48. The result may pass the picture's edges, and
    // an empty rectangle still yields the margin.
    const QRectF pixels(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
    return QRegion(pixels.toAlignedRect().adjusted(-2, -2, 2, 2));
}

}  // namespace TreemapPlaces
