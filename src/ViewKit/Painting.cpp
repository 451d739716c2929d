#include "ViewKit/Painting.h"

#include "ViewKit/KeptPictures.h"
#include "ViewKit/PoolPainting.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace Painting {
namespace {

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

// A plane of alpha values, row after row.
struct AlphaPlane {
    int width = 0;
    int height = 0;
    std::vector<quint8> values;

    AlphaPlane(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0) {}
    quint8* row(int y) { return values.data() + size_t(y) * size_t(width); }
    const quint8* row(int y) const { return values.data() + size_t(y) * size_t(width); }
};

// The mean of a window of `window` values, with a 24-bit fixed-point reciprocal.
struct WindowMean {
    explicit WindowMean(int window) : reciprocal(((1u << 24) + window / 2) / window) {}
    quint8 operator()(quint32 sum) const { return static_cast<quint8>((sum * reciprocal + (1u << 23)) >> 24); }
    quint32 reciprocal;
};

// One box blur of radius `r` along each row, in place (values beyond the edges count as 0).
void boxBlurRows(AlphaPlane& plane, int r) {
    const int n = plane.width;
    const WindowMean mean(2 * r + 1);
    std::vector<quint8> line(size_t(n) + 2 * size_t(r) + 1, 0);
    for (int y = 0; y < plane.height; ++y) {
        quint8* row = plane.row(y);
        std::copy(row, row + n, line.begin() + r);
        quint32 sum = 0;
        for (int i = 0; i < 2 * r; ++i)
            sum += line[size_t(i)];
        for (int x = 0; x < n; ++x) {
            sum += line[size_t(x + 2 * r)];
            row[x] = mean(sum);
            sum -= line[size_t(x)];
        }
    }
}

// One box blur of radius `r` down each column, a row at a time with a running sum per column.
void boxBlurColumns(AlphaPlane& plane, int r, AlphaPlane& scratch) {
    const int w = plane.width, h = plane.height;
    const WindowMean mean(2 * r + 1);
    std::vector<quint32> sums(size_t(w), 0);
    const auto add = [&](int y, int sign) {
        if (y < 0 || y >= h) return;
        const quint8* row = plane.row(y);
        if (sign > 0) {
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += row[x];
        } else {
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] -= row[x];
        }
    };
    for (int y = -r; y < r; ++y)
        add(y, +1);
    for (int y = 0; y < h; ++y) {
        add(y + r, +1);
        quint8* out = scratch.row(y);
        for (int x = 0; x < w; ++x)
            out[x] = mean(sums[size_t(x)]);
        add(y - r, -1);
    }
    std::swap(plane.values, scratch.values);
}

// Three box blurs along rows and columns: about a Gaussian of standard deviation `sigma`.
void blurPlane(AlphaPlane& plane, double sigma) {
    if (sigma <= 0.2 || plane.values.empty()) return;
    AlphaPlane scratch(plane.width, plane.height);
    for (const int r : boxRadii(sigma)) {
        if (r <= 0) continue;
        boxBlurRows(plane, r);
        boxBlurColumns(plane, r, scratch);
    }
}

// Weights of linear interpolation for stretching by a whole `factor`: output pixel k reads
// input pixels first[k] and first[k] + 1, the second with weight[k] / 256; pixel centres line up.
struct Stretch {
    Stretch(int outputs, int inputs, int factor) : first(size_t(outputs)), weight(size_t(outputs)) {
        for (int k = 0; k < outputs; ++k) {
            const double at = (k + 0.5) / factor - 0.5;
            int i = static_cast<int>(std::floor(at));
            int f = static_cast<int>(std::lround((at - i) * 256));
            if (i < 0) {
                i = 0;
                f = 0;
            }
            if (i >= inputs - 1) {
                i = std::max(0, inputs - 2);
                f = inputs > 1 ? 256 : 0;
            }
            first[size_t(k)] = i;
            weight[size_t(k)] = f;
        }
    }
    std::vector<int> first;
    std::vector<int> weight;
};

// `plane` stretched by `factor` and tinted with the opaque `colour`, as a premultiplied image.
QImage tintedStretched(const AlphaPlane& plane, int factor, const QColor& colour) {
    const int w = plane.width * factor, h = plane.height * factor;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QRgb shades[256];
    for (int a = 0; a < 256; ++a)
        shades[a] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), a));
    const Stretch across(w, plane.width, factor);
    const Stretch down(h, plane.height, factor);
    // Each input row stretched across once (alpha × 256), then rows mixed for each output row.
    std::vector<quint16> wide(size_t(plane.height) * size_t(w));
    for (int y = 0; y < plane.height; ++y) {
        const quint8* in = plane.row(y);
        quint16* out = wide.data() + size_t(y) * size_t(w);
        const bool single = plane.width == 1;
        for (int k = 0; k < w; ++k) {
            const int i = across.first[size_t(k)], f = across.weight[size_t(k)];
            out[k] = static_cast<quint16>(single ? in[0] * 256 : in[i] * (256 - f) + in[i + 1] * f);
        }
    }
    for (int j = 0; j < h; ++j) {
        const int i = down.first[size_t(j)], g = down.weight[size_t(j)];
        const quint16* upper = wide.data() + size_t(i) * size_t(w);
        const quint16* lower = plane.height > 1 ? upper + w : upper;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(j));
        for (int k = 0; k < w; ++k) {
            const quint32 mixed = quint32(upper[k]) * quint32(256 - g) + quint32(lower[k]) * quint32(g);
            out[k] = shades[(mixed + (1u << 15)) >> 16];
        }
    }
    return image;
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

// How a shadow of standard deviation `sigma` device pixels is worked out: on a grid `scale`
// device pixels apart, with `margin` device pixels of room around the silhouette (a whole
// number of grid cells). A wide blur is smooth enough to be sampled at two points per standard
// deviation and stretched back; its silhouette, drawn at the coarse grid, is averaged over a
// cell, which the blur on the grid leaves out again.
struct ShadowGrid {
    explicit ShadowGrid(double sigma)
        : scale(std::max(1, static_cast<int>(std::floor(sigma / 2)))),
          margin(scale * static_cast<int>(std::ceil((std::ceil(3 * sigma) + 1) / scale))),
          gridSigma(std::sqrt(std::max(0.0, sigma * sigma + (1.0 - scale * scale) / 12)) / scale) {}

    // The grid's cells across `devicePixels` and the margins on both sides.
    int cells(int devicePixels) const { return (devicePixels + 2 * margin + scale - 1) / scale; }

    int scale;
    int margin;
    double gridSigma;
};

// The alpha of `silhouette` (device pixels) averaged over the grid's cells, the margin around.
AlphaPlane coarseAlpha(const QImage& silhouette, const ShadowGrid& grid) {
    const QImage source = silhouette.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    AlphaPlane plane(grid.cells(source.width()), grid.cells(source.height()));
    std::vector<quint32> sums(plane.values.size(), 0);
    const int offset = grid.margin / grid.scale;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        quint32* sumRow = sums.data() + size_t(y / grid.scale + offset) * size_t(plane.width);
        for (int x = 0; x < source.width(); ++x)
            sumRow[x / grid.scale + offset] += qAlpha(in[x]);
    }
    const quint32 cell = quint32(grid.scale * grid.scale);
    for (size_t i = 0; i < sums.size(); ++i)
        plane.values[i] = static_cast<quint8>((sums[i] + cell / 2) / cell);
    return plane;
}

// Blurred shadows by key, drawn by any thread; the oldest go when they take too much room. A
// thread that misses one works it out itself (KeptPictures). Those started ahead on the pool
// are listed until they are kept, for a thread about to draw one to take over or wait for.
class ShadowCache {
public:
    static ShadowCache& instance() {
        static ShadowCache cache;
        return cache;
    }

    KeptPictures<QImage>& kept() { return kept_; }

    // Starts `make` on the pool for `key` unless it is kept or under way already.
    void startAhead(const QString& key, std::function<QImage()> make) {
        auto work = std::make_shared<PoolPainting::AheadWork>([this, key, make = std::move(make)] {
            kept_.keep(key, make());
            const QMutexLocker lock(&mutex_);
            ahead_.remove(key);
        });
        {
            const QMutexLocker lock(&mutex_);
            if (ahead_.contains(key) || kept_.find(key)) return;
            ahead_.insert(key, work);
        }
        PoolPainting::AheadWork::start(work);
    }

    // The shadow kept under `key`, or the one started ahead for it, finished here or waited for
    // (not on a pool thread: there it is null while the work is under way elsewhere).
    std::shared_ptr<const QImage> finishAhead(const QString& key) {
        if (auto found = kept_.find(key)) return found;
        std::shared_ptr<PoolPainting::AheadWork> work;
        {
            const QMutexLocker lock(&mutex_);
            work = ahead_.value(key);
        }
        if (work) work->finish();
        return kept_.find(key);
    }

    void clear() {
        // Shadows still being worked out ahead are kept when they are done.
        kept_.clear();
        const QMutexLocker lock(&mutex_);
        ahead_.clear();
    }

private:
    KeptPictures<QImage> kept_{std::numeric_limits<qsizetype>::max(), 16 * 1024 * 1024,
                               [](const QImage& image) { return image.sizeInBytes(); }};
    QMutex mutex_;
    QHash<QString, std::shared_ptr<PoolPainting::AheadWork>> ahead_;
};

QString blurredKey(const QString& key, const QColor& colour, double radius) {
    return key + QLatin1Char('|') + QString::number(colour.rgb()) + QLatin1Char('|') + QString::number(radius);
}

// The silhouette that `makeSilhouette` gives on the grid, blurred and tinted (at full opacity).
QImage blur(double ratio, const QColor& colour, double radius,
            const std::function<AlphaPlane(const ShadowGrid&)>& makeSilhouette) {
    const ShadowGrid grid(std::max(radius, 0.0) / 2 * ratio);
    AlphaPlane plane = makeSilhouette(grid);
    blurPlane(plane, grid.gridSigma);
    return tintedStretched(plane, grid.scale, colour);
}

// The same from the cache, or made now and kept.
std::shared_ptr<const QImage> blurred(const QString& key, double ratio, const QColor& colour, double radius,
                                      const std::function<AlphaPlane(const ShadowGrid&)>& makeSilhouette) {
    return ShadowCache::instance().kept().findOrDraw(blurredKey(key, colour, radius),
                                                     [&] { return blur(ratio, colour, radius, makeSilhouette); });
}

// Draws the silhouette that `makeSilhouette` gives on the grid, blurred and tinted, with its
// top-left corner (margin aside) at `topLeft`. The result is cached under `key` with the colour
// at full opacity and the radius; the colour's own opacity goes to the painter, so a shadow
// fading in or out is blurred once.
void drawBlurred(QPainter& painter, const QString& key, const QPointF& topLeft, double ratio,
                 const QColor& colour, double radius, const std::function<AlphaPlane(const ShadowGrid&)>& makeSilhouette) {
    const ShadowGrid grid(std::max(radius, 0.0) / 2 * ratio);
    const QImage& image = *blurred(key, ratio, colour, radius, makeSilhouette);
    QPointF at = topLeft - QPointF(grid.margin / ratio, grid.margin / ratio);
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale) {
        // Put on whole device pixels as the unfiltered sampling would (a pixel takes the one
        // under its centre), so the picture is copied rather than sampled, which costs several
        // times more for a large shadow.
        const QPointF exact = device.map(at);
        at = device.inverted().map(QPointF(std::ceil(exact.x() - 0.5), std::ceil(exact.y() - 0.5)));
    }
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * colour.alphaF());
    painter.drawImage(QRectF(at, QSizeF(image.width() / ratio, image.height() / ratio)), image,
                      QRectF(image.rect()));
    painter.setOpacity(opacity);
}

// A shape's shadow: its key and the shape moved to whole device pixels at the origin, which
// keeps the cached picture valid wherever it is drawn.
struct ShapeShadow {
    ShapeShadow(const QPainterPath& shape, double ratio) {
        const QRectF bounds = shape.boundingRect();
        origin = QPointF(std::floor(bounds.left() * ratio) / ratio, std::floor(bounds.top() * ratio) / ratio);
        local = shape.translated(-origin);
        key = QStringLiteral("shadow|") + QString::number(shapeKey(local)) + QLatin1Char('|') + QString::number(ratio);
    }

    // Drawn straight onto the grid: the antialiased fill is the average over each cell.
    AlphaPlane silhouette(const ShadowGrid& grid, double ratio) const {
        const QRectF localBounds = local.boundingRect();
        const int width = std::max(1, int(std::ceil(localBounds.right() * ratio)) + 1);
        const int height = std::max(1, int(std::ceil(localBounds.bottom() * ratio)) + 1);
        AlphaPlane plane(grid.cells(width), grid.cells(height));
        QImage image(plane.width, plane.height, QImage::Format_Alpha8);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(1.0 / grid.scale, 1.0 / grid.scale);
            p.translate(grid.margin, grid.margin);
            p.scale(ratio, ratio);
            p.fillPath(local, Qt::black);
        }
        for (int y = 0; y < plane.height; ++y)
            std::copy_n(image.constScanLine(y), plane.width, plane.row(y));
        return plane;
    }

    QPointF origin;
    QPainterPath local;
    QString key;
};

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

QColor laidOver(const QColor& top, const QColor& under) {
    QColor solid = top;
    solid.setAlphaF(1);
    QColor seen = blended(under, solid, top.alphaF());
    seen.setAlphaF(1);
    return seen;
}

QPointF toWholeDevicePixel(const QTransform& deviceTransform) {
    const auto shift = [](double at) { return std::ceil(at - 1e-6) - at; };
    return {shift(deviceTransform.dx()), shift(deviceTransform.dy())};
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

namespace {

bool sameElements(const QPainterPath& a, const QPainterPath& b) {
    if (a.elementCount() != b.elementCount()) return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element p = a.elementAt(i), q = b.elementAt(i);
        if (p.type != q.type || std::abs(p.x - q.x) > 1e-6 || std::abs(p.y - q.y) > 1e-6) return false;
    }
    return true;
}

// The band just inside `shape` when it is a rectangle, a rounded rectangle with round corners or
// an ellipse as QPainterPath adds them (what the helpers above build): the shape and its inset
// filled odd-even. Inset by `width`, straight edges move in, round corners keep their centres
// and lose `width` of their radius (none left: a sharp corner). An ellipse's inset is taken to
// be the ellipse of the inset bounds, which is its offset outline for a circle and within a
// small part of a pixel of it for the near-round ellipses and thin borders the views draw. Empty
// for any other shape.
std::optional<QPainterPath> simpleInsideBand(const QPainterPath& shape, double width) {
    const int count = shape.elementCount();
    if (count < 5 || !shape.elementAt(0).isMoveTo()) return std::nullopt;
    const QRectF bounds = shape.boundingRect();
    if (bounds.width() <= 0 || bounds.height() <= 0) return std::nullopt;
    const QRectF inner = bounds.adjusted(width, width, -width, -width);
    const bool filled = inner.width() <= 0 || inner.height() <= 0;
    QPainterPath band = shape;
    band.setFillRule(Qt::OddEvenFill);
    QPainterPath candidate;
    if (count == 5) {
        candidate.addRect(bounds);
        if (sameElements(shape, candidate)) {
            if (!filled) band.addRect(inner);
            return band;
        }
        return std::nullopt;
    }
    candidate.addEllipse(bounds);
    if (sameElements(shape, candidate)) {
        if (!filled) band.addEllipse(inner);
        return band;
    }
    // A rounded rectangle starts where its top-left corner's arc meets the left edge.
    const QPainterPath::Element first = shape.elementAt(0);
    const double radius = first.y - bounds.top();
    if (std::abs(first.x - bounds.left()) > 1e-6 || radius <= 0) return std::nullopt;
    candidate.clear();
    candidate.addRoundedRect(bounds, radius, radius);
    if (!sameElements(shape, candidate)) return std::nullopt;
    if (!filled) {
        const double innerRadius = radius - width;
        if (innerRadius > 0)
            band.addRoundedRect(inner, innerRadius, innerRadius);
        else
            band.addRect(inner);
    }
    return band;
}

}  // namespace

QPainterPath insideBand(const QPainterPath& shape, double width) {
    if (auto band = simpleInsideBand(shape, width)) return std::move(*band);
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

namespace {

// The corners of `shape` when it is one closed polygon of straight edges, without repeated
// points; empty otherwise.
QPolygonF closedPolygon(const QPainterPath& shape) {
    QPolygonF corners;
    const int count = shape.elementCount();
    if (count < 4 || !shape.elementAt(0).isMoveTo()) return {};
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = shape.elementAt(i);
        if (i > 0 && !e.isLineTo()) return {};
        const QPointF point(e.x, e.y);
        if (corners.isEmpty() || corners.back() != point) corners.append(point);
    }
    if (corners.size() > 1 && corners.front() == corners.back()) corners.removeLast();
    // The stroke of an open path would have caps: only a closed one is a polygon all round.
    if (shape.elementAt(count - 1).x != shape.elementAt(0).x || shape.elementAt(count - 1).y != shape.elementAt(0).y)
        return {};
    return corners.size() >= 3 ? corners : QPolygonF();
}

}  // namespace

QPainterPath strokeArea(const QPainterPath& shape, const QPen& pen) {
    const auto stroker = [&] {
        QPainterPathStroker fallback(pen);
        return fallback.createStroke(shape);
    };
    const double half = pen.widthF() / 2;
    const bool mitred = pen.joinStyle() == Qt::MiterJoin;
    const QPolygonF corners = pen.style() == Qt::SolidLine && (mitred || pen.joinStyle() == Qt::BevelJoin) && half > 0
                                  ? closedPolygon(shape)
                                  : QPolygonF();
    if (corners.isEmpty()) return stroker();
    const size_t n = static_cast<size_t>(corners.size());
    const auto corner = [&corners, n](size_t i) { return corners[static_cast<qsizetype>(i % n)]; };
    double area = 0;
    for (size_t i = 0; i < n; ++i)
        area += corner(i).x() * corner(i + 1).y() - corner(i + 1).x() * corner(i).y();
    if (area == 0) return stroker();
    // Each edge's direction and its normal out of the polygon, both of unit length.
    const double outward = area > 0 ? 1 : -1;
    std::vector<QPointF> directions(n), normals(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF edge = corner(i + 1) - corner(i);
        directions[i] = edge / std::hypot(edge.x(), edge.y());
        normals[i] = QPointF(directions[i].y(), -directions[i].x()) * outward;
    }
    // Where each side of the band passes a corner: the point where the moved edges meet on the
    // inside of the turn, and on the outside the mitre's tip or a bevel from the end of one moved
    // edge to the start of the next. `ends[i]` and `starts[i]` are where the moved edges before
    // and after corner i end and start on each side (0 out, 1 in).
    QPolygonF sides[2];
    std::vector<QPointF> ends[2], starts[2];
    for (int side = 0; side < 2; ++side) {
        ends[side].resize(n);
        starts[side].resize(n);
    }
    for (size_t i = 0; i < n; ++i) {
        const QPointF& before = normals[(i + n - 1) % n];
        const QPointF& after = normals[i];
        const double meet = 1 + QPointF::dotProduct(before, after);
        if (meet < 1e-6) return stroker();
        const QPointF mitre = (before + after) * (half / meet);
        const bool convex = QPointF::dotProduct(after, directions[(i + n - 1) % n]) > 0;
        // A mitre cut off by the pen's limit is drawn otherwise by the stroker.
        if (mitred && std::hypot(mitre.x(), mitre.y()) > pen.miterLimit() * half) return stroker();
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1 : -1;
            const bool outside = convex == (side == 0);
            if (outside && !mitred) {
                ends[side][i] = corner(i) + before * (sign * half);
                starts[side][i] = corner(i) + after * (sign * half);
                sides[side] << ends[side][i] << starts[side][i];
            } else {
                ends[side][i] = starts[side][i] = corner(i) + mitre * sign;
                sides[side] << ends[side][i];
            }
        }
    }
    // Moved edges must run the way their edges do, or a side loops over itself.
    for (size_t i = 0; i < n; ++i) {
        for (int side = 0; side < 2; ++side) {
            if (QPointF::dotProduct(ends[side][(i + 1) % n] - starts[side][i], directions[i]) <= 0) return stroker();
        }
    }
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    band.addPolygon(sides[0]);
    band.closeSubpath();
    band.addPolygon(sides[1]);
    band.closeSubpath();
    return band;
}

void strokeFast(QPainter& painter, const QPainterPath& shape, const QPen& pen) {
    // A pen a device pixel wide or less is drawn as a hairline by the raster engine, quickly and
    // with its own antialiasing: that one stays.
    const QTransform device = painter.deviceTransform();
    const double scale = std::sqrt(std::max(device.m11() * device.m11() + device.m12() * device.m12(),
                                            device.m21() * device.m21() + device.m22() * device.m22()));
    if (pen.isCosmetic() || pen.widthF() * scale <= 1 || device.type() > QTransform::TxScale) {
        painter.strokePath(shape, pen);
        return;
    }
    painter.fillPath(strokeArea(shape, pen), pen.brush());
}

void blurAlpha(QImage& image, double sigma) {
    if (sigma <= 0.2 || image.isNull()) return;
    const bool alpha8 = image.format() == QImage::Format_Alpha8;
    if (!alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    AlphaPlane plane(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        quint8* out = plane.row(y);
        if (alpha8) {
            std::copy_n(image.constScanLine(y), plane.width, out);
        } else {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < plane.width; ++x)
                out[x] = static_cast<quint8>(qAlpha(in[x]));
        }
    }
    blurPlane(plane, sigma);
    for (int y = 0; y < image.height(); ++y) {
        const quint8* in = plane.row(y);
        if (alpha8) {
            std::copy_n(in, plane.width, image.scanLine(y));
        } else {
            // Only the silhouette's alpha matters: the caller tints afterwards.
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < plane.width; ++x)
                out[x] = qRgba(in[x], in[x], in[x], in[x]);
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
    drawShadow(painter, ratioOf(painter), shape, colour, radius, offset);
}

void drawShadow(QPainter& painter, double ratio, const QPainterPath& shape, const QColor& colour, double radius,
                const QPointF& offset) {
    if (shape.isEmpty() || colour.alpha() == 0) return;
    const ShapeShadow shadow(shape, ratio);
    drawBlurred(painter, shadow.key, shadow.origin + offset, ratio, colour, radius,
                [&](const ShadowGrid& grid) { return shadow.silhouette(grid, ratio); });
}

void prepareShadow(const QPainterPath& shape, const QColor& colour, double radius, double ratio) {
    if (shape.isEmpty() || colour.alpha() == 0) return;
    const QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) return;
    auto shadow = std::make_shared<const ShapeShadow>(shape, ratio);
    // The worker owns its copy of the path: painter paths share caches between copies.
    ShadowCache::instance().startAhead(blurredKey(shadow->key, colour, radius), [shadow, colour, radius, ratio] {
        return blur(ratio, colour, radius, [&](const ShadowGrid& grid) { return shadow->silhouette(grid, ratio); });
    });
}

void keepShadow(const QPainterPath& shape, const QColor& colour, double radius, double ratio) {
    if (shape.isEmpty() || colour.alpha() == 0) return;
    const ShapeShadow shadow(shape, ratio);
    const QString key = blurredKey(shadow.key, colour, radius);
    if (ShadowCache::instance().finishAhead(key)) return;
    ShadowCache::instance().kept().keep(
        key, blur(ratio, colour, radius, [&](const ShadowGrid& grid) { return shadow.silhouette(grid, ratio); }));
}

void clearShadows() {
    ShadowCache::instance().clear();
}

void drawShadow(QPainter& painter, const QImage& silhouette, const QPointF& topLeft, const QColor& colour,
                double radius, const QPointF& offset) {
    if (silhouette.isNull() || colour.alpha() == 0) return;
    const QString key = QStringLiteral("imageShadow|") + QString::number(silhouette.cacheKey());
    drawBlurred(painter, key, topLeft + offset, silhouette.devicePixelRatio(), colour, radius,
                [&](const ShadowGrid& grid) { return coarseAlpha(silhouette, grid); });
}

}  // namespace Painting
