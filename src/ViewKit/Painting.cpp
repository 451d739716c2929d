#include "ViewKit/Painting.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QPixmapCache>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace Painting {
namespace {

// One pass of a box blur of radius `r` over a line of alpha values.
void boxBlurLine(const std::vector<int>& in, std::vector<int>& out, int r) {
    const int n = static_cast<int>(in.size());
    const int window = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += (i >= 0 && i < n) ? in[i] : 0;
    for (int i = 0; i < n; ++i) {
        out[i] = (sum + window / 2) / window;
        const int leaving = i - r;
        const int entering = i + r + 1;
        if (leaving >= 0) sum -= in[leaving];
        if (entering < n) sum += in[entering];
    }
}

// Box radii of three passes that approximate a Gaussian of `sigma` (Kovesi's method).
std::vector<int> boxRadii(double sigma) {
    const int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = std::round(
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4 * lower - 4));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

quint64 shapeKey(const QPainterPath& path) {
    quint64 hash = 1469598103934665603ull;
    const auto mix = [&hash](quint64 value) { hash = (hash ^ value) * 1099511628211ull; };
    mix(static_cast<quint64>(path.fillRule()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        mix(static_cast<quint64>(e.type));
        mix(static_cast<quint64>(std::llround(e.x * 64)));
        mix(static_cast<quint64>(std::llround(e.y * 64)));
    }
    return hash;
}

double ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// The silhouette blurred and tinted, `margin` device pixels of room on every side.
QImage blurredTinted(const QImage& alphaSource, const QColor& colour, double sigma, int margin) {
    QImage mask(alphaSource.width() + 2 * margin, alphaSource.height() + 2 * margin,
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QImage source = alphaSource;
        source.setDevicePixelRatio(1);  // copied pixel for pixel
        QPainter p(&mask);
        p.drawImage(margin, margin, source);
    }
    blurAlpha(mask, sigma);
    QPainter p(&mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(mask.rect(), colour);
    return mask;
}

// Draws the silhouette that `makeSilhouette` renders (at `ratio` device pixels per point),
// blurred and tinted, with its top-left corner at `topLeft`; the result is cached under `key`
// with the colour and radius.
void drawBlurred(QPainter& painter, const QString& key, const QPointF& topLeft, double ratio,
                 const QColor& colour, double radius, const std::function<QImage()>& makeSilhouette) {
    const double sigma = std::max(radius, 0.0) / 2 * ratio;
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    const QString fullKey =
        key + QLatin1Char('|') + QString::number(colour.rgba()) + QLatin1Char('|') + QString::number(radius);
    QPixmap pixmap;
    if (!QPixmapCache::find(fullKey, &pixmap)) {
        pixmap = QPixmap::fromImage(blurredTinted(makeSilhouette(), colour, sigma, margin));
        QPixmapCache::insert(fullKey, pixmap);
    }
    const QPointF at = topLeft - QPointF(margin / ratio, margin / ratio);
    painter.drawPixmap(QRectF(at, QSizeF(pixmap.width() / ratio, pixmap.height() / ratio)), pixmap,
                       QRectF(pixmap.rect()));
}

}  // namespace

QColor withOpacity(const QColor& colour, double opacity) {
    QColor result = colour;
    result.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return result;
}

QColor blended(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](double a, double b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

QPainterPath ellipse(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

QPainterPath circle(const QPointF& centre, double radius) {
    return ellipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

QPen dashedPen(const QColor& colour, double width, std::initializer_list<double> dashPoints,
               double dashOffsetPoints) {
    QPen pen(colour, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    const double unit = width > 0 ? width : 1;  // a cosmetic pen measures in pixels
    QList<qreal> pattern;
    for (double length : dashPoints)
        pattern.append(std::max(length, 1e-3) / unit);
    if (pattern.size() % 2 == 1) pattern.append(pattern.back());
    pen.setDashPattern(pattern);
    pen.setDashOffset(dashOffsetPoints / unit);
    return pen;
}

QPainterPath insideBand(const QPainterPath& shape, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(2 * width);
    stroker.setJoinStyle(Qt::MiterJoin);
    return stroker.createStroke(shape).intersected(shape);
}

void strokeInside(QPainter& painter, const QPainterPath& shape, double width, const QBrush& brush) {
    if (width <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(insideBand(shape, width));
    painter.restore();
}

namespace {

// The outline moved half a pen width inwards: for the rectangles, rounded rectangles and
// ellipses the views use, that is the shape inset by half the width.
QPainterPath insetByHalf(const QPainterPath& shape, double width) {
    const double half = width / 2;
    const QRectF bounds = shape.boundingRect();
    const double sx = bounds.width() > 2 * half ? (bounds.width() - 2 * half) / bounds.width() : 0;
    const double sy = bounds.height() > 2 * half ? (bounds.height() - 2 * half) / bounds.height() : 0;
    QTransform inset;
    inset.translate(bounds.center().x(), bounds.center().y());
    inset.scale(sx, sy);
    inset.translate(-bounds.center().x(), -bounds.center().y());
    return inset.map(shape);
}

}  // namespace

void strokeInside(QPainter& painter, const QPainterPath& shape, const QPen& pen) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(insetByHalf(shape, pen.widthF()));
    painter.restore();
}

QPainterPath insideStroke(const QPainterPath& shape, const QPen& pen) {
    QPainterPathStroker stroker(pen);
    return stroker.createStroke(insetByHalf(shape, pen.widthF()));
}

void strokeInsideInBands(QPainter& painter, const QPainterPath& shape, const QPen& pen) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m22();
    // Only a line of one device pixel is drawn by the raster engine's line drawing, which clips
    // each band cheaply; a wider line is filled as an outline, whole for every band.
    if (device.type() > QTransform::TxScale || scale <= 0 || pen.widthF() * scale > 1) {
        strokeInside(painter, shape, pen);
        return;
    }
    // Two edges of a band stay below the raster engine's 96 spans for a hand-over.
    const double band = 40 / scale;
    const double margin = pen.widthF() + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);
    for (double top = bounds.top(); top < bounds.bottom(); top += band) {
        painter.save();
        painter.setClipRect(QRectF(bounds.left(), top, bounds.width(), band), Qt::IntersectClip);
        strokeInside(painter, shape, pen);
        painter.restore();
    }
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0.2 || image.isNull()) return;
    const bool alpha8 = image.format() == QImage::Format_Alpha8;
    if (!alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width(), h = image.height();
    const auto read = [&](int x, int y) {
        return alpha8 ? int(image.constScanLine(y)[x])
                      : qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    };
    const auto write = [&](int x, int y, int a) {
        if (alpha8) {
            image.scanLine(y)[x] = static_cast<uchar>(a);
        } else {
            // Only the silhouette's alpha matters: the caller tints afterwards.
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgba(a, a, a, a);
        }
    };
    const std::vector<int> radii = boxRadii(sigma);
    std::vector<int> line, out;
    for (int r : radii) {
        if (r <= 0) continue;
        line.assign(w, 0);
        out.assign(w, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                line[x] = read(x, y);
            boxBlurLine(line, out, r);
            for (int x = 0; x < w; ++x)
                write(x, y, out[x]);
        }
        line.assign(h, 0);
        out.assign(h, 0);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = read(x, y);
            boxBlurLine(line, out, r);
            for (int y = 0; y < h; ++y)
                write(x, y, out[y]);
        }
    }
}

void drawCachedPicture(QPainter& painter, const QPointF& centre, double radius, const QString& key,
                       const std::function<void(QPainter&)>& paint) {
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m11();
    if (device.type() > QTransform::TxScale || ratio <= 0 || device.m22() != ratio) {
        painter.save();
        painter.translate(centre);
        paint(painter);
        painter.restore();
        return;
    }
    const QPointF at = device.map(centre);
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    // Where in its device pixel the centre falls, to a 64th of a pixel.
    const int spotX = qRound((at.x() - whole.x()) * 64);
    const int spotY = qRound((at.y() - whole.y()) * 64);
    const int half = static_cast<int>(std::ceil(radius * ratio)) + 2;
    const int side = 2 * half + 1;
    const double opacity = painter.opacity();
    const QString fullKey = key + QLatin1Char('|') + QString::number(ratio) + QLatin1Char('|') +
                            QString::number(opacity) + QLatin1Char('|') + QString::number(spotX) +
                            QLatin1Char(',') + QString::number(spotY);
    // A handful of pictures per list; a changed appearance leaves old ones behind, so the cache
    // starts over when it has grown well past that.
    static QHash<QString, QImage> cache;
    auto it = cache.constFind(fullKey);
    if (it == cache.constEnd()) {
        if (cache.size() > 256) cache.clear();
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity);
        p.translate(half + spotX / 64.0, half + spotY / 64.0);
        p.scale(ratio, ratio);
        paint(p);
        p.end();
        it = cache.insert(fullKey, image);
    }
    // On whole device pixels, so the copy is one to one.
    const QRectF target = device.inverted().mapRect(QRectF(whole.x() - half, whole.y() - half, side, side));
    painter.save();
    painter.setOpacity(1);
    painter.drawImage(target, *it);
    painter.restore();
}

void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& colour, double radius,
                const QPointF& offset) {
    if (shape.isEmpty() || colour.alpha() == 0) return;
    const double ratio = ratioOf(painter);
    const QRectF bounds = shape.boundingRect();
    // Whole device pixels at the origin keep the cached picture valid wherever it is drawn.
    const QPointF origin(std::floor(bounds.left() * ratio) / ratio, std::floor(bounds.top() * ratio) / ratio);
    const QPainterPath local = shape.translated(-origin);
    const QString key = QStringLiteral("shadow|") + QString::number(shapeKey(local)) + QLatin1Char('|') +
                        QString::number(ratio);
    drawBlurred(painter, key, origin + offset, ratio, colour, radius, [&] {
        const QRectF localBounds = local.boundingRect();
        QImage silhouette(std::max(1, int(std::ceil(localBounds.right() * ratio)) + 1),
                          std::max(1, int(std::ceil(localBounds.bottom() * ratio)) + 1),
                          QImage::Format_ARGB32_Premultiplied);
        silhouette.fill(Qt::transparent);
        QPainter p(&silhouette);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(local, Qt::black);
        return silhouette;
    });
}

void drawShadow(QPainter& painter, const QImage& silhouette, const QPointF& topLeft, const QColor& colour,
                double radius, const QPointF& offset) {
    if (silhouette.isNull() || colour.alpha() == 0) return;
    const QString key = QStringLiteral("imageShadow|") + QString::number(silhouette.cacheKey());
    drawBlurred(painter, key, topLeft + offset, silhouette.devicePixelRatio(), colour, radius,
                [&] { return silhouette; });
}

}  // namespace Painting
