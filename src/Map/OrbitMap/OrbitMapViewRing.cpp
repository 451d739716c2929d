#include "Map/OrbitMap/OrbitMapViewParts.h"

#include "ViewKit/Theme.h"
#include "Map/MapPaintColors.h"
#include "Map/MapTexts.h"
#include "Map/OrbitMap/OrbitRingRaster.h"
#include "Map/SearchHighlightedName.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MascotPainting.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/NodeContextMenu.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <span>
#include <tuple>
#include <utility>

using namespace OrbitMapViewParts;

namespace {

// A lifted slice's shadow: blur radius (points) in its ink colour.
constexpr double kSliceShadowRadius = 8;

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

// The texts of the centre, stacked under the mascot's place and centred on `centre`.
void paintCentreTexts(QPainter& painter, const OrbitCentreContent& c, const QPointF& centre,
                      double mascotSize, double opacity, const SizeLine& sizeLine = {}) {
    if (opacity <= 0 && sizeLine.mode != SizeLine::Mode::roll) return;
    const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
    const QFontMetricsF sizeMetrics(sizeFont(c));
    const QFontMetricsF captionMetrics(captionFont());
    double total = titleMetrics.height() + c.spacing + sizeMetrics.height();
    if (mascotSize > 0) total += mascotSize + c.spacing;
    if (!c.caption.isEmpty()) total += c.spacing + captionMetrics.height();
    double y = centre.y() - total / 2;
    if (mascotSize > 0) y += mascotSize + c.spacing;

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
        painter.setPen(ink());
        const QString title =
            ViewFonts::elidedMiddle(PlainText::forLabel(c.title), titleFont(c), c.titleMaxWidth);
        painter.drawText(QRectF(centre.x() - wide / 2, y, wide, titleMetrics.height()), Qt::AlignCenter,
                         title);
    }
    y += titleMetrics.height() + c.spacing;
    if (sizeLine.mode != SizeLine::Mode::none) {
        painter.save();
        if (sizeLine.mode == SizeLine::Mode::roll) painter.setOpacity(outerOpacity);
        painter.setFont(sizeFont(c));
        painter.setPen(ink());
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
        painter.setPen(MapPaintColors::resolve({c.captionColor, 1}, DiskCategory::files, {}));
        painter.drawText(QRectF(centre.x() - wide / 2, y, wide, captionMetrics.height()), Qt::AlignCenter,
                         c.caption);
    }
    painter.restore();
}

}  // namespace

OrbitMapView::Ring::Ring(OrbitMapView& view) : QWidget(&view), view_(view) {
    AccessibleItems::install();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

bool OrbitMapView::Ring::inCircle(const QPointF& squarePoint) const {
    const double r = diameter() / 2;
    return std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= r;
}

bool OrbitMapView::Ring::inCentreButton(const QPointF& squarePoint) const {
    const double r = diameter() / 2;
    return view_.inputs_.canGoBack &&
           std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= diameter() * kCentreDiscRatio / 2;
}

std::vector<AccessibleItem> OrbitMapView::Ring::accessibleItems() const {
    if (!view_.inputs_.canGoBack) return {};
    const double d = diameter();
    const double side = d * kCentreDiscRatio;
    AccessibleItem back;
    back.key = QStringLiteral("back");
    back.role = QAccessible::Button;
    back.rect = QRectF(kBleed + (d - side) / 2, kBleed + (d - side) / 2, side, side);
    back.label = QStringLiteral("Back to parent folder");
    return {back};
}

void OrbitMapView::Ring::activateAccessibleItem(const QString&) {
    if (view_.inputs_.canGoBack) emit view_.backRequested();
}

void OrbitMapView::Ring::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(kBleed, kBleed);
    paintBounds_ = QRectF(event->region().boundingRect()).translated(-kBleed, -kBleed);
    const bool centre = paintBounds_.intersects(centreReach()) || paintBounds_.intersects(discArea());
    if (centre) {
        // The leaning mascot's picture is drawn on the pool while the slices are.
        painter.save();
        scaleCentre(painter);
        startTiltedMascot(painter.deviceTransform(), ratioOf(painter));
        painter.restore();
    }
    paintSlices(painter);
    if (OrbitRules::showsLabels(diameter())) paintLabels(painter);
    if (centre) paintCentre(painter);
    // What lies outside this paint was already as it is now.
    painted_ = motionsNow();
    centreChanged_ = false;
}

OrbitMapView::Ring::Painted OrbitMapView::Ring::motionsNow() const {
    const double at = view_.now();
    Painted now;
    now.valid = true;
    for (const auto& [id, motion] : view_.slices_) {
        const double hover = motion.hover.valueAt(at);
        const double presence = motion.presence.valueAt(at);
        if (hover != 0 || presence < 1) now.slices.emplace(id, std::make_pair(hover, presence));
    }
    for (const auto& [id, motion] : view_.labelMotions_) {
        const double scale = motion.scale.valueAt(at);
        if (scale != 1) now.labels.emplace(id, scale);
    }
    now.centre = {view_.centreScale_.valueAt(at), view_.tiltX_.valueAt(at), view_.tiltY_.valueAt(at),
                  view_.centreFade_.valueAt(at)};
    return now;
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

QRegion OrbitMapView::Ring::changedRegion() const {
    const QRegion whole(rect());
    const double at = view_.now();
    if (!painted_.valid || view_.revealProgress() < 1 ||
        at - view_.sweepStart_ < kSweepDuration + kLabelReveal.duration || !view_.departing_.empty())
        return whole;
    if (layer_.isNull() || !(layerKey_ == restingKey(devicePixelRatioF()))) return whole;
    for (const auto& [id, motion] : view_.slices_) {
        if (motion.start.isAnimating(at) || motion.end.isAnimating(at)) return whole;
    }
    // What differs from the paint, and what moves now (a hover just set out has not moved yet,
    // but the paint that follows finds it moved).
    const Painted now = motionsNow();
    std::vector<std::string> slices = changedKeys(now.slices, painted_.slices);
    for (const auto& [id, motion] : view_.slices_) {
        if (motion.hover.isAnimating(at) || motion.presence.isAnimating(at)) slices.push_back(id);
    }
    std::vector<std::string> labels = changedKeys(now.labels, painted_.labels);
    for (const auto& [id, motion] : view_.labelMotions_) {
        if (motion.scale.isAnimating(at)) labels.push_back(id);
    }
    QRegion changed;
    for (const std::string& id : slices) {
        const OrbitItem* item = orbitItemWithID(view_.items_, id);
        if (!item) return whole;
        changed += sliceReach(*item);
    }
    if (OrbitRules::showsLabels(diameter())) {
        for (const std::string& id : labels) {
            if (const OrbitItem* item = orbitItemWithID(view_.labels_, id)) changed += labelReach(*item).toAlignedRect();
        }
    }
    const bool centreMoves = view_.centreScale_.isAnimating(at) || view_.tiltX_.isAnimating(at) ||
                             view_.tiltY_.isAnimating(at) || view_.centreFade_.isAnimating(at);
    if (centreChanged_ || centreMoves || now.centre != painted_.centre) changed += centreReach().toAlignedRect();
    return changed.translated(static_cast<int>(kBleed), static_cast<int>(kBleed)) & whole;
}

void OrbitMapView::Ring::updateChanged() {
    const QRegion changed = changedRegion();
    if (!changed.isEmpty()) update(changed);
}

QRegion OrbitMapView::Ring::sliceReach(const OrbitItem& item) const {
    // Lifted, a slice moves out by its offset (a little further as its spring overshoots); its
    // outline reaches past its edge, and its shadow, a few points lower, blurs out three
    // standard deviations and a cell of its grid further.
    constexpr double kOvershoot = 1.25;
    constexpr double kShadowReach = 16;
    constexpr double kShadowDrop = 4;
    // Pieces of the turn, so that a large slice does not take in the centre or the far side.
    constexpr double kPiece = 1.0 / 32;
    const double d = diameter();
    const QRectF square(0, 0, d, d);
    const double start = item.start;
    const double end = std::max(item.end, item.start);
    const QPointF lift = lookOf(item, 1, 1.0).offset * kOvershoot;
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

QRectF OrbitMapView::Ring::discArea() const {
    // The disc with room for its shadow: three standard deviations of the blur and the offset.
    const double room = 1.5 * kDiscShadow.radius + 1;
    const QRectF bleed(-kBleed, -kBleed, diameter() + 2 * kBleed, diameter() + 2 * kBleed);
    return discRect().adjusted(-room, -room, room, room).translated(kDiscShadow.offset).united(discRect()).intersected(bleed);
}

QRectF OrbitMapView::Ring::centreReach() const {
    // What of the centre moves while the inputs stay: the column of its mascot and texts, the
    // leaving ones' too, scaled up to past the centre button's hover, with room for the mascot's
    // tilt and a line rolling over. The disc under them and its shadow stay as they are.
    const double d = diameter();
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
    add(view_.centreShown_);
    if (view_.centreLeaving_) add(*view_.centreLeaving_);
    constexpr double kScale = 1.1;
    return QRectF(middle + (column.topLeft() - middle) * kScale, column.size() * kScale);
}

QRectF OrbitMapView::Ring::labelReach(const OrbitItem& item) const {
    const OrbitEmphasis e = OrbitRules::emphasis(*item.node, view_.inputs_, view_.focus_, view_.hover_.hoveredID());
    const OrbitLabelLook look = OrbitRules::labelLook(item, e, diameter(), view_.revealProgress(), view_.reduceMotion());
    const double height = QFontMetricsF(labelFont()).height() + 6;
    // Scaled up to past its hover's overshoot, with a pixel for antialiasing.
    constexpr double kScale = 1.15;
    const QSizeF size((look.maxWidth + 2) * kScale + 2, height * kScale + 2);
    return QRectF(look.centre - QPointF(size.width(), size.height()) / 2, size);
}

void OrbitMapView::Ring::mousePressEvent(QMouseEvent* event) {
    if (!inCircle(toSquare(event->position()))) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) pressTarget_ = view_.ringTarget(toSquare(event->position()));
    event->accept();
}

void OrbitMapView::Ring::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click is a press and a release on the same slice or on the centre: a press on a slice
    // released over the centre neither opens the slice nor goes back.
    const QPointF point = toSquare(event->position());
    const std::optional<std::string> pressed = std::exchange(pressTarget_, std::nullopt);
    if (pressed && pressed == view_.ringTarget(point)) view_.ringClicked(point);
}

void OrbitMapView::Ring::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            view_.ringArrowKey(-1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            view_.ringArrowKey(+1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void OrbitMapView::Ring::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void OrbitMapView::Ring::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void OrbitMapView::Ring::contextMenuEvent(QContextMenuEvent* event) {
    if (view_.ringMenuItems().empty()) return;
    view_.showMenu(view_.hoveredNode(), event->globalPos(), true);
}

bool OrbitMapView::Ring::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF point = toSquare(help->pos());
        if (!inCircle(point)) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QString text =
            inCentreButton(point) ? QStringLiteral("Back to parent folder") : view_.ringToolTip();
        QToolTip::showText(help->globalPos(), PlainText::forToolTip(text), this);
        return true;
    }
    return QWidget::event(event);
}

const OrbitMapView::Ring::Picture& OrbitMapView::Ring::cached(Picture& picture, double ratio, bool flag,
                                                             const QRectF& area, void (Ring::*paint)(QPainter&)) {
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

const OrbitMapView::Ring::Picture& OrbitMapView::Ring::bandsPicture(double ratio) {
    const double side = diameter() + 2 * kBleed;
    return cached(bands_, ratio, view_.ringFocused(), QRectF(-kBleed, -kBleed, side, side), &Ring::paintBands);
}

void OrbitMapView::Ring::paintBands(QPainter& painter) {
    const double d = diameter();
    const QRectF square(0, 0, d, d);
    const QColor accent = Theme::accent();
    // Circles stroked inside their edge: the circle shrunk by half the width, stroked.
    Painting::strokeInside(painter, Painting::ellipse(square.adjusted(2, 2, -2, -2)),
                           QPen(Painting::withOpacity(accent, 0.1), 1));
    if (view_.ringFocused())
        Painting::strokeInside(painter, Painting::ellipse(square.adjusted(1, 1, -1, -1)),
                               QPen(Painting::withOpacity(accent, 0.72), 2));
    const double inset = 0.105 * d;
    Painting::strokeInside(painter, Painting::ellipse(square.adjusted(inset, inset, -inset, -inset)),
                           QPen(Painting::withOpacity(Theme::accentSoft(), 0.65), 0.16 * d));
}

OrbitSliceLook OrbitMapView::Ring::lookOf(const OrbitItem& drawn, double hover, double reveal) const {
    OrbitEmphasis e = OrbitRules::emphasis(*drawn.node, view_.inputs_, view_.focus_, std::nullopt);
    const OrbitSliceLook rest = OrbitRules::sliceLook(drawn, e, reveal, view_.reduceMotion());
    if (hover == 0) return rest;
    e.hovered = true;
    return blend(rest, OrbitRules::sliceLook(drawn, e, reveal, view_.reduceMotion()), hover);
}

std::optional<OrbitMapView::Ring::Shapes> OrbitMapView::Ring::shapesOf(const OrbitItem& drawn, double hover,
                                                                       double presence, double reveal,
                                                                       bool withBody) const {
    const OrbitSliceLook look = lookOf(drawn, hover, reveal);
    const double opacity = look.opacity * std::clamp(presence, 0.0, 1.0);
    if (opacity <= 0 || look.visibleEnd <= drawn.start) return std::nullopt;
    const double d = diameter();
    const DiskCategory category = drawn.node->category;
    return Shapes{look,
                  opacity,
                  withBody ? OrbitSector{drawn.start, look.visibleEnd, 0.52, 1.0}.path(QRectF(0, 0, d, d))
                           : QPainterPath(),
                  drawn.start,
                  Theme::categoryFill(category),
                  Theme::categoryInk(category),
                  MapPaintColors::resolve(look.innerBand, category, {}),
                  MapPaintColors::pen(look.outline, category, view_.inputs_.emphasis.spotlightColor)};
}

OrbitRingRaster::Slice OrbitMapView::Ring::sliceOf(const Shapes& shapes) {
    return {shapes.start, shapes.look.visibleEnd, shapes.opacity, shapes.fill, shapes.ink, shapes.innerBand,
            shapes.outline};
}

void OrbitMapView::Ring::paintShapes(QPainter& painter, const Shapes& shapes, const QPainterPath& body,
                                     double d) {
    painter.save();
    painter.translate(shapes.look.offset);
    OrbitRingRaster::paint(painter, sliceOf(shapes), body, d);
    painter.restore();
}

void OrbitMapView::Ring::LiftedPicture::finish() {
    if (drawingBody) body = std::exchange(drawingBody, nullptr)();
    if (drawingBand) band = std::exchange(drawingBand, nullptr)();
    if (drawingSettled) settled = std::exchange(drawingSettled, nullptr)();
}

OrbitMapView::Ring::LiftedPicture* OrbitMapView::Ring::liftedPicture(const std::string& id, const QTransform& device,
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

void OrbitMapView::Ring::LiftedPicture::startLayers(const QTransform& device, const Shapes& shapes, double d,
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

OrbitMapView::Ring::MovingPicture OrbitMapView::Ring::startMoving(const QPainter& painter, const std::string& id,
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

void OrbitMapView::Ring::finishMoving(QPainter& painter, const Shapes& shapes, const MovingPicture& moving,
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

std::vector<OrbitMapView::Ring::Shapes> OrbitMapView::Ring::restingShapes() const {
    const double at = view_.now();
    std::vector<Shapes> result;
    result.reserve(view_.items_.size());
    for (const OrbitItem& item : view_.items_) {
        const auto found = view_.slices_.find(item.id());
        if (found == view_.slices_.end()) continue;
        const OrbitItem drawn{item.node, found->second.start.valueAt(at), found->second.end.valueAt(at)};
        if (auto shapes = shapesOf(drawn, 0, 1, 1.0, false)) result.push_back(std::move(*shapes));
    }
    return result;
}

OrbitMapView::Ring::LayerKey OrbitMapView::Ring::restingKey(double ratio) const {
    return LayerKey{diameter(), ratio, view_.layerRevision_, 1.0, Theme::appearance()};
}

std::function<QImage()> OrbitMapView::Ring::startPicture(std::vector<Shapes> shapes, double d, double ratio) {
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

void OrbitMapView::Ring::startRestingPicture() {
    if (!isVisible()) return;
    const double at = view_.now();
    for (const auto& [id, motion] : view_.slices_) {
        // Slices on the move are drawn frame by frame.
        if (motion.start.isAnimating(at) || motion.end.isAnimating(at)) return;
    }
    const double ratio = devicePixelRatioF();
    pendingKey_ = restingKey(ratio);
    pendingShapes_ = restingShapes();
    pending_ = startPicture(pendingShapes_, diameter(), ratio);
}

OrbitMapView::Ring::ClearedPart OrbitMapView::Ring::clearedPart(const QImage& layer, const Picture* bands,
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

std::function<OrbitMapView::Ring::ClearedPart()> OrbitMapView::Ring::startClearedPart(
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

std::function<OrbitMapView::Ring::ClearedPart()> OrbitMapView::Ring::startClearing(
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

void OrbitMapView::Ring::startHoverParts() {
    hoverPart_ = nullptr;
    if (!isVisible() || view_.revealProgress() < 1) return;
    const double ratio = devicePixelRatioF();
    const double at = view_.now();
    // Only over the picture at rest a frame would draw around: not while slices grow or shrink
    // (a frame draws them anew) or before the picture and the bands under it are made.
    if (layer_.isNull() || !(layerKey_ == restingKey(ratio))) return;
    const Picture& bands = bandsPicture(ratio);
    if (!(restKey_ == std::make_pair(layerSerial_, bands.key))) return;
    const double d = diameter();
    // The slices the coming frames move: those lifted or springing back, and the one about to
    // lift (at the moment of the change it has not moved yet).
    std::vector<std::string> ids;
    std::vector<QPainterPath> places;
    std::vector<OrbitRingRaster::Span> spans;
    for (const OrbitItem& item : view_.items_) {
        const auto found = view_.slices_.find(item.id());
        if (found == view_.slices_.end()) continue;
        const SliceMotion& motion = found->second;
        if (motion.start.isAnimating(at) || motion.end.isAnimating(at)) return;
        const double hover = motion.hover.valueAt(at);
        const double presence = motion.presence.valueAt(at);
        if (hover == 0 && motion.hover.target() == 0 && presence >= 1) continue;
        const OrbitItem drawn{item.node, motion.start.valueAt(at), motion.end.valueAt(at)};
        ids.push_back(item.id());
        spans.push_back({drawn.start, drawn.end});
        if (const auto rest = shapesOf(drawn, 0, 1, 1.0)) places.push_back(rest->body);
        if (motion.hover.target() > 0) {
            const auto lifted = shapesOf(drawn, 1, presence, view_.revealProgress());
            if (lifted && lifted->look.shadowOpacity > 0)
                Painting::prepareShadow(lifted->body, lifted->ink, kSliceShadowRadius, ratio);
            // The pictures its spring frames place, as a paint's painter would have them (any
            // origin on whole device pixels places them alike).
            const QTransform device = QTransform::fromScale(ratio, ratio).translate(kBleed, kBleed);
            if (LiftedPicture* kept = lifted ? liftedPicture(item.id(), device, *lifted, d, ratio) : nullptr)
                kept->startLayers(device, *lifted, d, ratio);
        }
    }
    if (places.empty()) return;
    ClearedPart::Key key{layerSerial_, bands.key, true, std::move(ids)};
    if (cleared_.key == key) return;
    hoverPart_ = startClearing(places, spans, bands, true, d);
    hoverPartKey_ = std::move(key);
}

void OrbitMapView::Ring::drawAround(QPainter& painter, const QImage& image, const QPointF& topLeft,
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

void OrbitMapView::Ring::paintSlices(QPainter& painter) {
    const double at = view_.now();
    const double reveal = view_.revealProgress();
    const double d = diameter();
    const double ratio = ratioOf(painter);
    bool spansMoving = false;
    std::vector<std::pair<const OrbitItem*, const SliceMotion*>> slices;
    slices.reserve(view_.items_.size());
    for (const OrbitItem& item : view_.items_) {
        const auto found = view_.slices_.find(item.id());
        if (found == view_.slices_.end()) continue;
        slices.emplace_back(&item, &found->second);
        spansMoving = spansMoving || found->second.start.isAnimating(at) || found->second.end.isAnimating(at);
    }
    const auto drawnOf = [at](const OrbitItem& item, const SliceMotion& motion) {
        return OrbitItem{item.node, motion.start.valueAt(at), motion.end.valueAt(at)};
    };

    // The picture holds the whole ring; while the opening sweep runs it is shown only as far as
    // the sweep has come, so the sweep's frames need no new picture.
    const LayerKey key = restingKey(ratio);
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
    for (const auto& [item, motion] : slices) {
        const double hover = motion->hover.valueAt(at);
        const double presence = motion->presence.valueAt(at);
        if (hover == 0 && presence >= 1) continue;
        const OrbitItem drawn = drawnOf(*item, *motion);
        movingIDs.push_back(item->id());
        spans.push_back({drawn.start, drawn.end});
        if (const auto rest = shapesOf(drawn, 0, 1, 1.0)) places.push_back(rest->body);
        // One held lifted, wholly outside the paint, is not drawn again (its place stays cleared).
        if (!paintBounds_.intersects(sliceReach(drawn).boundingRect())) continue;
        if (auto shapes = shapesOf(drawn, hover, presence, reveal)) {
            moving.push_back(std::move(*shapes));
            movingKept.push_back(item->id());
            movingSettled.push_back(hover == 1 && !motion->hover.isAnimating(at));
        }
    }
    for (const SliceMotion& motion : view_.departing_) {
        const OrbitItem drawn{motion.node, motion.start.valueAt(at), motion.end.valueAt(at)};
        if (auto shapes = shapesOf(drawn, motion.hover.valueAt(at), motion.presence.valueAt(at), reveal)) {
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

QFont OrbitMapView::Ring::labelFont() {
    return ViewFonts::font(9, QFont::DemiBold, FontDesign::rounded);
}

void OrbitMapView::Ring::paintLabels(QPainter& painter) {
    const double d = diameter();
    const double at = view_.now();
    const double reveal = view_.revealProgress();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    // Pictures of labels no longer shown (another folder's) go.
    if (labelPictures_.size() > 2 * view_.labels_.size() + 16) {
        std::erase_if(labelPictures_, [this](const auto& entry) { return !orbitItemWithID(view_.labels_, entry.first); });
    }
    for (const OrbitItem& item : view_.labels_) {
        const std::string id = item.id();
        const auto motion = view_.labelMotions_.find(id);
        if (motion == view_.labelMotions_.end()) continue;
        const OrbitEmphasis e =
            OrbitRules::emphasis(*item.node, view_.inputs_, view_.focus_, view_.hover_.hoveredID());
        const OrbitLabelLook look = OrbitRules::labelLook(item, e, d, reveal, view_.reduceMotion());
        const double mid = (item.start + item.end) / 2;
        const double opacity = view_.labelRevealed(mid, at) * (e.dimmed ? 0.35 : 1.0);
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
        const double scale = motion->second.scale.valueAt(at);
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
        // then on: its text is shaped and its capsule filled only when it changes.
        const QTransform device = painter.deviceTransform();
        const double ratio = ratioOf(painter);
        if (opacity == 1 && scale == 1 && device.type() <= QTransform::TxScale && device.m11() == ratio &&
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

QRectF OrbitMapView::Ring::discRect() const {
    const double d = diameter();
    const double side = d * kCentreDiscRatio;
    return QRectF(d / 2 - side / 2, d / 2 - side / 2, side, side);
}

void OrbitMapView::Ring::paintDisc(QPainter& painter) {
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

QRectF OrbitMapView::Ring::mascotSquare() const {
    const OrbitCentreContent& c = view_.centreShown_;
    const double mascot = c.mascotSize;
    if (mascot <= 0) return {};
    const double d = diameter();
    const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
    double total = mascot + c.spacing + titleMetrics.height() + c.spacing + QFontMetricsF(sizeFont(c)).height();
    if (!c.caption.isEmpty()) total += c.spacing + QFontMetricsF(captionFont()).height();
    return QRectF(d / 2 - mascot / 2, d / 2 - total / 2, mascot, mascot);
}

void OrbitMapView::Ring::scaleCentre(QPainter& painter) const {
    const double d = diameter();
    const double scale = view_.centreScale_.valueAt(view_.now());
    painter.translate(d / 2, d / 2);
    painter.scale(scale, scale);
    painter.translate(-d / 2, -d / 2);
}

void OrbitMapView::Ring::startTiltedMascot(const QTransform& device, double ratio) {
    const double at = view_.now();
    const double tiltX = view_.tiltX_.valueAt(at);
    const double tiltY = view_.tiltY_.valueAt(at);
    const QRectF square = mascotSquare();
    if (square.isEmpty() || (tiltX == 0 && tiltY == 0)) return;
    const QImage picture = MascotPainting::tiltedPicture(view_.environment_.mascotArtwork(), square.width(), ratio);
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

void OrbitMapView::Ring::paintCentre(QPainter& painter) {
    const Picture& disc = cached(disc_, ratioOf(painter), false, discArea(), &Ring::paintDisc);
    drawInStrips(painter, disc.topLeft, disc.image, paintBounds_);
    const double d = diameter();
    const QPointF centre(d / 2, d / 2);
    const double at = view_.now();
    const OrbitCentreContent& shown = view_.centreShown_;
    painter.save();
    scaleCentre(painter);
    const double mascot = shown.mascotSize;
    if (mascot > 0) {
        const double tiltX = view_.tiltX_.valueAt(at);
        const double tiltY = view_.tiltY_.valueAt(at);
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
        if (!kept) MascotPainting::paintTilted(painter, square, tiltX, tiltY, view_.environment_.mascotArtwork());
    }
    const double fade = std::clamp(view_.centreFade_.valueAt(at), 0.0, 1.0);
    if (view_.centreLeaving_ && fade < 1) {
        // Title and caption cross-fade while the size counts over from the former one.
        paintCentreTexts(painter, *view_.centreLeaving_, centre, view_.centreLeaving_->mascotSize, 1 - fade,
                         {SizeLine::Mode::none, nullptr, at});
        paintCentreTexts(painter, shown, centre, mascot, fade, {SizeLine::Mode::roll, &view_.centreSize_, at});
    } else {
        paintCentreTexts(painter, shown, centre, mascot, 1.0);
    }
    painter.restore();
}
