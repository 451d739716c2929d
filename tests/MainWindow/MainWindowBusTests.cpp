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
#include <QAccessible>
#include <QPushButton>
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
#include "Cleanup/CleanupSheets.h"
#include "MainWindow/Details/NodeDetailSheet.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/TopBar.h"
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

// A home as users have one: projects with their dependencies and build output, package and AI
// tools' caches and histories, copies, downloads, photos, and about 100,000 files in all.
void makeRealisticHome(TempDir& fixture) {
    const auto files = [&](const std::string& folder, int folders, int each, size_t bytes) {
        for (int d = 0; d < folders; ++d) {
            const std::string made = fixture.mkdirs(folder + "/" + std::to_string(d));
            for (int f = 0; f < each; ++f) {
                const std::string file = made + "/f" + std::to_string(f);
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ASSERT_GE(fd, 0) << file;
                // Allocated, never written: the scan measures the blocks.
                const int allocated = bytes > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) : 0;
                ::close(fd);
                ASSERT_EQ(allocated, 0) << file << ": " << std::strerror(allocated);
            }
        }
    };
    for (const char* project : {"web", "shop", "blog", "api", "game", "cli"}) {
        const std::string base = std::string("Projects/") + project;
        fixture.writeFile(base + "/package.json", 100);
        fixture.writeFile(base + "/Cargo.toml", 100);
        files(base + "/node_modules", 60, 25, 4'096);
        files(base + "/target/debug/deps", 20, 20, 40'000);
        files(base + "/.next/cache", 4, 50, 20'000);
        files(base + "/src", 4, 20, 0);
    }
    files(".npm/_cacache/content-v2", 40, 50, 20'000);
    files(".cache/uv/wheels", 20, 40, 40'000);
    files("go/pkg/mod/github.com", 20, 30, 8'000);
    files(".cache/pip/http", 4, 50, 8'000);
    files(".ollama/models/blobs", 1, 2, 30'000'000);
    files(".ollama/logs", 1, 20, 100'000);
    files(".cache/huggingface/hub", 4, 50, 40'000);
    files(".claude/projects", 30, 20, 8'000);
    files(".codex/sessions", 4, 25, 8'000);
    files(".config/Cursor/logs", 2, 30, 20'000);
    files("Downloads", 1, 120, 200'000);
    files("Pictures", 10, 60, 300'000);
    // Copies the duplicate finder finds.
    for (int group = 0; group < 12; ++group)
        for (const char* copy : {"copies-a", "copies-b"})
            fixture.writeFile(std::string("Documents/") + copy + "/report" + std::to_string(group) + ".pdf",
                              1'100'000 + static_cast<size_t>(group));
    // Notes, mostly: the bulk of the files.
    files("Documents/archive", 400, 200, 0);
    // Films large enough for the sidebar's list of the largest files: the list is made anew for
    // each scan.
    files("Videos", 1, 6, 100'000'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_MainWindowOnTheAccessibilityBusChild, ARescanFromAMapItemIsHeardStartingAndEndingWithItsOutcome) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    TempDir home;
    TempDir fixture(TempDir::Location::memoryWhenAvailable);
    liveIn(home);
    ASSERT_NO_FATAL_FAILURE(makeRealisticHome(fixture));

    ListenedApp listened;
    ASSERT_NO_FATAL_FAILURE(listened.start(fixture.path()));
    BusListener& listener = listened.listener;
    MainWindowView* view = listened.view;
    DiskMapModel& model = listened.app->model();
    const auto caughtUp = [&] { return listened.caughtUp(); };
    ASSERT_TRUE(waitFor([&] { return !view->sidebar()->inputs().review.empty() && !view->sidebar()->inputs().safe.empty(); }))
        << "the home has recommendations of both kinds";
    ASSERT_GE(model.map().snapshot->largestFiles.size(), 6u)
        << "the scan lists the films among the largest files";
    ASSERT_GE(model.map().snapshot->visitedFileCount, 90'000) << "the home holds about 100,000 files";
    const auto drained = [&] { return listener.drained(view); };
    // The bridge sends what the registry asked for once it heard of the listener.
    ASSERT_TRUE(waitFor([&] {
        view->setAccessibleDescription(view->accessibleDescription() == QStringLiteral("a") ? QStringLiteral("b")
                                                                                            : QStringLiteral("a"));
        QTest::qWait(50);
        return !listener.events.empty();
    })) << "the bridge sends no events";

    const struct Way {
        const char* name;
        int mode;  // the explorer's layout switch: 0 Map, 2 Orbit
        bool fromScanButton;
    } ways[] = {{"an orbit slice", 2, false}, {"a treemap tile", 0, false}, {"the scan button", 2, true}};
    for (const Way& way : ways) {
        view->modeButton(way.mode)->click();
        ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->mapKeyboardTarget() != nullptr; })) << way.name;
        QWidget* map = view->explorerPanel()->mapKeyboardTarget();
        map->setFocus(Qt::TabFocusReason);
        QTest::keyClick(map, Qt::Key_Right);
        QAbstractButton* scanButton = view->topBar()->scanButton();
        if (way.fromScanButton) scanButton->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor(caughtUp)) << way.name;
        ASSERT_TRUE(drained()) << way.name;
        listener.events.clear();

        const auto before = model.map().snapshot;
        if (way.fromScanButton) {
            QTest::keyClick(scanButton, Qt::Key_Space);
        } else {
            QTest::keyClick(map, Qt::Key_R, Qt::ControlModifier);
        }
        ASSERT_TRUE(waitFor([&] { return caughtUp() && model.map().snapshot != before; })) << way.name;
        // The outcome comes on the turns after the window caught up; what comes on the bus is read.
        std::optional<size_t> outcome;
        ASSERT_TRUE(waitFor([&] {
            for (size_t i = 0; i < listener.events.size(); ++i) {
                const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
                if (event.kind == QStringLiteral("StateChanged:showing") && event.detail == 1 &&
                    listener.roleOf(event) == kRoleNotification && listener.nameOf(event).contains(QStringLiteral(" mapped: ")))
                    outcome = i;
            }
            return outcome.has_value();
        })) << way.name << ": no outcome";
        ASSERT_TRUE(drained()) << way.name;  // what else the rescan sends has come
        QStringList notifications;
        std::map<QString, int> kinds;
        int sinceOutcome = 0;
        size_t sent = 0;
        for (size_t i = 0; i < listener.events.size(); ++i) {
            const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
            if (event.kind == QStringLiteral("PropertyChange:accessible-description") && event.path == listener.events.back().path)
                continue;  // the drain's own marker
            ++sent;
            ++kinds[event.kind];
            if (event.kind == QStringLiteral("StateChanged:showing") && event.detail == 1 &&
                listener.roleOf(event) == kRoleNotification)
                notifications << listener.nameOf(event);
            if (i > *outcome && (event.kind.startsWith(QStringLiteral("Focus")) ||
                                 event.kind.startsWith(QStringLiteral("StateChanged:focused")) ||
                                 event.kind == QStringLiteral("PropertyChange:accessible-name")))
                ++sinceOutcome;
        }
        std::string breakdown;
        for (const auto& [kind, count] : kinds) breakdown += " " + kind.toStdString() + " " + std::to_string(count) + ";";
        // Heard in order: the scan starting (and the scan button under the keys turning into Stop)
        // and its outcome, and nothing else (a selection line that comes back as it was is no news).
        if (way.fromScanButton) notifications.removeAll(QStringLiteral("Stop measuring"));
        ASSERT_EQ(notifications.size(), 2) << way.name << ": " << notifications.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(notifications.front().startsWith(QStringLiteral("Scanning "))) << way.name;
        EXPECT_TRUE(notifications.back().contains(QStringLiteral(" mapped: "))) << way.name;
        EXPECT_EQ(sinceOutcome, 0) << way.name << ": the outcome is the last thing a screen reader reads";
        // Orca takes in what comes while it waits on the busy application and then, with more
        // than 50 events waiting, drops every name, text and announcement not of the focus, the
        // scan's start and outcome among them: a rescan sends a few dozen at most, every kind
        // counted.
        EXPECT_LE(sent, 40u) << way.name << ": " << sent << " events:" << breakdown;
        std::cout << way.name << ": " << sent << " events on the bus:" << breakdown << "\n";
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
            const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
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


// A sheet left by a button that changes the window beneath: the window manager activates the
// main window a moment after the sheet closed, and a screen reader then reads that window and
// its focus, dropping what it was saying. So what the button brought is said after that
// activation: the folder "Explore inside" opened from the inspector, and, after Done on the
// cleanup's result, the focus on "Clean selected" where the keys are back (the window rebuilt
// while the cleanup ran, and the keys ended where they began, but the screen reader was on the
// sheets meanwhile).
TEST(MainWindowOnTheAccessibilityBus, WhatASheetsButtonBroughtIsHeardOnceTheWindowBeneathIsActive) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus(
        "DISABLED_MainWindowOnTheAccessibilityBusChild.WhatASheetsButtonBroughtIsHeardOnceTheWindowBeneathIsActive",
        kChildVariable, 240'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_MainWindowOnTheAccessibilityBusChild, WhatASheetsButtonBroughtIsHeardOnceTheWindowBeneathIsActive) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    TempDir home;
    TempDir fixture;
    liveIn(home);
    fixture.writeFile("web/package.json", 100);
    fixture.writeFile("web/.next/cache.bin", 300'000);
    fixture.writeFile("photos/2024/one.raw", 400'000);
    fixture.writeFile("photos/2023/two.raw", 300'000);
    fixture.writeFile("notes.txt", 50'000);
    tavrik::test::WindowManagerSession windowManager(home.path());
    ASSERT_TRUE(windowManager.isRunning());

    ListenedApp listened;
    ASSERT_NO_FATAL_FAILURE(listened.start(fixture.path()));
    BusListener& listener = listened.listener;
    MainWindowView* view = listened.view;
    TavrikApp& app = *listened.app;
    SheetHost& sheets = app.mainWindow().sheets();
    const QString windowTitle = app.mainWindow().windowTitle();
    // The index of the main window's first activation since `from`.
    std::map<QString, QString> titles;
    const auto activatedAt = [&](size_t from) -> std::optional<size_t> {
        for (size_t i = from; i < listener.events.size(); ++i) {
            const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
            if (!event.kind.startsWith(QStringLiteral("Activate:"))) continue;
            if (!titles.count(event.path)) titles[event.path] = listener.nameOf(event);
            if (titles[event.path] == windowTitle) return i;
        }
        return std::nullopt;
    };
    const auto sheetUp = [&](const char* key) -> QDialog* {
        QDialog* sheet = nullptr;
        EXPECT_TRUE(waitFor([&] {
            sheet = sheets.sheet(QString::fromLatin1(key));
            return sheet && QApplication::activeWindow() == sheet;
        })) << key;
        return sheet;
    };

    // Explore inside from the inspector.
    DiskNodePtr photos;
    for (const DiskNodePtr& child : app.model().map().snapshot->root->children)
        if (child->name == "photos") photos = child;
    ASSERT_TRUE(photos);
    app.mainWindowState()->sheetsState().inspectNode(photos);
    QDialog* inspector = sheetUp("nodeInspector");
    ASSERT_NE(inspector, nullptr);
    // The window beneath is held while the sheet is up: a nameless part of the sheet marks what came.
    ASSERT_TRUE(listener.drained(inspector->findChild<NodeInspector*>()));
    size_t from = listener.events.size();
    inspector->findChild<NodeInspector*>()->exploreButton()->click();
    std::optional<size_t> opened;
    ASSERT_TRUE(waitFor([&] {
        for (size_t i = from; i < listener.events.size() && !opened; ++i) {
            const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
            if (event.kind == QStringLiteral("StateChanged:showing") && event.detail == 1 &&
                listener.roleOf(event) == kRoleNotification && listener.nameOf(event).startsWith(QStringLiteral("photos, ")))
                opened = i;
        }
        return opened && activatedAt(from);
    })) << "the opened folder is never said, or the main window never activated";
    EXPECT_GT(*opened, *activatedAt(from)) << "said before the main window had the keyboard back";

    // Done on the cleanup's result, with the keys.
    QPushButton* clean = view->sidebar()->cleanButton();
    ASSERT_TRUE(waitFor([&] { return clean->isEnabled(); }));
    clean->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clean, Qt::Key_Space);
    QDialog* confirmation = sheetUp("cleanupConfirmation");
    ASSERT_NE(confirmation, nullptr);
    QPushButton* confirm = confirmation->findChild<CleanupConfirmationView*>()->cleanButton();
    confirm->setFocus(Qt::TabFocusReason);
    QTest::keyClick(confirm, Qt::Key_Space);
    QDialog* result = sheetUp("cleanupResult");
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(waitFor([&] { return !app.model().cleanup().isCleaning && listened.caughtUp(); }));
    QPushButton* done = result->findChild<CleanupResultView*>()->doneButton();
    done->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(listener.drained(result->findChild<CleanupResultView*>()));
    from = listener.events.size();
    QTest::keyClick(done, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &app.mainWindow() && activatedAt(from); }));
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(view->sidebar()->isAncestorOf(keys)) << keys->metaObject()->className();
    const QString keysName = QAccessible::queryAccessibleInterface(keys)->text(QAccessible::Name);
    // The keys reported where they are, after the activation.
    EXPECT_TRUE(waitFor([&] {
        const std::optional<size_t> activated = activatedAt(from);
        for (size_t i = *activated; i < listener.events.size(); ++i) {
            const BusEvent event = listener.events[i];  // a copy: asking the bus lets more events come
            if ((event.kind == QStringLiteral("Focus:") ||
                 (event.kind == QStringLiteral("StateChanged:focused") && event.detail == 1)) &&
                listener.nameOf(event) == keysName)
                return true;
        }
        return false;
    })) << "no focus event for " << keysName.toStdString() << " as the keys came back";
}
