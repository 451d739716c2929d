#include <gtest/gtest.h>

#include "Platform/FileManagerHandOff.h"
#include "Support/CrashReportManager.h"
#include "Support/HeldJobs.h"
#include "Support/HttpsClient.h"
#include "Support/TempDir.h"
#include "Support/TestHttpsServer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using tavrik::test::HeldJobs;
using tavrik::test::TempDir;
using tavrik::test::TestHttpsServer;
using namespace std::chrono_literals;

namespace {

const Timestamp kNow = Timestamp(std::chrono::seconds(1'750'000'000));

void setModified(const std::string& path, std::chrono::nanoseconds sinceEpoch) {
    const struct timespec time = {static_cast<time_t>(sinceEpoch.count() / 1'000'000'000),
                                  static_cast<long>(sinceEpoch.count() % 1'000'000'000)};
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::chrono::nanoseconds at(Timestamp when) { return when.time_since_epoch(); }

struct Harness {
    TempDir folder;
    MemorySettingsStore settings;
    RecordingFileManager files;
    std::function<void(std::function<void()>)> runInBackground;  // empty: the manager's own

    // A manager as a new process makes it.
    std::unique_ptr<CrashReportManager> launch(std::optional<QString> base = std::nullopt,
                                               std::chrono::milliseconds timeout = 25s) {
        CrashReportManager::Services services;
        services.settings = &settings;
        services.reportsFolder = folder.path();
        services.now = [] { return kNow; };
        services.fileManager = &files;
        services.serviceBaseURL = std::move(base);
        services.tls = TestHttpsServer::clientTls();
        services.timeout = timeout;
        services.appVersion = QStringLiteral("9.9.1");
        services.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)");
        services.runInBackground = runInBackground;
        return std::make_unique<CrashReportManager>(std::move(services));
    }

    std::string report(const std::string& name, std::chrono::nanoseconds modified, std::string_view text) {
        const std::string path = folder.writeFile(name, text);
        setModified(path, modified);
        return path;
    }
};

// Waits until the search the manager runs, if any, has published its result.
bool searchEnded(const CrashReportManager& manager) {
    return QTest::qWaitFor([&] { return !manager.isSearching(); }, 10'000);
}

// A report long enough to send, offered by a manager of `harness`.
std::unique_ptr<CrashReportManager> offering(Harness& harness, std::optional<QString> base,
                                             std::chrono::milliseconds timeout = 25s) {
    harness.report("Tavrik-1.crash", at(kNow - 1h), std::string(200, 'r'));
    auto manager = harness.launch(std::move(base), timeout);
    manager->reviewLatestReport();
    EXPECT_TRUE(searchEnded(*manager));
    return manager;
}

// The toolkit's warnings while it lives (they still reach the handler before it).
class ToolkitWarnings {
public:
    ToolkitWarnings() { previous_ = qInstallMessageHandler(&ToolkitWarnings::record); }
    ~ToolkitWarnings() {
        qInstallMessageHandler(previous_);
        recorded().clear();
    }
    QStringList messages() const { return recorded(); }

private:
    static QStringList& recorded() {
        static QStringList messages;
        return messages;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg || type == QtCriticalMsg) recorded().push_back(message);
        if (previous_) previous_(type, context, message);
    }
    static inline QtMessageHandler previous_ = nullptr;
};

bool waitUntilSent(CrashReportManager& manager) {
    return QTest::qWaitFor([&] { return !manager.isSending(); }, 10'000);
}

}  // namespace

// Launch, "Not now", a new process, and "Review Crash Report…" on the same fixture.
TEST(CrashReportManager, OffersAReportOnceUntilItIsPutAsideAndAgainOnRequest) {
    Harness harness;
    harness.report("Tavrik-1.crash", at(kNow - 48h), "older");
    // Nanoseconds beyond what a stored date holds: putting it aside must still count.
    const std::string newest = harness.report("Tavrik_2.ips", at(kNow - 24h) + 123'456'789ns, "Signal: SIGSEGV\n");
    harness.report("tavrik-3.crash", at(kNow), "lower-case prefix");
    harness.report("Tavrik-4.IPS", at(kNow), "capital extension");
    harness.report("Other-5.crash", at(kNow), "another application");
    harness.report("Tavrik-6.crash", at(kNow - 31 * 24h), "too old");
    harness.settings.setValue(CrashReportManager::kLastScanPathKey, QStringLiteral("/home/pat/Secret Project"));

    auto manager = harness.launch();
    QSignalSpy published(manager.get(), &CrashReportManager::pendingReportChanged);
    manager->checkOnLaunch();
    ASSERT_TRUE(searchEnded(*manager));
    ASSERT_TRUE(manager->pendingReport());
    const PendingCrashReport offered = *manager->pendingReport();
    EXPECT_EQ(offered.text, QStringLiteral("Signal: SIGSEGV\n"));
    EXPECT_EQ(offered.scanScope, QStringLiteral("Chosen folder"));
    EXPECT_EQ(offered.date, kNow - 24h + 123'456us);
    EXPECT_EQ(offered.id, QString::fromStdString(newest) + QStringLiteral(":1749913600.123456"));

    // The launch search runs once per process.
    harness.report("Tavrik-7.crash", at(kNow - 1h), "newer");
    manager->checkOnLaunch();
    ASSERT_TRUE(searchEnded(*manager));
    EXPECT_EQ(manager->pendingReport()->id, offered.id);
    EXPECT_EQ(published.count(), 1);
    ASSERT_EQ(::unlink((harness.folder / "Tavrik-7.crash").c_str()), 0);

    // Closing the sheet another way records nothing: the next launch offers it again.
    manager->setPendingReport(std::nullopt);
    EXPECT_FALSE(harness.settings.contains(CrashReportManager::kHandledDateKey));
    manager = harness.launch();
    manager->checkOnLaunch();
    ASSERT_TRUE(searchEnded(*manager));
    ASSERT_TRUE(manager->pendingReport());

    manager->dismiss();
    EXPECT_FALSE(manager->pendingReport());
    EXPECT_EQ(harness.settings.value(CrashReportManager::kHandledDateKey).typeId(), QMetaType::QDateTime);

    manager = harness.launch();
    manager->checkOnLaunch();
    ASSERT_TRUE(searchEnded(*manager));
    EXPECT_FALSE(manager->pendingReport()) << "a report put aside is not offered at launch again";
    manager->reviewLatestReport();
    ASSERT_TRUE(searchEnded(*manager));
    ASSERT_TRUE(manager->pendingReport()) << "but Review Crash Report offers it";
    EXPECT_EQ(manager->pendingReport()->id, offered.id);
    EXPECT_TRUE(harness.files.openedFolders.empty());
}

TEST(CrashReportManager, ReviewWithNothingToOfferOpensTheReportsFolder) {
    Harness harness;
    harness.report("Tavrik-1.crash", at(kNow - 40 * 24h), "too old");
    harness.report("Tavrik-2.crash", at(kNow), "");
    auto manager = harness.launch();
    manager->reviewLatestReport();
    ASSERT_TRUE(searchEnded(*manager));
    EXPECT_FALSE(manager->pendingReport());
    EXPECT_EQ(harness.files.openedFolders, std::vector<std::string>{harness.folder.path()});

    // A value under the handled key that is not a date counts as the distant past.
    harness.settings.setValue(CrashReportManager::kHandledDateKey, QStringLiteral("2999-01-01"));
    ASSERT_EQ(::unlink((harness.folder / "Tavrik-2.crash").c_str()), 0);
    harness.report("Tavrik-3.crash", at(kNow - 1h), "recent");
    manager = harness.launch();
    manager->checkOnLaunch();
    ASSERT_TRUE(searchEnded(*manager));
    EXPECT_TRUE(manager->pendingReport());
}

// The folder is listed and the report read off the main thread: the call returns before either
// happens, and only the latest search's result is published.
TEST(CrashReportManager, SearchesRunInTheBackgroundAndTheLatestOneCounts) {
    Harness harness;
    HeldJobs jobs;
    harness.runInBackground = jobs.runner();
    harness.report("Tavrik-1.crash", at(kNow - 2h), "older");
    auto manager = harness.launch();
    QSignalSpy finished(manager.get(), &CrashReportManager::searchFinished);

    manager->checkOnLaunch();
    EXPECT_TRUE(manager->isSearching());
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_FALSE(manager->pendingReport()) << "nothing is read on the calling thread";
    // A report written meanwhile is what the held search finds when it runs.
    harness.report("Tavrik-2.crash", at(kNow - 1h), "newest");
    manager->reviewLatestReport();
    EXPECT_EQ(jobs.size(), 2u);

    jobs.runNext();  // the launch search, superseded: its find is dropped
    EXPECT_FALSE(manager->pendingReport());
    EXPECT_TRUE(manager->isSearching());
    EXPECT_EQ(finished.count(), 0);
    jobs.runNext();
    ASSERT_TRUE(manager->pendingReport());
    EXPECT_EQ(manager->pendingReport()->text, QStringLiteral("newest"));
    EXPECT_FALSE(manager->isSearching());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(harness.files.openedFolders.empty());

    // A search that finds nothing leaves the pending report, and does not open the folder.
    ASSERT_EQ(::unlink((harness.folder / "Tavrik-1.crash").c_str()), 0);
    ASSERT_EQ(::unlink((harness.folder / "Tavrik-2.crash").c_str()), 0);
    manager->reviewLatestReport();
    jobs.runNext();
    EXPECT_TRUE(manager->pendingReport());
    EXPECT_TRUE(harness.files.openedFolders.empty());

    // A manager gone before its search ends is never called back.
    manager->reviewLatestReport();
    manager.reset();
    jobs.runNext();
}

// Without a thread there is no search: nothing is left searching, the launch's check offers
// nothing, and the menu's review shows the reports folder as when nothing is found.
TEST(CrashReportManager, ASearchThatCannotGetAThreadEndsAtOnce) {
    Harness harness;
    HeldJobs jobs;
    harness.runInBackground = jobs.runner();
    harness.report("Tavrik-1.crash", at(kNow - 2h), "older");
    auto manager = harness.launch();
    QSignalSpy finished(manager.get(), &CrashReportManager::searchFinished);
    jobs.refuseThreads(true);

    manager->checkOnLaunch();
    EXPECT_FALSE(manager->isSearching());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(manager->pendingReport());
    EXPECT_TRUE(harness.files.openedFolders.empty());

    manager->reviewLatestReport();
    EXPECT_FALSE(manager->isSearching());
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(harness.files.openedFolders.size(), 1u);
    EXPECT_TRUE(jobs.empty());

    jobs.refuseThreads(false);
    manager->reviewLatestReport();
    jobs.runNext();
    ASSERT_TRUE(manager->pendingReport());
    EXPECT_EQ(manager->pendingReport()->text, QStringLiteral("older"));
}

TEST(CrashReportManager, ScanScopeTellsOnlyWhatKindOfFolderWasMapped) {
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), QStringLiteral("Unknown")},
        {QStringLiteral("/"), QStringLiteral("Startup disk")},
        {QStringLiteral("/home/pat"), QStringLiteral("Chosen folder")},
        {QString(), QStringLiteral("Chosen folder")},
        {QByteArray("/home/pat/\xff"), QStringLiteral("Chosen folder")},
    };
    for (const auto& [path, scope] : cases) EXPECT_EQ(CrashReportManager::scanScope(path), scope);
}

// What leaves the machine: the edited text and three short facts, to the service's one path.
TEST(CrashReportManager, SendPostsTheEditedReportAndFourFieldsOnly) {
    for (const QString& suffix : {QStringLiteral("/svc"), QStringLiteral("/svc/")}) {
        TestHttpsServer server;
        server.answer = [](const TestHttpsServer::Request&) {
            return TestHttpsServer::Reply::with(204, {}, {}, "Set-Cookie: session=abc\r\n");
        };
        Harness harness;
        harness.settings.setValue(CrashReportManager::kLastScanPathKey, QStringLiteral("/home/pat/Secret Project"));
        auto manager = offering(harness, server.address(suffix));
        ASSERT_TRUE(manager->pendingReport());
        const Timestamp reportDate = manager->pendingReport()->date;

        QSignalSpy sending(manager.get(), &CrashReportManager::sendingChanged);
        manager->send(QStringLiteral("edited: the path was removed"));
        EXPECT_TRUE(manager->isSending());
        ASSERT_TRUE(waitUntilSent(*manager));
        EXPECT_EQ(sending.count(), 2);

        ASSERT_EQ(server.requests.size(), 1u);
        const TestHttpsServer::Request& request = server.requests[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/svc/api/crash-report") << suffix.toStdString();
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_FALSE(request.headers.contains("authorization"));
        EXPECT_FALSE(request.headers.contains("cookie"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(body.keys(), (QStringList{"appVersion", "osVersion", "report", "scope"}));
        EXPECT_EQ(body.value("report").toString(), QStringLiteral("edited: the path was removed"));
        EXPECT_EQ(body.value("appVersion").toString(), QStringLiteral("9.9.1"));
        EXPECT_EQ(body.value("osVersion").toString(), QStringLiteral("Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)"));
        EXPECT_EQ(body.value("scope").toString(), QStringLiteral("Chosen folder"));
        EXPECT_FALSE(request.body.contains("Secret Project")) << "the last scanned folder stays here";
        EXPECT_FALSE(request.body.contains("rrrr")) << "only the edited text is sent";

        // 204: the review ends and the report counts as handled.
        EXPECT_FALSE(manager->pendingReport());
        EXPECT_FALSE(manager->sendError());
        EXPECT_EQ(SettingsDate::date(harness.settings.value(CrashReportManager::kHandledDateKey)),
                  std::chrono::ceil<std::chrono::milliseconds>(reportDate));

        // The cookie the service set is not sent back.
        manager->reviewLatestReport();
        ASSERT_TRUE(searchEnded(*manager));
        manager->send(QStringLiteral("again"));
        ASSERT_TRUE(waitUntilSent(*manager));
        ASSERT_EQ(server.requests.size(), 2u);
        EXPECT_FALSE(server.requests[1].headers.contains("cookie"));
    }
}

TEST(CrashReportManager, AFailedSendKeepsTheReportAndSaysWhy) {
    struct Row {
        const char* name;
        int status;
        QByteArray body;
        QByteArray contentType;
        QString expected;
    };
    const QString fixed = QString::fromLatin1(CrashReportManager::kCouldNotSend);
    const Row rows[] = {
        {"the server's own words", 400, R"({"error":"<b>Too long</b> & late"})", "application/json",
         QStringLiteral("<b>Too long</b> & late")},
        {"an empty error stays empty", 422, R"({"error":""})", "application/json", QString()},
        {"JSON without an error", 400, R"({"message":"no"})", "application/json", fixed},
        {"an error that is a number", 500, R"({"error":5})", "application/json", fixed},
        {"an HTML page", 500, "<html><body>Oops</body></html>", "text/html", fixed},
        {"an empty 502", 502, {}, {}, fixed},
        {"a redirect is not followed", 302, {}, {}, fixed},
    };
    for (const Row& row : rows) {
        TestHttpsServer server;
        server.answer = [&](const TestHttpsServer::Request&) {
            return TestHttpsServer::Reply::with(
                row.status, row.body, row.contentType,
                row.status == 302 ? QByteArray("Location: https://example.com/\r\n") : QByteArray());
        };
        Harness harness;
        auto manager = offering(harness, server.address(QStringLiteral("/svc")));
        manager->send(QStringLiteral("report"));
        ASSERT_TRUE(waitUntilSent(*manager)) << row.name;
        EXPECT_EQ(manager->sendError(), std::optional<QString>(row.expected)) << row.name;
        EXPECT_TRUE(manager->pendingReport()) << row.name;
        EXPECT_FALSE(harness.settings.contains(CrashReportManager::kHandledDateKey)) << row.name;
        EXPECT_EQ(server.requests.size(), 1u) << row.name;
    }
}

// An address that is not plainly https to a host sends nothing at all.
TEST(CrashReportManager, AnInsecureServiceAddressConnectsNowhere) {
    TestHttpsServer server;
    const QString port = QString::number(server.serverPort());
    const QString cases[] = {
        QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/svc"),
        QStringLiteral("https://user:secret@127.0.0.1:") + port + QStringLiteral("/svc"),
        QStringLiteral("https://@127.0.0.1:") + port,
        QStringLiteral("https:///svc"),
        QStringLiteral("127.0.0.1:") + port,
        QStringLiteral("ftp://127.0.0.1:") + port,
    };
    for (const QString& base : cases) {
        Harness harness;
        auto manager = offering(harness, base);
        QSignalSpy sending(manager.get(), &CrashReportManager::sendingChanged);
        manager->send(QStringLiteral("report"));
        EXPECT_EQ(manager->sendError(), QString::fromLatin1(CrashReportManager::kInsecureService))
            << base.toStdString();
        EXPECT_EQ(sending.count(), 0);
        EXPECT_FALSE(manager->isSending());
        EXPECT_TRUE(manager->pendingReport());
    }
    // A sound address afterwards: the server, which serves connections in the order they come,
    // has seen that one alone once it has answered it.
    {
        Harness harness;
        auto manager = offering(harness, server.address());
        manager->send(QStringLiteral("report"));
        ASSERT_TRUE(waitUntilSent(*manager));
        EXPECT_EQ(server.requests.size(), 1u);
    }
    EXPECT_EQ(server.connections, 1);

    // A build without a service has nothing to send to.
    Harness harness;
    auto manager = offering(harness, std::nullopt);
    EXPECT_FALSE(manager->hasService());
    manager->send(QStringLiteral("report"));
    EXPECT_EQ(manager->sendError(), QString::fromLatin1(CrashReportManager::kNoService));
}

TEST(CrashReportManager, OneSubmissionAtATime) {
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) { return TestHttpsServer::Reply::with(204); };
    Harness harness;
    auto manager = offering(harness, server.address());
    manager->send(QStringLiteral("first"));
    manager->send(QStringLiteral("second"));
    ASSERT_TRUE(waitUntilSent(*manager));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests[0].body).object().value("report").toString(), "first");
    // Nothing pending: nothing to send.
    manager->send(QStringLiteral("third"));
    EXPECT_FALSE(manager->isSending());
}

// The client checks the server against the authorities it trusts; nothing is sent otherwise.
TEST(CrashReportManager, AServerOutsideTheTrustedAuthoritiesIsRefused) {
    TestHttpsServer server;
    Harness harness;
    harness.report("Tavrik-1.crash", at(kNow - 1h), "report");
    CrashReportManager::Services services;
    services.settings = &harness.settings;
    services.reportsFolder = harness.folder.path();
    services.now = [] { return kNow; };
    services.serviceBaseURL = server.address();
    services.tls.setCaCertificates({});  // trusts nothing
    CrashReportManager manager(std::move(services));
    manager.reviewLatestReport();
    ASSERT_TRUE(searchEnded(manager));
    manager.send(QStringLiteral("report"));
    ASSERT_TRUE(waitUntilSent(manager));
    EXPECT_TRUE(manager.sendError());
    EXPECT_TRUE(manager.pendingReport());
    EXPECT_TRUE(server.requests.empty());
}

// The abandoned request ends quietly: its time-out is the message, and the toolkit has no
// complaint about a reply read after it was closed.
TEST(CrashReportManager, AServerThatNeverAnswersTimesOut) {
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) { return TestHttpsServer::Reply::silence(); };
    Harness harness;
    auto manager = offering(harness, server.address(), 300ms);
    const ToolkitWarnings warnings;
    manager->send(QStringLiteral("report"));
    ASSERT_TRUE(waitUntilSent(*manager));
    EXPECT_EQ(manager->sendError(), QString::fromLatin1(HttpsClient::kTimedOut));
    EXPECT_TRUE(manager->pendingReport());
    EXPECT_EQ(warnings.messages(), QStringList());
}

// The answer belongs to the report that was sent: another report offered during the wait stays
// under review, and the handled date is the sent report's.
TEST(CrashReportManager, ASuccessEndsOnlyTheReviewOfTheReportThatWasSent) {
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) { return TestHttpsServer::Reply::with(200, "{}"); };
    Harness harness;
    auto manager = offering(harness, server.address());
    const Timestamp sentDate = manager->pendingReport()->date;
    manager->send(QStringLiteral("report"));
    harness.report("Tavrik-2.crash", at(kNow - 10min), "a newer crash");
    manager->reviewLatestReport();
    ASSERT_TRUE(searchEnded(*manager));
    const QString newer = manager->pendingReport()->id;
    ASSERT_TRUE(waitUntilSent(*manager));
    ASSERT_TRUE(manager->pendingReport());
    EXPECT_EQ(manager->pendingReport()->id, newer);
    EXPECT_EQ(SettingsDate::date(harness.settings.value(CrashReportManager::kHandledDateKey)),
              std::chrono::ceil<std::chrono::milliseconds>(sentDate));

    // A later date recorded meanwhile is kept.
    manager->dismiss();
    const QVariant dismissed = harness.settings.value(CrashReportManager::kHandledDateKey);
    harness.report("Tavrik-3.crash", at(kNow - 5min), "the newest");
    manager->reviewLatestReport();
    ASSERT_TRUE(searchEnded(*manager));
    manager->send(QStringLiteral("report"));
    manager->reviewLatestReport();  // the same report found again: same identity
    ASSERT_TRUE(searchEnded(*manager));
    manager->dismiss();             // put aside during the wait
    const QVariant latest = harness.settings.value(CrashReportManager::kHandledDateKey);
    ASSERT_TRUE(waitUntilSent(*manager));
    EXPECT_EQ(harness.settings.value(CrashReportManager::kHandledDateKey), latest);
    EXPECT_NE(latest, dismissed);
}

TEST(CrashReportManager, EndpointAppendsTheServicePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://reports.example/svc", "https://reports.example/svc/api/crash-report"},
        {"https://reports.example/svc/", "https://reports.example/svc/api/crash-report"},
        {"https://reports.example", "https://reports.example/api/crash-report"},
        {"https://reports.example/", "https://reports.example/api/crash-report"},
        {"https://reports.example:8443/a/b?x=1", "https://reports.example:8443/a/b/api/crash-report?x=1"},
    };
    for (const auto& [base, expected] : cases) {
        EXPECT_EQ(CrashReportManager::endpoint(QUrl(QString::fromLatin1(base))).toString(), QString::fromLatin1(expected));
    }
}
