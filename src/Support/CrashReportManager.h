#pragma once
// Crash-report review: finds the newest unhandled report of the application in the diagnostic
// reports folder (CrashReportSearch), holds the report under review (the item of the crash
// report sheet), remembers the date of the last handled report under
// "tavrikLastHandledCrashReportDate", and sends an edited report to the report service.
//
// A search lists the folder and reads the report off the main thread (a folder of many files
// must not hold up the window) and publishes what it found back on the main thread. A later
// search supersedes one still running: only the latest one's result is published.
//
// Sending posts one JSON object of four texts ("report", "appVersion", "osVersion", "scope") to
// "<base>/api/crash-report" through HttpsClient, one submission at a time. The base address is
// this build's crash-report service setting; a build without one sends nothing (the sheet says
// so). A success records the sent report's date as handled and ends its review, but only a
// review of that same report: a report that became pending during the wait stays pending.
//
// The manager writes no file and keeps no log; its only stored value is the handled date.
// Main thread only.

#include "ModelKit/BackgroundJob.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/Timestamp.h"
#include "Support/HttpsClient.h"

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class FileManagerHandOff;

// One crash report offered for review.
struct PendingCrashReport {
    QString id;         // path ":" modification time; see CrashReportSearch::identifier
    Timestamp date;     // the file's modification time
    QString text;       // its first 120,000 bytes as UTF-8, ill-formed parts as U+FFFD
    QString scanScope;  // "Unknown", "Startup disk" or "Chosen folder"
};

class CrashReportManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kHandledDateKey = SettingsKeys::kLastHandledCrashReportDate;
    static constexpr const char* kLastScanPathKey = SettingsKeys::kLastScanPath;
    static constexpr const char* kCouldNotSend = "The report could not be sent. Try again later.";
    static constexpr const char* kNoResponse = "The server did not respond.";
    static constexpr const char* kInsecureService =
        "This build's crash-report address is not a secure https address, so nothing was sent.";
    static constexpr const char* kNoService = "This build of Tavrik has no crash-report service, so nothing was sent.";

    struct Services {
        SettingsStore* settings = nullptr;     // required; outlives the manager
        std::string reportsFolder;             // empty: CrashHandler::reportsFolder()
        std::function<Timestamp()> now;        // empty: the system clock
        FileManagerHandOff* fileManager = nullptr;  // null: the desktop's file manager
        // The report service's base address; none when this build has no service.
        std::optional<QString> serviceBaseURL;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        std::chrono::milliseconds timeout{25'000};
        QString appVersion;  // the build's version, "Unknown" without one
        QString osVersion;   // the system's name and version
        // Sends a submission's JSON body to the endpoint and hands back the answer, in place of
        // the HTTPS client (the view gallery answers for a service); empty: the HTTPS client.
        std::function<void(const QUrl&, const QByteArray&, HttpsClient::Completion)> post;
        // Runs a search off the main thread and returns at once; empty: a thread of its own.
        std::function<void(std::function<void()>)> runInBackground;
    };

    explicit CrashReportManager(Services services, QObject* parent = nullptr);
    ~CrashReportManager() override;

    const std::optional<PendingCrashReport>& pendingReport() const { return pendingReport_; }
    // The sheet's binding: closing the sheet clears the report without recording it as handled,
    // so it is offered again at the next launch.
    void setPendingReport(std::optional<PendingCrashReport> report);
    bool isSending() const { return isSending_; }
    const std::optional<QString>& sendError() const { return sendError_; }
    // The send error is the report service's own answer (its "error" text), not a message of
    // the application's or of the connection.
    bool sendErrorIsServiceAnswer() const { return sendErrorIsServiceAnswer_; }
    // This build has a report service to send to.
    bool hasService() const { return services_.serviceBaseURL.has_value(); }

    // Starts the launch search for an unhandled report; once per process, later calls do nothing.
    void checkOnLaunch();
    bool didCheckOnLaunch() const { return didCheckOnLaunch_; }
    // Starts a search for the newest recent report, handled or not; with none pending once it
    // ends, opens the diagnostic reports folder in the file manager.
    void reviewLatestReport();
    // A search started and has not published its result yet.
    bool isSearching() const { return searchJob_.isRunning(); }
    // Records the pending report's date as handled and ends the review.
    void dismiss();
    // Sends `report` (the edited text) for the pending report. Nothing happens with no report
    // pending or a submission running; the outcome shows in isSending, sendError and
    // pendingReport.
    void send(const QString& report);

    // "Unknown" without a last scanned folder, "Startup disk" for "/", else "Chosen folder".
    static QString scanScope(const QVariant& lastScanPath);
    // The service's own explanation in the body of a refusal: a JSON object's string member
    // "error", as it is. None for any other body.
    static std::optional<QString> serviceAnswer(const QByteArray& body);
    // "<base>/api/crash-report": the path appended as components, one slash between.
    static QUrl endpoint(const QUrl& base);

signals:
    // A search ended (after it published what it found).
    void searchFinished();
    void pendingReportChanged();
    void sendingChanged();
    void sendErrorChanged();

private:
    using Hop = MainThreadHop<CrashReportManager>;
    using SearchJob = BackgroundJob<CrashReportManager>;

    // `reviewing`: the menu's search, which counts handled reports too and opens the folder
    // when it finds nothing.
    void findRecentReport(bool reviewing);
    // Opens the diagnostic reports folder in the file manager.
    void showReportsFolder();
    void setSending(bool sending);
    void setSendError(std::optional<QString> error, bool fromService = false);
    void recordHandled(Timestamp date);

    Services services_;
    HttpsClient* client_;
    std::optional<PendingCrashReport> pendingReport_;
    bool isSending_ = false;
    std::optional<QString> sendError_;
    bool sendErrorIsServiceAnswer_ = false;
    bool didCheckOnLaunch_ = false;
    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this);
    SearchJob searchJob_{hop_};
};
