#include "Map/Treemap/LeaningTile.h"

#include "ViewKit/EdgeCoverage.h"
#include "ViewKit/Painting.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LEANING_TILE_WIDE 1
#endif


#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace LeaningTile {

QTransform locallyAffine(const QTransform& transform, const QPointF& point) {
    const QPointF at = transform.map(point);
    const QPointF alongX = (transform.map(point + QPointF(0.5, 0)) - transform.map(point - QPointF(0.5, 0)));
    const QPointF alongY = (transform.map(point + QPointF(0, 0.5)) - transform.map(point - QPointF(0, 0.5)));
    return {alongX.x(),
            alongX.y(),
            alongY.x(),
            alongY.y(),
            at.x() - alongX.x() * point.x() - alongY.x() * point.y(),
            at.y() - alongX.y() * point.x() - alongY.y() * point.y()};
}

namespace {

QLinearGradient bodyGradient(const Look& look) {
    QLinearGradient body(look.rect.topLeft(), look.rect.bottomRight());
    body.setColorAt(0, look.from);
    body.setColorAt(1, look.to);
    return body;
}

QRectF edgeRect(const Look& look, const Edge& edge) {
    return look.rect.adjusted(edge.inset, edge.inset, -edge.inset, -edge.inset);
}

}  // namespace

QRadialGradient glowGradient(const Glow& glow) {
    QRadialGradient gradient(glow.centre, glow.radius);
    gradient.setColorAt(0, Painting::withOpacity(Qt::white, glow.inner));
    gradient.setColorAt(0.5, Painting::withOpacity(Qt::white, glow.middle));
    gradient.setColorAt(1, Qt::transparent);
    return gradient;
}

QRectF glowReach(const Glow& glow) {
    return {glow.centre.x() - glow.radius, glow.centre.y() - glow.radius, 2 * glow.radius, 2 * glow.radius};
}

QPainterPath outline(const Look& look) {
    return look.lean.map(Painting::roundedRect(look.rect, look.cornerRadius));
}

void clipToOutline(QPainter& painter, const Look& look, const QRectF& area) {
    const QPainterPath leaning = outline(look);
    // Within a band, the outline's part in it: a clip costs every row the outline spans.
    if (area.isEmpty()) {
        painter.setClipPath(leaning, Qt::IntersectClip);
        return;
    }
    QPainterPath band;
    band.addRect(area.adjusted(-2, -2, 2, 2));
    painter.setClipPath(leaning.intersected(band), Qt::IntersectClip);
}

void fillFlat(QPainter& painter, const Look& look, QBrush brush, const QPointF& anchor, const QRectF& reach) {
    brush.setTransform(brush.transform() * locallyAffine(look.lean, anchor));
    QRectF bounds = look.lean.mapRect(look.rect);
    if (!reach.isEmpty()) bounds &= brush.transform().mapRect(reach).adjusted(-1, -1, 1, 1);
    if (!bounds.isEmpty()) painter.fillRect(bounds, brush);
}

// How many hairlines side by side draw a band `width` points wide, `ratio` device pixels a point.
int hairlines(double width, double ratio) {
    return std::max(1, static_cast<int>(std::lround(width * ratio)));
}

// A hairline costs its length; a fill of a leaning band costs every row it spans, many times
// more.
void drawEdge(QPainter& painter, const Look& look, const QRectF& rect, double width, const QBrush& brush,
              double ratio) {
    if (width <= 0 || rect.isEmpty()) return;
    const int lines = hairlines(width, ratio);
    QPen pen(brush, 0);
    pen.setCosmetic(true);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < lines; ++k) {
        const double in = (k + 0.5) * width / lines;
        const QRectF line = rect.adjusted(in, in, -in, -in);
        if (line.width() <= 0 || line.height() <= 0) break;
        painter.drawPath(look.lean.map(Painting::roundedRect(line, std::max(0.0, look.cornerRadius - in))));
    }
    painter.restore();
}

void paint(QPainter& painter, const Look& look, const QRectF& area, double ratio) {
    painter.save();
    clipToOutline(painter, look, area);
    fillFlat(painter, look, bodyGradient(look), look.rect.center());
    // Clear past its circle: the fill spares what lies beyond.
    if (look.glows) fillFlat(painter, look, glowGradient(look.glow), look.glow.centre, glowReach(look.glow));
    painter.restore();
    if (look.hasEdges) {
        for (const Edge* edge : {&look.inner, &look.outer})
            drawEdge(painter, look, edgeRect(look, *edge), edge->width, edge->colour, ratio);
    }
}

namespace {

// Where the painter may draw, in its device's pixels: the whole device when the region is
// empty. Nothing when it keeps within a shape other than rectangles of whole pixels.
std::optional<QRegion> pixelClip(const QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    QRegion region = engine->systemClip();
    if (!painter.hasClipping()) return region;
    // A clip of rectangles (a band's, a region's) is drawn through; a path is the painter's.
    const QPainterPath path = painter.clipPath();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        if (element.isCurveTo() || element.type == QPainterPath::CurveToDataElement) return std::nullopt;
        if (element.isLineTo()) {
            const QPainterPath::Element before = path.elementAt(i - 1);
            if (element.x != before.x && element.y != before.y) return std::nullopt;
        }
    }
    const QTransform onDevice = painter.deviceTransform();
    QRegion clip;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        if (polygon.size() < 4 || polygon.size() > 5) return std::nullopt;
        const QRectF pixels = onDevice.mapRect(polygon.boundingRect());
        const QRect whole = pixels.toRect();
        // A rectangle cutting pixels is left to the painter, which covers them in part.
        if (std::abs(pixels.left() - whole.left()) > 1e-6 || std::abs(pixels.top() - whole.top()) > 1e-6 ||
            std::abs(pixels.width() - whole.width()) > 1e-6 || std::abs(pixels.height() - whole.height()) > 1e-6)
            return std::nullopt;
        clip += whole;
    }
    return region.isEmpty() ? clip : region & clip;
}

}  // namespace

bool rasterizes(const QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform onDevice = painter.deviceTransform();
    return onDevice.type() <= QTransform::TxScale && onDevice.m11() > 0 && onDevice.m22() > 0 &&
           pixelClip(painter).has_value();
}

namespace {

// Where the overlay's picture pixel (0, 0) falls among the painter's device pixels; nothing when
// its pixels are not the device's.
std::optional<QPoint> overlayShift(const QPainter& painter, const Overlay& overlay) {
    if (!overlay.picture || overlay.picture->isNull() || overlay.pixels.isEmpty() ||
        overlay.picture->format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    const QTransform onDevice = painter.deviceTransform();
    const double ratio = overlay.picture->devicePixelRatio();
    if (onDevice.type() > QTransform::TxScale || onDevice.m11() != ratio || onDevice.m22() != ratio)
        return std::nullopt;
    const QPoint shift(qRound(onDevice.dx()), qRound(onDevice.dy()));
    if (std::abs(onDevice.dx() - shift.x()) > 1e-9 || std::abs(onDevice.dy() - shift.y()) > 1e-9)
        return std::nullopt;
    return shift;
}

}  // namespace

bool laysOver(const QPainter& painter, const Overlay& overlay) {
    return overlayShift(painter, overlay).has_value();
}

namespace {

#if defined(LEANING_TILE_WIDE)
// Eight pixels a step where the processor has the registers for it (most do), four elsewhere.
bool wide() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define LEANING_TILE_AVX2 __attribute__((target("avx2")))

// What shows of the pixels `target` (16 bits a channel) under `colour` (premultiplied, 16 bits a
// channel): target × (255 − alpha) / 255, rounded as blendSpan() rounds it (exactly), or as the
// painter's source-over rounds it (`painterRounding`).
LEANING_TILE_AVX2 inline __m256i underWide(__m256i target, __m256i colour, bool painterRounding) {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(colour, 0xff), 0xff);
    const __m256i product = _mm256_mullo_epi16(target, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha));
    const __m256i half = _mm256_set1_epi16(128);
    if (painterRounding)
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), half), 8);
    const __m256i rounded = _mm256_add_epi16(product, half);
    return _mm256_srli_epi16(_mm256_add_epi16(rounded, _mm256_srli_epi16(rounded, 8)), 8);
}

// Channels in 8.8 fixed point from `start` by `step` a pixel, as the target's pixels unpack: a
// register's two lanes hold pixels `a`, `a + 1` and `a + 4`, `a + 5` of each eight.
LEANING_TILE_AVX2 inline __m256i evenWide(const std::array<int, 4>& start, const std::array<int, 4>& step, int a) {
    short v[16];
    for (int i = 0; i < 4; ++i) {
        const int k = a + (i & 1) + (i >> 1) * 4;
        for (size_t c = 0; c < 4; ++c)
            v[i * 4 + static_cast<int>(c)] = static_cast<short>(start[c] + step[c] * k);
    }
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
}

// The first pixels of a span of blendSpan(), eight at a time; returns how many it drew.
LEANING_TILE_AVX2 int blendSpanWide(QRgb* pixel, int count, const std::array<int, 4>& start,
                                    const std::array<int, 4>& step, quint32 alphaOr, const QRgb* over) {
    if (count < 8) return 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i orAlpha = _mm256_set1_epi32(static_cast<int>(alphaOr));
    __m256i low = evenWide(start, step, 0), high = evenWide(start, step, 2);
    const std::array<int, 4> none{};
    std::array<int, 4> eightSteps;
    for (size_t c = 0; c < 4; ++c)
        eightSteps[c] = 8 * step[c];
    const __m256i eight = evenWide(eightSteps, none, 0);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixel + k));
        const __m256i lowColour = _mm256_srli_epi16(low, 8), highColour = _mm256_srli_epi16(high, 8);
        __m256i a = _mm256_add_epi16(lowColour, underWide(_mm256_unpacklo_epi8(target, zero), lowColour, false));
        __m256i b = _mm256_add_epi16(highColour, underWide(_mm256_unpackhi_epi8(target, zero), highColour, false));
        low = _mm256_add_epi16(low, eight);
        high = _mm256_add_epi16(high, eight);
        if (over) {
            // The overlay over the pixels just worked out, as layOverWide() lays it.
            const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + k));
            if (!_mm256_testz_si256(source, source)) {
                const __m256i sourceLow = _mm256_unpacklo_epi8(source, zero);
                const __m256i sourceHigh = _mm256_unpackhi_epi8(source, zero);
                a = _mm256_add_epi16(sourceLow, underWide(a, sourceLow, true));
                b = _mm256_add_epi16(sourceHigh, underWide(b, sourceHigh, true));
            }
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + k), _mm256_or_si256(_mm256_packus_epi16(a, b), orAlpha));
    }
    return k;
}

// The first pixels of a row of Raster::layOver(), eight at a time; returns how many it laid.
LEANING_TILE_AVX2 int layOverWide(QRgb* line, const QRgb* over, int count, quint32 alphaOr) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i orAlpha = _mm256_set1_epi32(static_cast<int>(alphaOr));
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(over + k));
        if (_mm256_testz_si256(source, source)) continue;
        if ((static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(source, ones))) & 0x88888888u) ==
            0x88888888u) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + k), _mm256_or_si256(source, orAlpha));
            continue;
        }
        const __m256i target = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + k));
        const __m256i low = underWide(_mm256_unpacklo_epi8(target, zero), _mm256_unpacklo_epi8(source, zero), true);
        const __m256i high = underWide(_mm256_unpackhi_epi8(target, zero), _mm256_unpackhi_epi8(source, zero), true);
        const __m256i result = _mm256_add_epi8(_mm256_packus_epi16(low, high), source);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + k), _mm256_or_si256(result, orAlpha));
    }
    return k;
}
#endif

// A premultiplied colour, its channels 0 to 255.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

Colour premultiplied(const QColor& colour, double opacity) {
    const float a = static_cast<float>(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return {static_cast<float>(colour.redF()) * a * 255, static_cast<float>(colour.greenF()) * a * 255,
            static_cast<float>(colour.blueF()) * a * 255, a * 255};
}

// `source` with `coverage` of a pixel, over `target`.
inline void over(Colour& target, const Colour& source, float coverage) {
    if (coverage <= 0) return;
    const float keep = 1 - source.a * coverage * (1.f / 255);
    target.r = source.r * coverage + target.r * keep;
    target.g = source.g * coverage + target.g * keep;
    target.b = source.b * coverage + target.b * keep;
    target.a = source.a * coverage + target.a * keep;
}

inline QRgb packed(const Colour& c) {
    const auto channel = [a = std::clamp(c.a, 0.f, 255.f)](float v) {
        return static_cast<uint>(std::clamp(v, 0.f, a) + 0.5f);
    };
    return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// A line across the device's pixels, a·x + b·y + c the distance from it in pixels, positive on
// the tile's side.
struct Side {
    double a = 0, b = 0, c = 0;

    // The columns of row `y` whose pixels lie wholly on the tile's side (`inside`), or that
    // reach the tile's side at all, narrowing [first, last].
    void narrow(int y, bool inside, int& first, int& last) const {
        // The distance at the pixel's corner nearest the line (inside) or farthest from it.
        const double k = b * y + c + (inside ? std::min(a, 0.0) + std::min(b, 0.0) : std::max(a, 0.0) + std::max(b, 0.0));
        const double slack = inside ? -1e-4 : 1e-4;
        // a·x + k >= slack.
        if (std::abs(a) < 1e-12) {
            if (k < slack) last = first - 1;
            return;
        }
        const double x = (slack - k) / a;
        if (a > 0) {
            first = std::max(first, static_cast<int>(std::max(-1e9, std::ceil(x))));
        } else {
            last = std::min(last, static_cast<int>(std::min(1e9, std::floor(x))));
        }
    }
};

// The four sides of the flat `rect` in device pixels through `flatToDevice`.
std::array<Side, 4> sidesOf(const QRectF& rect, const QTransform& flatToDevice) {
    const std::array<QPointF, 4> corners{flatToDevice.map(rect.topLeft()), flatToDevice.map(rect.topRight()),
                                         flatToDevice.map(rect.bottomRight()), flatToDevice.map(rect.bottomLeft())};
    const QPointF centre = flatToDevice.map(rect.center());
    std::array<Side, 4> sides;
    for (size_t i = 0; i < 4; ++i) {
        const QPointF p = corners[i], q = corners[(i + 1) % 4];
        const QPointF along = q - p;
        const double length = std::hypot(along.x(), along.y());
        Side side;
        if (length > 0) {
            side.a = -along.y() / length;
            side.b = along.x() / length;
            side.c = -(side.a * p.x() + side.b * p.y());
            if (side.a * centre.x() + side.b * centre.y() + side.c < 0) {
                side.a = -side.a;
                side.b = -side.b;
                side.c = -side.c;
            }
        }
        sides[i] = side;
    }
    return sides;
}

// A rounded rectangle on the flat tile, for the distance of a point inside it. In single
// precision: a tile's points are a few thousand at most, which it holds to a ten-thousandth,
// far finer than a level of a pixel's coverage.
struct Rounded {
    float centreX = 0, centreY = 0, halfWidth = 0, halfHeight = 0, radius = 0;

    explicit Rounded(const QRectF& rect = {}, double cornerRadius = 0)
        : centreX(static_cast<float>(rect.center().x())),
          centreY(static_cast<float>(rect.center().y())),
          halfWidth(static_cast<float>(std::max(0.0, rect.width() / 2))),
          halfHeight(static_cast<float>(std::max(0.0, rect.height() / 2))),
          radius(static_cast<float>(std::clamp(cornerRadius, 0.0, std::max(0.0, std::min(rect.width(), rect.height()) / 2)))) {}

    // How far inside the outline (x, y) lies (negative outside), and the outline's outward
    // normal nearest it.
    float inside(float x, float y, float& nx, float& ny) const {
        const float dx = x - centreX, dy = y - centreY;
        const float px = std::abs(dx) - (halfWidth - radius);
        const float py = std::abs(dy) - (halfHeight - radius);
        if (px > 0 && py > 0) {
            const float length = std::sqrt(px * px + py * py);
            const float inverse = 1 / length;
            nx = std::copysign(px * inverse, dx);
            ny = std::copysign(py * inverse, dy);
            return radius - length;
        }
        if (px > py) {
            nx = std::copysign(1.f, dx);
            ny = 0;
            return radius - px;
        }
        nx = 0;
        ny = std::copysign(1.f, dy);
        return radius - py;
    }
};

struct Raster {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    bool opaque = false;
    QRect pixels;

    // Device pixels to the flat tile (a perspective), and the gradients' parameters along the
    // device's axes.
    QTransform deviceToFlat;
    // The same, m11 to m33 row by row, in single precision for the pixels along the edges.
    std::array<float, 9> toFlat{};
    double tX = 0, tY = 0, tC = 0;
    double glowXX = 0, glowXY = 0, glowXC = 0, glowYX = 0, glowYY = 0, glowYC = 0;
    Colour from, to;
    bool glows = false;
    float glowInner = 0, glowMiddle = 0;

    Rounded outline;
    bool hasEdges = false;
    Rounded inner;
    float innerInset = 0, innerWidth = 0, outerWidth = 0;
    int innerLines = 1, outerLines = 1;
    Colour innerColour, outerColour;

    std::array<Side, 4> sides;
    std::array<Side, 4> deepSides;
    // Around the corners, where the outline is round: boxes of device pixels.
    std::array<QRect, 4> corners;

    // The overlay's picture, and where its pixels lie among the device's.
    const uchar* overBits = nullptr;
    qsizetype overBytesPerLine = 0;
    QPoint overShift;

    // Lays the overlay's pixels over the device's from `first` to `last` of row `y` (device
    // pixels), as the painter's source-over lays a picture: each channel the overlay's plus the
    // pixel's times the overlay's transparency, that product rounded as the painter rounds it.
    void layOver(int y, int first, int last) const {
        if (last < first) return;
        laySpan(reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * bytesPerLine) + first, overRow(y) + first,
                last - first + 1, opaque ? 0xff000000u : 0);
    }

    // The overlay's pixels of device row `y`, indexed by the device's columns.
    const QRgb* overRow(int y) const {
        return reinterpret_cast<const QRgb*>(overBits + static_cast<qsizetype>(y - overShift.y()) * overBytesPerLine) -
               overShift.x();
    }

    static void laySpan(QRgb* line, const QRgb* over, int count, quint32 alphaOr) {
        int k = 0;
#if defined(LEANING_TILE_WIDE)
        if (wide()) k = layOverWide(line, over, count, alphaOr);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i ones = _mm_set1_epi32(-1);
        const __m128i full = _mm_set1_epi16(255);
        const __m128i half = _mm_set1_epi16(128);
        const __m128i orAlpha = _mm_set1_epi32(static_cast<int>(alphaOr));
        const auto under = [&](__m128i target, __m128i source) {
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
            __m128i product = _mm_mullo_epi16(target, _mm_sub_epi16(full, alpha));
            product = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), half), 8);
            return product;
        };
        for (; k + 4 <= count; k += 4) {
            const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + k));
            // Clear pixels leave the target as it is; opaque ones take its place.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(source, zero)) == 0xffff) continue;
            if ((_mm_movemask_epi8(_mm_cmpeq_epi8(source, ones)) & 0x8888) == 0x8888) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k), _mm_or_si128(source, orAlpha));
                continue;
            }
            const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
            const __m128i low = under(_mm_unpacklo_epi8(target, zero), _mm_unpacklo_epi8(source, zero));
            const __m128i high = under(_mm_unpackhi_epi8(target, zero), _mm_unpackhi_epi8(source, zero));
            const __m128i result = _mm_add_epi8(_mm_packus_epi16(low, high), source);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k), _mm_or_si128(result, orAlpha));
        }
#endif
        for (; k < count; ++k) {
            const quint32 source = over[k];
            const uint alpha = source >> 24;
            if (source == 0) continue;
            const quint32 target = line[k];
            quint32 result = 0;
            for (int c = 0; c < 32; c += 8) {
                uint product = ((target >> c) & 0xff) * (255 - alpha);
                product = (product + (product >> 8) + 128) >> 8;
                result |= ((((source >> c) & 0xff) + product) & 0xff) << c;
            }
            line[k] = result | alphaOr;
        }
    }

    float glowAt(float x, float y) const {
        const float gx = static_cast<float>(glowXX) * x + static_cast<float>(glowXY) * y + static_cast<float>(glowXC);
        const float gy = static_cast<float>(glowYX) * x + static_cast<float>(glowYY) * y + static_cast<float>(glowYC);
        const float r = std::sqrt(std::min(gx * gx + gy * gy, 1.f));
        return r < 0.5f ? glowInner + (glowMiddle - glowInner) * 2 * r : glowMiddle * (2 - 2 * r);
    }

    Colour bodyAt(float t) const {
        const float k = std::clamp(t, 0.f, 1.f);
        return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
                from.a + (to.a - from.a) * k};
    }

    void drawRows(int top, int bottom) const {
        for (int y = top; y < bottom; ++y)
            drawRow(y);
    }

    // Row `y` of the tile; where its pixels clear of the edges meet [`layFirst`, `layLast`],
    // the overlay goes over them as they are written. Returns those columns (none when the
    // first is past the last).
    std::pair<int, int> drawRow(int y, int layFirst = 1, int layLast = 0) const {
        int first = pixels.left(), last = pixels.right();
        for (const Side& side : sides)
            side.narrow(y, false, first, last);
        if (last < first) return {1, 0};
        int deepFirst = first, deepLast = last;
        for (const Side& side : deepSides)
            side.narrow(y, true, deepFirst, deepLast);
        for (size_t i = 0; i < 4; ++i) {
            const QRect& box = corners[i];
            if (y < box.top() || y > box.bottom()) continue;
            // Top-left and bottom-left, then the right ones.
            if (i == 0 || i == 3)
                deepFirst = std::max(deepFirst, box.right() + 1);
            else
                deepLast = std::min(deepLast, box.left() - 1);
        }
        auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * bytesPerLine);
        if (deepLast < deepFirst) {
            for (int x = first; x <= last; ++x)
                shade(line, x, y);
            return {1, 0};
        }
        for (int x = first; x < deepFirst; ++x)
            shade(line, x, y);
        const int laidFirst = std::max(deepFirst, layFirst), laidLast = std::min(deepLast, layLast);
        if (laidFirst <= laidLast) {
            drawDeep(line, deepFirst, laidFirst - 1, y);
            drawDeep(line, laidFirst, laidLast, y, overRow(y));
            drawDeep(line, laidLast + 1, deepLast, y);
        } else {
            drawDeep(line, deepFirst, deepLast, y);
        }
        for (int x = deepLast + 1; x <= last; ++x)
            shade(line, x, y);
        return {laidFirst, laidLast};
    }

    // The glow over the body at a device position.
    Colour sourceAt(float x, float y) const {
        Colour body = bodyAt(static_cast<float>(tX * x + tY * y + tC));
        if (!glows) return body;
        const float glow = glowAt(x, y) * 255;
        over(body, Colour{glow, glow, glow, glow}, 1);
        // `body` now holds the body under the glow, which is what lies over the pixel.
        return body;
    }

    // Pixels wholly inside the outline and clear of the edges: the body and the glow over them.
    // Both change slowly and smoothly along a row (the body evenly, the glow but for its tip
    // and a kink halfway out), so they are worked out exactly every so many pixels and evenly in
    // between, as premultiplied channels in 8.8 fixed point, and laid over the pixels eight (or
    // four) at a time. A run whose middle the even change misses by more than a quarter of a
    // level is halved, down to single pixels near the glow's tip on a small tile.
    static constexpr int kRun = 128;
    using Fixed = std::array<int, 4>;
    Fixed fixedAt(int x, float cy) const {
        const Colour c = sourceAt(static_cast<float>(x) + 0.5f, cy);
        // In memory order (blue, green, red, alpha), rounded once the fraction is dropped.
        const float alpha = std::clamp(c.a, 0.f, 255.f);
        const auto channel = [alpha](float v) { return static_cast<int>(std::clamp(v, 0.f, alpha) * 256 + 128); };
        return {channel(c.b), channel(c.g), channel(c.r), static_cast<int>(alpha * 256 + 128)};
    }

    // With `over` (the overlay's row, by the device's columns), the overlay over each pixel too.
    void drawDeep(QRgb* line, int first, int last, int y, const QRgb* over = nullptr) const {
        if (last < first) return;
        const float cy = static_cast<float>(y) + 0.5f;
        const quint32 alphaOr = opaque ? 0xff000000u : 0;
        Fixed start = fixedAt(first, cy);
        for (int x0 = first; x0 <= last; x0 += kRun) {
            const Fixed end = fixedAt(x0 + kRun, cy);
            drawRun(line, x0, kRun, std::min(kRun, last - x0 + 1), start, end, cy, alphaOr, over);
            start = end;
        }
    }

    // `count` of the `length` pixels from `x0`, under colours from `start` to `end` (the colour
    // `length` pixels on).
    void drawRun(QRgb* line, int x0, int length, int count, const Fixed& start, const Fixed& end, float cy,
                 quint32 alphaOr, const QRgb* over) const {
        if (length > 1) {
            const int half = length / 2;
            const Fixed middle = fixedAt(x0 + half, cy);
            bool even = true;
            for (size_t c = 0; c < 4; ++c)
                even = even && std::abs(start[c] + end[c] - 2 * middle[c]) <= 128;
            if (!even) {
                drawRun(line, x0, half, std::min(half, count), start, middle, cy, alphaOr, over);
                if (count > half)
                    drawRun(line, x0 + half, length - half, count - half, middle, end, cy, alphaOr, over);
                return;
            }
        }
        // Truncated, so that no step takes a channel past its ends.
        Fixed step;
        for (size_t c = 0; c < 4; ++c)
            step[c] = (end[c] - start[c]) / length;
        blendSpan(line + x0, count, start, step, alphaOr, over ? over + x0 : nullptr);
    }

    // `count` pixels from `pixel`, the first under `start` (8.8 fixed point, memory order),
    // each next one a `step` further; then `over` (when given) over them.
    static void blendSpan(QRgb* pixel, int count, const std::array<int, 4>& start, const std::array<int, 4>& step,
                          quint32 alphaOr, const QRgb* over) {
        int k = 0;
#if defined(LEANING_TILE_WIDE)
        if (wide()) k = blendSpanWide(pixel, count, start, step, alphaOr, over);
#endif
        const int body = k;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i full = _mm_set1_epi16(255);
        const __m128i half = _mm_set1_epi16(128);
        const __m128i orAlpha = _mm_set1_epi32(static_cast<int>(alphaOr));
        // Two pixels a register: the first pair's sources and how much each pair adds.
        const auto value = [&](int at, size_t c) { return static_cast<short>(start[c] + step[c] * at); };
        __m128i source = _mm_setr_epi16(value(k, 0), value(k, 1), value(k, 2), value(k, 3), value(k + 1, 0),
                                        value(k + 1, 1), value(k + 1, 2), value(k + 1, 3));
        const __m128i pairStep = _mm_setr_epi16(
            static_cast<short>(2 * step[0]), static_cast<short>(2 * step[1]), static_cast<short>(2 * step[2]),
            static_cast<short>(2 * step[3]), static_cast<short>(2 * step[0]), static_cast<short>(2 * step[1]),
            static_cast<short>(2 * step[2]), static_cast<short>(2 * step[3]));
        const auto pair = [&](__m128i target) {
            const __m128i colour = _mm_srli_epi16(source, 8);
            source = _mm_add_epi16(source, pairStep);
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(colour, 0xff), 0xff);
            // target × (255 − alpha) / 255, rounded, as the painter's source-over works it out.
            __m128i product = _mm_add_epi16(_mm_mullo_epi16(target, _mm_sub_epi16(full, alpha)), half);
            product = _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8);
            return _mm_add_epi16(colour, product);
        };
        for (; k + 4 <= count; k += 4) {
            const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + k));
            const __m128i low = pair(_mm_unpacklo_epi8(target, zero));
            const __m128i high = pair(_mm_unpackhi_epi8(target, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel + k), _mm_or_si128(_mm_packus_epi16(low, high), orAlpha));
        }
#endif
        for (; k < count; ++k) {
            std::array<uint, 4> channels;
            const uint alpha = static_cast<uint>((start[3] + step[3] * k) >> 8);
            const quint32 target = pixel[k];
            for (size_t c = 0; c < 4; ++c) {
                const uint below = (target >> (8 * c)) & 0xff;
                uint product = below * (255 - alpha) + 128;
                product = (product + (product >> 8)) >> 8;
                channels[c] = std::min(255u, static_cast<uint>((start[c] + step[c] * k) >> 8) + product);
            }
            pixel[k] = (channels[3] << 24 | channels[2] << 16 | channels[1] << 8 | channels[0]) | alphaOr;
        }
        // The overlay over what the wide steps left to the narrower ones.
        if (over && body < count) laySpan(pixel + body, over + body, count - body, alphaOr);
    }

    // A pixel anywhere: its coverage by the outline and by the edges' bands, from its distances
    // to them on the flat tile taken to device pixels by how the lean stretches them there.
    void shade(QRgb* line, int x, int y) const {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const std::array<float, 9>& m = toFlat;
        const float w = m[2] * px + m[5] * py + m[8];
        if (w <= 0) return;
        const float perW = 1 / w;
        const float fx = (m[0] * px + m[3] * py + m[6]) * perW;
        const float fy = (m[1] * px + m[4] * py + m[7]) * perW;
        // How the flat position moves with the device pixel.
        const float jxx = (m[0] - fx * m[2]) * perW, jxy = (m[3] - fx * m[5]) * perW;
        const float jyx = (m[1] - fy * m[2]) * perW, jyy = (m[4] - fy * m[5]) * perW;
        // How far inside a shape the pixel's centre lies in device pixels, how many flat points
        // a device pixel spans across its edge there, and the edge's direction.
        struct Distance {
            float inside = 0, perPixel = 1;
            EdgeCoverage::Normal normal;
        };
        const auto distance = [&](const Rounded& shape) {
            float nx = 0, ny = 0;
            const float d = shape.inside(fx, fy, nx, ny);
            const float gx = jxx * nx + jyx * ny, gy = jxy * nx + jyy * ny;
            const float length = std::sqrt(gx * gx + gy * gy);
            Distance result;
            if (length <= 0) return result;
            const float inverse = 1 / length;
            result.perPixel = length;
            result.inside = d * inverse;
            result.normal = EdgeCoverage::normalOf(gx * inverse, gy * inverse);
            return result;
        };
        const Distance toOutline = distance(outline);
        const float covered = EdgeCoverage::coverage(toOutline.inside, toOutline.normal);
        if (covered <= 0) return;
        const QRgb d = line[x];
        Colour result{static_cast<float>(qRed(d)), static_cast<float>(qGreen(d)), static_cast<float>(qBlue(d)),
                      static_cast<float>(opaque ? 255 : qAlpha(d))};
        over(result, bodyAt(static_cast<float>(tX * px + tY * py + tC)), covered);
        if (glows) {
            const float glow = glowAt(px, py) * 255;
            over(result, Colour{glow, glow, glow, glow}, covered);
        }
        if (hasEdges) {
            // As the painter draws an edge: a line a device pixel wide after another, inwards.
            const auto edge = [&](const Distance& to, float width, int lines, const Colour& colour) {
                const float line = width / static_cast<float>(lines) / to.perPixel;
                float outside = EdgeCoverage::coverage(to.inside, to.normal);
                for (int k = 1; k <= lines && outside > 0; ++k) {
                    const float inside = EdgeCoverage::coverage(to.inside - line * static_cast<float>(k), to.normal);
                    over(result, colour, outside - inside);
                    outside = inside;
                }
            };
            // The inner edge's rectangle keeps the outline's corner radius: round a corner its
            // band lies a little further in than along a side.
            const float flatInside = toOutline.inside * toOutline.perPixel;
            const float margin = 2 * toOutline.perPixel;
            if (flatInside > innerInset - margin && flatInside < 1.5f * innerInset + innerWidth + margin)
                edge(distance(inner), innerWidth, innerLines, innerColour);
            if (flatInside < outerWidth + margin) edge(toOutline, outerWidth, outerLines, outerColour);
        }
        line[x] = packed(result);
    }
};

}  // namespace

bool rasterize(QPainter& painter, const Look& look, const Overlay* overlay) {
    QPaintEngine* engine = painter.paintEngine();
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QTransform onDevice = painter.deviceTransform();
    const QTransform flatToDevice = look.lean * onDevice;
    bool invertible = false;
    Raster raster;
    raster.deviceToFlat = flatToDevice.inverted(&invertible);
    if (!invertible || look.rect.isEmpty()) return false;
    {
        const QTransform& m = raster.deviceToFlat;
        raster.toFlat = {static_cast<float>(m.m11()), static_cast<float>(m.m12()), static_cast<float>(m.m13()),
                         static_cast<float>(m.m21()), static_cast<float>(m.m22()), static_cast<float>(m.m23()),
                         static_cast<float>(m.m31()), static_cast<float>(m.m32()), static_cast<float>(m.m33())};
    }
    // The pixels are written where they are, never detached: a painter is active on them.
    raster.bits = const_cast<uchar*>(image->constBits());
    raster.bytesPerLine = image->bytesPerLine();
    raster.opaque = image->format() == QImage::Format_RGB32;
    const QRect bounds = image->rect() & flatToDevice.mapRect(look.rect).toAlignedRect().adjusted(-1, -1, 1, 1);
    const QRegion clip = pixelClip(painter).value_or(QRegion());
    const QRegion pixels = clip.isEmpty() ? QRegion(bounds) : clip & bounds;
    // The overlay's pixels among the device's, within the painter's clip.
    QRegion laid;
    const std::optional<QPoint> shift = overlay ? overlayShift(painter, *overlay) : std::nullopt;
    if (shift) {
        const QImage& picture = *overlay->picture;
        laid = (overlay->pixels & picture.rect()).translated(*shift) & image->rect();
        if (!clip.isEmpty()) laid &= clip;
        raster.overBits = picture.constBits();
        raster.overBytesPerLine = picture.bytesPerLine();
        raster.overShift = *shift;
    }
    const bool lays = shift.has_value();
    if (pixels.isEmpty() && laid.isEmpty()) return lays;

    const double opacity = painter.opacity();
    raster.from = premultiplied(look.from, opacity);
    raster.to = premultiplied(look.to, opacity);
    // The body's gradient runs from the rectangle's top-left corner to its bottom-right one,
    // laid flat with the lean at the rectangle's centre: along the device's axes it changes evenly.
    {
        const QTransform toGradient = (locallyAffine(look.lean, look.rect.center()) * onDevice).inverted();
        const QPointF start = look.rect.topLeft();
        const QPointF along = look.rect.bottomRight() - start;
        const double squared = QPointF::dotProduct(along, along);
        raster.tX = (toGradient.m11() * along.x() + toGradient.m12() * along.y()) / squared;
        raster.tY = (toGradient.m21() * along.x() + toGradient.m22() * along.y()) / squared;
        raster.tC = ((toGradient.dx() - start.x()) * along.x() + (toGradient.dy() - start.y()) * along.y()) / squared;
    }
    if (look.glows && look.glow.radius > 0) {
        raster.glows = true;
        const QTransform toGlow = (locallyAffine(look.lean, look.glow.centre) * onDevice).inverted();
        const double r = look.glow.radius;
        raster.glowXX = toGlow.m11() / r;
        raster.glowXY = toGlow.m21() / r;
        raster.glowXC = (toGlow.dx() - look.glow.centre.x()) / r;
        raster.glowYX = toGlow.m12() / r;
        raster.glowYY = toGlow.m22() / r;
        raster.glowYC = (toGlow.dy() - look.glow.centre.y()) / r;
        const auto white = [opacity](double alpha) {
            return static_cast<float>(std::clamp(alpha, 0.0, 1.0) * std::clamp(opacity, 0.0, 1.0));
        };
        raster.glowInner = white(look.glow.inner);
        raster.glowMiddle = white(look.glow.middle);
    }
    raster.outline = Rounded(look.rect, look.cornerRadius);
    // How deep the edges reach inside the outline.
    double depth = 0;
    if (look.hasEdges) {
        raster.hasEdges = true;
        raster.inner = Rounded(edgeRect(look, look.inner), look.cornerRadius);
        raster.innerInset = static_cast<float>(look.inner.inset);
        raster.innerWidth = static_cast<float>(look.inner.width);
        raster.outerWidth = static_cast<float>(look.outer.width);
        // Upright, an edge is its band filled at once, as a fill of the band draws it; leaning,
        // hairlines side by side, as paint() draws it in perspective (where two of them share a
        // pixel, it comes out a little lighter).
        const bool upright = look.lean.isAffine();
        raster.innerLines = upright ? 1 : hairlines(look.inner.width, onDevice.m11());
        raster.outerLines = upright ? 1 : hairlines(look.outer.width, onDevice.m11());
        raster.innerColour = premultiplied(look.inner.colour, opacity);
        raster.outerColour = premultiplied(look.outer.colour, opacity);
        // The outer edge is taken to lie along the outline.
        depth = std::max(look.inner.inset + look.inner.width, look.outer.width);
    }
    raster.sides = sidesOf(look.rect, flatToDevice);
    const QRectF deep = look.rect.adjusted(depth, depth, -depth, -depth);
    if (deep.isEmpty()) {
        // Edges all the way across: no pixel is clear of them.
        raster.deepSides = raster.sides;
        for (Side& side : raster.deepSides)
            side.c = -1e9;
    } else {
        raster.deepSides = sidesOf(deep, flatToDevice);
    }
    // Past a corner's square (the radius and the edges' depth a side), the outline and the edges
    // run straight.
    const double corner = raster.outline.radius + depth;
    const QRectF& r = look.rect;
    const std::array<QRectF, 4> squares{QRectF(r.left(), r.top(), corner, corner),
                                        QRectF(r.right() - corner, r.top(), corner, corner),
                                        QRectF(r.right() - corner, r.bottom() - corner, corner, corner),
                                        QRectF(r.left(), r.bottom() - corner, corner, corner)};
    for (size_t i = 0; i < 4; ++i)
        raster.corners[i] = flatToDevice.mapRect(squares[i]).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (laid.isEmpty()) {
        for (const QRect& rect : pixels) {
            raster.pixels = rect;
            raster.drawRows(rect.top(), rect.bottom() + 1);
        }
        return lays;
    }
    // Row by row, the tile's pixels and then the overlay's over them, while the row is fresh;
    // within one rectangle to draw in, over its pixels clear of the edges as they are written.
    const QRect rows = (pixels | laid).boundingRect();
    const bool oneRect = pixels.rectCount() == 1;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        // The widest of the overlay's spans in the row, if any.
        const QRect* widest = nullptr;
        for (const QRect& rect : laid) {
            if (y >= rect.top() && y <= rect.bottom() && (!widest || rect.width() > widest->width())) widest = &rect;
        }
        std::pair<int, int> together{1, 0};
        for (const QRect& rect : pixels) {
            if (y < rect.top() || y > rect.bottom()) continue;
            raster.pixels = rect;
            if (oneRect && widest)
                together = raster.drawRow(y, widest->left(), widest->right());
            else
                raster.drawRow(y);
        }
        for (const QRect& rect : laid) {
            if (y < rect.top() || y > rect.bottom()) continue;
            if (&rect == widest && together.first <= together.second) {
                raster.layOver(y, rect.left(), together.first - 1);
                raster.layOver(y, together.second + 1, rect.right());
            } else {
                raster.layOver(y, rect.left(), rect.right());
            }
        }
    }
    return true;
}

bool draw(QPainter& painter, const Look& look, const QRectF& area, double ratio, const Overlay* overlay) {
    if (rasterizes(painter)) return rasterize(painter, look, overlay);
    paint(painter, look, area, ratio);
    return false;
}

}  // namespace LeaningTile
