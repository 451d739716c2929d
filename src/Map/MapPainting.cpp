#include "Map/MapPainting.h"

#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <optional>
#include <utility>
#include <cmath>
#include <limits>

namespace MapPainting {

std::pair<QString, std::vector<bool>> highlightedLine(const std::vector<HighlightRun>& runs, const QFont& font,
                                                      double width) {
    QString full;
    std::vector<bool> matched;
    for (const HighlightRun& run : runs) {
        const QString text = PlainText::forLabel(run.text);
        full += text;
        matched.insert(matched.end(), static_cast<size_t>(text.size()), run.matched);
    }
    const QString elided = ViewFonts::elidedMiddle(full, font, width);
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
                          const QPointF& baselineLeft, double width, const QColor& plain, const QColor& matched) {
    const auto [text, marks] = highlightedLine(runs, font, width);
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
    QMutexLocker lock(&mutex_);
    auto found = std::find_if(pictures_.begin(), pictures_.end(),
                              [&](const std::shared_ptr<const Picture>& p) { return p->key == key; });
    if (found == pictures_.end()) {
        Picture picture;
        picture.key = key;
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
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(phaseX / 64.0, phaseY / 64.0);
            p.scale(ratio, ratio);
            p.translate(-bounds.topLeft());
            paintSoftShadow(p, small, cornerRadius, colour, radius, offset);
        }
        // The column and the row repeated: the middle ones of the short shape's straight sides.
        const QPointF middle = (small.center() + offset - bounds.topLeft()) * ratio +
                               QPointF(phaseX / 64.0, phaseY / 64.0);
        const int repeatX = static_cast<int>(std::floor(middle.x()));
        const int repeatY = static_cast<int>(std::floor(middle.y()));
        // Where a column or row of the full picture lies in the small one.
        const auto source = [](int v, int repeat, int cut) {
            return v < repeat ? v : v < repeat + cut + 1 ? repeat : v - cut;
        };
        // Copied pixel by pixel: a picture's rim is a few hundred thousand pixels, mostly the
        // repeated column or row, which a scaled draw would fetch one by one.
        const auto* from = reinterpret_cast<const quint32*>(drawn.constBits());
        const qsizetype fromStride = drawn.bytesPerLine() / 4;
        for (const QRect& part : rim) {
            Piece piece{part, QImage(part.size(), QImage::Format_ARGB32_Premultiplied)};
            piece.image.fill(Qt::transparent);
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const int sy = source(y, repeatY, cutY);
                if (sy < 0 || sy >= drawn.height()) continue;
                const quint32* row = from + sy * fromStride;
                auto* to = reinterpret_cast<quint32*>(piece.image.scanLine(y - part.top()));
                for (int x = part.left(); x <= part.right(); ++x) {
                    const int sx = source(x, repeatX, cutX);
                    if (sx >= 0 && sx < drawn.width()) to[x - part.left()] = row[sx];
                }
            }
            picture.rim.push_back(std::move(piece));
        }
        // A handful of shapes live at once (a tile lifting, another settling).
        if (pictures_.size() >= 4) pictures_.erase(pictures_.begin());
        pictures_.push_back(std::make_shared<const Picture>(std::move(picture)));
        found = pictures_.end() - 1;
    }
    const std::shared_ptr<const Picture> shadow = *found;
    lock.unlock();
    const QTransform back = device.inverted();
    // One to one in device pixels, wherever the painter's own transform has put the shape.
    for (const Piece& piece : shadow->rim)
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

}  // namespace MapPainting
