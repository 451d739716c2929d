/*
 * Fits windows to their screen's free area and tells a caller when a widget's height crosses a
 * compact threshold. Two event-filter objects do the lasting work, each a child of the widget it
 * watches, so they go with it; the functions handed back hold a bare pointer to them. Fitting
 * takes the space from room() and limits both the minimum and the current size through within(),
 * while keepInside() works once, on the actual frame.
 */
#include "ViewKit/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {
namespace {

// Fits its window again when the window is shown, moves to another screen, or that screen's free
// area changes.
class Follower final : public QObject {
public:
    Follower(QWidget* window, std::function<QSize()> minimum)
        : QObject(window), window_(window), minimum_(std::move(minimum)) {
        window->installEventFilter(this);
        watchScreen();
        fit();
    }

    void fit() {
        const QSize room = ScreenFit::room(window_);
        // The minimum goes first: a resize cannot go below it, so an old, larger minimum would
        // keep the window bigger than its room.
        window_->setMinimumSize(within(minimum_(), room));
        const QSize size = within(window_->size(), room);
        if (size != window_->size()) window_->resize(size);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            watchScreen();
            fit();
        }
        return false;
    }

private:
    void watchScreen() {
        QWindow* handle = window_->windowHandle();
        // The native handle may not exist at construction, so each show tries again; the flag
        // keeps the connection from being made twice.
        if (handle && !watchingWindow_) {
            watchingWindow_ = true;
            connect(handle, &QWindow::screenChanged, this, [this] {
                watchScreen();
                fit();
            });
        }
        QScreen* screen = window_->screen();
        if (screen == screen_) return;
        // Without this, the screen the window left would go on triggering fits.
        if (screen_) disconnect(screen_, nullptr, this, nullptr);
        screen_ = screen;
        if (screen_) connect(screen_, &QScreen::availableGeometryChanged, this, [this] { fit(); });
    }

    QWidget* window_;
    std::function<QSize()> minimum_;
    QScreen* screen_ = nullptr;
    bool watchingWindow_ = false;
};

// Calls its function with the compact form of its widget as a resize changes it.
class CompactForm final : public QObject {
public:
    CompactForm(QWidget* widget, int height, std::function<void(bool)> apply)
        : QObject(widget), widget_(widget), height_(height), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        compact_ = widget->height() < height_;
        apply_(compact_);
    }
    bool compact() const { return compact_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Resize) {
            const bool compact = widget_->height() < height_;
            if (compact != compact_) {
                // Stored before the call, so a resize caused by `apply` itself is compared with
                // the new form.
                compact_ = compact;
                apply_(compact_);
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    int height_;
    std::function<void(bool)> apply_;
    bool compact_ = false;
};

}  // namespace

std::function<bool()> compactBelow(QWidget* widget, int height, std::function<void(bool compact)> apply) {
    auto* form = new CompactForm(widget, height, std::move(apply));
    return [form] { return form->compact(); };
}

void keepInside(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen || !window->isWindow()) return;
    const QRect free = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // A frame 1300 wide in a free area of 1280 gives an excess of 20, taken off the content size,
    // which leaves the frame's own borders out.
    const QSize excess(std::max(0, frame.width() - free.width()), std::max(0, frame.height() - free.height()));
    if (excess.width() > 0 || excess.height() > 0) {
        const QSize size = window->size() - excess;
        // Equal minimum and maximum mean a fixed size, which a plain resize could not change.
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(size);
        else
            window->resize(size);
        frame = window->frameGeometry();
    }
    QPoint at = frame.topLeft();
    // QRect::right() is left + width - 1, hence the + 1: with 0 to 1279 free, a frame 1000 wide
    // may start at 280 at most. The inner max keeps the clamp's bounds in order when the frame is
    // still too wide; the left edge then wins.
    at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    if (at != frame.topLeft()) window->move(at);
}

QSize within(QSize size, QSize room) {
    if (room.isEmpty()) return size;
    return size.boundedTo(room);
}

QSize room(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return {};
    const QSize available = screen->availableGeometry().size();
    QSize frame = kFrameAllowance;
    if (const QWindow* handle = window->windowHandle(); handle && window->isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull()) frame = QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    // At least 1 by 1, since within() takes an empty room to mean no screen and would not limit at
    // all.
    return (available - frame).expandedTo(QSize(1, 1));
}

std::function<void()> follow(QWidget* window, std::function<QSize()> minimum) {
    auto* follower = new Follower(window, std::move(minimum));
    return [follower] { follower->fit(); };
}

}  // namespace ScreenFit
