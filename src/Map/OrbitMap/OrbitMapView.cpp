#include "Map/OrbitMap/OrbitMapView.h"

#include "App/Theme.h"
#include "Map/MapPaintColors.h"
#include "Map/MapTexts.h"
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
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace {

// Room around the ring's square for a lifted slice, its shadow and the centre disc's shadow.
constexpr double kBleed = 16;
constexpr double kSweepDelay = 0.016;
constexpr double kSweepDuration = 0.28;
constexpr double kCentreDiscRatio = 0.46;
// Slices narrower than this (points along the outer edge) are drawn as fill and outline only.
constexpr double kSliver = 2;

const Animation kSliceSpan = Animation::house(0.28);
const Animation kSliceHover = Animation::springy(0.28, 0.82);
const Animation kSliceInsertion = Animation::house(0.28);
const Animation kLabelReveal = Animation::easeOut(0.17);
const Animation kLabelHover = Animation::springy(0.25, 0.8);
const Animation kCentreButtonHover = Animation::springy(0.28, 0.82);
const Animation kCentreTilt = Animation::springy(0.32, 0.83);
const Animation kCentreFade = Animation::easeOut(0.18);
const Animation kRowMoves = Animation::easeOut(0.22);
const Animation kRingSelectionScroll = Animation::easeOut(0.32);
const Animation kRowHover = Animation::easeOut(0.16);
const Animation kRowSpotlight = Animation::easeOut(0.16);
const Animation kRowSafeMarking = Animation::easeOut(0.2);
const Animation kRowShare = Animation::easeOut(0.28);
const Animation kCalloutEntry = Animation::easeOut(0.25);

QColor ink() {
    return Theme::ink();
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

bool sameTexts(const OrbitCentreContent& a, const OrbitCentreContent& b) {
    return a.showsChevron == b.showsChevron && a.title == b.title && a.sizeText == b.sizeText &&
           a.caption == b.caption && a.compact == b.compact;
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

// The texts of the centre, stacked under the mascot's place and centred on `centre`.
void paintCentreTexts(QPainter& painter, const OrbitCentreContent& c, const QPointF& centre, double mascotSize,
                      double opacity) {
    if (opacity <= 0) return;
    const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
    const QFontMetricsF sizeMetrics(sizeFont(c));
    const QFontMetricsF captionMetrics(captionFont());
    double total = titleMetrics.height() + c.spacing + sizeMetrics.height();
    if (mascotSize > 0) total += mascotSize + c.spacing;
    if (!c.caption.isEmpty()) total += c.spacing + captionMetrics.height();
    double y = centre.y() - total / 2;
    if (mascotSize > 0) y += mascotSize + c.spacing;

    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const double wide = c.side;
    if (c.showsChevron) {
        const double side = titleMetrics.height();
        SymbolCatalog::paint(painter, QRectF(centre.x() - side / 2, y, side, side), QStringLiteral("chevron.left"),
                             Theme::accent(), QFont::Bold);
    } else {
        painter.setFont(titleFont(c));
        painter.setPen(ink());
        const QString title = ViewFonts::elidedMiddle(PlainText::forLabel(c.title), titleFont(c), c.titleMaxWidth);
        painter.drawText(QRectF(centre.x() - wide / 2, y, wide, titleMetrics.height()), Qt::AlignCenter, title);
    }
    y += titleMetrics.height() + c.spacing;
    painter.setFont(sizeFont(c));
    painter.setPen(ink());
    painter.drawText(QRectF(centre.x() - wide / 2, y, wide, sizeMetrics.height()), Qt::AlignCenter, c.sizeText);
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

// ---------------------------------------------------------------------------------------------
// The ring: bands, slices, labels and centre, painted by one widget; hits only in its circle.

class OrbitMapView::Ring final : public QWidget, public AccessibleItemSource {
public:
    explicit Ring(OrbitMapView& view) : QWidget(&view), view_(view) {
        AccessibleItems::install();
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    double diameter() const { return view_.layout_.diameter; }
    QPointF toSquare(const QPointF& widgetPoint) const { return widgetPoint - QPointF(kBleed, kBleed); }
    bool inCircle(const QPointF& squarePoint) const {
        const double r = diameter() / 2;
        return std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= r;
    }
    bool inCentreButton(const QPointF& squarePoint) const {
        const double r = diameter() / 2;
        return view_.inputs_.canGoBack &&
               std::hypot(squarePoint.x() - r, squarePoint.y() - r) <= diameter() * kCentreDiscRatio / 2;
    }

    std::vector<AccessibleItem> accessibleItems() const override {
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
    void activateAccessibleItem(const QString&) override {
        if (view_.inputs_.canGoBack) emit view_.backRequested();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(kBleed, kBleed);
        drawCached(painter, bands_, view_.ringFocused(), &Ring::paintBands);
        paintSlices(painter);
        if (OrbitRules::showsLabels(diameter())) paintLabels(painter);
        paintCentre(painter);
    }

    void mouseMoveEvent(QMouseEvent* event) override { view_.ringPointerAt(toSquare(event->position())); }
    void leaveEvent(QEvent*) override { view_.ringPointerGone(); }

    void mousePressEvent(QMouseEvent* event) override {
        if (!inCircle(toSquare(event->position()))) {
            event->ignore();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        view_.ringClicked(toSquare(event->position()));
    }

    void keyPressEvent(QKeyEvent* event) override {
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
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (view_.ringMenuItems().empty()) return;
        view_.showMenu(view_.hoveredNode(), event->globalPos(), true);
    }

    bool event(QEvent* event) override {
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

private:
    // A layer that changes only with the ring's size, the pixel ratio, the appearance and one
    // more flag, kept as a picture of the square with its bleed.
    struct Picture {
        QImage image;
        std::tuple<double, double, int, bool> key;
    };
    void drawCached(QPainter& painter, Picture& picture, bool flag, void (Ring::*paint)(QPainter&)) {
        const double d = diameter();
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const auto key = std::make_tuple(d, ratio, static_cast<int>(Theme::appearance()), flag);
        const double side = d + 2 * kBleed;
        if (picture.image.isNull() || picture.key != key) {
            const int pixels = static_cast<int>(std::ceil(side * ratio));
            picture.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            picture.image.setDevicePixelRatio(ratio);
            picture.image.fill(Qt::transparent);
            QPainter p(&picture.image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(kBleed, kBleed);
            (this->*paint)(p);
            picture.key = key;
        }
        painter.drawImage(QRectF(-kBleed, -kBleed, side, side), picture.image);
    }

    void paintBands(QPainter& painter) {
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

    // The slices at rest are kept as one picture, drawn again only when what they show changes
    // (inputs, size, appearance, the opening sweep, slices growing or shrinking). A pointer move
    // then costs a copy of that picture with the moving slices' places cleared, and the moving
    // slices (lifted by hover, fading in or out) drawn over it.
    struct Shapes {
        DiskCategory category = DiskCategory::files;
        OrbitSliceLook look;
        double opacity = 1;
        QPainterPath body;
        double start = 0;
    };

    OrbitSliceLook lookOf(const OrbitItem& drawn, double hover, double reveal) const {
        OrbitEmphasis e = OrbitRules::emphasis(*drawn.node, view_.inputs_, view_.focus_, std::nullopt);
        const OrbitSliceLook rest = OrbitRules::sliceLook(drawn, e, reveal, view_.reduceMotion());
        if (hover == 0) return rest;
        e.hovered = true;
        return blend(rest, OrbitRules::sliceLook(drawn, e, reveal, view_.reduceMotion()), hover);
    }

    std::optional<Shapes> shapesOf(const OrbitItem& drawn, double hover, double presence, double reveal) const {
        const OrbitSliceLook look = lookOf(drawn, hover, reveal);
        const double opacity = look.opacity * std::clamp(presence, 0.0, 1.0);
        if (opacity <= 0 || look.visibleEnd <= drawn.start) return std::nullopt;
        const double d = diameter();
        return Shapes{drawn.node->category, look, opacity,
                      OrbitSector{drawn.start, look.visibleEnd, 0.52, 1.0}.path(QRectF(0, 0, d, d)), drawn.start};
    }

    void paintShapes(QPainter& painter, const Shapes& shapes) const {
        const double d = diameter();
        const QRectF square(0, 0, d, d);
        const OrbitSliceLook& look = shapes.look;
        const QColor fill = Theme::categoryFill(shapes.category);
        const QColor inkColour = Theme::categoryInk(shapes.category);
        painter.save();
        painter.translate(look.offset);
        painter.setOpacity(shapes.opacity);
        if (look.shadowOpacity > 0)
            Painting::drawShadow(painter, shapes.body, Painting::withOpacity(inkColour, look.shadowOpacity), 8,
                                 QPointF(0, 4));
        // A sliver a couple of points wide is all outline: its shading and bands would not show.
        const double width = 2 * std::numbers::pi * OrbitGeometry::ringRadius(square) * (look.visibleEnd - shapes.start);
        if (width < kSliver) {
            painter.fillPath(shapes.body, fill);
        } else {
            // The category's fill as a gentle top-to-bottom gradient across the ring.
            QLinearGradient gradient(0, 0, 0, d);
            gradient.setColorAt(0, fill.lighter(106));
            gradient.setColorAt(1, fill.darker(106));
            painter.fillPath(shapes.body, gradient);
            painter.fillPath(OrbitSector{shapes.start, look.visibleEnd, 0.52, 0.56}.path(square),
                             MapPaintColors::resolve(look.innerBand, shapes.category, {}));
            painter.fillPath(OrbitSector{shapes.start, look.visibleEnd, 0.97, 1.0}.path(square),
                             Painting::withOpacity(inkColour, 0.09));
        }
        painter.strokePath(shapes.body, MapPaintColors::pen(look.outline, shapes.category,
                                                            view_.inputs_.emphasis.spotlightColor));
        painter.restore();
    }

    struct LayerKey {
        double diameter = 0;
        double ratio = 0;
        quint64 revision = 0;
        double reveal = -1;
        Appearance appearance = Appearance::light;
        bool operator==(const LayerKey&) const = default;
    };

    void paintSlices(QPainter& painter) {
        const double at = view_.now();
        const double reveal = view_.revealProgress();
        const double d = diameter();
        const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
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

        const LayerKey key{d, ratio, view_.layerRevision_, reveal, Theme::appearance()};
        if (spansMoving || !(key == layerKey_) || layer_.isNull()) {
            layer_ = QImage(QSize(static_cast<int>(std::ceil(d * ratio)), static_cast<int>(std::ceil(d * ratio))),
                            QImage::Format_ARGB32_Premultiplied);
            layer_.setDevicePixelRatio(ratio);
            layer_.fill(Qt::transparent);
            QPainter lp(&layer_);
            lp.setRenderHint(QPainter::Antialiasing);
            for (const auto& [item, motion] : slices) {
                if (const auto shapes = shapesOf(drawnOf(*item, *motion), 0, 1, reveal)) paintShapes(lp, *shapes);
            }
            layerKey_ = spansMoving ? LayerKey{} : key;
        }

        // Slices that move: their resting place is cleared from a copy of the picture.
        std::vector<Shapes> moving;
        std::vector<QPainterPath> places;
        for (const auto& [item, motion] : slices) {
            const double hover = motion->hover.valueAt(at);
            const double presence = motion->presence.valueAt(at);
            if (hover == 0 && presence >= 1) continue;
            const OrbitItem drawn = drawnOf(*item, *motion);
            if (const auto rest = shapesOf(drawn, 0, 1, reveal)) places.push_back(rest->body);
            if (auto shapes = shapesOf(drawn, hover, presence, reveal)) moving.push_back(std::move(*shapes));
        }
        if (places.empty()) {
            painter.drawImage(QRectF(0, 0, d, d), layer_);
        } else {
            QImage frame = layer_.copy();
            QPainter fp(&frame);
            fp.setRenderHint(QPainter::Antialiasing);
            fp.setCompositionMode(QPainter::CompositionMode_Clear);
            for (const QPainterPath& place : places) {
                fp.fillPath(place, Qt::black);
                fp.strokePath(place, QPen(Qt::black, 4.5));
            }
            fp.end();
            painter.drawImage(QRectF(0, 0, d, d), frame);
        }
        for (const SliceMotion& motion : view_.departing_) {
            const OrbitItem drawn{motion.node, motion.start.valueAt(at), motion.end.valueAt(at)};
            if (auto shapes = shapesOf(drawn, motion.hover.valueAt(at), motion.presence.valueAt(at), reveal))
                moving.push_back(std::move(*shapes));
        }
        for (const Shapes& shapes : moving)
            paintShapes(painter, shapes);
    }

    QImage layer_;
    LayerKey layerKey_;
    Picture bands_;
    Picture disc_;

    void paintLabels(QPainter& painter) {
        const double d = diameter();
        const double at = view_.now();
        const double reveal = view_.revealProgress();
        const QFont font = ViewFonts::font(9, QFont::DemiBold, FontDesign::rounded);
        const QFontMetricsF metrics(font);
        for (const OrbitItem& item : view_.labels_) {
            const std::string id = item.id();
            const auto motion = view_.labelMotions_.find(id);
            if (motion == view_.labelMotions_.end()) continue;
            const OrbitEmphasis e = OrbitRules::emphasis(*item.node, view_.inputs_, view_.focus_, view_.hover_.hoveredID());
            const OrbitLabelLook look = OrbitRules::labelLook(item, e, d, reveal, view_.reduceMotion());
            const double mid = (item.start + item.end) / 2;
            const double opacity = view_.labelRevealed(mid, at) * (e.dimmed ? 0.35 : 1.0);
            if (opacity <= 0) continue;
            const QString name = ViewFonts::elidedMiddle(PlainText::forLabel(MapTexts::name(*item.node)), font,
                                                         look.maxWidth - 10);
            const double width = metrics.horizontalAdvance(name) + 10;
            const double height = metrics.height() + 6;
            const QRectF capsule(look.centre.x() - width / 2, look.centre.y() - height / 2, width, height);
            const QColor inkColour = Theme::categoryInk(item.node->category);
            const double scale = motion->second.scale.valueAt(at);

            painter.save();
            painter.setOpacity(opacity);
            painter.translate(look.centre);
            painter.scale(scale, scale);
            painter.translate(-look.centre);
            const QPainterPath shape = Painting::capsule(capsule);
            painter.fillPath(shape, Painting::withOpacity(Theme::surface(), 0.82));
            Painting::strokeInside(painter, shape, QPen(Painting::withOpacity(inkColour, 0.16), 1));
            painter.setFont(font);
            painter.setPen(inkColour);
            painter.drawText(capsule, Qt::AlignCenter, name);
            painter.restore();
        }
    }

    void paintDisc(QPainter& painter) {
        const double d = diameter();
        const double side = d * kCentreDiscRatio;
        const QRectF disc(d / 2 - side / 2, d / 2 - side / 2, side, side);
        const QPainterPath discPath = Painting::ellipse(disc);
        Painting::drawShadow(painter, discPath, Painting::withOpacity(Theme::accent(), 0.12), 14, QPointF(0, 5));
        QRadialGradient gradient(disc.topLeft(), 0.28 * d, disc.topLeft(), 2);
        const double startStop = std::clamp(2 / (0.28 * d), 0.0, 1.0);
        gradient.setColorAt(0, Theme::surface());
        gradient.setColorAt(startStop, Theme::surface());
        gradient.setColorAt(1, Painting::withOpacity(Theme::accentSoft(), 0.76));
        painter.fillPath(discPath, gradient);
        Painting::strokeInside(painter, discPath, QPen(Painting::withOpacity(Theme::border(), 0.75), 1));
    }

    void paintCentre(QPainter& painter) {
        drawCached(painter, disc_, false, &Ring::paintDisc);
        const double d = diameter();
        const QPointF centre(d / 2, d / 2);
        const double at = view_.now();
        const OrbitCentreContent& shown = view_.centreShown_;
        const double scale = view_.centreScale_.valueAt(at);
        painter.save();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        double mascot = shown.mascotSize;
        if (mascot > 0) {
            const double tiltX = view_.tiltX_.valueAt(at);
            const double tiltY = view_.tiltY_.valueAt(at);
            const OrbitCentreContent& c = shown;
            const QFontMetricsF titleMetrics(c.showsChevron ? chevronFont() : titleFont(c));
            double total = mascot + c.spacing + titleMetrics.height() + c.spacing +
                           QFontMetricsF(sizeFont(c)).height();
            if (!c.caption.isEmpty()) total += c.spacing + QFontMetricsF(captionFont()).height();
            const QRectF square(centre.x() - mascot / 2, centre.y() - total / 2, mascot, mascot);
            MascotPainting::paintTilted(painter, square, tiltX, tiltY, view_.environment_.mascotArtwork());
        }
        const double fade = std::clamp(view_.centreFade_.valueAt(at), 0.0, 1.0);
        if (view_.centreLeaving_ && fade < 1)
            paintCentreTexts(painter, *view_.centreLeaving_, centre, view_.centreLeaving_->mascotSize, 1 - fade);
        paintCentreTexts(painter, shown, centre, mascot, view_.centreLeaving_ ? fade : 1.0);
        painter.restore();
    }

    OrbitMapView& view_;
};

// ---------------------------------------------------------------------------------------------
// One side-list row, painted.

class OrbitMapView::RowDelegate final : public PaintedRowDelegate {
public:
    static constexpr int kExploreRegion = 1;
    static constexpr double kPadding = 8;

    explicit RowDelegate(OrbitMapView& view) : view_(view) {}

    const OrbitItem& item(int index) const { return view_.listed_[static_cast<size_t>(index)]; }
    OrbitRowLook look(int index) const {
        return OrbitRules::rowLook(item(index), view_.inputs_, view_.focus_, view_.hover_.hoveredID());
    }
    static QRectF chevronRect(const QRectF& row) {
        return {row.right() - kPadding - 20, row.center().y() - 14, 20, 28};
    }

    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState& state) override;

    int regionAt(int index, const QPointF& point, const QSizeF& size) const override {
        const QRectF row(QPointF(0, 0), size);
        if (MapTexts::isExplorable(*item(index).node) && chevronRect(row).contains(point)) return kExploreRegion;
        return kBodyRegion;
    }
    bool isRegionEnabled(int index, int region) const override {
        const OrbitRowLook row = look(index);
        return region == kExploreRegion ? !view_.inputs_.isScanning : row.canOpen;
    }
    QString toolTip(int index, int region) const override {
        if (region == kExploreRegion) return look(index).exploreToolTip;
        return MapTexts::path(*item(index).node);
    }
    bool isAnimating() const override {
        const double at = view_.now();
        return std::any_of(view_.rowHover_.begin(), view_.rowHover_.end(),
                           [at](const auto& entry) { return entry.second.isAnimating(at); }) ||
               std::any_of(view_.rowMotions_.begin(), view_.rowMotions_.end(), [at](const auto& entry) {
                   return entry.second.share.isAnimating(at) || entry.second.marking.isAnimating(at);
               });
    }
    // How far a row's hover tint has faded in, 0 to 1.
    double hoverTint(const std::string& id) const {
        const auto found = view_.rowHover_.find(id);
        return found == view_.rowHover_.end() ? 0.0 : std::clamp(found->second.valueAt(view_.now()), 0.0, 1.0);
    }
    AccessibleItem accessibleItem(int index) const override {
        const OrbitRowLook row = look(index);
        AccessibleItem a;
        a.label = row.accessibilityLabel;
        a.disabled = !row.canOpen;
        a.selected = row.emphasis.inspected;
        return a;
    }

private:
    OrbitMapView& view_;
};

void OrbitMapView::RowDelegate::paintRow(QPainter& painter, int index, const QRectF& rect,
                                         const PaintedRowState& state) {
    const DiskNode& node = *item(index).node;
    OrbitRowLook row = look(index);
    const QColor spotlight = view_.inputs_.emphasis.spotlightColor;
    const QPainterPath shape = Painting::roundedRect(rect, 8);
    const std::string id = item(index).id();
    // The hover tint (on a row with no stronger emphasis) fades in and out.
    const bool plain = !row.highlighted && !row.emphasis.spotlit && !row.emphasis.safe;
    if (plain) row.background = {MapColor::categoryFill, 0.48 * hoverTint(id)};
    const auto motion = view_.rowMotions_.find(id);
    double marking = 1;
    if (motion != view_.rowMotions_.end()) {
        const double at = view_.now();
        row.share = std::clamp(motion->second.share.valueAt(at), 0.0, 1.0);
        marking = std::clamp(motion->second.marking.valueAt(at), 0.0, 1.0);
    }
    const auto paintTint = [&](const MapPaint& background, const MapStroke& border, double opacity) {
        if (opacity <= 0) return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.fillPath(shape, MapPaintColors::resolve(background, node.category, spotlight));
        if (border.paint.color != MapColor::clear)
            Painting::strokeInside(painter, shape,
                                   QPen(MapPaintColors::resolve(border.paint, node.category, spotlight), border.width));
        painter.restore();
    };
    // A spotlight or safe marking that just came or went fades over from the row's former look.
    if (marking < 1) paintTint(motion->second.fromBackground, motion->second.fromBorder, 1 - marking);
    paintTint(row.background, row.border, marking);

    const QColor foreground = Painting::withOpacity(ink(), row.foregroundOpacity);
    double left = rect.left() + kPadding;
    double right = rect.right() - kPadding;
    if (row.explorable) {
        const QRectF chevron = chevronRect(rect);
        QColor colour = view_.inputs_.isScanning ? Painting::withOpacity(Theme::secondary(), 0.5) : foreground;
        if (state.pressedRegion == kExploreRegion) colour = Painting::withOpacity(colour, 0.6);
        const double glyph = 12;
        SymbolCatalog::paint(painter,
                             QRectF(chevron.center().x() - glyph / 2, chevron.center().y() - glyph / 2, glyph, glyph),
                             QStringLiteral("chevron.right"), colour, QFont::DemiBold);
        right = chevron.left() - 4;
    }
    if (!row.canOpen) painter.setOpacity(painter.opacity() * 0.55);
    else if (state.pressedRegion == kBodyRegion) painter.setOpacity(painter.opacity() * 0.7);

    // Swatch: the category disc, the track and the share arc from twelve o'clock.
    const QPointF swatch(left + 9.5, rect.center().y());
    const QPainterPath disc = Painting::circle(swatch, 5.5);
    painter.fillPath(disc, QColor(Theme::categoryFill(node.category)));
    Painting::strokeInside(painter, disc, QPen(Painting::withOpacity(Theme::categoryInk(node.category), 0.48), 1));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Painting::withOpacity(Theme::border(), 0.75), 2));
    painter.drawEllipse(swatch, 9.5, 9.5);
    if (row.share > 0) {
        QPen arc(Painting::withOpacity(Theme::categoryInk(node.category), row.shareArcOpacity), 2);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        painter.drawArc(QRectF(swatch.x() - 9.5, swatch.y() - 9.5, 19, 19), 90 * 16,
                        -static_cast<int>(std::lround(row.share * 360 * 16)));
    }
    left += 19 + 8;

    // Size at its ideal width; the name gives way first.
    const QFont sizeFont = ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded, true);
    const double sizeWidth = QFontMetricsF(sizeFont).horizontalAdvance(row.sizeText);
    painter.setFont(sizeFont);
    painter.setPen(foreground);
    painter.drawText(QRectF(right - sizeWidth, rect.top(), sizeWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                     row.sizeText);
    right -= sizeWidth + 4;

    const QFont nameFont = ViewFonts::font(11, QFont::DemiBold);
    const QFont detailFont = ViewFonts::font(9, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    const double width = std::max(0.0, right - left);
    const double top = rect.center().y() - (nameMetrics.height() + 2 + detailMetrics.height()) / 2;
    painter.setFont(nameFont);
    const std::vector<HighlightRun> runs =
        SearchHighlightedName::runs(MapTexts::name(node), view_.inputs_.searchText);
    const auto [text, matched] = OrbitMapView::highlightedLine(runs, nameFont, width);
    double x = left;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && matched[static_cast<size_t>(end)] == matched[static_cast<size_t>(start)]) ++end;
        const QString part = text.mid(start, end - start);
        painter.setPen(matched[static_cast<size_t>(start)] ? QColor(Theme::accent()) : foreground);
        painter.drawText(QPointF(x, top + nameMetrics.ascent()), part);
        x += nameMetrics.horizontalAdvance(part);
        start = end;
    }
    painter.setFont(detailFont);
    painter.setPen(QColor(Theme::secondary()));
    painter.drawText(QPointF(left, top + nameMetrics.height() + 2 + detailMetrics.ascent()),
                     detailMetrics.elidedText(row.detail, Qt::ElideRight, width));
}

// ---------------------------------------------------------------------------------------------
// The side list: header, hint, callout, note and the rows.

class OrbitMapView::ItemList final : public QWidget {
public:
    ItemList(OrbitMapView& view, PaintedRowDelegate& delegate)
        : QWidget(&view), view_(view), rows_(new PaintedRowList(delegate, view.environment_, this)) {
        rows_->setRowHeight(40);
        rows_->setRowSpacing(4);
        rows_->setFocusPolicy(Qt::NoFocus);
        driver_ = new AnimationDriver(this, [this] { return calloutEntry_.isAnimating(view_.now()); });
    }

    PaintedRowList* rows() const { return rows_; }

    void relayout() {
        const OrbitListTexts texts = OrbitRules::listTexts(view_.inputs_, view_.focus_, view_.items_.size());
        texts_ = texts;
        const double w = width();
        double y = kTop;
        header_ = QRectF(0, y, w, std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(countFont()).height()));
        y = header_.bottom() + kSpacing;
        const QRectF hintBounds = QFontMetricsF(hintFont()).boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, texts.hint);
        hint_ = QRectF(0, y, w, hintBounds.height());
        y = hint_.bottom() + kSpacing;
        if (texts.showsCleanupCallout && callout_.isNull()) {
            // It enters with a fade, and grows from 0.96 unless motion is reduced.
            calloutEntry_.jumpTo(0);
            calloutEntry_.setTarget(1, view_.motion(kCalloutEntry), view_.now());
            driver_->refresh();
        }
        if (texts.showsCleanupCallout) {
            const double textWidth = std::max(1.0, w - 18 - kCalloutIcon - 6);
            const QRectF textBounds = QFontMetricsF(calloutFont()).boundingRect(
                QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, QStringLiteral("Choose a safe recommendation to focus the orbit"));
            callout_ = QRectF(0, y, w, std::max(textBounds.height(), kCalloutIcon) + 18);
            y = callout_.bottom() + kSpacing;
        } else {
            callout_ = QRectF();
        }
        if (texts.showsNoMatchNote) {
            note_ = QRectF(0, y + 8, w, QFontMetricsF(noteFont()).height());
            y = note_.bottom() + kSpacing;
        } else {
            note_ = QRectF();
        }
        rows_->setGeometry(0, static_cast<int>(std::round(y)), width(),
                           std::max(0, static_cast<int>(std::round(height() - kBottom - y))));
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(titleFont());
        painter.setPen(ink());
        painter.drawText(header_, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orbit map"));
        painter.setFont(countFont());
        painter.setPen(QColor(Theme::secondary()));
        painter.drawText(header_, Qt::AlignRight | Qt::AlignVCenter, texts_.count);
        painter.setFont(hintFont());
        painter.drawText(hint_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, texts_.hint);
        if (!callout_.isNull()) {
            const double entry = std::clamp(calloutEntry_.valueAt(view_.now()), 0.0, 1.0);
            painter.save();
            painter.setOpacity(entry);
            if (!view_.reduceMotion()) {
                const double scale = 0.96 + 0.04 * entry;
                painter.translate(callout_.center());
                painter.scale(scale, scale);
                painter.translate(-callout_.center());
            }
            const QColor reclaim = Theme::reclaim();
            painter.fillPath(Painting::roundedRect(callout_, 8), Painting::withOpacity(reclaim, 0.09));
            const QRectF inner = callout_.adjusted(9, 9, -9, -9);
            SymbolCatalog::paint(painter, QRectF(inner.left(), inner.top(), kCalloutIcon, kCalloutIcon),
                                 QStringLiteral("sparkles"), reclaim, QFont::Medium);
            painter.setFont(calloutFont());
            painter.setPen(reclaim);
            painter.drawText(inner.adjusted(kCalloutIcon + 6, 0, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("Choose a safe recommendation to focus the orbit"));
            painter.restore();
        }
        if (!note_.isNull()) {
            painter.setFont(noteFont());
            painter.setPen(QColor(Theme::secondary()));
            painter.drawText(note_, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("No measured names match this search."));
        }
    }

private:
    static constexpr double kTop = 15;
    static constexpr double kBottom = 15;
    static constexpr double kSpacing = 9;
    static constexpr double kCalloutIcon = 12;
    static QFont titleFont() { return ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded); }
    static QFont countFont() { return ViewFonts::font(10, QFont::Medium); }
    static QFont hintFont() { return ViewFonts::font(10, QFont::Normal); }
    static QFont calloutFont() { return ViewFonts::font(10, QFont::Medium); }
    static QFont noteFont() { return ViewFonts::font(11, QFont::Medium); }

    OrbitMapView& view_;
    PaintedRowList* rows_;
    OrbitListTexts texts_;
    QRectF header_, hint_, callout_, note_;
    AnimatedValue calloutEntry_ = AnimatedValue(1);
    AnimationDriver* driver_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

OrbitMapView::OrbitMapView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()),
      hover_([this](const DiskNodePtr& node, bool hovering) { emit hoverReported(node, hovering); }),
      rowDelegate_(std::make_unique<RowDelegate>(*this)) {
    inputs_.root = std::make_shared<const DiskNode>();
    ring_ = new Ring(*this);
    list_ = new ItemList(*this, *rowDelegate_);
    ring_->lower();
    driver_ = new AnimationDriver(ring_, [this] { return isAnimating(); });
    connect(&environment.motionPreferences(), &MotionPreferences::reduceMotionChanged, this,
            [this](bool reduce) { setReduceMotion(reduce); });
    PaintedRowList* rows = list_->rows();
    connect(rows, &PaintedRowList::rowHovered, this, [this](const std::string& id, bool hovering) { listHover(id, hovering); });
    connect(rows, &PaintedRowList::rowClicked, this, [this](const std::string& id, int region) { listClicked(id, region); });
    connect(rows, &PaintedRowList::rowContextMenuRequested, this, [this](const std::string& id, const QPoint& global) {
        if (const OrbitItem* item = orbitItemWithID(listed_, id)) showMenu(item->node, global, false);
    });
    setMinimumSize(120, 120);
}

OrbitMapView::~OrbitMapView() {
    // The children read this view's state (and the list its row delegate) until they are gone.
    delete list_;
    delete ring_;
}

double OrbitMapView::now() const {
    return timeline_.now();
}

QWidget* OrbitMapView::ringWidget() const {
    return ring_;
}

PaintedRowList* OrbitMapView::listWidget() const {
    return list_->rows();
}

void OrbitMapView::setInputs(const OrbitMapInputs& inputs) {
    const bool scanStarted = inputs.isScanning && !inputs_.isScanning;
    inputs_ = inputs;
    ++layerRevision_;
    if (!inputs_.root) inputs_.root = std::make_shared<const DiskNode>();
    const std::string rootID = inputs_.root->id();
    const bool newRoot = rootID != rootID_;
    rootID_ = rootID;
    items_ = OrbitGeometry::items(*inputs_.root);
    focus_ = OrbitSearchFocus::compute(*inputs_.root, inputs_.searchText, inputs_.matchingPaths,
                                       inputs_.focusedMatchPath, items_);
    listed_ = OrbitListOrder::listedItems(items_, focus_);
    labels_ = OrbitGeometry::labelCandidates(items_);
    if (scanStarted) hover_.reset(items_);
    updateSliceMotions(newRoot);
    if (newRoot) restartSweep();

    std::vector<std::string> ids;
    ids.reserve(listed_.size());
    for (const OrbitItem& item : listed_)
        ids.push_back(item.id());
    // The rows' fades first: the list asks for frames as it takes the new rows.
    updateRowMotions(newRoot);
    list_->rows()->setRows(std::move(ids), motion(kRowMoves));
    list_->relayout();

    ring_->setAccessibleName(QStringLiteral("Orbit map, ") + QString::number(items_.size()) + QStringLiteral(" items"));
    ring_->setAccessibleDescription(QStringLiteral("Use arrow keys to inspect adjacent slices"));
    hoverChanged();
}

void OrbitMapView::updateSliceMotions(bool newRoot) {
    const double at = now();
    if (newRoot) {
        slices_.clear();
        departing_.clear();
        labelMotions_.clear();
    }
    std::unordered_map<std::string, SliceMotion> next;
    next.reserve(items_.size());
    for (const OrbitItem& item : items_) {
        std::string id = item.id();
        auto found = slices_.find(id);
        if (found != slices_.end()) {
            SliceMotion motionOf = std::move(found->second);
            slices_.erase(found);
            motionOf.node = item.node;
            motionOf.start.setTarget(item.start, motion(kSliceSpan), at);
            motionOf.end.setTarget(item.end, motion(kSliceSpan), at);
            next.emplace(std::move(id), std::move(motionOf));
            continue;
        }
        SliceMotion fresh{item.node, AnimatedValue(item.start), AnimatedValue(item.end), AnimatedValue(0),
                          AnimatedValue(newRoot ? 1.0 : 0.0)};
        fresh.presence.setTarget(1, motion(kSliceInsertion), at);
        next.emplace(std::move(id), std::move(fresh));
    }
    // What is left has gone from the folder: it fades out where it was.
    std::erase_if(departing_, [at](const SliceMotion& m) { return !m.presence.isAnimating(at); });
    if (!reduceMotion_) {
        for (auto& [id, gone] : slices_) {
            gone.presence.setTarget(0, kSliceInsertion, at);
            departing_.push_back(std::move(gone));
        }
    }
    slices_ = std::move(next);

    std::unordered_map<std::string, LabelMotion> labels;
    for (const OrbitItem& item : labels_) {
        const std::string id = item.id();
        const auto found = labelMotions_.find(id);
        labels.emplace(id, found != labelMotions_.end() ? found->second : LabelMotion{});
    }
    labelMotions_ = std::move(labels);
}

void OrbitMapView::updateRowMotions(bool newRoot) {
    const double at = now();
    std::unordered_map<std::string, RowMotion> next;
    next.reserve(listed_.size());
    for (const OrbitItem& item : listed_) {
        // The look without hover: hover has a fade of its own.
        const OrbitRowLook look = OrbitRules::rowLook(item, inputs_, focus_, std::nullopt);
        std::string id = item.id();
        const auto found = newRoot ? rowMotions_.end() : rowMotions_.find(id);
        if (found == rowMotions_.end()) {
            RowMotion fresh;
            fresh.share.jumpTo(look.share);
            fresh.spotlit = look.emphasis.spotlit;
            fresh.safe = look.emphasis.safe;
            fresh.background = look.background;
            fresh.border = look.border;
            next.emplace(std::move(id), std::move(fresh));
            continue;
        }
        RowMotion m = std::move(found->second);
        m.share.setTarget(look.share, motion(kRowShare), at);
        const bool spotlightChanged = m.spotlit != look.emphasis.spotlit;
        const bool safeChanged = m.safe != look.emphasis.safe;
        if ((spotlightChanged || safeChanged) && !reduceMotion_) {
            m.fromBackground = m.background;
            m.fromBorder = m.border;
            m.marking.jumpTo(0);
            m.marking.setTarget(1, spotlightChanged ? kRowSpotlight : kRowSafeMarking, at);
        }
        m.spotlit = look.emphasis.spotlit;
        m.safe = look.emphasis.safe;
        m.background = look.background;
        m.border = look.border;
        next.emplace(std::move(id), std::move(m));
    }
    rowMotions_ = std::move(next);
}

void OrbitMapView::restartSweep() {
    const unsigned generation = ++sweepGeneration_;
    if (reduceMotion_) {
        reveal_.jumpTo(1);
        sweepStart_ = -1e9;
        return;
    }
    reveal_.jumpTo(0);
    sweepStart_ = 1e9;
    timeline_.postAfter(this, kSweepDelay, [this, generation] {
        if (generation != sweepGeneration_) return;
        sweepStart_ = now();
        reveal_.setTarget(1, motion(Animation::house(kSweepDuration)), sweepStart_);
        refreshAnimation();
    });
}

double OrbitMapView::revealProgress() const {
    return std::clamp(reveal_.valueAt(now()), 0.0, 1.0);
}

void OrbitMapView::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_) return;
    reduceMotion_ = reduce;
    ++layerRevision_;
    if (!reduce) return;
    // Everything comes to rest at once.
    reveal_.jumpTo(1);
    sweepStart_ = -1e9;
    for (auto& [id, m] : slices_) {
        m.start.jumpTo(m.start.target());
        m.end.jumpTo(m.end.target());
        m.presence.jumpTo(1);
    }
    departing_.clear();
    hoverChanged();
    for (auto& [id, m] : slices_)
        m.hover.jumpTo(m.hover.target());
    for (auto& [id, m] : labelMotions_)
        m.scale.jumpTo(m.scale.target());
    centreScale_.jumpTo(centreScale_.target());
    tiltX_.jumpTo(tiltX_.target());
    tiltY_.jumpTo(tiltY_.target());
    centreLeaving_.reset();
    centreFade_.jumpTo(1);
    ring_->update();
}

double OrbitMapView::labelRevealed(double mid, double at) const {
    if (reveal_.valueAt(at) < mid) return 0;
    if (reduceMotion_ || at - sweepStart_ >= kSweepDuration + kLabelReveal.duration) return 1;
    // The moment the sweep passed `mid`, found by halving (the sweep only grows).
    double low = sweepStart_;
    double high = at;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (reveal_.valueAt(middle) >= mid ? high : low) = middle;
    }
    return kLabelReveal.curve((at - high) / kLabelReveal.duration);
}

void OrbitMapView::updateHoverMotions() {
    const double at = now();
    const std::optional<std::string>& hovered = hover_.hoveredID();
    for (auto& [id, m] : slices_)
        m.hover.setTarget(hovered == id ? 1.0 : 0.0, motion(kSliceHover), at);
    for (auto& [id, m] : labelMotions_)
        m.scale.setTarget(hovered == id && !reduceMotion_ ? 1.07 : 1.0, motion(kLabelHover), at);
}

DiskNodePtr OrbitMapView::centerNode() const {
    return OrbitViewRules::centerNode(items_, hover_.hoveredID(), inputs_.emphasis.inspectedNodeID);
}

OrbitCentreContent OrbitMapView::centreContent() const {
    return OrbitRules::centreContent(inputs_, items_.size(), centerNode(), layout_.diameter);
}

void OrbitMapView::updateCentre() {
    const double at = now();
    const OrbitCentreContent next = centreContent();
    const bool followed = centreHoveredID_ != hover_.hoveredID() || centreInspectedID_ != inputs_.emphasis.inspectedNodeID;
    centreHoveredID_ = hover_.hoveredID();
    centreInspectedID_ = inputs_.emphasis.inspectedNodeID;
    if (followed && !sameTexts(next, centreShown_) && !reduceMotion_ && !centreShown_.sizeText.isEmpty()) {
        centreLeaving_ = centreShown_;
        centreFade_.jumpTo(0);
        centreFade_.setTarget(1, kCentreFade, at);
    } else if (reduceMotion_) {
        centreLeaving_.reset();
        centreFade_.jumpTo(1);
    }
    centreShown_ = next;
    OrbitViewRules::Tilt tilt = OrbitViewRules::centerTilt(items_, hover_.hoveredID(), inputs_.emphasis.inspectedNodeID);
    if (reduceMotion_) tilt = {};
    tiltX_.setTarget(tilt.x, motion(kCentreTilt), at);
    tiltY_.setTarget(tilt.y, motion(kCentreTilt), at);
}

void OrbitMapView::hoverChanged() {
    updateHoverMotions();
    updateCentre();
    // Only the rows that gained or lost the hover look different.
    std::vector<std::string> changed;
    if (listHoveredID_) changed.push_back(*listHoveredID_);
    if (hover_.hoveredID()) changed.push_back(*hover_.hoveredID());
    if (listHoveredID_ != hover_.hoveredID()) {
        const double at = now();
        std::erase_if(rowHover_, [at](const auto& entry) {
            return !entry.second.isAnimating(at) && entry.second.target() == 0;
        });
        if (listHoveredID_) rowHover_[*listHoveredID_].setTarget(0, motion(kRowHover), at);
        if (hover_.hoveredID()) rowHover_[*hover_.hoveredID()].setTarget(1, motion(kRowHover), at);
    }
    listHoveredID_ = hover_.hoveredID();
    list_->rows()->rowsChanged(changed);
    ring_->update();
    refreshAnimation();
}

bool OrbitMapView::ringFocused() const {
    return ring_->hasFocus();
}

void OrbitMapView::setCenterHovering(bool hovering) {
    if (hovering == centerHovering_) return;
    centerHovering_ = hovering;
    centreScale_.setTarget(hovering && !reduceMotion_ ? 1.035 : 1.0, motion(kCentreButtonHover), now());
    ring_->setCursor(hovering ? Qt::PointingHandCursor : Qt::ArrowCursor);
    ring_->update();
    refreshAnimation();
}

void OrbitMapView::ringPointerAt(const QPointF& point) {
    setCenterHovering(ring_->inCentreButton(point));
    if (inputs_.isScanning) return;
    DiskNodePtr node;
    if (ring_->inCircle(point)) {
        if (const OrbitItem* item = OrbitGeometry::itemAt(items_, point, layout_.diameter, revealProgress()))
            node = item->node;
    }
    const auto before = hover_.hoveredID();
    const auto sourceBefore = hover_.source();
    hover_.setHoveredNode(node, OrbitHover::Source::ring, items_);
    if (hover_.hoveredID() != before || hover_.source() != sourceBefore) hoverChanged();
}

void OrbitMapView::ringPointerGone() {
    setCenterHovering(false);
    if (inputs_.isScanning) return;
    const auto before = hover_.hoveredID();
    hover_.setHoveredNode(nullptr, OrbitHover::Source::ring, items_);
    if (hover_.hoveredID() != before) hoverChanged();
}

void OrbitMapView::ringClicked(const QPointF& point) {
    if (!ring_->inCircle(point)) return;
    if (ring_->inCentreButton(point)) {
        emit backRequested();
        return;
    }
    const OrbitItem* item = OrbitGeometry::itemAt(items_, point, layout_.diameter, revealProgress());
    if (!item) return;
    const DiskNodePtr node = item->node;
    selection_.choose(node->id(), true);
    followRingSelection();
    emit openRequested(node);
}

void OrbitMapView::ringArrowKey(int step) {
    const std::optional<size_t> index =
        OrbitViewRules::arrowKeyStep(items_, inputs_.emphasis.inspectedNodeID, step, ringFocused());
    if (!index) return;
    const DiskNodePtr node = items_[*index].node;
    selection_.choose(node->id(), false);
    followRingSelection();
    emit inspectRequested(node);
}

void OrbitMapView::followRingSelection() {
    if (!selection_.id) return;
    const Animation animation =
        selection_.animated ? motion(kRingSelectionScroll) : Animation::none();
    list_->rows()->scrollTo(*selection_.id, PaintedRowList::Alignment::centre, animation);
}

void OrbitMapView::listHover(const std::string& id, bool hovering) {
    const OrbitItem* item = orbitItemWithID(listed_, id);
    if (!item) return;
    const auto before = hover_.hoveredID();
    const auto sourceBefore = hover_.source();
    hover_.setListHover(item->node, hovering, inputs_.isScanning, items_);
    if (hover_.hoveredID() != before || hover_.source() != sourceBefore) hoverChanged();
}

void OrbitMapView::listClicked(const std::string& id, int region) {
    const OrbitItem* item = orbitItemWithID(listed_, id);
    if (!item) return;
    if (region == RowDelegate::kExploreRegion) {
        if (!inputs_.isScanning) emit exploreRequested(item->node);
        return;
    }
    if (!(inputs_.isScanning && MapTexts::isExplorable(*item->node))) emit openRequested(item->node);
}

NodeMenuServices OrbitMapView::menuServices() {
    NodeMenuServices services;
    services.clipboard = &environment_.clipboardToUse();
    services.fileManager = &environment_.fileManagerToUse();
    return services;
}

void OrbitMapView::showMenu(const DiskNodePtr& node, const QPoint& globalPosition, bool namesNode) {
    if (!node) return;
    NodeMenuServices services = menuServices();
    services.inspect = [this, node](const DiskNode&) { emit inspectRequested(node); };
    services.explore = [this, node](const DiskNode&) { emit exploreRequested(node); };
    QMenu* menu = NodeContextMenu::create(ring_, node, {inputs_.isScanning, namesNode}, std::move(services));
    menu->popup(globalPosition);
}

std::vector<NodeMenuItem> OrbitMapView::ringMenuItems() const {
    const DiskNodePtr node = hoveredNode();
    if (!node || hover_.source() != OrbitHover::Source::ring) return {};
    return NodeMenu::items(*node, {inputs_.isScanning, true});
}

QString OrbitMapView::ringToolTip() const {
    return OrbitRules::ringToolTip(*inputs_.root, hoveredNode());
}

QRectF OrbitMapView::ringSquare() const {
    return QRectF(ring_->geometry()).adjusted(kBleed, kBleed, -kBleed, -kBleed);
}

void OrbitMapView::layoutChildren() {
    const double w = width();
    const double h = height();
    layout_ = OrbitGeometry::layout(QSizeF(w, h));
    const double d = layout_.diameter;
    constexpr double kSide = 12;
    QRectF square;
    QRectF column;
    if (layout_.sideBySide) {
        square = QRectF(kSide, (h - d) / 2, d, d);
        const double x = kSide + d + 18;
        column = QRectF(x, 0, std::max(0.0, w - kSide - x), h);
    } else {
        square = QRectF((w - d) / 2, 0, d, d);
        column = QRectF(kSide, d + 4, std::max(0.0, w - 2 * kSide), std::max(0.0, h - d - 4));
    }
    ring_->setGeometry(square.adjusted(-kBleed, -kBleed, kBleed, kBleed).toAlignedRect());
    list_->setGeometry(column.toAlignedRect());
    list_->relayout();
    updateCentre();
}

void OrbitMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void OrbitMapView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    const auto before = hover_.hoveredID();
    hover_.reset(items_);
    if (before) hoverChanged();
}

void OrbitMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), 10);
    painter.fillPath(card, Painting::withOpacity(Theme::background(), 0.38));
    Painting::strokeInside(painter, card, QPen(Painting::withOpacity(Theme::border(), 0.72), 1));
}

bool OrbitMapView::isAnimating() const {
    const double at = now();
    if (reveal_.isAnimating(at) || centreScale_.isAnimating(at) || tiltX_.isAnimating(at) ||
        tiltY_.isAnimating(at) || centreFade_.isAnimating(at) || !departing_.empty())
        return true;
    for (const auto& [id, m] : slices_) {
        if (m.start.isAnimating(at) || m.end.isAnimating(at) || m.hover.isAnimating(at) ||
            m.presence.isAnimating(at))
            return true;
    }
    for (const auto& [id, m] : labelMotions_) {
        if (m.scale.isAnimating(at)) return true;
    }
    // The sweep is pending, or its last labels are still fading in.
    return reveal_.valueAt(at) < 1 || at - sweepStart_ < kSweepDuration + kLabelReveal.duration;
}

void OrbitMapView::refreshAnimation() {
    driver_->refresh();
}

bool OrbitMapView::isTicking() const {
    return driver_->isTicking();
}

std::pair<QString, std::vector<bool>> OrbitMapView::highlightedLine(const std::vector<HighlightRun>& runs,
                                                                    const QFont& font, double width) {
    QString full;
    std::vector<bool> matched;
    for (const HighlightRun& run : runs) {
        const QString text = PlainText::forLabel(run.text);
        full += text;
        matched.insert(matched.end(), static_cast<size_t>(text.size()), run.matched);
    }
    const QString elided = QFontMetricsF(font).elidedText(full, Qt::ElideMiddle, std::max(0.0, width));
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
