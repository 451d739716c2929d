#include "ViewKit/SheetHost.h"

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ApplicationQuit.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/WindowExposure.h"
#include "ViewKit/WindowHold.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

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

}  // namespace

SheetHost::SheetHost(QWidget* window) : QObject(window), window_(window) {
    ApplicationQuit::watch();
}

SheetHost::~SheetHost() {
    // Waiting contents and messages are the host's until they come up.
    for (Request& request : waiting_) delete request.content.data();
}

namespace {
constexpr const char* kSubjectProperty = "tavrikSheetSubject";
constexpr const char* kStandsForWindowProperty = "tavrikSheetStandsForWindow";
// On a sheet's window: the widget the sheets stacked on it are hosted on (its content, or the
// message that is the sheet).
constexpr const char* kSheetContentProperty = "tavrikSheetContent";

// What the sheets over `widget`'s window are hosted on.
QWidget* hostedOn(QWidget* widget) {
    QWidget* window = widget->window();
    QWidget* content = window->property(kSheetContentProperty).value<QWidget*>();
    return content ? content : window;
}

}  // namespace

SheetHost* SheetHost::existingOn(QWidget* on) {
    for (SheetHost* host : on->findChildren<SheetHost*>(Qt::FindDirectChildrenOnly)) {
        if (host->window_ == on) return host;
    }
    return nullptr;
}

SheetHost& SheetHost::over(QWidget* widget) {
    QWidget* on = hostedOn(widget);
    SheetHost* host = existingOn(on);
    return host ? *host : *new SheetHost(on);
}

SheetHost& SheetHost::frontmost() {
    SheetHost* host = this;
    while (host->shown_)
        host = &over(host->shown_);
    return *host;
}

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
    waiting_.push_back(
        {key, content, false, std::move(onUserClose), fixedSize, std::move(mayUserClose), holds});
    if (!shown_) showNext();
}

void SheetHost::presentMessage(const QString& key, QDialog* box, std::function<void()> onUserClose,
                               Holds holds) {
    if (isPresented(key)) {
        delete box;
        return;
    }
    // The host deletes it once it went, like every sheet's window.
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    waiting_.push_back({key, box, true, std::move(onUserClose), std::nullopt, {}, holds});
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
    QDialog* dialog =
        request.isMessage ? showable(qobject_cast<QDialog*>(request.content.data())) : frame(request);
    dialog->setObjectName(request.key);
    WindowHold::whileShown(dialog, window_);
    shownKey_ = request.key;
    shown_ = dialog;
    showing_ = dialog;
    connect(dialog, &QDialog::finished, this,
            [this, key = request.key, dialog, onUserClose = std::move(request.onUserClose)] {
                dialog->deleteLater();
                // A sheet still up was closed by the user, not by dismiss().
                if (showing_ != dialog) return;
                shown_ = nullptr;
                showing_ = nullptr;
                shownKey_.clear();
                if (onUserClose) onUserClose();
                showNext();
                if (!shown_) emit sheetsGone();
            });
    // A sheet deleted while it is up (by its owner, or with what it showed) is gone too, and the
    // next one comes up.
    connect(dialog, &QObject::destroyed, this, [this, dialog] {
        if (showing_ != dialog) return;
        shown_ = nullptr;
        showing_ = nullptr;
        shownKey_.clear();
        QMetaObject::invokeMethod(
            this,
            [this] {
                showNext();
                if (!shown_) emit sheetsGone();
            },
            Qt::QueuedConnection);
    });
    dialog->show();
    ScreenFit::keepInside(dialog);
    if (!request.isMessage) focusOpeningButton(dialog);
    ScreenReader::say(dialog, request.content->property(kSubjectProperty).toString());
    emit sheetShown(request.key);
}

QDialog* SheetHost::showable(QDialog* box) {
    // A sheet of the window, not a window the toolkit holds the others for: the window's menu bar
    // stays live (Quit), and the hold does the rest.
    box->setWindowModality(Qt::NonModal);
    box->setParent(window_, (box->windowFlags() & ~Qt::WindowType_Mask) | Qt::Sheet);
    box->setProperty(kSheetContentProperty, QVariant::fromValue<QWidget*>(box));
    return box;
}

QDialog* SheetHost::frame(const Request& request) {
    auto* dialog = new SheetDialog(window_, [this, key = request.key, mayUserClose = request.mayUserClose] {
        return !heldKeys_.contains(key) && (!mayUserClose || mayUserClose());
    });
    dialog->setProperty(kSheetContentProperty, QVariant::fromValue<QWidget*>(request.content.data()));
    if (request.content->property(kStandsForWindowProperty).toBool()) AccessibleItems::makeWindow(dialog);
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
    return dialog;
}

void SheetHost::dismiss(const QString& key) {
    if (shown_ && shownKey_ == key) {
        QPointer<QDialog> dialog = shown_;
        shown_ = nullptr;
        showing_ = nullptr;
        shownKey_.clear();
        dialog->done(QDialog::Rejected);
        // Also where its owner cut it from everyone before taking it down.
        if (dialog) dialog->deleteLater();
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
    // Each sheet above what it stands on, the one in front taking the keyboard.
    QDialog* front = shown_;
    for (SheetHost* host = this; host && host->shown_; host = existingOn(hostedOn(host->shown_))) {
        front = host->shown_;
        front->raise();
    }
    if (front) front->activateWindow();
}

void SheetHost::setUserClosable(const QString& key, bool closable) {
    heldKeys_.removeAll(key);
    if (!closable) heldKeys_.push_back(key);
}
