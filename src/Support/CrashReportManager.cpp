#include "Support/CrashReportManager.h"

#include "Platform/BundleInfo.h"
#include "Platform/CrashHandler.h"
#include "Platform/DesktopFileManager.h"
#include "Platform/DetachedJobs.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Support/CrashReportSearch.h"
#include "Support/HttpsClient.h"
#include "Support/WebAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

CrashReportManager::CrashReportManager(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (services_.reportsFolder.empty()) services_.reportsFolder = CrashHandler::reportsFolder();
    if (!services_.now) services_.now = nowTimestamp;
    if (services_.appVersion.isEmpty()) services_.appVersion = QStringLiteral("Unknown");
    if (services_.serviceBaseURL && services_.serviceBaseURL->trimmed().isEmpty()) services_.serviceBaseURL.reset();
    if (!services_.runInBackground)
        services_.runInBackground = [](std::function<void()> job) { DetachedJobs::run(std::move(job)); };
    client_ = new HttpsClient(services_.tls, services_.timeout, this);
}

CrashReportManager::~CrashReportManager() {
    hop_->detach();
}

void CrashReportManager::setPendingReport(std::optional<PendingCrashReport> report) {
    pendingReport_ = std::move(report);
    emit pendingReportChanged();
}

void CrashReportManager::setSending(bool sending) {
    if (isSending_ == sending) return;
    isSending_ = sending;
    emit sendingChanged();
}

void CrashReportManager::setSendError(std::optional<QString> error, bool fromService) {
    fromService = fromService && error.has_value();
    if (sendError_ == error && sendErrorIsServiceAnswer_ == fromService) return;
    sendError_ = std::move(error);
    sendErrorIsServiceAnswer_ = fromService;
    emit sendErrorChanged();
}

QString CrashReportManager::scanScope(const QVariant& lastScanPath) {
    if (!lastScanPath.isValid()) return QStringLiteral("Unknown");
    if (SettingsPath::path(lastScanPath) == std::optional<std::string>("/")) return QStringLiteral("Startup disk");
    return QStringLiteral("Chosen folder");
}

std::optional<QString> CrashReportManager::serviceAnswer(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (!error.isString()) return std::nullopt;
    return error.toString();
}

QUrl CrashReportManager::endpoint(const QUrl& base) {
    QUrl url = base;
    QString path = base.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/api/crash-report"));
    return url;
}

void CrashReportManager::checkOnLaunch() {
    if (didCheckOnLaunch_) return;
    didCheckOnLaunch_ = true;
    findRecentReport(false);
}

void CrashReportManager::findRecentReport(bool reviewing) {
    // What the search needs of the settings is read here, on the main thread.
    std::optional<Timestamp> handled;
    if (!reviewing) {
        // A missing value, or one that is not a date, counts as the distant past.
        handled = SettingsDate::date(services_.settings->value(QString::fromLatin1(kHandledDateKey)))
                      .value_or(Timestamp::min());
    }
    const QString scope = scanScope(services_.settings->value(QString::fromLatin1(kLastScanPathKey)));
    const bool started = searchJob_.start(services_.runInBackground, [folder = services_.reportsFolder,
                                                                      now = services_.now(), handled, scope,
                                                                      reviewing](const SearchJob::Run& run) {
        std::optional<PendingCrashReport> report;
        if (std::optional<FoundCrashReport> found = CrashReportSearch::find(folder, now, handled)) {
            report = PendingCrashReport{DisplayText::fromBytes(CrashReportSearch::identifier(found->path, found->modified)),
                                        found->modified, DisplayText::fromDocumentBytes(found->bytes), scope};
        }
        run.post([report = std::move(report), reviewing](CrashReportManager& manager) {
            manager.searchJob_.finish();
            // Nothing found changes nothing: a report already pending stays pending.
            if (report) {
                manager.setPendingReport(report);
                manager.setSendError(std::nullopt);
            } else if (reviewing && !manager.pendingReport_) {
                manager.showReportsFolder();
            }
            emit manager.searchFinished();
        });
    });
    if (!started) {
        // No search without a thread: the launch's check finds nothing, and the menu's review
        // shows the reports folder as it does when nothing is found there.
        if (reviewing && !pendingReport_) showReportsFolder();
        emit searchFinished();
    }
}

void CrashReportManager::showReportsFolder() {
    FileManagerHandOff& fileManager = services_.fileManager ? *services_.fileManager : DesktopFileManager::shared();
    fileManager.openFolder(Paths::standardized(services_.reportsFolder), {});
}

void CrashReportManager::reviewLatestReport() {
    findRecentReport(true);
}

void CrashReportManager::recordHandled(Timestamp date) {
    services_.settings->setValue(QString::fromLatin1(kHandledDateKey), SettingsDate::value(date));
}

void CrashReportManager::dismiss() {
    if (pendingReport_) recordHandled(pendingReport_->date);
    setPendingReport(std::nullopt);
    setSendError(std::nullopt);
}

void CrashReportManager::send(const QString& report) {
    if (!pendingReport_ || isSending_) return;
    const PendingCrashReport sent = *pendingReport_;
    if (!services_.serviceBaseURL) {
        setSendError(QString::fromLatin1(kNoService));
        return;
    }
    const std::optional<QUrl> base = WebAddress::secure(*services_.serviceBaseURL);
    if (!base) {
        setSendError(QString::fromLatin1(kInsecureService));
        return;
    }
    setSending(true);
    setSendError(std::nullopt);

    QJsonObject submission;
    submission.insert(QLatin1String("report"), report);
    submission.insert(QLatin1String("appVersion"), services_.appVersion);
    submission.insert(QLatin1String("osVersion"), services_.osVersion);
    submission.insert(QLatin1String("scope"), sent.scanScope);
    const QByteArray body = QJsonDocument(submission).toJson(QJsonDocument::Compact);

    HttpsClient::Completion answered = [this, sent](const HttpsClient::Response& response) {
        if (response.succeeded()) {
            if (pendingReport_ && pendingReport_->id == sent.id) {
                dismiss();
            } else {
                // The review moved on during the wait. The sent report is handled all the same,
                // but a later date recorded meanwhile stays.
                const std::optional<Timestamp> recorded =
                    SettingsDate::date(services_.settings->value(QString::fromLatin1(kHandledDateKey)));
                if (!recorded || *recorded < sent.date) recordHandled(sent.date);
            }
        } else if (response.kind == HttpsClient::Response::Kind::failed) {
            setSendError(response.error);
        } else if (response.kind == HttpsClient::Response::Kind::noStatus) {
            setSendError(QString::fromLatin1(kNoResponse));
        } else if (std::optional<QString> answer = serviceAnswer(response.body)) {
            setSendError(std::move(answer), true);
        } else {
            setSendError(QString::fromLatin1(kCouldNotSend));
        }
        setSending(false);
    };
    if (services_.post)
        services_.post(endpoint(*base), body, std::move(answered));
    else
        client_->postJson(endpoint(*base), body, std::move(answered));
}
