// The tray for real: the application's item on a session bus of the test's own, seen by a small
// StatusNotifierWatcher that records what registers and activates an item as a tray does on a
// click. Qt offers a StatusNotifierItem (and its accessibility bridge) only on a desktop platform,
// so each test runs itself again in a child process on the xcb platform under Xvfb, with a
// dbus-daemon it starts for that child alone, and for the panel's reading an accessibility bus.

#include <gtest/gtest.h>

#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "DiskMap/DiskMapModelTestSupport.h"
#include "Support/AccessibilityBusListener.h"
#include "Support/DesktopChild.h"
#include "MenuBar/MenuBarExtra.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarPanelCards.h"

#include <QApplication>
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

#include <algorithm>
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

// A tray host of the test's own on the session bus. The watcher answers on a thread of its own,
// as a tray host in another process would; a click on the icon is the host calling the item's
// Activate.
class StandInTrayHost {
public:
    StandInTrayHost() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host"))) {
        thread_.start();
        new WatcherAdaptor(&watcher_);
        watcher_.moveToThread(&thread_);
        ready_ = bus_.isConnected() && bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_) &&
                 bus_.registerService(QString::fromLatin1(kWatcherService));
    }
    ~StandInTrayHost() {
        bus_.unregisterService(QString::fromLatin1(kWatcherService));
        thread_.quit();
        thread_.wait();
    }

    bool ready() const { return ready_; }
    QDBusConnection& bus() { return bus_; }
    // The items that registered, first to last.
    QStringList items() const { return watcher_.items(); }
    // A click on the last item's icon at (x, y); its answer is not waited for.
    void activate(int x, int y) {
        QDBusMessage call = QDBusMessage::createMethodCall(watcher_.items().constLast(), QString::fromLatin1(kItemPath),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << x << y;
        bus_.asyncCall(call);
    }

private:
    QThread thread_;
    RecordingWatcher watcher_;
    QDBusConnection bus_;
    bool ready_ = false;
};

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

    StandInTrayHost tray;
    ASSERT_TRUE(tray.ready());
    QDBusConnection& host = tray.bus();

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

    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.items().isEmpty(); }, 10'000)) << "no item registered";
    EXPECT_TRUE(app.menuBarExtra().isIconVisible());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed()) << "with the tray, closing the window keeps the app";
    const QString item = tray.items().constFirst();
    EXPECT_TRUE(itemAnswers(host, item));

    const auto activate = [&] {
        trayClock += 1000;
        tray.activate(640, 12);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.items().size() == 2; }, 10'000)) << "the item did not return";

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

// What a screen reader reads of the panel opened from the tray: the keys go round it stop by
// stop, each stop told once with its name, the free space and what the map found ("Safe at
// last scan" while the map is in doubt) in their words among them, and Escape closes it.
TEST(TrayOnAccessibilityBus, ThePanelOpenedFromTheTrayIsReadStopByStopAndEscapeClosesIt) {
    DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus("DISABLED_TrayOnAccessibilityBusChild.*", kChildVariable, 120'000);
}

// Run by the test above only, in its child process.
class DISABLED_TrayOnAccessibilityBusChild : public DiskMapModelTest {};

TEST_F(DISABLED_TrayOnAccessibilityBusChild, ThePanelOpenedFromTheTrayIsReadStopByStopAndEscapeClosesIt) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of TrayOnAccessibilityBus only";
    StandInTrayHost tray;
    ASSERT_TRUE(tray.ready());
    AccessibilityBusListener listener(AccessibilityBusListener::busAddress());
    ASSERT_TRUE(listener.isConnected());
    ASSERT_TRUE(listener.listen()) << "the registry took no listener";

    // The startup disk's map holds an npm cache, safe to clear, but some locations went
    // unmeasured: the findings hold "at last scan".
    const std::string npmCache = home + "/.npm/_cacache";
    scanStandIn = [npmCache](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                             const DiskScanner::PartialCallback&) {
        ScanSnapshot snapshot = snapshotOf(path, 900'000'000);
        snapshot.discoveredDirectories = {{npmCache, 300'000'000}};
        snapshot.unreadableItems = 2;
        return JobOutcome(scannedAs(std::move(snapshot), std::nullopt));
    };
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.makeModel = [this] { return std::make_unique<DiskMapModel>(services()); };
    environment.tray = MenuBarExtra::systemEnvironment();
    TavrikApp app(std::move(environment));
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.items().isEmpty() && app.model().map().snapshot; }, 10'000));

    tray.activate(640, 12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.menuBarExtra().isPanelVisible(); }, 10'000))
        << "Activate did not open the panel";
    auto* panel = qobject_cast<MenuBarPanel*>(app.menuBarExtra().panel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == panel->windowHandle(); }, 10'000))
        << "the panel never took the keyboard's window";
    // The panel reads the volume's free space live as it opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->capacityCard()->card().label == QStringLiteral("FREE RIGHT NOW"); },
                                10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == panel; },
                                10'000))
        << "the panel took no keys";

    // The main window's content, nameless, marks on the bus what was sent before it.
    const auto drained = [&] { return listener.drained(app.mainWindow().centralWidget()); };
    const auto focused = [](const AccessibilityBusListener::Event& event) {
        return event.kind == QStringLiteral("StateChanged:focused") && event.detail == 1;
    };
    ASSERT_TRUE(drained()) << "the bridge sends no events";

    // Round the panel with Tab, each stop as it is told on the bus: the focus events the key
    // brings, read for their names.
    struct Stop {
        QString name;
        int told = 0;  // focus events for the key
    };
    std::vector<Stop> stops;
    for (int step = 0; step < 20; ++step) {
        const size_t before = listener.events.size();
        QWidget* from = QApplication::focusWidget();
        // Through the window, as a key from the keyboard comes. The toolkit's bridge may hand the
        // key to assistive technology first and deliver it on its answer.
        QTest::keyClick(panel->windowHandle(), Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != from; }, 10'000))
            << "Tab left the keys where they were";
        ASSERT_TRUE(drained()) << "step " << step;
        Stop stop;
        for (size_t i = before; i < listener.events.size(); ++i) {
            if (!focused(listener.events[i])) continue;
            ++stop.told;
            stop.name = listener.nameOf(listener.events[i]);
        }
        if (!stops.empty() && stop.name == stops.front().name) break;
        stops.push_back(stop);
    }
    QStringList names;
    for (const Stop& stop : stops) names << stop.name;
    SCOPED_TRACE(names.join(QStringLiteral(" | ")).toStdString());
    ASSERT_GE(stops.size(), 4u) << "Tab did not go round the panel";
    for (const Stop& stop : stops) {
        EXPECT_FALSE(stop.name.isEmpty()) << "a stop without a name";
        EXPECT_EQ(stop.told, 1) << stop.name.toStdString() << ": told once as the key reaches it";
    }
    const MenuBarPanelRules::CapacityCard& capacity = panel->capacityCard()->card();
    const auto count = [&](const QString& start) {
        return std::count_if(stops.begin(), stops.end(), [&](const Stop& stop) { return stop.name.startsWith(start); });
    };
    EXPECT_EQ(count(QStringLiteral("Free right now: ") + capacity.freeValue + QStringLiteral(" ") + *capacity.total +
                    QStringLiteral(". Live capacity for this volume")),
              1);
    EXPECT_EQ(count(QStringLiteral("Safe at last scan, 0.3 GB, npm cache, 0.3 GB, 1 safe suggestion, 0 to review")), 1);

    QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.menuBarExtra().isPanelVisible(); }, 10'000))
        << "Escape left the panel open";
}

#include "MenuBarTrayBusTests.moc"
