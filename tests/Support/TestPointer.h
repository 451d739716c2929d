#pragma once
// Where the pointer is, for widget tests. Tests move the pointer with the mouse events they send
// (their global place), while the desktop's cursor stays where it was; the views that read the
// pointer's place again (PointerHover) read it from here, so they find it where the test's last
// event left it, and nowhere after a Leave. `place` moves it without any event, as the pointer
// moves past a menu or a sheet without the window hearing of it. Every test starts with the
// pointer nowhere. The widget tests' main installs it.

#include "ViewKit/PointerHover.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrik::test {

class TestPointer final : public QObject {
public:
    // Far from every screen: over no window.
    static constexpr QPoint kNowhere{-100000, -100000};

    static void install() {
        static TestPointer* pointer = nullptr;
        if (pointer) return;
        pointer = new TestPointer(qApp);
        qApp->installEventFilter(pointer);
        PointerHover::setPointerSource([] { return global(); });
        ::testing::UnitTest::GetInstance()->listeners().Append(new StartsNowhere);
    }

    // Moves the pointer to `place` (global coordinates) without an event.
    static void place(const QPoint& place) { global() = place; }
    static QPoint at() { return global(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                global() = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                break;
            case QEvent::Wheel:
                global() = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
                break;
            case QEvent::ContextMenu:
                global() = static_cast<QContextMenuEvent*>(event)->globalPos();
                break;
            case QEvent::Enter:
                if (auto* enter = dynamic_cast<QEnterEvent*>(event)) global() = enter->globalPosition().toPoint();
                break;
            case QEvent::Leave:
                global() = kNowhere;
                break;
            default:
                break;
        }
        return false;
    }

private:
    using QObject::QObject;

    class StartsNowhere final : public ::testing::EmptyTestEventListener {
        void OnTestStart(const ::testing::TestInfo&) override { place(kNowhere); }
    };

    static QPoint& global() {
        static QPoint at = kNowhere;
        return at;
    }
};

// While it lives, `window` hears nothing of the pointer: no Enter, Leave, move or hover event
// reaches it or its children, as on a desktop where a popup menu and then a sheet took the
// pointer (the offscreen platform would send the window a Leave as a sheet opens and an Enter as
// it closes).
class PointerUnheard final : public QObject {
public:
    explicit PointerUnheard(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PointerUnheard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::MouseMove:
            case QEvent::HoverEnter:
            case QEvent::HoverLeave:
            case QEvent::HoverMove:
                break;
            default:
                return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && (widget == window_ || window_->isAncestorOf(widget));
    }

private:
    QWidget* window_;
};

}  // namespace tavrik::test
