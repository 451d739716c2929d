#pragma once
// The application's updater. A build with an update feed (a build setting) checks it over HTTPS:
// a newer release is announced with a button that opens its page, and nothing is ever downloaded
// or run. Automatic checks, while the user keeps them on, run at most once a day and never before
// the main window is on screen; they speak up only to announce a newer release. A build without
// a feed takes its updates from the system's package manager: a check says so, and the two
// settings only record the user's choice. The settings live in the application's settings
// ("tavrikAutomaticallyChecksForUpdates", "tavrikAutomaticallyDownloadsUpdates", both off until
// the user turns them on); the last check's date under "tavrikLastUpdateCheckDate".
// Main thread only.

#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/Timestamp.h"
#include "Support/UpdatePrompts.h"
#include "Support/UpdaterController.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpsClient;
class QTimer;

class FeedUpdaterController : public QObject, public UpdaterController {
    Q_OBJECT
public:
    static constexpr const char* kAutomaticallyChecksKey = SettingsKeys::kAutomaticallyChecksForUpdates;
    static constexpr const char* kAutomaticallyDownloadsKey = SettingsKeys::kAutomaticallyDownloadsUpdates;
    static constexpr const char* kLastCheckKey = SettingsKeys::kLastUpdateCheckDate;
    static constexpr std::chrono::hours kAutomaticInterval{24};
    static constexpr const char* kMalformedFeed = "The update information could not be read.";

    struct Services {
        SettingsStore* settings = nullptr;  // required; outlives the controller
        std::optional<QString> feedURL;     // none: updates come from the package manager
        QString installedVersion;           // "Unknown" when empty
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        std::chrono::milliseconds timeout{15'000};
        std::function<Timestamp()> now;  // empty: the system clock

        // This build's feed and version.
        static Services standard(SettingsStore* settings);
    };

    FeedUpdaterController(Services services, std::unique_ptr<UpdatePrompts> prompts, QObject* parent = nullptr);
    ~FeedUpdaterController() override;

    void startUpdater() override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool checks) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool downloads) override;
    void checkForUpdates() override;
    void windowDidAppear() override;
    bool updatesComeFromPackageManager() const override { return !services_.feedURL; }

    bool isChecking() const { return checking_; }
    // When the next automatic check is due; none while none is planned.
    std::optional<Timestamp> nextAutomaticCheck() const { return nextAutomaticCheck_; }

private:
    void check(bool userStarted);
    void planAutomaticCheck();
    void cancelUserCheck();

    Services services_;
    std::unique_ptr<UpdatePrompts> prompts_;
    HttpsClient* client_;
    QTimer* automaticTimer_;
    bool started_ = false;
    bool windowShown_ = false;
    bool checking_ = false;
    bool userWaiting_ = false;  // the user asked and sees "Checking…"
    int generation_ = 0;
    std::optional<Timestamp> nextAutomaticCheck_;
};
