#include <gtest/gtest.h>

#include "Platform/DisplayText.h"

#include "App/AppMenus.h"
#include "App/AppServices.h"
#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "DiskMap/DiskMapModelTestSupport.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "MenuBar/MenuBarExtra.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/FileManagerHandOff.h"
#include "Support/CrashReportView.h"
#include "Support/TempDir.h"
#include "Support/UpdatesView.h"
#include "ToolWindows/ToolWindow.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetHost.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tavrik::test;

namespace {

class FakeTrayIcon final : public TrayIcon {
public:
    void setVisible(bool value) override { visible = value; }
    bool isVisible() const override { return visible; }
    QRect geometry() const override { return {}; }
    bool visible = false;
};

class CountingUpdater final : public UpdaterController {
public:
    explicit CountingUpdater(int* checks) : checks_(checks) {}
    void startUpdater() override {}
    bool automaticallyChecksForUpdates() const override { return false; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    void checkForUpdates() override { ++*checks_; }

private:
    int* checks_;
};

// The application over a real disk map model whose scans, folder panel and session readings are
// the stand-ins of the disk map model's tests.
class TavrikAppTest : public DiskMapModelTest {
protected:
    // Home and data folders of the test's own for the process-wide stores the application reaches.
    static void SetUpTestSuite() {
        static TempDir processHome;
        ::setenv("HOME", processHome.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", processHome.mkdirs("data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", processHome.mkdirs("state").c_str(), 1);
    }

    TavrikAppTest() {
        // A scan gives a stand-in map of its folder, at once or once `scanGate` opens.
        scanStandIn = [this](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                             const DiskScanner::PartialCallback&) {
            if (const std::shared_ptr<Gate> gate = scanGate) gate->wait();
            return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
        };
        // Every reading of the session: the generation the map was made at, counted.
        flushedGeneration = [this](const std::string&) -> std::optional<uint64_t> {
            ++sessionReadings;
            return 1;
        };
    }

    // A crash report of the last hour in the reports folder.
    void writeCrashReport(const std::string& name) {
        const std::string path = crashReports.writeFile(name, std::string(120, 'r'));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch() - std::chrono::minutes(5))
                                 .count();
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // A folder that exists (a scan of it starts) and one that does not (a scan is refused).
    std::string folder(const std::string& name) { return temp.mkdirs("folders/" + name); }
    std::string missing(const std::string& name) { return temp / ("gone/" + name); }
    static QString unavailable(const std::string& path) {
        return QStringLiteral("This folder is no longer available: ") + DisplayText::name(path);
    }
    // What `beginScan` answers once the model settled the request (its folder is read off the
    // main thread).
    std::optional<QString> begunScan(TavrikApp& app, const std::string& path) {
        std::optional<std::optional<QString>> answer;
        app.beginScan(path, [&answer](std::optional<QString> refusal) { answer = std::move(refusal); });
        EXPECT_TRUE(eventually([&] { return answer.has_value(); })) << path;
        return answer.value_or(QStringLiteral("no answer"));
    }

    // The scan asked for last has settled and finished (its folder is read off the main thread).
    bool scanFinished(TavrikApp& app) {
        return eventually([&] {
            return !app.model().isStartingScan() && !app.model().scanActivity().isScanning && app.model().map().snapshot;
        });
    }

    std::unique_ptr<TavrikApp> launch(std::vector<std::string> launchArguments = {"Tavrik"}) {
        arguments = launchArguments;
        TavrikApp::Environment environment;
        environment.settings = &settings;
        environment.commandLine = CommandLineFolder::asked(launchArguments, temp.path());
        environment.makeModel = [this] { return std::make_unique<DiskMapModel>(services()); };
        if (!standardUpdater) {
            environment.makeUpdaterController = [this] {
                return std::make_unique<CountingUpdater>(&updateChecks);
            };
        }
        CrashReportManager::Services crashReportServices;
        crashReportServices.reportsFolder = crashReports.path();
        crashReportServices.fileManager = &files;
        crashReportServices.serviceBaseURL = crashReportService;
        environment.crashReportServices = std::move(crashReportServices);
        environment.onboarding = onboarding;
        environment.tray.isTrayAvailable = [this] { return trayAvailable; };
        environment.tray.makeIcon = [this](MenuBarExtra&, QMenu*) {
            ++iconsMade;
            return std::make_unique<FakeTrayIcon>();
        };
        return std::make_unique<TavrikApp>(std::move(environment));
    }

    bool trayAvailable = true;
    int iconsMade = 0;
    int updateChecks = 0;
    bool standardUpdater = false;  // this build's updater instead of a counting one
    TempDir crashReports;
    std::optional<QString> crashReportService;
    RecordingFileManager files;
    std::optional<OnboardingServices> onboarding;  // none: the system's
    std::shared_ptr<Gate> scanGate;                // none: scans finish at once
    std::atomic<int> sessionReadings{0};
};

// The item's title as it reads, without its Alt+letter's marker.
QString actionText(TavrikApp& app, MenuCommand command) {
    const QString text = app.menus().action(command)->text();
    QString read;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('&') && at + 1 < text.size()) ++at;
        read += text[at];
    }
    return read;
}
bool actionEnabled(TavrikApp& app, MenuCommand command) {
    return app.menus().action(command)->isEnabled();
}

// The window's minimum for a content minimum of `content`: the menu bar above it, and no more
// than the room on screen.
QSize withMenuBar(TavrikApp& app, QSize content) {
    const QWidget* bar = app.mainWindow().menuWidget();
    EXPECT_NE(bar, nullptr);
    const int barHeight = bar ? bar->sizeHint().height() : 0;
    EXPECT_GT(barHeight, 0);
    return ScreenFit::within(content + QSize(0, barHeight), ScreenFit::room(&app.mainWindow()));
}

}  // namespace

TEST_F(TavrikAppTest, FirstRunShowsTheGuideUntilAScanStarts) {
    settings.setValue(TavrikApp::kOnboardingStepKey, 2);
    auto app = launch();
    EXPECT_TRUE(app->isOnboarding());
    EXPECT_EQ(app->mainWindow().objectName(), "main");
    // 1400 by 850 where the screen has room, else the room there is.
    const QSize room = ScreenFit::room(&app->mainWindow());
    EXPECT_EQ(app->mainWindow().size(), QSize(1400, 850).boundedTo(room)) << room.width() << "x" << room.height();
    EXPECT_EQ(app->mainWindow().minimumSize(), withMenuBar(*app, QSize(1100, 720)));
    EXPECT_FALSE(actionEnabled(*app, MenuCommand::scanStartupDisk));

    scanGate = makeGate();
    EXPECT_EQ(begunScan(*app, folder("data")), std::nullopt);
    EXPECT_TRUE(app->didCompleteOnboarding());
    EXPECT_FALSE(settings.contains(TavrikApp::kOnboardingStepKey));
    EXPECT_FALSE(app->isOnboarding());
    EXPECT_EQ(app->mainWindow().minimumSize(), withMenuBar(*app, QSize(1100, 660)));
    EXPECT_FALSE(actionEnabled(*app, MenuCommand::scanStartupDisk)) << "while its scan runs";
    scanGate->open();
    ASSERT_TRUE(scanFinished(*app));
    EXPECT_TRUE(actionEnabled(*app, MenuCommand::scanStartupDisk));
}

TEST_F(TavrikAppTest, TheGuideFillsTheFirstRunWindowUntilItsScanStarts) {
    settings.setValue(TavrikApp::kOnboardingStepKey, 3);
    auto app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    QPointer<OnboardingView> guide = qobject_cast<OnboardingView*>(app->mainWindow().centralWidget());
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->model().flow().page, OnboardingPage::review);
    EXPECT_EQ(guide->header()->closeButton(), nullptr);

    // A refusal keeps the guide, with the model's message.
    guide->model().startScan(missing("data"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide->model().alert().scanError.has_value(); }));
    EXPECT_EQ(guide->model().alert().scanError, unavailable(missing("data")));
    EXPECT_TRUE(app->isOnboarding());

    guide->model().startScan(folder("data"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->isOnboarding(); }));
    EXPECT_NE(app->mainWindow().centralWidget(), guide.data());
    EXPECT_FALSE(settings.contains(TavrikApp::kOnboardingStepKey));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guide.isNull());
}

TEST_F(TavrikAppTest, ChooseFolderFromTheMenuOnTheFirstRunStartsTheGuidesScan) {
    int choices = 0;
    onboarding = AppServices(settings, {}).onboarding();
    onboarding->chooseFolder = [&choices, chosen = folder("data")]() -> std::optional<std::string> {
        ++choices;
        return chosen;
    };
    settings.setValue(TavrikApp::kOnboardingStepKey, 1);
    auto app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    ASSERT_TRUE(app->isOnboarding());
    ASSERT_TRUE(actionEnabled(*app, MenuCommand::chooseFolder));

    app->menus().action(MenuCommand::chooseFolder)->trigger();
    EXPECT_EQ(choices, 1);
    EXPECT_TRUE(chooser->requests.empty());  // the guide's chooser, not the map's
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->isOnboarding(); }));
    EXPECT_EQ(app->model().map().selectedURL, folder("data"));
    EXPECT_TRUE(app->didCompleteOnboarding());
}

// The guide's folder panel runs an event loop of its own. A folder handed over by another launch
// meanwhile starts its scan and completes onboarding, but the guide, whose code goes on once the
// panel returns, stays the window's content until then; the folder chosen in the panel is
// scanned after it, as the user's last choice, and only then does the main window come.
TEST_F(TavrikAppTest, AFolderHandedOverWhileTheGuidesPanelIsOpenLeavesTheGuideUntilThePanelReturns) {
    const std::string forwarded = folder("forwarded");
    const std::string chosen = folder("chosen");
    std::unique_ptr<TavrikApp> app;
    QPointer<OnboardingView> guide;
    bool guideStayedThroughThePanel = false;
    onboarding = AppServices(settings, {}).onboarding();
    onboarding->chooseFolder = [&]() -> std::optional<std::string> {
        QEventLoop panel;
        QTimer::singleShot(0, &panel, [&] { app->openHandedOver(CommandLineFolder::atPath(forwarded)); });
        // The handed-over scan starts once its folder was read off the main thread. The quit is
        // posted after whatever that start posted (a deferred deletion, say), so the panel's loop
        // has handled that by the time it ends.
        QTimer started;
        started.callOnTimeout([&] {
            if (!app->didCompleteOnboarding()) return;
            started.stop();
            QMetaObject::invokeMethod(&panel, &QEventLoop::quit, Qt::QueuedConnection);
        });
        started.start(1);
        QTimer::singleShot(10'000, &panel, &QEventLoop::quit);
        panel.exec();
        guideStayedThroughThePanel = guide && app->mainWindow().centralWidget() == guide.data();
        return chosen;
    };
    settings.setValue(TavrikApp::kOnboardingStepKey, 3);
    app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    guide = qobject_cast<OnboardingView*>(app->mainWindow().centralWidget());
    ASSERT_NE(guide, nullptr);

    app->menus().action(MenuCommand::chooseFolder)->trigger();
    EXPECT_TRUE(guideStayedThroughThePanel);
    EXPECT_TRUE(app->didCompleteOnboarding());
    ASSERT_TRUE(scanRequestSettled(app->model()));
    EXPECT_EQ(app->model().map().selectedURL, chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide.isNull(); }));
    EXPECT_NE(qobject_cast<MainWindowView*>(app->mainWindow().centralWidget()), nullptr);
    ASSERT_TRUE(scanFinished(*app));
    EXPECT_EQ(app->model().map().snapshot->root->path, chosen);
}

// What the command line asks that is not a folder is refused the same way at a launch as when
// handed over: behind the first-run guide in the guide's alert (the guide stays), else in the
// main window's notice; nothing is scanned in its place.
TEST_F(TavrikAppTest, ARefusedArgumentIsSaidInTheGuideOrInTheMainWindow) {
    const std::string file = temp.writeFile("photos.zip", "zip");
    const QString isAFile =
        QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(file) + ": it is a file, not a folder.";
    {
        auto app = launch({"Tavrik", file});
        app->show();
        // The path is read off the main thread; the guide comes back once it is found a file.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->isOnboarding(); }));
        auto* guide = qobject_cast<OnboardingView*>(app->mainWindow().centralWidget());
        ASSERT_NE(guide, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return guide->alertBox() && guide->alertBox()->isVisible(); }));
        EXPECT_EQ(guide->alertBox()->informativeText(), isAFile);
        guide->model().dismissScanError();

        // Handed over by a second launch, behind the guide.
        const CommandLineFolder address =
            CommandLineFolder::refused(CommandLineFolder::Refusal::address, "smb://server/share");
        app->openHandedOver(address);
        EXPECT_EQ(guide->model().alert().scanError, address.refusalText());
        EXPECT_TRUE(app->isOnboarding());
    }
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    {
        auto app = launch({"Tavrik", "--scan", file});
        app->show();
        ASSERT_TRUE(scanRequestSettled(app->model()));
        EXPECT_FALSE(app->isOnboarding());
        EXPECT_NE(qobject_cast<MainWindowView*>(app->mainWindow().centralWidget()), nullptr);
        EXPECT_EQ(app->model().notices().scanError, isAFile);
        EXPECT_FALSE(app->model().scanActivity().isRestoringScan);
    }
    settle();
    EXPECT_TRUE(scanned().empty());
}

TEST_F(TavrikAppTest, CommandLineFolderSkipsTheGuideWithoutCompletingIt) {
    auto app = launch({"Tavrik", "--scan", folder("srv")});
    EXPECT_FALSE(app->isOnboarding());
    EXPECT_FALSE(app->didCompleteOnboarding());
    EXPECT_EQ(app->mainWindow().minimumSize(), withMenuBar(*app, QSize(1100, 660)));
}

TEST_F(TavrikAppTest, BeginScanAnswersWhetherTheScanStarted) {
    struct Row {
        const char* name;
        std::string folder;
        std::optional<QString> staleError;
        std::optional<QString> expected;
    };
    const std::vector<Row> rows = {
        {"refused with the model's message", missing("data"), std::nullopt, unavailable(missing("data"))},
        {"started despite an older message", folder("data"), "Old failure.", std::nullopt},
    };
    for (const Row& row : rows) {
        settings.remove(TavrikApp::kDidCompleteOnboardingKey);
        settings.setValue(TavrikApp::kOnboardingStepKey, 3);
        auto app = launch();
        app->model().setScanError(row.staleError);
        EXPECT_EQ(begunScan(*app, row.folder), row.expected) << row.name;
        const bool started = !row.expected;
        EXPECT_EQ(app->didCompleteOnboarding(), started) << row.name;
        EXPECT_EQ(settings.contains(TavrikApp::kOnboardingStepKey), !started) << row.name;
    }
    // A refusal that came without a word still tells the guide something.
    EXPECT_EQ(TavrikApp::scanRefusal(std::nullopt),
              QStringLiteral("Tavrik could not open that folder. Choose another location."));
    EXPECT_EQ(TavrikApp::scanRefusal(QStringLiteral("Busy.")), QStringLiteral("Busy."));
}

TEST_F(TavrikAppTest, WelcomeSheetOpensFromHelpAndClosesWhenItsScanStarts) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    settings.setValue(TavrikApp::kOnboardingStepKey, 1);
    auto app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    SheetHost& sheets = app->mainWindow().sheets();

    app->perform(MenuCommand::showWelcome);
    ASSERT_TRUE(sheets.isPresented("welcome"));
    EXPECT_EQ(sheets.sheet("welcome")->size(), QSize(1100, 720));
    EXPECT_FALSE(actionEnabled(*app, MenuCommand::showWelcome));

    EXPECT_EQ(begunScan(*app, folder("music")), std::nullopt);
    EXPECT_FALSE(app->isShowingWelcome());
    EXPECT_FALSE(sheets.isPresented("welcome"));
    EXPECT_FALSE(settings.contains(TavrikApp::kOnboardingStepKey));

    // Closing the sheet's window clears the flag as well.
    app->perform(MenuCommand::showWelcome);
    ASSERT_TRUE(sheets.isPresented("welcome"));
    sheets.sheet("welcome")->reject();
    EXPECT_FALSE(app->isShowingWelcome());
    EXPECT_TRUE(actionEnabled(*app, MenuCommand::showWelcome));

    // So does the guide's own close button; the remembered page stays untouched throughout.
    settings.setValue(TavrikApp::kOnboardingStepKey, 1);
    app->perform(MenuCommand::showWelcome);
    auto* guide = sheets.sheet("welcome")->findChild<OnboardingView*>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->model().flow().page, OnboardingPage::welcome);
    guide->model().goForward();
    ASSERT_NE(guide->header()->closeButton(), nullptr);
    guide->header()->closeButton()->click();
    EXPECT_FALSE(app->isShowingWelcome());
    EXPECT_FALSE(sheets.isPresented("welcome"));
    EXPECT_EQ(settings.value(TavrikApp::kOnboardingStepKey).toInt(), 1);
}

TEST_F(TavrikAppTest, MenuCommandsForwardToTheirOperations) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->model().scan(folder("projects"));
    ASSERT_TRUE(scanFinished(*app));

    app->menus().action(MenuCommand::scanStartupDisk)->trigger();
    ASSERT_TRUE(scanFinished(*app));
    app->menus().action(MenuCommand::scanAgain)->trigger();
    ASSERT_TRUE(scanFinished(*app));
    app->menus().action(MenuCommand::chooseFolder)->trigger();
    EXPECT_EQ(scanned(), (std::vector<std::string>{folder("projects"), "/", "/"}))
        << "Scan Again scans the folder that was mapped at that moment";
    EXPECT_EQ(chooser->requests.size(), 1u);

    app->menus().action(MenuCommand::checkForUpdates)->trigger();
    EXPECT_EQ(updateChecks, 1);

    app->menus().action(MenuCommand::updateSettings)->trigger();
    EXPECT_TRUE(app->isShowingUpdates());
    EXPECT_TRUE(app->mainWindow().sheets().isPresented("updates"));

    app->menus().action(MenuCommand::reviewCrashReport)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->crashReports().isSearching(); }, 10'000));
    EXPECT_EQ(files.openedFolders, std::vector<std::string>{crashReports.path()})
        << "nothing found: the reports folder opens";

    // Titles and rules follow the model as it publishes.
    scanGate = makeGate();
    app->model().scan(folder("projects"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->model().scanActivity().isScanning; }));
    EXPECT_FALSE(actionEnabled(*app, MenuCommand::scanAgain));
    EXPECT_FALSE(actionEnabled(*app, MenuCommand::duplicateFinder));
    EXPECT_TRUE(actionEnabled(*app, MenuCommand::aiStorage));
    EXPECT_EQ(actionText(*app, MenuCommand::saveSummary), "Save Scan Progress…");
    EXPECT_EQ(actionText(*app, MenuCommand::aiStorage), "AI Cache & Logs");
    EXPECT_EQ(app->menus().action(MenuCommand::aiStorage)->text(), "&AI Cache && Logs");
    const qint64 generation = app->model().map().scanGeneration;
    app->perform(MenuCommand::scanStartupDisk);
    EXPECT_EQ(app->model().map().scanGeneration, generation) << "a disabled command does nothing";
}

TEST_F(TavrikAppTest, ToolsMenuRequestsTheToolBeforeTheWindowOpens) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    std::vector<bool> windowVisibleWhenRequested;
    QObject::connect(&app->toolNavigation(), &ToolNavigation::pendingToolChanged, [&] {
        if (app->toolNavigation().pendingTool())
            windowVisibleWhenRequested.push_back(app->mainWindow().isVisible());
    });
    app->menus().action(MenuCommand::spaceTracker)->trigger();
    EXPECT_EQ(windowVisibleWhenRequested, (std::vector<bool>{false}));
    EXPECT_TRUE(app->mainWindow().isVisible());
    // The main window takes the request and clears it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->toolNavigation().pendingTool().has_value(); }, 5000));
    EXPECT_TRUE(app->mainWindow().sheets().isPresented("tool"));
}

TEST_F(TavrikAppTest, CrashReportSearchRunsOncePerProcessAndItsSheetFollowsTheReport) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    writeCrashReport("Tavrik-1.crash");
    auto app = launch();
    SheetHost& sheets = app->mainWindow().sheets();
    EXPECT_FALSE(sheets.isPresented("crashReport")) << "nothing is searched before the window shows";
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    EXPECT_FALSE(sheets.isPresented("crashReport")) << "nothing is searched before the window is on screen";
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isShown("crashReport"); }, 10'000));
    EXPECT_TRUE(app->mainWindow().windowHandle()->isExposed());
    EXPECT_TRUE(sheets.sheet("crashReport")->findChild<CrashReportView*>());

    // Closed without "Not now": the review ends, and a later showing searches no more.
    sheets.sheet("crashReport")->reject();
    EXPECT_FALSE(app->crashReports().pendingReport().has_value());
    app->mainWindow().hide();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    EXPECT_FALSE(app->crashReports().isSearching());
    EXPECT_FALSE(sheets.isPresented("crashReport"));

    app->perform(MenuCommand::reviewCrashReport);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isPresented("crashReport"); }, 10'000));
    app->crashReports().dismiss();
    EXPECT_FALSE(sheets.isPresented("crashReport"));
    EXPECT_TRUE(files.openedFolders.empty());
}

// The crash report comes up as the application starts, and leaves the window's menus live over
// it: the File menu opens from its title, and Ctrl+Q typed in the sheet (its editor holding the
// keyboard) quits, the window and the sheet closing as the application ends.
TEST_F(TavrikAppTest, TheMenusAndCtrlQAnswerWhileTheCrashReportIsUp) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    writeCrashReport("Tavrik-1.crash");
    auto app = launch();
    app->show();
    ShellWindow& window = app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetHost& sheets = window.sheets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isShown("crashReport"); }, 10'000));
    QPointer<QDialog> sheet = sheets.sheet("crashReport");
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));

    // A click on "File", as the window gets it.
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->actions().front()->menu();
    const QPoint title = bar->mapTo(&window, bar->actionGeometry(bar->actions().front()).center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000));
    file->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }));

    // Last: the test's own application runs, and Ctrl+Q ends its run (a quit closes every window
    // first, and is called off by one that refuses).
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto* view = sheet->findChild<CrashReportView*>();
    ASSERT_NE(view, nullptr);
    view->editor()->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier); });
    // A quit called off leaves the run going: it is ended as failed.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

// Ctrl+Q and File › Quit quit over every sheet and message: the guide, a tool window, a tool's own
// sheet over it that refuses the user's close while its work must not be left (a quit closes it
// all the same), the update check's message over the window and over Update Settings, and a
// message over a tool window. Ctrl+Q is typed wherever the keyboard is; the File menu opens from
// its title with the pointer, as the window system delivers the clicks, and offers nothing but
// Quit while a sheet holds the whole window.
TEST_F(TavrikAppTest, QuitFromTheKeysOrTheFileMenuWorksOverEverySheetAndToolWindow) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    standardUpdater = true;
    const auto shown = [](TavrikApp& app, const char* key) -> QDialog* {
        SheetHost& sheets = app.mainWindow().sheets();
        if (!QTest::qWaitFor([&] { return sheets.isShown(key); }, 10'000)) return nullptr;
        return sheets.sheet(key);
    };
    struct Case {
        const char* name;
        std::function<QDialog*(TavrikApp&)> open;
    };
    // Runs `command`; the sheet `key` it puts up over the main window.
    const auto after = [&](MenuCommand command, const char* key) {
        return [&shown, command, key](TavrikApp& app) {
            app.perform(command);
            return shown(app, key);
        };
    };
    // The message `key` that `ask` puts up over the sheet `underKey` that `command` put up.
    const auto messageOver = [&](MenuCommand command, const char* underKey,
                                 std::function<void(TavrikApp&)> ask, const char* key) {
        return [&shown, command, underKey, ask, key](TavrikApp& app) -> QDialog* {
            app.perform(command);
            QDialog* under = shown(app, underKey);
            if (!under) return nullptr;
            ask(app);
            SheetHost& over = SheetHost::over(under);
            if (!QTest::qWaitFor([&] { return over.isShown(key); }, 10'000)) return nullptr;
            return over.sheet(key);
        };
    };
    const Case cases[] = {
        {"the welcome guide", after(MenuCommand::showWelcome, "welcome")},
        {"a tool window", after(MenuCommand::spaceTracker, "tool")},
        {"a tool's own sheet that may not be closed now",
         [&](TavrikApp& app) -> QDialog* {
             app.perform(MenuCommand::devCleanup);
             QDialog* tool = shown(app, "tool");
             auto* window = tool ? tool->findChild<ToolWindow*>() : nullptr;
             if (!window) return nullptr;
             SheetHost& own = window->sheets();
             own.present("confirmation", new QPushButton(QStringLiteral("Move to Trash")), {}, std::nullopt,
                         [] { return false; });
             if (!QTest::qWaitFor([&] { return own.isShown("confirmation"); }, 10'000)) return nullptr;
             return own.sheet("confirmation");
         }},
        {"the update check's message", after(MenuCommand::checkForUpdates, "softwareUpdate")},
        {"the update check's message over Update Settings",
         messageOver(
             MenuCommand::updateSettings, "updates",
             [](TavrikApp& app) { app.perform(MenuCommand::checkForUpdates); }, "softwareUpdate")},
        {"a message over a tool window",
         messageOver(
             MenuCommand::spaceTracker, "tool",
             [](TavrikApp& app) { app.showNoFileManager("/data/Downloads"); }, "noFileManager")},
    };
    const auto click = [](QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    };
    struct Way {
        const char* name;
        std::function<void(TavrikApp&, QDialog*)> quit;
    };
    const Way ways[] = {
        {"Ctrl+Q",
         [](TavrikApp&, QDialog* sheet) {
             QWidget* focused = QApplication::focusWidget();
             QTest::keyClick(focused ? focused : sheet, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"File, Quit",
         [&](TavrikApp& app, QDialog*) {
             QMenuBar* bar = app.mainWindow().menuBar();
             QAction* fileTitle = bar->actions().front();
             click(bar, bar->actionGeometry(fileTitle).center());
             QMenu* file = fileTitle->menu();
             if (!QTest::qWaitFor([&] { return file->isVisible(); }, 5000)) {
                 ADD_FAILURE() << "the File menu does not open over the sheet";
                 return;
             }
             // Over Update Settings (and what stands on it) the menus all act, on its subject.
             if (app.mainWindow().sheets().holdsWholeWindow()) {
                 EXPECT_FALSE(actionEnabled(app, MenuCommand::scanAgain))
                     << "nothing but Quit acts over the sheet";
                 EXPECT_FALSE(actionEnabled(app, MenuCommand::chooseFolder));
             }
             QAction* quit = app.menus().action(MenuCommand::quit);
             EXPECT_TRUE(quit->isEnabled());
             click(file, file->actionGeometry(quit).center());
         }},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            auto app = launch();
            app->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
            QPointer<QDialog> sheet = c.open(*app);
            ASSERT_NE(sheet, nullptr);
            sheet->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            // The activations the opening asked for (the window, then its sheet) are all taken
            // before the clicks: one taken while the menu is open would close it.
            QCoreApplication::processEvents();

            // The test's own application runs, and the quit ends the run; a quit that did nothing
            // or was called off leaves it going, and it is ended as failed.
            QTimer quit;
            quit.setSingleShot(true);
            QObject::connect(&quit, &QTimer::timeout, [&] { way.quit(*app, sheet.data()); });
            QTimer giveUp;
            giveUp.setSingleShot(true);
            QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            quit.start(0);
            giveUp.start(10'000);
            EXPECT_EQ(QApplication::exec(), 0);
            EXPECT_FALSE(app->mainWindow().isVisible());
            EXPECT_TRUE(!sheet || !sheet->isVisible());
        }
    }
}

// Once the report is on its way, the sheet stays until the answer: neither its window's close
// button nor Escape ends it.
TEST_F(TavrikAppTest, TheCrashReportSheetCannotBeClosedWhileItSends) {
    QTcpServer silent;  // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    crashReportService = QStringLiteral("https://127.0.0.1:") + QString::number(silent.serverPort());
    writeCrashReport("Tavrik-1.crash");
    auto app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    SheetHost& sheets = app->mainWindow().sheets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.isShown("crashReport"); }, 10'000));
    QDialog* dialog = sheets.sheet("crashReport");

    app->crashReports().send(QStringLiteral("report"));
    ASSERT_TRUE(app->crashReports().isSending());
    dialog->close();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(sheets.isPresented("crashReport"));
    EXPECT_TRUE(app->crashReports().pendingReport().has_value());

    // Once the submission ends (here: the server goes away), the user may close it again.
    silent.close();
    for (QTcpSocket* connection : silent.findChildren<QTcpSocket*>()) connection->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->crashReports().isSending(); }, 10'000));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(sheets.isPresented("crashReport"));
    EXPECT_FALSE(app->crashReports().pendingReport().has_value());
}

// This build has no update feed: the check says, over the window, where updates come from.
TEST_F(TavrikAppTest, CheckForUpdatesAnswersVisiblyAndTheSettingsSheetClosesWithDone) {
    standardUpdater = true;
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    app->menus().action(MenuCommand::checkForUpdates)->trigger();
    auto* message = app->mainWindow().findChild<QMessageBox*>();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->windowType(), Qt::Sheet)
        << "a sheet of the window, not a modal window of the toolkit's";
    EXPECT_TRUE(app->mainWindow().sheets().isShown(QStringLiteral("softwareUpdate")));
    EXPECT_TRUE(message->text().contains(QStringLiteral("package manager")));
    message->close();

    app->perform(MenuCommand::updateSettings);
    SheetHost& sheets = app->mainWindow().sheets();
    ASSERT_TRUE(sheets.isPresented("updates"));
    auto* view = sheets.sheet("updates")->findChild<UpdatesView*>();
    ASSERT_TRUE(view);
    // From the open sheet the answer comes over the sheet.
    QTest::mouseClick(view->checkNowButton(), Qt::LeftButton);
    auto* overSheet = sheets.sheet("updates")->findChild<QMessageBox*>();
    ASSERT_TRUE(overSheet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overSheet->isVisible(); })) << "once the sheet is on screen";
    overSheet->close();
    QTest::mouseClick(view->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(app->isShowingUpdates());
    EXPECT_FALSE(sheets.isPresented("updates"));
}

// Update Settings holds the window's content, not its menus: Help › Check for Updates…, chosen with
// the pointer while the sheet is up, runs the check, and its answer comes over the sheet. The rest
// of the window still takes no input.
TEST_F(TavrikAppTest, CheckForUpdatesFromTheMenuWorksWhileUpdateSettingsIsOpen) {
    standardUpdater = true;
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->show();
    ShellWindow& window = app->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    app->perform(MenuCommand::updateSettings);
    SheetHost& sheets = window.sheets();
    QDialog* sheet = sheets.sheet("updates");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    // Help, then its first item, with the pointer, as the window system delivers it (so a window
    // blocked by a modal sheet would not see the clicks).
    const auto click = [](QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    };
    QMenuBar* bar = window.menuBar();
    QAction* help = nullptr;
    for (QAction* each : bar->actions()) {
        if (each->menu() && each->menu()->objectName() == QStringLiteral("Help")) help = each;
    }
    ASSERT_TRUE(help);
    click(bar, bar->actionGeometry(help).center());
    QMenu* menu = help->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "the menu opens over the sheet";
    QAction* check = app->menus().action(MenuCommand::checkForUpdates);
    click(menu, menu->actionGeometry(check).center());

    QMessageBox* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (message = sheet->findChild<QMessageBox*>()) != nullptr; }, 5000))
        << "the check answers over the open sheet";
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("package manager")));
    EXPECT_TRUE(sheets.isShown("updates"));
    message->close();

    // The window's content and its close button stay held while the sheet is up: a click on the
    // List switch and Space on it, as the window system delivers them, assistive technology's
    // press of a tool's tile, and the pointer resting on a metric card change nothing there.
    auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    const MainWindowSlices::Layout before = app->mainWindowState()->layout();
    ASSERT_FALSE(before.listMode);
    QAbstractButton* list = view->modeButton(1);
    ASSERT_NE(list, nullptr);
    click(list, list->rect().center());
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.windowHandle(), Qt::Key_Space);
    QAbstractButton* tile = nullptr;
    for (QAbstractButton* each : view->sidebar()->findChildren<QAbstractButton*>())
        if (each->accessibleName() == QStringLiteral("Space Tracker")) tile = each;
    ASSERT_NE(tile, nullptr);
    QAccessibleInterface* pressed = QAccessible::queryAccessibleInterface(tile);
    ASSERT_TRUE(pressed && pressed->actionInterface());
    pressed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->isDown(); }));
    MetricCard* card = view->metricCard(0);
    QTest::mouseMove(window.windowHandle(), card->mapTo(&window, card->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->mainWindowState()->layout(), before);
    EXPECT_FALSE(app->mainWindowState()->sheets().activeTool.has_value())
        << "a tool asked for under the sheet";
    EXPECT_FALSE(card->isHovering()) << "the card beneath the sheet lifts under the pointer";
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(sheets.isShown("updates"));
    QTest::mouseClick(sheet->findChild<UpdatesView*>()->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheets.isPresented("updates"));
    EXPECT_TRUE(card->isHovering()) << "the hover is where the pointer rests once the sheet went";
}

TEST_F(TavrikAppTest, ShowingTheWindowChecksWhetherTheMapIsStillCurrent) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch({"Tavrik", "--scan", folder("photos")});
    ASSERT_TRUE(scanFinished(*app));
    settle();
    const int afterScan = sessionReadings;
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(sessionReadings, afterScan) << "nothing is checked before the window shows";
    // Once the window is on screen, and again each time it comes back.
    app->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionReadings > afterScan; }, 5000));
    settle();
    const int afterFirstShowing = sessionReadings;
    app->mainWindow().hide();
    app->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionReadings > afterFirstShowing; }, 5000));
}

TEST_F(TavrikAppTest, MenuBarItemTogglesTheTrayIconAndPersists) {
    auto app = launch();
    EXPECT_TRUE(app->showMenuBarExtra()) << "a first launch shows the extra";
    EXPECT_TRUE(app->menuBarExtra().isIconVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed()) << "the tray keeps the application reachable";

    app->perform(MenuCommand::toggleMenuBarExtra);
    EXPECT_FALSE(app->menuBarExtra().isIconVisible());
    EXPECT_EQ(actionText(*app, MenuCommand::toggleMenuBarExtra), "Show Tray Pimmo");
    EXPECT_EQ(settings.value(TavrikApp::kShowMenuBarExtraKey), QVariant(false));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    app.reset();

    auto relaunched = launch();
    EXPECT_FALSE(relaunched->menuBarExtra().isIconVisible()) << "the choice survives a relaunch";
    relaunched->perform(MenuCommand::toggleMenuBarExtra);
    EXPECT_TRUE(relaunched->menuBarExtra().isIconVisible());
    EXPECT_EQ(actionText(*relaunched, MenuCommand::toggleMenuBarExtra), "Hide Tray Pimmo");
}

TEST_F(TavrikAppTest, WithoutATrayTheSettingStillToggles) {
    trayAvailable = false;
    auto app = launch();
    for (bool expected : {false, true, false}) {
        app->perform(MenuCommand::toggleMenuBarExtra);
        EXPECT_EQ(app->showMenuBarExtra(), expected);
        EXPECT_EQ(app->menuBarExtra().isInserted(), expected);
        EXPECT_FALSE(app->menuBarExtra().isIconVisible());
    }
    EXPECT_EQ(iconsMade, 0);
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(MenuBarExtra::shouldShowIcon(true, true));
    EXPECT_FALSE(MenuBarExtra::shouldShowIcon(true, false));
    EXPECT_FALSE(MenuBarExtra::shouldShowIcon(false, true));
}

TEST_F(TavrikAppTest, TogglingTheSystemTrayWhereThereIsNoneIsHarmless) {
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.makeModel = [this] { return std::make_unique<DiskMapModel>(services()); };
    environment.tray = MenuBarExtra::systemEnvironment();
    TavrikApp app(std::move(environment));
    app.show();
    for (int round = 0; round < 3; ++round)
        app.perform(MenuCommand::toggleMenuBarExtra);
    EXPECT_FALSE(app.showMenuBarExtra());
    app.perform(MenuCommand::toggleMenuBarExtra);
    app.menuBarExtra().togglePanel();
    app.menuBarExtra().closePanel();
    EXPECT_TRUE(app.showMenuBarExtra());
}

// A handover is not a launch: the second launch reads nothing of the disk, so the model reads the
// folder handed over and says why it is none, and an argument the second launch refused is said
// with its reason; either way the map on screen stays, and nothing is scanned in its place.
TEST_F(TavrikAppTest, AFolderHandedOverGoesToTheModelsScanAndARefusalIsSaid) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    const std::string photos = folder("photos");
    const std::string file = temp.writeFile("notes.txt", "x");
    app->openHandedOver(CommandLineFolder::atPath(photos));
    ASSERT_TRUE(scanFinished(*app));
    const std::vector<std::pair<CommandLineFolder, QString>> refused = {
        {{CommandLineFolder::Kind::folder, missing("photos")},
         QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(missing("photos")) + ": nothing is there."},
        {{CommandLineFolder::Kind::folder, file},
         QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(file) + ": it is a file, not a folder."},
        {CommandLineFolder::atPath(file),
         QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(file) + ": it is a file, not a folder."},
        {CommandLineFolder::refused(CommandLineFolder::Refusal::address, "http://example.com/"),
         "Tavrik maps folders on this computer, not addresses like \u2068http://example.com/\u2069."},
    };
    for (const auto& [request, message] : refused) {
        app->openHandedOver(request);
        ASSERT_TRUE(scanRequestSettled(app->model()));
        EXPECT_EQ(app->model().notices().scanError, message);
        EXPECT_EQ(app->model().map().selectedURL, photos) << "the map on screen stays";
    }
    EXPECT_EQ(scanned(), std::vector<std::string>{photos});
    EXPECT_TRUE(app->mainWindow().isVisible());
}

// A launch whose folder lies on a mount that does not answer: the window comes and works while
// the reading waits, with the request shown waiting, and Choose Folder maps another folder.
TEST_F(TavrikAppTest, AFolderWhoseReadingDoesNotAnswerLeavesTheWindowWorking) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    const std::string hung = folder("hung");
    const std::string other = folder("other");
    const auto reading = holdReadsOf(hung);
    auto app = launch({"Tavrik", "--scan", hung});
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    EXPECT_FALSE(app->isOnboarding());
    EXPECT_TRUE(app->model().scanActivity().isRestoringScan) << "the request shows as waiting";

    ASSERT_TRUE(actionEnabled(*app, MenuCommand::chooseFolder));
    chooser->answer = other;
    app->menus().action(MenuCommand::chooseFolder)->trigger();
    ASSERT_TRUE(scanFinished(*app));
    EXPECT_EQ(app->model().map().selectedURL, other);
    EXPECT_FALSE(app->model().scanActivity().isRestoringScan);
    EXPECT_TRUE(reading->waiting() > 0) << "the first reading still waits";
}

TEST_F(TavrikAppTest, ForwardedFolderBehindTheGuideCompletesOnboarding) {
    for (const bool started : {true, false}) {
        settings.remove(TavrikApp::kDidCompleteOnboardingKey);
        settings.setValue(TavrikApp::kOnboardingStepKey, 1);
        auto app = launch();
        ASSERT_TRUE(app->isOnboarding());

        QPointer<OnboardingView> guide = qobject_cast<OnboardingView*>(app->mainWindow().centralWidget());
        ASSERT_NE(guide, nullptr);
        const std::string forwarded = started ? folder("photos") : missing("photos");
        app->openHandedOver({CommandLineFolder::Kind::folder, forwarded});

        if (!started) {
            // The refusal is said where the user is: in the guide's alert.
            ASSERT_TRUE(QTest::qWaitFor([&] { return guide && guide->alertBox() && guide->alertBox()->isVisible(); }));
            EXPECT_EQ(guide->alertBox()->informativeText(), unavailable(forwarded));
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !app->isOnboarding(); }));
            EXPECT_EQ(app->model().map().selectedURL, forwarded);
        }
        EXPECT_EQ(app->didCompleteOnboarding(), started);
        EXPECT_EQ(app->isOnboarding(), !started);
        EXPECT_EQ(settings.contains(TavrikApp::kOnboardingStepKey), !started);
        EXPECT_EQ(app->mainWindow().minimumSize(), withMenuBar(*app, QSize(1100, started ? 660 : 720)));
    }
}

// Where no file manager answers a request to show a folder, the application says so over its
// window and names the folder, which can be selected and copied from there.
// The menu bar by keys: each menu has its Alt+letter, a lone Alt puts the keyboard on the first
// menu's title, and F10 opens the first menu.
TEST_F(TavrikAppTest, TheMenuBarAnswersAltItsLettersAndF10) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->show();
    ShellWindow& window = app->mainWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QMenuBar* bar = window.menuBar();
    ControlStyle style;  // the application's, as the look starts it
    bar->setStyle(&style);
    QStringList titles;
    for (QAction* each : bar->actions()) titles << each->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Tools", "&Help"}));

    // A lone Alt: the keyboard goes to the bar, on the first title (drawn highlighted).
    QTest::keyPress(window.windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window.windowHandle(), Qt::Key_Alt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->activeAction() != nullptr; }, 5000));
    EXPECT_EQ(bar->activeAction(), bar->actions().front());
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->activeAction() == nullptr; }, 5000));

    // F10: the first menu opens, with its first item.
    QMenu* file = bar->actions().front()->menu();
    QTest::keyClick(window.windowHandle(), Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 5000));
    file->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !file->isVisible(); }, 5000));

    // Alt+T: the Tools menu.
    QMenu* tools = bar->actions()[1]->menu();
    QTest::keyClick(window.windowHandle(), Qt::Key_T, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->isVisible(); }, 5000));
    tools->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tools->isVisible(); }, 5000));

    bar->setStyle(nullptr);
}

TEST_F(TavrikAppTest, AShowRequestNoFileManagerTookIsSaidOnScreen) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->show();
    app->showNoFileManager("/data/Photos & Music");
    QMessageBox* notice = app->noFileManagerNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->text(), QStringLiteral("No file manager answered"));
    EXPECT_EQ(notice->windowTitle(), QString::fromUtf8("Show in File Manager \u2014 Tavrik")) << "called by what it is about";
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("/data/Photos & Music")));
    EXPECT_TRUE(notice->textInteractionFlags() & Qt::TextSelectableByMouse);
    notice->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->noFileManagerNotice() == nullptr; }));
}

// Sixty presses of "Show in File Manager" that no file manager answers: one message, naming the
// folder of the latest.
TEST_F(TavrikAppTest, ShowRequestsNoFileManagerTookOpenOneMessageAtATime) {
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    auto app = launch();
    app->show();
    for (int press = 0; press < 60; ++press) app->showNoFileManager("/data/folder " + std::to_string(press));
    QMessageBox* notice = app->noFileManagerNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }));
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) shown += qobject_cast<QMessageBox*>(window) != nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("/data/folder 59")));
    EXPECT_FALSE(notice->informativeText().contains(QStringLiteral("/data/folder 58")));
    notice->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->noFileManagerNotice() == nullptr; }));
    // Once it is gone, the next failure says so again.
    app->showNoFileManager("/data/again");
    ASSERT_NE(app->noFileManagerNotice(), nullptr);
    EXPECT_TRUE(app->noFileManagerNotice()->informativeText().contains(QStringLiteral("/data/again")));
}

TEST_F(TavrikAppTest, TerminationHookRunsOnceWhateverTheQuitPath) {
    auto app = launch();
    int runs = 0;
    app->terminationHook().add(TerminationStage::activityFlush, [&] { ++runs; });
    app->applicationWillTerminate();
    app->applicationWillTerminate();
    EXPECT_EQ(runs, 1);
}

TEST_F(TavrikAppTest, TheFirstWindowSizeFitsTheRoomOnScreen) {
    struct Case {
        QSize room;
        QSize expected;
    };
    const Case cases[] = {
        {QSize(1918, 1020), QSize(1400, 850)},  // room to spare
        {QSize(1400, 850), QSize(1400, 850)},   // exactly fits
        {QSize(1278, 742), QSize(1278, 742)},   // a small screen with a panel: its room
        {QSize(1064, 636), QSize(1064, 636)},   // 1600 by 1000 at 150 %: below the minimum, still on screen
        {QSize(), QSize(1400, 850)},            // no screen known
    };
    for (const Case& c : cases) EXPECT_EQ(ShellWindow::firstSize(c.room), c.expected) << c.room.width();
}
