// The application as a user meets it: started with "--scan" on a small folder in a home of its
// own, it maps the folder and the window's widgets show it; the layouts switch, a search finds a
// nested file, a folder is explored and Back returns.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <cmath>
#include <sstream>
#include <sys/stat.h>

#include "ViewKit/SheetHost.h"
#include "App/ShellWindow.h"
#include "App/AppServices.h"
#include "App/TavrikApp.h"
#include "MainWindow/Details/DetailSheets.h"
#include "MainWindow/Details/NodeDetailSheet.h"
#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/ExplorerPanelParts.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MainWindowState.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/RecommendationPanelBinding.h"
#include "MainWindow/StatusViews/CapacityOverviewView.h"
#include "MainWindow/StatusViews/ExplorerStatusLine.h"
#include "MainWindow/StatusViews/MapNotices.h"
#include "MainWindow/StatusViews/MetricCard.h"
#include "MainWindow/TopBar.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "Persistence/ScanCache.h"
#include "Support/CrashReportManager.h"
#include "Platform/GioTrash.h"
#include "Scanning/SizeText.h"
#include "Platform/Settings.h"
#include "ViewKit/MotionPreferences.h"
#include "Support/TempDir.h"
#include "DiskMap/FolderChooser.h"
#include "ToolWindows/DevCleanup/DevCleanupGroupList.h"
#include "ToolWindows/DevCleanup/DevCleanupSheets.h"
#include "Cleanup/CleanupSheets.h"
#include "Scanning/PlatformWords.h"
#include "ToolWindows/DevCleanup/DevCleanupView.h"
#include "ToolWindows/ToolWindowHost.h"
#include "MainWindow/MainWindowTools.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/MenuKeys.h"
#include "ViewKit/FocusRing.h"
#include "MainWindow/Details/SidebarSections.h"
#include "Support/KeyboardAccess.h"
#include "Support/TestPointer.h"
#include "Support/AccessibilityAudit.h"
#include "Support/OffscreenScreens.h"
#include "ViewKit/AccessibleTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

using tavrik::test::TempDir;

namespace {

// Waits for `done` while the event loop runs, up to 20 s.
template <typename Done>
bool waitFor(Done done) {
    return QTest::qWaitFor(done, 20'000);
}

// Waits until the window has drawn a new map and then refreshed after it (its own refresh and
// the sidebar's wait for the frame that draws the map), and no refresh waits any more.
bool windowCaughtUp(TavrikApp& app) {
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    return view && waitFor([&] { return !view->isWaitingForMapFrame() && !view->isRefreshPending(); });
}

std::map<std::string, int64_t> childSizes(const std::vector<OrbitItem>& items) {
    std::map<std::string, int64_t> sizes;
    for (const OrbitItem& item : items) sizes[item.node->name] = item.node->bytes;
    return sizes;
}

// The application as "Tavrik --scan <folder>" starts it, with the real disk map model.
TavrikApp::Environment launchedOn(const std::string& folder, SettingsStore& settings) {
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.commandLine = CommandLineFolder::asked({"Tavrik", "--scan", folder}, "/");
    environment.tray.isTrayAvailable = [] { return false; };
    return environment;
}

// Points the home and the data folders of the application into `home`.
void useAsHome(const TempDir& home) {
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", home.mkdirs("data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", home.mkdirs("state").c_str(), 1);
}

// Motion reduced by the application's own setting while it lives. The setting goes back and is
// written out before the test's home goes (so it is made after that home): a write still pending
// at the process's end would make the settings file again, in a home removed by then.
class AppReducesMotion {
public:
    AppReducesMotion() { MotionPreferences::shared().setAppSetting(true); }
    ~AppReducesMotion() {
        MotionPreferences::shared().setAppSetting(false);
        QSettingsStore::sync();
    }
    AppReducesMotion(const AppReducesMotion&) = delete;
    AppReducesMotion& operator=(const AppReducesMotion&) = delete;
};

// Each key to the widget holding the focus at the moment it is delivered.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyPress(QApplication::focusWidget(), key, modifiers);
}
void letGo(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
}

// The orders in which Alt+Left's keys can reach the window: either key let go first; Alt's release
// delivered before the Left it was held for (an input method that takes its time over the Left);
// and each key coming again after the window took Left's press as the chord, as a screen reader's
// bridge hands back the keys it passed on (Alt's press then comes after the Left).
enum class AltLeftOrder { leftLetGoFirst, altLetGoFirst, altDeliveredBeforeLeft, handedBackLater };

// Alt+Left in `order`; `chordTaken` waits until the window went back (for handedBackLater).
void sendAltLeft(AltLeftOrder order, const std::function<void()>& chordTaken = {}) {
    press(Qt::Key_Alt, Qt::AltModifier);
    switch (order) {
        case AltLeftOrder::leftLetGoFirst:
            press(Qt::Key_Left, Qt::AltModifier);
            letGo(Qt::Key_Left, Qt::AltModifier);
            letGo(Qt::Key_Alt, Qt::NoModifier);
            break;
        case AltLeftOrder::altLetGoFirst:
            press(Qt::Key_Left, Qt::AltModifier);
            letGo(Qt::Key_Alt, Qt::NoModifier);
            letGo(Qt::Key_Left, Qt::NoModifier);
            break;
        case AltLeftOrder::altDeliveredBeforeLeft:
            letGo(Qt::Key_Alt, Qt::NoModifier);
            press(Qt::Key_Left, Qt::AltModifier);
            letGo(Qt::Key_Left, Qt::NoModifier);
            break;
        case AltLeftOrder::handedBackLater:
            press(Qt::Key_Left, Qt::AltModifier);
            if (chordTaken) chordTaken();
            press(Qt::Key_Alt, Qt::AltModifier);
            letGo(Qt::Key_Alt, Qt::NoModifier);
            letGo(Qt::Key_Left, Qt::NoModifier);
            break;
    }
}

}  // namespace

TEST(MainWindowEndToEnd, ScanOfAFolderShowsItsMapAndTheExplorerWorks) {
    TempDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        ::setenv(variable, home.mkdirs(std::string(variable)).c_str(), 1);
    }
    ::setenv("HOME", home.path().c_str(), 1);
    TempDir fixture;
    fixture.writeFile("web/package.json", 100);
    fixture.writeFile("web/.next/cache.bin", 300'000);
    fixture.writeFile("web/node_modules/lib/index.js", 200'000);
    fixture.writeFile("photos/2024/deep/needle-photo.raw", 400'000);
    fixture.writeFile("notes.txt", 50'000);

    MemorySettingsStore settings;
    TavrikApp app(launchedOn(fixture.path(), settings));
    app.show();

    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));

    // The orbit map lists the folder's children with their sizes.
    OrbitMapView* orbit = view->orbitMap();
    // The window refreshes once more after the scan's last step, with the finished map.
    ASSERT_TRUE(waitFor([&] {
        return orbit->isVisible() && orbit->inputs().root == model.map().snapshot->root &&
               view->topBar()->copyButton()->isEnabled() && !view->sidebar()->inputs().safe.empty();
    }));
    const auto sizes = childSizes(orbit->items());
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_GE(sizes.at("web"), 500'000);
    EXPECT_GE(sizes.at("photos"), 400'000);
    struct stat notes {};
    ASSERT_EQ(::stat((fixture / "notes.txt").c_str(), &notes), 0);
    EXPECT_EQ(sizes.at("notes.txt"), int64_t(notes.st_blocks) * 512);  // the space the file takes

    // The top bar and the cards follow the finished map; the recommendations are counted.
    EXPECT_EQ(view->topBar()->statusText()->text(), "Read-only scan");
    EXPECT_TRUE(view->topBar()->copyButton()->isEnabled());
    MainWindowState& state = *app.mainWindowState();
    EXPECT_FALSE(state.sidebarState().safe().empty());
    EXPECT_FALSE(state.sidebarState().review().empty());
    EXPECT_EQ(view->metricCard(1)->content().detail,
              state.sidebarState().safe().size() == 1
                  ? QString("1 item")
                  : QString("%1 items").arg(state.sidebarState().safe().size()));
    EXPECT_TRUE(view->metricCard(1)->isEnabled());

    // The sidebar lists the fixture's recommendations: the generated .next folder as safe, the
    // node_modules folder for review.
    RecommendationPanel* sidebar = view->sidebar();
    ASSERT_TRUE(sidebar->isVisible());
    std::set<std::string> safeIDs;
    for (const Recommendation& item : sidebar->inputs().safe) safeIDs.insert(item.id);
    EXPECT_EQ(safeIDs, std::set<std::string>{"next"});
    ASSERT_EQ(sidebar->inputs().review.size(), state.sidebarState().review().size());
    EXPECT_FALSE(sidebar->inputs().review.empty());
    EXPECT_TRUE(view->metricCard(2)->isEnabled());

    // The three layouts switch, each showing the same folder.
    QTest::mouseClick(view->modeButton(0), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return view->treemap()->isVisible(); }));
    EXPECT_EQ(view->treemap()->inputs().root, model.map().snapshot->root);
    QTest::mouseClick(view->modeButton(1), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return view->explorerList()->isVisible(); }));
    EXPECT_EQ(view->explorerList()->inputs().root, model.map().snapshot->root);
    EXPECT_TRUE(settings.boolValue(MainWindowRules::kListModeKey, false));

    // A search finds the nested file; the list then holds it.
    QTest::keyClicks(view->searchField(), "needle");
    EXPECT_TRUE(waitFor([&] { return !view->explorerList()->inputs().searchResults.empty(); }));
    const auto& results = view->explorerList()->inputs().searchResults;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front()->path, fixture / "photos/2024/deep/needle-photo.raw");
    view->searchField()->clear();
    state.explorerState().setExplorerSearch(QString());

    // Back in the orbit, a folder is opened (explored) and Back returns to the scanned folder.
    QTest::mouseClick(view->modeButton(2), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return orbit->isVisible(); }));
    EXPECT_FALSE(view->backButton()->isEnabled());
    DiskNodePtr photos;
    for (const OrbitItem& item : orbit->items()) {
        if (item.node->name == "photos") photos = item.node;
    }
    ASSERT_TRUE(photos);
    emit orbit->openRequested(photos);
    ASSERT_TRUE(waitFor([&] { return orbit->inputs().root && orbit->inputs().root->path == photos->path; }));
    EXPECT_EQ(childSizes(orbit->items()).count("2024"), 1u);
    EXPECT_TRUE(view->backButton()->isEnabled());
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return orbit->inputs().root == model.map().snapshot->root; }));
    EXPECT_EQ(childSizes(orbit->items()).size(), 3u);
}

// The application as "Tavrik --scan" starts it on a small folder (a web project with a safe and a
// review recommendation, photos of two years, a note) in a home of its own, its window active,
// its map and recommendations shown: for the tests that work it by keys.
class KeyboardWindowTest : public testing::Test {
protected:
    // `size`, when given, is the window's size.
    void launch(std::optional<QSize> size = std::nullopt) {
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            ::setenv(variable, home.mkdirs(std::string(variable)).c_str(), 1);
        ::setenv("HOME", home.path().c_str(), 1);
        fixture.writeFile("web/package.json", 100);
        fixture.writeFile("web/.next/cache.bin", 300'000);
        fixture.writeFile("web/node_modules/lib/index.js", 200'000);
        fixture.writeFile("photos/2024/one.raw", 400'000);
        fixture.writeFile("photos/2023/two.raw", 300'000);
        fixture.writeFile("notes.txt", 50'000);
        app = std::make_unique<TavrikApp>(launchedOn(fixture.path(), settings));
        app->show();
        if (size) app->mainWindow().resize(*size);
        app->mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
        view = qobject_cast<MainWindowView*>(app->mainWindow().centralWidget());
        ASSERT_NE(view, nullptr);
        DiskMapModel& model = app->model();
        ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
        ASSERT_TRUE(windowCaughtUp(*app));
        ASSERT_TRUE(waitFor([&] { return !view->sidebar()->inputs().safe.empty(); }));
    }

    // The id of the mapped folder's child `name`.
    std::string childId(const char* name) const {
        for (const DiskNodePtr& child : app->model().map().snapshot->root->children)
            if (child->name == name) return child->id();
        ADD_FAILURE() << name;
        return {};
    }

    TempDir home;
    TempDir fixture;
    MemorySettingsStore settings;
    std::unique_ptr<TavrikApp> app;
    MainWindowView* view = nullptr;
};

// What a screen reader reads of the window, its sheets and its popover never tells the user to
// hover or click: a name, a description or a text says what there is, or what the keyboard does.
TEST_F(KeyboardWindowTest, NoAccessibleTextSpeaksOfThePointer) {
    launch();
    static const QRegularExpression pointer(QStringLiteral("\\b(hover|click|clicking|pointer)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto expectNoPointerWords = [&](const char* where) {
        SCOPED_TRACE(where);
        int read = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) continue;
            for (const AccessibleNode& node : AccessibleTree::walk(window)) {
                if (node.state.invisible) continue;
                for (const QString& text : {node.name, node.description, node.value}) {
                    ++read;
                    EXPECT_FALSE(pointer.match(text).hasMatch()) << node.line().toStdString();
                }
            }
        }
        EXPECT_GT(read, 50);
    };
    for (const auto& [mode, layout] : {std::pair{0, "treemap"}, std::pair{1, "list"}, std::pair{2, "orbit"}}) {
        view->modeButton(mode)->click();
        ASSERT_TRUE(windowCaughtUp(*app));
        expectNoPointerWords(layout);
    }
    SheetsState& sheets = app->mainWindowState()->sheetsState();
    sheets.inspectNode(app->model().map().snapshot->root);
    ASSERT_TRUE(waitFor([&] { return !app->mainWindow().sheets().shownKey().isEmpty(); }));
    expectNoPointerWords("the inspector");
    sheets.dismissNodeInspector();
    ASSERT_TRUE(waitFor([&] { return app->mainWindow().sheets().shownKey().isEmpty(); }));
    sheets.setShowingUnmappedExplanation(true);
    ASSERT_TRUE(waitFor([&] { return view->unmappedPopover() && view->unmappedPopover()->isVisible(); }));
    expectNoPointerWords("the Not mapped explanation");
    sheets.setShowingUnmappedExplanation(false);
}

// What a sheet is about is said as it comes up: the inspector's item with its size and path, the
// recommendation's name and size. The "Not mapped" explanation is a window of the application's
// accessibility tree, named by its title and read with its explanation.
TEST_F(KeyboardWindowTest, AScreenReaderHearsWhatASheetIsAboutAndFindsTheNotMappedExplanation) {
    launch();
    SheetsState& sheets = app->mainWindowState()->sheetsState();
    const DiskNodePtr photos = [&] {
        for (const DiskNodePtr& child : app->model().map().snapshot->root->children)
            if (child->name == "photos") return child;
        return DiskNodePtr();
    }();
    ASSERT_TRUE(photos);
    tavrik::test::HeardEvents heard;
    sheets.inspectNode(photos);
    ASSERT_TRUE(waitFor([&] { return !heard.announcements().isEmpty(); }));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("photos, ") +
                                                QString::fromStdString(SizeText::string(photos->bytes, false)) +
                                                QStringLiteral(", ") + QString::fromStdString(photos->path));
    sheets.dismissNodeInspector();
    ASSERT_TRUE(waitFor([&] { return app->mainWindow().sheets().shownKey().isEmpty(); }));

    const Recommendation& next = view->sidebar()->inputs().safe.front();
    heard.clear();
    sheets.inspectRecommendation(next);
    ASSERT_TRUE(waitFor([&] { return !heard.announcements().isEmpty(); }));
    EXPECT_EQ(heard.announcements().back(), QString::fromStdString(next.title) + QStringLiteral(", ") +
                                                QString::fromStdString(SizeText::string(next.bytes, false)));
    sheets.dismissRecommendationInspector();
    ASSERT_TRUE(waitFor([&] { return app->mainWindow().sheets().shownKey().isEmpty(); }));

    sheets.setShowingUnmappedExplanation(true);
    ASSERT_TRUE(waitFor([&] { return view->unmappedPopover() && view->unmappedPopover()->isVisible(); }));
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* popover = nullptr;
    for (int i = 0; i < application->childCount(); ++i)
        if (application->child(i)->object() == view->unmappedPopover()) popover = application->child(i);
    ASSERT_NE(popover, nullptr) << "a window of the application";
    EXPECT_TRUE(popover->text(QAccessible::Name).startsWith(QStringLiteral("Not mapped")))
        << popover->text(QAccessible::Name).toStdString();
    const QString explanation = popover->text(QAccessible::Description);
    EXPECT_FALSE(explanation.isEmpty()) << "its explanation";
    // Read once: no text inside the popover says it again.
    int saying = 0;
    for (const AccessibleNode& node : AccessibleTree::walk(view->unmappedPopover())) {
        if (node.state.invisible) continue;
        for (const QString& text : {node.name, node.description, node.value}) saying += text.contains(explanation);
    }
    EXPECT_EQ(saying, 1) << explanation.toStdString();
    sheets.setShowingUnmappedExplanation(false);
}

// The window's main road by keys alone: after a scan, the treemap is reached with Tab and walked
// with the arrows, Return opens a folder and Backspace goes back; the recommendations are reached
// the same way, Return on a row inspects it, Space on its check box selects it, and Return on
// "Clean" brings up the cleanup sheet with the keyboard on its Cancel.
TEST_F(KeyboardWindowTest, TheMainRoadByKeysAlone) {
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindowView* view = this->view;
    DiskMapModel& model = app->model();
    TavrikApp& app = *this->app;
    const DiskNodePtr root = model.map().snapshot->root;

    // Map (Ctrl+3), then Tab to the treemap: it holds its first tile at once.
    view->topBar()->scanButton()->setFocus(Qt::TabFocusReason);
    tavrik::test::press(Qt::Key_3, Qt::ControlModifier);
    TreemapView* treemap = view->treemap();
    ASSERT_TRUE(waitFor([&] { return treemap->isVisible() && treemap->inputs().root == root; }));
    ASSERT_TRUE(tavrik::test::tabTo(treemap, 80));
    ASSERT_TRUE(treemap->keyboardTile());
    EXPECT_EQ(*treemap->keyboardTile(), root->children.front()->id()) << "the largest first";

    // The arrows walk the tiles until the photos folder; Return opens it.
    const std::string photos = fixture / "photos";
    for (int step = 0; step < 6 && *treemap->keyboardTile() != photos; ++step)
        tavrik::test::press(step < 3 ? Qt::Key_Right : Qt::Key_Down);
    ASSERT_EQ(*treemap->keyboardTile(), photos);
    tavrik::test::press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return treemap->inputs().root && treemap->inputs().root->path == photos; }));
    EXPECT_TRUE(view->backButton()->isEnabled());
    ASSERT_TRUE(treemap->keyboardTile());
    EXPECT_EQ(*treemap->keyboardTile(), treemap->inputs().root->children.front()->id()) << "the opened folder's first";

    // Backspace goes back, with the keyboard still on the map, on the folder it left.
    ASSERT_TRUE(waitFor([&] { return treemap->hasFocus(); }));
    tavrik::test::press(Qt::Key_Backspace);
    ASSERT_TRUE(waitFor([&] { return treemap->inputs().root == root; }));
    ASSERT_TRUE(treemap->keyboardTile());
    EXPECT_EQ(*treemap->keyboardTile(), photos);

    // On to the recommendations: the "next" folder's row, then its check box.
    RecommendationSection* safe = nullptr;
    for (RecommendationSection* section : view->sidebar()->findChildren<RecommendationSection*>())
        if (section->row("next")) safe = section;
    ASSERT_NE(safe, nullptr);
    ASSERT_TRUE(tavrik::test::tabTo(safe->row("next"), 80));
    EXPECT_TRUE(FocusRing::shows(safe->row("next")));
    tavrik::test::press(Qt::Key_Return);
    SheetHost& sheets = app.mainWindow().sheets();
    ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("recommendationInspector")); }));
    EXPECT_EQ(sheets.sheet(QStringLiteral("recommendationInspector"))->windowTitle(),
              QString::fromUtf8("Recommendation \u2014 Tavrik"));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }));
    tavrik::test::press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !sheets.isPresented(QStringLiteral("recommendationInspector")); }));
    // The window manager hands the window the keyboard back; it is where it was.
    app.mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));
    ASSERT_TRUE(waitFor([&] { return safe->row("next")->hasFocus(); })) << "back where it was";
    tavrik::test::press(Qt::Key_Tab);
    ASSERT_TRUE(safe->checkBox("next")->hasFocus());
    EXPECT_TRUE(FocusRing::shows(safe->checkBox("next")));
    // Space flips the selection (the safe item starts selected); again, and it is selected.
    const bool selectedBefore = model.selection().selectedIDs.count("next") == 1;
    tavrik::test::press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return (model.selection().selectedIDs.count("next") == 1) != selectedBefore; }));
    if (selectedBefore) tavrik::test::press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return model.selection().selectedIDs.count("next") == 1; }));

    // "Clean" in the footer: Return brings up the cleanup sheet, on its Cancel, ring showing.
    QPushButton* clean = view->sidebar()->cleanButton();
    ASSERT_TRUE(waitFor([&] { return clean->isEnabled(); }));
    ASSERT_TRUE(tavrik::test::tabTo(clean, 40));
    tavrik::test::press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("cleanupConfirmation")); }));
    QDialog* confirmation = sheets.sheet(QStringLiteral("cleanupConfirmation"));
    EXPECT_EQ(confirmation->windowTitle(), QString::fromUtf8("Clean Selected Space \u2014 Tavrik"));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : confirmation->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Cancel")) cancel = button;
    ASSERT_NE(cancel, nullptr);
    // As the window manager gives a new dialog the keyboard.
    confirmation->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == confirmation; }));
    EXPECT_TRUE(cancel->hasFocus());
    EXPECT_TRUE(FocusRing::shows(cancel));
    tavrik::test::press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sheets.isPresented(QStringLiteral("cleanupConfirmation")); }));
    EXPECT_FALSE(model.cleanup().isCleaning);
}

// The hover is where the pointer is, in every map: an item hovered, its menu's "Inspect" chosen,
// and the inspector closed again with the pointer elsewhere leaves no hover (no readout, no
// lifted slice, tinted tile or row), though the map hears nothing of the pointer past the menu
// and the sheet; closed with the pointer over another item, that one is hovered. While the
// inspector holds the window, nothing is hovered.
TEST_F(KeyboardWindowTest, TheHoverFollowsThePointerPastTheNodeMenuAndTheInspector) {
    using tavrik::test::PointerUnheard;
    using tavrik::test::TestPointer;
    ASSERT_NO_FATAL_FAILURE(launch());
    MainWindowView* view = this->view;
    MainWindowState& state = *app->mainWindowState();
    SheetHost& sheets = app->mainWindow().sheets();
    const std::string photos = childId("photos");
    const std::string web = childId("web");
    OrbitMapView* orbit = view->orbitMap();
    TreemapView* treemap = view->treemap();
    ExplorerListView* list = view->explorerList();

    // Each map: its mode, the widget the pointer is over, the point of an item in it, the item
    // the map shows hovered, and whether the status line reads the hover out (not in the list).
    struct Map {
        const char* name;
        int mode;
        std::function<QWidget*()> widget;
        std::function<std::optional<QPoint>(const std::string& id)> point;
        std::function<std::optional<std::string>()> hovered;
        bool readsOut;
    };
    const auto rowPoint = [](PaintedRowList* rows, const std::string& id) -> std::optional<QPoint> {
        const int index = rows->indexOf(id);
        if (index < 0) return std::nullopt;
        return rows->rowRect(index).center().toPoint();
    };
    const Map maps[] = {
        {"the orbit's ring", 2, [&] { return orbit->ringWidget(); },
         [&](const std::string& id) -> std::optional<QPoint> {
             const QRectF square = orbit->ringSquare();
             for (double y = 4; y < square.height(); y += 4)
                 for (double x = 4; x < square.width(); x += 4)
                     if (orbit->ringTarget({x, y}) == id)
                         return orbit->ringWidget()->mapFrom(orbit, (square.topLeft() + QPointF(x, y)).toPoint());
             return std::nullopt;
         },
         [&] { return orbit->hover().hoveredID(); }, true},
        {"the orbit's list", 2, [&] { return static_cast<QWidget*>(orbit->listWidget()); },
         [&](const std::string& id) { return rowPoint(orbit->listWidget(), id); },
         [&] { return orbit->hover().hoveredID(); }, true},
        {"the treemap", 0, [&] { return static_cast<QWidget*>(treemap); },
         [&](const std::string& id) -> std::optional<QPoint> {
             if (!treemap->tile(id)) return std::nullopt;
             // On the folder's own title, above its children.
             const QRectF tile = treemap->drawnRect(id);
             return (tile.topLeft() + QPointF(std::min(24.0, tile.width() / 3), 9)).toPoint();
         },
         [&]() -> std::optional<std::string> {
             for (const std::string& id : {photos, web}) {
                 const TreemapView::TileState* tile = treemap->tileState(id);
                 if (tile && tile->hovering) return id;
             }
             return std::nullopt;
         },
         true},
        {"the list", 1, [&] { return static_cast<QWidget*>(list->listWidget()); },
         [&](const std::string& id) { return rowPoint(list->listWidget(), id); },
         [&] { return list->hoveredID(); }, false},
    };

    for (const Map& map : maps) {
        SCOPED_TRACE(map.name);
        // `id` (or nothing) is hovered: in the map, the window's hover and the status line.
        const auto hovers = [&](const std::optional<std::string>& id) {
            const DiskNodePtr& node = state.mapHover().node();
            const std::optional<std::string> reported = node ? std::optional(node->id()) : std::nullopt;
            const bool readout = view->explorerPanel()->statusLine()->readout() == StatusReadout::hover;
            return map.hovered() == id && reported == (map.readsOut ? id : std::nullopt) &&
                   readout == (map.readsOut && id.has_value());
        };
        QTest::mouseClick(view->modeButton(map.mode), Qt::LeftButton);
        QWidget* widget = map.widget();
        ASSERT_TRUE(waitFor([&] { return widget->isVisible() && map.point(photos) && map.point(web); }));
        ASSERT_TRUE(waitFor([&] { return orbit->revealProgress() >= 1 || map.mode != 2; }));
        // Where the item is now (the window may still be settling into its size).
        const auto over = [&](const std::string& id) { return widget->mapToGlobal(map.point(id).value_or(QPoint())); };

        // Hovered, its menu's "Inspect", the inspector up: the window holds no hover meanwhile.
        // From the menu on, the window hears nothing of the pointer until the inspector is gone.
        std::optional<PointerUnheard> unheard;
        const auto inspectPhotos = [&]() -> QDialog* {
            const QPoint overPhotos = over(photos);
            // From the top bar, where the desktop's pointer may not be since the last sheet.
            QTest::mouseMove(view->topBar());
            QTest::mouseMove(widget, widget->mapFromGlobal(overPhotos));
            EXPECT_TRUE(waitFor([&] { return hovers(photos); }));
            unheard.emplace(&app->mainWindow());
            QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, widget->mapFromGlobal(overPhotos), overPhotos);
            QApplication::sendEvent(widget, &menuEvent);
            QMenu* menu = nullptr;
            EXPECT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
            if (!menu) return nullptr;
            EXPECT_TRUE(menu->actions().front()->text().startsWith(QStringLiteral("Inspect")));
            menu->setActiveAction(menu->actions().front());
            QTest::keyClick(menu, Qt::Key_Return);
            QDialog* sheet = nullptr;
            EXPECT_TRUE(waitFor([&] { return (sheet = sheets.sheet(QStringLiteral("nodeInspector"))); }));
            EXPECT_TRUE(waitFor([&] { return hovers(std::nullopt); }));
            return sheet;
        };

        // Done, with the pointer over the top bar: nothing is hovered.
        QDialog* sheet = inspectPhotos();
        ASSERT_NE(sheet, nullptr);
        TestPointer::place(view->topBar()->mapToGlobal(view->topBar()->rect().center()));
        auto* inspector = sheet->findChild<NodeInspector*>();
        ASSERT_NE(inspector, nullptr);
        inspector->doneButton()->click();
        ASSERT_TRUE(waitFor([&] { return !sheets.isPresented(QStringLiteral("nodeInspector")); }));
        QCoreApplication::processEvents();
        unheard.reset();
        EXPECT_TRUE(hovers(std::nullopt));

        // Escape, with the pointer over the web folder: that one is hovered.
        sheet = inspectPhotos();
        ASSERT_NE(sheet, nullptr);
        TestPointer::place(over(web));
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return hovers(web); }));
        unheard.reset();

        // Away for the next map.
        QTest::mouseMove(view->topBar());
        ASSERT_TRUE(waitFor([&] { return hovers(std::nullopt); }));
    }
}

// Alt+Left goes back and leaves the keyboard where it was, whichever key the user lets go first,
// and also when Alt's release is delivered before the Left it was held for (an input method that
// takes its time over the Left): the chord is never the menu bar's, though a lone Alt puts the
// keyboard there, and a Left without Alt moves in the bar. Pressed again and again, as a user does.
TEST_F(KeyboardWindowTest, AltLeftGoesBackAndNeverLeavesTheKeyboardInTheMenuBar) {
    ASSERT_NO_FATAL_FAILURE(launch());
    MenuKeys::install();
    MainWindowView* view = this->view;
    ExplorerState& explorer = app->mainWindowState()->explorerState();
    QMenuBar* bar = app->mainWindow().menuBar();
    ControlStyle style;  // the application's, as the look starts it: a lone Alt reaches the bar
    bar->setStyle(&style);
    const auto restore = qScopeGuard([&] { bar->setStyle(nullptr); });
    DiskNodePtr photos;
    for (const DiskNodePtr& child : app->model().map().snapshot->root->children)
        if (child->name == "photos") photos = child;
    ASSERT_TRUE(photos);
    view->searchField()->setFocus(Qt::TabFocusReason);
    QWidget* field = QApplication::focusWidget();
    ASSERT_EQ(field, view->searchField());
    // A lone Alt: the keyboard on the bar; Left there moves between its titles; Escape goes back.
    press(Qt::Key_Alt, Qt::AltModifier);
    letGo(Qt::Key_Alt, Qt::NoModifier);
    ASSERT_TRUE(bar->hasFocus());
    ASSERT_EQ(bar->activeAction(), bar->actions().front());
    press(Qt::Key_Left, Qt::NoModifier);
    letGo(Qt::Key_Left, Qt::NoModifier);
    EXPECT_TRUE(bar->hasFocus());
    EXPECT_EQ(bar->activeAction(), bar->actions().back());
    press(Qt::Key_Escape, Qt::NoModifier);
    letGo(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_EQ(QApplication::focusWidget(), field);

    for (int round = 0; round < 4; ++round) {
        for (const AltLeftOrder order :
             {AltLeftOrder::leftLetGoFirst, AltLeftOrder::altLetGoFirst, AltLeftOrder::altDeliveredBeforeLeft}) {
            SCOPED_TRACE("order " + std::to_string(int(order)) + ", round " + std::to_string(round));
            explorer.explore(photos);
            ASSERT_TRUE(waitFor([&] { return view->backButton()->isEnabled(); }));
            sendAltLeft(order);
            EXPECT_TRUE(waitFor([&] { return !view->backButton()->isEnabled(); })) << "back in the scanned folder";
            EXPECT_EQ(bar->activeAction(), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), field);
            if (QApplication::focusWidget() != field) {
                press(Qt::Key_Escape, Qt::NoModifier);
                field->setFocus(Qt::TabFocusReason);
            }
        }
    }
}

// The same from a folder measured as one block (a node_modules folder), entered from the map with
// the keyboard on it: its card stands in for the map, and Alt+Left brings the map back, in any
// layout and whichever key is let go first, and also when each key comes again after the chord
// was taken, as a screen reader's bridge hands back the keys it passed on (Alt's press then comes
// after the Left it was held for). The keyboard never ends up in the menu bar.
TEST_F(KeyboardWindowTest, AltLeftFromAFolderMeasuredAsOneBlockLeavesTheKeyboardOnTheMap) {
    ASSERT_NO_FATAL_FAILURE(launch());
    MenuKeys::install();
    MainWindowView* view = this->view;
    ExplorerState& explorer = app->mainWindowState()->explorerState();
    QMenuBar* bar = app->mainWindow().menuBar();
    ControlStyle style;
    bar->setStyle(&style);
    const auto restore = qScopeGuard([&] { bar->setStyle(nullptr); });
    const auto child = [](const DiskNodePtr& parent, const std::string& name) {
        for (const DiskNodePtr& node : parent->children)
            if (node->name == name) return node;
        return DiskNodePtr();
    };
    const DiskNodePtr web = child(app->model().map().snapshot->root, "web");
    ASSERT_TRUE(web);
    const DiskNodePtr modules = child(web, "node_modules");
    ASSERT_TRUE(modules);
    const auto inBar = [&] {
        QWidget* focus = QApplication::focusWidget();
        return bar->activeAction() != nullptr || (focus && (focus == bar || bar->isAncestorOf(focus)));
    };

    for (const int mode : {1, 0, 2}) {
        QTest::mouseClick(view->modeButton(mode), Qt::LeftButton);
        for (const AltLeftOrder order : {AltLeftOrder::leftLetGoFirst, AltLeftOrder::altLetGoFirst,
                                         AltLeftOrder::altDeliveredBeforeLeft, AltLeftOrder::handedBackLater}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", order " + std::to_string(int(order)));
            explorer.explore(web);
            QWidget* map = nullptr;
            QWidget* const shown = mode == 1 ? static_cast<QWidget*>(view->explorerPanel()->listView())
                                   : mode == 0 ? static_cast<QWidget*>(view->treemap())
                                               : static_cast<QWidget*>(view->orbitMap());
            ASSERT_TRUE(waitFor([&] {
                map = view->explorerPanel()->currentCanvasPage();
                return map && (map == shown || map->isAncestorOf(shown)) && map->isVisible() &&
                       view->backButton()->isEnabled();
            }));
            QWidget* mapWidget = map->focusProxy() ? map->focusProxy() : map;
            if (!(mapWidget->focusPolicy() & Qt::TabFocus))
                for (QWidget* inside : map->findChildren<QWidget*>())
                    if (inside->focusPolicy() & Qt::TabFocus && inside->isVisible()) {
                        mapWidget = inside;
                        break;
                    }
            mapWidget->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() != nullptr; }));
            explorer.explore(modules);
            ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->currentCanvasPage() != map; }));
            QCoreApplication::processEvents();
            ASSERT_FALSE(inBar());
            // The window takes Left's press as the chord before the rest comes back.
            sendAltLeft(order, [&] {
                ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->currentCanvasPage() == map; }));
            });
            EXPECT_TRUE(waitFor([&] { return view->explorerPanel()->currentCanvasPage() == map; })) << "back in web";
            QCoreApplication::processEvents();
            EXPECT_FALSE(inBar());
            EXPECT_NE(QApplication::focusWidget(), nullptr);
            if (inBar()) press(Qt::Key_Escape, Qt::NoModifier);
        }
    }
}

// Tab reaches every control of the window, in the order they are seen: the top bar, the metric
// cards, the explorer's switches, its search and the matches, Back and the folder trail, the map
// (the list's sort control and rows), the legend, then the recommendations' rows and footer.
TEST_F(KeyboardWindowTest, TabReachesEveryControlInTheOrderItIsSeen) {
    ASSERT_NO_FATAL_FAILURE(launch(QSize(1500, 1100)));  // tall enough for the legend rather than its strip
    MainWindowView* view = this->view;
    DiskMapModel& model = app->model();
    TavrikApp& app = *this->app;
    ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->findChild<QWidget*>(QStringLiteral("legend"))->isVisible(); }));

    // In a folder below the scanned one (so Back and the trail offer something), in Map mode with
    // a search (so the matches show), and then in List mode.
    MainWindowState& state = *app.mainWindowState();
    DiskNodePtr photos;
    for (const DiskNodePtr& child : model.map().snapshot->root->children)
        if (child->name == "photos") photos = child;
    ASSERT_TRUE(photos);
    state.explorerState().explore(photos);
    ASSERT_TRUE(waitFor([&] { return view->treemap()->inputs().root == photos || view->orbitMap()->inputs().root == photos; }));
    view->modeButton(0)->click();
    QTest::keyClicks(view->searchField(), "o");
    ASSERT_TRUE(waitFor([&] { return view->explorerPanel()->matchLine().chips > 0; }));

    // One round of Tab from the scan button, as the window's focus chain has it.
    const auto round = [&] {
        std::vector<QWidget*> reached;
        view->topBar()->scanButton()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 200; ++i) {
            tavrik::test::press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (!focused || focused == view->topBar()->scanButton()) break;
            reached.push_back(focused);
        }
        return reached;
    };
    const auto expectInOrder = [](const std::vector<QWidget*>& reached, const std::vector<std::pair<const char*, QWidget*>>& expected) {
        int last = -1;
        for (const auto& [name, widget] : expected) {
            const auto at = std::find(reached.begin(), reached.end(), widget);
            ASSERT_NE(at, reached.end()) << name << " is never reached by Tab";
            const int index = static_cast<int>(at - reached.begin());
            EXPECT_GT(index, last) << name << " comes out of order";
            last = index;
        }
    };
    ExplorerPanel* explorer = view->explorerPanel();
    const auto* chips = dynamic_cast<ExplorerParts::MatchesRow*>(explorer->matchesRow());
    ASSERT_NE(chips, nullptr);
    std::vector<QWidget*> trail;
    for (QWidget* crumb : explorer->trailParts())
        if (crumb->focusPolicy() & Qt::TabFocus) trail.push_back(crumb);
    ASSERT_FALSE(trail.empty()) << "the scanned folder's crumb";
    RecommendationSection* safe = nullptr;
    for (RecommendationSection* section : view->sidebar()->findChildren<RecommendationSection*>())
        if (section->row("next")) safe = section;
    ASSERT_NE(safe, nullptr);
    std::vector<std::pair<const char*, QWidget*>> expected = {
        {"the safe card", view->metricCard(1)},
        {"the review card", view->metricCard(2)},
        {"the unmapped card", view->metricCard(3)},
        {"Category", explorer->findChild<QWidget*>(QStringLiteral("colouringSwitch"))->findChildren<QAbstractButton*>()[0]},
        {"Map", view->modeButton(0)},
        {"Orbit", view->modeButton(2)},
        {"the search field", view->searchField()},
        {"the first match", chips->controls().front()},
        {"Back", view->backButton()},
        {"the trail", trail.front()},
        {"the treemap", view->treemap()},
        {"the legend", explorer->findChild<QWidget*>(QStringLiteral("legend"))},
        {"a recommendation", safe->row("next")},
        {"its check box", safe->checkBox("next")},
        {"Clean", view->sidebar()->cleanButton()},
    };
    // Every stop is a control the user sees and a screen reader names: no filler, no scroll
    // area that only holds the column, no list read as a bare "list".
    const auto expectSeenAndNamed = [](const std::vector<QWidget*>& reached) {
        for (QWidget* stop : reached) {
            EXPECT_TRUE(stop->isVisible()) << stop->metaObject()->className();
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(stop);
            ASSERT_NE(object, nullptr) << stop->metaObject()->className();
            EXPECT_FALSE(object->text(QAccessible::Name).trimmed().isEmpty())
                << stop->metaObject()->className() << " " << stop->objectName().toStdString();
        }
    };
    const std::vector<QWidget*> inMap = round();
    expectInOrder(inMap, expected);
    expectSeenAndNamed(inMap);

    view->modeButton(1)->click();
    ASSERT_TRUE(waitFor([&] { return view->explorerList()->isVisible(); }));
    view->searchField()->clear();
    state.explorerState().setExplorerSearch(QString());
    ASSERT_TRUE(waitFor([&] { return !view->explorerList()->rows().empty(); }));
    expected.erase(std::remove_if(expected.begin(), expected.end(),
                                  [&](const auto& entry) {
                                      return entry.second == chips->controls().front() || entry.second == view->treemap();
                                  }),
                   expected.end());
    expected.insert(expected.begin() + 9, {{"the sort control", view->explorerList()},
                                           {"the list's rows", view->explorerList()->listWidget()}});
    const std::vector<QWidget*> inList = round();
    expectInOrder(inList, expected);
    expectSeenAndNamed(inList);

    view->modeButton(2)->click();
    ASSERT_TRUE(waitFor([&] { return view->orbitMap()->isVisible(); }));
    const std::vector<QWidget*> inOrbit = round();
    const auto reachedInOrbit = [&](const QWidget* widget) {
        return std::find(inOrbit.begin(), inOrbit.end(), widget) != inOrbit.end();
    };
    EXPECT_TRUE(reachedInOrbit(view->orbitMap()->ringWidget()));
    EXPECT_TRUE(reachedInOrbit(view->orbitMap()->listWidget()));
    expectSeenAndNamed(inOrbit);
}

// The status line beside the folder trail shows its whole summary after every step that changes
// it: a scan, a rescan whose counts grew a digit and a saved map, in each of the three layouts.
// Its text asks for a new width each time; the row must give it that width, on screen.
TEST(MainWindowEndToEnd, TheStatusLineShowsItsWholeSummaryAfterAScanARescanAndASavedMapInEveryLayout) {
    TempDir home;
    useAsHome(home);
    ::setenv("XDG_CONFIG_HOME", home.mkdirs("config").c_str(), 1);
    TempDir fixture;
    for (int file = 0; file < 3; ++file) fixture.writeFile("a/" + std::to_string(file), 4096);

    MemorySettingsStore settings;
    TavrikApp app(launchedOn(fixture.path(), settings));
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    DiskMapModel& model = app.model();
    ExplorerStatusLine* line = view->explorer()->statusLine();
    auto shownWhole = [&](const QString& ending) {
        const QRect onWindow(line->mapTo(line->window(), QPoint()), line->size());
        return line->isVisible() && line->texts().first.endsWith(ending) &&
               line->texts().second.endsWith(QStringLiteral("files visited")) &&
               line->width() >= line->sizeHint().width() && line->height() >= line->sizeHint().height() &&
               line->window()->rect().contains(onWindow);
    };
    auto describe = [&] {
        return (line->texts().first + " / " + line->texts().second).toStdString() + ": " +
               std::to_string(line->width()) + " wide for " + std::to_string(line->sizeHint().width());
    };
    // A scan asked for starts once its folder was read off the main thread.
    auto finished = [&] { return !model.isStartingScan() && model.map().snapshot && !model.scanActivity().isScanning; };
    ASSERT_TRUE(waitFor(finished));
    ASSERT_TRUE(waitFor([&] { return shownWhole(QStringLiteral("mapped")); })) << "first scan: " << describe();

    int files = 3;
    const std::vector<std::pair<const char*, std::pair<bool, bool>>> layouts = {
        {"map", {false, false}}, {"list", {true, false}}, {"orbit", {false, true}}};
    for (const auto& [name, flags] : layouts) {
        SCOPED_TRACE(name);
        app.mainWindowState()->layoutState().setLayoutFlags(flags.first, flags.second);
        ASSERT_TRUE(waitFor([&] { return shownWhole(QString()); })) << describe();

        // Ten times the files: the count of visited files grows a digit.
        for (const int target = files * 10; files < target; ++files)
            fixture.writeFile("b/" + std::to_string(files), 10);
        model.scan(fixture.path());
        ASSERT_TRUE(waitFor(finished));
        const QString count = QLocale().toString(static_cast<qlonglong>(model.map().snapshot->visitedFileCount));
        ASSERT_TRUE(waitFor([&] {
            return shownWhole(QStringLiteral("mapped")) && line->texts().second.contains(count);
        })) << "rescan: " << describe();

        ScanCache::finishPendingWrites();
        model.scanRecent(fixture.path());
        ASSERT_TRUE(waitFor([&] { return model.map().isShowingCachedScan; }));
        ASSERT_TRUE(waitFor([&] { return shownWhole(QStringLiteral("mapped at last scan")); }))
            << "saved map: " << describe();
    }
}

// A screen reader hears the end of every scan and of opening a saved map, with the folder's total
// and folders, and the keys are put on the map (after the first scan nothing held them).
// A name is read as it is, in every view that names it: a folder "a · b…" is not read "a, b",
// and "report…" is not read "report" (the top bar's location button, the folder trail, each map's
// rows and their "Explore inside" buttons).
TEST(MainWindowEndToEnd, EveryAccessibleTextReadsAFoldersNameAsItIs) {
    TempDir home;
    TempDir fixture;
    useAsHome(home);
    const std::string root = fixture.mkdirs("a \u00B7 b\u2026");
    fixture.writeFile("a \u00B7 b\u2026/report\u2026/data.bin", 300'000);
    fixture.writeFile("a \u00B7 b\u2026/notes.txt", 50'000);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(root, settings));
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    DiskMapModel& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));

    const QString rootName = QStringLiteral("a \u00B7 b\u2026");
    const QString folderName = QStringLiteral("report\u2026");
    // Every name and description the window gives, in one layout.
    const auto texts = [&] {
        QStringList all;
        for (const AccessibleNode& node : AccessibleTree::walk(&app.mainWindow())) all << node.name << node.description;
        return all;
    };
    const auto readsNamesAsTheyAre = [&](const char* layout) {
        SCOPED_TRACE(layout);
        bool namesFolder = false;
        for (const QString& text : texts()) {
            EXPECT_FALSE(text.contains(QStringLiteral("a, b"))) << text.toStdString();
            static const QRegularExpression cut(QStringLiteral("\\breport\\b(?!\u2026)"));
            EXPECT_FALSE(cut.match(text).hasMatch()) << text.toStdString();
            namesFolder = namesFolder || text.contains(QStringLiteral("Explore inside ") + folderName);
        }
        EXPECT_TRUE(namesFolder) << "a row's button names the folder it explores";
    };
    for (const auto& [mode, layout] : {std::pair{2, "orbit"}, std::pair{1, "list"}}) {
        view->modeButton(mode)->click();
        ASSERT_TRUE(windowCaughtUp(app));
        readsNamesAsTheyAre(layout);
    }
    EXPECT_TRUE(texts().filter(rootName).size() > 0) << "the location button names the mapped folder";

    // Inside the folder the trail names both.
    DiskNodePtr report;
    for (const DiskNodePtr& child : model.map().snapshot->root->children)
        if (child->name == "report\u2026") report = child;
    ASSERT_TRUE(report);
    app.mainWindowState()->explorerState().explore(report);
    ASSERT_TRUE(waitFor([&] { return texts().filter(folderName).size() > 0 && windowCaughtUp(app); }));
    for (const QString& text : texts()) {
        EXPECT_FALSE(text.contains(QStringLiteral("a, b"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\breport\\b(?!\u2026)")))) << text.toStdString();
    }
}

TEST(MainWindowEndToEnd, AScreenReaderHearsEachMapsOutcomeAndTheMapTakesTheKeys) {
    TempDir home;
    useAsHome(home);
    ::setenv("XDG_CONFIG_HOME", home.mkdirs("config").c_str(), 1);
    TempDir fixture;
    for (int file = 0; file < 3; ++file) fixture.writeFile("a/" + std::to_string(file), 4096);
    const QString folder = QString::fromStdString(std::filesystem::path(fixture.path()).filename().string());

    tavrik::test::HeardEvents heard;
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(fixture.path(), settings));
    app.show();
    app.mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    DiskMapModel& model = app.model();
    const auto outcomes = [&] {
        QStringList said;
        for (const QString& text : heard.announcements())
            if (text.contains(QStringLiteral(" mapped: ")) || text.contains(QStringLiteral(" restored: "))) said << text;
        return said;
    };
    const auto expected = [&] {
        const int64_t folders = model.map().snapshot->visitedFolderCount;
        const QString opening = model.map().isShowingCachedScan
                                    ? QStringLiteral("^Saved map of ") + QRegularExpression::escape(folder) + QStringLiteral(" restored: ")
                                    : QStringLiteral("^") + QRegularExpression::escape(folder) + QStringLiteral(" mapped: ");
        return QRegularExpression(opening + QStringLiteral("[0-9.]+ KB in ") + QString::number(folders) +
                                  (folders == 1 ? QStringLiteral(" folder$") : QStringLiteral(" folders$")));
    };
    // Another map than `before` (kept, so that no new map takes its address) is shown, and
    // nothing maps any more.
    const auto finishedAfter = [&](DiskMapState::SnapshotPtr kept) {
        return [&model, kept] {
            const ScanSnapshot* before = kept.get();
            const auto& activity = model.scanActivity();
            return !model.isStartingScan() && model.map().snapshot && model.map().snapshot.get() != before &&
                   !activity.isScanning && !activity.isRestoringScan;
        };
    };
    // Said once the window shows the finished map, on the turns right after (no timer runs for
    // it), and last, after the focus's move: a screen reader drops what comes amid the changes.
    const auto saidOnceCaughtUp = [&](qsizetype count) {
        if (!windowCaughtUp(app)) return false;
        for (int turn = 0; turn < 10 && outcomes().size() < count; ++turn) QCoreApplication::sendPostedEvents();
        return outcomes().size() == count && heard.spoken().back() == outcomes().back();
    };
    const auto described = [&] { return heard.spoken().join(" | ").toStdString(); };

    ASSERT_TRUE(waitFor(finishedAfter(nullptr)));
    ASSERT_TRUE(saidOnceCaughtUp(1)) << described();
    EXPECT_TRUE(expected().match(outcomes().back()).hasMatch()) << outcomes().back().toStdString();
    ASSERT_TRUE(waitFor([&] {
        QWidget* map = view->explorerPanel()->mapKeyboardTarget();
        return map && map->hasFocus();
    })) << "the map takes the keys after the first scan";

    fixture.writeFile("b/extra", 4096);
    const auto first = model.map().snapshot;
    model.scan(fixture.path());
    ASSERT_TRUE(waitFor(finishedAfter(first)));
    ASSERT_TRUE(saidOnceCaughtUp(2)) << "rescan: " << described();
    EXPECT_TRUE(expected().match(outcomes().back()).hasMatch()) << outcomes().back().toStdString();

    ScanCache::finishPendingWrites();
    model.scanRecent(fixture.path());
    ASSERT_TRUE(waitFor([&, finished = finishedAfter(model.map().snapshot)] {
        return finished() && model.map().isShowingCachedScan;
    }));
    ASSERT_TRUE(saidOnceCaughtUp(3)) << "saved map: " << described();
    EXPECT_TRUE(expected().match(outcomes().back()).hasMatch()) << outcomes().back().toStdString();
}

// A launch that opens the saved map under the crash report's sheet: the sheet holds the keys and
// what a screen reader reads. Closed with Escape, it gives the keys to the map, and the saved
// map's opening is said then, once, after the focus's move.
TEST(MainWindowEndToEnd, AfterTheCrashReportAtLaunchTheMapTakesTheKeysAndItsOpeningIsSaidOnce) {
    TempDir home;
    useAsHome(home);
    ::setenv("XDG_CONFIG_HOME", home.mkdirs("config").c_str(), 1);
    TempDir fixture;
    for (int file = 0; file < 3; ++file) fixture.writeFile("a/" + std::to_string(file), 4096);
    fixture.writeFile("b/one", 8192);
    MemorySettingsStore settings;
    {
        TavrikApp first(launchedOn(fixture.path(), settings));
        first.show();
        ASSERT_TRUE(waitFor([&] { return first.model().map().snapshot && !first.model().scanActivity().isScanning; }));
        ScanCache::finishPendingWrites();
    }
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    // A crash report of a few minutes ago.
    TempDir reports;
    const std::string report = reports.writeFile("Tavrik-1.crash", std::string(120, 'r'));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch() - std::chrono::minutes(5))
                             .count();
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, report.c_str(), times, 0);

    tavrik::test::HeardEvents heard;
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.commandLine = CommandLineFolder::asked({"Tavrik"}, "/");
    environment.tray.isTrayAvailable = [] { return false; };
    CrashReportManager::Services crashReports;
    crashReports.reportsFolder = reports.path();
    environment.crashReportServices = std::move(crashReports);
    TavrikApp app(std::move(environment));
    app.show();
    app.mainWindow().activateWindow();
    SheetHost& sheets = app.mainWindow().sheets();
    ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("crashReport")); }));
    QDialog* sheet = sheets.sheet(QStringLiteral("crashReport"));
    // As the window manager gives a new dialog the keyboard.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    DiskMapModel& model = app.model();
    ASSERT_TRUE(waitFor([&] {
        return model.map().isShowingCachedScan && !model.scanActivity().isRestoringScan && windowCaughtUp(app);
    }));
    const auto opened = [&] { return heard.announcements().filter(QStringLiteral("Saved map of ")); };
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(opened().isEmpty()) << "said under the sheet: " << opened().join(" | ").toStdString();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !sheets.isPresented(QStringLiteral("crashReport")); }));
    // As the window manager hands the window the keyboard back.
    app.mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(waitFor([&] {
        QWidget* map = view->explorerPanel()->mapKeyboardTarget();
        return map && map->hasFocus();
    })) << "the keys are on " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "nothing");
    EXPECT_TRUE(FocusRing::shows(view->explorerPanel()->mapKeyboardTarget()))
        << "the sheet was closed with a key: the keys show where they are";
    ASSERT_TRUE(waitFor([&] { return !opened().isEmpty(); })) << heard.spoken().join(" | ").toStdString();
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::sendPostedEvents();
    EXPECT_EQ(opened().size(), 1) << opened().join(" | ").toStdString();
    EXPECT_EQ(heard.spoken().back(), opened().back()) << "said last, after the focus's move";
}

// A scan stopped after it measured part of the folder leaves that part on the map: a screen reader
// hears what it mapped so far with the stopped sentence, not that no map was built.
TEST(MainWindowEndToEnd, AScreenReaderHearsWhatAStoppedScanMappedSoFar) {
    TempDir home;
    useAsHome(home);
    ::setenv("XDG_CONFIG_HOME", home.mkdirs("config").c_str(), 1);
    TempDir fixture;
    fixture.writeFile("photos/a.raw", 400'000);
    fixture.writeFile("notes.txt", 50'000);
    MemorySettingsStore settings;
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    TavrikApp::Environment environment = launchedOn(home.path(), settings);
    environment.commandLine = {};
    // The scan shows its whole tree as a partial one, having visited two folders, then holds
    // until it is stopped.
    AppServices appServices(settings, environment.commandLine);
    environment.services = &appServices;
    environment.makeModel = [&appServices] {
        DiskMapModelServices services = appServices.diskMap();
        services.scan = [realScan = services.scan](const std::string& folder, const ScanCancellation& cancellation,
                                                   const DiskScanner::ProgressCallback& progress,
                                                   const DiskScanner::PartialCallback& partial) {
            auto outcome = realScan(folder, cancellation, {}, {});
            if (outcome) {
                progress(folder, 2, 2);
                partial(outcome->snapshot.root, outcome->snapshot.volume, {});
            }
            while (!cancellation.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return outcome;
        };
        return std::make_unique<DiskMapModel>(std::move(services));
    };
    TavrikApp app(environment);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
    auto& model = app.model();
    tavrik::test::HeardEvents heard;
    model.scan(fixture.path());
    ASSERT_TRUE(waitFor([&] {
        const auto& activity = model.scanActivity();
        return activity.scanPreview.root && activity.scanProgress.folders == 2;
    }));
    const int64_t bytes = model.scanActivity().scanPreview.root->bytes;
    model.cancelScan();
    ASSERT_TRUE(waitFor([&] { return !model.scanActivity().isScanning && windowCaughtUp(app); }));
    const QString folder = QString::fromStdString(std::filesystem::path(fixture.path()).filename().string());
    const QString said = QStringLiteral("%1 mapped so far: %2 in 2 folders. The scan stopped before every folder was "
                                        "measured. Scan again to map more space.")
                             .arg(folder, QString::fromStdString(SizeText::string(bytes, false)));
    EXPECT_TRUE(waitFor([&] { return heard.announcements().contains(said); }))
        << heard.announcements().join(QStringLiteral(" | ")).toStdString();
}

// The inspector opened from a row's menu with the keyboard gives the focus back to that row as
// it closes, by Done or by Escape, and a screen reader hears the row again, not only the window.
TEST_F(KeyboardWindowTest, ClosingTheInspectorGivesTheFocusBackToTheRowItCameFrom) {
    tavrik::test::HeardEvents heard;
    ASSERT_NO_FATAL_FAILURE(launch());
    SheetHost& host = app->mainWindow().sheets();
    QTest::mouseClick(view->modeButton(1), Qt::LeftButton);
    PaintedRowList* rows = view->explorerList()->listWidget();
    ASSERT_TRUE(waitFor([&] { return rows->isVisible() && rows->accessibleRowCount() > 1; }));
    rows->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return !heard.focused().isEmpty(); }));
    const QString row = heard.focused().back();
    ASSERT_FALSE(row.isEmpty());

    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Done");
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        QApplication::sendEvent(rows, &menuKey);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        ASSERT_TRUE(menu->actions().front()->text().startsWith(QStringLiteral("Inspect")));
        menu->setActiveAction(menu->actions().front());
        QTest::keyClick(menu, Qt::Key_Return);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = host.sheet(QStringLiteral("nodeInspector"))); }));
        ASSERT_TRUE(waitFor([&] { return sheet->isActiveWindow(); }));
        heard.clear();
        if (byEscape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            sheet->findChild<NodeInspector*>()->doneButton()->click();
        ASSERT_TRUE(waitFor([&] { return !host.isPresented(QStringLiteral("nodeInspector")); }));
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == rows; }));
        EXPECT_TRUE(waitFor([&] { return heard.focused().contains(row); }))
            << heard.spoken().join(QStringLiteral(" | ")).toStdString();
    }
}

// The inspector opened with the pointer (a right-click on an item, "Inspect" clicked in its menu)
// and closed with Done, clicked or pressed with Space, gives the keyboard to the item the menu was
// opened on, not to the one the keys were on before, and with no ring: the focus came from the
// pointer. In the orbit's ring, the orbit's list and the List view.
TEST_F(KeyboardWindowTest, TheInspectorOpenedByThePointerGivesTheKeyboardToTheItemItsMenuWasOpenedOn) {
    ASSERT_NO_FATAL_FAILURE(launch());
    SheetHost& host = app->mainWindow().sheets();
    const std::string photos = childId("photos");
    const std::string web = childId("web");
    OrbitMapView* orbit = view->orbitMap();
    const auto rowPoint = [](PaintedRowList* rows, const std::string& id) -> std::optional<QPoint> {
        const int index = rows->indexOf(id);
        if (index < 0) return std::nullopt;
        return rows->rowRect(index).center().toPoint();
    };
    const auto rowKeys = [](PaintedRowList* rows, const std::string& id) {
        rows->setFocus(Qt::TabFocusReason);
        return rows->focusControl(id, PaintedRowDelegate::kBodyRegion);
    };
    const auto rowOfKeys = [](PaintedRowList* rows) -> std::optional<std::string> {
        const auto focused = rows->focusedControl();
        return focused ? std::optional(focused->first) : std::nullopt;
    };
    // Each map: its mode, its widget, the point of an item in it, how the keys are put on an
    // item, and the item the keys are on.
    struct Map {
        const char* name;
        int mode;
        std::function<QWidget*()> widget;
        std::function<std::optional<QPoint>(const std::string& id)> point;
        std::function<bool(const std::string& id)> keysOn;
        std::function<std::optional<std::string>()> keyboardItem;
    };
    const Map maps[] = {
        {"the orbit's ring", 2, [&] { return orbit->ringWidget(); },
         [&](const std::string& id) -> std::optional<QPoint> {
             const QRectF square = orbit->ringSquare();
             for (double y = 4; y < square.height(); y += 4)
                 for (double x = 4; x < square.width(); x += 4)
                     if (orbit->ringTarget({x, y}) == id)
                         return orbit->ringWidget()->mapFrom(orbit, (square.topLeft() + QPointF(x, y)).toPoint());
             return std::nullopt;
         },
         [&](const std::string& id) {
             orbit->ringWidget()->setFocus(Qt::TabFocusReason);
             for (size_t step = 0; step <= orbit->items().size(); ++step) {
                 const DiskNodePtr on = orbit->keyboardNode();
                 if (on && on->id() == id) return true;
                 QTest::keyClick(orbit->ringWidget(), Qt::Key_Right);
             }
             return false;
         },
         [&]() -> std::optional<std::string> {
             const DiskNodePtr on = orbit->keyboardNode();
             return on ? std::optional(on->id()) : std::nullopt;
         }},
        {"the orbit's list", 2, [&] { return static_cast<QWidget*>(orbit->listWidget()); },
         [&](const std::string& id) { return rowPoint(orbit->listWidget(), id); },
         [&](const std::string& id) { return rowKeys(orbit->listWidget(), id); },
         [&] { return rowOfKeys(orbit->listWidget()); }},
        {"the treemap", 0, [&] { return static_cast<QWidget*>(view->treemap()); },
         [&](const std::string& id) -> std::optional<QPoint> {
             const QRectF drawn = view->treemap()->drawnRect(id);
             if (drawn.isEmpty()) return std::nullopt;
             return (drawn.topLeft() + QPointF(drawn.width() / 2, drawn.height() - 6)).toPoint();
         },
         [&](const std::string& id) {
             view->treemap()->setFocus(Qt::TabFocusReason);
             for (int step = 0; step < 8; ++step) {
                 if (view->treemap()->keyboardTile() == id) return true;
                 QTest::keyClick(view->treemap(), Qt::Key_Right);
             }
             return view->treemap()->keyboardTile() == id;
         },
         [&] { return view->treemap()->keyboardTile(); }},
        {"the List view", 1, [&] { return static_cast<QWidget*>(view->explorerList()->listWidget()); },
         [&](const std::string& id) { return rowPoint(view->explorerList()->listWidget(), id); },
         [&](const std::string& id) { return rowKeys(view->explorerList()->listWidget(), id); },
         [&] { return rowOfKeys(view->explorerList()->listWidget()); }},
    };
    for (const Map& map : maps) for (const bool doneByKey : {false, true}) {
        SCOPED_TRACE(std::string(map.name) + (doneByKey ? ", Done pressed with Space" : ", Done clicked"));
        QTest::mouseClick(view->modeButton(map.mode), Qt::LeftButton);
        QWidget* widget = map.widget();
        ASSERT_TRUE(waitFor([&] { return widget->isVisible() && map.point(photos) && map.point(web); }));
        ASSERT_TRUE(waitFor([&] { return orbit->revealProgress() >= 1 || map.mode != 2; }));
        // The pointer rests over the photos folder; the keys go to the web folder (in the ring
        // they lift it, as a hover).
        QWidget* window = widget->window();
        const QPoint overPhotos = widget->mapTo(window, *map.point(photos));
        QTest::mouseMove(window->windowHandle(), overPhotos);
        ASSERT_TRUE(map.keysOn(web));
        ASSERT_EQ(map.keyboardItem(), web);

        // A right-click where the pointer rests and "Inspect" clicked, as the window system
        // delivers the clicks: the menu is the photos folder's.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, overPhotos);
        QMenu* menu = nullptr;
        ASSERT_TRUE(waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QAction* inspect = menu->actions().front();
        ASSERT_TRUE(inspect->text().startsWith(QStringLiteral("Inspect")));
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(inspect).center());
        QDialog* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = host.sheet(QStringLiteral("nodeInspector"))); }));
        ASSERT_EQ(app->mainWindowState()->sheets().inspectedNode->id(), photos);
        QPushButton* done = sheet->findChild<NodeInspector*>()->doneButton();
        if (doneByKey) {
            done->setFocus(Qt::TabFocusReason);
            QTest::keyClick(done, Qt::Key_Space);
        } else {
            QTest::mouseClick(done, Qt::LeftButton);
        }
        ASSERT_TRUE(waitFor([&] { return !host.isPresented(QStringLiteral("nodeInspector")); }));

        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == widget; }));
        EXPECT_EQ(map.keyboardItem(), photos) << "the keys are on the item the menu was opened on";
        EXPECT_FALSE(FocusRing::shows(widget)) << "no ring: the focus came from the pointer";
    }
}

// A cleanup done from the keyboard: "Clean selected", the confirmation's Clean, the results'
// Done. The keyboard comes back to "Clean selected", the button pressed, and nothing else of the
// window is focused and read on the way (the button is disabled while the cleanup runs, which
// would hand its focus on to the top bar).
TEST_F(KeyboardWindowTest, AfterTheCleanupResultsTheKeyboardIsBackOnCleanSelected) {
    tavrik::test::HeardEvents heard;
    ASSERT_NO_FATAL_FAILURE(launch());
    SheetHost& sheets = app->mainWindow().sheets();
    DiskMapModel& model = app->model();
    QPushButton* clean = view->sidebar()->cleanButton();
    if (!QTest::qWaitFor([&] { return clean->isEnabled(); }, 2000))
        model.setSelectedIDs({view->sidebar()->inputs().safe.front().id});
    ASSERT_TRUE(waitFor([&] { return clean->isEnabled(); }));
    ASSERT_TRUE(tavrik::test::tabTo(clean, 60));
    heard.clear();
    tavrik::test::press(Qt::Key_Space);

    ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("cleanupConfirmation")); }));
    QDialog* confirmation = sheets.sheet(QStringLiteral("cleanupConfirmation"));
    // As the window manager gives a new dialog the keyboard.
    confirmation->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == confirmation; }));
    QPushButton* confirm = confirmation->findChild<CleanupConfirmationView*>()->cleanButton();
    ASSERT_TRUE(tavrik::test::tabTo(confirm, 10));
    tavrik::test::press(Qt::Key_Space);

    ASSERT_TRUE(waitFor([&] { return sheets.isShown(QStringLiteral("cleanupResult")); }));
    ASSERT_TRUE(waitFor([&] { return !model.cleanup().isCleaning; }));
    // The map refreshed after the cleanup is shown while the result is up ("The disk map has been
    // refreshed").
    ASSERT_TRUE(waitFor([&] { return !model.scanActivity().isScanning && windowCaughtUp(*app); }));
    QDialog* result = sheets.sheet(QStringLiteral("cleanupResult"));
    result->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == result; }));
    QPushButton* done = result->findChild<CleanupResultView*>()->doneButton();
    ASSERT_TRUE(tavrik::test::tabTo(done, 10));
    tavrik::test::press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !sheets.isPresented(QStringLiteral("cleanupResult")); }));
    // As the window manager hands the window the keyboard back.
    app->mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));

    // On "Clean selected" where it can take the keys; with nothing selected left it is disabled,
    // and the keys are on the control before it in the sidebar.
    QWidget* expected = clean;
    while (!expected->isEnabled() || !(expected->focusPolicy() & Qt::TabFocus) || !expected->isVisible())
        expected = expected->previousInFocusChain();
    EXPECT_TRUE(view->sidebar()->isAncestorOf(expected)) << expected->accessibleName().toStdString();
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == expected; }))
        << "the keyboard is on " << QApplication::focusWidget()->accessibleName().toStdString();
    EXPECT_TRUE(FocusRing::shows(expected)) << "the keyboard pressed the buttons";
    // The refreshed map, said once the sheet went, leaves the keys there.
    ASSERT_TRUE(windowCaughtUp(*app));
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::sendPostedEvents();
    EXPECT_EQ(QApplication::focusWidget(), expected)
        << "the keyboard is on " << QApplication::focusWidget()->accessibleName().toStdString();
    // Nothing of the main window but "Clean selected" itself was focused on the way.
    for (const tavrik::test::HeardEvents::Event& event : heard.events) {
        if (event.type != QAccessible::Focus) continue;
        EXPECT_FALSE(event.name.startsWith(QString::fromUtf8(PlatformWords::kOpenScannedLocationLead.data())))
            << "said between the sheets: " << event.name.toStdString();
    }
}

// A rescan started with Space on the scan button: a screen reader hears the scan start and the
// button turn into "Stop measuring", and last of all the finished scan's sentence. The finished
// map takes the keys as the scan ends, so the button's name coming back is not said: heard just
// before the map, it would stand for the scan's end.
TEST_F(KeyboardWindowTest, ARescanFromTheScanButtonEndsWithTheFinishedScansSentence) {
    // Enough folders that the scan mostly outlasts the window's first refresh for it.
    for (int folder = 0; folder < 200; ++folder)
        fixture.writeFile("archive/" + std::to_string(folder) + "/part.bin", 4096);
    tavrik::test::HeardEvents heard;
    ASSERT_NO_FATAL_FAILURE(launch());
    DiskMapModel& model = app->model();
    // The first map is said (and takes the keys) before the keyboard goes to the button.
    ASSERT_TRUE(waitFor([&] { return heard.announcements().join(' ').contains(QStringLiteral(" mapped: ")); }));
    QPushButton* scan = view->topBar()->scanButton();
    // A scan that ends before the window's first refresh for it never shows "Stop measuring":
    // such a rescan is made again, until one does.
    bool stopSaid = false;
    for (int attempt = 0; attempt < 5 && !stopSaid; ++attempt) {
        ASSERT_TRUE(tavrik::test::tabTo(scan, 80));
        heard.clear();
        const auto before = model.map().snapshot;
        tavrik::test::press(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] {
            return !model.isStartingScan() && model.map().snapshot && model.map().snapshot != before &&
                   !model.scanActivity().isScanning;
        }));
        ASSERT_TRUE(windowCaughtUp(*app));
        // Said on the turns right after the window caught up.
        const auto outcomeSaid = [&] {
            const QStringList said = heard.announcements();
            return !said.isEmpty() && said.constLast().contains(QStringLiteral(" mapped: "));
        };
        for (int turn = 0; turn < 10 && !outcomeSaid(); ++turn) QCoreApplication::sendPostedEvents();
        const QStringList said = heard.announcements();
        const std::string heardInOrder = heard.spoken().join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(outcomeSaid()) << heardInOrder;
        EXPECT_TRUE(said.constFirst().startsWith(QStringLiteral("Scanning "))) << heardInOrder;
        EXPECT_FALSE(said.contains(QStringLiteral("Scan again"))) << heardInOrder;
        EXPECT_TRUE(heard.spoken().constLast().contains(QStringLiteral(" mapped: "))) << heardInOrder;
        QWidget* map = view->explorerPanel()->mapKeyboardTarget();
        EXPECT_TRUE(map && map->hasFocus()) << "the finished map takes the keys";
        stopSaid = said.contains(QStringLiteral("Stop measuring"));
    }
    EXPECT_TRUE(stopSaid) << "no rescan outlasted the window's first refresh for it";
}

// A refresh of the window that changes nothing on screen tells assistive technology nothing: a
// screen reader that falls behind in a flood of changes that are none drops what it must say.
// What does change is still told.
TEST_F(KeyboardWindowTest, ARefreshThatChangesNothingTellsAssistiveTechnologyNothing) {
    tavrik::test::HeardEvents heard;
    ASSERT_NO_FATAL_FAILURE(launch());
    DiskMapModel& model = app->model();
    MainWindowState& state = *app->mainWindowState();
    ASSERT_TRUE(waitFor([&] { return heard.announcements().join(' ').contains(QStringLiteral(" mapped: ")); }));
    ASSERT_TRUE(windowCaughtUp(*app));
    // Everything posted runs (the window's, the explorer's and the sidebar's refreshes, and what
    // they post in turn); no timer does, so nothing else moves meanwhile.
    const auto refreshEverything = [&] {
        for (auto changed : {&DiskMapModel::mapChanged, &DiskMapModel::scanActivityChanged,
                             &DiskMapModel::explorationChanged, &DiskMapModel::cleanupChanged,
                             &DiskMapModel::noticesChanged, &DiskMapModel::selectionChanged,
                             &DiskMapModel::environmentChanged, &DiskMapModel::stateChanged})
            emit (model.*changed)();
        for (auto changed : {&MainWindowState::layoutChanged, &MainWindowState::explorerChanged,
                             &MainWindowState::sheetsChanged, &MainWindowState::feedbackChanged,
                             &MainWindowState::stateChanged})
            emit (state.*changed)();
        const int before = view->refreshCount();
        for (int turn = 0; turn < 10; ++turn) QCoreApplication::sendPostedEvents();
        return view->refreshCount() > before && !view->isRefreshPending();
    };
    const auto described = [&] {
        QStringList lines;
        for (const auto& event : heard.events)
            lines << QString::number(event.type, 16) + QStringLiteral(" role ") + QString::number(event.role, 16) +
                         QStringLiteral(" ") + event.name;
        return lines.join('\n').toStdString();
    };
    ASSERT_TRUE(refreshEverything());
    heard.clear();
    ASSERT_TRUE(refreshEverything());
    EXPECT_TRUE(heard.events.empty()) << described();

    // Hiding the recommendations renames the button that shows them again.
    state.layoutState().setRecommendationsVisible(false);
    ASSERT_TRUE(refreshEverything());
    const auto told = [&](QAccessible::Event type, const QString& name) {
        return std::count_if(heard.events.begin(), heard.events.end(),
                             [&](const auto& event) { return event.type == type && event.name == name; });
    };
    EXPECT_EQ(told(QAccessible::NameChanged, QStringLiteral("Show recommendations")), 1) << described();
    EXPECT_EQ(told(QAccessible::DescriptionChanged, QStringLiteral("Show recommendations")), 1) << described();
    heard.clear();
    ASSERT_TRUE(refreshEverything());
    EXPECT_TRUE(heard.events.empty()) << described();
}

// Answers the free-standing panel with one folder, once the test says so.
class AnsweringChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string&, const QString&) override { return folder; }
    void chooseFolderLater(const std::string&, const QString& prompt, QObject*,
                           std::function<void(std::optional<std::string>)> chosen) override {
        prompts.push_back(prompt);
        QTimer::singleShot(0, [chosen = std::move(chosen), answer = folder] { chosen(answer); });
    }
    std::optional<std::string> folder;
    std::vector<QString> prompts;
};

TEST(MainWindowEndToEnd, TheDeveloperCleanupFindsProjectsOfEveryKindMovesTheChosenOnesAndRefreshes) {
    TempDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        ::setenv(variable, home.mkdirs(std::string(variable)).c_str(), 1);
    }
    ::setenv("HOME", home.path().c_str(), 1);
    // Projects of every kind under code/, one folder outside it.
    home.writeFile("code/shop/package.json", 10);
    home.writeFile("code/shop/node_modules/react/index.js", 120'000);
    home.writeFile("code/shop/.next/cache/page.js", 60'000);
    home.writeFile("code/engine/Cargo.toml", 10);
    home.writeFile("code/engine/target/debug/engine", 300'000);
    home.writeFile("code/ml/.venv/pyvenv.cfg", 10);
    home.writeFile("code/ml/.venv/lib/site.py", 80'000);
    home.writeFile("code/tools/Package.swift", 10);
    home.writeFile("code/tools/.build/debug/tool", 90'000);
    home.writeFile("old/web/package.json", 10);
    home.writeFile("old/web/node_modules/x.js", 5'000);

    MemorySettingsStore settings;
    TavrikApp::Environment environment = launchedOn(home / "code", settings);
    auto chooser = std::make_shared<AnsweringChooser>();
    chooser->folder = home / "code";
    environment.folderChooser = chooser;
    TavrikApp app(std::move(environment));
    app.show();
    DevCleanupModel& model = app.mainWindowTools().devCleanup();

    // Opened as the Tools menu opens it; it searches the home folder as it appears.
    app.openTool(TavrikTool::devCleanup);
    ASSERT_TRUE(waitFor([&] { return app.toolWindows().isShown(); }));
    auto* view = qobject_cast<DevCleanupView*>(app.toolWindows().window());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return model.scanState().result && !model.scanState().isScanning; }));
    EXPECT_TRUE(waitFor([&] { return view->countText() == QStringLiteral("6 found"); }));
    EXPECT_EQ(view->scopeText(), QStringLiteral("Home folder"));
    EXPECT_EQ(view->countText(), QStringLiteral("6 found"));

    // Choose Folder: the code folder only.
    view->chooseFolderButton()->click();
    ASSERT_TRUE(waitFor([&] { return model.scanState().result && model.scanState().scope == home / "code"; }));
    EXPECT_EQ(chooser->prompts, std::vector<QString>{QStringLiteral("Search this folder")});
    EXPECT_TRUE(waitFor([&] { return view->countText() == QStringLiteral("5 found"); }));
    std::vector<std::string> headers;
    for (const std::string& id : view->groups()->list()->rows())
        if (id.rfind("header:", 0) == 0) headers.push_back(id.substr(7));
    EXPECT_EQ(headers, (std::vector<std::string>{"Node dependencies", "Rust builds", "Python environments",
                                                 "Swift builds", "Next.js builds"}));

    // Search the shop project, select its two folders, move them after the confirmation.
    QTest::keyClicks(view->searchField(), "shop");
    EXPECT_TRUE(waitFor([&] { return view->countText() == QStringLiteral("2 of 5"); }));
    view->selectVisibleButton()->click();
    EXPECT_TRUE(waitFor([&] { return view->moveButton()->isEnabled(); }));
    EXPECT_EQ(model.selection().selectedPaths,
              (std::set<std::string>{home / "code/shop/.next", home / "code/shop/node_modules"}));
    const auto movedSince = std::chrono::system_clock::now();
    view->moveButton()->click();
    QDialog* confirmation = view->sheets().sheet(QString::fromLatin1(DevCleanupSheets::kConfirmationKey));
    ASSERT_NE(confirmation, nullptr);
    confirmation->findChild<DevCleanupConfirmationView*>()->moveButton()->click();
    const QString reportKey = QString::fromLatin1(DevCleanupSheets::kReportKey);
    ASSERT_TRUE(waitFor([&] { return view->sheets().isPresented(reportKey) && !model.isMoving(); }));
    auto* report = view->sheets().sheet(reportKey)->findChild<DevCleanupReportView*>();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->title(), QStringLiteral("Folders moved to Trash"));
    ASSERT_EQ(report->folders()->cards().size(), 2u);
    for (const PathCard& card : report->folders()->cards()) EXPECT_EQ(card.detail, QStringLiteral("Moved to Trash"));
    EXPECT_FALSE(std::filesystem::exists(home / "code/shop/node_modules"));
    // In the home trash, with an info file naming where it came from. (GLib fixes the home trash
    // at its first use in a process, so it is asked rather than assumed under this home.)
    const std::optional<TrashEntry> trashed = GioTrash().entryMovedFrom(home / "code/shop/node_modules", movedSince);
    ASSERT_TRUE(trashed);
    EXPECT_TRUE(std::filesystem::exists(trashed->item + "/react/index.js"));
    EXPECT_EQ(view->bannerText(), QStringLiteral("Cleanup changed this map. Scan again before selecting more."));
    EXPECT_EQ(view->countText(), QStringLiteral("0 of 3"));

    // Refresh: the report goes, the same folder is searched again, the search text stays.
    report->refreshButton()->click();
    ASSERT_TRUE(waitFor([&] { return !model.scanState().isScanning && model.scanState().result; }));
    EXPECT_TRUE(waitFor([&] { return !view->sheets().isPresented(reportKey); }));
    EXPECT_TRUE(waitFor([&] { return view->bannerText().isEmpty(); }));
    view->searchField()->clear();
    EXPECT_TRUE(waitFor([&] { return view->countText() == QStringLiteral("3 found"); }));
    EXPECT_TRUE(view->mayClose());
    view->doneButton()->click();
    EXPECT_TRUE(waitFor([&] { return !app.toolWindows().presentedTool(); }));
}

// Each composite view (the window, the explorer card, the sidebar) draws once for any number of
// steps in one turn of the event loop, and not at all for the pointer over the top bar's label.
TEST(MainWindowEndToEnd, ManyStepsInOneTurnRefreshEachViewOnceAndAHoverNone) {
    TempDir home;
    useAsHome(home);
    // A home with bytes in it: an empty one maps to the empty-map page, which has no orbit to wait
    // for, unless the application happened to write its own files there before the walk.
    home.writeFile("notes.txt", 4096);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    // The explorer has taken the finished map.
    ASSERT_TRUE(waitFor([&] { return view->orbitMap()->inputs().root == model.map().snapshot->root; }));
    ExplorerPanel* explorer = view->explorerPanel();
    RecommendationPanelBinding* sidebar = view->sidebarBinding();
    struct Counts {
        int window, explorer, sidebar;
        bool operator==(const Counts&) const = default;
    };
    const auto counts = [&] { return Counts{view->refreshCount(), explorer->rebuildCount(), sidebar->refreshCount()}; };
    // The views' own queued refreshes, without other work that may land meanwhile.
    const auto runRefreshes = [&] {
        for (QObject* target : {static_cast<QObject*>(view), static_cast<QObject*>(explorer),
                                static_cast<QObject*>(sidebar)})
            QCoreApplication::sendPostedEvents(target, QEvent::MetaCall);
    };
    runRefreshes();
    const Counts before = counts();
    MainWindowState& state = *app.mainWindowState();
    for (const char* text : {"a", "ab", "abc"})
        state.explorerState().setExplorerSearch(text);
    state.layoutState().setLayoutFlags(true, false);
    model.setSelectedIDs({});  // a model step: the window state follows it in a step of its own
    EXPECT_EQ(counts(), before);  // nothing redrawn inside the turn
    runRefreshes();
    EXPECT_EQ(counts(), (Counts{before.window + 1, before.explorer + 1, before.sidebar + 1}));
    EXPECT_EQ(view->searchField()->text(), "abc");
    EXPECT_TRUE(view->modeButton(1)->isChecked());

    // The pointer over the location label and back: no view is drawn again for it.
    const Counts rested = counts();
    QWidget* label = view->topBar()->locationLabel();
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label, &enter);
    EXPECT_TRUE(state.pointer().hoveringScanRoot);
    QCoreApplication::sendEvent(label, &leave);
    EXPECT_FALSE(state.pointer().hoveringScanRoot);
    runRefreshes();
    EXPECT_EQ(counts(), rested);
}

TEST(MainWindowEndToEnd, DropsNoticesAndTheUnmappedPopoverFollowTheirState) {
    TempDir home;
    useAsHome(home);
    const std::string other = home.mkdirs("Other");
    const std::string file = home.writeFile("Other/file.txt", 10);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));

    // A dropped file is refused with the notice; Dismiss clears it.
    view->dropPaths({file, other});
    ASSERT_TRUE(waitFor([&] { return view->noticeBanner()->isVisible(); }));
    EXPECT_EQ(view->noticeText()->text(), "Drop a folder to scan.");
    for (QPushButton* button : view->noticeBanner()->findChildren<QPushButton*>()) {
        if (button->text() == "Dismiss") button->click();
    }
    EXPECT_FALSE(model.notices().scanError);
    ASSERT_TRUE(waitFor([&] { return !view->noticeBanner()->isVisible(); }));  // after closing its room

    // A notice longer than the window is cut in the middle and keeps the window's width, with
    // Dismiss on screen and the whole text as its tool tip.
    app.mainWindow().resize(1200, 800);
    ASSERT_TRUE(waitFor([&] { return app.mainWindow().width() == 1200; }));
    const QString longNotice = QStringLiteral("Tavrik could not measure ") + QString::fromStdString(home.path()) +
                               QStringLiteral("/Client-Projects-Archive-2019-2024-final-copy/") +
                               QString(300, QLatin1Char('x')) + QStringLiteral(". The location may have changed.");
    model.setScanError(longNotice);
    ASSERT_TRUE(waitFor([&] { return view->noticeBanner()->isVisible() && !view->isAnimating(); }));
    EXPECT_EQ(app.mainWindow().width(), 1200);
    EXPECT_LE(view->minimumSizeHint().width(), 1200);
    EXPECT_TRUE(view->noticeText()->shownText().contains(QChar(0x2026)));
    EXPECT_TRUE(view->noticeText()->toolTip().contains(QStringLiteral("final-copy/xxx")));
    EXPECT_TRUE(view->noticeText()->toolTip().contains(QStringLiteral("may have changed.")));
    for (QPushButton* button : view->noticeBanner()->findChildren<QPushButton*>()) {
        if (button->isHidden()) continue;
        EXPECT_LE(button->mapTo(view, QPoint(button->width(), 0)).x(), view->width()) << button->text().toStdString();
    }
    model.setScanError(std::nullopt);

    // A dropped folder (the first of the drop) is scanned.
    view->dropPaths({other, file});
    ASSERT_TRUE(waitFor([&] { return model.map().selectedURL == other && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));

    // The unmapped card opens its popover; closing it by the user clears the state it is bound to.
    QTest::mouseClick(view->metricCard(3), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->unmappedPopover() != nullptr; }));
    ASSERT_TRUE(app.mainWindowState()->sheets().showingUnmappedExplanation);
    ASSERT_NE(view->unmappedPopover(), nullptr);
    // After a finished scan it explains and offers no scan: "Scan again" is for a stopped one.
    for (QPushButton* button : view->unmappedPopover()->findChildren<QPushButton*>())
        EXPECT_TRUE(button->isHidden()) << button->text().toStdString();
    view->unmappedPopover()->close();
    EXPECT_TRUE(waitFor([&] { return !app.mainWindowState()->sheets().showingUnmappedExplanation; }));
    EXPECT_EQ(view->unmappedPopover(), nullptr);
}

TEST(MainWindowEndToEnd, RecommendationInspectorAndScriptPreviewFollowTheirStateOneAtATime) {
    TempDir home;
    useAsHome(home);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    app.show();
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));
    MainWindowState& state = *app.mainWindowState();
    SheetHost& sheets = app.mainWindow().sheets();
    const QString inspector = "recommendationInspector";
    const QString preview = "scriptPreview";
    Recommendation item;
    item.id = "npm";
    item.title = "npm cache";
    item.kind = RecommendationKind::safe;
    item.paths = {home.path() + "/.npm"};

    // The inspector comes up for the item; the preview asked meanwhile waits behind it.
    state.sheetsState().inspectRecommendation(item);
    state.sheetsState().setShowingScriptPreview(true);
    ASSERT_TRUE(waitFor([&] { return sheets.isPresented(inspector); }));
    EXPECT_NE(sheets.sheet(inspector)->findChild<RecommendationInspector*>(), nullptr);
    EXPECT_FALSE(sheets.isPresented(preview));

    // Closing it by the user clears the inspected item; the waiting preview then comes up.
    sheets.sheet(inspector)->close();
    ASSERT_TRUE(waitFor([&] { return sheets.isPresented(preview); }));
    EXPECT_FALSE(state.sheets().inspectedRecommendation);
    EXPECT_FALSE(sheets.isPresented(inspector));
    EXPECT_NE(sheets.sheet(preview)->findChild<ScriptPreviewView*>(), nullptr);

    // The state closing the preview takes the sheet away; the user closing it clears the state.
    state.sheetsState().setShowingScriptPreview(false);
    EXPECT_TRUE(waitFor([&] { return !sheets.isPresented(preview); }));
    state.sheetsState().setShowingScriptPreview(true);
    ASSERT_TRUE(waitFor([&] { return sheets.isPresented(preview); }));
    sheets.sheet(preview)->close();
    EXPECT_TRUE(waitFor([&] { return !state.sheets().showingScriptPreview; }));
    EXPECT_FALSE(sheets.isPresented(preview));

    // Another item replaces the sheet's content.
    state.sheetsState().inspectRecommendation(item);
    ASSERT_TRUE(waitFor([&] { return sheets.isPresented(inspector); }));
    QPointer<QDialog> first = sheets.sheet(inspector);
    Recommendation other = item;
    other.id = "next";
    state.sheetsState().inspectRecommendation(other);
    EXPECT_TRUE(waitFor([&] { return first.isNull(); }));
    EXPECT_TRUE(sheets.isPresented(inspector));
}

TEST(MainWindowEndToEnd, TheCompletionNoticeFloatsOverTheTopUntilItsTimeIsUp) {
    TempDir home;
    useAsHome(home);
    home.mkdirs("a");
    home.writeFile("a/one.bin", 4096);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));
    MainWindowState& state = *app.mainWindowState();
    ASSERT_TRUE(state.feedback().showingScanCompletion);

    ScanCompletionNotice* notice = view->completionNotice();
    ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }));
    // It fades in while dropping into place, then rests.
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_DOUBLE_EQ(notice->opacity(), 1.0);
    EXPECT_TRUE(notice->testAttribute(Qt::WA_TransparentForMouseEvents));  // the window beneath stays usable
    // It rests in the top bar's empty middle, centred on the window, over no text of the bar or
    // of the metric cards.
    const auto coveredTexts = [&] {
        const QRect capsule = notice->capsuleRect().translated(notice->pos());
        std::vector<std::string> covered;
        TopBar* bar = view->topBar();
        const std::pair<const char*, QWidget*> parts[] = {
            {"location", bar->locationLabel()},   {"status", bar->statusPill()},
            {"choose", bar->chooseButton()},      {"locations", bar->locationsButton()},
            {"copy", bar->copyButton()},          {"scan", bar->scanButton()},
            {"card 0", view->metricCard(0)},      {"card 1", view->metricCard(1)},
            {"card 2", view->metricCard(2)},      {"card 3", view->metricCard(3)}};
        for (const auto& [name, part] : parts) {
            if (part->isVisible() && capsule.intersects(QRect(part->mapTo(view, QPoint(0, 0)), part->size())))
                covered.push_back(name);
        }
        return covered;
    };
    EXPECT_EQ(coveredTexts(), std::vector<std::string>{});
    EXPECT_LT(notice->capsuleRect().translated(notice->pos()).top(), view->topBar()->geometry().bottom());
    EXPECT_NEAR(notice->geometry().center().x(), view->width() / 2, 1);
    const ScanSnapshot& snapshot = *model.map().snapshot;
    EXPECT_EQ(notice->texts().title, completionNoticeTexts(snapshot.visitedFolderCount, snapshot.visitedFileCount,
                                                           snapshot.unreadableItems, model.map().mapNeedsRefresh)
                                         .title);

    // It goes with the state's timer and stays centred when the window is resized while shown.
    // The window keeps its least width.
    const int narrower = std::max(view->window()->width() - 200, view->window()->minimumWidth());
    view->window()->resize(narrower, view->window()->height());
    ASSERT_TRUE(waitFor([&] { return view->window()->width() == narrower; }));
    EXPECT_TRUE(waitFor([&] { return std::abs(notice->geometry().center().x() - view->width() / 2) <= 1; }));
    EXPECT_NEAR(notice->geometry().center().x(), view->width() / 2, 1);
    EXPECT_EQ(coveredTexts(), std::vector<std::string>{});
    // The explorer row takes what the rows above leave of the content below the top bar.
    MainWindowRules::ColumnRows rows;
    rows.capacityRow = view->capacityOverview()->isVisible();
    rows.scanGapBanner = view->scanGapBanner()->isVisible();
    rows.noticeBanner = view->noticeBanner()->isVisible();
    const double content = view->height() - view->topBar()->height();
    EXPECT_EQ(view->explorerRow()->height(), int(MainWindowRules::explorerRowHeight(content, rows)));
    // It fills the column to its bottom inset.
    EXPECT_EQ(view->explorerRow()->mapTo(view, QPoint(0, view->explorerRow()->height())).y() + 20, view->height());
    ASSERT_TRUE(waitFor([&] { return !state.feedback().showingScanCompletion; }));
    // It fades out, then leaves, and nothing is left ticking.
    ASSERT_TRUE(waitFor([&] { return !notice->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return !view->isAnimating(); }));  // its last frame lets go
}

TEST(MainWindowEndToEnd, TheSidebarAndTheDropOverlayMoveAndStandStillUnderReduceMotion) {
    TempDir home;
    useAsHome(home);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    MainWindowState& state = *app.mainWindowState();
    QWidget* host = view->sidebar()->parentWidget();
    const int full = view->sidebar()->width();
    ASSERT_EQ(host->width(), full);
    auto* sidebarFade = qobject_cast<QGraphicsOpacityEffect*>(host->graphicsEffect());
    ASSERT_NE(sidebarFade, nullptr);
    EXPECT_FALSE(sidebarFade->isEnabled());  // at rest the panel is drawn as it is

    // Hiding: the sidebar's room shrinks over a quarter second, then it is gone and nothing ticks.
    QElapsedTimer clock;
    clock.start();
    state.layoutState().setRecommendationsVisible(false);
    EXPECT_TRUE(waitFor([&] { return host->width() < full; }));
    if (clock.elapsed() < 200) {  // a busy machine may have slept past the whole move
        EXPECT_TRUE(view->isAnimating());
        EXPECT_TRUE(host->isVisible());
        EXPECT_GT(host->width(), 0);
        EXPECT_LT(host->width(), full);
        // It fades along with its move: the narrower, the fainter.
        EXPECT_TRUE(sidebarFade->isEnabled());
        EXPECT_GT(sidebarFade->opacity(), 0.0);
        EXPECT_LT(sidebarFade->opacity(), 1.0);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_FALSE(host->isVisible());

    // Showing moves it back in the same way.
    clock.restart();
    state.layoutState().setRecommendationsVisible(true);
    EXPECT_TRUE(waitFor([&] { return host->isVisible() && host->width() > 0; }));
    if (clock.elapsed() < 200) {
        EXPECT_GT(host->width(), 0);
        EXPECT_LT(host->width(), full);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_EQ(host->width(), full);
    EXPECT_FALSE(sidebarFade->isEnabled());

    // A notice opens its banner's room in the column while the explorer row gives it up, and closes
    // it again; at rest the row has exactly what the rows above leave.
    QWidget* banner = view->noticeBanner();
    const int roomy = view->explorerRow()->height();
    // Its height is whole pixels on a curve that comes within half a pixel of its end after 0.12 s
    // of its 0.2 s: a frame later than 0.1 s may already show it open (or closed) all the way.
    clock.restart();
    model.setLocationNotice(QStringLiteral("That folder is gone."));
    EXPECT_TRUE(waitFor([&] { return banner->isVisible() && banner->height() > 0; }));
    if (clock.elapsed() < 100) {
        EXPECT_TRUE(view->isAnimating());
        EXPECT_GT(banner->height(), 0);
        EXPECT_LT(banner->height(), 30);
        EXPECT_LT(view->explorerRow()->height(), roomy);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_EQ(banner->height(), 30);
    EXPECT_EQ(view->explorerRow()->height(), roomy - 30 - 14);
    clock.restart();
    model.setLocationNotice(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return banner->height() < 30; }));
    if (clock.elapsed() < 100) {
        EXPECT_TRUE(banner->isVisible());
        EXPECT_GT(banner->height(), 0);
        EXPECT_LT(banner->height(), 30);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(view->explorerRow()->height(), roomy);

    // A drag over the window fades the drop overlay in and out.
    FolderDropOverlay* overlay = view->dropOverlay();
    auto* overlayOpacity = qobject_cast<QGraphicsOpacityEffect*>(overlay->graphicsEffect());
    ASSERT_NE(overlayOpacity, nullptr);
    clock.restart();
    state.feedbackState().setDropTargeted(true);
    EXPECT_TRUE(waitFor([&] { return overlay->isVisible() && overlayOpacity->opacity() > 0.0; }));
    if (clock.elapsed() < 120) {
        EXPECT_GT(overlayOpacity->opacity(), 0.0);
        EXPECT_LT(overlayOpacity->opacity(), 1.0);
        // It grows into place from slightly smaller than its full size.
        EXPECT_GE(overlay->scale(), 0.96);
        EXPECT_LT(overlay->scale(), 1.0);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_DOUBLE_EQ(overlayOpacity->opacity(), 1.0);
    EXPECT_DOUBLE_EQ(overlay->scale(), 1.0);
    state.feedbackState().setDropTargeted(false);
    ASSERT_TRUE(waitFor([&] { return !overlay->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return !view->isAnimating(); }));  // its last frame lets go

    // The scan's completion notice goes four seconds after the scan, fading out even under reduce
    // motion: it has gone before what follows asks that nothing else moves.
    ASSERT_TRUE(waitFor([&] {
        return !state.feedback().showingScanCompletion && view->completionNotice()->isHidden() &&
               !view->isAnimating();
    }));

    // Under reduce motion the drop overlay still eases in and out over 0.16 s, by its opacity
    // alone; everything else jumps.
    const AppReducesMotion reduced;
    clock.restart();
    state.feedbackState().setDropTargeted(true);
    EXPECT_TRUE(waitFor([&] { return overlay->isVisible(); }));
    EXPECT_DOUBLE_EQ(overlay->scale(), 1.0);
    if (clock.elapsed() < 100) {
        EXPECT_LT(overlayOpacity->opacity(), 1.0);
    }
    ASSERT_TRUE(waitFor([&] { return !view->isAnimating(); }));
    EXPECT_DOUBLE_EQ(overlayOpacity->opacity(), 1.0);
    state.feedbackState().setDropTargeted(false);
    ASSERT_TRUE(waitFor([&] { return !overlay->isVisible(); }));
    EXPECT_TRUE(waitFor([&] { return !view->isAnimating(); }));  // its last frame lets go
    state.layoutState().setRecommendationsVisible(false);
    EXPECT_TRUE(waitFor([&] { return !host->isVisible(); }));
    EXPECT_FALSE(view->isAnimating());
    state.layoutState().setRecommendationsVisible(true);
    EXPECT_TRUE(waitFor([&] { return host->isVisible(); }));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(host->width(), full);
    model.setScanError(QStringLiteral("The scan stopped."));
    EXPECT_TRUE(waitFor([&] { return banner->isVisible(); }));
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(banner->height(), 30);
    EXPECT_EQ(view->explorerRow()->height(), roomy - 30 - 14);
    model.setScanError(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return !banner->isVisible(); }));
    EXPECT_FALSE(view->isAnimating());
}

// Coming back to the application checks Full Disk Access again (then the map's freshness), as
// long as the main window is there.
TEST(MainWindowEndToEnd, BecomingActiveChecksFullDiskAccessAgain) {
    TempDir home;
    useAsHome(home);
    MemorySettingsStore settings;
    auto checks = std::make_shared<std::atomic<int>>(0);
    TavrikApp::Environment environment = launchedOn(home.path(), settings);
    AppServices appServices(settings, environment.commandLine);
    environment.services = &appServices;
    environment.makeModel = [&appServices, checks] {
        DiskMapModelServices services = appServices.diskMap();
        services.fullDiskAccess = [checks] {
            ++*checks;
            return FullDiskAccessState::unavailable;
        };
        return std::make_unique<DiskMapModel>(std::move(services));
    };
    TavrikApp app(std::move(environment));
    app.show();
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));
    ASSERT_TRUE(waitFor([&] { return checks->load() >= 1; }));  // the check at start-up
    const int before = checks->load();
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(waitFor([&] { return checks->load() > before; }));
}

// Only a drag that carries a local file lights the drop target up; a web address does not.
TEST(MainWindowEndToEnd, OnlyFileDragsStartADrop) {
    TempDir home;
    useAsHome(home);
    MemorySettingsStore settings;
    TavrikApp app(launchedOn(home.path(), settings));
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    MainWindowState& state = *app.mainWindowState();
    struct Case {
        QUrl url;
        bool targeted;
    };
    for (const Case& c : {Case{QUrl(QStringLiteral("https://example.com/folder")), false},
                          Case{QUrl::fromLocalFile(QString::fromStdString(home.path())), true}}) {
        QMimeData data;
        data.setUrls({c.url});
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        EXPECT_EQ(state.feedback().isDropTargeted, c.targeted) << c.url.toString().toStdString();
        EXPECT_EQ(enter.isAccepted(), c.targeted);
        state.feedbackState().setDropTargeted(false);
    }
}

// A scan's partial trees are drawn in frames of their own, as a finished map is: the window's
// own refresh for each waits until the frame that paints the treemap is done, and then comes.
TEST(MainWindowEndToEnd, AScansPartialTreesArePaintedInFramesOfTheirOwn) {
    TempDir home;
    useAsHome(home);
    TempDir fixture;
    fixture.writeFile("photos/a.raw", 400'000);
    fixture.writeFile("notes.txt", 50'000);
    MemorySettingsStore settings;
    settings.setValue(MainWindowRules::kListModeKey, false);
    settings.setValue(MainWindowRules::kOrbitModeKey, false);
    settings.setValue(TavrikApp::kDidCompleteOnboardingKey, true);
    TavrikApp::Environment environment = launchedOn(home.path(), settings);
    environment.commandLine = {};
    // The scan reports its whole tree as a partial one, then a second partial tree (a copy of
    // it) when the test lets it, then holds until the test lets it end.
    auto step = std::make_shared<std::atomic<int>>(0);
    AppServices appServices(settings, environment.commandLine);
    environment.services = &appServices;
    environment.makeModel = [&appServices, step] {
        DiskMapModelServices services = appServices.diskMap();
        services.scan = [realScan = services.scan, step](const std::string& folder,
                                                          const ScanCancellation& cancellation,
                                                          const DiskScanner::ProgressCallback& progress,
                                                          const DiskScanner::PartialCallback& partial) {
            auto outcome = realScan(folder, cancellation, progress, {});
            const auto holdUntil = [&](int wanted) {
                while (*step < wanted && !cancellation.isCancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            if (outcome) partial(outcome->snapshot.root, outcome->snapshot.volume, {});
            holdUntil(1);
            if (outcome)
                partial(std::make_shared<const DiskNode>(*outcome->snapshot.root), outcome->snapshot.volume, {});
            holdUntil(2);
            return outcome;
        };
        return std::make_unique<DiskMapModel>(std::move(services));
    };
    TavrikApp app(environment);
    app.show();
    auto* view = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(view, nullptr);
    auto& model = app.model();
    ASSERT_EQ(app.mainWindowState()->layoutState().layoutMode(), MainWindowRules::LayoutMode::treemap);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));

    // What the window did at the step that brought a partial tree, and at the first paint of
    // the treemap after it.
    struct Moment {
        bool waiting = false;
        int refreshes = 0;
    };
    const DiskNode* shownPreview = nullptr;
    std::optional<Moment> atPreview, atPaint;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (atPreview && !atPaint) atPaint = Moment{view->isWaitingForMapFrame(), view->refreshCount()};
    };
    view->treemap()->installEventFilter(&watch);
    QObject::connect(&model, &DiskMapModel::stateChanged, view, [&] {
        const DiskNode* preview = model.scanActivity().scanPreview.root.get();
        if (preview && preview != shownPreview) {
            shownPreview = preview;
            atPreview = Moment{view->isWaitingForMapFrame(), view->refreshCount()};
        }
    });
    model.scan(fixture.path());
    for (int partial = 1; partial <= 2; ++partial) {
        SCOPED_TRACE(partial);
        ASSERT_TRUE(waitFor([&] { return atPaint && !view->isWaitingForMapFrame(); }));
        EXPECT_TRUE(atPreview->waiting);
        // The preview was painted, not skipped, before the window refreshed for it, which it did
        // after that frame. (On a machine too busy to draw the frame in time the wait ends by its
        // timeout, and the window refreshes first.)
        if (atPaint->waiting) {
            EXPECT_EQ(atPaint->refreshes, atPreview->refreshes);
        }
        EXPECT_TRUE(waitFor([&] { return view->refreshCount() > atPreview->refreshes; }));
        EXPECT_EQ(view->treemap()->inputs().root, model.scanActivity().scanPreview.root);
        atPreview.reset();
        atPaint.reset();
        *step = partial;
    }
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
}

namespace {

// The visible widgets of `layout` and of the layouts in it, united.
QRect shownIn(QLayout* layout) {
    QRect shown;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget(); widget && widget->isVisible() && !widget->size().isEmpty()) {
            shown |= widget->geometry();
        } else if (QLayout* inner = item->layout()) {
            shown |= shownIn(inner);
        }
    }
    return shown;
}

// Where each part of the explorer card lies in the card: each item of its column that shows
// something (a widget, or a row's widgets together), top to bottom.
std::vector<QRect> cardParts(ExplorerPanel& card) {
    std::vector<QRect> parts;
    QLayout* column = card.layout();
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        QRect shown;
        if (QWidget* widget = item->widget()) {
            if (widget->isVisible() && !widget->size().isEmpty()) shown = widget->geometry();
        } else if (QLayout* row = item->layout()) {
            shown = shownIn(row);
        }
        if (!shown.isEmpty()) parts.push_back(shown);
    }
    return parts;
}

}  // namespace

// The explorer card at the window's minimum, just above it and at larger sizes, with and without
// the banner of a partial map, in each layout: its parts stand one below the other without
// touching, the map view lies inside the canvas, and the card inside the window.
TEST(MainWindowEndToEnd, TheExplorerCardsPartsNeverOverlapAtOrAboveTheWindowsMinimum) {
    TempDir home;
    useAsHome(home);
    TempDir fixture;
    fixture.writeFile("web/node_modules/lib/index.js", 200'000);
    fixture.writeFile("web/.next/cache.bin", 300'000);
    fixture.writeFile("photos/2024/one.raw", 400'000);
    fixture.writeFile("notes.txt", 50'000);
    // Layout alone counts here: the changes of layout apply at once.
    const AppReducesMotion reduced;
    for (const bool partialMap : {false, true}) {
        SCOPED_TRACE(partialMap ? "partial map" : "whole map");
        MemorySettingsStore settings;
        TavrikApp::Environment environment = launchedOn(fixture.path(), settings);
        AppServices appServices(settings, environment.commandLine);
        environment.services = &appServices;
        // A partial map: a few items could not be read.
        environment.makeModel = [&appServices, partialMap] {
            DiskMapModelServices services = appServices.diskMap();
            services.scan = [realScan = services.scan, partialMap](const std::string& folder,
                                                                    const ScanCancellation& cancellation,
                                                                    const DiskScanner::ProgressCallback& progress,
                                                                    const DiskScanner::PartialCallback& partial) {
                auto outcome = realScan(folder, cancellation, progress, partial);
                if (outcome && partialMap) outcome->snapshot.unreadableItems = 3;
                return outcome;
            };
            return std::make_unique<DiskMapModel>(std::move(services));
        };
        TavrikApp app(environment);
        app.show();
        ShellWindow& window = app.mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([&] { return app.model().map().snapshot && !app.model().scanActivity().isScanning; }));
        ASSERT_TRUE(windowCaughtUp(app));
        const int menuBar = window.menuWidget()->height();
        ASSERT_GT(menuBar, 0);

        const QSize minimum = window.minimumSize();
        for (const QSize size : {minimum, minimum + QSize(0, menuBar), QSize(1100, 760), QSize(1100, 830),
                                 QSize(1400, 850), QSize(1600, 1000)}) {
            window.resize(size);
            for (const auto& [mode, name] : {std::pair(ExplorerRules::ModeAction::orbit, "Orbit"),
                                             std::pair(ExplorerRules::ModeAction::list, "List"),
                                             std::pair(ExplorerRules::ModeAction::map, "Map")}) {
                app.mainWindowState()->chooseMode(mode);
                ASSERT_TRUE(waitFor([&] {
                    QCoreApplication::processEvents();
                    return !view->isRefreshPending() && !view->explorerPanel()->isRebuildPending() &&
                           !AnimationTicker::shared().isRunning();
                }));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                SCOPED_TRACE(QStringLiteral("%1x%2, %3").arg(size.width()).arg(size.height()).arg(name).toStdString());
                EXPECT_EQ(view->scanGapBanner()->isVisible(), partialMap);
                // At its minimum the window gives its content the content's own minimum.
                if (size == minimum) {
                    EXPECT_EQ(view->size(), QSize(1100, 660));
                }

                ExplorerPanel& card = *view->explorerPanel();
                const std::vector<QRect> parts = cardParts(card);
                ASSERT_GE(parts.size(), 5u);
                for (size_t i = 0; i < parts.size(); ++i) {
                    EXPECT_TRUE(card.rect().contains(parts[i])) << "part " << i;
                    if (i > 0) {
                        EXPECT_GE(parts[i].top(), parts[i - 1].bottom() + 1) << "part " << i << " overlaps";
                    }
                }
                // The map's page fills the canvas and stays inside it.
                QWidget* page = card.currentCanvasPage();
                ASSERT_NE(page, nullptr);
                ASSERT_NE(card.mapKeyboardTarget(), nullptr);
                EXPECT_TRUE(page->parentWidget()->rect().contains(page->geometry())) << "the map leaves the canvas";
                // The card lies in the column under the top bar, which scrolls as far as its bottom
                // where the window is too short for it.
                QScrollArea* column = view->mainColumn();
                const QRect cardInColumn(card.mapTo(column->widget(), QPoint(0, 0)), card.size());
                EXPECT_TRUE(column->widget()->rect().contains(cardInColumn)) << "the card leaves the column";
                EXPECT_GE(column->verticalScrollBar()->maximum() + column->viewport()->height(),
                          cardInColumn.bottom() + 1)
                    << "the card is out of reach";
                EXPECT_EQ(column->horizontalScrollBar()->maximum(), 0);
                EXPECT_EQ(QRect(column->mapTo(view, QPoint(0, 0)), column->size()), view->rect().adjusted(0, TopBar::kHeight, 0, 0));
            }
        }
    }
}

// What a screen reader gets of the window after a scan, in each layout, inside a folder with a
// search's matches, and with a recommendation selected; and of each sheet over it. Every object
// passes the audit (AccessibilityAudit): a role, a spoken name, a state and an action that fit.
TEST_F(KeyboardWindowTest, EveryLayoutAndSheetPassesTheAccessibilityAudit) {
    ASSERT_NO_FATAL_FAILURE(launch(QSize(1500, 1100)));
    MainWindowView* view = this->view;
    DiskMapModel& model = app->model();
    MainWindowState& state = *app->mainWindowState();
    SheetHost& sheets = app->mainWindow().sheets();
    DiskNodePtr photos;
    for (const DiskNodePtr& child : model.map().snapshot->root->children)
        if (child->name == "photos") photos = child;
    ASSERT_TRUE(photos);
    std::optional<Recommendation> next;
    for (const Recommendation& item : view->sidebar()->inputs().safe)
        if (item.id == "next") next = item;
    ASSERT_TRUE(next);

    // A window shown in one state, and what takes it back.
    struct Case {
        const char* name;
        std::function<QWidget*()> show;
        std::function<void()> leave = [] {};
    };
    const auto layout = [&](int mode, std::function<bool()> shown) {
        return [this, mode, shown] () -> QWidget* {
            this->view->modeButton(mode)->click();
            return waitFor(shown) && windowCaughtUp(*app) ? &app->mainWindow() : nullptr;
        };
    };
    const auto sheet = [&](const char* key, std::function<void()> open) {
        return [&sheets, key, open] () -> QWidget* {
            open();
            return waitFor([&] { return sheets.isShown(QString::fromLatin1(key)); }) ? sheets.sheet(QString::fromLatin1(key))
                                                                                    : nullptr;
        };
    };
    const std::vector<Case> cases = {
        {"the treemap", layout(0, [&] { return view->treemap()->isVisible(); })},
        {"the orbit", layout(2, [&] { return view->orbitMap()->isVisible(); })},
        {"the list", layout(1, [&] { return !view->explorerList()->rows().empty(); })},
        {"a folder with a search's matches",
         [&]() -> QWidget* {
             view->modeButton(0)->click();
             state.explorerState().explore(photos);
             QTest::keyClicks(view->searchField(), "o");
             // The new folder trail's crumbs show once the event loop turns.
             const auto trailShown = [&] {
                 const auto& crumbs = view->explorerPanel()->trailParts();
                 return crumbs.size() > 1 && std::all_of(crumbs.begin(), crumbs.end(), [](QWidget* crumb) { return crumb->isVisible(); });
             };
             return waitFor([&] { return view->explorerPanel()->matchLine().chips > 0 && trailShown(); }) && windowCaughtUp(*app)
                        ? &app->mainWindow()
                        : nullptr;
         },
         [&] {
             view->searchField()->clear();
             state.explorerState().setExplorerSearch(QString());
             state.explorerState().explore(model.map().snapshot->root);
         }},
        {"a recommendation selected",
         [&]() -> QWidget* {
             if (model.selection().selectedIDs.count("next") == 0) state.sidebarState().toggleSafeSelection();
             return waitFor([&] { return view->sidebar()->cleanButton()->isEnabled(); }) ? &app->mainWindow() : nullptr;
         }},
        {"the folder inspector", sheet("nodeInspector", [&] { state.sheetsState().inspectNode(photos); }),
         [&] { state.sheetsState().dismissNodeInspector(); }},
        {"the recommendation inspector",
         sheet("recommendationInspector", [&] { state.sheetsState().inspectRecommendation(*next); }),
         [&] { state.sheetsState().dismissRecommendationInspector(); }},
        {"the script preview", sheet("scriptPreview", [&] { state.sheetsState().setShowingScriptPreview(true); }),
         [&] { state.sheetsState().setShowingScriptPreview(false); }},
        {"the cleanup confirmation",
         sheet("cleanupConfirmation", [&] { state.sheetsState().setShowingCleanupConfirmation(true); }),
         [&] { state.sheetsState().setShowingCleanupConfirmation(false); }},
        {"the scan issues", sheet("scanIssues", [&] { state.sheetsState().setShowingScanIssues(true); }),
         [&] { state.sheetsState().setShowingScanIssues(false); }},
        {"the update settings", sheet("updates", [&] { app->perform(MenuCommand::updateSettings); }),
         [&] { sheets.sheet(QStringLiteral("updates"))->reject(); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QWidget* shown = each.show();
        ASSERT_NE(shown, nullptr);
        const auto nodes = AccessibleTree::walk(shown);
        EXPECT_THAT(tavrik::test::accessibilityProblems(nodes), ::testing::IsEmpty())
            << AccessibleTree::text(nodes).toStdString();
        each.leave();
        ASSERT_TRUE(waitFor([&] { return sheets.shownKey().isEmpty(); }));
    }
}

// The map keeps a usable height on short screens: at 150 % on a 1600 by 1000 screen (1066 by 666
// points), where the window is shorter than its own minimum, the window the application opens
// gives the map canvas at least its usable height in each of the three layouts: the orbit's ring
// at its full, not compact, size beside three whole rows of its list, three whole rows of the
// explorer list, a treemap as tall. On a 1920 by 1080 screen at 150 % (1280 by 720) and on a 1366
// by 768 laptop the window has its minimum height or more: every row shows without scrolling, and
// the map takes all the explorer's other parts leave of its row. The metric cards and the storage
// orbit keep their height; where all of it does not fit, the column under the top bar scrolls, as
// far as its last row and no further.
// Six folders of slightly different sizes, enough rows for every layout.
void writeSixFolders(const TempDir& fixture) {
    for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"})
        fixture.writeFile(std::string(name) + "/data.bin", 100'000 + 20'000 * (std::string(name).size()));
}

// The application started on six folders, in a home of its own.
struct SixFolderApp {
    SixFolderApp() {
        useAsHome(home);
        writeSixFolders(fixture);
        app.emplace(launchedOn(fixture.path(), settings));
    }
    TempDir home;
    TempDir fixture;
    MemorySettingsStore settings;
    std::optional<TavrikApp> app;
};

// Puts the application's window on `screen` (showing it the first time) and waits until it is
// there and fits it.
bool moveToScreen(TavrikApp& app, const tavrik::test::TestScreen& screen, bool& shown) {
    QMainWindow& window = app.mainWindow();
    if (!tavrik::test::placeOn(&window, screen.name)) return false;
    if (!shown) {
        app.show();
        shown = true;
    }
    return waitFor([&] { return window.screen() == tavrik::test::screenNamed(screen.name); }) &&
           waitFor([&] { return window.height() <= screen.height && window.width() <= screen.width; });
}

const tavrik::test::TestScreen kShortScreens[] = {
    {"laptop", 1366, 768, 1.0},
    {"scaled1920", 1280, 720, 1.5},
    {"scaled1600", 1066, 666, 1.5},
};

TEST(MainWindowEndToEnd, TheMapKeepsAUsableHeightOnShortScreens) {
    tavrik::test::expectPassesOnScreens(kShortScreens,
                                        "MainWindowEndToEnd.DISABLED_TheMapKeepsAUsableHeightOnTheseScreens");
}

TEST(MainWindowEndToEnd, DISABLED_TheMapKeepsAUsableHeightOnTheseScreens) {
    SixFolderApp launched;
    TavrikApp& app = *launched.app;
    QMainWindow& window = app.mainWindow();
    bool shown = false;
    for (const tavrik::test::TestScreen& screen : kShortScreens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(moveToScreen(app, screen, shown));
        auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
        ASSERT_NE(view, nullptr);
        DiskMapModel& model = app.model();
        ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
        ASSERT_TRUE(windowCaughtUp(app));
        MainWindowState& state = *app.mainWindowState();
        ExplorerPanel* explorer = view->explorerPanel();
        struct Mode {
            const char* name;
            bool list;
            bool orbit;
        };
        const bool belowMinimum = view->height() < MainWindowRules::kMinimumContentHeight;
        EXPECT_EQ(belowMinimum, std::string(screen.name) == "scaled1600") << view->height();
        for (const Mode& mode : {Mode{"orbit", false, true}, Mode{"treemap", false, false}, Mode{"list", true, false}}) {
            SCOPED_TRACE(mode.name);
            state.layoutState().setLayoutFlags(mode.list, mode.orbit);
            ASSERT_TRUE(windowCaughtUp(app));
            QCoreApplication::processEvents();
            QWidget* canvas = explorer->currentCanvasPage();
            ASSERT_NE(canvas, nullptr);
            if (!belowMinimum) {
                EXPECT_EQ(view->mainColumn()->verticalScrollBar()->maximum(), 0) << "the column scrolls";
                EXPECT_EQ(explorer->heightAroundCanvas() + canvas->height(), view->explorerRow()->height())
                    << "the map does not take the room the card's other parts leave";
                continue;
            }
            EXPECT_GE(canvas->height(), MainWindowRules::kUsableCanvasHeight);
            if (mode.orbit) {
                OrbitMapView* orbit = view->orbitMap();
                EXPECT_GE(orbit->layout().diameter, 180) << "the full ring, not the compact one";
            }
            PaintedRowList* rows = mode.orbit ? view->orbitMap()->listWidget()
                                   : mode.list ? view->explorerList()->listWidget()
                                               : nullptr;
            if (rows) {
                int whole = 0;
                for (int index = 0; index < 6; ++index)
                    if (QRectF(rows->rect()).contains(rows->rowRect(index))) ++whole;
                EXPECT_GE(whole, 3) << "whole rows of the list";
            }
        }
        for (int index = 0; index < 4; ++index) EXPECT_EQ(view->metricCard(index)->height(), 96);
        EXPECT_EQ(view->capacityOverview()->height(), 96);
        // The column reaches its last row and stops there: its bottom inset under the explorer row.
        QScrollArea* column = view->mainColumn();
        QWidget* content = column->widget();
        const int bottom = view->explorerRow()->mapTo(content, QPoint(0, view->explorerRow()->height())).y();
        EXPECT_EQ(bottom + 20, content->height());
        EXPECT_EQ(column->verticalScrollBar()->maximum(), std::max(0, content->height() - column->viewport()->height()));
        EXPECT_EQ(column->horizontalScrollBar()->maximum(), 0);
    }
}

// The window's first view shows the map whole. At the window's own minimum on a large screen the
// column stays at its top, the metric cards whole above the map; on the smallest screens the
// window serves (a 1366 by 768 laptop at 150 %, 910 by 512 points; a 1280 by 720 screen), where
// the rows above the map leave it no room, the column opens with the explorer card moved up, the
// map whole and the card's header above it. Scrolling of the user's own stays.
const tavrik::test::TestScreen kFirstViewScreens[] = {
    {"large", 1920, 1080, 1.0},
    {"laptop150", 910, 512, 1.5},
    {"hd720", 1280, 720, 1.0},
};

TEST(MainWindowEndToEnd, TheFirstViewShowsTheMapWholeAtTheMinimumAndOnSmallScreens) {
    tavrik::test::expectPassesOnScreens(kFirstViewScreens,
                                        "MainWindowEndToEnd.DISABLED_TheFirstViewShowsTheMapOnTheseScreens");
}

TEST(MainWindowEndToEnd, DISABLED_TheFirstViewShowsTheMapOnTheseScreens) {
    SixFolderApp launched;
    TavrikApp& app = *launched.app;
    ShellWindow& window = app.mainWindow();
    bool shown = false;
    for (const tavrik::test::TestScreen& screen : kFirstViewScreens) {
        SCOPED_TRACE(screen.name);
        ASSERT_TRUE(moveToScreen(app, screen, shown));
        const bool atMinimum = std::string(screen.name) == "large";
        if (atMinimum) window.resize(window.minimumSize());
        auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(waitFor([&] { return app.model().map().snapshot && !app.model().scanActivity().isScanning; }));
        ASSERT_TRUE(windowCaughtUp(app));
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::processEvents();
            return !view->isRefreshPending() && !view->explorerPanel()->isRebuildPending() &&
                   !AnimationTicker::shared().isRunning();
        }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        if (atMinimum) {
            EXPECT_EQ(view->size(), QSize(1100, 660));
        }

        QScrollArea* column = view->mainColumn();
        QWidget* viewport = column->viewport();
        const auto inView = [&](QWidget* from, const QRect& rect) {
            const QRect shownAt(from->mapTo(viewport, rect.topLeft()), rect.size());
            return viewport->rect().contains(shownAt);
        };
        ExplorerPanel& card = *view->explorerPanel();
        QWidget* map = card.currentCanvasPage();
        ASSERT_NE(map, nullptr);
        EXPECT_TRUE(inView(map, map->rect())) << "the map is not whole in view";
        const std::vector<QRect> parts = cardParts(card);
        ASSERT_GE(parts.size(), 5u);
        EXPECT_TRUE(inView(&card, parts.front())) << "the card's header is out of view";
        if (atMinimum) {
            EXPECT_EQ(column->verticalScrollBar()->value(), 0);
            for (int index = 0; index < 4; ++index)
                EXPECT_TRUE(inView(view->metricCard(index), view->metricCard(index)->rect())) << "card " << index;
            // At its own minimum the window shows every row whole: nothing to scroll to, the
            // card's last part and the sidebar's button in view.
            EXPECT_EQ(column->verticalScrollBar()->maximum(), 0) << "the column scrolls at the minimum";
            EXPECT_TRUE(inView(&card, parts.back())) << "the card's last part is out of view";
            QPushButton* clean = view->sidebar()->cleanButton();
            ASSERT_NE(clean, nullptr);
            EXPECT_TRUE(clean->isVisible() && inView(clean, clean->rect())) << "\"Clean selected\" is out of view";
        }

        // The wheel takes the column back to its top, and it stays there.
        const auto wheelToTop = [&] {
            const QPointF centre = QRectF(viewport->rect()).center();
            for (int turn = 0; turn < 20 && column->verticalScrollBar()->value() > 0; ++turn) {
                QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &wheel);
            }
        };
        if (column->verticalScrollBar()->value() > 0) {
            wheelToTop();
            EXPECT_EQ(column->verticalScrollBar()->value(), 0);
            window.resize(window.width(), window.height() - 1);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(column->verticalScrollBar()->value(), 0) << "the user's scrolling is kept";
            window.resize(window.width(), window.height() + 1);

            // A layout chosen from up there opens where it is seen: the column moves to show its
            // map whole, the card's header above it; then back to the first layout.
            for (const int mode : {1, 2}) {
                QAbstractButton* button = view->modeButton(mode);
                ASSERT_NE(button, nullptr);
                ASSERT_TRUE(inView(button, button->rect())) << "the layout switch is out of view";
                QTest::mouseClick(button, Qt::LeftButton);
                ASSERT_TRUE(waitFor([&] {
                    QCoreApplication::processEvents();
                    return !view->isRefreshPending() && !view->explorerPanel()->isRebuildPending() &&
                           !AnimationTicker::shared().isRunning();
                }));
                QCoreApplication::processEvents();
                QWidget* chosen = card.currentCanvasPage();
                ASSERT_NE(chosen, nullptr);
                EXPECT_TRUE(inView(chosen, chosen->rect())) << "layout " << mode << " opens below the fold";
                EXPECT_TRUE(inView(&card, cardParts(card).front())) << "the card's header is out of view";
                if (mode == 1) wheelToTop();  // the user scrolls up again
            }
        }

        // Tab from the top bar, with the column scrolled down to the map, reaches a metric card
        // and shows it: the column scrolls up to it.
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        QAbstractButton* scan = view->topBar()->scanButton();
        scan->setFocus(Qt::TabFocusReason);
        QTest::keyClick(scan, Qt::Key_Tab);
        QWidget* reached = QApplication::focusWidget();
        ASSERT_NE(reached, nullptr);
        EXPECT_TRUE(column->widget()->isAncestorOf(reached)) << reached->metaObject()->className();
        EXPECT_TRUE(inView(reached, reached->rect())) << QAccessible::queryAccessibleInterface(reached)
                                                               ->text(QAccessible::Name).toStdString()
                                                        << " is out of view";
    }
}

// At a fractional scale a card's edge can fall inside a device pixel. The window paints every one
// of its pixels whole all the same, so that nothing of an earlier frame shows through beside a
// card's border: two renders over different underlays come out alike, pixel for pixel.
TEST(MainWindowEndToEnd, EveryPixelOfTheWindowIsPaintedWholeAtFractionalScales) {
    SixFolderApp launched;
    TavrikApp& app = *launched.app;
    app.show();
    ShellWindow& window = app.mainWindow();
    auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return app.model().map().snapshot && !app.model().scanActivity().isScanning; }));
    ASSERT_TRUE(windowCaughtUp(app));
    // Sizes whose cards end on a whole logical pixel of either parity, so that at these scales
    // some edges fall inside device pixels.
    for (const QSize size : {QSize(1100, 660), QSize(1101, 661), QSize(1333, 777)}) {
        window.resize(size + (window.size() - view->size()));
        ASSERT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            return view->size() == size && !view->isRefreshPending() && !view->explorerPanel()->isRebuildPending() &&
                   !AnimationTicker::shared().isRunning();
        })) << size.width() << " by " << size.height();
        for (const double scale : {1.25, 1.5, 1.75}) {
            SCOPED_TRACE(testing::Message() << size.width() << " by " << size.height() << " at " << scale);
            const auto render = [&](QColor underlay) {
                QImage image((QSizeF(size) * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(underlay);
                view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                return image;
            };
            const QImage first = render(QColor(255, 0, 255));
            const QImage second = render(QColor(0, 255, 0));
            // The last device row and column may lie partly outside the window.
            const int width = static_cast<int>(std::floor(size.width() * scale));
            const int height = static_cast<int>(std::floor(size.height() * scale));
            int differing = 0;
            std::ostringstream where;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (first.pixel(x, y) == second.pixel(x, y)) continue;
                    if (differing++ >= 4) continue;
                    const QPoint at(static_cast<int>(x / scale), static_cast<int>(y / scale));
                    QWidget* under = view->childAt(at);
                    where << " (" << x << ", " << y << ") over "
                          << (under ? under->metaObject()->className() : "the window") << ";";
                }
            }
            EXPECT_EQ(differing, 0) << "pixels that show what lay under them:" << where.str();
        }
    }
}

// The map the window gave the keyboard after the scan hands it on to the map that replaces it
// when another layout is chosen with the pointer: the keyboard never passes through a control
// outside the maps (the column would scroll to show it, and the page jump under the pointer).
TEST_F(KeyboardWindowTest, ChoosingALayoutWithThePointerHandsTheKeysToTheMapThatComes) {
    launch();
    QWidget* canvas = view->explorerPanel()->mapKeyboardTarget()->parentWidget();
    while (canvas && !qobject_cast<QStackedWidget*>(canvas))
        canvas = canvas->parentWidget();
    ASSERT_NE(canvas, nullptr) << "the maps lie in a stack of pages";
    QStringList passedThrough;
    QObject::connect(qApp, &QApplication::focusChanged, view, [&](QWidget*, QWidget* now) {
        if (now && !canvas->isAncestorOf(now))
            passedThrough << QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') +
                                 now->accessibleName();
    });
    for (const auto& [mode, name] : {std::pair{0, "Map"}, std::pair{1, "List"}, std::pair{2, "Orbit"}}) {
        SCOPED_TRACE(name);
        QWidget* before = view->explorerPanel()->mapKeyboardTarget();
        ASSERT_NE(before, nullptr);
        before->setFocus(Qt::OtherFocusReason);
        passedThrough.clear();
        QTest::mouseClick(view->modeButton(mode), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            QWidget* map = view->explorerPanel()->mapKeyboardTarget();
            return map && map != before && map->isVisible();
        }));
        QApplication::processEvents();
        EXPECT_TRUE(passedThrough.isEmpty())
            << "the keyboard went to " << passedThrough.join(QStringLiteral(", ")).toStdString();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && canvas->isAncestorOf(focused) && focused->isVisible())
            << "the keyboard rests on " << (focused ? focused->metaObject()->className() : "nothing");
    }
}
