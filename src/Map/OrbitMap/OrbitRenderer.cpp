#include "Map/OrbitMap/OrbitRenderer.h"

#include "Map/MapPaintColors.h"
#include "Map/MapTexts.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/RollingText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <tuple>
#include <utility>

namespace {

// A lifted slice's shadow: blur radius (points) in its ink colour.
constexpr double kSliceShadowRadius = 8;
// How far the centre's size may shrink to fit the disc.
constexpr double kSizeMinimumScale = 0.6;

double ratioOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// Draws `image` (on whole device pixels) with its top left at `topLeft` in strips of rows, those
// within `bounds`: a copy of fewer rows than the raster painter hands to the pool in pieces is
// drawn inline, so the window's thread copies the picture itself rather than waiting for the
// pool's threads to be scheduled.
void drawInStrips(QPainter& painter, const QPointF& topLeft, const QImage& image, const QRectF& bounds) {
    constexpr int kStripRows = 64;
    const double ratio = image.devicePixelRatio();
    for (int top = 0; top < image.height(); top += kStripRows) {
        const int rows = std::min(kStripRows, image.height() - top);
        const QRectF strip(topLeft + QPointF(0, top / ratio), QSizeF(image.width() / ratio, rows / ratio));
        if (strip.intersects(bounds)) painter.drawImage(strip, image, QRectF(0, top, image.width(), rows));
    }
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The slice look between resting (t = 0) and hovered (t = 1); a spring may overshoot a little.
OrbitSliceLook blend(const OrbitSliceLook& rest, const OrbitSliceLook& hovered, double t) {
    OrbitSliceLook look = rest;
    look.innerBand.opacity = std::clamp(lerp(rest.innerBand.opacity, hovered.innerBand.opacity, t), 0.0, 1.0);
    if (rest.outline.paint.color == hovered.outline.paint.color) {
        look.outline.paint.opacity =
            std::clamp(lerp(rest.outline.paint.opacity, hovered.outline.paint.opacity, t), 0.0, 1.0);
        look.outline.width = std::max(0.0, lerp(rest.outline.width, hovered.outline.width, t));
    }
    look.shadowOpacity = std::clamp(lerp(rest.shadowOpacity, hovered.shadowOpacity, t), 0.0, 1.0);
    look.offset = rest.offset + (hovered.offset - rest.offset) * t;
    return look;
}

QFont titleFont(const OrbitCentreContent& c) {
    return ViewFonts::font(c.titlePointSize, QFont::DemiBold, FontDesign::rounded);
}
QFont sizeFont(const OrbitCentreContent& c) {
    return ViewFonts::font(c.sizePointSize, QFont::Bold, FontDesign::rounded, true);
}
QFont captionFont() {
    return ViewFonts::font(9, QFont::Medium);
}
QFont chevronFont() {
    return ViewFonts::font(9, QFont::Bold);
}

// How the centre's size line takes part in a change: it fades with the other texts, it is left
// out (the leaving texts: the size counts over instead), or it rolls over from a former size.
struct SizeLine {
    enum class Mode { fade, none, roll } mode = Mode::fade;
    const RollingText* rolling = nullptr;
    double now = 0;
};

// The title as it would be drawn at most `width` wide.
QString centreTitle(const OrbitCentreContent& c, double width) {
    return ViewFonts::elidedMiddle(PlainText::forLabel(c.title), titleFont(c), std::min(c.titleMaxWidth, width));
}

// The texts of the centre, stacked under the mascot's place and centred on `centre`, each on the
// width `fit` gives it.
void paintCentreTexts(QPainter& painter, const OrbitCentreContent& c, const OrbitCentreFit& fit,
                      const QPointF& centre, double opacity, const SizeLine& sizeLine = {}) {
    if (opacity <= 0 && sizeLine.mode != SizeLine::Mode::roll) return;
    const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
    const QFontMetricsF sizeMetrics(sizeFont(c));
    const QFontMetricsF captionMetrics(captionFont());
    double y = centre.y() + fit.top;
    if (fit.mascotSize > 0) y += fit.mascotSize + c.spacing;

    const double outerOpacity = painter.opacity();
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const double wide = c.side;
    if (c.showsChevron) {
        const double side = titleMetrics.height();
        SymbolCatalog::paint(painter, QRectF(centre.x() - side / 2, y, side, side),
                             QStringLiteral("chevron.left"), Theme::accent(), QFont::Bold);
    } else {
        painter.setFont(titleFont(c));
        painter.setPen(Theme::ink());
        painter.drawText(QRectF(centre.x() - wide / 2, y, wide, titleMetrics.height()), Qt::AlignCenter,
                         centreTitle(c, fit.widths.at(0)));
    }
    y += titleMetrics.height() + c.spacing;
    if (sizeLine.mode != SizeLine::Mode::none) {
        painter.save();
        if (sizeLine.mode == SizeLine::Mode::roll) painter.setOpacity(outerOpacity);
        // A size wider than the disc's chord where it stands shrinks to fit rather than being cut.
        painter.setFont(ViewFonts::fitted(c.sizeText, sizeFont(c), fit.widths.at(1), kSizeMinimumScale).font);
        painter.setPen(Theme::ink());
        const QRectF line(centre.x() - wide / 2, y, wide, sizeMetrics.height());
        if (sizeLine.mode == SizeLine::Mode::roll)
            sizeLine.rolling->paint(painter, line, Qt::AlignCenter, sizeLine.now);
        else
            painter.drawText(line, Qt::AlignCenter, c.sizeText);
        painter.restore();
    }
    y += sizeMetrics.height() + c.spacing;
    if (!c.caption.isEmpty()) {
        painter.setFont(captionFont());
        // Small text on the disc's soft accent.
        painter.setPen(Theme::readable(MapPaintColors::resolve({c.captionColor, 1}, DiskCategory::files, {}),
                                       Theme::accentSoft().resolved()));
        painter.drawText(QRectF(centre.x() - wide / 2, y, wide, captionMetrics.height()), Qt::AlignCenter,
                         ViewFonts::elided(c.caption, captionFont(), fit.widths.at(2), Qt::ElideRight));
    }
    painter.restore();
}

}  // namespace

QImage OrbitRenderer::render(const OrbitScene& scene, double ratio) {
    const double side = scene.diameter + 2 * kBleed;
    QImage image((QSizeF(side, side) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, scene);
    return image;
}

void OrbitRenderer::paint(QPainter& painter, const OrbitScene& scene, const QRectF& dirty) {
    const auto drawing = use(scene);
    const double side = diameter() + 2 * kBleed;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The kept pictures are copied pixel for pixel, the resting one in parts around a hovered
    // slice's place: a ring whose corner falls between device pixels (an odd point at 1.5) is
    // drawn from the next whole device pixel, so that the copies land on whole pixels. Half a
    // pixel off, every part's edges would come out half covered, and where two parts meet (along
    // the hovered part's top and bottom, across the whole ring) the backdrop would show through
    // as a line.
    const QPointF onWholePixel = Painting::toWholeDevicePixel(painter.deviceTransform()) / ratioOf(painter);
    painter.translate(onWholePixel);
    painter.translate(kBleed, kBleed);
    paintBounds_ = (dirty.isEmpty() ? QRectF(0, 0, side, side) : dirty)
                       .translated(-onWholePixel - QPointF(kBleed, kBleed));
    const bool centre = paintBounds_.intersects(centreReach(scene)) || paintBounds_.intersects(discArea());
    if (centre) {
        // The leaning mascot's picture is drawn on the pool while the slices are.
        painter.save();
        scaleCentre(painter);
        startTiltedMascot(painter.deviceTransform(), ratioOf(painter));
        painter.restore();
    }
    paintSlices(painter);
    // The keyboard's focus ring round the ring, over the slices' outer edge, as every control
    // shows it.
    if (scene.focused) FocusRing::paint(painter, Painting::ellipse(QRectF(0, 0, diameter(), diameter())));
    if (OrbitRules::showsLabels(diameter())) paintLabels(painter);
    if (centre) paintCentre(painter);
    painter.restore();
    // What lies outside this paint was already as it is now.
    painted_ = motionsOf(scene);
}

OrbitRenderer::Motions OrbitRenderer::motionsOf(const OrbitScene& scene) {
    Motions motions;
    motions.valid = true;
    for (const OrbitSceneSlice& slice : scene.slices) {
        if (slice.hover != 0 || slice.presence < 1)
            motions.slices.emplace(std::string(slice.id), std::make_pair(slice.hover, slice.presence));
    }
    for (const OrbitSceneLabel& label : scene.labels) {
        if (label.scale != 1) motions.labels.emplace(std::string(label.id), label.scale);
    }
    const OrbitSceneCentre& centre = scene.centre;
    motions.centre = {centre.scale, centre.tiltX, centre.tiltY, centre.fade};
    return motions;
}

namespace {

// The keys whose values differ between two maps (a key missing from one differs).
template <typename Map>
std::vector<std::string> changedKeys(const Map& a, const Map& b) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : a) {
        const auto other = b.find(key);
        if (other == b.end() || other->second != value) keys.push_back(key);
    }
    for (const auto& [key, value] : b) {
        if (!a.contains(key)) keys.push_back(key);
    }
    return keys;
}

}  // namespace

std::optional<QRegion> OrbitRenderer::changedRegion(const OrbitScene& now) const {
    if (!painted_.valid || now.reveal < 1 || now.sweeping || !now.departing.empty()) return std::nullopt;
    if (layer_.isNull() || !(layerKey_ == restingKey(now, now.devicePixelRatio))) return std::nullopt;
    if (spansMoving(now)) return std::nullopt;
    // What differs from the last frame, and what moves now (a hover just set out has not moved
    // yet, but the frame that follows finds it moved).
    const Motions motions = motionsOf(now);
    std::vector<std::string> slices = changedKeys(motions.slices, painted_.slices);
    for (const OrbitSceneSlice& slice : now.slices) {
        if (slice.hoverMoving || slice.presenceMoving) slices.emplace_back(slice.id);
    }
    std::vector<std::string> labels = changedKeys(motions.labels, painted_.labels);
    for (const OrbitSceneLabel& label : now.labels) {
        if (label.scaleMoving) labels.emplace_back(label.id);
    }
    QRegion changed;
    for (const std::string& id : slices) {
        const auto slice = std::find_if(now.slices.begin(), now.slices.end(),
                                        [&id](const OrbitSceneSlice& slice) { return slice.id == id; });
        if (slice == now.slices.end()) return std::nullopt;
        changed += sliceReach(now, slice->drawn);
    }
    if (OrbitRules::showsLabels(now.diameter)) {
        for (const std::string& id : labels) {
            const auto label = std::find_if(now.labels.begin(), now.labels.end(),
                                            [&id](const OrbitSceneLabel& label) { return label.id == id; });
            if (label != now.labels.end()) changed += labelReach(now, label->item).toAlignedRect();
        }
    }
    if (now.centre.changed || now.centre.moving || motions.centre != painted_.centre)
        changed += centreReach(now).toAlignedRect();
    return changed.translated(static_cast<int>(kBleed), static_cast<int>(kBleed));
}

QRegion OrbitRenderer::sliceReach(const OrbitScene& scene, const OrbitItem& item) {
    // Lifted, a slice moves out by its offset (a little further as its spring overshoots); its
    // outline reaches past its edge, and its shadow, a few points lower, blurs out three
    // standard deviations and a cell of its grid further.
    constexpr double kOvershoot = 1.25;
    constexpr double kShadowReach = 16;
    constexpr double kShadowDrop = 4;
    // Pieces of the turn, so that a large slice does not take in the centre or the far side.
    constexpr double kPiece = 1.0 / 32;
    const double d = scene.diameter;
    const QRectF square(0, 0, d, d);
    const double start = item.start;
    const double end = std::max(item.end, item.start);
    const QPointF lift = lookOf(scene, item, 1, 1.0).offset * kOvershoot;
    const int pieces = std::max(1, static_cast<int>(std::ceil((end - start) / kPiece)));
    QRegion reach;
    for (int i = 0; i < pieces; ++i) {
        const QRectF piece = OrbitSector{start + (end - start) * i / pieces, start + (end - start) * (i + 1) / pieces,
                                         0.52, 1.0}
                                 .bounds(square);
        reach += piece.united(piece.translated(lift))
                     .adjusted(-kShadowReach, -kShadowReach, kShadowReach, kShadowReach + kShadowDrop)
                     .toAlignedRect();
    }
    return reach;
}

QRectF OrbitRenderer::discArea() const {
    // The disc with room for its shadow: three standard deviations of the blur and the offset.
    const double room = 1.5 * kDiscShadow.radius + 1;
    const QRectF bleed(-kBleed, -kBleed, diameter() + 2 * kBleed, diameter() + 2 * kBleed);
    return discRect().adjusted(-room, -room, room, room).translated(kDiscShadow.offset).united(discRect()).intersected(bleed);
}

QRectF OrbitRenderer::centreReach(const OrbitScene& scene) {
    // What of the centre moves while the inputs stay: the column of its mascot and texts, the
    // leaving ones' too, scaled up to past the centre button's hover, with room for the mascot's
    // tilt and a line rolling over. The disc under them and its shadow stay as they are.
    const double d = scene.diameter;
    const QPointF middle(d / 2, d / 2);
    QRectF column;
    const auto add = [&](const OrbitCentreContent& c) {
        double total = QFontMetricsF(c.showsChevron ? chevronFont() : titleFont(c)).height() + c.spacing +
                       QFontMetricsF(sizeFont(c)).height();
        if (c.mascotSize > 0) total += c.mascotSize + c.spacing;
        if (!c.caption.isEmpty()) total += c.spacing + QFontMetricsF(captionFont()).height();
        const double room = 0.25 * c.mascotSize + QFontMetricsF(sizeFont(c)).height() + 2;
        column |= QRectF(middle.x() - c.side / 2, middle.y() - total / 2, c.side, total).adjusted(-room, -room, room, room);
    };
    add(*scene.centre.shown);
    if (scene.centre.leaving) add(*scene.centre.leaving);
    constexpr double kScale = 1.1;
    return QRectF(middle + (column.topLeft() - middle) * kScale, column.size() * kScale);
}

QRectF OrbitRenderer::labelReach(const OrbitScene& scene, const OrbitItem& item) {
    const OrbitEmphasis e = OrbitRules::emphasis(*item.node, *scene.inputs, *scene.focus, scene.hoveredID);
    const OrbitLabelLook look = OrbitRules::labelLook(item, e, scene.diameter, scene.reveal, scene.reduceMotion);
    const double height = QFontMetricsF(labelFont()).height() + 6;
    // Scaled up to past its hover's overshoot, with a pixel for antialiasing.
    constexpr double kScale = 1.15;
    const QSizeF size((look.maxWidth + 2) * kScale + 2, height * kScale + 2);
    return QRectF(look.centre - QPointF(size.width(), size.height()) / 2, size);
}

const OrbitRenderer::Picture& OrbitRenderer::cached(Picture& picture, double ratio, bool flag,
                                                             const QRectF& area, void (OrbitRenderer::*paint)(QPainter&)) {
    const auto key = std::make_tuple(diameter(), ratio, static_cast<int>(Theme::appearance()), flag);
    if (picture.image.isNull() || picture.key != key) {
        // On whole device pixels, so the picture is copied one to one.
        const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect();
        picture.topLeft = QPointF(pixels.topLeft()) / ratio;
        picture.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(Qt::transparent);
        QPainter p(&picture.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-picture.topLeft);
        (this->*paint)(p);
        picture.key = key;
    }
    return picture;
}

const OrbitRenderer::Picture& OrbitRenderer::bandsPicture(double ratio) {
    const double side = diameter() + 2 * kBleed;
    return cached(bands_, ratio, false, QRectF(-kBleed, -kBleed, side, side), &OrbitRenderer::paintBands);
}

void OrbitRenderer::paintBands(QPainter& painter) {
    const double d = diameter();
    const QRectF square(0, 0, d, d);
    const QColor accent = Theme::accent();
    // Circles stroked inside their edge: the circle shrunk by half the width, stroked.
    Painting::strokeInside(painter, Painting::ellipse(square.adjusted(2, 2, -2, -2)),
                           QPen(Painting::withOpacity(accent, 0.1), 1));
    const double inset = 0.105 * d;
    Painting::strokeInside(painter, Painting::ellipse(square.adjusted(inset, inset, -inset, -inset)),
                           QPen(Painting::withOpacity(Theme::accentSoft(), 0.65), 0.16 * d));
}

OrbitSliceLook OrbitRenderer::lookOf(const OrbitScene& scene, const OrbitItem& drawn, double hover, double reveal) {
    OrbitEmphasis e = OrbitRules::emphasis(*drawn.node, *scene.inputs, *scene.focus, std::nullopt);
    const OrbitSliceLook rest = OrbitRules::sliceLook(drawn, e, reveal, scene.reduceMotion);
    if (hover == 0) return rest;
    e.hovered = true;
    return blend(rest, OrbitRules::sliceLook(drawn, e, reveal, scene.reduceMotion), hover);
}

std::optional<OrbitRenderer::Shapes> OrbitRenderer::shapesOf(const OrbitScene& scene, const OrbitItem& drawn,
                                                            double hover, double presence, double reveal,
                                                            bool withBody) {
    const OrbitSliceLook look = lookOf(scene, drawn, hover, reveal);
    const double opacity = look.opacity * std::clamp(presence, 0.0, 1.0);
    if (opacity <= 0 || look.visibleEnd <= drawn.start) return std::nullopt;
    const double d = scene.diameter;
    const DiskCategory category = drawn.node->category;
    return Shapes{look,
                  opacity,
                  withBody ? OrbitSector{drawn.start, look.visibleEnd, 0.52, 1.0}.path(QRectF(0, 0, d, d))
                           : QPainterPath(),
                  drawn.start,
                  Theme::categoryFill(category),
                  Theme::categoryInk(category),
                  MapPaintColors::resolve(look.innerBand, category, {}),
                  MapPaintColors::pen(look.outline, category, scene.inputs->emphasis.spotlightColor)};
}

OrbitRingRaster::Slice OrbitRenderer::sliceOf(const Shapes& shapes) {
    return {shapes.start, shapes.look.visibleEnd, shapes.opacity, shapes.fill, shapes.ink, shapes.innerBand,
            shapes.outline};
}

void OrbitRenderer::paintShapes(QPainter& painter, const Shapes& shapes, const QPainterPath& body,
                                     double d) {
    painter.save();
    painter.translate(shapes.look.offset);
    OrbitRingRaster::paint(painter, sliceOf(shapes), body, d);
    painter.restore();
}

void OrbitRenderer::LiftedPicture::finish() {
    if (drawingBody) body = std::exchange(drawingBody, nullptr)();
    if (drawingBand) band = std::exchange(drawingBand, nullptr)();
    if (drawingSettled) settled = std::exchange(drawingSettled, nullptr)();
}

OrbitRenderer::LiftedPicture* OrbitRenderer::liftedPicture(const std::string& id, const QTransform& device,
                                                                     const Shapes& shapes, double d, double ratio) {
    const OrbitRingRaster::Slice slice = sliceOf(shapes);
    // Fading slices change their opacity every frame; dashed outlines are left to the painter.
    if (id.empty() || shapes.opacity != shapes.look.opacity || !OrbitRingRaster::rasterizes({slice})) return nullptr;
    // The pictures are placed on whole device pixels: so must the painter's origin be.
    const QPointF origin = device.map(QPointF(0, 0));
    if (origin != origin.toPoint()) return nullptr;
    QColor band = shapes.innerBand;
    band.setAlpha(255);
    const LiftedPicture::Key key{shapes.start, shapes.look.visibleEnd, d, ratio,
                                 shapes.fill.rgba(), shapes.ink.rgba(), band.rgba(), shapes.opacity};
    LiftedPicture& kept = lifted_[id];
    if (!(kept.key == key)) {
        kept = LiftedPicture{};
        kept.key = key;
    }
    return &kept;
}

void OrbitRenderer::LiftedPicture::startLayers(const QTransform& device, const Shapes& shapes, double d,
                                                    double ratio) {
    if (!body.isNull() || drawingBody) return;
    const OrbitRingRaster::Slice slice = sliceOf(shapes);
    QColor opaqueBand = shapes.innerBand;
    opaqueBand.setAlpha(255);
    const QPen none(Qt::transparent, 1);
    // The body with its outer band, and the inner band alone: what lies under the outline, laid
    // over each other in the order the slice draws them (the bands do not meet).
    const OrbitRingRaster::Slice bodySlice{slice.start, slice.end, slice.opacity, slice.fill, slice.ink,
                                           Qt::transparent, none};
    const OrbitRingRaster::Slice bandSlice{slice.start, slice.end, slice.opacity, Qt::transparent, Qt::transparent,
                                           opaqueBand, none};
    const auto start = [&](const OrbitRingRaster::Slice& layer, const QRectF& bounds, QPointF& topLeft) {
        // On whole device pixels, with a pixel for antialiasing.
        const QRect pixels = device.mapRect(bounds.adjusted(-1, -1, 1, 1)).toAlignedRect();
        topLeft = device.inverted().map(QPointF(pixels.topLeft()));
        return OrbitRingRaster::start({layer}, d, ratio, pixels.size(), topLeft, {}, {}, {});
    };
    const QRectF square(0, 0, d, d);
    drawingBody = start(bodySlice, shapes.body.boundingRect(), bodyTopLeft);
    const OrbitSector bandSector{slice.start, slice.end, OrbitGeometry::kInnerRatio, OrbitGeometry::kInnerBandRatio};
    drawingBand = start(bandSlice, bandSector.bounds(square), bandTopLeft);
}

OrbitRenderer::MovingPicture OrbitRenderer::startMoving(const QPainter& painter, const std::string& id,
                                                                 const Shapes& shapes, bool settled, double d) {
    // The slice is drawn on a pool thread into a picture of its bounds, then copied in: the raster
    // engine fills inline there, where on this thread it hands each large fill to the pool in
    // pieces and waits for them, dozens of times for a large slice; and this thread draws the
    // picture at rest meanwhile. Drawn over a clear picture and then copied over, the fills come
    // out as if drawn in place.
    const QTransform device = painter.deviceTransform();
    const double ratio = ratioOf(painter);
    if (device.type() > QTransform::TxScale || !qFuzzyCompare(device.m11(), ratio) ||
        !qFuzzyCompare(device.m22(), ratio))
        return {};
    // Its shadow, blurred on the pool meanwhile the first time.
    if (shapes.look.shadowOpacity > 0) Painting::prepareShadow(shapes.body, shapes.ink, kSliceShadowRadius, ratio);
    MovingPicture moving;
    const double margin = shapes.outline.widthF() / 2 + 1;
    const QRectF bounds =
        shapes.body.boundingRect().translated(shapes.look.offset).adjusted(-margin, -margin, margin, margin);
    // On whole device pixels, so the picture is copied one to one.
    const QRect pixels = device.mapRect(bounds).toAlignedRect();
    moving.topLeft = device.inverted().map(QPointF(pixels.topLeft()));
    const OrbitRingRaster::Slice slice = sliceOf(shapes);
    LiftedPicture* kept = liftedPicture(id, device, shapes, d, ratio);
    if (kept && settled) {
        // Held lifted: the whole slice where it rests, as any slice moved by its offset is drawn,
        // kept while it stays.
        const auto key = std::make_tuple(shapes.look.offset.x(), shapes.look.offset.y(), shapes.outline.widthF(),
                                         shapes.outline.color().rgba(), shapes.innerBand.rgba());
        if (!(kept->settledKey == key) || (kept->settled.isNull() && !kept->drawingSettled)) {
            kept->settled = QImage();
            kept->settledKey = key;
            kept->settledTopLeft = moving.topLeft;
            kept->drawingSettled = OrbitRingRaster::start({slice}, d, ratio, pixels.size(),
                                                          moving.topLeft - shapes.look.offset, {}, {}, {});
            // The outline's storage waits for the spring back, drawn anew then anyway.
            kept->outline.clear();
        }
        moving.topLeft = kept->settledTopLeft;
        moving.drawing = [kept] {
            kept->finish();
            return kept->settled;
        };
        return moving;
    }
    if (kept) {
        kept->startLayers(device, shapes, d, ratio);
        moving.lifted = kept;
        moving.offset = QPointF(std::round(shapes.look.offset.x() * ratio), std::round(shapes.look.offset.y() * ratio)) / ratio;
        // The outline alone, the one layer the spring changes, drawn into a picture of its own in
        // bands on the pool as Painting::strokeFast() draws it (a hairline stays a stroke): laid
        // over the kept layers as a picture, it comes out the same in every band of a frame.
        const QRect outlinePixels = device.mapRect(shapes.body.boundingRect().translated(moving.offset).adjusted(
                                                       -margin, -margin, margin, margin))
                                        .toAlignedRect();
        moving.topLeft = device.inverted().map(QPointF(outlinePixels.topLeft()));
        const bool area = shapes.outline.widthF() * ratio > 1;
        const QPainterPath outline = area ? Painting::strokeArea(shapes.body, shapes.outline).translated(moving.offset)
                                          : shapes.body.translated(moving.offset);
        const QPoint origin = device.map(QPointF(0, 0)).toPoint();
        moving.drawing = [kept, outline, area, pen = shapes.outline, outlinePixels, origin, ratio] {
            kept->finish();
            std::vector<QImage>& picture = kept->outline;
            if (picture.empty() || picture.front().size() != outlinePixels.size()) {
                picture = {QImage(outlinePixels.size(), QImage::Format_ARGB32_Premultiplied)};
                picture.front().setDevicePixelRatio(ratio);
            }
            PoolPainting::paintInBands(picture, outlinePixels.topLeft() - origin,
                                       [&](const std::vector<QPainter*>& painters, const QRectF&) {
                                           // Each band fills a path of its own: painter paths share caches.
                                           QPainterPath own;
                                           own.addPath(outline);
                                           own.setFillRule(outline.fillRule());
                                           if (area)
                                               painters[0]->fillPath(own, pen.brush());
                                           else
                                               painters[0]->strokePath(own, pen);
                                       });
            return picture.front();
        };
        return moving;
    }
    if (OrbitRingRaster::rasterizes({slice})) {
        // The slice moved by its offset is the square moved the other way.
        moving.drawing = OrbitRingRaster::start({slice}, d, ratio, pixels.size(), moving.topLeft - shapes.look.offset,
                                                {}, {}, {});
        return moving;
    }
    const QSizeF size = QSizeF(pixels.size()) / ratio;
    // The pool thread draws from its own copy, with its own paths: painter paths share caches.
    auto drawing = PoolPainting::LayeredPicture::start(
        pixels.size(), ratio, {QRectF(QPointF(0, 0), size)},
        [shapes, d, topLeft = moving.topLeft](QPainter& p, int) {
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-topLeft);
            paintShapes(p, shapes, OrbitSector{shapes.start, shapes.look.visibleEnd, 0.52, 1.0}.path(QRectF(0, 0, d, d)),
                        d);
        });
    moving.drawing = [drawing] { return drawing->wait(); };
    return moving;
}

void OrbitRenderer::finishMoving(QPainter& painter, const Shapes& shapes, const MovingPicture& moving,
                                      const QImage& picture, double d, double ratio) {
    const OrbitSliceLook& look = shapes.look;
    if (look.shadowOpacity > 0) {
        painter.save();
        painter.translate(look.offset);
        painter.setOpacity(shapes.opacity);
        Painting::drawShadow(painter, ratio, shapes.body, Painting::withOpacity(shapes.ink, look.shadowOpacity),
                             kSliceShadowRadius, QPointF(0, 4));
        painter.restore();
    }
    if (const LiftedPicture* kept = moving.lifted; kept && !picture.isNull()) {
        if (!kept->body.isNull()) painter.drawImage(kept->bodyTopLeft + moving.offset, kept->body);
        if (!kept->band.isNull() && shapes.innerBand.alpha() > 0) {
            const double opacity = painter.opacity();
            painter.setOpacity(opacity * shapes.innerBand.alphaF());
            painter.drawImage(kept->bandTopLeft + moving.offset, kept->band);
            painter.setOpacity(opacity);
        }
        painter.drawImage(moving.topLeft, picture);
        return;
    }
    if (!picture.isNull())
        painter.drawImage(moving.topLeft, picture);
    else
        paintShapes(painter, shapes, shapes.body, d);
}

std::vector<OrbitRenderer::Shapes> OrbitRenderer::restingShapes() const {
    std::vector<Shapes> result;
    result.reserve(scene().slices.size());
    for (const OrbitSceneSlice& slice : scene().slices) {
        if (auto shapes = shapesOf(scene(), slice.drawn, 0, 1, 1.0, false)) result.push_back(std::move(*shapes));
    }
    return result;
}

OrbitRenderer::LayerKey OrbitRenderer::restingKey(const OrbitScene& scene, double ratio) {
    return LayerKey{scene.diameter, ratio, scene.revision, 1.0, Theme::appearance()};
}

bool OrbitRenderer::spansMoving(const OrbitScene& scene) {
    return std::any_of(scene.slices.begin(), scene.slices.end(),
                       [](const OrbitSceneSlice& slice) { return slice.spanMoving; });
}

std::function<QImage()> OrbitRenderer::startPicture(std::vector<Shapes> shapes, double d, double ratio) {
    std::vector<OrbitRingRaster::Slice> slices;
    slices.reserve(shapes.size());
    for (const Shapes& slice : shapes)
        slices.push_back(sliceOf(slice));
    if (OrbitRingRaster::rasterizes(slices)) return OrbitRingRaster::start(std::move(slices), d, ratio);
    // Dashed outlines, or spans out of order while they move: drawn with the painter.
    const QRectF square(0, 0, d, d);
    // Each slice's place, and its drawing work: a fixed part per slice, one per row it spans
    // and one per sixteen pixels it fills (its fills cost the most, with slivers and outlines).
    constexpr double kRowsPerSlice = 24;
    constexpr double kPixelsPerUnit = 16;
    std::vector<QRectF> places;
    std::vector<double> costs;
    places.reserve(shapes.size());
    costs.reserve(shapes.size());
    for (const Shapes& slice : shapes) {
        const double margin = slice.outline.widthF() / 2 + 1;
        places.push_back(OrbitSector{slice.start, slice.look.visibleEnd, 0.52, 1.0}.bounds(square).adjusted(
            -margin, -margin, margin, margin));
        const double area = (slice.look.visibleEnd - slice.start) * std::numbers::pi *
                            std::pow(OrbitGeometry::ringRadius(square) * ratio, 2) * (1 - 0.52 * 0.52);
        costs.push_back(kRowsPerSlice + places.back().height() * ratio + area / kPixelsPerUnit);
    }
    // Runs of neighbouring slices, each drawn on a thread of its own over the runs before it.
    const std::vector<size_t> ends =
        PoolPainting::LayeredPicture::balancedRuns(costs, PoolPainting::LayeredPicture::usefulParts());
    std::vector<size_t> starts{0};
    std::vector<QRectF> bounds;
    for (const size_t end : ends) {
        QRectF united;
        for (size_t i = starts.back(); i < end; ++i)
            united |= places[i];
        bounds.push_back(united);
        starts.push_back(end);
    }
    auto drawn = std::make_shared<const std::vector<Shapes>>(std::move(shapes));
    const int side = static_cast<int>(std::ceil(d * ratio));
    auto picture = PoolPainting::LayeredPicture::start(
        QSize(side, side), ratio, std::move(bounds), [drawn, starts, d](QPainter& painter, int part) {
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF square(0, 0, d, d);
            for (size_t i = starts[static_cast<size_t>(part)]; i < starts[static_cast<size_t>(part) + 1]; ++i) {
                // Each part builds the paths it draws: painter paths share caches between copies.
                const Shapes& slice = (*drawn)[i];
                paintShapes(painter, slice, OrbitSector{slice.start, slice.look.visibleEnd, 0.52, 1.0}.path(square),
                            d);
            }
        });
    return [picture] { return picture->wait(); };
}

void OrbitRenderer::startRestingPicture(const OrbitScene& scene) {
    // Slices on the move are drawn frame by frame.
    if (spansMoving(scene)) return;
    const auto drawing = use(scene);
    const double ratio = scene.devicePixelRatio;
    pendingKey_ = restingKey(scene, ratio);
    pendingShapes_ = restingShapes();
    pending_ = startPicture(pendingShapes_, diameter(), ratio);
}

OrbitRenderer::ClearedPart OrbitRenderer::clearedPart(const QImage& layer, const Picture* bands,
                                                                const std::vector<QPainterPath>& places) {
    const double ratio = layer.devicePixelRatio();
    // A place is cleared with its outline's room and a pixel for antialiasing.
    constexpr double kClearedOutline = 4.5;
    QRectF bounds;
    for (const QPainterPath& place : places)
        bounds |= place.boundingRect();
    const double margin = kClearedOutline / 2 + 1;
    bounds.adjust(-margin, -margin, margin, margin);
    const QRect rect = QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect() & layer.rect();
    ClearedPart part;
    part.topLeft = QPointF(rect.topLeft()) / ratio;
    part.image = layer.copy(rect);
    part.image.setDevicePixelRatio(ratio);
    {
        QPainter painter(&part.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-part.topLeft);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        for (const QPainterPath& place : places) {
            painter.fillPath(place, Qt::black);
            Painting::strokeFast(painter, place, QPen(Qt::black, kClearedOutline));
        }
    }
    if (bands && !rect.isEmpty()) {
        // The bands under the part, the part over them: as if both were drawn in turn.
        const QPoint offset = ((part.topLeft - bands->topLeft) * ratio).toPoint();
        QImage under = bands->image.copy(QRect(offset, rect.size()));
        under.setDevicePixelRatio(ratio);
        QPainter painter(&under);
        painter.drawImage(QPointF(0, 0), part.image);
        painter.end();
        part.image = std::move(under);
    }
    return part;
}

std::function<OrbitRenderer::ClearedPart()> OrbitRenderer::startClearedPart(
    const QImage& layer, const Picture* bands, const std::vector<QPainterPath>& places, std::vector<Shapes> rest,
    double d, const std::vector<OrbitRingRaster::Span>& spans, const QImage& picture, const QPointF& pictureTopLeft) {
    std::vector<OrbitRingRaster::Slice> slices;
    slices.reserve(rest.size());
    for (const Shapes& slice : rest)
        slices.push_back(sliceOf(slice));
    if (!OrbitRingRaster::rasterizes(slices)) {
        return [layer, bands, places] { return clearedPart(layer, bands, places); };
    }
    const double ratio = layer.devicePixelRatio();
    // The places with their outlines' room and a pixel for antialiasing, as clearedPart() takes.
    QRectF bounds;
    for (const QPainterPath& place : places)
        bounds |= place.boundingRect();
    const double margin = 4.5 / 2 + 1;
    bounds.adjust(-margin, -margin, margin, margin);
    const QRect rect = QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect() & layer.rect();
    auto part = std::make_shared<ClearedPart>();
    part->topLeft = QPointF(rect.topLeft()) / ratio;
    // The slices drawn straight over the bands under the part.
    OrbitRingRaster::Backdrop under;
    if (bands && !rect.isEmpty()) under = {bands->image, ((part->topLeft - bands->topLeft) * ratio).toPoint()};
    // Only the moving slices' places are drawn anew; the rest of the part is as the picture shows it.
    const OrbitRingRaster::Backdrop elsewhere{picture, ((part->topLeft - pictureTopLeft) * ratio).toPoint()};
    auto drawing =
        OrbitRingRaster::start(std::move(slices), d, ratio, rect.size(), part->topLeft, under, spans, elsewhere);
    return [part, drawing] {
        part->image = drawing();
        return *part;
    };
}

std::function<OrbitRenderer::ClearedPart()> OrbitRenderer::startClearing(
    const std::vector<QPainterPath>& places, const std::vector<OrbitRingRaster::Span>& spans, const Picture& bands,
    bool whole, double d) const {
    // The rest as the picture holds it, but for the moving slices (found by their spans).
    std::vector<Shapes> rest;
    rest.reserve(layerShapes_.size());
    for (const Shapes& shapes : layerShapes_) {
        const auto moves = [&shapes](const OrbitRingRaster::Span& span) { return span.start == shapes.start; };
        if (std::find_if(spans.begin(), spans.end(), moves) == spans.end()) rest.push_back(shapes);
    }
    return startClearedPart(layer_, whole ? &bands : nullptr, places, std::move(rest), d, spans,
                            whole ? rest_ : layer_, whole ? bands.topLeft : QPointF(0, 0));
}

void OrbitRenderer::forgetHoverParts() {
    hoverPart_ = nullptr;
}

void OrbitRenderer::startHoverParts(const OrbitScene& scene) {
    hoverPart_ = nullptr;
    if (scene.reveal < 1) return;
    const auto drawing = use(scene);
    const double ratio = scene.devicePixelRatio;
    // Only over the picture at rest a frame would draw around: not while slices grow or shrink
    // (a frame draws them anew) or before the picture and the bands under it are made.
    if (layer_.isNull() || !(layerKey_ == restingKey(scene, ratio))) return;
    const Picture& bands = bandsPicture(ratio);
    if (!(restKey_ == std::make_pair(layerSerial_, bands.key))) return;
    const double d = diameter();
    // The slices the coming frames move: those lifted or springing back, and the one about to
    // lift (at the moment of the change it has not moved yet).
    std::vector<std::string> ids;
    std::vector<QPainterPath> places;
    std::vector<OrbitRingRaster::Span> spans;
    for (const OrbitSceneSlice& slice : scene.slices) {
        if (slice.spanMoving) return;
        if (slice.hover == 0 && slice.hoverTarget == 0 && slice.presence >= 1) continue;
        const OrbitItem& drawn = slice.drawn;
        ids.emplace_back(slice.id);
        spans.push_back({drawn.start, drawn.end});
        if (const auto rest = shapesOf(scene, drawn, 0, 1, 1.0)) places.push_back(rest->body);
        if (slice.hoverTarget > 0) {
            const auto lifted = shapesOf(scene, drawn, 1, slice.presence, scene.reveal);
            if (lifted && lifted->look.shadowOpacity > 0)
                Painting::prepareShadow(lifted->body, lifted->ink, kSliceShadowRadius, ratio);
            // The pictures its spring frames place, as a paint's painter would have them (any
            // origin on whole device pixels places them alike).
            const QTransform device = QTransform::fromScale(ratio, ratio).translate(kBleed, kBleed);
            if (LiftedPicture* kept = lifted ? liftedPicture(std::string(slice.id), device, *lifted, d, ratio) : nullptr)
                kept->startLayers(device, *lifted, d, ratio);
        }
    }
    if (places.empty()) return;
    ClearedPart::Key key{layerSerial_, bands.key, true, std::move(ids)};
    if (cleared_.key == key) return;
    hoverPart_ = startClearing(places, spans, bands, true, d);
    hoverPartKey_ = std::move(key);
}

void OrbitRenderer::drawAround(QPainter& painter, const QImage& image, const QPointF& topLeft,
                                    const ClearedPart& part) {
    const double ratio = image.devicePixelRatio();
    const QRect whole = image.rect();
    const QRect hole = QRect(((part.topLeft - topLeft) * ratio).toPoint(), part.image.size()) & whole;
    const QRect pieces[] = {
        QRect(whole.left(), whole.top(), whole.width(), hole.top() - whole.top()),
        QRect(whole.left(), hole.bottom() + 1, whole.width(), whole.bottom() - hole.bottom()),
        QRect(whole.left(), hole.top(), hole.left() - whole.left(), hole.height()),
        QRect(hole.right() + 1, hole.top(), whole.right() - hole.right(), hole.height()),
    };
    for (const QRect& piece : hole.isEmpty() ? std::span<const QRect>(&whole, 1) : std::span<const QRect>(pieces)) {
        if (piece.isEmpty()) continue;
        painter.drawImage(QRectF(topLeft + QPointF(piece.topLeft()) / ratio, QSizeF(piece.size()) / ratio), image,
                          QRectF(piece));
    }
    painter.drawImage(part.topLeft, part.image);
}

void OrbitRenderer::paintSlices(QPainter& painter) {
    const double reveal = scene().reveal;
    const double d = diameter();
    const double ratio = ratioOf(painter);
    const bool spansMoving = OrbitRenderer::spansMoving(scene());

    // The picture holds the whole ring; while the opening sweep runs it is shown only as far as
    // the sweep has come, so the sweep's frames need no new picture.
    const LayerKey key = restingKey(scene(), ratio);
    if (spansMoving || !(key == layerKey_) || layer_.isNull()) {
        // Slices at rest carry no shadow, so the picture draws nothing from the pixmap cache.
        if (spansMoving || !pending_ || !(pendingKey_ == key)) {
            pendingShapes_ = restingShapes();
            pending_ = startPicture(pendingShapes_, d, ratio);
        }
        layer_ = pending_();
        layerShapes_ = std::move(pendingShapes_);
        ++layerSerial_;
        pending_ = nullptr;
        layerKey_ = spansMoving ? LayerKey{} : key;
    }

    // Slices that move (lifted by hover, fading in or out) are drawn over the picture with their
    // resting places cleared.
    std::vector<Shapes> moving;
    // The identifiers of the slices in `moving` (empty for those leaving), and whether each is
    // held lifted with its spring at rest.
    std::vector<std::string> movingKept;
    std::vector<bool> movingSettled;
    std::vector<std::string> movingIDs;
    std::vector<QPainterPath> places;
    std::vector<OrbitRingRaster::Span> spans;
    for (const OrbitSceneSlice& slice : scene().slices) {
        const double hover = slice.hover;
        const double presence = slice.presence;
        if (hover == 0 && presence >= 1) continue;
        const OrbitItem& drawn = slice.drawn;
        movingIDs.emplace_back(slice.id);
        spans.push_back({drawn.start, drawn.end});
        if (const auto rest = shapesOf(scene(), drawn, 0, 1, 1.0)) places.push_back(rest->body);
        // One held lifted, wholly outside the paint, is not drawn again (its place stays cleared).
        if (!paintBounds_.intersects(sliceReach(scene(), drawn).boundingRect())) continue;
        if (auto shapes = shapesOf(scene(), drawn, hover, presence, reveal)) {
            moving.push_back(std::move(*shapes));
            movingKept.emplace_back(slice.id);
            movingSettled.push_back(hover == 1 && !slice.hoverMoving);
        }
    }
    for (const OrbitSceneSlice& gone : scene().departing) {
        if (auto shapes = shapesOf(scene(), gone.drawn, gone.hover, gone.presence, reveal)) {
            moving.push_back(std::move(*shapes));
            movingKept.emplace_back();
            movingSettled.push_back(false);
        }
    }
    // Kept pictures of slices no longer moving go, but for one or two the pointer may come back
    // to (a large slice's pictures at twice the density take several megabytes).
    constexpr size_t kKeptLifted = 2;
    if (lifted_.size() > kKeptLifted) {
        std::erase_if(lifted_, [&](const auto& entry) {
            return std::find(movingIDs.begin(), movingIDs.end(), entry.first) == movingIDs.end();
        });
    }
    const Picture& bands = bandsPicture(ratio);
    // Once the sweep is done the bands and the slices at rest are drawn as one picture.
    const bool whole = reveal >= 1 && !spansMoving;
    if (whole && !(restKey_ == std::make_pair(layerSerial_, bands.key))) {
        rest_ = bands.image.copy();
        QPainter p(&rest_);
        p.drawImage(-bands.topLeft, layer_);
        p.end();
        restKey_ = std::make_pair(layerSerial_, bands.key);
    }
    ClearedPart::Key clearedKey{layerSerial_, bands.key, whole, std::move(movingIDs)};
    std::function<ClearedPart()> clearing;
    if (!places.empty() && !(cleared_.key == clearedKey)) {
        if (hoverPart_ && hoverPartKey_ == clearedKey)
            clearing = std::exchange(hoverPart_, nullptr);
        else
            clearing = startClearing(places, spans, bands, whole, d);
    }
    std::vector<MovingPicture> pictures;
    pictures.reserve(moving.size());
    for (size_t i = 0; i < moving.size(); ++i)
        pictures.push_back(startMoving(painter, movingKept[i], moving[i], movingSettled[i], d));
    if (clearing) {
        cleared_ = clearing();
        cleared_.key = std::move(clearedKey);
    }
    std::vector<QImage> movingPictures;
    movingPictures.reserve(pictures.size());
    bool allPictured = true;
    for (const MovingPicture& picture : pictures) {
        movingPictures.push_back(picture.drawing ? picture.drawing() : QImage());
        allPictured = allPictured && !movingPictures.back().isNull();
    }
    // The shadows, kept before the bands start: each band's thread would otherwise work out one
    // it misses itself, all of them the same one at once.
    for (const Shapes& shapes : moving) {
        if (shapes.look.shadowOpacity > 0) Painting::keepShadow(shapes.body, shapes.ink, kSliceShadowRadius, ratio);
    }
    if (whole) {
        const auto drawLayer = [&](QPainter& p) {
            if (places.empty())
                p.drawImage(bands.topLeft, rest_);
            else
                drawAround(p, rest_, bands.topLeft, cleared_);
            for (size_t i = 0; i < moving.size(); ++i)
                finishMoving(p, moving[i], pictures[i], movingPictures[i], d, ratio);
        };
        // The shadows read their shapes' bounds on the bands' threads: worked out here first, so
        // that no thread fills in a path's cached bounds while others read them.
        for (const Shapes& shapes : moving)
            shapes.body.boundingRect();
        // Straight into the window's pixels in bands on the pool and this thread: the large
        // copies run inline and side by side, where on this thread each would be handed to the
        // pool in pieces and waited for. The layer is all pictures on whole device pixels, which
        // come out the same however the rows are split.
        if (!allPictured ||
            !PoolPainting::paintOverInBands(painter, QRectF(bands.topLeft, rest_.deviceIndependentSize()),
                                            [&](const std::vector<QPainter*>& painters, const QRectF&) {
                                                drawLayer(*painters[0]);
                                            },
                                            true))
            drawLayer(painter);
        return;
    }
    painter.drawImage(bands.topLeft, bands.image);
    painter.save();
    if (reveal < 1) {
        // The part of the turn the sweep has drawn: from twelve o'clock clockwise.
        QPainterPath wedge;
        wedge.moveTo(d / 2, d / 2);
        wedge.arcTo(QRectF(-d / 2, -d / 2, 2 * d, 2 * d), 90, -360 * reveal);
        wedge.closeSubpath();
        painter.setClipPath(wedge, Qt::IntersectClip);
    }
    if (places.empty())
        painter.drawImage(QPointF(0, 0), layer_);
    else
        drawAround(painter, layer_, QPointF(0, 0), cleared_);
    painter.restore();
    for (size_t i = 0; i < moving.size(); ++i)
        finishMoving(painter, moving[i], pictures[i], movingPictures[i], d, ratio);
}

QFont OrbitRenderer::labelFont() {
    return ViewFonts::font(9, QFont::DemiBold, FontDesign::rounded);
}

void OrbitRenderer::paintLabels(QPainter& painter) {
    const double d = diameter();
    const double reveal = scene().reveal;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const std::vector<OrbitSceneLabel>& labels = scene().labels;
    // Pictures of labels no longer shown (another folder's) go.
    if (labelPictures_.size() > 2 * labels.size() + 16) {
        std::erase_if(labelPictures_, [&labels](const auto& entry) {
            return std::none_of(labels.begin(), labels.end(),
                                [&entry](const OrbitSceneLabel& label) { return label.id == entry.first; });
        });
    }
    for (const OrbitSceneLabel& label : labels) {
        const OrbitItem& item = label.item;
        const std::string id(label.id);
        const OrbitEmphasis e = OrbitRules::emphasis(*item.node, *scene().inputs, *scene().focus, scene().hoveredID);
        const OrbitLabelLook look = OrbitRules::labelLook(item, e, d, reveal, scene().reduceMotion);
        const double opacity = label.revealed * (e.dimmed ? 0.35 : 1.0);
        if (opacity <= 0) continue;
        // A label wholly outside the paint is left as it is, unshaped.
        const QSizeF room(look.maxWidth * 1.15 + 4, metrics.height() * 1.15 + 10);
        if (!paintBounds_.intersects(QRectF(look.centre - QPointF(room.width(), room.height()) / 2, room))) continue;
        LabelPicture& kept = labelPictures_[id];
        const QString source = PlainText::forLabel(MapTexts::name(*item.node));
        if (kept.source != source || kept.maxWidth != look.maxWidth || kept.font != font) {
            kept = LabelPicture{};
            kept.source = source;
            kept.maxWidth = look.maxWidth;
            kept.font = font;
            kept.name = ViewFonts::elidedMiddle(source, font, look.maxWidth - 10);
            kept.width = metrics.horizontalAdvance(kept.name) + 10;
        }
        const QString& name = kept.name;
        const double width = kept.width;
        const double height = metrics.height() + 6;
        const QRectF capsule(look.centre.x() - width / 2, look.centre.y() - height / 2, width, height);
        const QColor inkColour = Theme::categoryInk(item.node->category);
        const double scale = label.scale;
        const QColor surface = Painting::withOpacity(Theme::surface(), 0.82);
        const auto paintLabel = [&](QPainter& p) {
            const QPainterPath shape = Painting::capsule(capsule);
            p.fillPath(shape, surface);
            Painting::strokeInside(p, shape, QPen(Painting::withOpacity(inkColour, 0.16), 1));
            p.setFont(font);
            p.setPen(inkColour);
            p.drawText(capsule, Qt::AlignCenter, name);
        };
        // A label at rest is drawn once into a picture on the same device pixels and copied from
        // then on: its text is shaped and its capsule filled only when it changes. On a device
        // that is not made of pixels (a printer, a recording of the drawing) it is drawn as is.
        const QTransform device = painter.deviceTransform();
        const double ratio = ratioOf(painter);
        const bool pixels = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
        if (pixels && opacity == 1 && scale == 1 && device.type() <= QTransform::TxScale && device.m11() == ratio &&
            device.m22() == ratio) {
            const QRectF exact = device.mapRect(capsule.adjusted(-1, -1, 1, 1));
            const QPoint pixel(static_cast<int>(std::floor(exact.left())), static_cast<int>(std::floor(exact.top())));
            const QPointF fraction = exact.topLeft() - QPointF(pixel);
            const auto key = std::make_tuple(ratio, fraction.x(), fraction.y(), exact.width(), inkColour.rgba(),
                                             surface.rgba(), static_cast<int>(Theme::appearance()));
            if (kept.image.isNull() || kept.key != key) {
                const QSize pixels(static_cast<int>(std::ceil(exact.right())) - pixel.x(),
                                   static_cast<int>(std::ceil(exact.bottom())) - pixel.y());
                kept.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                kept.image.setDevicePixelRatio(ratio);
                kept.image.fill(Qt::transparent);
                QPainter p(&kept.image);
                p.setRenderHint(QPainter::Antialiasing);
                // The picture's painter is scaled by its ratio already.
                p.setTransform(device * QTransform::fromTranslate(-pixel.x(), -pixel.y()) *
                               QTransform::fromScale(1 / ratio, 1 / ratio));
                paintLabel(p);
                p.end();
                kept.key = key;
            }
            painter.drawImage(device.inverted().map(QPointF(pixel)), kept.image);
            continue;
        }
        painter.save();
        painter.setOpacity(opacity);
        painter.translate(look.centre);
        painter.scale(scale, scale);
        painter.translate(-look.centre);
        paintLabel(painter);
        painter.restore();
    }
}

QRectF OrbitRenderer::discRect() const {
    const double d = diameter();
    const double side = d * kCentreDiscRatio;
    return QRectF(d / 2 - side / 2, d / 2 - side / 2, side, side);
}

void OrbitRenderer::paintDisc(QPainter& painter) {
    const double d = diameter();
    const QRectF disc = discRect();
    const QPainterPath discPath = Painting::ellipse(disc);
    Painting::drawShadow(painter, discPath, Painting::withOpacity(Theme::accent(), kDiscShadow.opacity),
                         kDiscShadow.radius, kDiscShadow.offset);
    QRadialGradient gradient(disc.topLeft(), 0.28 * d, disc.topLeft(), 2);
    const double startStop = std::clamp(2 / (0.28 * d), 0.0, 1.0);
    gradient.setColorAt(0, Theme::surface());
    gradient.setColorAt(startStop, Theme::surface());
    gradient.setColorAt(1, Painting::withOpacity(Theme::accentSoft(), 0.76));
    painter.fillPath(discPath, gradient);
    Painting::strokeInside(painter, discPath, QPen(Painting::withOpacity(Theme::border(), 0.75), 1));
}

OrbitCentreFit OrbitRenderer::centreFit(const OrbitCentreContent& c, double diameter) {
    const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
    const QFontMetricsF sizeMetrics(sizeFont(c));
    std::vector<OrbitCentreLine> lines;
    const double titleHeight = titleMetrics.height();
    lines.push_back({c.showsChevron ? titleHeight : titleMetrics.horizontalAdvance(centreTitle(c, c.titleMaxWidth)),
                     titleHeight});
    lines.push_back({sizeMetrics.horizontalAdvance(c.sizeText), sizeMetrics.height()});
    if (!c.caption.isEmpty()) {
        const QFontMetricsF captionMetrics(captionFont());
        lines.push_back({captionMetrics.horizontalAdvance(c.caption), captionMetrics.height()});
    }
    // Inside the disc's one-point border, at the size the centre grows to.
    const double radius = std::max(0.0, (diameter * kCentreDiscRatio / 2 - 1) / OrbitRules::kCentreHoverScale);
    return OrbitRules::fitCentre(radius, c.mascotSize, c.spacing, lines);
}

QRectF OrbitRenderer::mascotSquare() const {
    const OrbitCentreFit fit = centreFit(*scene().centre.shown, diameter());
    if (fit.mascotSize <= 0) return {};
    const double d = diameter();
    return QRectF(d / 2 - fit.mascotSize / 2, d / 2 + fit.top, fit.mascotSize, fit.mascotSize);
}

void OrbitRenderer::scaleCentre(QPainter& painter) const {
    const double d = diameter();
    const double scale = scene().centre.scale;
    painter.translate(d / 2, d / 2);
    painter.scale(scale, scale);
    painter.translate(-d / 2, -d / 2);
}

void OrbitRenderer::startTiltedMascot(const QTransform& device, double ratio) {
    const double tiltX = scene().centre.tiltX;
    const double tiltY = scene().centre.tiltY;
    const QRectF square = mascotSquare();
    if (square.isEmpty() || (tiltX == 0 && tiltY == 0)) return;
    const QImage picture = MascotPainting::tiltedPicture(*scene().centre.mascot, square.width(), ratio);
    const TiltedMascot::Key key{tiltX,        tiltY,        square.x(),   square.y(),   square.width(),
                                device.m11(), device.m22(), device.dx(),  device.dy(),  picture.cacheKey()};
    if (tilted_.key == key && (!tilted_.image.isNull() || tilted_.drawing)) return;
    tilted_ = TiltedMascot{};
    tilted_.key = key;
    if (device.type() > QTransform::TxScale) return;
    // The square leaning, with a pixel for the smoothing, on whole device pixels.
    const QRect pixels = device.mapRect(square.adjusted(-square.width() / 4, -square.height() / 4, square.width() / 4,
                                                        square.height() / 4))
                             .toAlignedRect();
    tilted_.pixel = pixels.topLeft();
    auto drawing = PoolPainting::LayeredPicture::start(
        pixels.size(), ratio, {QRectF(QPointF(0, 0), QSizeF(pixels.size()) / ratio)},
        [picture, square, tiltX, tiltY, ratio,
         onPicture = device * QTransform::fromTranslate(-pixels.left(), -pixels.top())](QPainter& p, int) {
            // The picture's painter is scaled by its ratio already.
            p.setTransform(onPicture * QTransform::fromScale(1 / ratio, 1 / ratio));
            MascotPainting::paintTilted(p, square, tiltX, tiltY, picture);
        });
    tilted_.drawing = [drawing] { return drawing->wait(); };
}

void OrbitRenderer::paintCentre(QPainter& painter) {
    const Picture& disc = cached(disc_, ratioOf(painter), false, discArea(), &OrbitRenderer::paintDisc);
    drawInStrips(painter, disc.topLeft, disc.image, paintBounds_);
    const double d = diameter();
    const QPointF centre(d / 2, d / 2);
    const OrbitSceneCentre& now = scene().centre;
    const double at = now.now;
    const OrbitCentreContent& shown = *now.shown;
    const OrbitCentreFit fit = centreFit(shown, d);
    painter.save();
    scaleCentre(painter);
    if (fit.mascotSize > 0) {
        const double tiltX = now.tiltX;
        const double tiltY = now.tiltY;
        const QRectF square = mascotSquare();
        const double ratio = ratioOf(painter);
        // Leaning, it is drawn from a picture on whole device pixels, kept while the lean, the
        // size and the place stay (the frames of a slice's spring under a still pointer).
        startTiltedMascot(painter.deviceTransform(), ratio);
        if (tilted_.drawing) tilted_.image = std::exchange(tilted_.drawing, nullptr)();
        painter.save();
        painter.resetTransform();
        const QTransform base = painter.deviceTransform();
        const bool kept = !tilted_.image.isNull() && (tiltX != 0 || tiltY != 0) && base.type() <= QTransform::TxScale &&
                          base.m11() == ratio && base.m22() == ratio;
        if (kept) painter.drawImage(base.inverted().map(QPointF(tilted_.pixel)), tilted_.image);
        painter.restore();
        if (!kept) MascotPainting::paintTilted(painter, square, tiltX, tiltY, *now.mascot);
    }
    const double fade = std::clamp(now.fade, 0.0, 1.0);
    if (now.leaving && fade < 1) {
        // Title and caption cross-fade while the size counts over from the former one.
        paintCentreTexts(painter, *now.leaving, centreFit(*now.leaving, d), centre, 1 - fade,
                         {SizeLine::Mode::none, nullptr, at});
        paintCentreTexts(painter, shown, fit, centre, fade, {SizeLine::Mode::roll, now.size, at});
    } else {
        paintCentreTexts(painter, shown, fit, centre, 1.0);
    }
    painter.restore();
}
