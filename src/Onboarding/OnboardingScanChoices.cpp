#include "Onboarding/OnboardingScanChoices.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#include "Onboarding/OnboardingParts.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/SymbolCatalog.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewFonts.h"

namespace {

constexpr double kSpacing = 11;
constexpr double kPaddingX = 15;
constexpr double kPaddingY = 14;
constexpr double kTile = 43;
constexpr double kArrow = 28;
constexpr double kRowSpacing = 14;
constexpr double kTitleDetailSpacing = 4;
constexpr double kRadius = 17;
constexpr double kHoverSeconds = 0.16;

std::string key(const char* what, int index) {
    return std::string(what) + ":" + std::to_string(index);
}

}  // namespace

OnboardingScanChoiceList::OnboardingScanChoiceList(ViewEnvironment environment, QWidget* parent)
    : QWidget(parent),
      titleFont_(OnboardingFonts::font(15, QFont::DemiBold, false)),
      detailFont_(OnboardingFonts::font(12, QFont::Normal, false)),
      motion_(new MotionValues(this, environment)) {
    AccessibleItems::install();
    setMouseTracking(true);
    // Keyboard focus only: a click activates a card without leaving a focus outline behind.
    setFocusPolicy(Qt::TabFocus);
    // What the keys enter as they reach the choices (the step bar is named the same way).
    setAccessibleName(QStringLiteral("Where to scan"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OnboardingScanChoiceList::setChoices(std::vector<ScanChoice> choices) {
    if (choices == choices_) return;
    choices_ = std::move(choices);
    hovered_.reset();
    if (focused_ && *focused_ >= static_cast<int>(choices_.size())) focused_ = static_cast<int>(choices_.size()) - 1;
    motion_->clear();
    retarget(false);
    updateGeometry();
    update();
    AccessibleItems::notifyChanged(this);
}

// --- Geometry

double OnboardingScanChoiceList::titleWidth(double cardWidth) const {
    return std::max(1.0, cardWidth - 2 * kPaddingX - kTile - 2 * kRowSpacing - 2 - kArrow);
}

std::vector<double> OnboardingScanChoiceList::cardHeights(double width) const {
    std::vector<double> heights;
    const double textWidth = titleWidth(width);
    const double detailHeight = QFontMetricsF(detailFont_).height();
    for (const ScanChoice& choice : choices_) {
        const double title = OnboardingTextLayout::height(QString::fromStdString(choice.title), titleFont_, textWidth);
        heights.push_back(std::max(kTile, title + kTitleDetailSpacing + detailHeight) + 2 * kPaddingY);
    }
    return heights;
}

QRectF OnboardingScanChoiceList::cardRect(int index) const {
    const std::vector<double> heights = cardHeights(width());
    double y = 0;
    for (int i = 0; i < index && i < static_cast<int>(heights.size()); ++i) y += heights[i] + kSpacing;
    if (index < 0 || index >= static_cast<int>(heights.size())) return {};
    return {0, y, static_cast<double>(width()), heights[index]};
}

int OnboardingScanChoiceList::heightForWidth(int width) const {
    double total = 0;
    const std::vector<double> heights = cardHeights(width);
    for (size_t i = 0; i < heights.size(); ++i) total += heights[i] + (i > 0 ? kSpacing : 0);
    // Room for a hovered card's growth at the bottom.
    return static_cast<int>(std::ceil(total)) + 4;
}

QSize OnboardingScanChoiceList::sizeHint() const {
    return {460, heightForWidth(460)};
}

QSize OnboardingScanChoiceList::minimumSizeHint() const {
    return {240, heightForWidth(240)};
}

std::optional<int> OnboardingScanChoiceList::indexAt(const QPointF& point) const {
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        if (cardRect(i).contains(point)) return i;
    }
    return std::nullopt;
}

// --- State

double OnboardingScanChoiceList::cardScale(int index) const {
    return motion_->value(key("scale", index), 1);
}

OnboardingScanChoiceRules::Outline OnboardingScanChoiceList::cardOutline(int index) const {
    const bool focused = hasKeyboardFocus() && focused_ == index;
    const bool primary = index >= 0 && index < static_cast<int>(choices_.size()) && choices_[index].isPrimary;
    const OnboardingScanChoiceRules::Outline rest = OnboardingScanChoiceRules::outline(focused, primary, hovered_ == index);
    return {motion_->value(key("outline", index), rest.opacity), rest.width};
}

void OnboardingScanChoiceList::retarget(bool animateHover) {
    const Animation hover = animateHover ? Animation::easeOut(kHoverSeconds) : Animation::none();
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        const bool hovered = hovered_ == i;
        const bool focused = hasKeyboardFocus() && focused_ == i;
        const auto outline = OnboardingScanChoiceRules::outline(focused, choices_[i].isPrimary, hovered);
        // A change of focus alone shows and hides the focus outline at once.
        motion_->set(key("outline", i), outline.opacity, focused ? Animation::none() : hover);
        motion_->set(key("scale", i), OnboardingScanChoiceRules::scale(hovered, motion_->reduceMotion()), hover);
    }
    update();
}

void OnboardingScanChoiceList::setHovered(std::optional<int> index) {
    if (hovered_ == index) return;
    hovered_ = index;
    setCursor(index ? Qt::PointingHandCursor : Qt::ArrowCursor);
    retarget(true);
}

void OnboardingScanChoiceList::setFocusedIndex(int index) {
    focused_ = std::clamp(index, 0, std::max(0, static_cast<int>(choices_.size()) - 1));
    retarget(false);
    AccessibleItems::notifyChanged(this);
    if (hasFocus() && !choices_.empty()) AccessibleItems::notifyFocus(this, QString::number(*focused_), -1);
}

void OnboardingScanChoiceList::activate(int index) {
    if (index < 0 || index >= static_cast<int>(choices_.size())) return;
    emit choiceActivated(choices_[index].kind);
}

QString OnboardingScanChoiceList::detailText(int index) const {
    const ScanChoice& choice = choices_[index];
    return choice.detailIsName ? PlainText::fromBytes(choice.detail) : QString::fromStdString(choice.detail);
}

QString OnboardingScanChoiceList::shownDetail(int index) const {
    if (index < 0 || index >= static_cast<int>(choices_.size())) return {};
    return ViewFonts::elidedMiddle(detailText(index), detailFont_, titleWidth(width()));
}

QString OnboardingScanChoiceList::accessibleName(int index) const {
    if (index < 0 || index >= static_cast<int>(choices_.size())) return {};
    return QString::fromStdString(choices_[index].title) + QStringLiteral(". ") + detailText(index);
}

std::vector<AccessibleItem> OnboardingScanChoiceList::accessibleItems() const {
    std::vector<AccessibleItem> items;
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        AccessibleItem item;
        item.key = QString::number(i);
        item.role = QAccessible::Button;
        item.rect = cardRect(i);
        item.label = accessibleName(i);
        // The focus of assistive technology, with or without the keyboard's ring.
        item.focused = hasFocus() && focused_ == i;
        items.push_back(item);
    }
    return items;
}

void OnboardingScanChoiceList::activateAccessibleItem(const QString& key) {
    activate(key.toInt());
}

// --- Events

bool OnboardingScanChoiceList::focusNextPrevChild(bool next) {
    if (hasKeyboardFocus() && focused_) {
        const int target = *focused_ + (next ? 1 : -1);
        if (target >= 0 && target < static_cast<int>(choices_.size())) {
            setFocusedIndex(target);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void OnboardingScanChoiceList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_ = FocusRing::shows(this);
    // The window coming back keeps the card as it was.
    if (reason == Qt::ActiveWindowFocusReason && focused_) {
        retarget(false);
        AccessibleItems::notifyChanged(this);
        return;
    }
    // Tab enters on the first card, Backtab on the last; given the focus otherwise (the page
    // opening), the list is on its primary choice.
    int index = 0;
    if (reason == Qt::BacktabFocusReason) {
        index = static_cast<int>(choices_.size()) - 1;
    } else if (reason != Qt::TabFocusReason) {
        const auto primary = std::find_if(choices_.begin(), choices_.end(),
                                          [](const ScanChoice& choice) { return choice.isPrimary; });
        if (primary != choices_.end()) index = static_cast<int>(primary - choices_.begin());
    }
    setFocusedIndex(index);
    AccessibleItems::notifyFocusEntered(this);
}

void OnboardingScanChoiceList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Another window in front takes nothing: the ring is back with the window.
    if (event->reason() != Qt::ActiveWindowFocusReason) keyboardFocus_ = false;
    retarget(false);
    AccessibleItems::notifyChanged(this);
}

bool OnboardingScanChoiceList::event(QEvent* event) {
    // Return starts the focused choice, as Space does, before the guide's shortcut for the
    // primary one: while the ring shows which choice that is.
    if (keyboardFocus_ && ButtonKeys::claimReturn(event)) return true;
    return QWidget::event(event);
}

void OnboardingScanChoiceList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (focused_) activate(*focused_);
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
            keyboardFocus_ = true;
            setFocusedIndex(focused_.value_or(0) + (event->key() == Qt::Key_Down ? 1 : -1));
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void OnboardingScanChoiceList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void OnboardingScanChoiceList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position()));
}

void OnboardingScanChoiceList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<int> index = indexAt(event->position())) activate(*index);
}

// --- Painting

void OnboardingScanChoiceList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF detailMetrics(detailFont_);
    for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
        const ScanChoice& choice = choices_[i];
        const QRectF card = cardRect(i);
        const double scale = cardScale(i);
        painter.save();
        painter.translate(card.center());
        painter.scale(scale, scale);
        painter.translate(-card.center());

        const QPainterPath shape = Painting::roundedRect(card, kRadius);
        painter.fillPath(shape, QColor(choice.isPrimary ? Theme::accentSoft() : Theme::background()));
        const OnboardingScanChoiceRules::Outline outline = cardOutline(i);
        Painting::strokeInside(painter, shape, outline.width, Painting::withOpacity(Theme::accent(), outline.opacity));

        const QRectF tile(card.left() + kPaddingX, card.center().y() - kTile / 2, kTile, kTile);
        painter.fillPath(Painting::roundedRect(tile, 13),
                         QColor(choice.isPrimary ? Theme::accent() : Theme::accentSoft()));
        const double symbol = 18 * 1.15;
        SymbolCatalog::paint(painter, QRectF(tile.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
                             QString::fromStdString(choice.symbol),
                             choice.isPrimary ? QColor(Qt::white) : QColor(Theme::accent()), QFont::Medium);

        const QRectF disc(card.right() - kPaddingX - kArrow, card.center().y() - kArrow / 2, kArrow, kArrow);
        painter.fillPath(Painting::ellipse(disc), Painting::withOpacity(Theme::surface(), 0.86));
        const double arrow = 12 * 1.15;
        SymbolCatalog::paint(painter, QRectF(disc.center() - QPointF(arrow / 2, arrow / 2), QSizeF(arrow, arrow)),
                             QStringLiteral("arrow.up.right"),
                             choice.isPrimary ? QColor(Theme::accent()) : QColor(Theme::secondary()), QFont::DemiBold);

        const double textX = tile.right() + kRowSpacing;
        const double textWidth = titleWidth(card.width());
        const QString title = QString::fromStdString(choice.title);
        const double titleHeight = OnboardingTextLayout::height(title, titleFont_, textWidth);
        const double block = titleHeight + kTitleDetailSpacing + detailMetrics.height();
        const double top = card.center().y() - block / 2;
        painter.setPen(QColor(Theme::ink()));
        OnboardingTextLayout::draw(painter, title, titleFont_, QPointF(textX, top), textWidth);
        painter.setFont(detailFont_);
        painter.setPen(QColor(Theme::secondaryText()));
        painter.drawText(QRectF(textX, top + titleHeight + kTitleDetailSpacing, textWidth, detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownDetail(i));
        painter.restore();
    }
}
