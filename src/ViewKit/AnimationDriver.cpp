/*
 * Joins and leaves the ticker as conditions change. While the driver lives, refresh is the one
 * place that adds or drops the registration, and a non-zero `client_` marks it as held. Events on
 * the widget and its window, and the end of each frame, lead there.
 */
#include "ViewKit/AnimationDriver.h"

#include <QEvent>

AnimationDriver::AnimationDriver(QWidget* widget, std::function<bool()> isAnimating, AnimationTicker& ticker)
    : QObject(widget), widget_(widget), isAnimating_(std::move(isAnimating)), ticker_(ticker) {
    widget_->installEventFilter(this);
    watchWindow();
}

AnimationDriver::~AnimationDriver() {
    // The ticker's callback captures this driver, so it must not outlive it.
    if (client_) ticker_.remove(client_);
}

void AnimationDriver::refresh() {
    const bool wanted = isOnScreen() && isAnimating_ && isAnimating_();
    if (wanted && !client_) {
        client_ = ticker_.add([this] { frame(); });
    } else if (!wanted && client_) {
        ticker_.remove(client_);
        client_ = 0;
    }
}

void AnimationDriver::frame() {
    if (repaint_)
        repaint_();
    else
        widget_->update();
    // Asked after the repaint, so the frame on which the motion ends is still requested before the
    // ticker is left.
    refresh();
}

bool AnimationDriver::isOnScreen() const {
    if (!widget_->isVisible()) return false;
    const QWidget* window = widget_->window();
    return !(window->windowState() & Qt::WindowMinimized);
}

void AnimationDriver::watchWindow() {
    QWidget* window = widget_->window();
    if (window == window_) return;
    // For a widget that was its own window the filter from the constructor has to stay, or the
    // widget's own events would no longer arrive.
    if (window_ && window_ != widget_) window_->removeEventFilter(this);
    window_ = window;
    if (window != widget_) window->installEventFilter(this);
}

bool AnimationDriver::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            refresh();
            break;
        case QEvent::ParentChange:
            if (watched == widget_) {
                watchWindow();
                refresh();
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
