#include <gtest/gtest.h>

#include "Platform/FileManagerHandOff.h"
#include "Support/CrashReportManager.h"
#include "Support/CrashReportSheetRules.h"
#include "Support/CrashReportView.h"
#include "Support/HttpsClient.h"
#include "Support/TempDir.h"
#include "Support/TestHttpsServer.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using tavrik::test::TempDir;
using tavrik::test::TestHttpsServer;
using namespace std::chrono_literals;

namespace {

const Timestamp kReportDate = Timestamp(std::chrono::seconds(1'736'091'660));  // 2025-01-05 15:41 UTC

// A window with a sheet host showing the crash report sheet for one report on disk.
struct Sheet {
    TempDir folder;
    MemorySettingsStore settings;
    RecordingFileManager files;
    std::unique_ptr<CrashReportManager> manager;
    QWidget window;
    SheetHost* host = nullptr;
    CrashReportView* view = nullptr;

    explicit Sheet(std::optional<QString> service, std::chrono::milliseconds timeout = 25s,
                   std::string text = std::string(200, 'r')) {
        const std::string path = folder.writeFile("Tavrik-1.crash", text);
        const auto seconds = kReportDate.time_since_epoch().count() / 1'000'000;
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        settings.setValue(CrashReportManager::kLastScanPathKey, QStringLiteral("/"));
        CrashReportManager::Services services;
        services.settings = &settings;
        services.reportsFolder = folder.path();
        services.now = [] { return kReportDate + 1h; };
        services.fileManager = &files;
        services.serviceBaseURL = std::move(service);
        services.tls = TestHttpsServer::clientTls();
        services.timeout = timeout;
        manager = std::make_unique<CrashReportManager>(std::move(services));
        manager->reviewLatestReport();
        window.resize(1100, 800);
        window.show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        host = new SheetHost(&window);
        view = new CrashReportView(*manager, *manager->pendingReport());
        host->present(QStringLiteral("crashReport"), view, [this] { manager->setPendingReport(std::nullopt); });
    }

    QPushButton* send() const { return view->sendButton(); }
    QPushButton* notNow() const { return view->notNowButton(); }
};

}  // namespace

TEST(CrashReportView, SendNeedsEightyCharactersAndIsTheDefaultButton) {
    TestHttpsServer server;
    Sheet sheet(server.address());
    EXPECT_EQ(sheet.view->width(), 680);
    ASSERT_TRUE(sheet.send());
    EXPECT_TRUE(sheet.send()->isDefault());
    EXPECT_FALSE(sheet.notNow()->isDefault());
    EXPECT_FALSE(sheet.notNow()->autoDefault()) << "Return never puts the report aside";
    EXPECT_EQ(sheet.send()->text(), QStringLiteral("Send report"));
    EXPECT_EQ(sheet.view->editor()->toPlainText(), QString(200, QLatin1Char('r')));

    const QString a79(79, QLatin1Char('a'));
    sheet.view->editor()->setPlainText(QStringLiteral("\n  ") + a79 + QStringLiteral("  \n"));
    EXPECT_FALSE(sheet.send()->isEnabled());
    sheet.view->editor()->setPlainText(a79 + QStringLiteral(u"e\u0301"));
    EXPECT_TRUE(sheet.send()->isEnabled());
    sheet.view->editor()->clear();
    EXPECT_FALSE(sheet.send()->isEnabled());
    EXPECT_TRUE(sheet.notNow()->isEnabled());

    // The report's own date and scope, as the report carries them.
    const auto lines = sheet.view->findChildren<TextLine*>();
    const auto shows = [&](const QString& text) {
        return std::any_of(lines.begin(), lines.end(), [&](TextLine* line) { return line->text() == text; });
    };
    EXPECT_TRUE(shows(CrashReportSheetRules::dateText(kReportDate)));
    EXPECT_TRUE(shows(QStringLiteral("Startup disk")));
}

// While the report is on its way the sheet waits: both buttons off, the editor still open, and
// later edits do not change what was sent.
TEST(CrashReportView, WhileSendingBothButtonsWaitAndAFailureIsShownAsPlainText) {
    TestHttpsServer server;
    server.answer = [&](const TestHttpsServer::Request&) {
        // The first try hangs until the client gives up; the second is refused.
        return server.requests.size() == 1 ? TestHttpsServer::Reply::silence()
                                           : TestHttpsServer::Reply::with(400, R"({"error":"<b>Rejected</b> &amp; kept"})");
    };
    Sheet sheet(server.address(), 1s);
    const QString edited = QString(100, QLatin1Char('e'));
    sheet.view->editor()->setPlainText(edited);
    const int heightBefore = sheet.view->height();

    QTest::mouseClick(sheet.send(), Qt::LeftButton);
    ASSERT_TRUE(sheet.manager->isSending());
    EXPECT_FALSE(sheet.send()->isEnabled());
    EXPECT_FALSE(sheet.notNow()->isEnabled());
    EXPECT_EQ(sheet.send()->text(), QStringLiteral(u"Sending\u2026"));
    EXPECT_FALSE(sheet.view->editor()->isReadOnly());
    sheet.view->editor()->appendPlainText(QStringLiteral("typed while sending"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests[0].body).object().value("report").toString(), edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
    EXPECT_EQ(sheet.manager->sendError(), QString::fromLatin1(HttpsClient::kTimedOut));

    QTest::mouseClick(sheet.send(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.manager->isSending(); }, 10'000));
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_TRUE(QJsonDocument::fromJson(server.requests[1].body).object().value("report").toString().endsWith(
        QStringLiteral("typed while sending")));
    Paragraph* error = sheet.view->errorLine();
    EXPECT_TRUE(error->isVisibleTo(sheet.view));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), QStringLiteral("<b>Rejected</b> &amp; kept"));
    EXPECT_TRUE(sheet.send()->isEnabled());
    EXPECT_TRUE(sheet.notNow()->isEnabled());
    EXPECT_GT(sheet.view->height(), heightBefore) << "the sheet makes room for the message";
    EXPECT_TRUE(sheet.host->isPresented(QStringLiteral("crashReport")));
}

TEST(CrashReportView, NotNowPutsTheReportAside) {
    Sheet sheet(QStringLiteral("https://reports.example"));
    QTest::mouseClick(sheet.notNow(), Qt::LeftButton);
    EXPECT_FALSE(sheet.manager->pendingReport());
    EXPECT_TRUE(sheet.settings.contains(CrashReportManager::kHandledDateKey));
}

// A build without a report service says so and offers nothing to send.
TEST(CrashReportView, WithoutAServiceTheSheetSaysNothingIsSent) {
    Sheet sheet(std::nullopt);
    EXPECT_EQ(sheet.send(), nullptr);
    EXPECT_TRUE(sheet.notNow()->isDefault());
    auto* note = sheet.view->findChild<Paragraph*>(QStringLiteral("noServiceNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisibleTo(sheet.view));
    EXPECT_TRUE(note->text().contains(QStringLiteral("nothing is sent")));
    const auto buttons = sheet.view->findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), 1);
    QTest::mouseClick(sheet.notNow(), Qt::LeftButton);
    EXPECT_FALSE(sheet.manager->pendingReport());
}
