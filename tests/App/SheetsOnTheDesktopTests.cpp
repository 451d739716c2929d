// Every sheet holds its whole window on a real desktop, as a modal sheet does: the application
// under a window manager (openbox on Xvfb), a user at the display whose pointer and keys go
// through the X server (so the window manager sees them too), and assistive technology on the
// accessibility bus. For every kind of sheet the application shows (the main window's sheets, the
// four tool windows, the guide, Update Settings and the crash report, the messages, and sheets of
// sheets), every way a user reaches what lies beneath leaves it as it was:
// - the pointer resting on a control beneath (a match chip does not become the focused match, a
//   metric card does not lift, nothing beneath is drawn as under the pointer);
// - assistive technology pressing a control beneath (it does not act);
// - a click on a control beside the sheet (it does not act), after which the keys are still the
//   sheet's (Escape closes it);
// - the window beneath activated as a taskbar does, and by Alt+Tab: the keys stay the sheet's
//   (Escape closes it, and does not clear the search whose field has the keys beneath).
// One window manager session and one application serve the whole table; last, File › Quit chosen
// with the pointer over a message ends the application.
//
// Qt offers its accessibility bridge on a desktop platform alone: the test runs itself again in a
// child process on xcb under Xvfb, with a session bus and an accessibility bus of its own.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/AppMenus.h"
#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "DiskMap/CommandLineFolder.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/ExplorerPanelParts.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "Platform/Settings.h"
#include "Platform/WindowManagerHints.h"
#include "Support/AccessibilityBusListener.h"
#include "Support/CrashReportManager.h"
#include "Support/DesktopChild.h"
#include "Support/TempDir.h"
#include "Support/UpdatesView.h"
#include "Support/WindowManagerSession.h"
#include "Support/XDisplayUser.h"
#include "ToolWindows/AIStorage/AIStorageGroupList.h"
#include "ToolWindows/AIStorage/AIStorageView.h"
#include "ToolWindows/ToolWindowHost.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/SheetHost.h"

using tavrik::test::TempDir;
using tavrik::test::XDisplayUser;

namespace {

constexpr const char* kChildVariable = "TAVRIK_SHEETS_DESKTOP_CHILD";

template <typename Done>
bool waitFor(Done done) {
    return QTest::qWaitFor(done, 10'000);
}

// The child's settings, data and caches go to `home`.
void liveIn(TempDir& home) {
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, home.mkdirs(std::string(variable)).c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
}

// Where the toolkit last had the pointer, as the window system told it: a window's own events,
// before any widget sees them.
class PointerSeen final : public QObject {
public:
    PointerSeen() { qApp->installEventFilter(this); }
    std::optional<QPoint> at;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWindowType()) return false;
        switch (event->type()) {
            case QEvent::Enter:
                at = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
                break;
            case QEvent::MouseMove:
                at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                break;
            case QEvent::MouseButtonRelease:
                ++releases;
                break;
            default:
                break;
        }
        return false;
    }
};

// The application on a scanned home, under the window manager, with its user and a listener.
struct Session {
    tavrik::test::AccessibilityBusListener listener{tavrik::test::AccessibilityBusListener::busAddress()};
    MemorySettingsStore settings;
    std::optional<TavrikApp> app;
    MainWindowView* view = nullptr;
    XDisplayUser user;
    PointerSeen pointer;
    QString bridge;  // the application's name on the accessibility bus

    ShellWindow& window() { return app->mainWindow(); }
    SheetHost& sheets() { return window().sheets(); }
    SheetsState& sheetsState() { return app->mainWindowState()->sheetsState(); }

    // The sheet in front of all others over the main window, or null.
    QDialog* frontmost() {
        QDialog* front = nullptr;
        for (SheetHost* host = &sheets(); host->sheet(host->shownKey());) {
            front = host->sheet(host->shownKey());
            host = &SheetHost::over(front);
        }
        return front;
    }
    // The keys of the sheets up, from the main window's in.
    QStringList shownKeys() {
        QStringList keys;
        for (SheetHost* host = &sheets(); host->sheet(host->shownKey());) {
            keys << host->shownKey();
            host = &SheetHost::over(host->sheet(host->shownKey()));
        }
        return keys;
    }

    // Everything beneath a sheet that a key, a click, a hover or an action could change.
    QString beneath() {
        const MainWindowSlices::Layout& layout = app->mainWindowState()->layout();
        const MainWindowSlices::Sheets& up = app->mainWindowState()->sheets();
        QStringList state;
        state << QStringLiteral("layout %1%2%3%4")
                     .arg(layout.listMode)
                     .arg(layout.orbitMode)
                     .arg(layout.cleanupMode)
                     .arg(QString::fromStdString(layout.recommendationJumpTarget.value_or("-")));
        state << QStringLiteral("sheets %1 %2 %3%4%5 tool %6")
                     .arg(up.inspectedNode ? QString::fromStdString(up.inspectedNode->path)
                                           : QStringLiteral("-"))
                     .arg(up.inspectedRecommendation ? QString::fromStdString(up.inspectedRecommendation->id)
                                                     : QStringLiteral("-"))
                     .arg(up.showingScanIssues)
                     .arg(up.showingScriptPreview)
                     .arg(up.showingCleanupConfirmation)
                     .arg(up.activeTool ? static_cast<int>(*up.activeTool) : -1);
        state << QStringLiteral("pending tool %1")
                     .arg(app->toolNavigation().pendingTool()
                              ? static_cast<int>(*app->toolNavigation().pendingTool())
                              : -1);
        state << QStringLiteral("selected %1").arg(app->model().selection().selectedIDs.size());
        state << QStringLiteral("search '%1'").arg(view->searchField()->text());
        // The match the search shows first (the one under the pointer, else the first found),
        // which dims the orbit and orders the list, and the legend row previewed.
        const MainWindowSlices::Pointer& pointer = app->mainWindowState()->pointer();
        state << QStringLiteral("focused match %1 legend %2")
                     .arg(QString::fromStdString(pointer.hoveredSearchNodeID.value_or("-")))
                     .arg(pointer.hoveredCategory ? static_cast<int>(*pointer.hoveredCategory) : -1);
        for (int i = 0; i < 4; ++i)
            state << QStringLiteral("card %1 hovering %2").arg(i).arg(view->metricCard(i)->isHovering());
        state << QStringLiteral("welcome %1 updates %2")
                     .arg(app->isShowingWelcome())
                     .arg(app->isShowingUpdates());
        state << QStringLiteral("up ") + shownKeys().join(QLatin1Char(' '));
        // What the toolkit has under the pointer beneath the frontmost sheet (styles and painters
        // draw it hovered).
        QDialog* front = frontmost();
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == front || !top->isVisible()) continue;
            for (QWidget* part : top->findChildren<QWidget*>())
                if (!part->isWindow() && part->isVisible() && part->underMouse())
                    state << QStringLiteral("under the pointer %1 '%2'")
                                 .arg(QString::fromLatin1(part->metaObject()->className()), part->accessibleName());
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* storage = top->isVisible() ? top->findChild<AIStorageView*>() : nullptr;
            if (!storage) continue;
            state << QStringLiteral("AI storage search '%1' hovering %2")
                         .arg(storage->searchText(),
                              QString::fromStdString(
                                  storage->groupList()->list()->hoveredRow().value_or("-")));
        }
        return state.join(QLatin1Char('\n'));
    }

    // Whether `point` (global) lies on `window` and on no sheet in front of it.
    bool uncovered(QPoint point, const QWidget* window) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == window || !top->isVisible() || top->windowType() != Qt::Sheet) continue;
            if (top->frameGeometry().adjusted(-12, -12, 12, 12).contains(point)) {
                // Only what stands in front of `window`: the sheets stacked on it.
                for (const QWidget* at = top; at;
                     at = at->parentWidget() ? at->parentWidget()->window() : nullptr)
                    if (at->parentWidget() && at->parentWidget()->window() == window) return false;
            }
        }
        return window->frameGeometry().contains(point);
    }

    // The first of `controls` whose centre the user can reach beside the sheets.
    QWidget* reachable(const std::vector<QWidget*>& controls) {
        for (QWidget* control : controls) {
            if (control && control->isVisible() &&
                uncovered(control->mapToGlobal(control->rect().center()), control->window()))
                return control;
        }
        return nullptr;
    }

    // A point of `window`'s content beside the sheets in front of it, off its menu bar.
    // (The window manager may still be moving a sheet it has just shown, as into the screen's free
    // area, so this waits for such a spot before it says there is none.)
    std::optional<QPoint> beside(QWidget* window) {
        std::optional<QPoint> spot;
        waitFor([&] { return (spot = spotBeside(window)).has_value(); });
        return spot;
    }
    std::optional<QPoint> spotBeside(QWidget* window) {
        const QRect area = window->geometry();
        for (const double y : {0.5, 0.9, 0.2})
            for (const double x : {0.04, 0.96, 0.5}) {
                const QPoint at(area.left() + static_cast<int>(x * area.width()),
                                area.top() + static_cast<int>(y * area.height()));
                QWidget* there = QApplication::widgetAt(at);
                if (uncovered(at, window) && there && there->window() == window &&
                    !qobject_cast<QMenuBar*>(there))
                    return at;
            }
        return std::nullopt;
    }

    // The pointer onto `at` (global), once the toolkit has it there.
    bool pointAt(QPoint at) {
        user.moveTo(at);
        return waitFor([&] { return pointer.at == at; });
    }
    bool pointAt(QWidget* control) { return pointAt(control->mapToGlobal(control->rect().center())); }

    // What the toolkit asked of the display so far (a window unmapped) has been done there.
    static void toolkitSynced() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* display = x11 ? x11->connection() : nullptr;
        if (!display) return;
        std::free(xcb_get_input_focus_reply(display, xcb_get_input_focus(display), nullptr));
    }

    // Takes every sheet down as its user would (reject), front first, and puts the keys back on
    // the main window (sheets closed one right after the other can leave the window manager
    // without a window to hand the focus to).
    void closeAll() {
        for (int guard = 0; guard < 8 && frontmost(); ++guard) {
            QDialog* front = frontmost();
            front->reject();
            waitFor([&] { return frontmost() != front; });
        }
        ASSERT_EQ(frontmost(), nullptr) << shownKeys().join(QLatin1Char(' ')).toStdString();
        // The sheets' windows are gone from the display before the window manager is asked.
        toolkitSynced();
        ASSERT_TRUE(user.windowManagerCaughtUp());
        user.askToActivate(window().winId());
        ASSERT_TRUE(user.windowManagerCaughtUp());
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window(); }));
    }
};

QAbstractButton* buttonNamed(QWidget* within, const QString& text) {
    for (QAbstractButton* button : within->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

}  // namespace

TEST(SheetsOnTheDesktop, EverySheetHoldsItsWholeWindowHoweverItIsReached) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus(
        "DISABLED_SheetsOnTheDesktopChild.EverySheetHoldsItsWholeWindowHoweverItIsReached", kChildVariable,
        280'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_SheetsOnTheDesktopChild, EverySheetHoldsItsWholeWindowHoweverItIsReached) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable))
        << "runs in the child process of the test above only";
    TempDir home;
    TempDir fixture;
    liveIn(home);
    // A home with a project's dependencies and build cache (safe to clear), notes and reports.
    fixture.writeFile("web/package.json", 100);
    fixture.writeFile("web/.next/cache.bin", 300'000);
    for (int i = 0; i < 4; ++i)
        fixture.writeFile("web/node_modules/lib" + std::to_string(i) + "/index.js", 200'000);
    fixture.writeFile("notes.txt", 50'000);
    // Reports a search finds, shown as match chips.
    for (int i = 1; i <= 3; ++i)
        fixture.writeFile("docs/report-" + std::to_string(i) + ".txt", 40'000 * i);

    tavrik::test::WindowManagerSession windowManager(home.path());
    ASSERT_TRUE(windowManager.isRunning());

    Session s;
    ASSERT_TRUE(s.user.isReady()) << "the display offers no XTEST";
    ASSERT_TRUE(s.listener.isConnected()) << "no accessibility bus answers";
    ASSERT_TRUE(s.listener.listen()) << "the registry took no listener";
    TavrikApp::Environment environment;
    environment.settings = &s.settings;
    environment.commandLine = CommandLineFolder::asked({"Tavrik", "--scan", fixture.path()}, "/");
    environment.tray.isTrayAvailable = [] { return false; };
    s.app.emplace(std::move(environment));
    TavrikApp& app = *s.app;
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window()));
    s.view = qobject_cast<MainWindowView*>(s.window().centralWidget());
    ASSERT_NE(s.view, nullptr);
    DiskMapModel& model = app.model();
    ASSERT_TRUE(waitFor([&] {
        return !model.isStartingScan() && model.map().snapshot && !model.scanActivity().isScanning &&
               !model.map().recommendations.empty();
    })) << "the home is mapped with its recommendations";
    // The application's name on the accessibility bus, from what it sends.
    ASSERT_TRUE(s.listener.drained(s.view));
    s.bridge = s.listener.events.back().sender;
    ASSERT_TRUE(s.user.windowManagerCaughtUp());
    MainWindowView& view = *s.view;

    // The controls of the main window whose press shows in what `beneath` reads: a tool's tile in
    // the sidebar (the one assistive technology presses: the layout's switches toggle, which
    // does nothing), the layout's switches, the metric cards that jump to the sidebar.
    const auto mainControls = [&] {
        std::vector<QWidget*> controls;
        for (QAbstractButton* tile : view.sidebar()->findChildren<QAbstractButton*>())
            if (tile->isVisible() && tile->accessibleName() == QStringLiteral("Space Tracker"))
                controls.push_back(tile);
        for (int i = 0; i < 3; ++i)
            controls.push_back(view.modeButton(i));
        for (int i = 0; i < 4; ++i)
            controls.push_back(view.metricCard(i));
        return controls;
    };
    const auto cards = [&] {
        std::vector<QWidget*> controls;
        for (int i = 0; i < 4; ++i)
            controls.push_back(view.metricCard(i));
        return controls;
    };
    // The probes see what they look for: with no sheet up, a click, assistive technology's press
    // and the pointer act beneath.
    {
        s.user.moveTo(QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return !s.beneath().contains(QStringLiteral("under the pointer")); }));
        const QString before = s.beneath();
        const MainWindowSlices::Layout layout = app.mainWindowState()->layout();
        QWidget* list = view.modeButton(1);
        ASSERT_TRUE(s.pointAt(list));
        const int releases = s.pointer.releases;
        s.user.click();
        ASSERT_TRUE(waitFor([&] {
            return s.pointer.releases > releases && app.mainWindowState()->layout().listMode;
        })) << "a click";
        ASSERT_TRUE(s.pointAt(view.modeButton(2)));
        s.user.click();
        ASSERT_TRUE(waitFor([&] { return app.mainWindowState()->layout() == layout; })) << "a click back";
        s.user.moveTo(QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return s.beneath() == before; })) << "the pointer gone";
        ASSERT_EQ(mainControls().front()->accessibleName(), QStringLiteral("Space Tracker"));
        ASSERT_TRUE(s.listener.doAction(
            s.bridge, tavrik::test::AccessibilityBusListener::pathOf(mainControls().front())));
        ASSERT_TRUE(waitFor([&] { return s.sheets().isShown(QString::fromLatin1(kToolSheetKey)); }))
            << "an action";
        ASSERT_NO_FATAL_FAILURE(s.closeAll());
        QWidget* card = s.reachable(cards());
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(s.pointAt(card));
        ASSERT_TRUE(waitFor([&] { return s.beneath() != before; })) << "the pointer";
        s.user.moveTo(QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return s.beneath() == before; })) << "the pointer gone";
    }
    // A search with matches beneath, its field holding the keys: the match chip under the pointer
    // becomes the focused match (the orbit dims the rest, the list reorders), and a key typed
    // into the field would change the search.
    auto* matches = dynamic_cast<ExplorerParts::MatchesRow*>(view.explorerPanel()->matchesRow());
    ASSERT_NE(matches, nullptr);
    view.searchField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(view.searchField(), QStringLiteral("report"));
    const auto chips = [&] {
        std::vector<QWidget*> controls;
        for (QWidget* control : matches->controls())
            if (control->isVisible() && dynamic_cast<ExplorerParts::Button*>(control)) controls.push_back(control);
        return controls;
    };
    ASSERT_TRUE(waitFor([&] { return chips().size() >= 2; })) << "the matches are shown as chips";
    {
        const QString before = s.beneath();
        QWidget* chip = s.reachable(chips());
        ASSERT_NE(chip, nullptr);
        ASSERT_TRUE(s.pointAt(chip));
        ASSERT_TRUE(waitFor([&] { return s.beneath() != before; })) << "the pointer on a chip";
        ASSERT_TRUE(s.pointAt(view.modeButton(1)));
        s.user.moveTo(QPoint(1, 1));
        ASSERT_TRUE(waitFor([&] { return s.beneath() == before; })) << "the pointer gone from the chip";
    }
    // What the pointer resting beneath could change: a match chip, a metric card.
    const auto hoverTargets = [&] {
        return std::vector<QWidget*>{s.reachable(chips()), s.reachable(cards())};
    };

    const auto shown = [&](SheetHost& host, const QString& key) -> QDialog* {
        if (!waitFor([&] { return host.isShown(key) && host.sheet(key)->windowHandle()->isExposed(); }))
            return nullptr;
        return host.sheet(key);
    };
    const auto onMain = [&](const char* key) { return shown(s.sheets(), QString::fromLatin1(key)); };
    const auto overSheet = [&](QDialog* under, const char* key) -> QDialog* {
        return under ? shown(SheetHost::over(under), QString::fromLatin1(key)) : nullptr;
    };
    const auto doneOf = [](QWidget* sheet) -> std::vector<QWidget*> {
        return {sheet ? buttonNamed(sheet, QStringLiteral("Done")) : nullptr};
    };

    struct Kind {
        const char* name;
        std::function<QDialog*()> open;  // puts the sheet up (and what it stands on); the sheet
        // The window right under the sheet, and its controls whose press shows beneath (the
        // first is the one assistive technology presses).
        std::function<QWidget*(QDialog* sheet)> under;
        std::function<std::vector<QWidget*>(QDialog* sheet)> controls;
    };
    const auto mainUnder = [&](QDialog*) -> QWidget* { return &s.window(); };
    const auto mainUnderControls = [&](QDialog*) { return mainControls(); };
    const auto underSheet = [](QDialog* sheet) -> QWidget* { return sheet->parentWidget()->window(); };
    const auto underSheetControls = [&](QDialog* sheet) { return doneOf(sheet->parentWidget()->window()); };
    // The sheet `key` of the main window that `ask` puts up.
    const auto upAfter = [&](std::function<void()> ask, const char* key) {
        return [=, &onMain]() -> QDialog* {
            ask();
            return onMain(key);
        };
    };
    // A message asked for (`ask`) over a sheet of the main window (`openUnder`, `underKey`).
    const auto messageOver = [&](std::function<void()> openUnder, const char* underKey,
                                 std::function<void()> ask, const char* key) {
        return [=, &onMain, &overSheet]() -> QDialog* {
            openUnder();
            QDialog* under = onMain(underKey);
            ask();
            return overSheet(under, key);
        };
    };
    const auto tool = [&](TavrikTool which) {
        return [&, which] {
            app.openTool(which);
            return onMain(kToolSheetKey);
        };
    };
    const Kind kinds[] = {
        {"the node inspector",
         upAfter([&] { s.sheetsState().inspectNode(model.map().snapshot->root); }, "nodeInspector"),
         mainUnder, mainUnderControls},
        {"the recommendation inspector",
         upAfter([&] { s.sheetsState().inspectRecommendation(model.map().recommendations.front()); },
                 "recommendationInspector"),
         mainUnder, mainUnderControls},
        {"the scan issues", upAfter([&] { s.sheetsState().setShowingScanIssues(true); }, "scanIssues"),
         mainUnder, mainUnderControls},
        {"the script preview",
         upAfter([&] { s.sheetsState().setShowingScriptPreview(true); }, "scriptPreview"), mainUnder,
         mainUnderControls},
        {"the cleanup confirmation",
         upAfter(
             [&] {
                 std::set<std::string> safe;
                 for (const Recommendation& item : model.map().recommendations)
                     if (item.kind == RecommendationKind::safe) safe.insert(item.id);
                 model.setSelectedIDs(safe);
                 s.sheetsState().setShowingCleanupConfirmation(true);
             },
             "cleanupConfirmation"),
         mainUnder, mainUnderControls},
        {"Duplicate Finder", tool(TavrikTool::duplicates), mainUnder, mainUnderControls},
        {"AI Cache & Logs", tool(TavrikTool::aiStorage), mainUnder, mainUnderControls},
        {"Dev Cleanup", tool(TavrikTool::devCleanup), mainUnder, mainUnderControls},
        {"Space Tracker", tool(TavrikTool::activity), mainUnder, mainUnderControls},
        {"the welcome guide", upAfter([&] { app.perform(MenuCommand::showWelcome); }, "welcome"), mainUnder,
         mainUnderControls},
        {"Update Settings (the menus stay live)",
         upAfter([&] { app.perform(MenuCommand::updateSettings); }, "updates"), mainUnder, mainUnderControls},
        {"the crash report (the menus stay live)",
         upAfter(
             [&] {
                 app.crashReports().setPendingReport(
                     PendingCrashReport{QStringLiteral("Tavrik-1.crash:1"), Timestamp{},
                                        QStringLiteral("Tavrik crash report"), QStringLiteral("Unknown")});
             },
             "crashReport"),
         mainUnder, mainUnderControls},
        {"the update check's message",
         upAfter([&] { app.perform(MenuCommand::checkForUpdates); }, "softwareUpdate"), mainUnder,
         mainUnderControls},
        {"the no-file-manager message over the inspector",
         messageOver([&] { s.sheetsState().inspectNode(model.map().snapshot->root); }, "nodeInspector",
                     [&] { app.showNoFileManager(fixture.path()); }, "noFileManager"),
         underSheet, underSheetControls},
        {"the update check's message over Update Settings",
         messageOver([&] { app.perform(MenuCommand::updateSettings); }, "updates",
                     [&] { app.perform(MenuCommand::checkForUpdates); }, "softwareUpdate"),
         underSheet, underSheetControls},
        {"a tool's own sheet over the tool",
         [&]() -> QDialog* {
             QDialog* storage = tool(TavrikTool::aiStorage)();
             auto* window = storage ? storage->findChild<AIStorageView*>() : nullptr;
             if (!window) return nullptr;
             window->showAddLocation();
             return overSheet(storage, AIStorageView::kAddKey);
         },
         underSheet, underSheetControls},
    };

    // Opens the kind's sheet, with the keys in it once the window manager has placed it.
    const auto open = [&](const Kind& kind) -> QDialog* {
        QDialog* sheet = kind.open();
        if (!sheet || !waitFor([&] { return QApplication::activeWindow() == sheet; }) ||
            !s.user.windowManagerCaughtUp())
            return nullptr;
        return sheet;
    };
    // Escape, typed at the display, reaches the sheet: it closes.
    const auto escapeCloses = [&](QDialog* sheet) {
        const QPointer<QDialog> guard(sheet);
        s.user.type(XDisplayUser::kEscape);
        return waitFor([&] { return !guard || !guard->isVisible(); });
    };

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QDialog* sheet = open(kind);
        if (!sheet) {
            ADD_FAILURE() << "the sheet does not come up";
            ASSERT_NO_FATAL_FAILURE(s.closeAll());
            continue;
        }
        EXPECT_TRUE(WindowManagerHints::isMarkedModal(sheet->windowHandle()))
            << "the window manager was told";
        QString before = s.beneath();

        // The pointer resting on a control beneath, beside the sheets.
        std::vector<std::pair<QPoint, std::string>> spots;
        for (QWidget* target : hoverTargets())
            if (target)
                spots.emplace_back(target->mapToGlobal(target->rect().center()),
                                   target->accessibleName().toStdString());
        const std::optional<QPoint> besideSheet = s.beside(kind.under(sheet));
        ASSERT_TRUE(besideSheet) << "the window beneath shows beside the sheet";
        spots.emplace_back(*besideSheet, "the window beneath beside the sheet");
        for (const auto& [at, what] : spots) {
            ASSERT_TRUE(s.pointAt(at));
            QCoreApplication::processEvents();
            EXPECT_EQ(s.beneath().toStdString(), before.toStdString()) << "the pointer over " << what;
            before = s.beneath();
        }
        // Assistive technology pressing a control beneath (a button stays down for a moment).
        const QPointer<QDialog> up(sheet);
        QWidget* pressed = kind.controls(sheet).front();
        ASSERT_NE(pressed, nullptr);
        const std::string pressedName = pressed->accessibleName().toStdString();
        // Refused (no reply, or a false one) where the control takes no action.
        s.listener.doAction(s.bridge, tavrik::test::AccessibilityBusListener::pathOf(pressed));
        const QPointer<QAbstractButton> button = qobject_cast<QAbstractButton*>(pressed);
        ASSERT_TRUE(waitFor([&] { return !button || !button->isDown(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(s.beneath().toStdString(), before.toStdString())
            << "assistive technology's press of " << pressedName;
        before = s.beneath();
        if (!up || s.frontmost() != up) {
            ASSERT_NO_FATAL_FAILURE(s.closeAll());
            sheet = open(kind);
            ASSERT_NE(sheet, nullptr);
            before = s.beneath();
        }
        // A click beside the sheet on a control beneath; then the keys are still the sheet's.
        // (Where no such control shows beside the sheet, the window beneath beside it.)
        QWidget* target = s.reachable(kind.controls(sheet));
        const std::string clicked = target ? target->accessibleName().toStdString() : "the window beneath";
        ASSERT_TRUE(target ? s.pointAt(target) : s.pointAt(*s.beside(kind.under(sheet))));
        const int releases = s.pointer.releases;
        s.user.click();
        // The toolkit took the click (and asked the window manager to activate its window, as it
        // does for a click), and the window manager did what it does with both.
        ASSERT_TRUE(waitFor([&] { return s.pointer.releases > releases; }));
        ASSERT_TRUE(s.user.windowManagerCaughtUp());
        QCoreApplication::processEvents();
        EXPECT_EQ(s.beneath().toStdString(), before.toStdString())
            << "a click beside the sheet on " << clicked;
        EXPECT_TRUE(escapeCloses(sheet)) << "after a click beside the sheet, the keys are not the sheet's";
        s.user.moveTo(QPoint(1, 1));
        ASSERT_NO_FATAL_FAILURE(s.closeAll());

        // The window beneath activated as a taskbar activates it, then by Alt+Tab.
        const struct Way {
            const char* name;
            std::function<void(QWidget* under)> activate;
        } ways[] = {
            {"activated as a taskbar does", [&](QWidget* under) { s.user.askToActivate(under->winId()); }},
            {"Alt+Tab",
             [&](QWidget*) {
                 // Alt held until the window manager took the Tab, as a user holds it.
                 s.user.press(XDisplayUser::kAltLeft);
                 s.user.type(XDisplayUser::kTab);
                 ASSERT_TRUE(s.user.windowManagerCaughtUp());
                 s.user.release(XDisplayUser::kAltLeft);
                 ASSERT_TRUE(s.user.keyboardFree()) << "the window manager's cycle never ends";
             }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            // A key that reached the window beneath would reach the search there (Escape clears it).
            ASSERT_EQ(s.window().focusWidget(), view.searchField());
            sheet = open(kind);
            ASSERT_NE(sheet, nullptr);
            before = s.beneath();
            way.activate(kind.under(sheet));
            ASSERT_TRUE(s.user.windowManagerCaughtUp());
            QCoreApplication::processEvents();
            EXPECT_EQ(s.beneath().toStdString(), before.toStdString());
            EXPECT_TRUE(escapeCloses(sheet)) << "the keys are not the sheet's";
            ASSERT_NO_FATAL_FAILURE(s.closeAll());
        }
    }

    // Last: File › Quit with the pointer over a message the window manager keeps in front (the
    // update check's), as the user clicks them. The quit ends the application's run; a quit that
    // never came leaves it going, and it is ended as failed.
    const Kind* updateMessage = std::find_if(std::begin(kinds), std::end(kinds), [](const Kind& kind) {
        return std::string(kind.name) == "the update check's message";
    });
    ASSERT_NE(updateMessage, std::end(kinds));
    ASSERT_NE(open(*updateMessage), nullptr);
    QMenuBar* bar = s.window().menuBar();
    QAction* fileTitle = bar->actions().front();
    QTimer::singleShot(0, [&] {
        s.user.moveTo(bar->mapToGlobal(bar->actionGeometry(fileTitle).center()));
        s.user.click();
        QMenu* file = fileTitle->menu();
        if (!waitFor([&] { return file->isVisible(); })) {
            ADD_FAILURE() << "the File menu does not open over the message";
            return;
        }
        QAction* quit = app.menus().action(MenuCommand::quit);
        s.user.moveTo(file->mapToGlobal(file->actionGeometry(quit).center()));
        s.user.click();
    });
    QTimer::singleShot(20'000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(s.window().isVisible());
}
