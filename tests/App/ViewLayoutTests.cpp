// Every window, sheet, tool window and view the gallery pictures shows all it holds, laid out
// as it is pictured, in the light and the dark appearance (and, run again under
// QT_SCALE_FACTOR=1.5, at that device pixel ratio). A scene fails, naming the widget by its path
// from the window and the overflow in logical pixels, when:
// - a visible widget reaches past its parent along an axis no scroll bar of the parent scrolls;
// - a scroll area's content is wider than its viewport while its horizontal scroll bar is off;
// - a text is drawn wider than the box it is given (the widget, or the clip its painter set, as a
//   text drawn into a rectangle too narrow for it is clipped), which a text shortened with "…"
//   never is; a wrapping label needs more lines than its height holds;
// - a focus ring is drawn on a widget that does not hold the focus, or in a scene the keyboard
//   never reached;
// - a small text (below 18 px, or 14 px bold) of an enabled widget reads below 4.5:1 on what it
//   lies on (EverySmallTextReads; HeldTextsRead holds a few widgets to it on their own).
// What each text was given and needed is read from the painting itself: every window is painted
// once more into a device of the test's own whose engine records each text it is asked to draw
// (and, for the contrast, paints the window into a picture with the texts and one without).
//
// The views are split into shards, each a test of its own, so that they run side by side.

#include <gtest/gtest.h>

#include "Gallery.h"
#include "GalleryDesktop.h"
#include "GalleryScreens.h"
#include "Support/FakePortal.h"
#include "Support/OffscreenScreens.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "Tools/TavrikTool.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/OrbitMap/OrbitRenderer.h"
#include "Map/Treemap/TreemapView.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QTextItem>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tavrik::test::gallery::isolate;
using tavrik::test::gallery::settle;
using tavrik::test::gallery::switchTo;

constexpr int kShards = 4;
// Text advances and clips are fractional at a ratio of 1.5: a text that fits may reach this
// far past its box.
constexpr double kTolerance = 1;
// Seconds in which what a scene sets moving (a figure rolling to its new value) comes to rest.
constexpr double kToRest = 2;

// A widget as a path from its window: each widget's class, and its object name when it has one.
std::string pathOf(const QWidget* widget) {
    std::string path;
    for (const QWidget* step = widget; step; step = step->isWindow() ? nullptr : step->parentWidget()) {
        std::string part = step->metaObject()->className();
        if (!step->objectName().isEmpty()) part += "#" + step->objectName().toStdString();
        path = path.empty() ? part : part + " > " + path;
    }
    return path;
}

std::string pixels(double amount) {
    std::ostringstream out;
    out << std::lround(std::ceil(amount - 0.01)) << " px";
    return out.str();
}

std::string quoted(const QString& text) {
    const QString shown = text.size() > 60 ? text.left(57) + QStringLiteral("...") : text;
    return "\"" + shown.toStdString() + "\"";
}

// A text the engine was asked to draw into a widget (or a painting): its words, where they lie
// and the clip its painter had, if any, in the widget's logical pixels.
struct PaintedText {
    QPointer<QWidget> widget;
    QString text;
    QRectF drawn;
    // Where its glyphs' ink lies, top to bottom (the line's ascent and descent reach further).
    QRectF ink;
    std::optional<QRectF> clip;
    // The pen's colour, at its own opacity times the painter's.
    QColor colour;
    // The font's size in logical pixels (a layout point) and its weight.
    double size = 0;
    int weight = QFont::Normal;
    QString family;
    // Where it lies in the device's pixels.
    QRectF pixels;
    // What lay there in the picture without the texts when it was drawn (of `pixels`, aligned):
    // what is painted over the text later may cover it.
    QImage groundThen;
};

double sizeOf(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return font.pointSizeF() * 96.0 / 72.0;
}

// Whether `painter` is to draw `path` as a focus ring: a band of the ring's width and colour just
// inside a shape's edge, as FocusRing draws it for the style's controls and the views' own.
bool isFocusRing(const QPainter& painter, const QPainterPath& path) {
    const QBrush brush = painter.brush();
    const QColor ring = FocusRing::colour();
    if (painter.pen().style() != Qt::NoPen || brush.style() != Qt::SolidPattern || brush.color().rgb() != ring.rgb() ||
        brush.color().alphaF() < 0.5)
        return false;
    const QRectF bounds = path.boundingRect();
    if (bounds.width() <= 4 * FocusRing::kWidth || bounds.height() <= 4 * FocusRing::kWidth) return false;
    // Filled across the ring's width at its left edge's middle, and clear past it and in the middle.
    const double y = bounds.center().y();
    return path.contains(QPointF(bounds.left() + 0.75 * FocusRing::kWidth, y)) &&
           !path.contains(QPointF(bounds.left() + FocusRing::kWidth + 0.5, y)) && !path.contains(bounds.center());
}

// Records the texts painted through it and, when asked for `pictures`, paints everything into
// two pictures of its own device pixels: one as it is drawn and one without the texts, where each
// text's ground shows whole.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(AllFeatures) {}

    // The widget whose paint event runs (none for a painting), and the area it paints.
    QPointer<QWidget> painting;
    QRectF area;
    double ratio = 1;
    std::vector<PaintedText> texts;
    // The widgets that painted a focus ring, each time one did (isFocusRing).
    std::vector<QPointer<QWidget>> rings;
    bool pictures = false;
    QImage withTexts;
    QImage withoutTexts;

    bool begin(QPaintDevice* device) override {
        if (!pictures) return true;
        for (QImage* picture : {&withTexts, &withoutTexts}) {
            *picture = QImage(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
            // A window that leaves parts of itself clear shows the desktop's background there.
            picture->fill(QColor(Theme::background()));
        }
        for (int i = 0; i < 2; ++i) painters_[i].begin(i == 0 ? &withTexts : &withoutTexts);
        transform_ = QTransform();
        clip_.reset();
        clipEnabled_ = false;
        clipChanged_ = true;
        return true;
    }
    bool end() override {
        for (QPainter& painter : painters_)
            if (painter.isActive()) painter.end();
        return true;
    }
    void updateState(const QPaintEngineState& state) override {
        if (!pictures) return;
        const DirtyFlags dirty = state.state();
        // The transform first: a clip is given in the coordinates it sets. Clips are kept in the
        // device's pixels, to be joined with the clip of the widget painted (the system clip).
        if (dirty & DirtyTransform) transform_ = state.transform();
        const auto clipTo = [this](const QPainterPath& path, Qt::ClipOperation operation) {
            if (operation == Qt::NoClip)
                clip_.reset();
            else if (operation == Qt::IntersectClip && clip_)
                clip_ = clip_->intersected(transform_.map(path));
            else
                clip_ = transform_.map(path);
            clipChanged_ = true;
        };
        if (dirty & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            clipTo(path, state.clipOperation());
        }
        if (dirty & DirtyClipPath) clipTo(state.clipPath(), state.clipOperation());
        if (dirty & DirtyClipEnabled) {
            clipEnabled_ = state.isClipEnabled();
            clipChanged_ = true;
        }
        for (QPainter& painter : painters_) {
            if (dirty & DirtyTransform) painter.setTransform(transform_);
            if (dirty & DirtyPen) painter.setPen(state.pen());
            if (dirty & DirtyBrush) painter.setBrush(state.brush());
            if (dirty & DirtyBrushOrigin) painter.setBrushOrigin(state.brushOrigin());
            if (dirty & DirtyBackground) painter.setBackground(state.backgroundBrush());
            if (dirty & DirtyBackgroundMode) painter.setBackgroundMode(state.backgroundMode());
            if (dirty & DirtyFont) painter.setFont(state.font());
            if (dirty & DirtyHints) {
                painter.setRenderHints(painter.renderHints(), false);
                painter.setRenderHints(state.renderHints());
            }
            if (dirty & DirtyCompositionMode) painter.setCompositionMode(state.compositionMode());
            if (dirty & DirtyOpacity) painter.setOpacity(state.opacity());
        }
    }
    void drawRects(const QRectF* rects, int count) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawRects(rects, count);
    }
    void drawLines(const QLineF* lines, int count) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& rect) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawEllipse(rect);
    }
    void drawPoints(const QPointF* points, int count) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawPoints(points, count);
    }
    void drawPath(const QPainterPath& path) override {
        if (painting && isFocusRing(*painter(), path)) rings.emplace_back(painting);
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) {
            switch (mode) {
                case PolylineMode: painter.drawPolyline(points, count); break;
                case ConvexMode: painter.drawConvexPolygon(points, count); break;
                case OddEvenMode: painter.drawPolygon(points, count, Qt::OddEvenFill); break;
                case WindingMode: painter.drawPolygon(points, count, Qt::WindingFill); break;
            }
        }
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i) polygon << QPointF(points[i]);
        drawPolygon(polygon.constData(), count, mode);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawPixmap(rect, pixmap, source);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawTiledPixmap(rect, pixmap, offset);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        if (!drawing()) return;
        for (QPainter& painter : painters_) painter.drawImage(rect, image, source, flags);
    }
    Type type() const override { return User; }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QPainter* painter = this->painter();
        // The painter's transform leads to the device's pixels of the widget painted.
        const QTransform toLogical = painter->combinedTransform() * QTransform::fromScale(1 / ratio, 1 / ratio);
        const QRectF drawn =
            toLogical.mapRect(QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        const QRectF glyphs = QFontMetricsF(item.font(), painter->device()).tightBoundingRect(item.text());
        const QRectF ink = toLogical.mapRect(QRectF(at.x(), at.y() + glyphs.top(), item.width(), glyphs.height()));
        std::optional<QRectF> clip;
        if (painter->hasClipping()) clip = toLogical.mapRect(painter->clipBoundingRect());
        QColor colour = painter->pen().color();
        colour.setAlphaF(colour.alphaF() * painter->opacity());
        // Where it lies in the device's pixels.
        const QRectF pixels = painter->deviceTransform().mapRect(
            QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
        texts.push_back({painting, item.text(), drawn, ink, clip, colour, sizeOf(item.font()), item.font().weight(),
                         item.font().family(), pixels, QImage()});
        if (drawing()) {
            texts.back().groundThen = withoutTexts.copy(pixels.toAlignedRect());
            painters_[0].drawTextItem(at, item);
        }
    }

private:
    // Whether the pictures are painted; gives their painters the clip of the widget painted joined
    // with the painter's own.
    bool drawing() {
        if (!pictures) return false;
        clip();
        return true;
    }
    void clip() {
        const QRegion system = systemClip();
        if (!clipChanged_ && system == system_) return;
        clipChanged_ = false;
        system_ = system;
        const bool own = clipEnabled_ && clip_;
        for (QPainter& painter : painters_) {
            painter.setTransform(QTransform());
            if (system.isEmpty() && !own) painter.setClipping(false);
            if (!system.isEmpty()) painter.setClipRegion(system);
            if (own) painter.setClipPath(*clip_, system.isEmpty() ? Qt::ReplaceClip : Qt::IntersectClip);
            painter.setTransform(transform_);
        }
    }

    QPainter painters_[2];
    QTransform transform_;
    std::optional<QPainterPath> clip_;
    bool clipEnabled_ = false;
    bool clipChanged_ = false;
    QRegion system_;
};

class RecordingDevice final : public QPaintDevice {
public:
    RecordingDevice(QSizeF logical, double ratio) : size_((logical * ratio).toSize()), ratio_(ratio) {
        engine_.ratio = ratio;
        engine_.area = QRectF(QPointF(0, 0), logical);
    }
    QPaintEngine* paintEngine() const override { return &engine_; }
    RecordingEngine& engine() { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return size_.width() * 254 / 960;
            case PdmHeightMM: return size_.height() * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return static_cast<int>(ratio_);
            case PdmDevicePixelRatioScaled: return static_cast<int>(ratio_ * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    double ratio_;
    mutable RecordingEngine engine_;
};

// Tells the engine whose paint event runs.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(RecordingEngine& engine) : engine_(engine) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            engine_.painting = static_cast<QWidget*>(watched);
        return false;
    }

private:
    RecordingEngine& engine_;
};

// Whether the keyboard reached the scene while it was staged: a key pressed in it.
class KeyboardWatch final : public QObject {
public:
    KeyboardWatch() { qApp->installEventFilter(this); }
    bool used = false;

protected:
    // Only a key the user pressed: a focus the program moves (the map taking the keys after a
    // scan, whatever reason it gives) is no use of the keyboard, and shows no ring.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) used = true;
        return false;
    }
};

using Findings = std::vector<std::string>;

// The scroll area whose viewport `widget` is; null for any other widget.
const QAbstractScrollArea* scrollingThrough(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// The shown widgets `layout` places side by side, through the layouts nested in it; none of a stack,
// which shows one at a time.
void laidOutWidgets(const QLayout* layout, std::vector<QWidget*>& widgets) {
    if (qobject_cast<const QStackedLayout*>(layout)) return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            if (widget->isVisible() && widget->width() > 0 && widget->height() > 0) widgets.push_back(widget);
        } else if (const QLayout* inner = item->layout()) {
            laidOutWidgets(inner, widgets);
        }
    }
}

// No two widgets a layout places side by side overlap: a row or column given less room than its
// parts need lays them over one another (a count drawn over a field's end and its button), where
// nothing is clipped.
void checkOverlaps(QWidget* widget, Findings& findings) {
    if (!widget->layout()) return;
    std::vector<QWidget*> widgets;
    laidOutWidgets(widget->layout(), widgets);
    for (size_t i = 0; i < widgets.size(); ++i) {
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            const QRect both = widgets[i]->geometry() & widgets[j]->geometry();
            if (both.isEmpty()) continue;
            std::ostringstream size;
            size << both.width() << " by " << both.height() << " px";
            findings.push_back(pathOf(widgets[i]) + " and " + pathOf(widgets[j]) +
                               ", laid out side by side, overlap by " + size.str());
        }
    }
}

void checkGeometry(QWidget* window, Findings& findings) {
    if (window->isVisible()) checkOverlaps(window, findings);
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        checkOverlaps(widget, findings);
        const QWidget* parent = widget->parentWidget();
        const QAbstractScrollArea* scroller = scrollingThrough(parent);
        const QRect inside = widget->geometry();
        if (!scroller || scroller->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            const int past = std::max(-inside.left(), inside.left() + inside.width() - parent->width());
            if (past > 0)
                findings.push_back(pathOf(widget) + ": reaches " + pixels(past) + " past its parent's " +
                                   (inside.left() < 0 ? "left" : "right") + " edge, where nothing scrolls");
        }
        if (!scroller || scroller->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
            const int past = std::max(-inside.top(), inside.top() + inside.height() - parent->height());
            if (past > 0)
                findings.push_back(pathOf(widget) + ": reaches " + pixels(past) + " past its parent's " +
                                   (inside.top() < 0 ? "top" : "bottom") + " edge, where nothing scrolls");
        }
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
            area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
            area->horizontalScrollBar()->maximum() > 0)
            findings.push_back(pathOf(widget) + ": its content is " + pixels(area->horizontalScrollBar()->maximum()) +
                               " wider than its viewport, and its horizontal scroll bar is off");
        if (const auto* label = qobject_cast<const QLabel*>(widget);
            label && label->wordWrap() && !label->text().isEmpty()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                findings.push_back(pathOf(widget) + ": " + quoted(label->text()) + " wraps to " + pixels(needed) +
                                   " of height, and has " + pixels(label->height()));
        }
    }
}

// The box a text was given: the widget (the painting), or the clip its painter had inside it. A
// scroll area's viewport that scrolls sideways gives its texts any width. Each axis is narrowed on
// its own: a clip above or below the widget (a row's text clipped to a row that lies past the
// widget's bottom) leaves the box its width, and the box may be empty along one axis only.
QRectF boxOf(const PaintedText& painted, const QRectF& area) {
    const QWidget* widget = painted.widget;
    const QRectF whole = widget ? QRectF(QPointF(0, 0), widget->size()) : area;
    QRectF box = whole;
    const QAbstractScrollArea* scroller = widget ? scrollingThrough(widget) : nullptr;
    const bool sideways = scroller && scroller->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (sideways) {
        box.setLeft(-QWIDGETSIZE_MAX);
        box.setRight(QWIDGETSIZE_MAX);
    }
    if (painted.clip) {
        const QRectF& clip = *painted.clip;
        const bool wholeWidth = clip.left() <= whole.left() + 0.5 && clip.right() >= whole.right() - 0.5;
        if (!(sideways && wholeWidth)) {
            box.setLeft(std::max(box.left(), clip.left()));
            box.setRight(std::min(box.right(), clip.right()));
        }
        box.setTop(std::max(box.top(), clip.top()));
        box.setBottom(std::min(box.bottom(), clip.bottom()));
    }
    return box;
}

void checkTexts(const std::vector<PaintedText>& texts, const QRectF& area, Findings& findings) {
    for (const PaintedText& painted : texts) {
        if (painted.text.trimmed().isEmpty() || (painted.widget.isNull() && !area.isValid())) continue;
        const QRectF box = boxOf(painted, area);
        const double past = std::max(box.left() - painted.drawn.left(), 0.0) +
                            std::max(painted.drawn.right() - box.right(), 0.0);
        if (past <= kTolerance) continue;
        const std::string where = painted.widget ? pathOf(painted.widget) : std::string("the painting");
        findings.push_back(where + ": " + quoted(painted.text) + " is drawn " + pixels(painted.drawn.width()) +
                           " wide into a box of " + pixels(std::max(box.width(), 0.0)) + ", cut by " +
                           pixels(past) + " and not shortened");
    }
}

// Whether `widget` shows a part of what it holds and scrolls the rest into view top to bottom: a
// scroll area's viewport, a list that scrolls its rows itself. A line at its top or bottom edge
// shows in part.
bool scrollsUpright(const QWidget* widget) {
    if (const QAbstractScrollArea* scroller = scrollingThrough(widget))
        return scroller->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const auto* list = qobject_cast<const PaintedRowList*>(widget);
    return list && list->maximumScrollOffset() > 0;
}

// What shows of `widget` top to bottom, in its own coordinates: its height, less what its
// ancestors cut off up to the window, or up to what scrolls (a content that scrolls shows in part
// at the edge of its view).
std::pair<double, double> shownHeight(const QWidget* widget) {
    double top = 0;
    double bottom = widget->height();
    QPoint offset;
    for (const QWidget* step = widget; !step->isWindow(); step = step->parentWidget()) {
        offset += step->pos();
        const QWidget* parent = step->parentWidget();
        if (scrollsUpright(parent)) break;
        top = std::max(top, -static_cast<double>(offset.y()));
        bottom = std::min(bottom, static_cast<double>(parent->height() - offset.y()));
    }
    return {top, bottom};
}

// A text's glyphs show whole from top to bottom: no glyph of a text that shows is cut at its top
// or bottom by the edge of its widget (or of an ancestor), and no line of a label lies wholly past
// its edge. A text in what scrolls top to bottom (a list's row at the edge of its view), or wholly
// past a widget that is no label (a row scrolled out), is not cut. Checked at rest: a figure
// rolling into its place is cut by its view on purpose.
void checkCuts(const std::vector<PaintedText>& texts, const QRectF& area, Findings& findings) {
    for (const PaintedText& painted : texts) {
        if (painted.text.trimmed().isEmpty() || (painted.widget.isNull() && !area.isValid())) continue;
        const QWidget* widget = painted.widget;
        if (widget && scrollsUpright(widget)) continue;
        const double inkTop = painted.ink.top();
        const double inkBottom = painted.ink.bottom();
        if (inkBottom - inkTop <= 0) continue;
        const auto [top, bottom] = widget ? shownHeight(widget) : std::pair(area.top(), area.bottom());
        const double above = top - inkTop;
        const double below = inkBottom - bottom;
        if (above <= kTolerance && below <= kTolerance) continue;
        const std::string where = widget ? pathOf(widget) : std::string("the painting");
        if (inkBottom <= top || inkTop >= bottom) {
            if (qobject_cast<const QLabel*>(widget))
                findings.push_back(where + ": " + quoted(painted.text) + " lies " +
                                   pixels(above > 0 ? above : below) + (above > 0 ? " above" : " below") +
                                   " what shows of its label: a line lost");
            continue;
        }
        std::string cut;
        if (above > kTolerance) cut += pixels(above) + " at its top";
        if (below > kTolerance) cut += (cut.empty() ? "" : " and ") + pixels(below) + " at its bottom";
        findings.push_back(where + ": " + quoted(painted.text) + " is cut " + cut + ": its glyphs are " +
                           pixels(painted.ink.height()) + " tall, and " + pixels(std::max(bottom - top, 0.0)) +
                           " of its widget shows");
    }
}

std::string ratioText(double ratio) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << ratio << ":1";
    return out.str();
}

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Where a widget that paints its items tells assistive technology of an item that is disabled
// (a legend entry with nothing in it, a toggle that cannot be pressed): in its own coordinates.
// A menu's disabled actions count as such items.
std::vector<QRectF> disabledItemsOf(const QWidget* widget) {
    std::vector<QRectF> rects;
    if (const auto* source = dynamic_cast<const AccessibleItemSource*>(widget)) {
        for (const AccessibleItem& item : source->accessibleItems())
            if (item.disabled) rects.push_back(item.rect);
    }
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (QAction* action : menu->actions())
            if (!action->isEnabled() && action->isVisible()) rects.emplace_back(menu->actionGeometry(action));
    }
    return rects;
}

// Whether `painted` is a map's label: a name or size the tree map writes on one of its tiles, or
// the orbit on one of its slices. Such labels are part of a picture, on colours that are the
// user's data, and they dim and fade with their tiles and slices; each tile and slice is an item
// that tells its name and size to assistive technology, and the list beside the map shows them as
// text. So they are not held to the contrast of small text; the maps' other texts are.
bool isMapLabel(const PaintedText& painted, const std::vector<QRectF>& tiles) {
    const QWidget* widget = painted.widget;
    if (!widget) return false;
    if (qobject_cast<const TreemapView*>(widget)) {
        const QPointF centre = painted.drawn.center();
        return std::any_of(tiles.begin(), tiles.end(), [&centre](const QRectF& tile) { return tile.contains(centre); });
    }
    const QFont label = OrbitRenderer::labelFont();
    return qobject_cast<const OrbitMapView*>(widget->parentWidget()) && painted.family == label.family() &&
           std::abs(painted.size - sizeOf(label)) < 0.01 && painted.weight == label.weight();
}

// Where the tree map `widget` shows its tiles.
std::vector<QRectF> tilesOf(const QWidget* widget) {
    std::vector<QRectF> tiles;
    if (const auto* map = qobject_cast<const TreemapView*>(widget)) {
        for (const AccessibleItem& item : map->accessibleItems())
            if (item.part < 0) tiles.push_back(item.rect);
    }
    return tiles;
}

// How far a text of `colour` changes its ground at most, on the ground it was drawn on.
int possibleChange(const QImage& ground, const QColor& colour) {
    const QImage opaque = ground.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> known;
    int most = 0;
    for (int y = 0; y < opaque.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            auto [change, added] = known.try_emplace(line[x], 0);
            if (added) change->second = channelDistance(Painting::laidOver(colour, QColor(line[x])).rgb(), line[x]);
            most = std::max(most, change->second);
        }
    }
    return most;
}

// Small text reads at 4.5:1 on what it lies on: the picture without the texts, under the text's
// box. Three quarters of that ground must read at 4.5:1, so that a text on a gradient is held
// to it all along and a hairline crossing the box does not count. Left out: texts of inactive
// controls, a disabled widget, a menu's disabled action or a painted item the widget reports
// disabled (a disabled button's title, a dimmed row that cannot be opened), the maps' labels
// (isMapLabel), and texts that do not show, where the picture with the texts is hardly different from the one without (scrolled
// out, clipped, under another widget or a veil painted over it).
//
// A case may hold the texts of painted items reported disabled too (holdDisabledItems): where
// such an item's words are what say why it is disabled, they must read.
bool holdDisabledItems = false;

void checkContrast(const RecordingEngine& engine, Findings& findings) {
    const QImage with = engine.withTexts.convertToFormat(QImage::Format_RGB32);
    const QImage without = engine.withoutTexts.convertToFormat(QImage::Format_RGB32);
    std::map<const QWidget*, std::vector<QRectF>> disabledItems;
    std::map<const QWidget*, std::vector<QRectF>> mapTiles;
    for (const PaintedText& painted : engine.texts) {
        if (painted.text.trimmed().isEmpty() || painted.colour.alpha() == 0) continue;
        if (!Theme::isSmallText(painted.size, painted.weight)) continue;
        const QWidget* widget = painted.widget;
        if (widget && !widget->isEnabled()) continue;
        if (widget && !holdDisabledItems) {
            auto [items, added] = disabledItems.try_emplace(widget);
            if (added) items->second = disabledItemsOf(widget);
            const QPointF centre = painted.drawn.center();
            if (std::any_of(items->second.begin(), items->second.end(),
                            [&centre](const QRectF& rect) { return rect.contains(centre); }))
                continue;
        }
        if (widget) {
            auto [tiles, listed] = mapTiles.try_emplace(widget);
            if (listed) tiles->second = tilesOf(widget);
            if (isMapLabel(painted, tiles->second)) continue;
        }
        // What shows of it.
        QRectF shown = painted.drawn & (widget ? QRectF(widget->visibleRegion().boundingRect()) : engine.area);
        if (painted.clip) shown &= *painted.clip;
        if (shown.width() * shown.height() < 0.5 * painted.drawn.width() * painted.drawn.height()) continue;
        const QRect box = painted.pixels.toAlignedRect().intersected(without.rect());
        if (box.isEmpty()) continue;
        // A ground is mostly a few colours: each one's contrast is worked out once.
        std::map<QRgb, double> contrasts;
        std::vector<std::pair<double, QRgb>> grounds;
        int drawn = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto* groundLine = reinterpret_cast<const QRgb*>(without.constScanLine(y));
            const auto* textLine = reinterpret_cast<const QRgb*>(with.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x) {
                auto [known, added] = contrasts.try_emplace(groundLine[x], 0.0);
                if (added) {
                    const QColor ground(groundLine[x]);
                    known->second = Theme::contrastRatio(Painting::laidOver(painted.colour, ground), ground);
                }
                grounds.emplace_back(known->second, groundLine[x]);
                drawn = std::max(drawn, channelDistance(groundLine[x], textLine[x]));
            }
        }
        const auto quarter = grounds.begin() + static_cast<std::ptrdiff_t>(grounds.size() / 4);
        std::nth_element(grounds.begin(), quarter, grounds.end());
        const auto [contrast, groundPixel] = *quarter;
        const QColor ground(groundPixel);
        const QColor seen = Painting::laidOver(painted.colour, ground);
        // A glyph's stem covers a pixel most of the way: a text that shows changes some pixel by
        // a good part of the way from its ground to its colour, both on the ground it was drawn on
        // and on what shows there in the end (a text under a veil painted later does not show).
        if (3 * drawn < channelDistance(seen.rgb(), ground.rgb())) continue;
        if (contrast >= kSmallTextContrast - 0.02) continue;
        if (3 * drawn < possibleChange(painted.groundThen, painted.colour)) continue;
        const std::string where = widget ? pathOf(widget) : std::string("the painting");
        std::ostringstream size;
        size << std::lround(painted.size) << " px" << (painted.weight >= QFont::Bold ? " bold" : "");
        findings.push_back(where + ": " + quoted(painted.text) + " (" + size.str() + ", " +
                           seen.name().toStdString() + " on " + ground.name().toStdString() + ") reads at " +
                           ratioText(contrast) + ", below " + ratioText(kSmallTextContrast));
    }
}

void checkRings(const std::vector<QPointer<QWidget>>& rings, bool keyboardUsed, Findings& findings) {
    const QWidget* focus = QApplication::focusWidget();
    for (const QPointer<QWidget>& ringed : rings) {
        if (!ringed) continue;
        if (!keyboardUsed) {
            findings.push_back(pathOf(ringed) + ": shows a focus ring, but the keyboard never reached the scene");
        } else if (ringed != focus && !ringed->isAncestorOf(focus)) {
            findings.push_back(pathOf(ringed) + ": shows a focus ring without the focus, which is on " +
                               (focus ? pathOf(focus) : std::string("nothing")));
        }
    }
}

// Paints `window` once more through the recording engine and checks what it drew and, when asked,
// the texts' contrast in its picture.
// What is checked of a window: all of it, or all but its texts' cuts, or only those.
enum class Checks { all, allButCuts, cuts };

// Paints `window` once more through the recording engine and checks what it drew and, when asked,
// the texts' contrast in its picture.
void checkPainting(QWidget* window, bool keyboardUsed, bool contrast, Checks checks, Findings& findings) {
    RecordingDevice device(window->size(), window->devicePixelRatioF());
    device.engine().pictures = contrast;
    PaintWatch watch(device.engine());
    {
        QPainter painter(&device);
        window->render(&painter);
    }
    if (checks != Checks::allButCuts) checkCuts(device.engine().texts, {}, findings);
    if (checks == Checks::cuts) return;
    checkTexts(device.engine().texts, {}, findings);
    checkRings(device.engine().rings, keyboardUsed, findings);
    if (contrast) checkContrast(device.engine(), findings);
}

Findings checkWindow(QWidget* window, bool keyboardUsed, bool contrast = false, Checks checks = Checks::all) {
    Findings findings;
    if (checks != Checks::cuts) checkGeometry(window, findings);
    checkPainting(window, keyboardUsed, contrast, checks, findings);
    return findings;
}

std::string scale() {
    std::ostringstream out;
    out << qApp->devicePixelRatio() << "x";
    return out.str();
}

// `where` names the screen and size a window scene was laid out at; none for a scene at its own.
void report(const Gallery::Entry& entry, Appearance appearance, Findings findings, const std::string& where = {}) {
    if (findings.empty()) return;
    std::sort(findings.begin(), findings.end());
    findings.erase(std::unique(findings.begin(), findings.end()), findings.end());
    std::string text = entry.name.toStdString() + " (" + (appearance == Appearance::dark ? "dark" : "light") +
                       ", " + (where.empty() ? scale() : where) + "):";
    for (const std::string& finding : findings) text += "\n  " + finding;
    ADD_FAILURE() << text;
}

// A window's main buttons (the one Return presses, those drawn prominent, and the scene's own
// `mainButton`, which may be an item a widget paints) show whole where the window opens, without
// scrolling.
void checkMainButtons(QWidget* window, const Gallery::MainAction& mainButton, Findings& findings) {
    std::vector<Gallery::MainAction> buttons;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isDefault() || ProminentButton::tint(button)) buttons.emplace_back(button);
    if (mainButton.widget) buttons.push_back(mainButton);
    for (const Gallery::MainAction& action : buttons) {
        QWidget* button = action.widget;
        if (button->window() != window || !button->isVisible()) continue;
        const QRect area = action.area.isEmpty() ? button->rect() : action.area;
        const QRect shown = button->visibleRegion().boundingRect() & area;
        if (shown == area) continue;
        std::ostringstream size;
        size << area.width() << " by " << area.height() << " px";
        std::ostringstream part;
        if (shown.isEmpty())
            part << "nothing";
        else
            part << shown.width() << " by " << shown.height() << " px";
        const auto* pushButton = qobject_cast<const QAbstractButton*>(button);
        findings.push_back(pathOf(button) + ": the window's main " + (action.area.isEmpty() ? "button " : "action in ") +
                           quoted(pushButton ? pushButton->text() : button->accessibleName()) + " shows " + part.str() +
                           " of its " + size.str() + " without scrolling");
    }
}

// Where `window` stands past `screen`'s free area (the panels take the rest): a window the
// application sizes opens inside it.
void checkInsideFreeArea(QWidget* window, QScreen* screen, Findings& findings) {
    const QRect free = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (free.contains(frame)) return;
    std::ostringstream past;
    past << "the window (" << frame.width() << " by " << frame.height() << " px at " << frame.x() << ", " << frame.y()
         << ") reaches past the screen's free area (" << free.width() << " by " << free.height() << " px at "
         << free.x() << ", " << free.y() << ")";
    findings.push_back(pathOf(window) + ": " + past.str());
}

// The main list of `window`: the scene's own, else its largest painted list; null for none shown.
const PaintedRowList* mainListOf(QWidget* window, const Gallery::Options& options) {
    if (options.mainList) {
        QWidget* list = options.mainList();
        if (!list) return nullptr;
        if (const auto* rows = qobject_cast<const PaintedRowList*>(list)) return rows;
        return list->findChild<const PaintedRowList*>();
    }
    const PaintedRowList* largest = nullptr;
    for (const PaintedRowList* list : window->findChildren<const PaintedRowList*>()) {
        if (!list->isVisible() || list->window() != window) continue;
        const auto area = [](const QWidget* widget) { return widget->width() * widget->height(); };
        if (!largest || area(list) > area(largest)) largest = list;
    }
    return largest;
}

// The lines of a painted list, top to bottom, each the items that lie beside one another: a row,
// or, where a row holds controls of its own (a card's title and locations), each line of its
// controls. The first `most` of them, as the extent each takes up and down.
std::vector<std::pair<double, double>> linesOf(const PaintedRowList& list, size_t most) {
    std::vector<QRectF> items;
    for (int row = 0; row < static_cast<int>(list.rows().size()) && items.size() < 4 * most; ++row) {
        const QRectF rect = list.rowRect(row);
        const std::vector<PaintedControl> controls = list.controlsOf(row);
        if (controls.empty() && list.accessibleRowIndex(QString::fromLatin1(list.rows()[static_cast<size_t>(row)])) >= 0)
            items.push_back(rect);
        for (const PaintedControl& control : controls) items.push_back(control.rect.translated(rect.topLeft()));
    }
    std::sort(items.begin(), items.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    std::vector<std::pair<double, double>> lines;
    for (const QRectF& item : items) {
        if (lines.empty() || item.top() >= lines.back().second - 0.5)
            lines.emplace_back(item.top(), item.bottom());
        else
            lines.back().second = std::max(lines.back().second, item.bottom());
        if (lines.size() > most) break;
    }
    if (lines.size() > most) lines.resize(most);
    return lines;
}

// A window's main list has room for three of its lines at once where the window opens (for all
// of them when it has fewer), wherever it is scrolled to: a list a line tall is of no use, even
// where its scroll bar reaches the rest.
void checkMainList(QWidget* window, const Gallery::Options& options, Findings& findings) {
    const PaintedRowList* list = mainListOf(window, options);
    if (!list || !list->isVisible()) return;
    constexpr size_t kLines = 3;
    const std::vector<std::pair<double, double>> lines = linesOf(*list, 12);
    if (lines.empty()) return;
    const size_t span = std::min(kLines, lines.size());
    double needed = QWIDGETSIZE_MAX;
    for (size_t first = 0; first + span <= lines.size(); ++first)
        needed = std::min(needed, lines[first + span - 1].second - lines[first].first);
    const int shown = list->visibleRegion().boundingRect().height();
    if (shown + kTolerance >= needed) return;
    std::ostringstream text;
    text << "the window's main list shows " << shown << " px where it opens, where " << span << " of its lines need "
         << std::lround(std::ceil(needed)) << " px";
    findings.push_back(pathOf(list) + ": " + text.str());
}

// What is found in a scene staged in `appearance`: at its own size; or, given a `screen`, with its
// window at the size the application gives it there (and as small as it lets itself be, when
// asked for the `smallest`). Checked where the scene is pictured, and once what it set moving has
// come to rest (a page that settled, a scroll bar that came); on a screen, the window as it then
// stands is checked as a user sees it first: inside the screen's free area, its main buttons and
// three rows of its main list showing.
Findings widgetSceneFindings(const Gallery::Entry& entry, Appearance appearance, bool contrast,
                             QScreen* screen = nullptr, bool smallest = false) {
    ManualTimeline timeline;
    Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(), 1, &timeline};
    context.screen = screen;
    context.smallest = smallest;
    KeyboardWatch keyboard;
    Gallery::Staged staged(entry, context);
    settle();
    staged.activate();
    // A scene of a tool tip is of the tip's window too.
    staged.showToolTip();
    Findings findings;
    QWidget* pictured = staged.pictured();
    if (!pictured) {
        ADD_FAILURE() << entry.name.toStdString() << ": nothing to picture";
        return findings;
    }
    const auto checkWindows = [&](Checks checks, bool withContrast) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            const Findings found = checkWindow(window, keyboard.used, withContrast, checks);
            findings.insert(findings.end(), found.begin(), found.end());
        }
    };
    checkWindows(Checks::allButCuts, contrast);
    if (entry.options.inMotion) return findings;
    // At rest (a figure that rolled into its place shows whole then).
    timeline.advance(kToRest);
    settle();
    checkWindows(Checks::all, false);
    if (!screen) return findings;
    pictured = staged.pictured();
    if (!pictured) return findings;
    checkInsideFreeArea(pictured->window(), screen, findings);
    checkMainButtons(pictured, entry.options.mainButton ? entry.options.mainButton() : Gallery::MainAction(), findings);
    // The main list of a window (the application's, a tool's); a sheet's lists are its details.
    const bool toolSheet = entry.options.sheet && std::string_view(entry.options.sheet) == kToolSheetKey;
    if (entry.options.window != Gallery::WindowKind::view || toolSheet) checkMainList(pictured, entry.options, findings);
    return findings;
}

Findings paintingSceneFindings(const Gallery::Entry& entry, Appearance appearance, bool contrast) {
    ManualTimeline timeline;
    const Gallery::Context context{appearance, MotionPreferences::shared().reduceMotion(), qApp->devicePixelRatio(),
                                   &timeline};
    RecordingDevice device(entry.size, context.scale);
    device.engine().pictures = contrast;
    timeline.advance(entry.options.at);
    {
        QPainter painter(&device);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        entry.paint(painter, context);
    }
    Findings findings;
    checkTexts(device.engine().texts, device.engine().area, findings);
    if (!entry.options.inMotion) checkCuts(device.engine().texts, device.engine().area, findings);
    if (contrast) checkContrast(device.engine(), findings);
    return findings;
}

// What is found in a scene staged in `appearance`; the texts' contrast is checked when asked,
// and where the scene is at rest.
Findings sceneFindings(const Gallery::Entry& entry, Appearance appearance, bool contrast) {
    SCOPED_TRACE(entry.name.toStdString());
    contrast = contrast && !entry.options.inMotion;
    return entry.widget ? widgetSceneFindings(entry, appearance, contrast)
                        : paintingSceneFindings(entry, appearance, contrast);
}

// The desktop the scenes are staged on: the test's own folders and a portal on a bus of its own
// that tells the colour scheme, and no pointer over any scene, so that nothing is hovered.
void startDesktop(PrivateBus& bus) {
    isolate();
    ASSERT_TRUE(bus.isRunning()) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(bus.startPortal(2));
    ApplicationLook::start({.bus = bus.client()});
    QApplication::setCursorFlashTime(0);
    QCursor::setPos(-10'000, -10'000);
}

// Every scene of the shard `shard`, in the light and the dark appearance.
void checkShard(int shard, bool contrast) {
    PrivateBus bus;
    startDesktop(bus);
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<Gallery::Entry> all = Gallery::entries();
    ASSERT_GT(all.size(), 100u);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ASSERT_TRUE(switchTo(bus, appearance));
        for (size_t index = static_cast<size_t>(shard); index < all.size(); index += kShards)
            report(all[index], appearance, sceneFindings(all[index], appearance, contrast));
    }
}

class ViewLayout : public ::testing::TestWithParam<int> {};
class ViewContrast : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ViewLayout, EveryViewShowsAllItHolds) {
    checkShard(GetParam(), false);
}

// Every small text of every scene reads at 4.5:1 on what it lies on.
TEST_P(ViewContrast, EverySmallTextReads) {
    checkShard(GetParam(), true);
}

// The small texts of these widgets (a part of their path, in these scenes) read at 4.5:1 on what
// they lie on, in either appearance; those of items reported disabled too, where they are held.
TEST(ViewLayoutContrast, HeldTextsRead) {
    struct Held {
        const char* scene;
        const char* widget;
        bool disabledItems = false;
    };
    const std::vector<Held> held = {
        {"metric-cards", "MetricCard"},
        {"main-window-banners", "MetricCard"},
        {"main-window-banners", "#scanGapBanner"},
        {"main-window-banners", "#noticeBanner"},
        {"ai-storage-window", "AIStorageSummaryCard"},
        {"ai-storage-window-after-move", "#refreshBanner"},
        {"ai-storage-add-refused", "AIStorageAddLocationView"},
        {"ai-storage-edit-refused", "AIStorageEditLocationView"},
        {"menu-bar-panel-findings-changed", "MenuBarStateCard"},
        {"space-tracker-confirmation", "MoveDownloadConfirmation"},
        {"ai-storage-window-search", "AIStorageCleanupBar"},
        {"ai-storage-confirmation-one", "QPushButton"},
        {"sidebar-saved-map", "RecommendationPanel"},
        {"sidebar-sections", "HoverRow#header > Pill"},
        {"main-window-wide", "CapacityFootprintBadge"},
        {"main-window-wide", "#colouringSwitch"},
        {"space-tracker-no-trash", "TotalsCard"},
        {"explorer-status-line", "ExplorerStatusLine"},
        {"crash-report-sheet-send-error", "#sendError"},
        {"dev-cleanup-window-after-partial-move", "DevCleanupView > QWidget > TextLine"},
        // The tray panel's figures: 14 px bold is small text.
        {"menu-bar-panel-findings-fresh", "MenuBarStateCard"},
        {"menu-bar-panel-stopped", "MenuBarStateCard"},
        // A copy that stays: its badge and path say why.
        {"duplicate-window-locked-copy", "DuplicateGroupList", true},
        {"duplicate-window-no-trash", "DuplicateGroupList", true},
    };
    PrivateBus bus;
    startDesktop(bus);
    if (HasFatalFailure()) return;
    const std::vector<Gallery::Entry> all = Gallery::entries();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ASSERT_TRUE(switchTo(bus, appearance));
        std::map<std::pair<std::string, bool>, Findings> staged;
        for (const Held& h : held) {
            const auto entry = std::find_if(all.begin(), all.end(), [&h](const Gallery::Entry& e) { return e.name == h.scene; });
            ASSERT_NE(entry, all.end()) << h.scene;
            const std::pair<std::string, bool> key(h.scene, h.disabledItems);
            if (!staged.count(key)) {
                holdDisabledItems = h.disabledItems;
                staged[key] = sceneFindings(*entry, appearance, true);
                holdDisabledItems = false;
            }
            Findings found;
            for (const std::string& finding : staged[key])
                if (finding.find(h.widget) != std::string::npos && finding.find(" reads at ") != std::string::npos)
                    found.push_back(finding);
            report(*entry, appearance, found);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, ViewLayout, ::testing::Range(0, kShards));
INSTANTIATE_TEST_SUITE_P(Shards, ViewContrast, ::testing::Range(0, kShards));

namespace {

// Every window scene (isWindowScene) of the shard `shard` of `shards`, laid out in its window on
// `screen` (as small as it lets itself be, when asked for the `smallest`), in the light
// appearance: a layout holds the same in either.
void checkWindows(QScreen* screen, bool smallest, int shard, int shards) {
    PrivateBus bus;
    startDesktop(bus);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(switchTo(bus, Appearance::light));
    std::vector<Gallery::Entry> windows;
    for (const Gallery::Entry& entry : Gallery::entries())
        if (Gallery::isWindowScene(entry)) windows.push_back(entry);
    ASSERT_GT(windows.size(), 60u);
    std::ostringstream where;
    const QRect free = screen->availableGeometry();
    where << screen->name().toStdString() << " " << screen->size().width() << " by " << screen->size().height()
          << " at " << screen->devicePixelRatio() << "x";
    if (free.size() != screen->size()) where << ", " << free.width() << " by " << free.height() << " free";
    if (smallest) where << ", the window at its smallest";
    for (size_t index = static_cast<size_t>(shard); index < windows.size(); index += static_cast<size_t>(shards)) {
        SCOPED_TRACE(windows[index].name.toStdString());
        report(windows[index], Appearance::light,
               widgetSceneFindings(windows[index], Appearance::light, false, screen, smallest), where.str());
    }
}

// The smallest screens the application serves, in logical pixels: a 1366 by 768 laptop and a 1280
// by 720 screen, each at 100 % and at 150 %, with a panel of 28 pixels along its top (a desktop's
// top bar, a dock, a tray) that windows keep clear of.
const tavrik::test::TestScreen kSmallScreens[] = {
    {"laptop", 1366, 768, 1.0, 28},
    {"laptop-scaled", 910, 512, 1.5, 19},
    {"hd", 1280, 720, 1.0, 28},
    {"hd-scaled", 853, 480, 1.5, 19},
};
constexpr int kScreenShards = 2;
constexpr const char* kShardVariable = "TAVRIK_TEST_WINDOW_SHARD";

class ViewLayoutOnSmallScreens : public ::testing::TestWithParam<int> {};
class ViewLayoutAtSmallest : public ::testing::TestWithParam<int> {};

}  // namespace

// Every window and sheet shows all it holds at the size the application gives it on each of the
// smallest screens it serves: each screen's shard runs in a process of its own on that screen.
TEST_P(ViewLayoutOnSmallScreens, EveryWindowShowsAllItHolds) {
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "the screens tell their own pixel ratios";
    const int screen = GetParam() / kScreenShards;
    qputenv(kShardVariable, QByteArray::number(GetParam() % kScreenShards));
    tavrik::test::expectPassesOnScreens(std::span(&kSmallScreens[screen], 1),
                                        "ViewLayoutOnScreens.DISABLED_EveryWindowOnTheseScreens", 900'000);
    qunsetenv(kShardVariable);
}

TEST(ViewLayoutOnScreens, DISABLED_EveryWindowOnTheseScreens) {
    Gallery::applyPanels();
    const int shard = qEnvironmentVariableIntValue(kShardVariable);
    for (QScreen* screen : QGuiApplication::screens()) checkWindows(screen, false, shard, kScreenShards);
}

// At 1x, every window at its smallest shows all it holds, and its main buttons whole without
// scrolling.
TEST_P(ViewLayoutAtSmallest, EveryWindowShowsItsMainButtons) {
    if (qApp->devicePixelRatio() != 1) GTEST_SKIP() << "the smallest windows are checked at 1x";
    checkWindows(QGuiApplication::primaryScreen(), true, GetParam(), kScreenShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, ViewLayoutOnSmallScreens,
                         ::testing::Range(0, static_cast<int>(std::size(kSmallScreens)) * kScreenShards));
INSTANTIATE_TEST_SUITE_P(Shards, ViewLayoutAtSmallest, ::testing::Range(0, kScreenShards));


namespace {

// A label of `pixels` in a grey that reads at 2.85:1 on the white window.
QLabel* greyLabel(QWidget& window, int pixels) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x99, 0x99, 0x99));
    window.setPalette(palette);
    auto* label = new QLabel(QStringLiteral("Grey"), &window);
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    label->setGeometry(0, 0, 100, 40);
    return label;
}

// A white window and, on it, a widget that paints one item of a small grey text, as it tells
// assistive technology: disabled or not.
class GreyItem final : public QWidget, public AccessibleItemSource {
public:
    GreyItem(QWidget& window, bool disabled) : QWidget(&window), disabled_(disabled) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        setGeometry(0, 0, 100, 40);
    }
    std::vector<AccessibleItem> accessibleItems() const override {
        AccessibleItem item;
        item.key = QStringLiteral("grey");
        item.rect = QRectF(0, 0, 100, 40);
        item.label = QStringLiteral("Grey");
        item.disabled = disabled_;
        return {item};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = painter.font();
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("Grey"));
    }

private:
    bool disabled_;
};

// A white text on a purple ground, and over it a veil of white that hides it but for a trace.
void veiledText(QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x70, 0x40, 0xc0));
    palette.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(palette);
    auto* label = new QLabel(QStringLiteral("Hidden"), &window);
    label->setGeometry(0, 0, 100, 40);
    struct Veil final : QWidget {
        using QWidget::QWidget;
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 247)); }
    };
    (new Veil(&window))->setGeometry(0, 0, 100, 60);
}

// A list's row below its widget's bottom edge, as a list paints the row that shows in part: its
// text is clipped to the row, which is lower than the line, and lies wholly below the widget.
class RowBelow final : public QWidget {
public:
    explicit RowBelow(QWidget& window) : QWidget(&window) { setGeometry(0, 0, 100, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(QRectF(0, 30, 100, 6), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Row"));
    }
};

// A widget that draws the focus ring whether or not it has the focus.
class AlwaysRinged final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4);
    }
};

}  // namespace

// The main window's pictures show the disk the gallery fixes for them, whatever the disk of the
// machine making them holds: a figure of this machine's disk differs from machine to machine,
// and a card rolled from the one disk's figure to the other's while its picture was made.
TEST(GalleryPictures, TheMainWindowShowsTheFixedDisk) {
    PrivateBus bus;
    startDesktop(bus);
    if (HasFatalFailure()) return;
    const std::vector<Gallery::Entry> all = Gallery::entries();
    for (const char* name : {"main-window-compact", "main-window-minimum"}) {
        SCOPED_TRACE(name);
        const auto entry = std::find_if(all.begin(), all.end(), [name](const Gallery::Entry& e) { return e.name == name; });
        ASSERT_NE(entry, all.end());
        ManualTimeline timeline;
        const Gallery::Context context{Appearance::light, MotionPreferences::shared().reduceMotion(), 1, &timeline};
        Gallery::Staged staged(*entry, context);
        timeline.advance(kToRest);
        settle();
        ASSERT_NE(staged.pictured(), nullptr);
        std::map<QString, QString> cards;
        for (const MetricCard* card : staged.pictured()->findChildren<MetricCard*>())
            cards[card->content().title] = card->content().value + QLatin1Char(' ') + card->content().detail;
        EXPECT_EQ(cards[QStringLiteral("Free right now")].toStdString(), "120 GB of 500 GB");
        // What the map leaves of the disk: its capacity less its free space and the few megabytes mapped.
        EXPECT_TRUE(cards[QStringLiteral("Not mapped")].startsWith(QStringLiteral("380 GB")))
            << cards[QStringLiteral("Not mapped")].toStdString();
    }
}

// The check on small windows of one fault each finds it and names it, and passes a window whose
// text is shortened with "…" to the room it has, and a grey text that is large or disabled.
TEST(ViewLayoutCheck, FindsEachKindOfFaultAndPassesAShortenedText) {
    const QString longText = QStringLiteral("A text far wider than the room it gets");
    struct Case {
        const char* name;
        std::function<void(QWidget&)> build;
        const char* found;  // what the finding says; none: nothing is found
    };
    const std::vector<Case> cases = {
        {"a child past its parent's edge",
         [](QWidget& window) { (new QWidget(&window))->setGeometry(80, 10, 40, 20); }, "reaches 20 px past"},
        {"a scroll area's content wider than its view",
         [](QWidget& window) {
             auto* area = new QScrollArea(&window);
             area->setGeometry(0, 0, 100, 60);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             area->setWidgetResizable(true);
             auto* content = new QWidget;
             content->setMinimumSize(180, 20);
             area->setWidget(content);
         },
         "wider than its viewport"},
        {"a text wider than its label",
         [&longText](QWidget& window) { (new QLabel(longText, &window))->setGeometry(0, 0, 60, 20); },
         "not shortened"},
        {"a wrapped text taller than its label",
         [&longText](QWidget& window) {
             auto* label = new QLabel(longText, &window);
             label->setWordWrap(true);
             label->setGeometry(0, 0, 90, 16);
         },
         "wraps to"},
        {"a text cut at its bottom by its label's edge",
         [](QWidget& window) {
             auto* label = new QLabel(QStringLiteral("Cut"), &window);
             label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
             label->setGeometry(0, 0, 90, label->fontMetrics().ascent() / 2);
         },
         "at its bottom"},
        {"a text cut at its top by its parent's edge",
         [](QWidget& window) {
             auto* card = new QWidget(&window);
             card->setGeometry(0, 20, 100, 30);
             auto* label = new QLabel(QStringLiteral("Half"), card);
             label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
             label->setGeometry(0, -8, 100, 20);
         },
         "at its top"},
        {"a label's last line past its edge",
         [](QWidget& window) {
             auto* label = new QLabel(QStringLiteral("One\nTwo\nThree"), &window);
             label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
             label->setGeometry(0, 0, 90, label->fontMetrics().lineSpacing() + 2);
         },
         "a line lost"},
        {"a ring the keyboard did not put there",
         [](QWidget& window) { (new AlwaysRinged)->setParent(&window); }, "the keyboard never reached"},
        {"a small grey text on white", [](QWidget& window) { greyLabel(window, 13); }, "reads at 2.85:1"},
        {"a large grey text on white", [](QWidget& window) { greyLabel(window, 24); }, nullptr},
        {"a small grey text on white, disabled", [](QWidget& window) { greyLabel(window, 13)->setEnabled(false); },
         nullptr},
        {"a small grey text of a painted item", [](QWidget& window) { new GreyItem(window, false); },
         "reads at 2.85:1"},
        {"a small grey text of a painted item reported disabled", [](QWidget& window) { new GreyItem(window, true); },
         nullptr},
        {"a text under a veil painted over it", veiledText, nullptr},
        {"a text clipped to a row below the widget", [](QWidget& window) { new RowBelow(window); }, nullptr},
        {"a text shortened to its label",
         [&longText](QWidget& window) {
             auto* label = new QLabel(&window);
             label->setGeometry(0, 0, 60, 20);
             label->setText(label->fontMetrics().elidedText(longText, Qt::ElideMiddle, label->contentsRect().width()));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setFixedSize(100, 60);
        c.build(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const Findings findings = checkWindow(&window, false, true);
        if (!c.found) {
            EXPECT_TRUE(findings.empty()) << findings.front();
            continue;
        }
        EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                                [&c](const std::string& finding) { return finding.find(c.found) != std::string::npos; }))
            << (findings.empty() ? std::string("nothing found") : findings.front());
    }
}

// The check reads the texts a view draws into pictures it keeps (the orbit's slice labels, drawn
// once and copied from then on) and the tool tips the gallery's scenes ask for.
TEST(ViewLayoutCheck, ReadsTheTextsOfKeptPicturesAndToolTips) {
    PrivateBus bus;
    startDesktop(bus);
    if (HasFatalFailure()) return;
    const std::vector<Gallery::Entry> all = Gallery::entries();
    const auto stage = [&all](const QString& name, const std::function<void(QWidget*, Gallery::Staged&)>& check) {
        const auto entry = std::find_if(all.begin(), all.end(), [&name](const Gallery::Entry& e) { return e.name == name; });
        ASSERT_NE(entry, all.end()) << name.toStdString();
        ManualTimeline timeline;
        const Gallery::Context context{Appearance::light, false, 1, &timeline};
        Gallery::Staged staged(*entry, context);
        settle();
        check(staged.pictured(), staged);
    };
    const auto textsOf = [](QWidget* window) {
        RecordingDevice device(window->size(), window->devicePixelRatioF());
        PaintWatch watch(device.engine());
        {
            QPainter painter(&device);
            window->render(&painter);
        }
        return device.engine().texts;
    };
    stage(QStringLiteral("orbit-card-side"), [&textsOf](QWidget* window, Gallery::Staged&) {
        // Painted twice: the second paint copies what the first kept.
        textsOf(window);
        const std::vector<PaintedText> texts = textsOf(window);
        const QFont label = OrbitRenderer::labelFont();
        const auto labels = std::count_if(texts.begin(), texts.end(), [&label](const PaintedText& painted) {
            return painted.widget && qobject_cast<const OrbitMapView*>(painted.widget->parentWidget()) &&
                   painted.family == label.family() && std::abs(painted.size - sizeOf(label)) < 0.01 &&
                   painted.weight == label.weight();
        });
        // The scene labels two slices at rest and a third, lifted, that is drawn as it is anyway.
        EXPECT_GE(labels, 3) << "slice labels read";
    });
    int tips = 0;
    for (const Gallery::Entry& entry : all) {
        if (!entry.options.toolTipAt) continue;
        ++tips;
        stage(entry.name, [&textsOf, &entry](QWidget*, Gallery::Staged& staged) {
            staged.showToolTip();
            QWidget* tip = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QTipLabel")) tip = top;
            ASSERT_NE(tip, nullptr) << entry.name.toStdString();
            const std::vector<PaintedText> texts = textsOf(tip);
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [](const PaintedText& painted) { return !painted.text.trimmed().isEmpty(); }))
                << entry.name.toStdString();
            tip->hide();
        });
    }
    EXPECT_EQ(tips, 2);
}

namespace {

// Every place in the code that asked for a text to be fitted while the recorder below was on: the
// texts it was given (a few) and whether any had to be shortened.
struct ShorteningPlace {
    std::set<QString> texts;
    bool shortened = false;
};
std::mutex shorteningLock;
std::map<std::string, ShorteningPlace>* shorteningPlaces = nullptr;

// Whether `text` holds what comes from the disk or the user, of any length: a name (shown between
// direction isolates) or a path.
bool holdsName(const QString& text) {
    // A path: a slash between letters, not a count such as "1/2".
    static const QRegularExpression path(QStringLiteral(R"(([A-Za-z._~-]|^)/[A-Za-z._~-])"));
    return text.contains(QChar(0x2068)) || text.contains(path);
}

// The place's file from the source folder on, and its line.
std::string placeName(const std::source_location& where) {
    std::string file = where.file_name();
    const size_t src = file.rfind("src/");
    if (src != std::string::npos) file = file.substr(src);
    return file + ":" + std::to_string(where.line());
}

// Told by the views of each text they fit (ViewFonts::observeShortening).
void recordShortening(const std::source_location& where, const QString& text, bool shortened) {
    const std::lock_guard lock(shorteningLock);
    if (!shorteningPlaces) return;
    ShorteningPlace& place = (*shorteningPlaces)[placeName(where)];
    // A few of its texts, the names among them.
    if (place.texts.size() < 4 || (holdsName(text) && place.texts.size() < 8)) place.texts.insert(text);
    // A text that comes shortened already (a name shortened before it was put in a line) counts.
    place.shortened = place.shortened || shortened || text.contains(QChar(0x2026));
}

}  // namespace

// Every place where the views shorten a name or a path to fit (a place given more than one text,
// one of them a name or a path: not a fixed title, a count or a size, which are as long in every
// scene) shortens one in some scene of the gallery, so that the checks above see it drawn long: a
// place whose names always fit in every scene would let a shortening that stopped working pass
// unseen.
TEST(ViewLayoutCheck, EveryTextThatMayBeShortenedIsShortenedInSomeScene) {
    PrivateBus bus;
    startDesktop(bus);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(switchTo(bus, Appearance::light));
    std::map<std::string, ShorteningPlace> places;
    {
        const std::lock_guard lock(shorteningLock);
        shorteningPlaces = &places;
    }
    ViewFonts::observeShortening(recordShortening);
    const auto stopRecording = qScopeGuard([] {
        ViewFonts::observeShortening(nullptr);
        const std::lock_guard lock(shorteningLock);
        shorteningPlaces = nullptr;
    });
    for (const Gallery::Entry& entry : Gallery::entries()) {
        ManualTimeline timeline;
        const Gallery::Context context{Appearance::light, MotionPreferences::shared().reduceMotion(), 1, &timeline};
        if (!entry.widget) {
            Gallery::render(entry, context);
            continue;
        }
        Gallery::Staged staged(entry, context);
        settle();
        timeline.advance(kToRest);
        settle();
        staged.showToolTip();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->grab();
    }
    QThreadPool::globalInstance()->waitForDone();
    // Places whose names come from a short list of the application's own, as long in every scene.
    struct Fixed {
        const char* file;
        const char* shows;
    };
    const Fixed fixed[] = {
        {"AIStorageGroupList.cpp", "Claude Code"},               // the AI tools' names
        {"DuplicateResultsView.cpp", "Exact file copies in"},    // "Home folder" or "startup disk"
        {"DuplicateResultsView.cpp", "files checked"},           // the home folder or "startup disk"
        {"CrashReportView.cpp", "The report service answered"},  // cut to its first sentences first
    };
    const auto isFixed = [&fixed](const std::string& where, const ShorteningPlace& place) {
        return std::any_of(std::begin(fixed), std::end(fixed), [&](const Fixed& f) {
            return where.find(f.file) != std::string::npos &&
                   std::any_of(place.texts.begin(), place.texts.end(),
                               [&f](const QString& text) { return text.contains(QString::fromUtf8(f.shows)); });
        });
    };
    std::string unseen;
    const std::lock_guard lock(shorteningLock);
    for (const auto& [where, place] : places) {
        if (place.shortened || place.texts.size() < 2 ||
            std::none_of(place.texts.begin(), place.texts.end(), holdsName) || isFixed(where, place))
            continue;
        unseen += "\n  " + where + " fits texts such as";
        for (const QString& text : place.texts) unseen += " " + quoted(text);
        unseen += ", and shortens none in any scene";
    }
    EXPECT_TRUE(unseen.empty()) << "places that shorten texts no scene makes long:" << unseen;
}

// A menu's disabled action, greyed as the style draws it, is not held to the contrast of text;
// its enabled ones are checked.
TEST(ViewLayoutCheck, PassesAMenusDisabledAction) {
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Explore inside"))->setEnabled(false);
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const Findings findings = checkWindow(&menu, false, true);
    EXPECT_TRUE(findings.empty()) << findings.front();
}

// The portal's process, run by PrivateBus only.
TEST(DISABLED_FakePortalProcess, Serves) {
    FakePortal::serve();
}
