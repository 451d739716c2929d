/*
 * Draws a storage card made of a ring, three legend buttons and a badge, and keeps them in step.
 * The card owns the figures and the hover and pin state. The ring and the buttons report pointer
 * events by signal, the card updates its state, and refresh() pushes figures and active part back
 * down to each child. The children turn new values into animation targets, which their paint code
 * reads at the timeline's current time. Each child compares incoming values with its stored ones
 * to choose an animation, so the stored ones are replaced after the targets are set.
 */
#include "MainWindow/StatusViews/CapacityOverviewView.h"

#include <QFontMetricsF>

#include "Scanning/PlatformWords.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/Theme.h"
#include "Scanning/SizeText.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ThemeBinding.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

QColor segmentColour(CapacitySegment segment) {
    switch (segment) {
    case CapacitySegment::mapped: return Theme::accent();
    case CapacitySegment::outside: return Theme::orbitOutside();
    case CapacitySegment::free: return Theme::free();
    }
    return Theme::accent();
}

// The order must match the CapacitySegment enum: the card fills its legend array in this order and
// legendButton() looks it up by enum value. The ring's emphasis values and arc spans use these
// positions too.
constexpr std::array<CapacitySegment, 3> kSegments{CapacitySegment::mapped, CapacitySegment::outside,
                                                   CapacitySegment::free};

QLabel* plainLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text is set explicitly, as QLabel otherwise guesses the format and could read a text
    // with markup characters as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

}  // namespace

// MARK: ring

CapacityRing::CapacityRing(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return isAnimating(); })) {
    // Qt sends move events without a pressed button only when tracking is on, and the hover
    // signals come from mouseMoveEvent().
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

CapacityRing::~CapacityRing() = default;

Animation CapacityRing::animation(double seconds) const {
    return Animation::house(seconds).unlessReduced(environment_.motionPreferences().reduceMotion());
}

// Sets new targets for what the ring animates. The stored figures and active part still hold the
// previous state until the end, because the choice of animation depends on what changed.
void CapacityRing::setFigures(const CapacityFigures& figures, std::optional<CapacitySegment> active) {
    const double now = environment_.viewTimeline().now();
    // The ring follows a live scan at once: a preview arrives many times a second. The first
    // figures of a volume appear in place.
    const bool hadVolume = hasFigures_ && figures_.volume.total > 0;
    const Animation bytes = !hadVolume || figures.scanState == CapacityScanState::scanning
                                ? Animation::none()
                                : animation(figures.mappedBytes != figures_.mappedBytes ? 0.24 : 0.2);
    // The fractions are animated rather than the bytes, so a change in the volume's total moves
    // the arcs as well.
    mapped_.setTarget(figures.mappedFraction(), bytes, now);
    outside_.setTarget(figures.outsideFraction(), bytes, now);
    halo_.setTarget(figures.haloFraction(), bytes, now);
    const Animation emphasis = hasFigures_ ? animation(0.2) : Animation::none();
    for (std::size_t i = 0; i < kSegments.size(); ++i)
        emphasis_[i].setTarget(active == kSegments[i] ? 1 : 0, emphasis, now);
    // With nothing active, the marker keeps its last position and segment, so it fades out where
    // it stood and in its own colour.
    if (active) {
        // The marker turns from where it is; it appears in place when nothing was active.
        const Animation turn = active_ ? emphasis : Animation::none();
        marker_.setTarget(figures.midpoint(*active), turn, now);
        markerSegment_ = *active;
    }
    // The marker comes and goes with a fade (and a scale unless motion is reduced), also
    // under reduce motion.
    markerShown_.setTarget(active ? 1 : 0, hasFigures_ ? Animation::house(0.2) : Animation::none(), now);
    // The centre figure rolls with whichever change brought it: a new active segment or new bytes.
    centreValue_.setText(figures.centerValue(active), active != active_ ? emphasis : bytes, now);
    figures_ = figures;
    active_ = active;
    hasFigures_ = true;
    PlainText::setToolTip(this, figures.orbitHelp());
    AccessibleNames::setDescription(this, PlainText::spoken(figures.orbitDescription()));
    update();
    // Comes after the targets are set, because the driver's callback asks isAnimating() and that
    // answer depends on them.
    driver_->refresh();
}

// Covers each animated value that paintEvent() reads. One added there has to be added here as
// well, or its motion is not reported to the driver.
bool CapacityRing::isAnimating() const {
    const double now = environment_.viewTimeline().now();
    if (mapped_.isAnimating(now) || outside_.isAnimating(now) || halo_.isAnimating(now) || marker_.isAnimating(now) ||
        markerShown_.isAnimating(now) || centreValue_.isRolling(now))
        return true;
    for (const AnimatedValue& value : emphasis_)
        if (value.isAnimating(now)) return true;
    return false;
}

bool CapacityRing::insideRing(const QPointF& local) const {
    const QPointF p = ringPoint(local) - QPointF(kCapacityRingSide / 2, kCapacityRingSide / 2);
    // Tests the whole disc rather than the band, so the centre counts as inside. There segmentAt()
    // gives no segment, which is how a click on the centre reaches the card as a request to unpin.
    return std::hypot(p.x(), p.y()) <= kCapacityRingSide / 2;
}

void CapacityRing::mouseMoveEvent(QMouseEvent* event) {
    if (insideRing(event->position())) {
        // Sent on each move, even if the segment is unchanged; the card drops the repeats.
        emit hovered(figures_.segmentAt(ringPoint(event->position())));
    } else {
        emit hoverEnded();
    }
}

void CapacityRing::mousePressEvent(QMouseEvent* event) {
    // A press that is not accepted goes on to the parent widget, so the corners of the ring's
    // square do not swallow clicks.
    event->setAccepted(insideRing(event->position()));
}

void CapacityRing::mouseReleaseEvent(QMouseEvent* event) {
    // After an accepted press Qt sends the release here even if the pointer has moved away, so the
    // position is tested again. The segment reported is the one under the release.
    if (event->button() != Qt::LeftButton || !insideRing(event->position())) return;
    emit clicked(figures_.segmentAt(ringPoint(event->position())));
}

void CapacityRing::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit hoverEnded();
}

// Paints from back to front: halo, track, arcs, centre disc, texts and marker. The marker comes
// last because it sits on top of the arc it points to.
void CapacityRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double now = environment_.viewTimeline().now();
    const QPointF centre(kSide / 2, kSide / 2);
    const double radius = kCapacityRingSide / 2;

    // Halo of the selected cleanup footprint, outside the ring.
    if (figures_.selectedSafeBytes > 0) {
        const double haloRadius = kHaloRadius;
        QPen track(Painting::withOpacity(Theme::reclaim(), 0.18), 3);
        painter.setPen(track);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, haloRadius, haloRadius);
        QPen dashes = Painting::dashedPen(Theme::reclaim(), 3, {2, 3});
        dashes.setCapStyle(Qt::RoundCap);
        painter.setPen(dashes);
        const double halo = halo_.valueAt(now);
        // A full turn is drawn as a closed ellipse, which has no start and end where round caps
        // could meet.
        if (halo >= 1) {
            painter.drawEllipse(centre, haloRadius, haloRadius);
        } else {
            painter.drawPath(StatusViewPainting::arc(centre, haloRadius, 0, halo));
        }
    }

    // Track, then the three arcs.
    painter.setPen(QPen(QColor(Theme::accentSoft()), 9));
    painter.drawEllipse(centre, radius, radius);
    const double mapped = mapped_.valueAt(now);
    const double outside = outside_.valueAt(now);
    // Neighbouring arcs share their boundary, so no gap opens while the values move. The last one
    // runs to 1.0 instead of using the free fraction, and so takes any rounding remainder. With
    // 0.45 and 0.15 the spans are 0 to 0.45, 0.45 to 0.6 and 0.6 to 1.
    const std::array<std::pair<double, double>, 3> spans{
        std::pair{0.0, mapped}, std::pair{mapped, mapped + outside}, std::pair{mapped + outside, 1.0}};
    for (std::size_t i = 0; i < kSegments.size(); ++i) {
        const double emphasis = emphasis_[i].valueAt(now);
        const auto [from, to] = spans[i];
        // Skips an empty part, such as the outside arc when its fraction is 0, so that it leaves
        // no shadow or stroke.
        if (to <= from) continue;
        const QColor colour = segmentColour(kSegments[i]);
        // The stroke grows from 9 to 12 as the emphasis goes from 0 to 1. At 12 it reaches in from
        // radius 36 to 30, still clear of the centre disc with its radius of 29.
        const double width = 9 + 3 * emphasis;
        if (emphasis > 0.01) {
            QPainterPathStroker stroker;
            stroker.setWidth(width);
            stroker.setCapStyle(Qt::FlatCap);
            Painting::drawShadow(painter, stroker.createStroke(StatusViewPainting::arc(centre, radius, from, to)),
                                 Painting::withOpacity(colour, 0.28 * emphasis), 5);
        }
        StatusViewPainting::strokeArc(painter, centre, radius, from, to, width, colour);
    }

    // Centre disc.
    const QRectF disc(centre.x() - 29, centre.y() - 29, 58, 58);
    // The gradient starts at the corner of the disc's square, not at its middle, so the tint runs
    // diagonally. The centre lies about 41 from that corner, and beyond 45 the last colour
    // continues.
    QRadialGradient gradient(disc.topLeft(), 45);
    gradient.setColorAt(0, Painting::withOpacity(Theme::accentSoft(), 0.55));
    gradient.setColorAt(1, Painting::withOpacity(Theme::surface(), 0.18));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(disc);
    Painting::strokeInside(painter, Painting::ellipse(disc), 1, Painting::withOpacity(Theme::border(), 0.4));

    // Centre texts.
    const QFont valueFont = ViewFonts::font(active_ ? 13 : 19, QFont::Bold, FontDesign::rounded, true);
    const QFont labelFont = ViewFonts::font(8, QFont::Medium);
    const double valueHeight = QFontMetricsF(valueFont).height();
    const double labelHeight = QFontMetricsF(labelFont).height();
    // Value and label are centred as one block, using the heights of the unfitted fonts, so
    // shrinking a long value does not shift the label.
    const double top = centre.y() - (valueHeight + labelHeight) / 2;
    const QRectF valueBox(centre.x() - 28, top, 56, valueHeight);
    const ViewFonts::FittedText fitted = ViewFonts::fitted(centreValue_.text(), valueFont, valueBox.width(), 0.7);
    painter.save();
    painter.setFont(fitted.font);
    painter.setPen(QColor(Theme::ink()));
    // The rolling text can paint itself when the whole text fits. A shortened text is a different
    // string, so it is drawn as a plain line without the roll.
    if (fitted.text == centreValue_.text())
        centreValue_.paint(painter, valueBox, Qt::AlignCenter, now);
    else
        painter.drawText(valueBox, Qt::AlignCenter | Qt::TextSingleLine, fitted.text);
    painter.restore();
    StatusViewPainting::drawFitted(painter, QRectF(centre.x() - 28, top + valueHeight, 56, labelHeight),
                                   figures_.centerLabel(active_), labelFont, Theme::secondary(), 0.7, Qt::AlignCenter);

    // Marker on the active segment's midpoint.
    const double shown = markerShown_.valueAt(now);
    if (shown > 0.001) {
        // Uses the remembered segment because active_ may already be empty while the marker fades
        // out.
        const QColor colour = segmentColour(markerSegment_);
        // The inverse of the angle step in segmentAt(): a turn of 0 is the top, so a quarter turn
        // is taken off. A midpoint of 0.225 becomes 81° - 90° = -9°, just above the rightmost
        // point.
        const double angle = marker_.valueAt(now) * 2 * M_PI - M_PI / 2;
        const QPointF dot = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        // The dot grows from half to full size with its fade: at 0.5 the scale is 0.75 and the
        // radius 3.75. Under reduce motion it keeps full size and just fades.
        const double scale = environment_.motionPreferences().reduceMotion() ? 1 : 0.5 + 0.5 * shown;
        painter.setOpacity(std::min(shown, 1.0));
        const QPainterPath shape = Painting::circle(dot, 5 * scale);
        Painting::drawShadow(painter, shape, Painting::withOpacity(colour, 0.35), 4, QPointF(0, 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(shape);
        Painting::strokeInside(painter, shape, 2, QColor(Theme::surface()));
    }
}

// MARK: legend rows

CapacityLegendButton::CapacityLegendButton(CapacitySegment segment, ViewEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      segment_(segment),
      environment_(environment),
      driver_(new AnimationDriver(this, [this] { return isTicking(); })) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // The row can be reached with the Tab key, while a mouse click does not move the keyboard
    // focus to it.
    setFocusPolicy(Qt::TabFocus);
}

CapacityLegendButton::~CapacityLegendButton() = default;

bool CapacityLegendButton::isTicking() const {
    const double now = environment_.viewTimeline().now();
    return fill_.isAnimating(now) || border_.isAnimating(now) || opacity_.isAnimating(now) || pin_.isAnimating(now);
}

// Takes the complete state of the row on each refresh, compares it with the previous one to choose
// animations, then stores it. The first call sets values without motion, as there is no earlier
// state to move from.
void CapacityLegendButton::setRow(const CapacityLegendRow& row, bool active, bool pinned, bool anyActive) {
    const bool resize = row.title != row_.title || row.value != row_.value || pinned != pinned_;
    const double now = environment_.viewTimeline().now();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    const Animation activeChange = hasRow_ ? Animation::house(0.2).unlessReduced(reduce) : Animation::none();
    const Animation pinChange = hasRow_ ? Animation::house(0.18).unlessReduced(reduce) : Animation::none();
    // The fill depends on the active state alone, while the border below also depends on the pin.
    // Each picks the duration of the change that caused it.
    fill_.setTarget(active ? 0.12 : 0, active != active_ ? activeChange : pinChange, now);
    // A pin outranks activity: a pinned row keeps the strong border of 0.52 even when it is also
    // active, which would give 0.25.
    border_.setTarget(pinned ? 0.52 : active ? 0.25 : 0, pinned != pinned_ ? pinChange : activeChange, now);
    // With nothing active, available rows are at full opacity. Once one is active, it stays at 1.0
    // and the others drop to 0.5. An unavailable row is at 0.5 in either case.
    opacity_.setTarget(!row.available ? 0.5 : (!anyActive || active) ? 1.0 : 0.5, activeChange, now);
    // The pin symbol fades in and out, also under reduce motion.
    pin_.setTarget(pinned ? 1 : 0, hasRow_ ? Animation::house(0.18) : Animation::none(), now);
    row_ = row;
    active_ = active;
    pinned_ = pinned;
    hasRow_ = true;
    driver_->refresh();
    // The card reads this enabled state back when it passes on a hover, and paintEvent() uses it
    // to choose the text colours.
    setEnabled(row.available);
    AccessibleNames::setName(this, PlainText::spoken(row.title));
    AccessibleNames::setDescription(this, PlainText::spoken(capacityLegendHint(row.available, pinned)));
    setCheckable(true);
    // The checked state mirrors the pin held by the card, so it is written on each refresh and not
    // treated as a source of its own.
    setChecked(pinned);
    // Hover changes no widths, so the layout is disturbed only when a text or the pin symbol
    // changes the room needed.
    if (resize) updateGeometry();
    update();
}

QFont CapacityLegendButton::titleFont() {
    return ViewFonts::font(10);
}

QFont CapacityLegendButton::valueFont() {
    return ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded, true);
}

double CapacityLegendButton::titleWidth() const {
    return QFontMetricsF(titleFont(), this).horizontalAdvance(row_.title);
}

double CapacityLegendButton::valueWidth() const {
    return QFontMetricsF(valueFont(), this).horizontalAdvance(row_.value);
}

QSize CapacityLegendButton::sizeHint() const {
    // From left to right: padding, dot, gap, title, gap, value, padding. A title of 40 and a value
    // of 50 give 123, and the pin adds its gap and symbol for 138. paintEvent() advances x by the
    // same amounts, so the two must be changed together.
    double width = 7 + 7 + 6 + titleWidth() + 6 + valueWidth() + 7;
    if (pinned_) width += 6 + 9;
    return {static_cast<int>(std::ceil(width)), 27};
}

void CapacityLegendButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit hoverChanged(true);
}

void CapacityLegendButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit hoverChanged(false);
}

void CapacityLegendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double now = environment_.viewTimeline().now();
    painter.setOpacity(opacity_.valueAt(now));
    const QColor colour = segmentColour(segment_);
    // Keeps the capsule 27 high and centred when the layout gives more height: at 33, three points
    // are trimmed from the top and three from the bottom.
    const QRectF box = QRectF(rect()).adjusted(0, (height() - 27) / 2.0, 0, -(height() - 27) / 2.0);
    const QPainterPath capsule = Painting::capsule(box);
    painter.fillPath(capsule, Painting::withOpacity(colour, std::max(0.0, fill_.valueAt(now))));
    Painting::strokeInside(painter, capsule, 1, Painting::withOpacity(colour, std::max(0.0, border_.valueAt(now))));

    double x = 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(x, box.center().y() - 3.5, 7, 7));
    x += 7 + 6;
    const double valueWidth = this->valueWidth();
    const double titleWidth = this->titleWidth();
    // A row set back while another one is shown dims, and its texts still read on the capsule's
    // tint over the card (the surface, or the background around it); an unavailable one only dims.
    const double dimmed = painter.opacity();
    const QColor tint = Painting::withOpacity(colour, std::max(0.0, fill_.valueAt(now)));
    // For an enabled row the dimming is mixed into the text colour first, and the result is then
    // adjusted against the tint over both backgrounds. A disabled row keeps the plain colour and
    // is dimmed by the painter.
    const auto textColour = [&](const ThemeColor& text) {
        if (!isEnabled()) return QColor(text);
        const QColor shown = Painting::withOpacity(text, dimmed);
        return Theme::readable(Theme::readable(shown, Painting::laidOver(tint, Theme::surface())),
                               Painting::laidOver(tint, Theme::background()));
    };
    // The text colours of an enabled row already contain the dimming, so the painter's opacity is
    // lifted here to avoid applying it twice.
    if (isEnabled()) painter.setOpacity(1);
    // Each text may draw into the gap after it: a hinted or scaled font can set a glyph a pixel past
    // the advance the row was measured by, and the box would cut it ("245.0 GE").
    StatusViewPainting::drawLine(painter, QRectF(x, box.top(), titleWidth + 5, box.height()), row_.title, titleFont(),
                                 textColour(Theme::secondary()));
    x += titleWidth + 6;
    // The value may use the free room up to 3 points from the right edge, but its box is at least
    // its measured width plus one.
    StatusViewPainting::drawLine(painter, QRectF(x, box.top(), std::max(valueWidth + 1, width() - x - 3), box.height()),
                                 row_.value, valueFont(), textColour(Theme::ink()));
    // The pin symbol does not go through the text colours, so the row's dimming is put back for
    // it.
    painter.setOpacity(dimmed);
    x += valueWidth + 6;
    const double pin = std::clamp(pin_.valueAt(now), 0.0, 1.0);
    // The symbol waits until the layout has given the row its wider size. With a title of 40 and a
    // value of 50, x is 122 here, so the symbol needs 131: a width of 123 leaves it out and 138
    // has room.
    if (pin > 0.001 && x + 9 <= width() + 0.5) {
        const double scale = environment_.motionPreferences().reduceMotion() ? 1 : 0.7 + 0.3 * pin;
        // Multiplies the fade into the row's dimming: a half-faded pin on a row at 0.5 is drawn at
        // 0.25.
        painter.setOpacity(painter.opacity() * pin);
        const QPointF centre(x + 4.5, box.center().y());
        SymbolCatalog::paint(painter, QRectF(centre - QPointF(4.5 * scale, 4.5 * scale), QSizeF(9 * scale, 9 * scale)),
                             QStringLiteral("pin.fill"), colour, QFont::DemiBold);
    }
    // The focus ring is drawn at full strength even on a dimmed row, so keyboard users can still
    // find it.
    painter.setOpacity(1);
    if (FocusRing::shows(this)) FocusRing::paint(painter, capsule);
}

// MARK: card

CapacityOverviewView::CapacityOverviewView(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), ring_(new CapacityRing(environment, this)) {
    setAccessibleName(QStringLiteral("Storage orbit"));
    auto* row = new QHBoxLayout(this);
    // The ring's square holds the halo's reach on each side.
    row->setContentsMargins(17 - int(CapacityRing::kInset), 12 - int(CapacityRing::kInset), 17,
                            12 - int(CapacityRing::kInset));
    row->setSpacing(18 - int(CapacityRing::kInset));
    row->addWidget(ring_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(9);
    column->setContentsMargins(0, int(CapacityRing::kInset), 0, int(CapacityRing::kInset));
    title_ = plainLabel(ViewFonts::font(11, QFont::DemiBold), this);
    ThemeBinding::setColor(title_, {QPalette::WindowText}, Theme::ink());
    PlainText::setLabelText(title_, QStringLiteral("Storage orbit \u00B7 volume at scan start"));
    column->addWidget(title_);
    auto* legendRow = new QHBoxLayout;
    legendRow->setSpacing(15);
    for (std::size_t i = 0; i < kSegments.size(); ++i) {
        auto* button = new CapacityLegendButton(kSegments[i], environment, this);
        legend_[i] = button;
        legendRow->addWidget(button);
        // A copy for the handlers below, which run long after the loop has ended.
        const CapacitySegment segment = kSegments[i];
        // The handlers follow one pattern: change the pin state, then call refresh(). Without the
        // refresh the ring and the rows would keep showing the previous state.
        connect(button, &QAbstractButton::clicked, this, [this, segment] {
            pins_.legendClick(segment);
            refresh();
        });
        connect(button, &CapacityLegendButton::hoverChanged, this, [this, segment, button](bool entering) {
            pins_.legendHover(segment, entering, button->isEnabled());
            refresh();
        });
    }
    legendRow->addStretch(0);
    column->addLayout(legendRow);
    note_ = plainLabel(ViewFonts::font(10), this);
    ThemeBinding::setColor(note_, {QPalette::WindowText}, Theme::secondary());
    // The text is fixed here, and refresh() just shows or hides the label as the figures conflict
    // or agree.
    note_->setText(PlatformWords::text(PlatformWords::kMappedExceedsUsed));
    note_->setWordWrap(true);
    // Two lines at most beside the ring; the row's layout does not ask a wrapped label for its
    // height at the width it gets, so the height is reserved here.
    note_->setMaximumWidth(460);
    note_->setMinimumHeight(static_cast<int>(std::ceil(2 * QFontMetricsF(note_->font()).lineSpacing())) + 1);
    column->addWidget(note_);
    row->addLayout(column);
    row->addStretch(1);

    badge_ = new CapacityFootprintBadge(environment, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    connect(ring_, &CapacityRing::hovered, this, [this](std::optional<CapacitySegment> segment) {
        // The ring signals on each mouse move, so an unchanged segment stops here and does not
        // refresh the whole card. An empty segment equals an empty hover, which covers moves
        // within the centre.
        if (segment == pins_.hoveredSegment) return;
        pins_.ringHover(segment);
        refresh();
    });
    connect(ring_, &CapacityRing::hoverEnded, this, [this] {
        // Both leaving the widget and moving over its corners send this signal, so it can arrive
        // when no hover is left to clear.
        if (!pins_.hoveredSegment) return;
        pins_.ringHoverEnded();
        refresh();
    });
    connect(ring_, &CapacityRing::clicked, this, [this](std::optional<CapacitySegment> segment) {
        // Repeats are not filtered here as they are for hover, because a second click on the same
        // segment is what releases the pin.
        pins_.ringClick(segment);
        refresh();
    });
    // Gives the ring, rows and badge a defined state from the default figures, before setInputs()
    // is first called.
    refresh();
}

CapacityOverviewView::~CapacityOverviewView() = default;

CapacityLegendButton* CapacityOverviewView::legendButton(CapacitySegment segment) const {
    return legend_[static_cast<std::size_t>(segment)];
}

void CapacityOverviewView::setInputs(const CapacityFigures& figures) {
    // Has to be read before the figures are replaced: the pin state needs the conflict flag from
    // before and after the change, and must be corrected before refresh() resolves the active
    // part.
    const bool wasCannotReconcile = figures_.cannotReconcile();
    figures_ = figures;
    pins_.reconcileChanged(wasCannotReconcile, figures.cannotReconcile());
    refresh();
}

// Brings the children in line with the figures and the pin state. It has to run after each change
// to either, and the active part is resolved once so that the ring and the rows agree.
void CapacityOverviewView::refresh() {
    const bool cannotReconcile = figures_.cannotReconcile();
    const std::optional<CapacitySegment> active = pins_.active(cannotReconcile);
    ring_->setFigures(figures_, active);
    for (CapacityLegendButton* button : legend_) {
        const CapacitySegment segment = button->segment();
        // Active and pinned are passed separately, since hovering one part while another is pinned
        // marks two different rows. The last argument tells a row that is not active whether to
        // dim.
        button->setRow(capacityLegendRow(figures_, segment), active == segment, pins_.selectedSegment == segment,
                       active.has_value());
    }
    note_->setVisible(cannotReconcile);
    badge_->setBytes(figures_.selectedSafeBytes);
    AccessibleNames::setDescription(this, PlainText::spoken(figures_.accessibilitySummary()));
    update();
}

void CapacityOverviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = Painting::roundedRect(QRectF(rect()), 14);
    painter.fillPath(card, QColor(Theme::surface()));
    Painting::strokeInside(painter, card, 1, Painting::withOpacity(Theme::border(), 0.75));
}

// MARK: footprint badge

namespace {

constexpr double kBadgeHeight = 68;
constexpr double kBadgePadding = 13;
constexpr double kBadgeSymbol = 11;  // the sparkles before the title, and the gap after them

QFont badgeTitleFont() {
    return ViewFonts::font(10, QFont::DemiBold);
}
QFont badgeAmountFont() {
    return ViewFonts::font(17, QFont::Bold, FontDesign::rounded, true);
}
QFont badgeNoteFont() {
    return ViewFonts::font(9);
}
QString badgeTitle() {
    return QStringLiteral("Selected cleanup");
}
QString badgeNote() {
    return QStringLiteral("dashed halo \u00B7 at scan");
}

}  // namespace

CapacityFootprintBadge::CapacityFootprintBadge(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return followFrame(); })) {
    AccessibleItems::makeStaticText(this);
    setObjectName(QStringLiteral("selectedCleanupBadge"));
    // With a fixed policy the layout gives the badge the width of sizeHint(), which is what lets
    // the changing extent widen and narrow it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral(
        "Measured footprint of selected safe cleanup locations at scan. Actual savings may be lower."));
    // Stays out of the layout until setBytes() receives a positive amount.
    hide();
}

CapacityFootprintBadge::~CapacityFootprintBadge() = default;

void CapacityFootprintBadge::setBytes(int64_t bytes) {
    // Zero and negative amounts both mean that there is no badge.
    const bool present = bytes > 0;
    const double now = environment_.viewTimeline().now();
    const bool reduce = environment_.motionPreferences().reduceMotion();
    const QString amount = QString::fromStdString(SizeText::string(bytes, false));
    // The first figures of a card, and any a card gets while it is not on screen, are shown as
    // they are.
    const bool onScreen = started_ && parentWidget() && parentWidget()->isVisible();
    const Animation change = onScreen ? Animation::house(0.22) : Animation::none();
    // The amount rolls only from one present amount to another. When the badge appears or leaves,
    // the text is set at once and the fade carries the change.
    amount_.setText(amount, present && present_ ? change.unlessReduced(reduce) : Animation::none(), now);
    // The first call goes through even when the presence is unchanged, so that the targets and the
    // accessible name are set once.
    if (present != present_ || !started_) {
        // It fades either way; the scale and the card's widening follow reduce motion.
        // Under reduce motion a leaving badge keeps its room until it has faded.
        shown_.setTarget(present ? 1 : 0, change, now);
        // Skipped just for a visible badge that leaves under reduce motion. Its width then stays
        // until the delayed step below sets it to 0 in one go.
        if (present || !reduce || !isVisible()) extent_.setTarget(present ? 1 : 0, change.unlessReduced(reduce), now);
        present_ = present;
        if (present) {
            show();
        } else if (!onScreen) {
            // Off screen there is no fade to wait for, so the width and the visibility are settled
            // at once.
            extent_.jumpTo(0);
            hide();
        } else if (isVisible()) {
            // Out of the layout once it has faded.
            environment_.viewTimeline().postAfter(this, 0.22, [this] {
                // A positive amount may have arrived during the wait, and the badge must then stay
                // visible.
                if (present_) return;
                extent_.jumpTo(0);
                hide();
            });
        }
        AccessibleNames::setName(
            this, PlainText::spoken(present ? badgeTitle() + QStringLiteral(", ") + amount : QString()));
    }
    started_ = true;
    // Called directly so that a width changed without animation reaches the layout now, without
    // waiting for a frame from the driver.
    followFrame();
    update();
    driver_->refresh();
}

bool CapacityFootprintBadge::isAnimating() const {
    const double now = environment_.viewTimeline().now();
    return shown_.isAnimating(now) || extent_.isAnimating(now) || amount_.isRolling(now);
}

double CapacityFootprintBadge::extent() const {
    // Clamped so that a value outside the range cannot make the width negative or larger than the
    // full width.
    return std::clamp(extent_.valueAt(environment_.viewTimeline().now()), 0.0, 1.0);
}

double CapacityFootprintBadge::fullWidth() const {
    // The title line includes its symbol and a gap of 4. If it comes to 100, the amount to 70 and
    // the note to 95, the badge is 100 + 26 = 126 wide.
    const double title = kBadgeSymbol + 4 + StatusViewPainting::textWidth(badgeTitle(), badgeTitleFont());
    const double amount = StatusViewPainting::textWidth(amount_.text(), badgeAmountFont());
    const double note = StatusViewPainting::textWidth(badgeNote(), badgeNoteFont());
    return std::ceil(std::max({title, amount, note}) + 2 * kBadgePadding);
}

QSize CapacityFootprintBadge::sizeHint() const {
    // The extent scales the width alone: a full width of 126 at an extent of 0.5 gives 63, while
    // the height stays fixed.
    return {static_cast<int>(std::round(fullWidth() * extent())), static_cast<int>(kBadgeHeight)};
}

// Each frame of the badge's motion: the card lays out again while the badge's width moves.
bool CapacityFootprintBadge::followFrame() {
    const int width = sizeHint().width();
    // Widths are compared as whole pixels, so frames that do not move the edge cause no new layout
    // of the card.
    if (width != laidOutWidth_) {
        laidOutWidth_ = width;
        updateGeometry();
    }
    return isAnimating();
}

void CapacityFootprintBadge::paintEvent(QPaintEvent*) {
    const double now = environment_.viewTimeline().now();
    const double shown = std::clamp(shown_.valueAt(now), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    // The badge keeps its full size and is anchored at its trailing edge while the card makes
    // room for it.
    const double full = fullWidth();
    const QPointF anchor(width(), kBadgeHeight / 2);
    // The scale goes from 0.94 to 1 with the fade, and is 0.97 halfway. Moving the origin to the
    // middle of the right edge and back keeps that edge in place.
    if (!environment_.motionPreferences().reduceMotion()) {
        const double scale = 0.94 + 0.06 * shown;
        painter.translate(anchor);
        painter.scale(scale, scale);
        painter.translate(-anchor);
    }
    // The box starts left of the widget while the widget is narrower than the full width. At 63 of
    // 126 it begins at -63, and the part in view is the right half.
    const QRectF box(width() - full, 0, full, kBadgeHeight);
    const QPainterPath shape = Painting::roundedRect(box, 11);
    painter.fillPath(shape, Painting::withOpacity(Theme::reclaim(), 0.1));
    Painting::strokeInside(painter, shape, 1, Painting::withOpacity(Theme::reclaim(), 0.22));

    const double titleHeight = QFontMetricsF(badgeTitleFont()).height();
    const double amountHeight = QFontMetricsF(badgeAmountFont()).height();
    const double noteHeight = QFontMetricsF(badgeNoteFont()).height();
    // Centres the three lines and their two gaps of 3 in the fixed height. Heights of 12, 20 and
    // 11 leave (68 - 43 - 6) / 2 = 9.5 above the title.
    double y = (kBadgeHeight - titleHeight - amountHeight - noteHeight - 2 * 3) / 2;
    const double left = box.left() + kBadgePadding;
    const double textWidth = full - 2 * kBadgePadding;
    const QColor reclaim(Theme::reclaim());
    SymbolCatalog::paint(painter, QRectF(left, y + (titleHeight - kBadgeSymbol) / 2, kBadgeSymbol, kBadgeSymbol),
                         QStringLiteral("sparkles"), reclaim, QFont::DemiBold);
    StatusViewPainting::drawLine(painter, QRectF(left + kBadgeSymbol + 4, y, textWidth - kBadgeSymbol - 4, titleHeight),
                                 badgeTitle(), badgeTitleFont(),
                                 Theme::reclaim().asSmallTextOnTint(Theme::reclaim().withOpacity(0.1)));
    y += titleHeight + 3;
    painter.save();
    painter.setFont(badgeAmountFont());
    // 17 px bold is small text: it reads on the badge's tint as the title does.
    painter.setPen(Theme::reclaim().asSmallTextOnTint(Theme::reclaim().withOpacity(0.1)));
    amount_.paint(painter, QRectF(left, y, textWidth, amountHeight), Qt::AlignLeft | Qt::AlignVCenter, now);
    painter.restore();
    y += amountHeight + 3;
    StatusViewPainting::drawLine(painter, QRectF(left, y, textWidth, noteHeight), badgeNote(), badgeNoteFont(),
                                 Theme::secondary().asSmallTextOnTint(Theme::reclaim().withOpacity(0.1)));
}
