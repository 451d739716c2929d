#pragma once
// The updater's messages as window-modal message boxes over the application's frontmost window
// (a modal window that is up, else the window `window` names: the open sheet or the main window),
// one at a time: a new message replaces the one shown.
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

class QWidget;

class MessageBoxUpdatePrompts final : public UpdatePrompts {
public:
    using PageOpener = std::function<void(const QUrl&)>;

    // `window`: the window to speak over (the open sheet, else the main window; may return null);
    // `openPage`: QDesktopServices::openUrl when empty.
    explicit MessageBoxUpdatePrompts(std::function<QWidget*()> window, PageOpener openPage = {});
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
    QMessageBox* present(const QString& text, const QString& detail,
                         AlertSymbol::Kind kind = AlertSymbol::Kind::notice);

    std::function<QWidget*()> window_;
    PageOpener openPage_;
    QPointer<QMessageBox> current_;
    bool showsChecking_ = false;
};

// This build's updater (its feed, or the package manager) with its messages over `window`.
std::unique_ptr<UpdaterController> makeStandardUpdater(SettingsStore* settings, std::function<QWidget*()> window);
