// Gallery pictures of the crash report sheet (in a build with a report service, after a send
// failed at once, after the service refused it with an answer of 62,149 characters, and in a
// build without a service; the report is what the crash handler writes, with the frames of a
// long build path) and of the update settings sheet (with an update feed, automatic
// checks off, and in a build updated by the package manager).

#include "Gallery.h"

#include "Platform/FileManagerHandOff.h"
#include "Support/CrashReportManager.h"
#include "Support/CrashReportView.h"
#include "Support/UpdatesView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVBoxLayout>

namespace {

const char* const kReportText =
    "Tavrik crash report\n"
    "Signal: SIGSEGV\n"
    "Version: 0.1.0 (build 1)\n"
    "Backtrace:\n"
    "/home/pat/src/tavrik/build/release/src/App/Tavrik(+0x2f2f4)[0x556a9cdb72f4]\n"
    "/lib/x86_64-linux-gnu/libc.so.6(+0x3c050)[0x7f01ef45a050]\n"
    "/home/pat/src/tavrik/build/release/src/App/Tavrik(+0x113b1)[0x556a9cd993b1]\n"
    "/lib/x86_64-linux-gnu/libQt6Core.so.6(_ZN7QObject5eventEP6QEvent+0x1f2)[0x7f01ef8a1f32]\n"
    "/lib/x86_64-linux-gnu/libQt6Widgets.so.6(_ZN19QApplicationPrivate13notify_helperEP7QObjectP6QEvent+0x84)"
    "[0x7f01efd1c8e4]\n"
    "/lib/x86_64-linux-gnu/libQt6Core.so.6(_ZN16QCoreApplication4execEv+0x96)[0x7f01ef87f2a6]\n"
    "/lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x85)[0x7f01ef445305]\n";

// What is sent before the picture is taken.
enum class Send {
    nothing,
    toAnInsecureAddress,  // fails at once, with the application's message
    refusedAtLength,      // the service answers with a huge "error"
};

// The sheet on a host that owns its manager, as the application presents it.
QWidget* crashReportSheet(const Gallery::Context& context, std::optional<QString> service, Send send) {
    static MemorySettingsStore settings;
    static RecordingFileManager files;
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    CrashReportManager::Services services;
    services.settings = &settings;
    services.reportsFolder = "/nonexistent";
    services.fileManager = &files;
    services.serviceBaseURL = std::move(service);
    if (send == Send::refusedAtLength) {
        services.post = [](const QUrl&, const QByteArray&, const HttpsClient::Completion& done) {
            QString reason;
            while (reason.size() < 62'149)
                reason += QStringLiteral("The report was refused because the service could not read part of it. ");
            HttpsClient::Response response;
            response.kind = HttpsClient::Response::Kind::answered;
            response.status = 400;
            response.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), reason.left(62'149)}}).toJson();
            done(response);
        };
    }
    auto* manager = new CrashReportManager(std::move(services), host);
    PendingCrashReport report;
    report.id = QStringLiteral("Tavrik-1736091660-4242.crash:1736091660.0");
    report.date = Timestamp(std::chrono::seconds(1'736'091'660));
    report.text = QString::fromLatin1(kReportText);
    report.scanScope = QStringLiteral("Chosen folder");
    manager->setPendingReport(report);
    if (send != Send::nothing) manager->send(report.text);
    layout->addWidget(new CrashReportView(*manager, report, ViewEnvironment{nullptr, context.timeline}));
    return host;
}

// An updater with the given settings; checks go nowhere.
class StillUpdater final : public UpdaterController {
public:
    StillUpdater(bool checks, bool downloads, bool packageManager)
        : checks_(checks), downloads_(downloads), packageManager_(packageManager) {}
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return checks_; }
    void setAutomaticallyChecksForUpdates(bool value) override { checks_ = value; }
    bool automaticallyDownloadsUpdates() const override { return downloads_; }
    void setAutomaticallyDownloadsUpdates(bool value) override { downloads_ = value; }
    void checkForUpdates() override {}
    bool updatesComeFromPackageManager() const override { return packageManager_; }

private:
    bool checks_;
    bool downloads_;
    bool packageManager_;
};

QWidget* updatesSheet(const Gallery::Context& context, bool checks, bool packageManager) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    BundleInfo info;
    info.shortVersion = "0.1.0";
    info.buildVersion = "1";
    auto* updates = new UpdateManager(std::make_unique<StillUpdater>(checks, true, packageManager), info, host);
    layout->addWidget(new UpdatesView(*updates, ViewEnvironment{nullptr, context.timeline}));
    return host;
}

}  // namespace

GALLERY_SHEET("update-settings-sheet", [](const Gallery::Context& c) { return updatesSheet(c, true, false); });

GALLERY_SHEET("update-settings-sheet-checks-off", [](const Gallery::Context& c) {
    return updatesSheet(c, false, false);
});

GALLERY_SHEET("update-settings-sheet-package-manager", [](const Gallery::Context& c) {
    return updatesSheet(c, false, true);
});

GALLERY_SHEET("crash-report-sheet", [](const Gallery::Context& c) {
    return crashReportSheet(c, QStringLiteral("https://reports.example"), Send::nothing);
});

GALLERY_SHEET("crash-report-sheet-send-error", [](const Gallery::Context& c) {
    return crashReportSheet(c, QStringLiteral("http://reports.example"), Send::toAnInsecureAddress);
});

GALLERY_SHEET("crash-report-sheet-long-answer", [](const Gallery::Context& c) {
    return crashReportSheet(c, QStringLiteral("https://reports.example"), Send::refusedAtLength);
});

GALLERY_SHEET("crash-report-sheet-no-service", [](const Gallery::Context& c) {
    return crashReportSheet(c, std::nullopt, Send::nothing);
});

