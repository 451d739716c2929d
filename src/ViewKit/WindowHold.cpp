#include "ViewKit/WindowHold.h"

#include "ViewKit/ScreenReader.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace {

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
        // Assistive technology hears of the window's changes as it stands when the sheet goes:
        // its parts disabled and enabled again are nothing to tell. Its sheets are windows of their
        // own, and are heard as they change.
        rebuild_.emplace(window_);
        // The window's parts, not the window: its sheets are windows of its own, children of it,
        // and disabling it would disable them with it. A part already disabled is the window's
        // own doing and stays as it is.
        for (QWidget* part : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isWindow() || !part->isEnabled()) continue;
            part->setEnabled(false);
            disabled_.emplace_back(part);
        }
    }

    void release() {
        if (!held_) return;
        held_ = false;
        for (const QPointer<QWidget>& part : disabled_) {
            if (part) part->setEnabled(true);
        }
        disabled_.clear();
        rebuild_.reset();
        // Disabling took the focus from the control that had it; it gets it back (at once, or
        // when its window is active again), by no means the keyboard or the pointer decide, so
        // the ring shows as it did.
        if (focus_ && focus_->isEnabled()) focus_->setFocus(Qt::OtherFocusReason);
        focus_ = nullptr;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    std::vector<QPointer<QWidget>> disabled_;
    std::optional<ScreenReader::Rebuild> rebuild_;
    bool held_ = false;
};

}  // namespace

namespace WindowHold {

void whileShown(QWidget* sheet, QWidget* window) {
    if (!sheet || !window) return;
    new Hold(sheet, window);
}

}  // namespace WindowHold
