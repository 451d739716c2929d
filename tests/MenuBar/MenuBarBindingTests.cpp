#include <gtest/gtest.h>

#include "DiskMap/DiskMapModelTestSupport.h"
#include "MenuBar/MenuBarExtra.h"
#include "MenuBar/MenuBarFixtures.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarPanelBinding.h"
#include "MenuBar/MenuBarPanelCards.h"
#include "Tools/ToolNavigation.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <deque>

using namespace tavrik::test;

namespace {

// Volume readings held until the test answers them (on the main thread, oldest first).
struct HeldVolumeReadings {
    std::deque<std::function<void()>> jobs;
    std::vector<std::string> paths;

    LiveVolumeReading::Services services() {
        LiveVolumeReading::Services s;
        s.readVolume = [this](const std::string& path) {
            paths.push_back(path);
            return std::optional<VolumeSpace>(VolumeSpace{5 * menubar::GB, 10 * menubar::GB});
        };
        s.runInBackground = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        return s;
    }
    void answerAll() {
        while (!jobs.empty()) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        // The reading's hop, then the refresh it schedules.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

class MenuBarBindingTest : public DiskMapModelTest {
protected:
    MenuBarPanelBinding& bind(DiskMapModel& m) {
        MenuBarPanelBinding::Hooks hooks;
        hooks.openMainWindow = [this] {
            log.push_back("open main window");
            toolAtOpen = toolNavigation.pendingTool();
        };
        hooks.quit = [this] { log.push_back("quit"); };
        hooks.closePanel = [this] { log.push_back("close panel"); };
        hooks.homeDirectory = home;
        hooks.volumes = readings.services();
        hooks.environment = view.view();
        binding = std::make_unique<MenuBarPanelBinding>(m, toolNavigation, std::move(hooks));
        return *binding;
    }

    ViewTestEnvironment view;
    ToolNavigation toolNavigation;
    HeldVolumeReadings readings;
    std::vector<std::string> log;
    std::optional<TavrikTool> toolAtOpen;
    std::unique_ptr<MenuBarPanelBinding> binding;
};

MenuBarAction action(MenuBarAction::Kind kind, std::string path = {}) {
    return MenuBarAction{kind, std::move(path)};
}

QStringList entries(const QMenu& menu) {
    QStringList all;
    for (const QAction* item : menu.actions())
        all << (item->isSeparator() ? QStringLiteral("-") : item->text() + (item->isEnabled() ? "" : " (off)"));
    return all;
}

QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* item : menu.actions()) {
        if (item->text() == text) return item;
    }
    return nullptr;
}

}  // namespace

TEST_F(MenuBarBindingTest, ActionsReachTheModelTheToolsAndTheApplication) {
    DiskMapModel& m = makeModel();
    MenuBarPanelBinding& panel = bind(m);
    const std::string folder = makeProjectTree();
    const std::shared_ptr<Gate> gate = holdScansAtGate();

    panel.perform(action(MenuBarAction::Kind::scan, folder));
    // The folder is read off the main thread before the scan starts.
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_TRUE(m.scanActivity().isScanning);
    panel.perform(action(MenuBarAction::Kind::stopScan));
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_TRUE(m.scanActivity().wasScanStopped);

    panel.perform(action(MenuBarAction::Kind::chooseFolder));
    EXPECT_EQ(log, std::vector<std::string>{"close panel"}) << "the picker is not hidden behind the panel";
    EXPECT_EQ(chooser->requests.size(), 1U);

    log.clear();
    MenuBarAction tool = action(MenuBarAction::Kind::openTool);
    tool.tool = TavrikTool::activity;
    panel.perform(tool);
    EXPECT_EQ(toolAtOpen, TavrikTool::activity) << "the request is there before the main window opens";
    panel.perform(action(MenuBarAction::Kind::openMainWindow));
    panel.perform(action(MenuBarAction::Kind::quit));
    EXPECT_EQ(log, (std::vector<std::string>{"close panel", "open main window", "close panel", "open main window", "quit"}));

    // The location button opens the nearest folder that is still there.
    panel.perform(action(MenuBarAction::Kind::openLocation));
    EXPECT_EQ(view.fileManager.openedFolders, std::vector<std::string>{folder});

    // A recent folder goes through the model's check, which reports one that is gone.
    gate->open();
    panel.perform(action(MenuBarAction::Kind::scanRecent, temp / "gone"));
    EXPECT_TRUE(m.scanActivity().isRestoringScan);
    settle();
    EXPECT_TRUE(m.notices().locationNotice.has_value());
    EXPECT_EQ(scanned(), std::vector<std::string>{folder}) << "the scan button's folder; a recent folder is not scanned directly";
}

TEST_F(MenuBarBindingTest, PanelFollowsTheModelWhileShownAndReadsTheCapacityMeanwhile) {
    DiskMapModel& m = makeModel();
    MenuBarPanelBinding& bound = bind(m);
    std::unique_ptr<MenuBarPanel> panel(bound.makePanel());
    QCoreApplication::processEvents();
    EXPECT_TRUE(readings.paths.empty()) << "nothing is read before the panel is shown";

    panel->show();
    ASSERT_EQ(readings.jobs.size(), 1U);
    readings.answerAll();
    EXPECT_EQ(readings.paths, std::vector<std::string>{"/"});
    EXPECT_EQ(panel->capacityCard()->card().label, "FREE RIGHT NOW");
    EXPECT_EQ(panel->capacityCard()->card().freeValue, "5.0 GB");
    EXPECT_TRUE(bound.volumeReading().isWaiting());

    // The window's cleanup renews the refresh id: read again without forgetting the last reading.
    m.setVolumeRefreshID(QUuid::createUuid());
    QCoreApplication::processEvents();
    ASSERT_EQ(readings.jobs.size(), 1U);
    EXPECT_EQ(panel->capacityCard()->card().label, "FREE RIGHT NOW");
    readings.answerAll();

    // A scan of another folder: the card follows, and that folder's volume is read afresh.
    const std::string folder = makeProjectTree();
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(m, folder);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->stateCard()->kind(), StateCard::scanning);
    EXPECT_EQ(panel->statusText(), "Scanning");
    EXPECT_EQ(panel->capacityCard()->card().label, "DISK CAPACITY") << "the old folder's reading is forgotten";
    readings.answerAll();
    EXPECT_EQ(readings.paths.back(), folder);
    EXPECT_EQ(panel->capacityCard()->card().label, "FREE RIGHT NOW");

    // Hidden: no reading waits, and the panel is left as it was until it is shown again.
    panel->hide();
    EXPECT_FALSE(bound.volumeReading().isWaiting());
    m.cancelScan();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->stateCard()->kind(), StateCard::scanning);
    panel->show();
    EXPECT_EQ(panel->statusText(), "Scan stopped");
    gate->open();
}

// A folder handed over while another is mapped waits for its mount: meanwhile the panel names it
// and its location button opens it, not the map still on screen; once read, it is the map.
TEST_F(MenuBarBindingTest, AFolderBeingOpenedIsTheOneTheLocationButtonOpens) {
    DiskMapModel& m = makeModel();
    const std::string mapped = makeProjectTree("Mapped");
    requestScan(m, mapped);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    MenuBarPanelBinding& bound = bind(m);
    std::unique_ptr<MenuBarPanel> panel(bound.makePanel());
    panel->show();

    const std::string asked = makeProjectTree("Asked");
    const auto reading = holdReadsOf(asked);
    m.scanFolderAskedFor(asked);
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->statusText(), "Opening folder");
    bound.perform(action(MenuBarAction::Kind::openLocation));
    EXPECT_EQ(view.fileManager.openedFolders, std::vector<std::string>{asked});
    EXPECT_EQ(m.map().selectedURL, mapped) << "the map on screen stays until the folder answers";

    reading->open();
    ASSERT_TRUE(eventually([&] { return m.map().selectedURL == asked && !m.scanActivity().isRestoringScan; }));
    readings.answerAll();
}

TEST_F(MenuBarBindingTest, TrayMenuOffersThePanelsActionsUnderTheSameRules) {
    DiskMapModel& m = makeModel();
    MenuBarPanelBinding& bound = bind(m);
    QMenu menu;
    bound.bindTrayMenu(&menu);
    EXPECT_EQ(entries(menu), (QStringList{QStringLiteral("Startup disk \u00B7 Ready (off)"), "-", "Open full map",
                                         "Start a fresh scan", "-", "Locations", "Tools", "-", "Quit"}));

    const std::shared_ptr<Gate> gate = startHeldCleanup(m, makeProjectTree());
    QCoreApplication::processEvents();
    const QStringList glance = entries(menu).mid(0, 2);
    EXPECT_EQ(glance.value(0), QStringLiteral("\u2068Projects\u2069 \u00B7 Mapped (off)"));
    EXPECT_TRUE(glance.value(1).contains(" free of ") && glance.value(1).endsWith(" (off)"))
        << "the map's volume: " << glance.value(1).toStdString();
    EXPECT_FALSE(entry(menu, "Scan again")->isEnabled()) << "no scan while a cleanup runs";
    EXPECT_FALSE(entry(menu, "Locations")->isEnabled());
    EXPECT_TRUE(entry(menu, "Tools")->isEnabled());
    EXPECT_TRUE(entry(menu, "Open full map")->isEnabled());

    entry(menu, "Open full map")->trigger();
    entry(menu, "Quit")->trigger();
    QMenu* tools = entry(menu, "Tools")->menu();
    ASSERT_NE(tools, nullptr);
    tools->actions().at(0)->trigger();
    EXPECT_EQ(toolNavigation.pendingTool(), TavrikTool::duplicates);
    EXPECT_EQ(log, (std::vector<std::string>{"close panel", "open main window", "quit", "close panel", "open main window"}));
    gate->open();
}

// MARK: the extra

namespace {

class FakeTrayIcon final : public TrayIcon {
public:
    explicit FakeTrayIcon(QRect where) : where_(where) {}
    void setVisible(bool value) override { visible_ = value; }
    bool isVisible() const override { return visible_; }
    QRect geometry() const override { return where_; }

private:
    QRect where_;
    bool visible_ = false;
};

}  // namespace

TEST(MenuBarExtra, PanelOpensUnderTheIconOrThePointerAndStaysOnScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(354, 400);
    struct Case {
        const char* name;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    const Case cases[] = {
        {"under the icon, centred", QRect(1000, 0, 24, 24), {}, {834, 28}},
        {"an icon at the right edge", QRect(1896, 0, 24, 24), {}, {1566, 28}},
        {"an icon at the bottom opens upwards", QRect(1000, 1056, 24, 24), {}, {834, 652}},
        {"no icon geometry: under the pointer", QRect(), QPoint(300, 200), {123, 204}},
        {"no icon, the pointer at the left edge", QRect(), QPoint(5, 200), {0, 204}},
        {"no icon, the pointer low on the screen", QRect(), QPoint(300, 1000), {123, 596}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarExtra::panelPosition(c.icon, c.pointer, panel, screen), c.expected) << c.name;
    EXPECT_EQ(MenuBarExtra::panelPosition({}, QPoint(10, 10), QSize(354, 2000), screen), QPoint(0, 0))
        << "taller than the screen: its top stays on it";
}

// The panel's height follows its cards while it is open: it is placed again for each new height,
// so that one opened upwards from a tray at the bottom keeps its bottom edge by the icon.
TEST(MenuBarExtra, APanelThatChangesHeightStaysAgainstTheIcon) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool bottomTray : {true, false}) {
        const QRect icon(screen.center().x(), bottomTray ? screen.bottom() - 23 : screen.top(), 24, 24);
        MenuBarExtra::Environment environment;
        environment.isTrayAvailable = [] { return true; };
        environment.makeIcon = [icon](MenuBarExtra&, QMenu*) { return std::make_unique<FakeTrayIcon>(icon); };
        MenuBarExtra extra(environment);
        extra.setPanelFactory([] {
            auto* panel = new QWidget;
            panel->setFixedSize(354, 443);
            return panel;
        });
        extra.setInserted(true);
        extra.togglePanel();
        ASSERT_TRUE(extra.isPanelVisible());
        QWidget* panel = extra.panel();
        const int edge = bottomTray ? panel->geometry().bottom() : panel->geometry().top();
        ASSERT_FALSE(panel->geometry().intersects(icon));
        for (const int height : {336, 520}) {
            panel->setFixedSize(354, height);
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel->height() == height; }));
            EXPECT_EQ(bottomTray ? panel->geometry().bottom() : panel->geometry().top(), edge)
                << (bottomTray ? "bottom tray, " : "top tray, ") << height;
        }
    }
}

TEST(MenuBarExtra, PanelIsAFramelessWindowThatClosesWhenItLosesActivation) {
    int64_t now = 10'000;
    MenuBarExtra::Environment environment;
    environment.isTrayAvailable = [] { return true; };
    environment.makeIcon = [](MenuBarExtra&, QMenu*) { return std::make_unique<FakeTrayIcon>(QRect(100, 0, 24, 24)); };
    environment.clock = [&now] { return now; };
    MenuBarExtra extra(environment);
    int openMainWindow = 0;
    QObject::connect(&extra, &MenuBarExtra::openMainWindowRequested, [&] { ++openMainWindow; });

    extra.setInserted(true);
    extra.togglePanel();
    EXPECT_EQ(openMainWindow, 1) << "no panel to show: the main window instead";
    EXPECT_EQ(extra.panel(), nullptr);

    extra.setPanelFactory([] {
        auto* panel = new QWidget;
        panel->setFixedSize(354, 300);
        return panel;
    });
    extra.togglePanel();
    ASSERT_TRUE(extra.isPanelVisible());
    QWidget* panel = extra.panel();
    EXPECT_EQ(panel->windowType(), Qt::Tool) << "a window of its own, never a popup";
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(panel->pos(), QPoint(0, 28)) << "under the icon, kept on the screen";
    extra.togglePanel();
    EXPECT_FALSE(extra.isPanelVisible()) << "a second activation closes it";

    // Losing activation closes it; the click on the icon that took activation away does not
    // open it again, a later one does.
    extra.togglePanel();
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panel, &deactivate);
    EXPECT_FALSE(extra.isPanelVisible());
    now += MenuBarExtra::kReopenGuardMilliseconds - 1;
    extra.togglePanel();
    EXPECT_FALSE(extra.isPanelVisible());
    now += 1;
    extra.togglePanel();
    EXPECT_TRUE(extra.isPanelVisible());
    EXPECT_EQ(extra.panel(), panel) << "the panel is made once";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(extra.isPanelVisible());

    extra.togglePanel();
    extra.setInserted(false);
    EXPECT_FALSE(extra.isPanelVisible()) << "removing the extra closes its panel";
    extra.togglePanel();
    EXPECT_FALSE(extra.isPanelVisible());
}
