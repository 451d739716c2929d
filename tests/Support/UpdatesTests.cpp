#include <gtest/gtest.h>

#include "Support/FeedUpdaterController.h"
#include "Support/HttpsClient.h"
#include "Support/MessageBoxUpdatePrompts.h"
#include "Support/TestHttpsServer.h"
#include "Support/UpdateManager.h"
#include "Support/UpdatesView.h"
#include "ViewKit/ProminentButton.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using tavrik::test::TestHttpsServer;
using namespace std::chrono_literals;

namespace {

// An updater that keeps its two settings and counts checks.
class FakeUpdater final : public UpdaterController {
public:
    void startUpdater() override { ++starts; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool value) override { checks = value; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override { downloads = value; }
    void checkForUpdates() override { ++userChecks; }
    bool updatesComeFromPackageManager() const override { return packageManager; }

    int starts = 0;
    int userChecks = 0;
    bool checks = true;
    bool downloads = true;
    bool packageManager = false;
};

// What the updater told the user, one line per message.
class RecordingPrompts final : public UpdatePrompts {
public:
    explicit RecordingPrompts(std::vector<QString>* log) : log_(log) {}
    void showPackageManagerNotice() override { log_->push_back(QStringLiteral("package manager")); }
    void showChecking(std::function<void()> cancel) override {
        log_->push_back(QStringLiteral("checking"));
        cancel_ = std::move(cancel);
    }
    void hideChecking() override { log_->push_back(QStringLiteral("hide checking")); }
    void showUpToDate(const QString& installed) override { log_->push_back(QStringLiteral("up to date ") + installed); }
    void showUpdateAvailable(const QString& latest, const QString& installed, const QUrl& page) override {
        log_->push_back(QStringLiteral("available ") + latest + QStringLiteral(" over ") + installed +
                        QStringLiteral(" at ") + page.toString());
    }
    void showCheckFailed(const QString& reason) override { log_->push_back(QStringLiteral("failed: ") + reason); }

    std::function<void()> cancel_;

private:
    std::vector<QString>* log_;
};

struct Updater {
    MemorySettingsStore settings;
    std::vector<QString> told;
    RecordingPrompts* prompts = nullptr;
    Timestamp now = Timestamp(std::chrono::seconds(1'750'000'000));
    std::unique_ptr<FeedUpdaterController> controller;

    explicit Updater(std::optional<QString> feed, std::chrono::milliseconds timeout = 10s) {
        FeedUpdaterController::Services services;
        services.settings = &settings;
        services.feedURL = std::move(feed);
        services.installedVersion = QStringLiteral("1.2.3");
        services.tls = TestHttpsServer::clientTls();
        services.timeout = timeout;
        services.now = [this] { return now; };
        auto recording = std::make_unique<RecordingPrompts>(&told);
        prompts = recording.get();
        controller = std::make_unique<FeedUpdaterController>(std::move(services), std::move(recording));
    }

    bool waitForCheck() {
        return QTest::qWaitFor([&] { return !controller->isChecking(); }, 10'000);
    }
};

TestHttpsServer::Reply feed(const char* version) {
    return TestHttpsServer::Reply::with(
        200, QByteArray(R"({"version":")") + version + R"(","page":"https://tavrik.example/releases"})");
}

}  // namespace

// --- The sheet

TEST(UpdatesView, TheDownloadToggleFollowsAutomaticChecksAndKeepsItsValue) {
    auto updater = std::make_unique<FakeUpdater>();
    FakeUpdater& fake = *updater;
    UpdateManager updates(std::move(updater));
    EXPECT_EQ(fake.starts, 1) << "the updater starts with its manager";
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // On screen first: a sheet asked for before that waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetHost host(&window);
    auto* view = new UpdatesView(updates);
    host.present(QStringLiteral("updates"), view, {});
    EXPECT_EQ(view->width(), 490);

    QCheckBox* checks = view->automaticChecksToggle();
    QCheckBox* downloads = view->automaticDownloadsToggle();
    EXPECT_TRUE(checks->isChecked());
    EXPECT_TRUE(downloads->isChecked());
    EXPECT_TRUE(downloads->isEnabled());

    QTest::mouseClick(checks, Qt::LeftButton);
    EXPECT_FALSE(fake.checks) << "written straight to the updater";
    EXPECT_FALSE(downloads->isEnabled());
    EXPECT_TRUE(downloads->isChecked()) << "disabled, with its value kept";
    EXPECT_TRUE(fake.downloads);

    QTest::mouseClick(checks, Qt::LeftButton);
    EXPECT_TRUE(downloads->isEnabled());
    EXPECT_TRUE(downloads->isChecked());
    QTest::mouseClick(downloads, Qt::LeftButton);
    EXPECT_FALSE(fake.downloads);

    // The toggles show the updater's values, whatever changed them.
    fake.checks = false;
    updates.setAutomaticallyDownloadsUpdates(true);
    EXPECT_FALSE(checks->isChecked());
    EXPECT_TRUE(downloads->isChecked());
    EXPECT_FALSE(downloads->isEnabled());
}

TEST(UpdatesView, CheckNowAsksOncePerPressAndTheSheetStays) {
    auto updater = std::make_unique<FakeUpdater>();
    FakeUpdater& fake = *updater;
    UpdateManager updates(std::move(updater));
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // On screen first: a sheet asked for before that waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetHost host(&window);
    auto* view = new UpdatesView(updates);
    int doneRequests = 0;
    QObject::connect(view, &UpdatesView::dismissRequested, [&] { ++doneRequests; });
    host.present(QStringLiteral("updates"), view, {});

    // Filled as the main action, yet Return starts no check: the sheet opens on Done, and Return
    // where no button holds the focus presses nothing.
    EXPECT_TRUE(ProminentButton::tint(view->checkNowButton()).has_value());
    EXPECT_FALSE(view->checkNowButton()->isDefault());
    EXPECT_FALSE(view->doneButton()->isDefault());
    QDialog* sheet = host.sheet(QStringLiteral("updates"));
    ASSERT_NE(sheet, nullptr);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view->doneButton(); }));
    QTest::keyClick(sheet, Qt::Key_Enter);
    EXPECT_EQ(fake.userChecks, 0);
    EXPECT_EQ(doneRequests, 0);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fake.userChecks, 0);
    EXPECT_EQ(doneRequests, 1);
    QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
    QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
    EXPECT_EQ(fake.userChecks, 2);
    EXPECT_TRUE(host.isPresented(QStringLiteral("updates")));
    EXPECT_EQ(doneRequests, 1);
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_EQ(doneRequests, 2);
    EXPECT_EQ(view->findChild<Paragraph*>(QStringLiteral("packageManagerNote")), nullptr);
}

TEST(UpdatesView, VersionLineSaysUnknownForAMissingValue) {
    struct Row {
        std::optional<std::string> version;
        std::optional<std::string> build;
        QString line;
    };
    const Row rows[] = {
        {"1.2.3", "45", QStringLiteral(u"Tavrik 1.2.3 \u00B7 Build 45")},
        {std::nullopt, "45", QStringLiteral(u"Tavrik Unknown \u00B7 Build 45")},
        {"1.2.3", std::nullopt, QStringLiteral(u"Tavrik 1.2.3 \u00B7 Build Unknown")},
    };
    for (const Row& row : rows) {
        BundleInfo info;
        info.shortVersion = row.version;
        info.buildVersion = row.build;
        UpdateManager updates(std::make_unique<FakeUpdater>(), info);
        UpdatesView view(updates);
        EXPECT_EQ(view.versionLine()->text(), row.line);
    }
}

TEST(UpdatesView, APackageManagerBuildSaysTheSettingsOnlyRecordTheChoice) {
    auto updater = std::make_unique<FakeUpdater>();
    updater->packageManager = true;
    UpdateManager updates(std::move(updater));
    UpdatesView view(updates);
    EXPECT_NE(view.findChild<Paragraph*>(QStringLiteral("packageManagerNote")), nullptr);
}

// No build downloads updates by itself: right under the download toggle, each build says what
// the setting does there, also while the toggle is disabled.
TEST(UpdatesView, UnderTheDownloadToggleEachBuildSaysWhatItDoes) {
    for (const bool packageManager : {false, true}) {
        auto updater = std::make_unique<FakeUpdater>();
        updater->packageManager = packageManager;
        updater->checks = false;
        UpdateManager updates(std::move(updater));
        QWidget window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SheetHost host(&window);
        auto* view = new UpdatesView(updates);
        host.present(QStringLiteral("updates"), view, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.isShown(QStringLiteral("updates")); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.sheet(QStringLiteral("updates"))));

        Paragraph* note = view->downloadsNote();
        QCheckBox* toggle = view->automaticDownloadsToggle();
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible()) << packageManager;
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        EXPECT_TRUE(note->text().endsWith(QStringLiteral("This setting only keeps your choice."))) << packageManager;
        EXPECT_EQ(note->text().contains(QStringLiteral("package manager")), packageManager);
        EXPECT_EQ(note->text().contains(QStringLiteral("never downloads or installs")), !packageManager);
        const QRect toggleArea(toggle->mapTo(view, QPoint(0, 0)), toggle->size());
        const QRect noteArea(note->mapTo(view, QPoint(0, 0)), note->size());
        EXPECT_GE(noteArea.top(), toggleArea.bottom()) << packageManager;
        EXPECT_LE(noteArea.top() - toggleArea.bottom(), 20) << "right under the toggle";
        EXPECT_LE(noteArea.left(), toggleArea.left() + 1);
        EXPECT_TRUE(view->rect().contains(noteArea)) << packageManager;
        EXPECT_GE(note->height(), 2 * note->fontMetrics().lineSpacing()) << "wrapped, not cut";
    }
}

// --- The updater

TEST(FeedUpdaterController, AUserCheckTellsWhatTheFeedSays) {
    struct Row {
        const char* name;
        std::function<TestHttpsServer::Reply()> reply;
        QString told;
    };
    const Row rows[] = {
        {"newer", [] { return feed("1.3.0"); },
         QStringLiteral("available 1.3.0 over 1.2.3 at https://tavrik.example/releases")},
        {"same", [] { return feed("1.2.3"); }, QStringLiteral("up to date 1.2.3")},
        {"older", [] { return feed("1.1.9"); }, QStringLiteral("up to date 1.2.3")},
        {"malformed", [] { return TestHttpsServer::Reply::with(200, R"({"version":"1.3.0")"); },
         QStringLiteral("failed: ") + QString::fromLatin1(FeedUpdaterController::kMalformedFeed)},
        {"not found", [] { return TestHttpsServer::Reply::with(404, "<html>Not Found</html>", "text/html"); },
         QStringLiteral("failed: The update server answered with status 404.")},
        {"time-out", [] { return TestHttpsServer::Reply::silence(); },
         QStringLiteral("failed: ") + QString::fromLatin1(HttpsClient::kTimedOut)},
    };
    for (const Row& row : rows) {
        TestHttpsServer server;
        server.answer = [&](const TestHttpsServer::Request&) { return row.reply(); };
        Updater updater(server.address(QStringLiteral("/feed.json")), 500ms);
        updater.controller->startUpdater();
        updater.controller->checkForUpdates();
        ASSERT_TRUE(updater.waitForCheck()) << row.name;
        EXPECT_EQ(updater.told, (std::vector<QString>{QStringLiteral("checking"), row.told})) << row.name;
        ASSERT_EQ(server.requests.size(), 1u) << row.name;
        EXPECT_EQ(server.requests[0].method, "GET");
        EXPECT_EQ(server.requests[0].path, "/feed.json");
    }
}

TEST(FeedUpdaterController, WithoutAFeedACheckPointsToThePackageManager) {
    Updater updater(std::nullopt);
    updater.controller->startUpdater();
    updater.controller->windowDidAppear();
    updater.controller->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater.controller->automaticallyChecksForUpdates()) << "the choice is kept";
    EXPECT_TRUE(updater.settings.value(FeedUpdaterController::kAutomaticallyChecksKey).toBool());
    EXPECT_FALSE(updater.controller->nextAutomaticCheck());
    updater.controller->checkForUpdates();
    EXPECT_EQ(updater.told, std::vector<QString>{QStringLiteral("package manager")});
    EXPECT_FALSE(updater.controller->isChecking());
    EXPECT_TRUE(updater.controller->updatesComeFromPackageManager());
}

// Automatic checks: off until the user turns them on, never before the window shows, at most
// once a day, and heard of only when there is a newer release.
TEST(FeedUpdaterController, AutomaticChecksRunDailyAfterTheWindowShowsAndSpeakOnlyOfNewReleases) {
    TestHttpsServer server;
    const char* latest = "1.2.3";
    server.answer = [&](const TestHttpsServer::Request&) { return feed(latest); };
    Updater updater(server.address());
    EXPECT_FALSE(updater.controller->automaticallyChecksForUpdates());
    updater.controller->setAutomaticallyChecksForUpdates(true);
    updater.controller->startUpdater();
    EXPECT_FALSE(updater.controller->isChecking()) << "not before the window is on screen";

    updater.controller->windowDidAppear();
    ASSERT_TRUE(updater.controller->isChecking());
    ASSERT_TRUE(updater.waitForCheck());
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_TRUE(updater.told.empty()) << "an automatic check is quiet about being up to date";
    EXPECT_EQ(updater.controller->nextAutomaticCheck(), std::chrono::ceil<std::chrono::milliseconds>(updater.now) + 24h);

    updater.now += 23h;
    updater.controller->windowDidAppear();
    EXPECT_FALSE(updater.controller->isChecking()) << "once a day";

    updater.now += 1h;
    latest = "1.4";
    updater.controller->windowDidAppear();
    ASSERT_TRUE(updater.waitForCheck());
    EXPECT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(updater.told,
              std::vector<QString>{QStringLiteral("available 1.4 over 1.2.3 at https://tavrik.example/releases")});

    updater.now += 48h;
    updater.controller->setAutomaticallyChecksForUpdates(false);
    updater.controller->windowDidAppear();
    EXPECT_FALSE(updater.controller->isChecking());
    EXPECT_FALSE(updater.controller->nextAutomaticCheck());
    EXPECT_EQ(server.requests.size(), 2u);
}

TEST(FeedUpdaterController, CancellingAUserCheckEndsItQuietly) {
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) { return TestHttpsServer::Reply::silence(); };
    Updater updater(server.address());
    updater.controller->startUpdater();
    updater.controller->checkForUpdates();
    updater.controller->checkForUpdates();  // a second request waits for the same check
    ASSERT_TRUE(updater.controller->isChecking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10'000));
    updater.prompts->cancel_();
    EXPECT_FALSE(updater.controller->isChecking());
    EXPECT_TRUE(QTest::qWaitFor([&] { return updater.told.size() >= 3; }, 10'000));
    EXPECT_EQ(updater.told, (std::vector<QString>{QStringLiteral("checking"), QStringLiteral("checking"),
                                                  QStringLiteral("hide checking")}));
    EXPECT_EQ(server.requests.size(), 1u);
}

// What the user sees in a build with a feed: a message while the check runs, then the answer;
// the release page opens only from its button.
TEST(MessageBoxUpdatePrompts, ACheckShowsProgressThenTheNewRelease) {
    TestHttpsServer server;
    server.answer = [](const TestHttpsServer::Request&) { return feed("2.0"); };
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<QUrl> opened;
    auto prompts = std::make_unique<MessageBoxUpdatePrompts>([&] { return &SheetHost::over(&window); },
                                                             [&](const QUrl& url) { opened.push_back(url); });
    MessageBoxUpdatePrompts& shown = *prompts;
    MemorySettingsStore settings;
    FeedUpdaterController::Services services;
    services.settings = &settings;
    services.feedURL = server.address();
    services.installedVersion = QStringLiteral("1.2.3");
    services.tls = TestHttpsServer::clientTls();
    FeedUpdaterController controller(std::move(services), std::move(prompts));
    controller.startUpdater();

    controller.checkForUpdates();
    ASSERT_TRUE(shown.currentMessage());
    EXPECT_TRUE(shown.currentMessage()->isVisible());
    // A sheet of the window, which its host holds: not a window the toolkit holds the others for.
    EXPECT_EQ(shown.currentMessage()->windowType(), Qt::Sheet);
    EXPECT_EQ(shown.currentMessage()->windowModality(), Qt::NonModal);
    EXPECT_TRUE(SheetHost::over(&window).isShown(QStringLiteral("softwareUpdate")));
    EXPECT_EQ(shown.currentMessage()->text(), QStringLiteral(u"Checking for updates\u2026"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 10'000));
    QMessageBox* box = shown.currentMessage();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Tavrik 2.0 is available."));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(opened.empty()) << "nothing opens by itself";
    auto* open = box->findChild<QPushButton*>(QStringLiteral("openReleasePage"));
    ASSERT_TRUE(open);
    EXPECT_EQ(box->defaultButton(), open);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://tavrik.example/releases"))});
}

TEST(MessageBoxUpdatePrompts, AFailureIsShownAsPlainText) {
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MessageBoxUpdatePrompts prompts([&] { return &SheetHost::over(&window); });
    prompts.showCheckFailed(QStringLiteral("<b>TLS</b> handshake failed"));
    QMessageBox* box = prompts.currentMessage();
    ASSERT_TRUE(box);
    auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    EXPECT_EQ(detail->text(), QStringLiteral("<b>TLS</b> handshake failed"));
}
