#include "ViewKit/WindowExposure.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches one window handle for its exposure, runs the action once and goes.
class ExposureWatch final : public QObject {
public:
    ExposureWatch(QWindow* window, QObject* context, std::function<void()> action)
        : QObject(context), window_(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            // After the exposure has been handled, with the window's frame known.
            QMetaObject::invokeMethod(
                parent(),
                [action = std::move(action_)] {
                    if (action) action();
                },
                Qt::QueuedConnection);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWindow> window_;
    std::function<void()> action_;
};

}  // namespace

namespace WindowExposure {

bool isSettled(const QWidget* widget) {
    const QWidget* top = widget->window();
    if (!top->isVisible()) return true;
    const QWindow* handle = top->windowHandle();
    return !handle || handle->isExposed();
}

void whenSettled(const QWidget* widget, QObject* context, std::function<void()> action) {
    if (isSettled(widget)) {
        action();
        return;
    }
    new ExposureWatch(widget->window()->windowHandle(), context, std::move(action));
}

}  // namespace WindowExposure
