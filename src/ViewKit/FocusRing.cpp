#include "ViewKit/FocusRing.h"

#include "ViewKit/MenuKeys.h"

#include "ViewKit/Painting.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Whether `window` shows the ring; its focus repaints when that changes.
void setShown(QWidget* window, bool shown) {
    if (!window || window->testAttribute(Qt::WA_KeyboardFocusChange) == shown) return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget* focus = window->focusWidget()) focus->update();
}


QWidget* windowOf(QObject* object) {
    return object->isWidgetType() ? static_cast<QWidget*>(object)->window() : nullptr;
}

// The rule of the header, over every event of the application.
class KeyboardOrigin final : public QObject {
public:
    using QObject::QObject;
    // focusWithoutRing is moving the focus.
    bool quiet = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (!MenuKeys::isModifier(static_cast<QKeyEvent*>(event)->key())) setShown(windowOf(watched), true);
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                setShown(windowOf(watched), false);
                break;
            case QEvent::FocusOut:
                if (watched->isWidgetType()) {
                    auto* widget = static_cast<QWidget*>(watched);
                    left_ = widget->window();
                    leftShowed_ = left_->testAttribute(Qt::WA_KeyboardFocusChange);
                    // A widget hidden or disabled (a button that disables itself as it is
                    // clicked) hands its focus on.
                    leftGone_ = !widget->isVisible() || !widget->isEnabled();
                }
                break;
            case QEvent::FocusIn:
                // A dialog coming up tells its focus widget of the focus before it has it: no move.
                if (watched == QApplication::focusWidget())
                    arrived(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
                break;
            default:
                break;
        }
        return false;
    }

private:
    void arrived(QWidget* widget, Qt::FocusReason reason) {
        QWidget* window = widget->window();
        const bool fromGone = std::exchange(leftGone_, false);
        if (quiet || reason == Qt::MouseFocusReason) {
            setShown(window, false);
            return;
        }
        // Qt moves the focus on from a widget being hidden or disabled as Tab would: no key moved it.
        const bool byKeyboard = reason == Qt::ShortcutFocusReason ||
                                ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && !fromGone);
        if (byKeyboard)
            setShown(window, true);
        else if (left_ && left_ != window)
            setShown(window, leftShowed_);
    }

    QPointer<QWidget> left_;
    bool leftShowed_ = false;
    bool leftGone_ = false;
};

QPointer<KeyboardOrigin>& origin() {
    static QPointer<KeyboardOrigin> installed;
    return installed;
}

}  // namespace

namespace FocusRing {

QColor colour(Appearance appearance) {
    return Theme::accent().resolved(appearance);
}

QColor colour() {
    return colour(Theme::appearance());
}

void install() {
    if (origin() || !qApp) return;
    origin() = new KeyboardOrigin(qApp);
    qApp->installEventFilter(origin());
}

void focusWithoutRing(QWidget* widget) {
    if (!widget) return;
    if (origin()) origin()->quiet = true;
    widget->setFocus(Qt::OtherFocusReason);
    if (origin()) origin()->quiet = false;
    setShown(widget->window(), false);
}

namespace {

struct NotedKeys {
    QPointer<QWidget> window;
    QPointer<QWidget> from;
    bool ring = false;
};

std::vector<NotedKeys>& notedKeys() {
    static std::vector<NotedKeys> noted;
    return noted;
}

}  // namespace

void noteKeys(QWidget* window) {
    if (!window) return;
    auto& noted = notedKeys();
    std::erase_if(noted, [window](const NotedKeys& keys) { return !keys.window || keys.window == window; });
    QWidget* top = window->window();
    noted.push_back({window, top->focusWidget(), top->testAttribute(Qt::WA_KeyboardFocusChange)});
}

void giveKeysBack(QWidget* window, QWidget* within) {
    auto& noted = notedKeys();
    const auto found = std::find_if(noted.begin(), noted.end(),
                                    [window](const NotedKeys& keys) { return keys.window == window; });
    if (found == noted.end()) return;
    const NotedKeys keys = *found;
    noted.erase(found);
    QWidget* from = keys.from;
    if (!from || !within || !within->isVisible() || !within->isAncestorOf(from)) return;
    QWidget* target = from;
    while (!target->isEnabled() || !target->isVisible() || !(target->focusPolicy() & Qt::TabFocus)) {
        target = target->previousInFocusChain();
        if (!target || target == from || !within->isAncestorOf(target)) return;
    }
    QWidget* top = within->window();
    if (!top->isActiveWindow()) top->activateWindow();
    if (keys.ring) {
        target->setFocus(Qt::OtherFocusReason);
    } else {
        focusWithoutRing(target);
    }
}

bool shows(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

bool shows(const QStyleOption* option) {
    return option && (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

void paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Painting::strokeInside(painter, shape, kWidth, colour());
    painter.restore();
}

void paint(QPainter& painter, const QRectF& rect, double radius) {
    paint(painter, Painting::roundedRect(rect, std::max(0.0, radius)));
}

double contrast(const QColor& first, const QColor& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace FocusRing
