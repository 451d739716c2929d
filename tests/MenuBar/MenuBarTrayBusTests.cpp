// The tray for real: the application's item on a session bus of the test's own, seen by a small
// StatusNotifierWatcher that records what registers. Qt offers a StatusNotifierItem only on a
// desktop platform, so the test runs itself again in a child process on the xcb platform under
// Xvfb, with a dbus-daemon it starts for that child alone.

#include <gtest/gtest.h>

#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "DiskMap/DiskMapModelTestSupport.h"
#include "Support/DesktopChild.h"
#include "MenuBar/MenuBarExtra.h"
#include "MenuBar/MenuBarPanel.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>

#include <mutex>

using namespace tavrik::test;

namespace {

constexpr const char* kChildVariable = "TAVRIK_TRAY_BUS_CHILD";
constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";

// The watcher's state, read by the test on the main thread and written on the watcher's thread.
class RecordingWatcher : public QObject {
    Q_OBJECT
public:
    QStringList items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    void record(const QString& service) {
        std::lock_guard lock(mutex_);
        items_ << service;
    }

private:
    mutable std::mutex mutex_;
    QStringList items_;
};

// The watcher's interface as trays implement it: a host is there, and items register by name.
class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit WatcherAdaptor(RecordingWatcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {}
    bool isHostRegistered() const { return true; }
    QStringList registeredItems() const { return watcher_->items(); }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) { watcher_->record(service); }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    RecordingWatcher* watcher_;
};

// Whether an item answers at `service` (its Id property), asked without blocking the event loop
// that serves the item.
bool itemAnswers(QDBusConnection& bus, const QString& service) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, QString::fromLatin1(kItemPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Id");
    QDBusPendingCall pending = bus.asyncCall(get);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10'000)) return false;
    return !pending.isError();
}

}  // namespace

TEST(TrayOnSessionBus, ItemRegistersOpensThePanelOnActivateAndLeavesWithTheSetting) {
    DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPasses("DISABLED_TrayOnSessionBusChild.*", kChildVariable, 120'000);
}

// Run by the test above only, in its child process.
class DISABLED_TrayOnSessionBusChild : public DiskMapModelTest {};

TEST_F(DISABLED_TrayOnSessionBusChild, ItemRegistersOpensThePanelOnActivateAndLeavesWithTheSetting) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of TrayOnSessionBus only";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");

    // The watcher answers on a thread of its own, as a tray host in another process would.
    QThread watcherThread;
    watcherThread.start();
    RecordingWatcher watcher;
    new WatcherAdaptor(&watcher);
    watcher.moveToThread(&watcherThread);
    QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"));
    ASSERT_TRUE(host.isConnected());
    ASSERT_TRUE(host.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
    ASSERT_TRUE(host.registerService(QString::fromLatin1(kWatcherService)));
    const auto stopWatcher = qScopeGuard([&] {
        host.unregisterService(QString::fromLatin1(kWatcherService));
        watcherThread.quit();
        watcherThread.wait();
    });

    // The launch restores the last scanned folder, the startup disk: a stand-in map of it.
    scanStandIn = [](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                     const DiskScanner::PartialCallback&) {
        return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
    };
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.makeModel = [this] {
        return std::make_unique<DiskMapModel>(services());
    };
    environment.tray = MenuBarExtra::systemEnvironment();
    // Each Activate below comes a second after the last on this clock. With no window manager,
    // the panel can lose activation on its own just after it opens (focus settling late on a busy
    // machine); the extra then takes the next Activate within its reopen guard for the click that
    // closed the panel, which no test click is.
    int64_t trayClock = 0;
    environment.tray.clock = [&trayClock] { return trayClock; };
    TavrikApp app(std::move(environment));
    int terminations = 0;
    app.terminationHook().add(TerminationStage::activityFlush, [&] { ++terminations; });
    app.show();
    // The window's own activation comes first, so that it does not take activation from the panel.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items().isEmpty(); }, 10'000)) << "no item registered";
    EXPECT_TRUE(app.menuBarExtra().isIconVisible());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "with the tray, closing the window keeps the app";
    const QString item = watcher.items().constFirst();
    EXPECT_TRUE(itemAnswers(host, item));

    const auto activate = [&] {
        trayClock += 1000;
        QDBusMessage call = QDBusMessage::createMethodCall(watcher.items().constLast(), QString::fromLatin1(kItemPath),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 640 << 12;
        host.asyncCall(call);
    };
    activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.menuBarExtra().isPanelVisible(); }, 10'000))
        << "Activate did not open the panel";
    auto* panel = qobject_cast<MenuBarPanel*>(app.menuBarExtra().panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->width(), MenuBarPanelRules::kWidth);

    // The setting off takes the item off the bus; on again, it comes back.
    app.perform(MenuCommand::toggleMenuBarExtra);
    EXPECT_FALSE(app.menuBarExtra().isPanelVisible());
    EXPECT_FALSE(itemAnswers(host, item)) << "the item stayed";
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    app.perform(MenuCommand::toggleMenuBarExtra);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.items().size() == 2; }, 10'000)) << "the item did not return";

    // Closing the main window leaves the application running; the panel brings it back.
    app.mainWindow().close();
    activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.menuBarExtra().isPanelVisible(); }, 10'000));
    panel = qobject_cast<MenuBarPanel*>(app.menuBarExtra().panel());
    QTest::mouseClick(panel->mainButton(), Qt::LeftButton);
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_FALSE(app.menuBarExtra().isPanelVisible()) << "the panel steps aside for the window";

    // Quit in the panel ends the event loop through the termination hook.
    activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.menuBarExtra().isPanelVisible(); }, 10'000));
    QTimer::singleShot(0, panel->quitButton(), [panel] { QTest::mouseClick(panel->quitButton(), Qt::LeftButton); });
    QTimer::singleShot(20'000, qApp, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(terminations, 1);
}

#include "MenuBarTrayBusTests.moc"
