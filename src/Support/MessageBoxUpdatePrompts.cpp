#include "Support/MessageBoxUpdatePrompts.h"

#include "Support/FeedUpdaterController.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/SheetHost.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString kMessageKey = QStringLiteral("softwareUpdate");
}  // namespace

MessageBoxUpdatePrompts::MessageBoxUpdatePrompts(std::function<SheetHost*()> host, PageOpener openPage)
    : host_(std::move(host)),
      openPage_(openPage ? std::move(openPage) : [](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

MessageBoxUpdatePrompts::~MessageBoxUpdatePrompts() {
    takeDown();
}

void MessageBoxUpdatePrompts::takeDown() {
    if (current_) {
        current_->disconnect();
        if (currentHost_) currentHost_->dismiss(kMessageKey);
    }
    current_ = nullptr;
    currentHost_ = nullptr;
}

QMessageBox* MessageBoxUpdatePrompts::make(const QString& text, const QString& detail,
                                           AlertSymbol::Kind kind) {
    // The replaced message goes without running its buttons' actions.
    takeDown();
    showsChecking_ = false;
    SheetHost* host = host_ ? host_() : nullptr;
    QMessageBox* box = AlertBoxes::make(host ? host->window() : nullptr, kind,
                                        QStringLiteral("Software Update"), text, detail);
    current_ = box;
    currentHost_ = host;
    return box;
}

void MessageBoxUpdatePrompts::show(QMessageBox* box) {
    if (currentHost_) {
        currentHost_->presentMessage(kMessageKey, box);
    } else {
        delete box;
    }
}

void MessageBoxUpdatePrompts::showPackageManagerNotice() {
    QMessageBox* box = make(QStringLiteral("Tavrik's updates come from your system's package manager."),
                            QStringLiteral("Update Tavrik with your package manager or software centre, "
                                           "together with the rest of your system."));
    box->setStandardButtons(QMessageBox::Ok);
    show(box);
}

void MessageBoxUpdatePrompts::showChecking(std::function<void()> cancel) {
    if (current_ && showsChecking_) {
        current_->raise();
        return;
    }
    QMessageBox* box = make(QStringLiteral("Checking for updates\u2026"), QString());
    showsChecking_ = true;
    box->setStandardButtons(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::rejected, box, [cancel = std::move(cancel)] { cancel(); });
    show(box);
}

void MessageBoxUpdatePrompts::hideChecking() {
    if (current_ && showsChecking_) takeDown();
    showsChecking_ = false;
}

void MessageBoxUpdatePrompts::showUpToDate(const QString& installedVersion) {
    QMessageBox* box = make(
        QStringLiteral("Tavrik is up to date."),
        QStringLiteral("Version ") + installedVersion + QStringLiteral(" is the newest version available."));
    box->setStandardButtons(QMessageBox::Ok);
    show(box);
}

void MessageBoxUpdatePrompts::showUpdateAvailable(const QString& latestVersion, const QString& installedVersion,
                                                  const QUrl& page) {
    QMessageBox* box =
        make(QStringLiteral("Tavrik ") + latestVersion + QStringLiteral(" is available."),
             QStringLiteral("You have version ") + installedVersion +
                 QStringLiteral(". The release page tells what is new and how to install it."));
    QPushButton* open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    open->setObjectName(QStringLiteral("openReleasePage"));
    box->setDefaultButton(open);
    box->setEscapeButton(later);
    QObject::connect(open, &QPushButton::clicked, box, [opener = openPage_, page] { opener(page); });
    show(box);
}

void MessageBoxUpdatePrompts::showCheckFailed(const QString& reason) {
    QMessageBox* box =
        make(QStringLiteral("Tavrik could not check for updates."), reason, AlertSymbol::Kind::warning);
    box->setStandardButtons(QMessageBox::Ok);
    show(box);
}

std::unique_ptr<UpdaterController> makeStandardUpdater(SettingsStore* settings,
                                                       std::function<SheetHost*()> host) {
    return std::make_unique<FeedUpdaterController>(
        FeedUpdaterController::Services::standard(settings),
        std::make_unique<MessageBoxUpdatePrompts>(std::move(host)));
}
