#pragma once
// The updater's messages as message sheets (SheetHost::presentMessage) on the host `host` names
// as each comes (the frontmost sheet's, as the application gives it: over Update Settings when it
// is up, else over the main window), one at a time: a new message replaces the one shown.
// Every text is plain text, beside the application's own symbol. "Open Release Page" hands the
// page to the desktop's browser; nothing else opens it. GUI thread only.

#include "Platform/Settings.h"
#include "Support/UpdatePrompts.h"
#include "Support/UpdaterController.h"
#include "ViewKit/AlertSymbol.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>

class SheetHost;

class MessageBoxUpdatePrompts final : public UpdatePrompts {
public:
    using PageOpener = std::function<void(const QUrl&)>;

    // `host`: where to speak (the host of the sheets over the frontmost sheet, else over the main
    // window; a message comes nowhere while it returns null); `openPage`: QDesktopServices::openUrl
    // when empty.
    explicit MessageBoxUpdatePrompts(std::function<SheetHost*()> host, PageOpener openPage = {});
    ~MessageBoxUpdatePrompts() override;

    void showPackageManagerNotice() override;
    void showChecking(std::function<void()> cancel) override;
    void hideChecking() override;
    void showUpToDate(const QString& installedVersion) override;
    void showUpdateAvailable(const QString& latestVersion, const QString& installedVersion,
                             const QUrl& page) override;
    void showCheckFailed(const QString& reason) override;

    // The message on screen, or null.
    QMessageBox* currentMessage() const { return current_; }

private:
    // A new message in place of the one shown, not shown yet: `show` puts it up.
    QMessageBox* make(const QString& text, const QString& detail,
                      AlertSymbol::Kind kind = AlertSymbol::Kind::notice);
    void show(QMessageBox* box);
    // Takes the message shown down, without running its buttons' actions.
    void takeDown();

    std::function<SheetHost*()> host_;
    PageOpener openPage_;
    QPointer<QMessageBox> current_;
    QPointer<SheetHost> currentHost_;
    bool showsChecking_ = false;
};

// This build's updater (its feed, or the package manager) with its messages on `host`.
std::unique_ptr<UpdaterController> makeStandardUpdater(SettingsStore* settings,
                                                       std::function<SheetHost*()> host);
