/*
 * Builds and paints the parts sheets are made of: text on one line or several, symbols, hoverable
 * rows, panels, pills and a scroll area that can hold the focus. Setters store a value and ask for
 * a repaint or a new layout; the widgets that paint themselves resolve their theme colours only
 * while painting. Texts pass through PlainText before they are kept or shown, and a line that runs
 * out of room is shortened for display while its whole text stays stored. Motion follows one path:
 * a target is set at the timeline's present time, the AnimationDriver is refreshed, and painting
 * reads the value for the moment it runs.
 */
#include "ViewKit/SheetParts.h"

#include "ViewKit/AccessibleNames.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/FocusChain.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewTimeline.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/PointerHover.h"
#include "ViewKit/SymbolCatalog.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>

#include <QGlyphRun>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A scroll area that is a stop of the Tab chain only while nothing inside it is and it scrolls.
class ScrollingArea final : public QScrollArea {
public:
    // Starts outside the Tab chain; only `decideFocus` lets it in, so an area whose
    // `followContent` was not called never becomes a stop.
    explicit ScrollingArea(const QString& name) {
        setAccessibleName(name);
        setFocusPolicy(Qt::NoFocus);
        // Room for the focus ring around what it shows.
        setViewportMargins(kRingRoom, kRingRoom, kRingRoom, kRingRoom);
    }

    // Follows the content's height and its controls coming and going.
    void followContent() {
        // A bar's range changes when either the content or the viewport changes size, so both
        // kinds of resizing lead to a new decision.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { decideFocus(); });
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { decideFocus(); });
        if (widget()) widget()->installEventFilter(this);
        decideFocus();
    }

protected:
    // The ring is painted here because a scroll area's paintEvent belongs to its viewport. This
    // painter works on the area itself, after the base class has drawn, and so reaches the margin
    // kept free around the viewport.
    bool event(QEvent* event) override {
        const bool handled = QScrollArea::event(event);
        if (event->type() == QEvent::Paint && FocusRing::shows(this)) {
            QPainter painter(this);
            FocusRing::paint(painter, QRectF(rect()), 8);
        }
        return handled;
    }

    // The content is watched, not each control in it: a control shown or hidden in its layout
    // arrives here as a LayoutRequest. The event is only looked at and goes on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved ||
            event->type() == QEvent::LayoutRequest)
            decideFocus();
        return QScrollArea::eventFilter(watched, event);
    }

    // The ring lies on the area and not on its viewport, so the area itself must be redrawn when
    // the focus comes or goes.
    void focusInEvent(QFocusEvent* event) override {
        QScrollArea::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QScrollArea::focusOutEvent(event);
        update();
    }

private:
    static constexpr int kRingRoom = 3;

    // Gives the keyboard a way to scroll text that holds no control: the area takes the focus when
    // it scrolls and nothing inside can be reached by Tab. Once a button appears in the content,
    // the area leaves the chain and Tab goes to the button instead.
    void decideFocus() {
        // The bars run from 0 to the length that does not fit: content 500 high in a viewport of
        // 300 gives a maximum of 200, content that fits gives 0. A bar hidden by its policy still
        // has its range and counts too.
        const bool scrolls = verticalScrollBar()->maximum() > 0 || horizontalScrollBar()->maximum() > 0;
        bool controls = false;
        if (QWidget* content = widget()) {
            const QList<QWidget*> inside = content->findChildren<QWidget*>();
            // Visibility is asked relative to the content, so controls count before the sheet is
            // on screen, while one that was hidden inside the content does not.
            controls = std::any_of(inside.begin(), inside.end(), [content](const QWidget* child) {
                return (child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(content);
            });
        }
        const Qt::FocusPolicy policy = scrolls && !controls ? Qt::StrongFocus : Qt::NoFocus;
        if (policy != focusPolicy()) setFocusPolicy(policy);
    }
};

}  // namespace

namespace SheetParts {

QString name(std::string_view bytes) { return PlainText::fromBytes(bytes); }

QPushButton* button(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(parent);
    PlainText::setButtonText(button, title);
    return button;
}

// A null entry becomes a stretch: {a, nullptr, b} puts `a` at the left edge and `b` at the right.
// The widgets become children of the returned row, which deletes them with itself.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        if (widget)
            layout->addWidget(widget, 0, Qt::AlignVCenter);
        else
            layout->addStretch(1);
    }
    return host;
}

QScrollArea* scrolling(QWidget* content, bool horizontal, const QString& name) {
    auto* area = new ScrollingArea(name);
    area->setFrameShape(QFrame::NoFrame);
    // Without horizontal scrolling the content is resized with the viewport, so its texts wrap or
    // shorten to the width there is. With it, the content keeps its own size and is scrolled both
    // ways.
    area->setWidgetResizable(!horizontal);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The area takes the content over and deletes it with itself.
    area->setWidget(content);
    // Transparent through painting nothing, not through a style sheet: a style sheet would keep
    // everything inside the area from following a change of appearance.
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which switches the content's background filling on.
    content->setAutoFillBackground(false);
    // Called once the content is set, so that its controls are already counted in the first
    // decision.
    area->followContent();
    FocusChain::keepInView(area);
    return area;
}

}  // namespace SheetParts

TextLine::TextLine(const QString& text, const FontStyle& style, const ThemeColor& colour, Qt::TextElideMode elide,
                   QWidget* parent, const std::source_location& where)
    : QWidget(parent), text_(PlainText::forLabel(text)), colour_(colour), elide_(elide), where_(where) {
    AccessibleItems::install();
    setFont(ViewFonts::font(style));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Texts are compared as they will be shown, so a new text that comes out the same causes no
// layout, no repaint and no announcement.
void TextLine::setText(const QString& text) {
    const QString shown = PlainText::forLabel(text);
    if (shown == text_)
        return;
    // Read before `text_` changes, since `accessibleText` is worked out from it and the
    // notification needs both states.
    const QString old = accessibleText();
    text_ = shown;
    updateGeometry();
    update();
    AccessibleItems::notifyTextChanged(this, old, accessibleText());
    // Filling an empty line is no change to speak: the window shows its first state.
    if (old.isEmpty()) return;
    // What is announced is the whole line, even where the screen shows it shortened.
    if (announced_ == Announced::everyChange) ScreenReader::say(this, text_);
    if (announced_ == Announced::asProgress) ScreenReader::sayProgress(this, text_);
}

// Changes only what assistive technology reads; the drawn text and the size stay, so nothing is
// repainted or laid out again. An empty `spoken` goes back to reading the line's own text.
void TextLine::setSpokenText(const QString& spoken) {
    if (spoken == spokenText_) return;
    const QString old = accessibleText();
    spokenText_ = spoken;
    AccessibleItems::notifyTextChanged(this, old, accessibleText());
}

QString TextLine::accessibleText() const {
    // The whole text (never shortened), as it is read.
    return PlainText::spoken(spokenText_.isEmpty() ? text_ : spokenText_);
}

void TextLine::setColour(const ThemeColor& colour) {
    colour_ = colour;
    update();
}

// Keeping the width works through two things together: the fixed size policy, and
// `minimumSizeHint`, which then answers with the full width. The layout has to be told, as it may
// hold the old minimum.
void TextLine::setKeepsWidth(bool keeps) {
    keepsWidth_ = keeps;
    setSizePolicy(keeps ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

// Worked out anew from the present width and font at each call, so a widened line gets its full
// text back.
QString TextLine::shownText() const {
    // A line that keeps its width is shortened only where a layout gives it less than it asks:
    // no text of it is one the layout check must see shortened.
    if (keepsWidth_) return QFontMetricsF(font()).elidedText(text_, elide_, width());
    return ViewFonts::elided(text_, font(), width(), elide_, where_);
}

// The extra pixel makes up for rounding: a text 87.4 wide is measured as 87 in whole pixels, and
// eliding, which measures in fractions, would shorten it at that width. At 88 it fits.
QSize TextLine::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

// A line that may shrink goes down to 24 pixels, but a shorter text never asks for more than it
// needs: a hint of 300 gives 24, a hint of 11 stays 11.
QSize TextLine::minimumSizeHint() const {
    return keepsWidth_ ? sizeHint() : QSize(std::min(sizeHint().width(), 24), fontMetrics().height());
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_.resolved());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
}

Paragraph::Paragraph(const QString& text, const FontStyle& style, const ThemeColor& colour, QWidget* parent)
    : QLabel(parent), colour_(colour) {
    // Set before the text, so that anything looking like markup is shown as typed instead of being
    // read as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(ViewFonts::font(style));
    setParagraphText(text);
    // A label draws with its palette, not with a paintEvent of ours, so the colour has to be bound
    // to the palette role it uses.
    ThemeBinding::setColor(this, {QPalette::WindowText}, colour_);
}

// Use this and not setText for a new text: the accessible name is made from the label's text here
// and would otherwise keep the old wording.
void Paragraph::setParagraphText(const QString& text) {
    setText(PlainText::withVisibleControls(text));
    AccessibleNames::setName(this, PlainText::spoken(this->text()));
}


NoteLine::NoteLine(const QString& symbol, const QString& text, const FontStyle& style, const ThemeColor& symbolColour,
                   const ThemeColor& textColour, int spacing, QWidget* parent, const std::source_location& where)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The box is 1.35 times the text's points: 13 points give 17.55, rounded up to 18 pixels.
    // Aligned to the top, the symbol stays beside the first line when the paragraph wraps.
    layout->addWidget(new SymbolIcon(symbol, style.points, symbolColour, style.weight, style.points * 1.35), 0,
                      Qt::AlignTop);
    // Both forms of the text exist from the start and share one place in the layout; the paragraph
    // shows first, and `setCompact` swaps them without building anything.
    paragraph_ = new Paragraph(text, style, textColour);
    line_ = new TextLine(text, style, textColour, Qt::ElideRight, nullptr, where);
    // The line takes the width it is given, whatever its text asks.
    line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The line may be cut at its end, so the tool tip carries the whole text.
    PlainText::setToolTip(line_, text);
    line_->hide();
    layout->addWidget(paragraph_, 1);
    layout->addWidget(line_, 1);
}

// One of the two is visible at a time, and the layout gives a hidden widget no room, so the note
// takes the height of the form that shows.
void NoteLine::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    paragraph_->setVisible(!compact);
    line_->setVisible(compact);
}

// Without a box given (0 or less) the side is 1.25 times the points, rounded up: 13 points give
// 16.25, so 17 pixels. The size is fixed here, and a later symbol is drawn in the same square.
SymbolIcon::SymbolIcon(const QString& name, double points, const ThemeColor& colour, int weight, double box,
                       QWidget* parent)
    : QWidget(parent), name_(name), points_(points), colour_(colour), weight_(weight) {
    const int side = static_cast<int>(std::ceil(box > 0 ? box : points * 1.25));
    setFixedSize(side, side);
}

void SymbolIcon::setSymbol(const QString& name) {
    name_ = name;
    update();
}

void SymbolIcon::setColour(const ThemeColor& colour) {
    colour_ = colour;
    update();
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol is drawn a little smaller than the default box: 13 points give a side of 14.95,
    // which leaves about 1 pixel on each side of a 17 pixel widget.
    const double side = points_ * 1.15;
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2) + offset_, QSizeF(side, side));
    if (rotation_ != 0) {
        // The centre already includes `offset_`, so a symbol that is moved and turned at once
        // spins about its own middle, not the widget's.
        painter.translate(box.center());
        painter.rotate(rotation_);
        painter.translate(-box.center());
    }
    SymbolCatalog::paint(painter, box, name_, colour_.resolved(), weight_);
}

HoverRow::HoverRow(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // A row takes the width its list gives it and its texts shorten; a button's own policy would
    // keep it at the whole width of its texts.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A second source of the hover state beside the enter and leave events. No place at all, or
    // one outside the row, ends the hover; both sources meet in `setHovered`.
    pointerHover_ = new PointerHover(
        this, [this](const std::optional<QPointF>& at) { setHovered(at && rect().contains(at->toPoint())); });
}

void HoverRow::recheckHover() {
    pointerHover_->recheckSoon();
}

void HoverRow::setHovered(bool hovered) {
    // The desktop's Enter or Leave may come after the pointer's place was read again: told once.
    if (hovered == hovered_) return;
    // Stored before the signal goes out, so a slot that leads back here finds the new state and
    // nothing is emitted twice.
    hovered_ = hovered;
    if (hovered) {
        emit entered();
    } else {
        emit left();
    }
}

// Until this is called, `setBackground` changes the tint at once, without motion. The row keeps a
// pointer to the environment's timeline, which must therefore outlive its use here. The motion
// preference is read at this call only, and a second call reuses the driver, which reads whichever
// timeline is current.
void HoverRow::setEnvironment(const ViewEnvironment& environment) {
    timeline_ = &environment.viewTimeline();
    reduceMotion_ = environment.motionPreferences().reduceMotion();
    if (!driver_)
        driver_ = new AnimationDriver(this, [this] { return timeline_ && opacity_.isAnimating(timeline_->now()); });
}

// Only the opacity moves over time; the colour and the radius apply from the next paint.
void HoverRow::setBackground(const ThemeColor& colour, double opacity, double radius, const Animation& animation) {
    background_ = colour;
    radius_ = radius;
    if (timeline_) {
        // The target comes before the refresh, because the driver's question, whether the opacity
        // is still moving, depends on it.
        opacity_.setTarget(opacity, animation.unlessReduced(reduceMotion_), timeline_->now());
        driver_->refresh();
    } else {
        opacity_.jumpTo(opacity);
    }
    update();
}

double HoverRow::tintOpacity() const { return timeline_ ? opacity_.valueAt(timeline_->now()) : opacity_.target(); }

void HoverRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void HoverRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

// Painted from back to front: the tint, the separator on the lowest pixel row, then the focus
// ring, so that neither of the others covers the ring.
void HoverRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double opacity = tintOpacity(); opacity > 0)
        painter.fillPath(Painting::roundedRect(rect(), radius_), Painting::withOpacity(background_.resolved(), opacity));
    if (separator_)
        painter.fillRect(QRectF(0, height() - 1, width(), 1), Painting::withOpacity(Theme::border().resolved(), 0.5));
    if (FocusRing::shows(this)) FocusRing::paint(painter, QRectF(rect()), radius_);
}

// The size includes the padding: a frame 480 wide with a padding of 20 leaves 440 for its content.
SheetFrame::SheetFrame(QSize size, int padding, int spacing, QWidget* parent) : QWidget(parent) {
    setFixedSize(size);
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(spacing);
}

void SheetFrame::setFill(const ThemeColor& fill) {
    fill_ = fill;
    update();
}

void SheetFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_.resolved());
}

Panel::Panel(const ThemeColor& fill, double fillOpacity, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), fillOpacity_(fillOpacity), radius_(radius) {}

void Panel::setBorder(const ThemeColor& colour, double opacity) {
    border_ = colour;
    borderOpacity_ = opacity;
    update();
}

// The old field is released before the new one is watched, so presses in a former field no longer
// repaint this panel, and giving the same field twice still watches it once. Null ends the
// watching.
void Panel::setRingFor(QWidget* field) {
    // The field, and the viewport a text editor takes the pointer's presses in.
    const auto watched = [](QWidget* widget) {
        QList<QWidget*> widgets{widget};
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widgets << area->viewport();
        return widgets;
    };
    if (ringFor_)
        for (QWidget* widget : watched(ringFor_)) widget->removeEventFilter(this);
    ringFor_ = field;
    if (field)
        for (QWidget* widget : watched(field)) widget->installEventFilter(this);
    update();
}

bool Panel::eventFilter(QObject* watched, QEvent* event) {
    // The ring comes and goes with the field's focus, and with a key or a press of the pointer
    // in its window (FocusRing has decided by the time the field hears of either).
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            update();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = Painting::roundedRect(rect(), radius_);
    painter.fillPath(shape, Painting::withOpacity(fill_.resolved(), fillOpacity_));
    if (borderOpacity_ > 0)
        Painting::strokeInside(painter, shape, 1, Painting::withOpacity(border_.resolved(), borderOpacity_));
    // The field holds the focus, but the ring is drawn around the whole panel, following its
    // rounded corners.
    if (FocusRing::shows(ringFor_)) FocusRing::paint(painter, QRectF(rect()), radius_);
}

Pill::Pill(const QString& text, const FontStyle& style, const ThemeColor& ink, const ThemeColor& fill,
           double fillOpacity, int horizontalPadding, int verticalPadding, QWidget* parent)
    : QWidget(parent),
      text_(PlainText::forLabel(text)),
      ink_(ink),
      fill_(fill),
      fillOpacity_(fillOpacity),
      horizontalPadding_(horizontalPadding),
      verticalPadding_(verticalPadding) {
    setFont(ViewFonts::font(style));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The width comes from the text, so the layout must ask for the size again before the repaint is
// of use.
void Pill::setText(const QString& text) {
    text_ = PlainText::forLabel(text);
    updateGeometry();
    update();
}

void Pill::setColours(const ThemeColor& ink, const ThemeColor& fill) {
    ink_ = ink;
    fill_ = fill;
    update();
}

// With the fixed size policy this is the size a layout gives the pill. A text 30 wide and 16 high
// with paddings of 8 and 2 asks for 30 + 16 + 1 = 47 by 16 + 4 = 20.
QSize Pill::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 2 * horizontalPadding_ + 1,
            fontMetrics().height() + 2 * verticalPadding_};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(rect()), Painting::withOpacity(fill_.resolved(), fillOpacity_));
    // The ink is chosen against the fill at the same opacity the capsule was just painted with;
    // change the two together, or the ink is fitted to a tint that is not there.
    painter.setPen(ink_.asSmallTextOnTint(fill_.withOpacity(fillOpacity_)).resolved());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

// Lives as long as the widget it is made for, as its child, and waits for that widget's Show event
// to begin.
Entrance::Entrance(QWidget* widget, const Animation& animation, const ViewEnvironment& environment)
    : QObject(widget),
      animation_(animation.unlessReduced(environment.motionPreferences().reduceMotion())),
      timeline_(environment.viewTimeline()) {
    driver_ = new AnimationDriver(widget, [this] { return value_.isAnimating(timeline_.now()); });
    widget->installEventFilter(this);
    // With nothing to animate the value stands at its end from the start, and counting as started
    // keeps the Show event from setting it going.
    if (animation_.kind == Animation::Kind::none) {
        value_.jumpTo(1);
        started_ = true;
    }
}

double Entrance::progress() const { return value_.valueAt(timeline_.now()); }

// Grows what is painted next about the middle of `size`. Progress 0 gives scale 0.84 and opacity
// 0.5, 0.5 gives 0.92 and 0.75, and 1 gives full size and opacity. An animation that overshoots
// may reach 1.2, scale 1.032, while the opacity stops at 1. The painter keeps the changed
// transform and opacity, so save it first if something else is to be drawn normally afterwards.
double Entrance::growIn(QPainter& painter, const QSizeF& size) const {
    const double appeared = std::clamp(progress(), 0.0, 1.2);
    const double scale = 0.84 + 0.16 * appeared;
    painter.setOpacity(std::clamp(0.5 + 0.5 * appeared, 0.0, 1.0));
    painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(scale, scale);
    painter.translate(-size.width() / 2, -size.height() / 2);
    return appeared;
}

bool Entrance::eventFilter(QObject* watched, QEvent* event) {
    // Runs for the first Show only: a widget hidden and shown again keeps its finished value and
    // does not enter twice.
    if (event->type() == QEvent::Show && !started_) {
        started_ = true;
        value_.setTarget(1, animation_, timeline_.now());
        driver_->refresh();
    }
    return QObject::eventFilter(watched, event);
}

MotionValues::MotionValues(QWidget* widget, const ViewEnvironment& environment)
    : QObject(widget),
      timeline_(environment.viewTimeline()),
      reduceMotion_(environment.motionPreferences().reduceMotion()),
      // The driver asks once per frame whether to go on, which is also when the hook runs.
      driver_(new AnimationDriver(widget, [this] {
          if (frameHook_)
              frameHook_();
          // Asked after the hook has run, so a target the hook itself sets keeps the frames
          // coming.
          return isAnimating();
      })) {}

// A key that is new starts at its target and so has nothing to move; one that exists is given the
// new target.
void MotionValues::set(const std::string& key, double target, const Animation& animation) {
    set(key, target, animation, target);
}

void MotionValues::set(const std::string& key, double target, const Animation& animation, double start) {
    // `start` counts only for a key not yet held, as try_emplace leaves an existing value alone. A
    // first call with target 1 and start 0 begins at 0; a later one with target 0 and start 1
    // ignores that 1.
    values_.try_emplace(key, start).first->second.setTarget(target, animation.unlessReduced(reduceMotion_),
                                                            timeline_.now());
    driver_->refresh();
    // When the driver is not ticking no frame will come to run the hook, so it runs here and its
    // owner still hears of the new value. It can thus be called from inside `set`.
    if (frameHook_ && !driver_->isTicking())
        frameHook_();
}

// From here on `value` answers with the caller's fallback for the keys that were held, until they
// are set again.
void MotionValues::clear() {
    values_.clear();
    driver_->refresh();
}

double MotionValues::value(const std::string& key, double fallback) const {
    const auto found = values_.find(key);
    return found == values_.end() ? fallback : found->second.valueAt(timeline_.now());
}

// Every value is judged at the same instant; with no values held the answer is false, which lets
// the driver stop.
bool MotionValues::isAnimating() const {
    const double now = timeline_.now();
    return std::any_of(values_.begin(), values_.end(),
                       [now](const auto& entry) { return entry.second.isAnimating(now); });
}

namespace {

// How `text` lies in lines of `width`: how many, and the box its glyphs take from the first line's
// top. A glyph a fallback font draws (a replacement mark, a tall sign, stacked accents) may reach
// above or below its line; `top` is how far above the first line, `height` from there to the
// lowest of the lines' bottoms and the glyphs'.
struct LaidOut {
    int lines = 0;
    double top = 0;
    double height = 0;
};

// Lays `text` out in lines of `width`: counts them, measures the glyphs' box when asked (`boxed`),
// and draws them, the highest glyph at the painter's top, when a painter is given.
LaidOut layOut(const QString& text, const QFont& font, double width, bool boxed, QPainter* painter = nullptr) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    // Breaks between words where it can, but splits a word longer than the line, such as a long
    // path, instead of letting it run past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    LaidOut laid;
    const double leading = QFontMetricsF(font).leading();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set first: it decides how much text the line takes and how tall it
        // is, which the next position builds on.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
        ++laid.lines;
    }
    layout.endLayout();
    double top = 0;
    // The leading belongs between lines, not below the last: three lines of 16 with a leading of 2
    // bring `y` to 54, and the bottom is 52.
    double bottom = y - (laid.lines > 0 ? leading : 0);
    // Plain counting skips the glyph boxes, which the number of lines does not depend on;
    // `fittedText` counts once for each candidate it tries.
    if (boxed || painter) {
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRectF ink = run.boundingRect();
            if (ink.isEmpty()) continue;
            top = std::min(top, ink.top());
            bottom = std::max(bottom, ink.bottom());
        }
    }
    // If the lines end at 52 and glyphs reach from -3 to 55, `top` becomes 3 and the height 58.
    // Drawing 3 lower then puts the highest glyph exactly at the painter's top.
    laid.top = -top;
    laid.height = bottom - top;
    if (painter)
        layout.draw(painter, QPointF(0, laid.top));
    return laid;
}

}  // namespace

WrappedLines::WrappedLines(const QString& text, const FontStyle& style, const ThemeColor& colour, int maxLines,
                           QWidget* parent)
    : QWidget(parent), text_(PlainText::withVisibleControls(text)), colour_(colour), maxLines_(maxLines) {
    AccessibleItems::install();
    setFont(ViewFonts::font(style));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask `heightForWidth`; without it they would go by `sizeHint`, which is one
    // line high.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WrappedLines::accessibleText() const {
    return PlainText::spoken(text_);
}

int WrappedLines::lineCount(const QString& text, double width) const { return layOut(text, font(), width, false).lines; }

// Lays out each candidate at this width until one takes no more than `maxLines_` lines. A width of
// 0 or less, as before any layout, gives the text back whole, since nothing could fit it.
QString WrappedLines::fittedText(double width) const {
    if (width <= 0) return text_;
    return ViewFonts::shortenedInTheMiddle(
        text_, [this, width](const QString& candidate) { return lineCount(candidate, width) <= maxLines_; });
}

// Must measure exactly what `paintEvent` draws, the same fitted text in the same font and width,
// or lines would be cut off or leave a gap. The result is rounded up to keep the last fraction of
// a pixel, and is at least one line's spacing.
int WrappedLines::heightForWidth(int width) const {
    // The lines as drawn, each as tall as its fonts make it, and every glyph's whole box.
    const double lines = layOut(fittedText(width), font(), width, true).height;
    return static_cast<int>(std::ceil(std::max(lines, QFontMetricsF(font()).lineSpacing())));
}

// Asks for the width of the whole text on one line; the height for a narrower width comes from
// `heightForWidth`.
QSize WrappedLines::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().lineSpacing()};
}

QSize WrappedLines::minimumSizeHint() const { return {24, fontMetrics().lineSpacing()}; }

void WrappedLines::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_.resolved());
    layOut(fittedText(width()), font(), width(), true, &painter);
}
