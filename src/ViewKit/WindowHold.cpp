#include "ViewKit/WindowHold.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// While it lives, the state changes the window's parts report go to no one; every other event goes
// on as it would have. Disabling a window's parts changes the state of each control in it, and
// reported one by one they flood a screen reader, which then drops what it was about to read: the
// sheet that the hold is for. Assistive technology that asks a held control still finds it
// disabled.
class QuietStates final {
public:
    QuietStates() {
        if (depth()++ == 0) next() = QAccessible::installUpdateHandler(&pass);
    }
    ~QuietStates() {
        if (--depth() == 0) QAccessible::installUpdateHandler(next());
    }
    QuietStates(const QuietStates&) = delete;
    QuietStates& operator=(const QuietStates&) = delete;

private:
    static void pass(QAccessibleEvent* event) {
        if (event->type() == QAccessible::StateChanged) return;
        if (const QAccessible::UpdateHandler handler = next()) {
            handler(event);
            return;
        }
        // No handler was installed: the event goes to the desktop's bridge as Qt sends it when
        // none is, and this one is back in place however that returns.
        QAccessible::installUpdateHandler(nullptr);
        struct Reinstall {
            ~Reinstall() { QAccessible::installUpdateHandler(&pass); }
        } reinstall;
        QAccessible::updateAccessibility(event);
    }
    static QAccessible::UpdateHandler& next() {
        static QAccessible::UpdateHandler handler = nullptr;
        return handler;
    }
    static int& depth() {
        static int count = 0;
        return count;
    }
};

// Lives as long as the sheet it watches; holds the window while that sheet is shown.
class Hold final : public QObject {
public:
    Hold(QWidget* sheet, QWidget* window) : QObject(sheet), window_(window) {
        sheet->installEventFilter(this);
        if (sheet->isVisible()) take();
    }

    ~Hold() override { release(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            take();
        } else if (event->type() == QEvent::Hide) {
            release();
        }
        return false;
    }

private:
    void take() {
        if (held_ || !window_) return;
        held_ = true;
        QWidget* focused = window_->window()->focusWidget();
        if (focused && (focused == window_ || window_->isAncestorOf(focused))) focus_ = focused;
        // The window's parts, not the window: its sheets are windows of its own, children of it,
        // and disabling it would disable them with it. A part already disabled is the window's
        // own doing and stays as it is.
        const QuietStates quiet;
        for (QWidget* part : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isWindow() || !part->isEnabled()) continue;
            part->setEnabled(false);
            disabled_.emplace_back(part);
        }
    }

    void release() {
        if (!held_) return;
        held_ = false;
        {
            const QuietStates quiet;
            for (const QPointer<QWidget>& part : disabled_) {
                if (part) part->setEnabled(true);
            }
        }
        disabled_.clear();
        // Disabling took the focus from the control that had it; it gets it back (at once, or
        // when its window is active again), by no means the keyboard or the pointer decide, so
        // the ring shows as it did.
        if (focus_ && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
        focus_ = nullptr;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    std::vector<QPointer<QWidget>> disabled_;
    bool held_ = false;
};

}  // namespace

namespace WindowHold {

void whileShown(QWidget* sheet, QWidget* window) {
    if (!sheet || !window) return;
    new Hold(sheet, window);
}

}  // namespace WindowHold
