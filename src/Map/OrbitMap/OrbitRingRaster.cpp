#include "Map/OrbitMap/OrbitRingRaster.h"

#include "Map/OrbitMap/OrbitGeometry.h"
#include "ViewKit/EdgeCoverage.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PoolPainting.h"
#include "Platform/CrashHandler.h"

#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

namespace OrbitRingRaster {
namespace {

// The bands across the slices' band, as fractions of the ring radius.
constexpr double kInnerRatio = OrbitGeometry::kInnerRatio;
constexpr double kInnerBandRatio = OrbitGeometry::kInnerBandRatio;
constexpr double kOuterBandRatio = 0.97;
constexpr double kOuterBandOpacity = 0.09;
// Slices narrower than this along the outer edge (points) are drawn as fill and outline only.
constexpr double kSliver = 2;

QColor lightEnd(const QColor& fill) {
    return fill.lighter(106);
}
QColor darkEnd(const QColor& fill) {
    return fill.darker(106);
}

}  // namespace

bool isSliver(const Slice& slice, double d) {
    const QRectF square(0, 0, d, d);
    return 2 * std::numbers::pi * OrbitGeometry::ringRadius(square) * (slice.end - slice.start) < kSliver;
}

void paint(QPainter& painter, const Slice& slice, const QPainterPath& body, double d) {
    const QRectF square(0, 0, d, d);
    painter.save();
    painter.setOpacity(slice.opacity);
    if (isSliver(slice, d)) {
        painter.fillPath(body, slice.fill);
    } else {
        QLinearGradient gradient(0, 0, 0, d);
        gradient.setColorAt(0, lightEnd(slice.fill));
        gradient.setColorAt(1, darkEnd(slice.fill));
        painter.fillPath(body, gradient);
        painter.fillPath(OrbitSector{slice.start, slice.end, kInnerRatio, kInnerBandRatio}.path(square),
                         slice.innerBand);
        painter.fillPath(OrbitSector{slice.start, slice.end, kOuterBandRatio, 1.0}.path(square),
                         Painting::withOpacity(slice.ink, kOuterBandOpacity));
    }
    Painting::strokeFast(painter, body, slice.outline);
    painter.restore();
}

bool rasterizes(const std::vector<Slice>& slices) {
    for (size_t i = 0; i < slices.size(); ++i) {
        const Slice& slice = slices[i];
        if (slice.outline.style() != Qt::SolidLine || slice.outline.widthF() <= 0 ||
            slice.outline.brush().style() != Qt::SolidPattern)
            return false;
        if (i > 0 && (slice.start < slices[i - 1].start || slice.end < slices[i - 1].end)) return false;
    }
    return true;
}

namespace {

// A premultiplied colour.
struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
    Colour scaled(float k) const { return {r * k, g * k, b * k, a * k}; }
};

Colour premultiplied(const QColor& colour, double opacity) {
    const float a = static_cast<float>(colour.alphaF() * std::clamp(opacity, 0.0, 1.0));
    return {static_cast<float>(colour.redF()) * a, static_cast<float>(colour.greenF()) * a,
            static_cast<float>(colour.blueF()) * a, a};
}

// `source` with `coverage` of a pixel, over `target`.
inline void over(Colour& target, const Colour& source, float coverage) {
    if (coverage <= 0) return;
    const float keep = 1 - source.a * coverage;
    target.r = source.r * coverage + target.r * keep;
    target.g = source.g * coverage + target.g * keep;
    target.b = source.b * coverage + target.b * keep;
    target.a = source.a * coverage + target.a * keep;
}

using EdgeCoverage::between;
using EdgeCoverage::coverage;
using EdgeCoverage::Normal;
using EdgeCoverage::normalOf;

// The angle of (x, y) as atan2 gives it, to within 1e-5 of a radian.
inline float angleOf(float y, float x) {
    const float ax = std::abs(x), ay = std::abs(y);
    const float a = std::min(ax, ay) / std::max(std::max(ax, ay), 1e-30f);
    const float s = a * a;
    float r = ((((0.0208351f * s - 0.0851330f) * s + 0.1801410f) * s - 0.3302995f) * s + 0.9998660f) * a;
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0) r = 3.14159274f - r;
    return y < 0 ? -r : r;
}

// How far past an edge a pixel's centre may lie and the pixel still touch it: half its diagonal.
constexpr float kEdgeReach = 0.75f;

// How far the angle found may be off, as a fraction of the turn.
constexpr float kAngleSlack = 1e-4f;

// The slices near each of a number of equal parts of the turn, as runs of their indices: those
// whose span, with their outline and a pixel's room, reaches into the part at the ring's inner
// edge (where a length is the most turn). A span reaching past twelve o'clock reaches into the
// parts at the other end, as a second run.
struct Lookup {
    struct Runs {
        int first = 0, last = -1;
        int wrapFirst = 0, wrapLast = -1;
    };
    std::vector<Runs> parts;

    static void add(int& first, int& last, int i) {
        if (last < first) first = i;
        first = std::min(first, i);
        last = std::max(last, i);
    }
};

struct Prepared {
    // The span, for finding the slices near a pixel, and the arc drawn (the span less its gaps).
    float start = 0, end = 0;
    float from = 0, to = 0;
    // The arc's end edges: rays from the centre; their normals point into the slice.
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
    Normal fromNormal, toNormal;
    // Half the outline's width, device pixels, and how far round the turn the outline and a
    // pixel reach past the span at a radius of one pixel.
    float half = 0;
    float reachTurns = 0;
    bool sliver = false;
    // Spans more than half the turn: outside only where outside both edges.
    bool beyondHalf = false;
    // Its body hides what lies below it.
    bool opaque = false;
    int gradient = -1;
    float opacity = 1;
    Colour flat, innerBand, outerBand, outline;
};

struct Job : std::enable_shared_from_this<Job> {
    std::vector<Prepared> slices;
    Lookup lookup;
    // The slices' gradients, a premultiplied colour per device row.
    std::vector<std::vector<Colour>> gradients;
    QImage image;
    // What the slices are drawn over, when not a clear picture.
    Backdrop under;
    // When drawn only within spans of the turn (reaching `windowReach` turns past them), the
    // picture elsewhere.
    std::vector<std::pair<float, float>> windows;
    float windowReach = 0;
    // Wedges within the windows that no slice reaches, each under a quarter of the turn, by the
    // normals of their edges (rays from the centre) pointing into them: a pixel there shows
    // what is below it, found without its angle.
    struct Wedge {
        float fromX = 0, fromY = 0, toX = 0, toY = 0;
    };
    std::vector<Wedge> clear;
    Backdrop outside;
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0, height = 0;
    float centreX = 0, centreY = 0, outer = 0, inner = 0, innerBand = 0, outerBand = 0, widestHalf = 0;

    int bandRows = 1;
    int bandCount = 0;
    std::atomic<int> next{0};
    QMutex mutex;
    QWaitCondition finished;
    int done = 0;

    // What the bands need, worked out once, by whichever thread comes first (a helper, or the
    // caller when it waits first); that thread then starts `helpers` more. Helpers are started
    // only once there is work for them, so none sits blocked on the pool meanwhile. A helper
    // finding the caller at it leaves the bands to the others rather than wait: the caller's
    // painter hands its fills to the pool, and might find every thread of it waiting. The caller
    // waits for a helper's, which fills inline. False when the bands are left.
    std::function<void()> prepare;
    std::atomic<bool> preparing{false};
    bool prepared = false;
    QWaitCondition preparedNow;
    int helpers = 0;
    bool ensurePrepared(bool helper) {
        if (!preparing.exchange(true)) {
            prepare();
            prepare = nullptr;
            {
                const QMutexLocker lock(&mutex);
                prepared = true;
                preparedNow.wakeAll();
            }
            QThreadPool* pool = QThreadPool::globalInstance();
            for (int i = 0; pool && i < helpers; ++i)
                pool->start([job = shared_from_this()] {
                    CrashHandler::prepareThread();
                    job->drawBands(true);
                });
            return true;
        }
        const QMutexLocker lock(&mutex);
        while (!prepared && !helper)
            preparedNow.wait(&mutex);
        return prepared;
    }

    void drawBands(bool helper) {
        if (!ensurePrepared(helper)) return;
        for (int band = next.fetch_add(1); band < bandCount; band = next.fetch_add(1)) {
            drawRows(band * bandRows, std::min(height, (band + 1) * bandRows));
            const QMutexLocker lock(&mutex);
            if (++done == bandCount) finished.wakeAll();
        }
    }

    // Where a pixel lies across the ring: well within one of the three radial zones (between the
    // inner circle and the inner band's edge, between the bands, between the outer band's edge
    // and the outer circle), where no circle's edge or outline reaches it; or -1.
    float zoneBounds[6] = {};
    int zoneOf(float squared) const {
        for (int zone = 0; zone < 3; ++zone) {
            if (squared > zoneBounds[2 * zone] && squared < zoneBounds[2 * zone + 1]) return zone;
        }
        return -1;
    }

    void drawRows(int top, int bottom) {
        const float reach = outer + widestHalf + 1.5f;
        const float hole = std::max(0.f, inner - widestHalf - 1.5f);
        for (int y = top; y < bottom; ++y) {
            auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * bytesPerLine);
            const QRgb* below = rowOf(under, y);
            if (const QRgb* around = rowOf(outside, y))
                std::copy_n(around, width, line);
            else if (below)
                std::copy_n(below, width, line);
            else
                std::fill(line, line + width, QRgb(0));
            const float dy = static_cast<float>(y) + 0.5f - centreY;
            if (std::abs(dy) >= reach) continue;
            const float across = std::sqrt(reach * reach - dy * dy);
            const int left = std::max(0, static_cast<int>(std::floor(centreX - across)));
            const int right = std::min(width - 1, static_cast<int>(std::ceil(centreX + across)));
            // Along a row, a run of pixels deep inside one slice and one zone takes one colour
            // (the gradient changes only from row to row): the first pixel of the run is shaded,
            // the rest only checked to be as deep.
            int runSlice = -1, runZone = -1;
            QRgb runColour = 0;
            for (int x = left; x <= right; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - centreX;
                const float squared = dx * dx + dy * dy;
                if (squared >= reach * reach || squared <= hole * hole) continue;
                if (inClearWedge(dx, dy)) {
                    line[x] = below ? below[x] : QRgb(0);
                    runSlice = runZone = -1;
                    continue;
                }
                float t = -1;
                if (!windows.empty() && !inWindow(t = turnOf(dx, dy))) {
                    runSlice = runZone = -1;
                    continue;
                }
                const int zone = zoneOf(squared);
                if (zone >= 0 && zone == runZone && deepInside(slices[size_t(runSlice)], dx, dy)) {
                    line[x] = runColour;
                    continue;
                }
                if (t < 0) t = turnOf(dx, dy);
                const Lookup::Runs& runs = runsAt(t);
                if (runs.last < runs.first && runs.wrapLast < runs.wrapFirst) {
                    // No slice reaches here: what is below shows through (a moving slice's
                    // place, rebuilt without it, is mostly this).
                    line[x] = below ? below[x] : QRgb(0);
                    runSlice = runZone = -1;
                    continue;
                }
                int deep = -1;
                line[x] = shade(dx, dy, std::sqrt(squared), zone, y, below ? below[x] : QRgb(0), t, runs, deep);
                runSlice = zone >= 0 ? deep : -1;
                runZone = runSlice >= 0 ? zone : -1;
                runColour = line[x];
            }
        }
    }

    // The angle of a pixel's centre, clockwise from twelve o'clock, as a fraction of the turn.
    static float turnOf(float dx, float dy) {
        const float t = angleOf(dx, -dy) * static_cast<float>(0.5 / std::numbers::pi);
        return t < 0 ? t + 1 : t;
    }

    const Lookup::Runs& runsAt(float t) const {
        const int parts = static_cast<int>(lookup.parts.size());
        return lookup.parts[size_t(std::clamp(static_cast<int>(t * parts), 0, parts - 1))];
    }

    bool inClearWedge(float dx, float dy) const {
        // Clear of the edges by a little more than the angle found may be off, so a pixel counts
        // as in a wedge only where its angle puts it there too.
        constexpr float kClearance = 0.05f;
        for (const Wedge& w : clear) {
            if (dx * w.fromX + dy * w.fromY > kClearance && dx * w.toX + dy * w.toY > kClearance) return true;
        }
        return false;
    }

    bool inWindow(float t) const {
        for (const auto& [from, to] : windows) {
            const float past = t - (from - windowReach);
            if (past - std::floor(past) <= to - from + 2 * windowReach) return true;
        }
        return false;
    }

    static const QRgb* rowOf(const Backdrop& backdrop, int y) {
        if (backdrop.image.isNull()) return nullptr;
        return reinterpret_cast<const QRgb*>(backdrop.image.constScanLine(backdrop.origin.y() + y)) + backdrop.origin.x();
    }

    // Whether a pixel lies so deep inside `s` that no edge of it or of its neighbours reaches it.
    bool deepInside(const Prepared& s, float dx, float dy) const {
        const float from = dx * s.fromX + dy * s.fromY, to = dx * s.toX + dy * s.toY;
        const float deep = widestHalf + 1.5f;
        return s.beyondHalf ? std::max(from, to) > deep : std::min(from, to) > deep;
    }

    // The radial coverages at one distance from the centre.
    struct Radial {
        Normal normal;
        float rho = 0;
        float body = 0, innerBand = 0, outerBand = 0;
        // For the outline of the half width last asked for: within it, and within its inner edge.
        float half = -1, strokeOuter = 0, strokeInner = 0;

        // Well within a zone, every outline's edges are out of reach.
        bool withinZone = false;

        void forHalf(float h, float inner, float outer) {
            if (h == half || withinZone) return;
            half = h;
            strokeOuter = between(coverage(outer + h - rho, normal), coverage(rho - inner + h, normal));
            strokeInner = between(coverage(outer - h - rho, normal), coverage(rho - inner - h, normal));
        }
    };

    // `deep` is set to the slice the pixel lies deep inside, when its colour owes nothing to
    // anything else (what is below it included); else left alone.
    QRgb shade(float dx, float dy, float rho, int zone, int y, QRgb below, float t, const Lookup::Runs& runs,
               int& deep) const {
        Radial radial;
        radial.rho = rho;
        if (zone >= 0) {
            radial.withinZone = true;
            radial.body = radial.strokeOuter = radial.strokeInner = 1;
            radial.innerBand = zone == 0 ? 1 : 0;
            radial.outerBand = zone == 2 ? 1 : 0;
        } else {
            radial.normal = normalOf(dx / rho, dy / rho);
            const float toOuter = coverage(outer - rho, radial.normal);
            const float fromInner = coverage(rho - inner, radial.normal);
            radial.body = between(toOuter, fromInner);
            radial.innerBand = between(coverage(innerBand - rho, radial.normal), fromInner);
            radial.outerBand = between(toOuter, coverage(rho - outerBand, radial.normal));
        }

        // The runs in drawing order, none twice.
        int first = runs.first, last = runs.last, secondFirst = runs.wrapFirst, secondLast = runs.wrapLast;
        if (secondLast >= secondFirst && (last < first || secondFirst < first)) {
            std::swap(first, secondFirst);
            std::swap(last, secondLast);
        }
        Colour result{qRed(below) / 255.f, qGreen(below) / 255.f, qBlue(below) / 255.f, qAlpha(below) / 255.f};
        // Only the slices whose outline and a pixel reach this far round the turn at this radius.
        const float perTurn = 1 / rho;
        const auto near = [&](int i, float turn) {
            const Prepared& p = slices[size_t(i)];
            const float margin = p.reachTurns * perTurn + kAngleSlack;
            return turn <= p.end + margin && turn >= p.start - margin;
        };
        for (int i = first; i <= last; ++i) {
            if (near(i, first == runs.first ? t : t < 0.5f ? t + 1 : t - 1)) shadeSlice(result, i, dx, dy, y, radial, deep);
        }
        for (int i = std::max(secondFirst, last + 1); i <= secondLast; ++i) {
            if (near(i, secondFirst == runs.wrapFirst ? (t < 0.5f ? t + 1 : t - 1) : t))
                shadeSlice(result, i, dx, dy, y, radial, deep);
        }

        if (result.a <= 0) return 0;
        const auto channel = [a = std::min(result.a, 1.f)](float v) {
            return static_cast<int>(std::clamp(v, 0.f, a) * 255 + 0.5f);
        };
        return qRgba(channel(result.r), channel(result.g), channel(result.b), channel(result.a));
    }

    void shadeSlice(Colour& result, int index, float dx, float dy, int y, Radial& radial, int& deep) const {
        const Prepared& s = slices[size_t(index)];
        // Distances inside the arc's end edges: a slice up to half the turn lies inside both,
        // one over half the turn inside either (outside the gap it leaves, inside neither).
        Arc arc{dx * s.fromX + dy * s.fromY, dx * s.toX + dy * s.toY, s.beyondHalf, &s.fromNormal, &s.toNormal};
        const float reach = s.half + kEdgeReach;
        if (s.beyondHalf ? (arc.from < -reach && arc.to < -reach) : (arc.from < -reach || arc.to < -reach)) return;
        if (deepInside(s, dx, dy) && (s.opaque || under.image.isNull())) deep = index;
        const float grown = arc.at(-s.half);
        if (grown <= 0) return;
        radial.forHalf(s.half, inner, outer);
        const float shrunk = arc.at(s.half);
        const float body = shrunk >= 1 ? 1 : arc.at(0);
        if (body > 0) {
            const Colour fill = s.sliver ? s.flat : gradients[size_t(s.gradient)][size_t(y)].scaled(s.opacity);
            over(result, fill, radial.body * body);
            if (!s.sliver) {
                over(result, s.innerBand, radial.innerBand * body);
                over(result, s.outerBand, radial.outerBand * body);
            }
        }
        // The outline: the slice grown by half the width less the slice shrunk by it, mitred corners.
        over(result, s.outline, radial.strokeOuter * grown - radial.strokeInner * shrunk);
    }

    // The part of a pixel within an arc's end edges moved in by `e` (out when negative), from
    // the pixel's distances inside them: inside both for an arc up to half the turn; for one
    // over it, what the gap it leaves (inside neither) does not cover.
    struct Arc {
        float from, to;
        bool beyondHalf;
        const Normal* fromNormal;
        const Normal* toNormal;

        float at(float e) const {
            if (beyondHalf) return 1 - between(coverage(-from + e, *fromNormal), coverage(-to + e, *toNormal));
            return between(coverage(from - e, *fromNormal), coverage(to - e, *toNormal));
        }
    };
};

// The gradient of paint() down `rows` device rows from `top` (in the square's coordinates), a
// device row at a time, as the painter fills it.
std::vector<Colour> gradientRows(const QColor& fill, double d, double ratio, double top, int rows) {
    QImage column(1, rows, QImage::Format_ARGB32_Premultiplied);
    column.setDevicePixelRatio(ratio);
    column.fill(Qt::transparent);
    {
        QPainter painter(&column);
        painter.translate(0, -top);
        QLinearGradient gradient(0, 0, 0, d);
        gradient.setColorAt(0, lightEnd(fill));
        gradient.setColorAt(1, darkEnd(fill));
        painter.fillRect(QRectF(0, top, 1 / ratio, rows / ratio), gradient);
    }
    std::vector<Colour> colours(static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        const QRgb pixel = reinterpret_cast<const QRgb*>(column.constScanLine(y))[0];
        colours[size_t(y)] = {qRed(pixel) / 255.f, qGreen(pixel) / 255.f, qBlue(pixel) / 255.f, qAlpha(pixel) / 255.f};
    }
    return colours;
}

}  // namespace

std::function<QImage()> start(std::vector<Slice> slices, double d, double ratio) {
    ratio = ratio > 0 ? ratio : 1;
    const int side = std::max(0, static_cast<int>(std::ceil(d * ratio)));
    return start(std::move(slices), d, ratio, QSize(side, side), QPointF(0, 0), {}, {}, {});
}

namespace {

// Works out what the bands need: the backdrops, the slices' edges and colours, where to find
// them round the turn and where none reaches.
void prepareJob(Job& job, const std::vector<Slice>& slices, double d, double ratio, const QSize& pixels,
                const QPointF& topLeft, const Backdrop& under, const std::vector<Span>& only,
                const Backdrop& elsewhere) {
    // A backdrop is read in place where it holds the whole picture in the right format.
    const auto usable = [&pixels](const Backdrop& backdrop) -> Backdrop {
        if (backdrop.image.isNull()) return {};
        const QRect needed(backdrop.origin, pixels);
        if (backdrop.image.format() == QImage::Format_ARGB32_Premultiplied && backdrop.image.rect().contains(needed))
            return backdrop;
        return {backdrop.image.copy(needed).convertToFormat(QImage::Format_ARGB32_Premultiplied), QPoint(0, 0)};
    };
    if (!only.empty() && !elsewhere.image.isNull()) {
        for (const Span& span : only)
            job.windows.emplace_back(static_cast<float>(span.start), static_cast<float>(span.end));
        job.outside = usable(elsewhere);
    }
    job.under = usable(under);
    const QRectF square(0, 0, d, d);
    const double radius = OrbitGeometry::ringRadius(square) * ratio;
    job.centreX = static_cast<float>((d / 2 - topLeft.x()) * ratio);
    job.centreY = static_cast<float>((d / 2 - topLeft.y()) * ratio);
    job.outer = static_cast<float>(radius);
    job.inner = static_cast<float>(kInnerRatio * radius);
    job.innerBand = static_cast<float>(kInnerBandRatio * radius);
    job.outerBand = static_cast<float>(kOuterBandRatio * radius);

    std::vector<QRgb> gradientFills;
    job.slices.reserve(slices.size());
    for (const Slice& slice : slices) {
        Prepared p;
        p.start = static_cast<float>(slice.start);
        p.end = static_cast<float>(slice.end);
        const OrbitSector::Arc arc = OrbitSector{slice.start, slice.end}.arc();
        p.from = static_cast<float>(arc.from);
        p.to = static_cast<float>(arc.to);
        const double fromAngle = 2 * std::numbers::pi * arc.from, toAngle = 2 * std::numbers::pi * arc.to;
        p.fromX = static_cast<float>(std::cos(fromAngle));
        p.fromY = static_cast<float>(std::sin(fromAngle));
        p.toX = static_cast<float>(-std::cos(toAngle));
        p.toY = static_cast<float>(-std::sin(toAngle));
        p.fromNormal = normalOf(p.fromX, p.fromY);
        p.toNormal = normalOf(p.toX, p.toY);
        p.half = static_cast<float>(slice.outline.widthF() * ratio / 2);
        job.widestHalf = std::max(job.widestHalf, p.half);
        p.reachTurns = (p.half + kEdgeReach) / (2 * static_cast<float>(std::numbers::pi));
        p.sliver = isSliver(slice, d);
        p.opacity = static_cast<float>(std::clamp(slice.opacity, 0.0, 1.0));
        p.flat = premultiplied(slice.fill, slice.opacity);
        p.innerBand = premultiplied(slice.innerBand, slice.opacity);
        p.outerBand = premultiplied(Painting::withOpacity(slice.ink, kOuterBandOpacity), slice.opacity);
        p.outline = premultiplied(slice.outline.color(), slice.opacity);
        if (!p.sliver) {
            const auto found = std::find(gradientFills.begin(), gradientFills.end(), slice.fill.rgba());
            p.gradient = static_cast<int>(found - gradientFills.begin());
            if (found == gradientFills.end()) {
                gradientFills.push_back(slice.fill.rgba());
                job.gradients.push_back(gradientRows(slice.fill, d, ratio, topLeft.y(), job.height));
            }
        }
        p.beyondHalf = p.to - p.from > 0.5f;
        p.opaque = !p.sliver && p.opacity >= 1 && slice.fill.alpha() == 255;
        job.slices.push_back(p);
    }

    if (!job.windows.empty()) {
        // Past a span: the widest resting outline's half and a pixel, at the slices' inner edge.
        const float room = std::max(job.widestHalf, static_cast<float>(1.5 * ratio)) + 1.5f;
        job.windowReach = room / (2 * static_cast<float>(std::numbers::pi) *
                                   std::max(1.f, job.inner - room)) + kAngleSlack;
    }

    // Runs of one colour need slices that keep to their spans.
    bool apart = true;
    for (size_t i = 1; i < job.slices.size(); ++i)
        apart = apart && job.slices[i].start >= job.slices[i - 1].end - 1e-6f;
    if (apart) {
        const float deep = job.widestHalf + 1.5f;
        const float edges[6] = {job.inner + deep,     job.innerBand - deep, job.innerBand + deep,
                                job.outerBand - deep, job.outerBand + deep, job.outer - deep};
        for (int i = 0; i < 6; ++i)
            job.zoneBounds[i] = std::max(0.f, edges[i]) * std::max(0.f, edges[i]);
    }

    // About a part per device pixel along the outer edge.
    const int parts = std::max(64, static_cast<int>(std::ceil(2 * std::numbers::pi * (job.outer + 4))));
    job.lookup.parts.resize(static_cast<size_t>(parts));
    const float nearest = std::max(1.f, job.inner - job.widestHalf - 1.5f);
    for (int i = 0; i < static_cast<int>(job.slices.size()); ++i) {
        const Prepared& p = job.slices[size_t(i)];
        const float margin =
            (p.half + 1.5f) / (2 * static_cast<float>(std::numbers::pi) * nearest) + kAngleSlack + 1.f / parts;
        const float from = std::min(p.start, p.from) - margin, to = std::max(p.end, p.to) + margin;
        const auto mark = [&](float a, float b, bool wrap) {
            const int lo = std::clamp(static_cast<int>(std::floor(a * parts)), 0, parts - 1);
            const int hi = std::clamp(static_cast<int>(std::floor(b * parts)), 0, parts - 1);
            for (int k = lo; k <= hi; ++k) {
                Lookup::Runs& runs = job.lookup.parts[size_t(k)];
                if (wrap)
                    Lookup::add(runs.wrapFirst, runs.wrapLast, i);
                else
                    Lookup::add(runs.first, runs.last, i);
            }
        };
        if (to - from >= 1) {
            mark(0, 1, false);
            continue;
        }
        mark(std::max(from, 0.f), std::min(to, 1.f), false);
        if (from < 0) mark(from + 1, 1, true);
        if (to > 1) mark(0, to - 1, true);
    }

    if (!job.windows.empty()) {
        // Runs of parts of the turn within a window that no slice reaches, as wedges.
        const auto inAnyWindow = [&job](float t) {
            return job.inWindow(t - std::floor(t));
        };
        const auto isClear = [&](int k) {
            const Lookup::Runs& runs = job.lookup.parts[size_t(k)];
            return runs.last < runs.first && runs.wrapLast < runs.wrapFirst &&
                   inAnyWindow(static_cast<float>(k) / parts) && inAnyWindow(static_cast<float>(k + 1) / parts);
        };
        const int longest = parts / 4;
        for (int k = 0; k < parts;) {
            if (!isClear(k)) {
                ++k;
                continue;
            }
            int end = k + 1;
            while (end < parts && end - k < longest && isClear(end))
                ++end;
            const double from = 2 * std::numbers::pi * k / parts, to = 2 * std::numbers::pi * end / parts;
            job.clear.push_back({static_cast<float>(std::cos(from)), static_cast<float>(std::sin(from)),
                                  static_cast<float>(-std::cos(to)), static_cast<float>(-std::sin(to))});
            k = end;
        }
    }

}

}  // namespace

std::function<QImage()> start(std::vector<Slice> slices, double d, double ratio, const QSize& pixels,
                              const QPointF& topLeft, const Backdrop& under, const std::vector<Span>& only,
                              const Backdrop& elsewhere) {
    auto job = std::make_shared<Job>();
    ratio = ratio > 0 ? ratio : 1;
    job->width = std::max(0, pixels.width());
    job->height = std::max(0, pixels.height());
    job->image = QImage(job->width, job->height, QImage::Format_ARGB32_Premultiplied);
    job->image.setDevicePixelRatio(ratio);
    if (job->image.isNull()) return [job] { return job->image; };
    // Detached here, before any band writes through its rows.
    job->bits = job->image.bits();
    job->bytesPerLine = job->image.bytesPerLine();

    // Worked out by the first thread to draw (a helper, or the caller when it waits first).
    job->prepare = [job = job.get(), slices = std::move(slices), d, ratio, pixels, topLeft, under, only, elsewhere] {
        prepareJob(*job, slices, d, ratio, pixels, topLeft, under, only, elsewhere);
    };
    // Bands of a few dozen rows: enough of them that threads finishing early take more.
    job->bandRows = std::max(16, job->height / 32);
    job->bandCount = (job->height + job->bandRows - 1) / job->bandRows;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool && !pool->contains(QThread::currentThread())) {
        const int helpers = std::min(job->bandCount, PoolPainting::LayeredPicture::usefulParts());
        if (helpers > 0) {
            job->helpers = helpers - 1;
            pool->start([job] {
                CrashHandler::prepareThread();
                job->drawBands(true);
            });
        }
    }
    return [job] {
        job->drawBands(false);
        const QMutexLocker lock(&job->mutex);
        while (job->done < job->bandCount)
            job->finished.wait(&job->mutex);
        return job->image;
    };
}

}  // namespace OrbitRingRaster
