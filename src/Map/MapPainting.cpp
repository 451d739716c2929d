#include "Map/MapPainting.h"

#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <cmath>
#include <limits>

namespace MapPainting {

std::pair<QString, std::vector<bool>> highlightedLine(const std::vector<HighlightRun>& runs, const QFont& font,
                                                      double width, const std::source_location& where) {
    QString full;
    std::vector<bool> matched;
    for (const HighlightRun& run : runs) {
        // The runs are pieces of one name: every control in them is shown.
        const QString text = PlainText::visibleName(run.text);
        full += text;
        matched.insert(matched.end(), static_cast<size_t>(text.size()), run.matched);
    }
    const QString elided = ViewFonts::elidedMiddle(full, font, width, where);
    if (elided == full) return {full, matched};
    // The elided text keeps a head and a tail of the name around "…"; each keeps its marks.
    const qsizetype ellipsis = elided.indexOf(QChar(0x2026));
    if (ellipsis < 0) return {elided, std::vector<bool>(static_cast<size_t>(elided.size()), false)};
    const qsizetype head = ellipsis;
    const qsizetype tail = elided.size() - ellipsis - 1;
    std::vector<bool> marks(matched.begin(), matched.begin() + head);
    marks.push_back(false);
    marks.insert(marks.end(), matched.end() - tail, matched.end());
    return {elided, marks};
}

void paintHighlightedLine(QPainter& painter, const std::vector<HighlightRun>& runs, const QFont& font,
                          const QPointF& baselineLeft, double width, const QColor& plain, const QColor& matched,
                          const std::source_location& where) {
    const auto [text, marks] = highlightedLine(runs, font, width, where);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    double x = baselineLeft.x();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        const bool mark = marks[static_cast<size_t>(start)];
        while (end < text.size() && marks[static_cast<size_t>(end)] == mark)
            ++end;
        const QString part = text.mid(start, end - start);
        painter.setPen(mark ? matched : plain);
        painter.drawText(QPointF(x, baselineLeft.y()), part);
        start = end;
        if (start < text.size()) x += metrics.horizontalAdvance(part);
    }
}

namespace {

// The weight of the shadow's ring `d` points out (of `rings`), as a share of its colour.
double ringWeight(double d, double radius) {
    const double sigma = radius / 2;
    return 0.5 * std::exp(-((d - 0.5) * (d - 0.5)) / (2 * sigma * sigma));
}

// One device row of the shadow's rings beside a straight side, from the device column `first`:
// the side at device column `side` (a fraction), the rings `step` device pixels wide each,
// reaching left of it (`leftward`) or right. What the rings' fills give those pixels, to rounding.
QImage sideRow(int first, int columns, double side, double step, bool leftward, const QColor& colour, double radius,
               int rings) {
    // A channel times a share out of 255, rounded as the raster painter's blends round it.
    const auto times = [](uint value, uint share) {
        const uint t = value * share + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    const auto scaled = [&](QRgb pixel, uint share) {
        return qRgba(static_cast<int>(times(qRed(pixel), share)), static_cast<int>(times(qGreen(pixel), share)),
                     static_cast<int>(times(qBlue(pixel), share)), static_cast<int>(times(qAlpha(pixel), share)));
    };
    std::vector<QRgb> ringColours;
    for (int i = 0; i < rings; ++i)
        ringColours.push_back(qPremultiply(Painting::withOpacity(colour, ringWeight(i + 1, radius)).rgba()));
    QImage row(columns, 1, QImage::Format_ARGB32_Premultiplied);
    auto* pixels = reinterpret_cast<QRgb*>(row.scanLine(0));
    for (int c = 0; c < columns; ++c) {
        const double x0 = first + c;
        QRgb pixel = 0;
        // In drawing order, innermost first, each laid over what is there.
        for (int i = 0; i < rings; ++i) {
            const double d = i + 1;
            const double from = leftward ? side - d * step : side + (d - 1) * step;
            const double covered = std::clamp(std::min(x0 + 1, from + step) - std::max(x0, from), 0.0, 1.0);
            const uint coverage = static_cast<uint>(std::lround(covered * 255));
            if (coverage == 0) continue;
            const QRgb ring = coverage < 255 ? scaled(ringColours[static_cast<size_t>(i)], coverage)
                                             : ringColours[static_cast<size_t>(i)];
            const QRgb under = scaled(pixel, 255 - static_cast<uint>(qAlpha(ring)));
            pixel = qRgba(qRed(ring) + qRed(under), qGreen(ring) + qGreen(under), qBlue(ring) + qBlue(under),
                          qAlpha(ring) + qAlpha(under));
        }
        pixels[c] = pixel;
    }
    return row;
}

}  // namespace

void paintSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                     double radius, const QPointF& offset, const QRectF& area) {
    if (colour.alpha() == 0 || radius <= 0 || rect.isEmpty()) return;
    const int rings = std::max(2, static_cast<int>(std::ceil(radius)));
    const QRectF moved = rect.translated(offset);
    // Within a band of a picture the rings are written pixel by pixel where the painter allows.
    if (!area.isEmpty()) {
        std::vector<RoundedEdge> edges;
        for (int i = 0; i < rings; ++i) {
            const double d = i + 1;
            edges.push_back({moved.adjusted(-d, -d, d, d), cornerRadius + d, 1,
                             Painting::withOpacity(colour, ringWeight(d, radius))});
        }
        if (fillRoundedEdgesDirectly(painter, edges)) return;
    }
    const auto ringsWithin = [&](const QRectF& rows) {
        for (int i = 0; i < rings; ++i) {
            const double d = i + 1;
            fillRoundedEdge(painter, moved.adjusted(-d, -d, d, d), cornerRadius + d, 1,
                            Painting::withOpacity(colour, ringWeight(d, radius)), rows);
        }
    };
    // Within a band of a picture, on an upright painter, the rows where every ring crosses only
    // the straight sides (every ring's corners end as far in from the shape's ends as its own)
    // are one row of pixels a side, repeated: drawn once, then stretched over them.
    const QTransform device = painter.deviceTransform();
    const bool upright = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
    const double r = cornerRadius;
    if (area.isEmpty() || !upright || r < 0 || r > std::min(rect.width(), rect.height()) / 2) {
        ringsWithin(area);
        return;
    }
    const double sx = device.m11();
    const double sy = device.m22();
    const double dx = device.dx();
    const double dy = device.dy();
    const int top = std::max(static_cast<int>(std::ceil((moved.top() + r) * sy + dy)),
                             static_cast<int>(std::floor((area.top() - 2) * sy + dy)));
    const int bottom = std::min(static_cast<int>(std::floor((moved.bottom() - r) * sy + dy)),
                                static_cast<int>(std::ceil((area.bottom() + 2) * sy + dy)));
    const double left = moved.left() * sx + dx;
    const double right = moved.right() * sx + dx;
    const int leftFirst = static_cast<int>(std::floor(left - rings * sx));
    const int leftEnd = static_cast<int>(std::ceil(left));
    const int rightFirst = static_cast<int>(std::floor(right));
    const int rightEnd = static_cast<int>(std::ceil(right + rings * sx));
    if (bottom <= top || rightFirst < leftEnd) {
        ringsWithin(area);
        return;
    }
    const QTransform back = device.inverted();
    const double topRow = back.map(QPointF(0, top)).y();
    const double bottomRow = back.map(QPointF(0, bottom)).y();
    const QRectF reach = moved.adjusted(-rings - 2, 0, rings + 2, 0);
    // Above and below those rows, the rings as they are, cut there.
    for (const auto& [from, to] : {std::pair(area.top() - 2, topRow), std::pair(bottomRow, area.bottom() + 2)}) {
        if (to <= from) continue;
        painter.save();
        const QRectF rows(reach.left(), from, reach.width(), to - from);
        painter.setClipRect(rows, Qt::IntersectClip);
        ringsWithin(rows);
        painter.restore();
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const auto stretch = [&](int first, int end, double side, bool leftward) {
        const QImage row = sideRow(first, end - first, side, sx, leftward, colour, radius, rings);
        painter.drawImage(back.mapRect(QRectF(first, top, end - first, bottom - top)), row);
    };
    stretch(leftFirst, leftEnd, left, true);
    stretch(rightFirst, rightEnd, right, false);
    painter.restore();
}

void SoftShadowPictures::paint(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& colour,
                               double radius, const QPointF& offset) {
    if (colour.alpha() == 0 || radius <= 0 || rect.isEmpty()) return;
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio) {
        paintSoftShadow(painter, rect, cornerRadius, colour, radius, offset);
        return;
    }
    // The rings reach `rings` points out, and a point more for their antialiasing.
    const int rings = std::max(2, static_cast<int>(std::ceil(radius)));
    const QRectF moved = rect.translated(offset);
    const QRectF bounds = moved.adjusted(-rings - 2, -rings - 2, rings + 2, rings + 2);
    const QRectF onDevice = device.mapRect(bounds);
    const QPoint origin(static_cast<int>(std::floor(onDevice.left())), static_cast<int>(std::floor(onDevice.top())));
    // Where the shadow falls within its first device pixel, to a 64th.
    const int phaseX = qRound((onDevice.left() - origin.x()) * 64);
    const int phaseY = qRound((onDevice.top() - origin.y()) * 64);
    const auto number = [](double value) { return QString::number(qRound64(value * 64)); };
    const QString key = number(rect.width()) + QLatin1Char(',') + number(rect.height()) + QLatin1Char('|') +
                        number(cornerRadius) + QLatin1Char('|') + QString::number(colour.rgba(), 16) +
                        QLatin1Char('|') + number(radius) + QLatin1Char('|') + number(offset.x()) +
                        QLatin1Char(',') + number(offset.y()) + QLatin1Char('|') + number(ratio) +
                        QLatin1Char('|') + QString::number(phaseX) + QLatin1Char(',') + QString::number(phaseY);
    const std::shared_ptr<const Rim> shadow = pictures_.findOrDraw(key, [&] {
        Rim picture;
        const QSize pixels(static_cast<int>(std::ceil(onDevice.width() + phaseX / 64.0)) + 1,
                           static_cast<int>(std::ceil(onDevice.height() + phaseY / 64.0)) + 1);
        // The rings lie outside the moved shape but for its corners and a pixel of antialiasing
        // along its sides: well inside, the shadow is clear, and no picture holds it.
        const double inset = cornerRadius + 2;
        const QRectF hole = moved.adjusted(inset, inset, -inset, -inset);
        QRegion rim(QRect(QPoint(0, 0), pixels));
        if (hole.width() > 0 && hole.height() > 0) {
            const QRectF holeOnDevice = device.mapRect(hole).translated(-origin);
            rim -= QRect(QPoint(static_cast<int>(std::ceil(holeOnDevice.left())),
                                static_cast<int>(std::ceil(holeOnDevice.top()))),
                         QPoint(static_cast<int>(std::floor(holeOnDevice.right())) - 1,
                                static_cast<int>(std::floor(holeOnDevice.bottom())) - 1));
        }
        // Along the straight sides the rings are alike from one pixel to the next: the shadow of
        // a shorter rectangle, of the same corners and in the same place within a device pixel
        // at both ends, holds every column and row of this one, its middle ones repeated. Drawn
        // small, it is laid out to full size, which costs its copies only.
        const double least = 2 * (cornerRadius + 3);
        const auto shortened = [ratio, least](double length) {
            return length <= least ? length : length - std::floor((length - least) * ratio) / ratio;
        };
        const QRectF small(rect.topLeft(), QSizeF(shortened(rect.width()), shortened(rect.height())));
        const int cutX = qRound((rect.width() - small.width()) * ratio);
        const int cutY = qRound((rect.height() - small.height()) * ratio);
        QImage drawn(pixels.width() - cutX, pixels.height() - cutY, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // On a pool thread, whose painter fills inline: from the window thread each of its fills
        // would be handed to the pool in pieces and waited for.
        PoolPainting::paintAndWait([&] {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(phaseX / 64.0, phaseY / 64.0);
            p.scale(ratio, ratio);
            p.translate(-bounds.topLeft());
            paintSoftShadow(p, small, cornerRadius, colour, radius, offset);
        });
        // The column and the row repeated: the middle ones of the short shape's straight sides.
        const QPointF middle = (small.center() + offset - bounds.topLeft()) * ratio +
                               QPointF(phaseX / 64.0, phaseY / 64.0);
        const int repeatX = static_cast<int>(std::floor(middle.x()));
        const int repeatY = static_cast<int>(std::floor(middle.y()));
        // Where a column or row of the full picture lies in the small one.
        const auto source = [](int v, int repeat, int cut) {
            return v < repeat ? v : v < repeat + cut + 1 ? repeat : v - cut;
        };
        // Copied a row at a time: a picture's rim is a few hundred thousand pixels (millions
        // at twice the density), mostly the repeated column or row, which a scaled draw would
        // fetch one by one. A row's columns before the repeated one and after its copies are
        // copied as they are, and its copies filled with it.
        const auto* from = reinterpret_cast<const quint32*>(drawn.constBits());
        const qsizetype fromStride = drawn.bytesPerLine() / 4;
        for (const QRect& part : rim) {
            Piece piece{part, QImage(part.size(), QImage::Format_ARGB32_Premultiplied)};
            // Every column of a row is copied or filled when the small picture holds them all;
            // a row is cleared first only where it does not.
            const bool whole = repeatX >= 0 && repeatX < drawn.width() && part.left() >= 0 &&
                               part.right() <= drawn.width() - 1 + cutX;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto* to = reinterpret_cast<quint32*>(piece.image.scanLine(y - part.top())) - part.left();
                const int sy = source(y, repeatY, cutY);
                if (!whole || sy < 0 || sy >= drawn.height()) std::fill(to + part.left(), to + part.right() + 1, 0u);
                if (sy < 0 || sy >= drawn.height()) continue;
                const quint32* row = from + sy * fromStride;
                // Columns [first, last] of the picture that lie at `shift` columns of the small
                // one, within it.
                const auto copy = [&](int first, int last, int shift) {
                    first = std::max({first, part.left(), -shift});
                    last = std::min({last, part.right(), drawn.width() - 1 - shift});
                    if (last >= first) std::copy(row + first + shift, row + last + shift + 1, to + first);
                };
                copy(std::numeric_limits<int>::min() / 2, repeatX - 1, 0);
                const int first = std::max(repeatX, part.left());
                const int last = std::min(repeatX + cutX, part.right());
                if (last >= first && repeatX >= 0 && repeatX < drawn.width())
                    std::fill(to + first, to + last + 1, row[repeatX]);
                copy(repeatX + cutX + 1, std::numeric_limits<int>::max() / 2, -cutX);
            }
            picture.push_back(std::move(piece));
        }
        return picture;
    });
    const QTransform back = device.inverted();
    // One to one in device pixels, wherever the painter's own transform has put the shape.
    for (const Piece& piece : *shadow)
        painter.drawImage(back.mapRect(QRectF(piece.pixels.translated(origin))), piece.image);
}

namespace {

// The rows of `area` the straight middle of the rounded rectangle holds, a little widened; none
// when `area` is empty or reaches its rounded corners.
std::optional<std::pair<double, double>> middleRows(const QRectF& rect, double cornerRadius, const QRectF& area) {
    if (area.isEmpty()) return std::nullopt;
    const double top = area.top() - 2;
    const double bottom = area.bottom() + 2;
    if (top < rect.top() + cornerRadius || bottom > rect.bottom() - cornerRadius) return std::nullopt;
    return std::make_pair(top, bottom);
}

}  // namespace

namespace {

// The rounded rectangle cut straight at the rows `from` and `to` where they cross its straight
// middle; an end whose rounded corners the rows reach is kept whole.
QPainterPath roundedRectRows(const QRectF& rect, double cornerRadius, double from, double to) {
    const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const bool top = from < rect.top() + r;
    const bool bottom = to > rect.bottom() - r;
    if (top && bottom) return Painting::roundedRect(rect, cornerRadius);
    const double y0 = top ? rect.top() : from;
    const double y1 = bottom ? rect.bottom() : to;
    QPainterPath path;
    if (y1 <= y0) return path;
    const double x0 = rect.left();
    const double x1 = rect.right();
    const double d = 2 * r;
    // The corners as QPainterPath::addRoundedRect draws them.
    if (top) {
        path.arcMoveTo(x0, y0, d, d, 180);
        path.arcTo(x0, y0, d, d, 180, -90);
        path.arcTo(x1 - d, y0, d, d, 90, -90);
    } else {
        path.moveTo(x0, y0);
        path.lineTo(x1, y0);
    }
    if (bottom) {
        path.arcTo(x1 - d, y1 - d, d, d, 0, -90);
        path.arcTo(x0, y1 - d, d, d, 270, -90);
    } else {
        path.lineTo(x1, y1);
        path.lineTo(x0, y1);
    }
    path.closeSubpath();
    return path;
}

constexpr double kNoEnd = std::numeric_limits<double>::infinity();

// The rows a fill within `area` needs, a little widened; all of them when `area` is empty.
std::pair<double, double> rowsOf(const QRectF& area) {
    if (area.isEmpty()) return {-kNoEnd, kNoEnd};
    return {area.top() - 2, area.bottom() + 2};
}

}  // namespace

QPainterPath roundedRectWithin(const QRectF& rect, double cornerRadius, const QRectF& area) {
    if (const auto rows = middleRows(rect, cornerRadius, area)) {
        QPainterPath band;
        band.addRect(QRectF(rect.left(), rows->first, rect.width(), rows->second - rows->first));
        return band;
    }
    const auto [from, to] = rowsOf(area);
    return roundedRectRows(rect, cornerRadius, from, to);
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& brush,
                     double width, const QRectF& area) {
    if (rect.isEmpty()) return;
    const bool solid = width <= 0 || rect.width() <= 2 * width || rect.height() <= 2 * width;
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    // The shape between the rows `from` and `to`: the band, its inner outline the other way round,
    // so that it stays a band under either fill rule (a perspective transform, as for a leaning
    // tile, does not keep the even-odd rule).
    const auto between = [&](double from, double to) {
        QPainterPath path = roundedRectRows(rect, cornerRadius, from, to);
        if (!solid) {
            path.addPath(roundedRectRows(inner, std::max(0.0, cornerRadius - width), from, to).toReversed());
            path.setFillRule(Qt::OddEvenFill);
        }
        return path;
    };
    const auto [from, to] = rowsOf(area);
    const QTransform device = painter.deviceTransform();
    const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    // Past this far from either end, the band's rows (the inner outline's corners included)
    // cross only its straight sides.
    const double reach = solid ? r : std::max(r, width);
    double topCut = 0;
    double bottomCut = 0;
    const bool upright = device.type() <= QTransform::TxScale && device.m22() > 0;
    if (upright) {
        // Cut at device rows: each pixel is filled once, by an end or by the middle.
        const double scale = device.m22();
        const double shift = device.dy();
        topCut = (std::ceil((rect.top() + reach) * scale + shift) - shift) / scale;
        bottomCut = (std::floor((rect.bottom() - reach) * scale + shift) - shift) / scale;
    }
    if (!upright || topCut >= bottomCut) {
        if (const auto rows = middleRows(rect, cornerRadius, area); rows && (solid || rect.width() > 2 * width)) {
            const double h = rows->second - rows->first;
            if (solid) {
                painter.fillRect(QRectF(rect.left(), rows->first, rect.width(), h), brush);
            } else {
                painter.fillRect(QRectF(rect.left(), rows->first, width, h), brush);
                painter.fillRect(QRectF(rect.right() - width, rows->first, width, h), brush);
            }
            return;
        }
        painter.fillPath(between(from, to), brush);
        return;
    }
    // The rasterizer walks an outline's whole height again for every few dozen rows it fills: the
    // ends are outlines of a few rows, the straight middle between them plain rectangles.
    if (from < topCut) painter.fillPath(between(-kNoEnd, topCut), brush);
    if (to > bottomCut) painter.fillPath(between(bottomCut, kNoEnd), brush);
    const double top = std::max(topCut, from);
    const double bottom = std::min(bottomCut, to);
    if (bottom <= top) return;
    if (solid) {
        painter.fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), brush);
    } else {
        painter.fillRect(QRectF(rect.left(), top, width, bottom - top), brush);
        painter.fillRect(QRectF(rect.right() - width, top, width, bottom - top), brush);
    }
}

void fillRoundedEdge(QPainter& painter, const QRectF& rect, double cornerRadius, double width,
                     const QBrush& brush, const QRectF& area) {
    if (width <= 0 || rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (width <= 1 && area.isEmpty()) {
        // A hairline is drawn along the band's middle by the rasterizer's line drawing, which costs
        // a fraction of a fill on one thread. It blends pixel by pixel, though, and in a picture
        // drawn in bands on several threads at once the band's fill costs less.
        painter.setPen(QPen(brush, width));
        painter.setBrush(Qt::NoBrush);
        const double half = width / 2;
        painter.drawPath(Painting::roundedRect(rect.adjusted(half, half, -half, -half),
                                               std::max(0.0, cornerRadius - half)));
    } else {
        fillRoundedRect(painter, rect, cornerRadius, brush, width, area);
    }
    painter.restore();
}

namespace {

// A rounded corner as the raster painter fills it: the quarter circle as one cubic curve, cut in
// halves until each piece lies within a quarter of a device pixel of its chord, and the chords
// filled. In device pixels from the circle's centre outward: the chords' height h(u) over the
// distance u from the centre column, falling from r at 0 to 0 at r.
struct FlatCorner {
    double radius = 0;
    // The chords' ends, from (0, r) to (r, 0).
    std::vector<QPointF> points;
    // The area under the chords from 0 to each end.
    std::vector<double> areas;
    // The slope of each chord.
    std::vector<double> slopes;

    // The area under the chords from 0 to `u` (0 to r).
    double areaTo(double u) const {
        if (u >= radius) return areas.back();
        if (u <= 0) return 0;
        const size_t i = segment(u);
        const QPointF& a = points[i];
        const double h = a.y() + (u - a.x()) * slopes[i];
        return areas[i] + (u - a.x()) * (a.y() + h) / 2;
    }
    // Where the chords stand `v` high (0 to r).
    double reachAt(double v) const {
        if (v >= radius) return 0;
        if (v <= 0) return radius;
        size_t i = 0;
        while (i + 2 < points.size() && points[i + 1].y() > v)
            ++i;
        const QPointF& a = points[i];
        const QPointF& b = points[i + 1];
        return a.x() + (v - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
    }

private:
    size_t segment(double u) const {
        size_t i = 0;
        while (i + 2 < points.size() && points[i + 1].x() < u)
            ++i;
        return i;
    }
};

// `radius` and `scale` as the painter's fill takes them: in the painter's units, and device
// pixels per unit.
FlatCorner flatCorner(double radius, double scale) {
    // The quarter from (0, r) to (r, 0), as a painter path's arc draws it.
    constexpr double kappa = 0.5522847498;
    struct Bezier {
        QPointF p[4];
    };
    std::vector<QPointF> points{QPointF(0, radius)};
    const double threshold = 0.25 / scale;
    std::vector<std::pair<Bezier, int>> stack{
        {Bezier{{QPointF(0, radius), QPointF(kappa * radius, radius), QPointF(radius, kappa * radius),
                 QPointF(radius, 0)}},
         9}};
    while (!stack.empty()) {
        auto [b, level] = stack.back();
        const double dx = b.p[3].x() - b.p[0].x();
        const double dy = b.p[3].y() - b.p[0].y();
        double l = std::abs(dx) + std::abs(dy);
        double d = 0;
        if (l > 1) {
            d = std::abs(dx * (b.p[0].y() - b.p[1].y()) - dy * (b.p[0].x() - b.p[1].x())) +
                std::abs(dx * (b.p[0].y() - b.p[2].y()) - dy * (b.p[0].x() - b.p[2].x()));
        } else {
            d = std::abs(b.p[0].x() - b.p[1].x()) + std::abs(b.p[0].y() - b.p[1].y()) +
                std::abs(b.p[0].x() - b.p[2].x()) + std::abs(b.p[0].y() - b.p[2].y());
            l = 1;
        }
        stack.pop_back();
        if (d < threshold * l || level == 0) {
            points.push_back(b.p[3]);
            continue;
        }
        // Halved: the first half on top, drawn first.
        const QPointF a = (b.p[0] + b.p[1]) / 2, m = (b.p[1] + b.p[2]) / 2, c = (b.p[2] + b.p[3]) / 2;
        const QPointF ab = (a + m) / 2, bc = (m + c) / 2, mid = (ab + bc) / 2;
        stack.push_back({Bezier{{mid, bc, c, b.p[3]}}, level - 1});
        stack.push_back({Bezier{{b.p[0], a, ab, mid}}, level - 1});
    }
    FlatCorner corner;
    corner.radius = radius * scale;
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF point = points[i] * scale;
        if (i > 0) {
            const QPointF& last = corner.points.back();
            area += (point.x() - last.x()) * (point.y() + last.y()) / 2;
            corner.slopes.push_back((point.y() - last.y()) / (point.x() - last.x()));
        }
        corner.points.push_back(point);
        corner.areas.push_back(area);
    }
    return corner;
}

// The flattened corner of `radius` at `scale`, worked out once per thread for the last several
// of them: a picture's tiles, edges and shadows have a few dozen radii (tiles too small for their
// corners have radii of their own).
std::shared_ptr<const FlatCorner> flatCornerOf(double radius, double scale) {
    struct Kept {
        double radius = 0;
        double scale = 0;
        std::shared_ptr<const FlatCorner> corner;
    };
    constexpr size_t kMost = 64;
    thread_local std::vector<Kept> kept;
    thread_local size_t next = 0;
    for (const Kept& k : kept) {
        if (k.radius == radius && k.scale == scale) return k.corner;
    }
    Kept made{radius, scale, std::make_shared<const FlatCorner>(flatCorner(radius, scale))};
    if (kept.size() < kMost) {
        kept.push_back(made);
    } else {
        kept[next] = made;
        next = (next + 1) % kMost;
    }
    return made.corner;
}

// A rounded rectangle in device pixels, its corners' radius already fitted to it.
struct DeviceRoundedRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double radius = 0;
    std::shared_ptr<const FlatCorner> corner;
};

DeviceRoundedRect onDevice(const QRectF& rect, double cornerRadius, double scale, const QPointF& shift) {
    const double r = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    return {rect.left() * scale + shift.x(), rect.top() * scale + shift.y(), rect.right() * scale + shift.x(),
            rect.bottom() * scale + shift.y(), r * scale, r > 0 ? flatCornerOf(r, scale) : nullptr};
}

// The shares of the pixels of row `y` from column `from` the rounded rectangle covers, into
// `shares` (`count` of them).
void rowCoverage(const DeviceRoundedRect& shape, int y, int from, int count, double* shares) {
    const double y0 = std::max<double>(y, shape.top);
    const double y1 = std::min<double>(y + 1, shape.bottom);
    const double height = y1 - y0;
    for (int i = 0; i < count; ++i) {
        const int x = from + i;
        const double width = std::min<double>(x + 1, shape.right) - std::max<double>(x, shape.left);
        shares[i] = height > 0 && width > 0 ? std::min(width, 1.0) * std::min(height, 1.0) : 0.0;
    }
    const double r = shape.radius;
    if (height <= 0 || r <= 0 || !shape.corner) return;
    const FlatCorner& corner = *shape.corner;
    const double leftCentre = shape.left + r;
    const double rightCentre = shape.right - r;
    for (const bool top : {true, false}) {
        // The row's part within the corners' rows, as heights over their centres.
        const double centre = top ? shape.top + r : shape.bottom - r;
        const double v0 = top ? centre - std::min(y1, centre) : std::max(y0, centre) - centre;
        const double v1 = top ? centre - y0 : y1 - centre;
        if (v1 <= std::max(v0, 0.0)) continue;
        const double reach0 = corner.reachAt(v0);
        const double reach1 = corner.reachAt(v1);
        const double under0 = corner.areaTo(reach0);
        const double under1 = corner.areaTo(reach1);
        // Within [0, u] × [v0, v1].
        // Short of where the chords stand v1 high all of the row's height is inside; past where
        // they stand v0 high the part inside stays as it is.
        const double beyond = v1 * reach1 - under1 - (v0 * reach0 - under0);
        const auto within = [&](double u) {
            if (u <= reach1) return u * (v1 - v0);
            if (u >= reach0) return beyond;
            return v1 * reach1 + corner.areaTo(u) - under1 - u * v0;
        };
        for (const bool left : {true, false}) {
            // The pixels meeting the corner's columns, and their edges as distances from its centre.
            const int first = std::max(from, static_cast<int>(std::floor(left ? shape.left : rightCentre)));
            const int end = std::min(from + count, static_cast<int>(std::ceil(left ? leftCentre : shape.right)));
            if (end <= first) continue;
            const auto distance = [&](int x) {
                return left ? leftCentre - std::clamp<double>(x, shape.left, leftCentre)
                            : std::clamp<double>(x, rightCentre, shape.right) - rightCentre;
            };
            double u = distance(first);
            double inside = within(u);
            for (int x = first; x < end; ++x) {
                const double next = distance(x + 1);
                const double nextInside = within(next);
                // What of the pixel's part in the corner's square the corner leaves out.
                shares[x - from] -= std::abs(next - u) * (v1 - v0) - std::abs(nextInside - inside);
                u = next;
                inside = nextInside;
            }
        }
    }
    for (int i = 0; i < count; ++i)
        shares[i] = std::clamp(shares[i], 0.0, 1.0);
}

// The columns of a device row a rounded rectangle touches, [touchFrom, touchTo), and those it
// covers whole, [wholeFrom, wholeTo) (none when the row is not all within it).
struct RowReach {
    int touchFrom = 0;
    int touchTo = 0;
    int wholeFrom = 0;
    int wholeTo = 0;
};

RowReach rowReach(const DeviceRoundedRect& shape, int y) {
    RowReach reach;
    const double y0 = std::max<double>(y, shape.top);
    const double y1 = std::min<double>(y + 1, shape.bottom);
    if (y1 <= y0) return reach;
    const double r = shape.radius;
    // How far into a corner's rows a row reaches (0 in the straight middle), and how far in from
    // the side the corner's circle lies there.
    const auto depth = [&](double at) {
        if (at < shape.top + r) return shape.top + r - at;
        if (at > shape.bottom - r) return at - (shape.bottom - r);
        return 0.0;
    };
    const auto inset = [r](double d) { return r - std::sqrt(std::max(0.0, r * r - d * d)); };
    const bool middle = y0 <= shape.bottom - r && y1 >= shape.top + r;
    const double nearest = middle ? 0.0 : std::min(depth(y0), depth(y1));
    reach.touchFrom = static_cast<int>(std::floor(shape.left + inset(nearest)));
    reach.touchTo = static_cast<int>(std::ceil(shape.right - inset(nearest)));
    if (y < shape.top || y + 1 > shape.bottom) return reach;
    // The corners are drawn as chords a little inside their circle: half a pixel spares them.
    const double farthest = std::max(depth(y0), depth(y1));
    const double margin = farthest > 0 ? inset(farthest) + 0.5 : 0.0;
    reach.wholeFrom = static_cast<int>(std::ceil(shape.left + margin));
    reach.wholeTo = static_cast<int>(std::floor(shape.right - margin));
    return reach;
}

// A premultiplied pixel's four channels times a share out of 255, rounded as the raster
// painter's blends round them.
inline quint32 byteTimes(quint32 pixel, quint32 share) {
    quint32 t = (pixel & 0xff00ff) * share;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 u = ((pixel >> 8) & 0xff00ff) * share;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return u | t;
}

}  // namespace

bool fillRoundedEdgesDirectly(QPainter& painter, const std::vector<RoundedEdge>& edges) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied) return false;
    const QTransform transform = painter.deviceTransform();
    const double scale = transform.m11();
    if (transform.type() > QTransform::TxScale || scale <= 0 || transform.m22() != scale || painter.hasClipping() ||
        painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPointF shift(transform.dx(), transform.dy());
    // Written where the painter writes, never through a detached copy.
    auto* bits = const_cast<uchar*>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    const int columns = image->width();
    const int rows = image->height();
    for (const RoundedEdge& edge : edges) {
        if (edge.width <= 0 || edge.rect.isEmpty() || edge.colour.alpha() == 0) continue;
        const QRectF& rect = edge.rect;
        const DeviceRoundedRect outer = onDevice(rect, edge.cornerRadius, scale, shift);
        const bool solid = rect.width() <= 2 * edge.width || rect.height() <= 2 * edge.width;
        const DeviceRoundedRect inner =
            solid ? DeviceRoundedRect{}
                  : onDevice(rect.adjusted(edge.width, edge.width, -edge.width, -edge.width),
                             std::max(0.0, edge.cornerRadius - edge.width), scale, shift);
        const quint32 colour = qPremultiply(edge.colour.rgba());
        const int firstRow = std::max(0, static_cast<int>(std::floor(outer.top)));
        const int endRow = std::min(rows, static_cast<int>(std::ceil(outer.bottom)));
        // Every pixel the band covers in row `y`, with its share, to `take(x, share)`.
        const auto eachPixel = [&](int y, const auto& take) {
            // The columns the band may cover in this row: those the outer shape touches, less
            // those the inner one covers whole.
            const RowReach out = rowReach(outer, y);
            const RowReach in = solid ? RowReach{} : rowReach(inner, y);
            const auto column = [columns](int x) { return std::clamp(x, 0, columns); };
            int spans[2][2] = {{column(out.touchFrom), column(out.touchTo)}, {0, 0}};
            if (in.wholeTo > in.wholeFrom) {
                spans[0][1] = column(std::max(out.touchFrom, in.wholeFrom));
                spans[1][0] = column(std::min(out.touchTo, in.wholeTo));
                spans[1][1] = column(out.touchTo);
            }
            // Between the corners' columns every pixel of the row is covered alike.
            const auto rowShare = [y](const DeviceRoundedRect& shape) {
                return std::clamp(std::min<double>(y + 1, shape.bottom) - std::max<double>(y, shape.top), 0.0, 1.0);
            };
            const int middleFrom = static_cast<int>(
                std::ceil(std::max(outer.left + outer.radius, solid ? 0.0 : inner.left + inner.radius)));
            const int middleTo = static_cast<int>(
                std::floor(std::min(outer.right - outer.radius, solid ? outer.right : inner.right - inner.radius)));
            const double middle = rowShare(outer) - (solid ? 0.0 : rowShare(inner));
            // The rest in runs of pixels, their shares worked out a run at a time.
            constexpr int kRun = 64;
            std::array<double, kRun> outerShares;
            std::array<double, kRun> innerShares;
            const auto run = [&](int first, int end) {
                for (int x = first; x < end; x += kRun) {
                    const int count = std::min(kRun, end - x);
                    rowCoverage(outer, y, x, count, outerShares.data());
                    if (!solid) rowCoverage(inner, y, x, count, innerShares.data());
                    for (int i = 0; i < count; ++i) {
                        const auto k = static_cast<size_t>(i);
                        take(x + i, outerShares[k] - (solid ? 0.0 : innerShares[k]));
                    }
                }
            };
            for (const auto& span : spans) {
                const int from = std::max(span[0], middleFrom);
                const int to = std::min(span[1], middleTo);
                if (to <= from) {
                    run(span[0], span[1]);
                    continue;
                }
                run(span[0], from);
                if (middle > 0) {
                    for (int x = from; x < to; ++x)
                        take(x, middle);
                }
                run(to, span[1]);
            }
        };
        // What a pixel covered by `share` becomes.
        const auto source = [colour](double share) -> quint32 {
            const int level = static_cast<int>(share * 255 + 0.5);
            if (level <= 0) return 0;
            return level >= 255 ? colour : byteTimes(colour, static_cast<quint32>(level));
        };
        const auto over = [](quint32& pixel, quint32 on) { pixel = on + byteTimes(pixel, 255 - qAlpha(on)); };
        // The rows between both shapes' corners are alike: worked out once, then laid over each.
        const int straightFrom = static_cast<int>(
            std::ceil(std::max(outer.top + outer.radius, solid ? outer.top : inner.top + inner.radius)));
        const int straightTo = static_cast<int>(
            std::floor(std::min(outer.bottom - outer.radius, solid ? outer.bottom : inner.bottom - inner.radius)));
        std::vector<std::pair<int, quint32>> straight;
        bool straightKnown = false;
        for (int y = firstRow; y < endRow; ++y) {
            auto* line = reinterpret_cast<quint32*>(bits + static_cast<qsizetype>(y) * stride);
            if (y < straightFrom || y >= straightTo) {
                eachPixel(y, [&](int x, double share) {
                    if (const quint32 on = source(share)) over(line[x], on);
                });
                continue;
            }
            if (!straightKnown) {
                eachPixel(y, [&](int x, double share) {
                    if (const quint32 on = source(share)) straight.emplace_back(x, on);
                });
                straightKnown = true;
            }
            for (const auto& [x, on] : straight)
                over(line[x], on);
        }
    }
    return true;
}

}  // namespace MapPainting
