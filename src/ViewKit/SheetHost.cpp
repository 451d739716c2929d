#include "ViewKit/SheetHost.h"

#include "ViewKit/SheetButtons.h"
#include "ViewKit/WindowExposure.h"

#include <QDialog>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A sheet's dialog: the user's close (Escape, the close button; both come through reject) asks
// the sheet's guard first.
class SheetDialog final : public QDialog {
public:
    SheetDialog(QWidget* parent, std::function<bool()> mayUserClose)
        : QDialog(parent, Qt::Sheet), mayUserClose_(std::move(mayUserClose)) {}

    void reject() override {
        if (mayUserClose_ && !mayUserClose_()) return;
        QDialog::reject();
    }

private:
    std::function<bool()> mayUserClose_;
};

}  // namespace

SheetHost::SheetHost(QWidget* window) : QObject(window), window_(window) {}

SheetHost::~SheetHost() {
    // Waiting contents were never given a parent.
    for (Request& request : waiting_) delete request.content.data();
}

void SheetHost::present(const QString& key, QWidget* content, std::function<void()> onUserClose,
                        std::optional<QSize> fixedSize, std::function<bool()> mayUserClose) {
    if (isPresented(key)) {
        delete content;
        return;
    }
    waiting_.push_back({key, content, std::move(onUserClose), fixedSize, std::move(mayUserClose)});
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
    auto* dialog = new SheetDialog(
        window_, [this, key = request.key, mayUserClose = std::move(request.mayUserClose)] {
            return !heldKeys_.contains(key) && (!mayUserClose || mayUserClose());
        });
    dialog->setObjectName(request.key);
    dialog->setWindowModality(Qt::WindowModal);
    // A content that names itself titles its sheet; any other takes the window's title.
    const QString title = request.content->windowTitle();
    dialog->setWindowTitle(title.isEmpty() ? window_->windowTitle() : title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(request.content);
    if (request.fixedSize) dialog->setFixedSize(*request.fixedSize);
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
            });
    dialog->show();
    emit sheetShown(request.key);
}

void SheetHost::dismiss(const QString& key) {
    if (shown_ && shownKey_ == key) {
        QPointer<QDialog> dialog = shown_;
        shown_ = nullptr;
        shownKey_.clear();
        dialog->done(QDialog::Rejected);
        showNext();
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
