#include "ViewKit/ControlStyle.h"

#include "ViewKit/FocusRing.h"
#include "ViewKit/Theme.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/ThemeBinding.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kButtonRadius = 6;
// Extra room at each end of a push button's title.
constexpr int kButtonEndPadding = 5;
// A menu button's chevron box, and the room between it and the button's ends.
constexpr int kChevronBox = 12;
constexpr int kMenuButtonEnd = 5;
// The thumb keeps this far from the bar's long edges and its ends.
constexpr int kThumbInset = 3;

bool isPressed(const QStyleOption* option) { return option->state & (QStyle::State_Sunken | QStyle::State_On); }

// The tint of a push button drawn prominent: the one it was marked with (ProminentButton), else
// the accent for the button its window named the default (in a sheet only the named one is,
// SheetButtons); none for a plain button.
std::optional<ThemeColor> prominentTint(const QStyleOption* option, const QWidget* widget) {
    if (std::optional<ThemeColor> marked = ProminentButton::tint(widget)) return marked;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (button && (button->features & QStyleOptionButton::DefaultButton)) return Theme::accent();
    return std::nullopt;
}

// A bordered panel: surface fill, hairline border and a faint shadow below; a prominent button
// filled with its tint instead. Hover and press darken it a little; disabled fades it.
void paintButtonPanel(QPainter* painter, const QStyleOption* option, const std::optional<ThemeColor>& tint) {
    const bool prominent = tint.has_value();
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool hovered = enabled && (option->state & QStyle::State_MouseOver);
    const bool pressed = enabled && isPressed(option);
    const QColor ink = Theme::ink();
    QColor fill;
    if (prominent) {
        fill = ProminentButton::fill(*tint, hovered, pressed);
    } else {
        fill = ControlStyle::buttonFill(hovered, pressed).resolved();
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(painter->opacity() * (enabled ? 1.0 : 0.55));
    const QRectF outer = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -1.5);
    if (!prominent) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Painting::withOpacity(ink, 0.06));
        painter->drawPath(Painting::roundedRect(outer.translated(0, 1), kButtonRadius));
    }
    painter->setPen(prominent ? QPen(Qt::NoPen) : QPen(Theme::border().resolved(), 1));
    painter->setBrush(fill);
    painter->drawPath(Painting::roundedRect(outer, kButtonRadius));
    painter->restore();
}

// The room a check box keeps around its box for the focus ring: the ring and its gap.
constexpr int kCheckRingRoom = 4;
static_assert(kCheckRingRoom >= FocusRing::kInset);

// The outline of a button's panel in `rect`; its focus ring follows it.
QRectF panelOutline(const QRect& rect) {
    return QRectF(rect).adjusted(0.5, 0.5, -0.5, -1.5);
}

void paintChevron(QPainter* painter, const QRectF& box, const QColor& colour) {
    const QPointF centre = box.center();
    const double half = 3.5;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    const QPointF points[] = {centre + QPointF(-half, -half / 2), centre + QPointF(0, half / 2),
                              centre + QPointF(half, -half / 2)};
    painter->drawPolyline(points, 3);
    painter->restore();
}

// A menu button that is not split, and not dressed by a style sheet, gets its chevron centred at
// its right end rather than the small corner arrow.
bool hasOwnChevron(const QStyleOptionToolButton& tool, const QWidget* widget) {
    return (tool.features & QStyleOptionToolButton::HasMenu) &&
           !(tool.features & QStyleOptionToolButton::MenuButtonPopup) &&
           !(tool.features & QStyleOptionToolButton::Arrow) && widget && widget->styleSheet().isEmpty();
}

// A check box as a small rounded square: bordered surface when off, filled with the accent and
// a light tick when on, a light dash when partly on.
void paintCheckBox(QPainter* painter, const QStyleOption* option) {
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    const bool partly = option->state & QStyle::State_NoChange;
    const bool hovered = enabled && (option->state & QStyle::State_MouseOver);
    const bool pressed = enabled && (option->state & QStyle::State_Sunken);
    const double side = std::min(option->rect.width(), option->rect.height());
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(side, side)).translated(
        QRectF(option->rect).center() - QPointF(side / 2, side / 2)).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor ink = Theme::ink();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(painter->opacity() * (enabled ? 1.0 : 0.5));
    const QPainterPath shape = Painting::roundedRect(box, side * 0.24);
    if (on || partly) {
        QColor fill = Theme::accent().resolved();
        if (pressed) fill = Painting::blended(fill, ink, 0.16);
        painter->fillPath(shape, fill);
        QPen pen(ProminentButton::contentColour(), std::max(1.5, side * 0.13));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        if (partly) {
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                              QPointF(box.right() - side * 0.28, box.center().y()));
        } else {
            const QPointF tick[] = {box.topLeft() + QPointF(side * 0.26, side * 0.52),
                                    box.topLeft() + QPointF(side * 0.43, side * 0.69),
                                    box.topLeft() + QPointF(side * 0.74, side * 0.33)};
            painter->drawPolyline(tick, 3);
        }
    } else {
        QColor fill = Theme::surface().resolved();
        if (pressed) fill = Painting::blended(fill, ink, 0.1);
        painter->fillPath(shape, fill);
        Painting::strokeInside(*painter, shape, 1, Painting::withOpacity(ink, hovered ? 0.5 : 0.32));
    }
    painter->restore();
}

// The geometry of a bar without arrow buttons: the groove is the whole bar, the thumb's length
// follows the visible share of the range (never shorter than `minimumThumb`), and the pages are
// the groove on either side of it.
QRect scrollBarPart(const QStyleOptionSlider& bar, QStyle::SubControl part, int minimumThumb) {
    const QRect rect = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? rect.width() : rect.height();
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumb = length;
    if (range > 0) {
        const qint64 page = std::max(bar.pageStep, 1);
        thumb = int(page * length / (range + page));
        thumb = std::clamp(thumb, std::min(minimumThumb, length), length);
    }
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - thumb, bar.upsideDown);
    const auto span = [&](int from, int size) {
        const QRect along = horizontal ? QRect(rect.x() + from, rect.y(), size, rect.height())
                                       : QRect(rect.x(), rect.y() + from, rect.width(), size);
        return horizontal ? QStyle::visualRect(bar.direction, rect, along) : along;
    };
    switch (part) {
    case QStyle::SC_ScrollBarGroove:
        return rect;
    case QStyle::SC_ScrollBarSlider:
        return span(start, thumb);
    case QStyle::SC_ScrollBarSubPage:
        return span(0, start);
    case QStyle::SC_ScrollBarAddPage:
        return span(start + thumb, length - start - thumb);
    default:
        return {};  // no arrow buttons, no first/last buttons
    }
}

}  // namespace

ControlStyle::ControlStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

ThemeColor ControlStyle::buttonFill(bool hovered, bool pressed) {
    // Hover and press darken the surface a little.
    const double ink = pressed ? 0.09 : hovered ? 0.04 : 0;
    return Theme::ink().withOpacity(ink).over(Theme::surface());
}

void ControlStyle::install() {
    QApplication::setStyle(new ControlStyle);
    ThemeBinding::follow(qApp, [] { tintToolTips(); });
}

void ControlStyle::setProminent(QPushButton* button, Tint tint) {
    switch (tint) {
    case Tint::accent:
        ProminentButton::mark(button, Theme::accent());
        return;
    case Tint::reclaim:
        ProminentButton::mark(button, Theme::reclaim());
        return;
    case Tint::none:
        ProminentButton::unmark(button);
        return;
    }
}

void ControlStyle::tintToolTips() {
    // Tool tips keep a palette of their own, so they are told about the appearance directly.
    QPalette palette = QToolTip::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, Theme::surface().resolved());
        palette.setColor(group, QPalette::ToolTipText, Theme::ink().resolved());
    }
    QToolTip::setPalette(palette);
}

void ControlStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // A tip shown now is drawn on the surface colour of now: its ink follows the same appearance.
    if (widget->inherits("QTipLabel")) {
        QPalette palette = widget->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::ToolTipBase, Theme::surface().resolved());
            palette.setColor(group, QPalette::ToolTipText, Theme::ink().resolved());
            palette.setColor(group, QPalette::WindowText, Theme::ink().resolved());
        }
        widget->setPalette(palette);
    }
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    switch (element) {
    case PE_PanelButtonCommand:
        paintButtonPanel(painter, option, prominentTint(option, widget));
        return;
    case PE_PanelButtonTool: {
        const bool autoRaise = option->state & State_AutoRaise;
        if (!autoRaise) {
            paintButtonPanel(painter, option, std::nullopt);
            return;
        }
        // A borderless tool button shows a soft fill only under the pointer or while pressed.
        const bool active = (option->state & State_Enabled) &&
                            (option->state & (State_MouseOver | State_Sunken | State_On));
        if (!active) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Painting::withOpacity(Theme::ink(), isPressed(option) ? 0.12 : 0.06));
        painter->drawPath(Painting::roundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), kButtonRadius));
        painter->restore();
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        paintCheckBox(painter, option);
        return;
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, Theme::surface().resolved());
        painter->setPen(Theme::border().resolved());
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    case PE_FrameDefaultButton:
        return;  // which button Return presses is not drawn; prominence is the fill
    case PE_PanelScrollAreaCorner:
        return;  // the bars have no track to meet: the square between their ends is the area's own
    case PE_FrameFocusRect:
        // Buttons draw their own ring; elsewhere Fusion's.
        if (qstyleoption_cast<const QStyleOptionFocusRect*>(option) && widget &&
            (widget->inherits("QAbstractButton")))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    // A lone Alt puts the keyboard on the menu bar, as on the rest of the desktop.
    if (hint == SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // Every push button and check box shows the one focus ring around what it draws: a filled
    // button draws its fill in, clear of the ring; a check box without a title gets the ring
    // around its box, in the room kept for it.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_CheckBox && button) {
        // The box and its title where this style places them (Fusion's own drawing would ask
        // itself, not this style, where they go).
        QStyleOptionButton part = *button;
        part.rect = subElementRect(SE_CheckBoxIndicator, button, widget);
        const QRect box = part.rect;
        drawPrimitive(PE_IndicatorCheckBox, &part, painter, widget);
        part.rect = subElementRect(SE_CheckBoxContents, button, widget);
        drawControl(CE_CheckBoxLabel, &part, painter, widget);
        if (FocusRing::shows(option)) {
            const QRectF ring = button->text.isEmpty() && button->icon.isNull()
                                    ? QRectF(box).adjusted(-kCheckRingRoom, -kCheckRingRoom, kCheckRingRoom, kCheckRingRoom)
                                    : QRectF(option->rect);
            FocusRing::paint(*painter, ring, kButtonRadius);
        }
        return;
    }
    if (element == CE_PushButton && button && FocusRing::shows(option)) {
        const bool flat = button->features & QStyleOptionButton::Flat;
        if (!flat && prominentTint(option, widget)) {
            QStyleOptionButton inset = *button;
            const int in = static_cast<int>(std::ceil(FocusRing::kInset));
            inset.rect = button->rect.adjusted(in, in, -in, -in);
            QProxyStyle::drawControl(element, &inset, painter, widget);
        } else {
            QProxyStyle::drawControl(element, option, painter, widget);
        }
        FocusRing::paint(*painter, panelOutline(option->rect), kButtonRadius);
        return;
    }
    // The menu bar's title the keyboard (a lone Alt, F10) or the pointer is on, while no menu is
    // open: Fusion shows it only once its menu opens.
    if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken) &&
        (option->state & State_Enabled)) {
        // Over the bar's own background, which Fusion fills first; faint enough to read through.
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Painting::withOpacity(Theme::accent(), 0.16));
        painter->drawPath(Painting::roundedRect(QRectF(option->rect).adjusted(1, 2, -1, -2), 5));
        painter->restore();
        return;
    }
    if (element == CE_PushButtonLabel && prominentTint(option, widget) &&
        qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton button = *qstyleoption_cast<const QStyleOptionButton*>(option);
        const QColor text = ProminentButton::contentColour();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            button.palette.setColor(group, QPalette::ButtonText, text);
        QProxyStyle::drawControl(element, &button, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!bar) return;
        const QRect thumbRect = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        if (!(bar->state & State_Enabled) || thumbRect.isEmpty() || bar->maximum == bar->minimum) return;
        const QRectF thumb = QRectF(thumbRect).adjusted(kThumbInset, kThumbInset, -kThumbInset, -kThumbInset);
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                            (bar->state & (State_MouseOver | State_Sunken));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Painting::withOpacity(Theme::ink(), active ? 0.45 : 0.28));
        painter->drawPath(Painting::capsule(thumb));
        painter->restore();
        return;
    }
    if (control == CC_ToolButton) {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (tool && hasOwnChevron(*tool, widget)) {
            QStyleOptionToolButton plain = *tool;
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            if (plain.state & (State_Sunken | State_On | State_Raised) || !(plain.state & State_AutoRaise) ||
                (plain.state & State_MouseOver))
                drawPrimitive(PE_PanelButtonTool, &plain, painter, widget);
            const QRect inner = tool->rect.adjusted(kMenuButtonEnd, 3, -kMenuButtonEnd, -3);
            QStyleOptionToolButton label = plain;
            label.rect = QStyle::visualRect(tool->direction, tool->rect, inner.adjusted(0, 0, -kChevronBox, 0));
            drawControl(CE_ToolButtonLabel, &label, painter, widget);
            const QRect box(inner.right() - kChevronBox + 1, inner.top(), kChevronBox, inner.height());
            const QPalette::ColorGroup group = (tool->state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
            paintChevron(painter, QStyle::visualRect(tool->direction, tool->rect, box),
                         Painting::withOpacity(tool->palette.color(group, QPalette::ButtonText), 0.7));
            if (FocusRing::shows(option)) FocusRing::paint(*painter, panelOutline(option->rect), kButtonRadius);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ToolButton && FocusRing::shows(option))
        FocusRing::paint(*painter, panelOutline(option->rect), kButtonRadius);
}

QRect ControlStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl subControl, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
            return scrollBarPart(*bar, subControl, pixelMetric(PM_ScrollBarSliderMin, option, widget));
    }
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QRect ControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    switch (element) {
        case SE_CheckBoxIndicator:
        case SE_CheckBoxContents:
        case SE_CheckBoxFocusRect:
        case SE_CheckBoxClickRect: {
            // Fusion's places, inside the room kept around them for the focus ring.
            const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (!box) break;
            QStyleOptionButton inner = *box;
            inner.rect = box->rect.adjusted(kCheckRingRoom, kCheckRingRoom, -kCheckRingRoom, -kCheckRingRoom);
            if (element == SE_CheckBoxClickRect) return box->rect;
            return QProxyStyle::subElementRect(element, &inner, widget);
        }
        default:
            break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type == CT_CheckBox) size += QSize(2 * kCheckRingRoom, 2 * kCheckRingRoom);
    // Room at the ends, so that a title never runs up to the rounded edge.
    if (type == CT_PushButton) size.rwidth() += 2 * kButtonEndPadding;
    const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (type == CT_ToolButton && tool && hasOwnChevron(*tool, widget)) size.rwidth() += kChevronBox + 4;
    return size;
}
