// What a screen reader receives of a rescan, over the accessibility bus itself: the application's
// bridge serving the window, and the events it sends read off the bus as an assistive technology
// reads them, having asked the registry for them as Orca does. A screen reader takes a flood of
// events as a sign to drop what it does not need, the notification of a finished scan among them,
// and reads what is focused over what was announced before. So with the keyboard on a map item (an
// orbit slice, a treemap tile) a rescan of a home with recommendations and large files sends a few
// tens of events, fewer than a screen reader takes for a flood, says that it starts, and ends with
// its outcome after every focus move.
//
// Qt offers its bridge on a desktop platform alone: the test runs itself again in a child process
// on xcb under Xvfb, with a session bus and an accessibility bus of its own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include <iostream>
#include <optional>

#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "DiskMap/CommandLineFolder.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "Platform/Settings.h"
#include "Support/AccessibilityBusListener.h"
#include "Support/DesktopChild.h"
#include "Support/TempDir.h"
#include "Support/WindowManagerSession.h"
#include "ViewKit/SheetHost.h"

using tavrik::test::TempDir;

namespace {

constexpr const char* kChildVariable = "TAVRIK_MAIN_WINDOW_BUS_CHILD";

using BusListener = tavrik::test::AccessibilityBusListener;
using BusEvent = BusListener::Event;

constexpr uint kRoleNotification = 101;  // ATSPI_ROLE_NOTIFICATION

template <typename Done>
bool waitFor(Done done) {
    return QTest::qWaitFor(done, 20'000);
}

TavrikApp::Environment launchedOn(const std::string& folder, SettingsStore& settings) {
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.commandLine = CommandLineFolder::asked({"Tavrik", "--scan", folder}, "/");
    environment.tray.isTrayAvailable = [] { return false; };
    return environment;
}

// The child's settings, data and caches go to `home`.
void liveIn(TempDir& home) {
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, home.mkdirs(std::string(variable)).c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
}

// A listener on the accessibility bus, and the application started on a folder once it listens.
struct ListenedApp {
    BusListener listener{BusListener::busAddress()};
    MemorySettingsStore settings;
    std::optional<TavrikApp> app;
    MainWindowView* view = nullptr;

    // Starts the application on `folder`, waits for its window to be active and its first scan to end.
    void start(const std::string& folder) {
        ASSERT_TRUE(listener.isConnected()) << "no accessibility bus answers";
        ASSERT_TRUE(listener.listen()) << "the registry took no listener";
        app.emplace(launchedOn(folder, settings));
        app->show();
        app->mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
        view = qobject_cast<MainWindowView*>(app->mainWindow().centralWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([&] { return caughtUp(); }));
    }
    // No scan starting or running, and the window shows its outcome.
    bool caughtUp() {
        DiskMapModel& model = app->model();
        return !model.isStartingScan() && model.map().snapshot && !model.scanActivity().isScanning &&
               !view->isWaitingForMapFrame() && !view->isRefreshPending();
    }
};

}  // namespace

TEST(MainWindowOnTheAccessibilityBus, ARescanFromAMapItemIsHeardStartingAndEndingWithItsOutcome) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus(
        "DISABLED_MainWindowOnTheAccessibilityBusChild.ARescanFromAMapItemIsHeardStartingAndEndingWithItsOutcome",
        kChildVariable, 240'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_MainWindowOnTheAccessibilityBusChild, ARescanFromAMapItemIsHeardStartingAndEndingWithItsOutcome) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    TempDir home;
    TempDir fixture;
    liveIn(home);
    // A home with recommendations: a project's dependencies and build cache, photos, notes.
    for (const char* project : {"web", "shop", "blog"}) {
        fixture.writeFile(std::string(project) + "/package.json", 100);
        fixture.writeFile(std::string(project) + "/.next/cache.bin", 300'000);
        for (int i = 0; i < 6; ++i)
            fixture.writeFile(std::string(project) + "/node_modules/lib" + std::to_string(i) + "/index.js", 200'000);
    }
    for (int year = 2018; year < 2025; ++year)
        for (int i = 0; i < 4; ++i) fixture.writeFile("photos/" + std::to_string(year) + "/" + std::to_string(i) + ".raw", 400'000);
    fixture.writeFile("notes.txt", 50'000);
    // Films large enough for the sidebar's list of the largest files, their blocks allocated
    // without writing them: the list is made anew for each scan.
    const std::string films = fixture.mkdirs("films");
    for (int i = 0; i < 6; ++i) {
        const std::string film = films + "/clip" + std::to_string(i) + ".mkv";
        const int fd = ::open(film.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const int allocated = ::posix_fallocate(fd, 0, 100'000'000 + i * 1'000'000);
        ::close(fd);
        ASSERT_EQ(allocated, 0) << "the films need about 600 MB of room: " << std::strerror(allocated);
    }

    ListenedApp listened;
    ASSERT_NO_FATAL_FAILURE(listened.start(fixture.path()));
    BusListener& listener = listened.listener;
    MainWindowView* view = listened.view;
    DiskMapModel& model = listened.app->model();
    const auto caughtUp = [&] { return listened.caughtUp(); };
    ASSERT_TRUE(waitFor([&] { return !view->sidebar()->inputs().review.empty() || !view->sidebar()->inputs().safe.empty(); }))
        << "the home has recommendations";
    ASSERT_GE(model.map().snapshot->largestFiles.size(), 6u)
        << "the scan lists the films among the largest files";
    const auto drained = [&] { return listener.drained(view); };
    // The bridge sends what the registry asked for once it heard of the listener.
    ASSERT_TRUE(waitFor([&] {
        view->setAccessibleDescription(view->accessibleDescription() == QStringLiteral("a") ? QStringLiteral("b")
                                                                                            : QStringLiteral("a"));
        QTest::qWait(50);
        return !listener.events.empty();
    })) << "the bridge sends no events";

    const struct Layout {
        const char* name;
        int mode;  // the explorer's layout switch: 0 Map, 2 Orbit
    } layouts[] = {{"an orbit slice", 2}, {"a treemap tile", 0}};
    for (const Layout& layout : layouts) {
        view->modeButton(layout.mode)->click();
        ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->mapKeyboardTarget() != nullptr; })) << layout.name;
        QWidget* map = view->explorerPanel()->mapKeyboardTarget();
        map->setFocus(Qt::TabFocusReason);
        QTest::keyClick(map, Qt::Key_Right);
        ASSERT_TRUE(waitFor(caughtUp)) << layout.name;
        ASSERT_TRUE(drained()) << layout.name;
        listener.events.clear();

        const auto before = model.map().snapshot;
        model.scan(fixture.path());
        ASSERT_TRUE(waitFor([&] { return caughtUp() && model.map().snapshot != before; })) << layout.name;
        // The outcome comes on the turns after the window caught up; what comes on the bus is read.
        std::optional<size_t> outcome;
        ASSERT_TRUE(waitFor([&] {
            for (size_t i = 0; i < listener.events.size(); ++i) {
                const BusEvent& event = listener.events[i];
                if (event.kind == QStringLiteral("StateChanged:showing") && event.detail == 1 &&
                    listener.roleOf(event) == kRoleNotification && listener.nameOf(event).contains(QStringLiteral(" mapped: ")))
                    outcome = i;
            }
            return outcome.has_value();
        })) << layout.name << ": no outcome";
        QTest::qWait(200);  // what else the rescan sends comes, or does not
        std::vector<QString> notifications;
        int sinceOutcome = 0;
        for (size_t i = 0; i < listener.events.size(); ++i) {
            const BusEvent& event = listener.events[i];
            if (event.kind == QStringLiteral("StateChanged:showing") && event.detail == 1 &&
                listener.roleOf(event) == kRoleNotification)
                notifications.push_back(listener.nameOf(event));
            if (i > *outcome && (event.kind.startsWith(QStringLiteral("Focus")) ||
                                 event.kind.startsWith(QStringLiteral("StateChanged:focused")) ||
                                 event.kind == QStringLiteral("PropertyChange:accessible-name")))
                ++sinceOutcome;
        }
        ASSERT_FALSE(notifications.empty()) << layout.name;
        EXPECT_TRUE(notifications.front().startsWith(QStringLiteral("Scanning "))) << layout.name;
        EXPECT_TRUE(notifications.back().contains(QStringLiteral(" mapped: "))) << layout.name;
        EXPECT_EQ(sinceOutcome, 0) << layout.name << ": the outcome is the last thing a screen reader reads";
        // A list whose items changed is told so once: Qt's bridge reports each of its items as added.
        std::map<QString, int> added;
        for (const BusEvent& event : listener.events)
            if (event.kind == QStringLiteral("ChildrenChanged:add")) ++added[event.path];
        size_t itemReports = 0;
        for (const auto& [path, count] : added) {
            const int children = listener.childCountOf(listener.events.front().sender, path);
            EXPECT_LE(count, children) << layout.name << ": the items of " << path.toStdString() << " told more than once";
            itemReports += static_cast<size_t>(count);
        }
        std::cout << layout.name << ": " << listener.events.size() << " events on the bus, " << itemReports << " of them items of a list told as added\n";
        // Orca takes in what comes while it waits on the busy application and then, with more
        // than 50 events waiting, drops every name, text and announcement not of the focus, the
        // scan's start and outcome among them.
        EXPECT_LT(listener.events.size() - itemReports, 50u)
            << layout.name << ": fewer than a screen reader's flood";
    }
}

// A tool window opens as one window taking the keyboard: a screen reader says a window's title
// each time it is activated, so a tool window activated, left for the main window and activated
// again is heard twice. Whichever way it opens (its menu's shortcut, its tile in the sidebar),
// the tool window is activated once and the main window under it not at all.
TEST(MainWindowOnTheAccessibilityBus, AToolWindowOpensWithOneActivation) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus("DISABLED_MainWindowOnTheAccessibilityBusChild.AToolWindowOpensWithOneActivation",
                                           kChildVariable, 240'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_MainWindowOnTheAccessibilityBusChild, AToolWindowOpensWithOneActivation) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    TempDir home;
    TempDir fixture;
    liveIn(home);
    fixture.writeFile("web/node_modules/lib/index.js", 200'000);
    fixture.writeFile("notes.txt", 50'000);
    // Who activates a window that shows is the window manager's choice: the test runs under one.
    tavrik::test::WindowManagerSession windowManager(home.path());
    ASSERT_TRUE(windowManager.isRunning());

    ListenedApp listened;
    ASSERT_NO_FATAL_FAILURE(listened.start(fixture.path()));
    BusListener& listener = listened.listener;
    MainWindowView* view = listened.view;
    TavrikApp& app = *listened.app;
    SheetHost& sheets = app.mainWindow().sheets();
    const QString windowTitle = app.mainWindow().windowTitle();
    // The windows the keyboard went to since `from`, by their titles, starting from the main
    // window. Qt's bridge reports a window's activation as the window's focus changes, also as
    // it leaves a window still active a moment longer: a window reported active while it already
    // was is no change, and a screen reader says nothing of it.
    std::map<QString, QString> titles;  // asked for as the activation comes: a closed window has none
    size_t from = 0;
    const auto wentTo = [&] {
        QStringList windows{windowTitle};
        for (size_t i = from; i < listener.events.size(); ++i) {
            const BusEvent& event = listener.events[i];
            if (!event.kind.startsWith(QStringLiteral("Activate:"))) continue;
            if (!titles.count(event.path)) titles[event.path] = listener.nameOf(event);
            if (windows.constLast() != titles[event.path]) windows << titles[event.path];
        }
        return windows;
    };

    const struct Way {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"its menu's shortcut",
         [&] { QTest::keyClick(&app.mainWindow(), Qt::Key_4, Qt::ControlModifier | Qt::AltModifier); }},
        {"its tile in the sidebar",
         [&] {
             for (QAbstractButton* tile : view->sidebar()->findChildren<QAbstractButton*>())
                 if (tile->isVisible() && tile->accessibleName() == QStringLiteral("Space Tracker")) tile->click();
         }},
    };
    for (const Way& way : ways) {
        ASSERT_TRUE(listener.drained(view)) << way.name;
        from = listener.events.size();
        way.open();
        ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("tool")); })) << way.name;
        QDialog* sheet = sheets.sheet(QStringLiteral("tool"));
        const QString title = sheet->windowTitle();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == sheet && wentTo().contains(title); })) << way.name;
        // The window manager hands the keyboard back to the main window as the tool window
        // closes: what the opening sent has come before that.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] {
            return !sheets.isPresented(QStringLiteral("tool")) && wentTo().constLast() == windowTitle;
        })) << way.name;
        EXPECT_EQ(wentTo(), QStringList({windowTitle, title, windowTitle}))
            << way.name << ": " << wentTo().join(QStringLiteral(" > ")).toStdString();
    }
}

