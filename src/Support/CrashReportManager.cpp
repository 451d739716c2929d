#include "Support/CrashReportManager.h"

#include "Platform/BundleInfo.h"
#include "Platform/CrashHandler.h"
#include "Platform/DesktopFileManager.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Support/CrashReportSearch.h"
#include "Support/HttpsClient.h"
#include "Support/WebAddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace {

// The server's own explanation: a JSON object's string member "error", shown as it is.
std::optional<QString> serverError(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (!error.isString()) return std::nullopt;
    return error.toString();
}

}  // namespace

CrashReportManager::Services CrashReportManager::Services::standard(SettingsStore* settings) {
    Services services;
    services.settings = settings;
    const BundleInfo& info = BundleInfo::application();
    if (info.crashReportBaseURL) services.serviceBaseURL = QString::fromStdString(*info.crashReportBaseURL);
    services.appVersion = QString::fromStdString(info.shortVersion.value_or("Unknown"));
    services.osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() +
                         QStringLiteral(")");
    return services;
}

CrashReportManager::CrashReportManager(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (services_.reportsFolder.empty()) services_.reportsFolder = CrashHandler::reportsFolder();
    if (!services_.now) services_.now = nowTimestamp;
    if (services_.appVersion.isEmpty()) services_.appVersion = QStringLiteral("Unknown");
    if (services_.serviceBaseURL && services_.serviceBaseURL->trimmed().isEmpty()) services_.serviceBaseURL.reset();
    client_ = new HttpsClient(services_.tls, services_.timeout, this);
}

CrashReportManager::~CrashReportManager() = default;

void CrashReportManager::setPendingReport(std::optional<PendingCrashReport> report) {
    pendingReport_ = std::move(report);
    emit pendingReportChanged();
}

void CrashReportManager::setSending(bool sending) {
    if (isSending_ == sending) return;
    isSending_ = sending;
    emit sendingChanged();
}

void CrashReportManager::setSendError(std::optional<QString> error) {
    if (sendError_ == error) return;
    sendError_ = std::move(error);
    emit sendErrorChanged();
}

QString CrashReportManager::scanScope(const QVariant& lastScanPath) {
    if (!lastScanPath.isValid()) return QStringLiteral("Unknown");
    if (SettingsPath::path(lastScanPath) == std::optional<std::string>("/")) return QStringLiteral("Startup disk");
    return QStringLiteral("Chosen folder");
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

void CrashReportManager::findRecentReport(bool includeHandled) {
    std::optional<Timestamp> handled;
    if (!includeHandled) {
        // A missing value, or one that is not a date, counts as the distant past.
        handled = SettingsDate::date(services_.settings->value(QString::fromLatin1(kHandledDateKey)))
                      .value_or(Timestamp::min());
    }
    std::optional<FoundCrashReport> found =
        CrashReportSearch::find(services_.reportsFolder, services_.now(), handled);
    if (!found) return;
    PendingCrashReport report;
    report.id = DisplayText::fromBytes(CrashReportSearch::identifier(found->path, found->modified));
    report.date = found->modified;
    report.text = DisplayText::fromDocumentBytes(found->bytes);
    report.scanScope = scanScope(services_.settings->value(QString::fromLatin1(kLastScanPathKey)));
    setPendingReport(std::move(report));
    setSendError(std::nullopt);
}

void CrashReportManager::reviewLatestReport() {
    findRecentReport(true);
    if (pendingReport_) return;
    FileManagerHandOff& fileManager = services_.fileManager ? *services_.fileManager : DesktopFileManager::shared();
    fileManager.openFolder(Paths::standardized(services_.reportsFolder), {});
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

    client_->postJson(endpoint(*base), body, [this, sent](const HttpsClient::Response& response) {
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
        } else {
            setSendError(serverError(response.body).value_or(QString::fromLatin1(kCouldNotSend)));
        }
        setSending(false);
    });
}
