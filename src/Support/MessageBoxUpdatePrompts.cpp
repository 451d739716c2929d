#include "Support/MessageBoxUpdatePrompts.h"

#include "Support/FeedUpdaterController.h"
#include "ViewKit/AlertBoxes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

MessageBoxUpdatePrompts::MessageBoxUpdatePrompts(std::function<QWidget*()> window, PageOpener openPage)
    : window_(std::move(window)),
      openPage_(openPage ? std::move(openPage) : [](const QUrl& url) { QDesktopServices::openUrl(url); }) {}

MessageBoxUpdatePrompts::~MessageBoxUpdatePrompts() {
    if (current_) current_->close();
}

QMessageBox* MessageBoxUpdatePrompts::present(const QString& text, const QString& detail, AlertSymbol::Kind kind) {
    if (current_) {
        // The replaced message goes without running its buttons' actions.
        current_->disconnect();
        current_->close();
    }
    showsChecking_ = false;
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && window_) parent = window_();
    QMessageBox* box = AlertBoxes::make(parent, kind, QStringLiteral("Software Update"), text, detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    current_ = box;
    return box;
}

void MessageBoxUpdatePrompts::showPackageManagerNotice() {
    QMessageBox* box = present(QStringLiteral("Tavrik's updates come from your system's package manager."),
                               QStringLiteral("Update Tavrik with your package manager or software centre, "
                                              "together with the rest of your system."));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void MessageBoxUpdatePrompts::showChecking(std::function<void()> cancel) {
    if (current_ && showsChecking_) {
        current_->raise();
        return;
    }
    QMessageBox* box = present(QStringLiteral("Checking for updates\u2026"), QString());
    showsChecking_ = true;
    box->setStandardButtons(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::rejected, box, [cancel = std::move(cancel)] { cancel(); });
    box->open();
}

void MessageBoxUpdatePrompts::hideChecking() {
    if (current_ && showsChecking_) {
        current_->disconnect();
        current_->close();
    }
    showsChecking_ = false;
}

void MessageBoxUpdatePrompts::showUpToDate(const QString& installedVersion) {
    QMessageBox* box = present(QStringLiteral("Tavrik is up to date."),
                               QStringLiteral("Version ") + installedVersion +
                                   QStringLiteral(" is the newest version available."));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void MessageBoxUpdatePrompts::showUpdateAvailable(const QString& latestVersion, const QString& installedVersion,
                                                  const QUrl& page) {
    QMessageBox* box =
        present(QStringLiteral("Tavrik ") + latestVersion + QStringLiteral(" is available."),
                QStringLiteral("You have version ") + installedVersion +
                    QStringLiteral(". The release page tells what is new and how to install it."));
    QPushButton* open = box->addButton(QStringLiteral("Open Release Page"), QMessageBox::AcceptRole);
    QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    open->setObjectName(QStringLiteral("openReleasePage"));
    box->setDefaultButton(open);
    box->setEscapeButton(later);
    QObject::connect(open, &QPushButton::clicked, box, [opener = openPage_, page] { opener(page); });
    box->open();
}

void MessageBoxUpdatePrompts::showCheckFailed(const QString& reason) {
    QMessageBox* box = present(QStringLiteral("Tavrik could not check for updates."), reason, AlertSymbol::Kind::warning);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

std::unique_ptr<UpdaterController> makeStandardUpdater(SettingsStore* settings, std::function<QWidget*()> window) {
    return std::make_unique<FeedUpdaterController>(FeedUpdaterController::Services::standard(settings),
                                                   std::make_unique<MessageBoxUpdatePrompts>(std::move(window)));
}
