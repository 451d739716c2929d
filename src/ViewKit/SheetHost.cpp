#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ApplicationQuit.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/WindowExposure.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A sheet's dialog: the user's close (Escape, the close button; both come through reject) asks
// the sheet's guard first.
class SheetDialog final : public QDialog {
public:
    SheetDialog(QWidget* parent, std::function<bool()> mayUserClose)
        : QDialog(parent, Qt::Sheet), mayUserClose_(std::move(mayUserClose)) {}

    // The application quitting closes every sheet, whatever it shows: a sheet that refused
    // would call the quit off.
    void reject() override {
        if (!ApplicationQuit::inProgress() && mayUserClose_ && !mayUserClose_()) return;
        QDialog::reject();
    }

private:
    std::function<bool()> mayUserClose_;
};

// Where the content put the focus as it showed, to stay there: a field, a list or a control of
// its own, but not a button Qt chose for being first, nor a scroll area that only holds the
// place (an editable text is a field).
bool keepsOwnFocus(const QWidget* focused) {
    if (!focused || qobject_cast<const QAbstractButton*>(focused)) return false;
    const auto* text = qobject_cast<const QPlainTextEdit*>(focused);
    if (text) return !text->isReadOnly();
    return !qobject_cast<const QAbstractScrollArea*>(focused);
}

// A sheet opens with the focus on its default button (or the one it marks first where Return
// does nothing, or else its first button); a place the content gave the focus as it showed keeps
// it. The ring shows there as it showed where the focus came from (FocusRing): a sheet opened
// from the keyboard shows the keyboard's place before the first Tab, one opened by a click does
// not.
void focusOpeningButton(QDialog* sheet) {
    QWidget* focused = sheet->focusWidget();
    if (keepsOwnFocus(focused)) return;
    if (QPushButton* opening = SheetButtons::openingFocus(sheet)) opening->setFocus(Qt::OtherFocusReason);
}

// Holds a window's input while a sheet is up: what the pointer, the keyboard, a drop or a
// shortcut would do to the window (the whole window the sheet's host is in), except to its menu
// bar, does not arrive, and the window cannot be closed but by the application quitting. The
// menus the bar opens are windows of their own and stay live; what they offer over a sheet is
// their owner's to say (the application leaves only its Quit over a sheet that holds the whole
// window). Sheets stacked on the window are windows of their own too, and stay live. Lives as
// long as the sheet's dialog.
//
// Not a modal dialog: the toolkit would hold the menu bar with the window, and File › Quit could
// not be chosen with the pointer while the sheet is up.
class ContentHold final : public QObject {
public:
    ContentHold(QWidget* window, QDialog* sheet)
        : QObject(sheet), window_(window->window()), sheet_(sheet), hostIsWindow_(window->isWindow()) {
        ApplicationQuit::watch();
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A sheet taken down holds nothing, though its dialog is deleted only later.
        if (!window_ || !sheet_ || !sheet_->isVisible()) return false;
        if (!isInput(event->type()) || !holds(watched, event)) return false;
        // Refused, not merely unseen: a close or a drop that nobody accepts does not happen.
        event->ignore();
        return true;
    }

private:
    static bool isInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::ToolTip:
            case QEvent::WhatsThis:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }

    bool holds(QObject* watched, const QEvent* event) const {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            // The application quitting closes every window, this one too: a hold that refused it
            // would call the quit off. The sheet a sheet stacks on is closed by its own presenter
            // as it sees fit; only the user's close (its window's close button) is held there.
            if (watched != window_ || ApplicationQuit::inProgress()) return false;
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
    bool isHeld(QWidget* widget) const {
        if (!widget || (widget != window_ && !window_->isAncestorOf(widget))) return false;
        const auto* main = qobject_cast<QMainWindow*>(window_.data());
        QWidget* bar = main ? main->menuWidget() : nullptr;
        return !(bar && (widget == bar || bar->isAncestorOf(widget)));
    }

    QPointer<QWidget> window_;
    // As a widget: the hold sees the events of the sheet's own destruction (its children going),
    // when the dialog is a dialog no longer.
    QPointer<QWidget> sheet_;
    bool hostIsWindow_;
};

}  // namespace

SheetHost::SheetHost(QWidget* window) : QObject(window), window_(window) {
    ApplicationQuit::watch();
}

SheetHost::~SheetHost() {
    // Waiting contents were never given a parent.
    for (Request& request : waiting_) delete request.content.data();
}

namespace {
constexpr const char* kSubjectProperty = "tavrikSheetSubject";
}  // namespace

constexpr const char* kStandsForWindowProperty = "tavrikSheetStandsForWindow";

void SheetHost::setStandsForWindow(QWidget* content) {
    content->setProperty(kStandsForWindowProperty, true);
}

void SheetHost::setSubject(QWidget* content, const QString& subject) {
    content->setProperty(kSubjectProperty, subject);
}

void SheetHost::present(const QString& key, QWidget* content, std::function<void()> onUserClose,
                        std::optional<QSize> fixedSize, std::function<bool()> mayUserClose, Holds holds) {
    if (isPresented(key)) {
        delete content;
        return;
    }
    waiting_.push_back({key, content, std::move(onUserClose), fixedSize, std::move(mayUserClose), holds});
    if (!shown_) showNext();
}

void SheetHost::showNext() {
    if (!shown_ && !waiting_.empty() && !WindowExposure::isSettled(window_)) {
        if (!waitingForWindow_) {
            waitingForWindow_ = true;
            WindowExposure::whenSettled(window_, this, [this] {
                waitingForWindow_ = false;
                showNext();
            });
        }
        return;
    }
    while (!shown_ && !waiting_.empty()) {
        Request request = std::move(waiting_.front());
        waiting_.pop_front();
        // A content deleted while it waited has nothing left to show.
        if (request.content) show(std::move(request));
    }
}

void SheetHost::show(Request request) {
    heldKeys_.removeAll(request.key);
    shownHolds_ = request.holds;
    auto* dialog = new SheetDialog(
        window_, [this, key = request.key, mayUserClose = std::move(request.mayUserClose)] {
            return !heldKeys_.contains(key) && (!mayUserClose || mayUserClose());
        });
    dialog->setObjectName(request.key);
    if (request.content->property(kStandsForWindowProperty).toBool()) AccessibleItems::makeWindow(dialog);
    new ContentHold(window_, dialog);
    // A content that names itself titles its sheet; any other takes the window's title.
    const QString title = request.content->windowTitle();
    dialog->setWindowTitle(title.isEmpty() ? window_->windowTitle() : title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(request.content);
    // On a screen with less room the sheet takes the room there is, its content with it, whether
    // the sheet or its content fixed the size.
    const QSize room = ScreenFit::room(window_);
    request.content->setMinimumSize(ScreenFit::within(request.content->minimumSize(), room));
    request.content->setMaximumSize(ScreenFit::within(request.content->maximumSize(), room));
    if (request.fixedSize) {
        dialog->setFixedSize(ScreenFit::within(*request.fixedSize, room));
    } else {
        // A sheet that may be resized opens at the size its content asks for where the room
        // allows (the toolkit's own first size stops at two thirds of the screen), never below
        // the size Qt would give it.
        dialog->adjustSize();
        const QSize wanted = ScreenFit::within(dialog->sizeHint().expandedTo(dialog->minimumSizeHint()), room);
        dialog->resize(dialog->size().expandedTo(wanted));
    }
    // Return presses only the button the sheet names, never whichever one holds the focus.
    SheetButtons::settle(dialog);
    shownKey_ = request.key;
    shown_ = dialog;
    connect(dialog, &QDialog::finished, this,
            [this, key = request.key, dialog, onUserClose = std::move(request.onUserClose)] {
                dialog->deleteLater();
                // A sheet still up was closed by the user, not by dismiss().
                if (shown_ != dialog) return;
                shown_ = nullptr;
                shownKey_.clear();
                if (onUserClose) onUserClose();
                showNext();
                if (!shown_) emit sheetsGone();
            });
    dialog->show();
    focusOpeningButton(dialog);
    ScreenReader::say(dialog, request.content->property(kSubjectProperty).toString());
    emit sheetShown(request.key);
}

void SheetHost::dismiss(const QString& key) {
    if (shown_ && shownKey_ == key) {
        QPointer<QDialog> dialog = shown_;
        shown_ = nullptr;
        shownKey_.clear();
        dialog->done(QDialog::Rejected);
        showNext();
        if (!shown_) emit sheetsGone();
        return;
    }
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [&key](const Request& request) { return request.key == key; });
    if (found == waiting_.end()) return;
    delete found->content.data();
    waiting_.erase(found);
}

bool SheetHost::isPresented(const QString& key) const {
    return isShown(key) || std::any_of(waiting_.begin(), waiting_.end(),
                                       [&key](const Request& request) { return request.key == key; });
}

bool SheetHost::isShown(const QString& key) const {
    return shown_ && shownKey_ == key;
}

bool SheetHost::holdsWholeWindow() const {
    return shown_ && shownHolds_ == Holds::window;
}

QString SheetHost::shownKey() const {
    return shown_ ? shownKey_ : QString();
}

QStringList SheetHost::waitingKeys() const {
    QStringList keys;
    for (const Request& request : waiting_) keys.push_back(request.key);
    return keys;
}

QDialog* SheetHost::sheet(const QString& key) const {
    return isShown(key) ? shown_.data() : nullptr;
}

void SheetHost::raiseShown() {
    if (!shown_) return;
    shown_->raise();
    shown_->activateWindow();
}

void SheetHost::setUserClosable(const QString& key, bool closable) {
    heldKeys_.removeAll(key);
    if (!closable) heldKeys_.push_back(key);
}
