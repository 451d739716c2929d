#include "ViewKit/WindowHold.h"

#include "Platform/WindowManagerHints.h"
#include "ViewKit/ApplicationQuit.h"
#include "ViewKit/ScreenReader.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QHoverEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
        case QEvent::StatusTip:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::GestureOverride:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// The sheets stacked on `sheet`, the one in front: the sheet itself when none is.
QWidget* frontmostOver(QWidget* sheet) {
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == sheet || window->windowType() != Qt::Sheet || !window->isVisible()) continue;
            const QWidget* under = window->parentWidget();
            if (under && under->window() == sheet) {
                sheet = window;
                deeper = true;
                break;
            }
        }
    }
    return sheet;
}

class Hold;

// The holds holding their windows now.
std::vector<Hold*>& holding() {
    static std::vector<Hold*> holds;
    return holds;
}

// Lives as long as the sheet it watches; holds the window while that sheet is shown.
class Hold final : public QObject {
public:
    // Where `window`'s keys go back as this hold ends; null when it does not hold that window.
    QWidget* keysOf(const QWidget* window) const {
        return held_ && top_ == window->window() ? focus_.data() : nullptr;
    }

    Hold(QWidget* sheet, QWidget* window)
        : QObject(sheet),
          sheet_(sheet),
          window_(window),
          top_(window->window()),
          hostIsWindow_(window->isWindow()) {
        ApplicationQuit::watch();
        sheet->installEventFilter(this);
        if (sheet->isVisible()) take();
    }

    // Deleted with its sheet: when the sheet went before (its host deletes it later) the hold
    // ended then; when the window goes with it, what the pointer rests on is the window's no more.
    ~Hold() override { release(false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == sheet_) {
            if (type == QEvent::Show) {
                take();
            } else if (type == QEvent::Hide) {
                release(true);
            }
            return false;
        }
        // A held window the window manager activated all the same hands the keys to its sheet.
        if (type == QEvent::WindowActivate && watched == top_) {
            handBack();
            return false;
        }
        if (passing_ || !isInput(type) || ApplicationQuit::areKeys(event) || !holds(watched, event))
            return false;
        // Where the toolkit has the pointer now, entered as the hold ends. Held here, the widget's
        // own note of the pointer (WA_UnderMouse, which styles and painters read) stays unset.
        if (type == QEvent::Enter || type == QEvent::Leave) {
            auto* widget = static_cast<QWidget*>(watched);
            std::erase(entered_, QPointer<QWidget>(widget));
            if (type == QEvent::Enter) entered_.emplace_back(widget);
        }
        // Refused, not merely unseen: a close or a drop that nobody accepts does not happen.
        event->ignore();
        return true;
    }

private:
    void take() {
        if (held_ || !window_ || !top_) return;
        held_ = true;
        holding().push_back(this);
        // Before the sheet's window is mapped, which follows its show event.
        WindowManagerHints::markModal(sheet_->window()->windowHandle());
        QWidget* focused = top_->focusWidget();
        if (focused && (focused == window_ || window_->isAncestorOf(focused))) focus_ = focused;
        leaveHover();
        // Assistive technology hears of the window's changes as it stands when the sheet goes:
        // its parts disabled and enabled again are nothing to tell. Its sheets are windows of their
        // own, and are heard as they change.
        rebuild_.emplace(window_);
        // The window's parts, not the window: its sheets are windows of its own, children of it,
        // and disabling it would disable them with it. The menu bar stays live for Quit. A part
        // already disabled is the window's own doing and stays as it is.
        for (QWidget* part : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isWindow() || !part->isEnabled() || part == menuBar()) continue;
            part->setEnabled(false);
            disabled_.emplace_back(part);
        }
        qApp->installEventFilter(this);
    }

    void release(bool entering) {
        if (!held_) return;
        held_ = false;
        std::erase(holding(), this);
        qApp->removeEventFilter(this);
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
        if (entering) {
            enterHover();
        } else {
            entered_.clear();
        }
    }

    QWidget* menuBar() const {
        const auto* main = qobject_cast<const QMainWindow*>(top_.data());
        return main ? main->menuWidget() : nullptr;
    }

    bool holds(QObject* watched, const QEvent* event) const {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            // The application quitting closes every window, this one too: a hold that refused it
            // would call the quit off. The sheet a sheet stacks on is closed by its own presenter
            // as it sees fit; only the user's close (its window's close button) is held there.
            if (watched != top_ || ApplicationQuit::inProgress()) return false;
            return hostIsWindow_ || event->spontaneous();
        }
        if (type == QEvent::Shortcut) {
            // A shortcut of the window's content (an action or shortcut of one of its widgets),
            // not of a menu.
            if (auto* action = qobject_cast<QAction*>(watched)) {
                const QList<QObject*> owners = action->associatedObjects();
                return !owners.isEmpty() && std::all_of(owners.begin(), owners.end(), [this](QObject* owner) {
                    return isHeld(qobject_cast<QWidget*>(owner));
                });
            }
            if (!watched->isWidgetType()) return isHeld(qobject_cast<QWidget*>(watched->parent()));
        }
        return isHeld(qobject_cast<QWidget*>(watched));
    }

    // In the window (the window itself included), outside its menu bar.
    bool isHeld(const QWidget* widget) const {
        if (!widget || !top_ || (widget != top_ && !top_->isAncestorOf(widget))) return false;
        const QWidget* bar = menuBar();
        return !(bar && (widget == bar || bar->isAncestorOf(widget)));
    }

    // The held widgets the toolkit has under the pointer, from the outermost in: the chain it
    // sends Enter and Leave along.
    std::vector<QPointer<QWidget>> underPointer() const {
        std::vector<QPointer<QWidget>> chain;
        for (QWidget* at = top_; at;) {
            QWidget* next = nullptr;
            for (QWidget* child : at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->isWindow() && child->testAttribute(Qt::WA_UnderMouse) && isHeld(child)) {
                    next = child;
                    break;
                }
            }
            if (next) chain.emplace_back(next);
            at = next;
        }
        return chain;
    }

    // Sends `event` past the hold.
    void pass(QWidget* widget, QEvent* event) {
        passing_ = true;
        QCoreApplication::sendEvent(widget, event);
        passing_ = false;
    }

    // The hover under the pointer ends as the sheet comes, innermost first, as the toolkit leaves;
    // the toolkit still has the pointer there, so it is entered again as the hold ends.
    void leaveHover() {
        entered_ = underPointer();
        const QPointF global = QCursor::pos();
        for (auto at = entered_.rbegin(); at != entered_.rend(); ++at) {
            QPointer<QWidget> widget = *at;
            if (!widget) continue;
            QEvent leave(QEvent::Leave);
            pass(widget, &leave);
            if (widget && widget->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverLeave, QPointF(-1, -1), global, widget->mapFromGlobal(global));
                pass(widget, &hover);
            }
        }
    }

    // What the toolkit has the pointer on as the sheet goes is entered, outermost first, as the
    // toolkit enters: the hover is where the pointer rests. Where the pointer left the window
    // meanwhile, nothing is (the toolkit enters what it comes back to).
    void enterHover() {
        const std::vector<QPointer<QWidget>> entered = std::exchange(entered_, {});
        const QPointF global = QCursor::pos();
        for (const QPointer<QWidget>& widget : entered) {
            if (!widget || !widget->isVisible()) continue;
            const QPointF local = widget->mapFromGlobal(global);
            QEnterEvent enter(local, widget->window()->mapFromGlobal(global), global);
            pass(widget, &enter);
            if (widget && widget->testAttribute(Qt::WA_Hover)) {
                QHoverEvent hover(QEvent::HoverEnter, local, global, QPointF(-1, -1));
                pass(widget, &hover);
            }
        }
    }

    // Once the window's activation has been delivered, raises the frontmost sheet over the
    // window and activates it, if the window is still the active one.
    void handBack() {
        if (handing_) return;
        handing_ = true;
        QTimer::singleShot(0, this, [this] {
            handing_ = false;
            if (!held_ || !sheet_ || !top_ || QApplication::activeWindow() != top_) return;
            QWidget* front = frontmostOver(sheet_->window());
            front->raise();
            front->activateWindow();
        });
    }

    QPointer<QWidget> sheet_;
    QPointer<QWidget> window_;
    QPointer<QWidget> top_;
    bool hostIsWindow_;
    QPointer<QWidget> focus_;
    std::vector<QPointer<QWidget>> disabled_;
    std::optional<ScreenReader::Rebuild> rebuild_;
    // The held widgets the toolkit has the pointer on (it sent them Enter and no Leave since),
    // from the outermost in.
    std::vector<QPointer<QWidget>> entered_;
    bool held_ = false;
    bool passing_ = false;
    bool handing_ = false;
};

}  // namespace

namespace WindowHold {

void whileShown(QWidget* sheet, QWidget* window) {
    if (!sheet || !window) return;
    new Hold(sheet, window);
}

QWidget* keysUnder(const QWidget* window) {
    for (const Hold* hold : holding()) {
        if (QWidget* keys = hold->keysOf(window)) return keys;
    }
    return window->window()->focusWidget();
}

}  // namespace WindowHold
