/*
 * Paints a headline figure as a button and runs its animations. New content goes through
 * setContent, which stores it and aims the animated values; hover, press and motion-preference
 * changes go through animationsChanged, which aims the hover and press values, asks for a repaint
 * and refreshes the driver. The driver is built with isTicking as its callback, and paintEvent
 * samples the animated values at one shared time, so a frame is consistent in itself. Painting
 * also leaves two results behind: the pictures of the still layers, reused by later frames, and
 * the percent badge's rectangle, which helpAt reads.
 */
#include "MainWindow/StatusViews/MetricCard.h"

#include "MainWindow/StatusViews/MetricCardRules.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/StatusViewPainting.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AnimationDriver.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

#include <QEvent>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// How much of the tint the card's fill ends in, and how much more of it the orbit's disc lays on.
constexpr double kFillTint = 0.1;
// Shared by the painted disc and by onCard, so the text colours are worked out against the same
// tint that is drawn; a separate number in either place would let them drift apart.
constexpr double kDiscTint = 0.08;

// `text` as small text anywhere on a card of `tint`: on its surface, where the fill's gradient ends
// in the tint over the window's background, and on the orbit's disc there.
ThemeColor onCard(const ThemeColor& text, const ThemeColor& tint) {
    // The gradient's far end as an opaque colour: a tenth of the tint laid over the window
    // background, the same mix paintEvent uses for its last stop.
    const ThemeColor end = tint.withOpacity(kFillTint).over(Theme::background());
    // The disc lies on top of the fill, so its ground is the disc's tint over `end`, not over the
    // bare background.
    return text.asSmallTextOn({Theme::surface(), end, tint.withOpacity(kDiscTint).over(end)});
}

}  // namespace

MetricCard::MetricCard(ViewEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), environment_(environment), driver_(new AnimationDriver(this, [this] { return isTicking(); })) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);  // until its content makes it interactive
    // Qt has already updated isDown() when it emits either signal, so animationsChanged can read
    // the new state from the button and needs no argument.
    connect(this, &QAbstractButton::pressed, this, [this] { animationsChanged(); });
    connect(this, &QAbstractButton::released, this, [this] { animationsChanged(); });
    connect(&environment_.motionPreferences(), &MotionPreferences::reduceMotionChanged, this, [this] { animationsChanged(); });
}

MetricCard::~MetricCard() = default;

bool MetricCard::reduceMotion() const {
    return environment_.motionPreferences().reduceMotion();
}

double MetricCard::now() const {
    return environment_.viewTimeline().now();
}

// The first content appears without counting in or sweeping the arc, since there is no earlier
// figure to move from. Later calls animate the share unless motion is reduced, but the value and
// the symbol badge animate only when the content also asks for a reveal.
void MetricCard::setContent(const MetricCardContent& content) {
    const bool first = !hasContent_;
    content_ = content;
    hasContent_ = true;
    // One reading of the clock for all the values set here, so their animations start together.
    const double t = now();
    const bool reveal = content.animateReveal && !reduceMotion() && !first;
    value_.setText(content.value, reveal ? Animation::house(0.22) : Animation::none(), t);
    badgeScale_.setTarget(MetricCardRules::badgeScale(content.animateReveal, content.value),
                          reveal ? Animation::house(0.22) : Animation::none(), t);
    const Animation share = first ? Animation::none() : Animation::house(0.36).unlessReduced(reduceMotion());
    // Without a share the arc's target is 0, so it shrinks away over the same time as the
    // satellite moves to its own new opacity.
    fraction_.setTarget(content.orbitFraction.value_or(0), share, t);
    satellite_.setTarget(MetricCardRules::satelliteOpacity(content.orbitFraction), share, t);
    // The badge's digits roll with the arc; a badge that comes or goes just appears or vanishes.
    const QString percentText =
        content.orbitFraction ? MetricCardRules::percentText(*content.orbitFraction) : QString();
    // percent_.text() still gives the old text here, because arguments are evaluated before
    // setText runs. If either the old or the new text is empty there is nothing to roll between,
    // so the change is immediate.
    percent_.setText(percentText, percent_.text().isEmpty() || percentText.isEmpty() ? Animation::none() : share, t);
    setCursor(content.isInteractive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // An interactive card is a stop of the Tab chain (Space or Return presses it); the others are
    // figures to read.
    setFocusPolicy(content.isInteractive ? Qt::TabFocus : Qt::NoFocus);
    // The others are read as text: a press of theirs would do nothing.
    AccessibleItems::makeStaticText(this, !content.isInteractive);
    // Read after content_ has been replaced, so the spoken share belongs to the new figure. It is
    // empty without a share, and then its comma is left out too.
    const QString percent = percentHelp();
    AccessibleNames::setName(
        this,
        PlainText::spoken(content.title + QStringLiteral(", ") + content.value + QStringLiteral(", ") +
                          content.detail + (percent.isEmpty() ? QString() : QStringLiteral(", ") + percent)));
    // Interactivity may have changed while the button is held down, so the press target has to be
    // worked out again; this call also brings the repaint and the driver refresh.
    animationsChanged();
}

// This is the driver's test for motion in progress, so an animated value that paintEvent reads has
// to be listed here as well.
bool MetricCard::isTicking() const {
    const double t = now();
    return badgeScale_.isAnimating(t) || value_.isRolling(t) || percent_.isRolling(t) || hover_.isAnimating(t) || fraction_.isAnimating(t) ||
           satellite_.isAnimating(t) || press_.isAnimating(t);
}

void MetricCard::animationsChanged() {
    const double t = now();
    const bool reduce = reduceMotion();
    hover_.setTarget(hovering_ ? 1 : 0, Animation::house(0.22).unlessReduced(reduce), t);
    // Under reduce motion the card does not shrink at all. Otherwise 0.985 draws a card 240 wide
    // at about 236 while it is held down.
    const bool pressed = isDown() && content_.isInteractive && !reduce;
    press_.setTarget(pressed ? 0.985 : 1, Animation::springy(0.24, 0.82).unlessReduced(reduce), t);
    update();
    // Comes after the targets are set, so that isTicking already sees the animations they started.
    driver_->refresh();
}

QString MetricCard::percentHelp() const {
    return content_.orbitFraction
               ? MetricCardRules::percentText(*content_.orbitFraction) + QLatin1Char(' ') + content_.orbitBasis
               : QString();
}

// The rectangle dates from the last paint and is in widget coordinates, like `position`. Before
// the first paint, or without a share, it is empty and contains no point, so the card's own help
// is given.
QString MetricCard::helpAt(const QPointF& position) const {
    if (content_.orbitFraction && percentRect_.contains(position)) return percentHelp();
    return toolTip();
}

bool MetricCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        PlainText::showToolTip(this, event, helpAt(static_cast<QHelpEvent*>(event)->pos()));
        // The event ends here; passed on, QWidget would show toolTip() itself, even over the
        // percent badge.
        return true;
    }
    return QAbstractButton::event(event);
}

void MetricCard::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    animationsChanged();
}

void MetricCard::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void MetricCard::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void MetricCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

// QAbstractButton asks this before it takes a mouse press, so a card that is not interactive never
// goes down under the pointer. The keyboard does not pass through here; the focus policy set in
// setContent deals with that.
bool MetricCard::hitButton(const QPoint& pos) const {
    return content_.isInteractive && rect().contains(pos);
}

// Paints from back to front: fill and disc, arc and satellite, border, caption row, value row,
// focus ring. The press and lift transform set at the start stays on the painter throughout, so
// all of them move as one.
void MetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = now();
    const QColor tint = content_.tint.resolved();
    const double hover = hover_.valueAt(t);
    const bool moves = !reduceMotion();

    // Press scale about the centre, then the lift of an interactive card.
    const double scale = press_.valueAt(t);
    // Moving the centre to the origin, scaling and moving back keeps the centre fixed, so the card
    // shrinks evenly from all sides.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    if (content_.isInteractive && moves) painter.translate(0, -2 * hover);

    // At full hover the painter is shifted up by 2, which brings the card's top edge from 2 to 0,
    // still inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0, 2, 0, 0);  // room for the lift
    const QPainterPath shape = Painting::roundedRect(card, 14);
    const bool orbit = MetricCardRules::showsOrbit(card.width());
    // The orbit's centre is 26 left of the card's right edge and 24 below its middle. On a widget
    // 300 by 96 that is (274, 73), so the disc of radius 47 would reach x 321 and y 120; the clip
    // to the card's shape cuts it off.
    const QPointF c(card.right() - 47 + 21, card.center().y() + 24);
    const QColor border = hovering_ ? Painting::withOpacity(tint, 0.34) : Painting::withOpacity(Theme::border(), 0.8);
    // The fill with the orbit's disc and ring, and the border, do not move with the arc: they are
    // drawn once into pictures at the painter's density and placed whole while the card stands
    // on whole device pixels (at rest or lifted); a pressed card's scale draws them afresh.
    const QTransform& placed = painter.transform();
    const double ratio = devicePixelRatioF();
    // Tests whether a shift lands on a device pixel. At ratio 2 a lift of -1 is -2 pixels and
    // passes, while -0.6 is -1.2 pixels and fails; a picture placed there would be resampled and
    // blurred.
    const auto whole = [ratio](double value) { return std::abs(value * ratio - std::round(value * ratio)) < 1e-6; };
    const bool kept = placed.type() <= QTransform::TxTranslate && whole(placed.dx()) && whole(placed.dy());
    const auto paintUnder = [&](QPainter& p) {
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0, Theme::surface());
        // Opaque all along: its texts are made to read on the tint over the background, whatever
        // the window shows behind the card.
        gradient.setColorAt(1, Painting::laidOver(Painting::withOpacity(tint, kFillTint), Theme::background()));
        p.fillPath(shape, gradient);
        if (!orbit) return;
        p.save();
        p.setClipPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(Painting::withOpacity(tint, kDiscTint));
        p.drawEllipse(c, 47, 47);
        // Outlines go through the pen form: the band form builds and intersects outlines on every
        // frame of the card's animations.
        Painting::strokeInside(p, Painting::circle(c, 35), QPen(Painting::withOpacity(tint, 0.16), 1));
        p.restore();
    };
    const auto paintBorder = [&](QPainter& p) { Painting::strokeInside(p, shape, QPen(border, 1)); };
    if (kept) {
        // A default key holds an invalid size, so the first paint always builds the pictures. The
        // border colour depends on hovering_, so they are also rebuilt when the pointer enters or
        // leaves, but not on each frame of the hover animation.
        const StillKey key{size(), ratio, tint.rgba(), QColor(Theme::surface()).rgba(), border.rgba(), orbit};
        if (!(key == still_.key)) {
            still_.key = key;
            const auto picture = [&](const auto& paintLayer) {
                // Sized in device pixels, 480 by 192 for a 240 by 96 card at ratio 2. The ratio is
                // set before the painter opens, so the layers draw in the card's own units.
                QPixmap pixmap(size() * ratio);
                pixmap.setDevicePixelRatio(ratio);
                pixmap.fill(Qt::transparent);
                QPainter p(&pixmap);
                p.setRenderHint(QPainter::Antialiasing);
                paintLayer(p);
                return pixmap;
            };
            still_.under = picture(paintUnder);
            still_.border = picture(paintBorder);
        }
        painter.drawPixmap(QPointF(), still_.under);
    } else {
        paintUnder(painter);
    }

    // The arc and its satellite, clipped by the card.
    if (orbit) {
        painter.save();
        painter.setClipPath(shape);
        painter.setPen(Qt::NoPen);
        // Hover swings the orbit from -24 to 26 degrees. Under reduce motion the angle comes from
        // the rules for the hover state instead of the animated value.
        const double angle = moves ? -24 + 50 * hover : MetricCardRules::orbitAngle(hovering_, true);
        const double turn = angle / 360;
        // The arc starts at 3 o'clock, a quarter turn from 12.
        const double fraction = fraction_.valueAt(t);
        StatusViewPainting::strokeArc(painter, c, 35, 0.25 + turn, 0.25 + turn + fraction, 2,
                                      Painting::withOpacity(tint, 0.4), Qt::RoundCap);
        // Measured from 12 o'clock: at turn 0 the angle is -90 degrees, which puts the satellite
        // at (0, -35), straight above the centre. It therefore sits a quarter turn ahead of the
        // arc's start. As y grows downwards, a growing turn runs clockwise.
        const double radians = turn * 2 * M_PI - M_PI / 2;
        painter.setOpacity(satellite_.valueAt(t));
        painter.setBrush(Painting::withOpacity(tint, 0.6));
        painter.drawEllipse(c + QPointF(35 * std::cos(radians), 35 * std::sin(radians)), 2.5, 2.5);
        painter.restore();
    }
    if (kept)
        painter.drawPixmap(QPointF(), still_.border);
    else
        paintBorder(painter);

    // Caption row.
    const double left = card.left() + 16;
    const double right = card.right() - 16;
    const QFont titleFont = ViewFonts::font(12, QFont::Medium);
    const QFont valueFont = [] {
        QFont font = ViewFonts::font(29, QFont::Bold, FontDesign::rounded, true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
        return font;
    }();
    const QFont detailFont = ViewFonts::font(11, QFont::Medium);
    const double valueHeight = QFontMetricsF(valueFont).height();
    // Centres the two rows as one block: the 24 high caption row, a gap of 7 and the value's line
    // height.
    const double top = card.center().y() - (24 + 7 + valueHeight) / 2;

    const QRectF badge(left, top, 24, 24);
    painter.save();
    const double badgeScale = badgeScale_.valueAt(t);
    painter.translate(badge.center());
    painter.scale(badgeScale, badgeScale);
    painter.translate(-badge.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Painting::withOpacity(tint, 0.13));
    painter.drawEllipse(badge);
    Painting::strokeInside(painter, Painting::ellipse(badge), QPen(Painting::withOpacity(tint, 0.22), 1));
    if (!content_.symbol.isEmpty())
        SymbolCatalog::paint(painter, badge.adjusted(6.5, 6.5, -6.5, -6.5), content_.symbol, tint, QFont::DemiBold);
    painter.restore();

    // The caption row is filled from the right, and the title gets what remains. On an interactive
    // card 240 wide, `trailing` starts at 224 and is 206 after the arrow; a percent text 30 wide
    // brings it to 168, leaving the title 120 from x 48.
    double trailing = right;
    if (content_.isInteractive) {
        const QRectF arrow(trailing - 10, top + 7, 10, 10);
        painter.save();
        painter.setOpacity(0.52 + 0.48 * hover);
        const QPointF nudge = moves ? QPointF(2 * hover, -2 * hover) : QPointF();
        SymbolCatalog::paint(painter, arrow.translated(nudge), QStringLiteral("arrow.up.right"), tint, QFont::DemiBold);
        painter.restore();
        trailing = arrow.left() - 8;
    }
    // Cleared on each paint, so a badge that has gone leaves no spot behind that still answers
    // with its help.
    percentRect_ = QRectF();
    if (content_.orbitFraction) {
        const QFont percentFont = ViewFonts::font(10, QFont::DemiBold, FontDesign::rounded, true);
        const double width = StatusViewPainting::textWidth(percent_.text(), percentFont);
        painter.save();
        painter.setFont(percentFont);
        painter.setPen(onCard(content_.tint, content_.tint).resolved());
        percent_.paint(painter, QRectF(trailing - width - 1, top, width + 1, 24), Qt::AlignRight | Qt::AlignVCenter, t);
        painter.restore();
        // Mapped through the press scale and the lift, because helpAt compares it with an
        // untransformed pointer position.
        percentRect_ = painter.transform().mapRect(QRectF(trailing - width - 1, top, width + 1, 24));
        trailing -= width + 8;
    }
    StatusViewPainting::drawLine(painter, QRectF(badge.right() + 8, top, std::max(0.0, trailing - badge.right() - 8), 24),
                                 content_.title, titleFont, onCard(Theme::secondary(), content_.tint));

    // Value row, on a shared baseline.
    const double rowTop = top + 24 + 7;
    // The value may take at most 70 percent of the row, 145.6 of the 208 on a card 240 wide, so
    // that the detail keeps some room.
    const double valueWidth = std::min(StatusViewPainting::textWidth(content_.value, valueFont) + 1, (right - left) * 0.7);
    const ViewFonts::FittedText fitted = ViewFonts::fitted(content_.value, valueFont, valueWidth, 0.7);
    painter.save();
    painter.setFont(fitted.font);
    painter.setPen(QColor(Theme::ink()));
    // The rolling text holds the whole value, so it can be painted only if the fitting kept the
    // text intact. A shortened text is drawn plainly, without rolling digits.
    if (fitted.text == content_.value)
        value_.paint(painter, QRectF(left, rowTop, valueWidth, valueHeight), Qt::AlignLeft | Qt::AlignVCenter, t);
    else
        painter.drawText(QRectF(left, rowTop, valueWidth, valueHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fitted.text);
    painter.restore();
    const double baseline = rowTop + QFontMetricsF(valueFont).ascent();
    const double detailLeft = left + valueWidth + 6;
    const QFontMetricsF detailMetrics(detailFont);
    StatusViewPainting::drawFitted(painter,
                                   QRectF(detailLeft, baseline - detailMetrics.ascent(), std::max(0.0, right - detailLeft),
                                          detailMetrics.height()),
                                   content_.detail, detailFont, onCard(Theme::secondary(), content_.tint), 0.7);
    // Drawn last so that nothing covers it, with the same corner radius of 14 as the card's shape.
    if (FocusRing::shows(this)) FocusRing::paint(painter, card, 14);
}
