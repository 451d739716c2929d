// The tool sheet over the main window: the sidebar's tiles and a tool request (what the Tools
// menu and the tray panel make) open the same window through the tool window host, a request
// for another tool switches, the sheet waits its
// turn behind a sheet already up, and the user cannot close a tool while it moves files.

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "MainWindow/MainWindowStateTestSupport.h"
#include "MainWindow/RecommendationPanel.h"
#include "MainWindow/RecommendationPanelBinding.h"
#include "MainWindow/ToolSheetBinding.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ToolWindows/Duplicates/DuplicateResultsView.h"
#include "ToolWindows/ToolWindowCatalog.h"
#include "ToolWindows/ToolWindowHost.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetHost.h"
#include "Support/OffscreenScreens.h"

using namespace tavrik::test;

namespace {

// A tool window that records what it was made with and when it was on screen.
class FakeToolWindow final : public ToolWindow {
public:
    FakeToolWindow(TavrikTool tool, const ToolWindowContext& context, const bool& moving)
        : ToolWindow(tool), diskMap(&context.diskMap), moving_(moving) {
        setFixedSize(320, 240);
    }
    bool mayClose() const override { return !moving_; }

    DiskMapModel* diskMap;
    int appearances = 0;
    int disappearances = 0;

protected:
    void appeared() override { ++appearances; }
    void disappeared() override { ++disappearances; }

private:
    const bool& moving_;
};

}  // namespace

class ToolSheetTests : public MainWindowStateTest {
protected:
    ~ToolSheetTests() override {
        screen.reset();
        window.reset();
    }

    // The main window's sheets, sidebar and tool host over a shown window state; the duplicate
    // finder and the AI storage tool have a window each. The window shows on the screen named, if
    // any.
    void showWindow(const char* onScreen = nullptr) {
        makeModel();
        makeWindow();
        AIStorageModelServices services;
        services.settings = &settings;
        services.runInBackground = [](std::function<void()>) {};
        aiStorageModel = std::make_unique<AIStorageModel>(services);
        DevCleanupModelServices devCleanupServices;
        devCleanupServices.home = "/home/pat";
        devCleanupServices.runInBackground = [](std::function<void()>) {};
        devCleanupModel = std::make_unique<DevCleanupModel>(devCleanupServices);
        activity = std::make_unique<ActivityTrackerStore>(ActivityTrackerStore::Environment{});
        screen = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(screen.get());
        panel = new RecommendationPanel;
        layout->addWidget(panel);
        sheets = new SheetHost(screen.get());
        new RecommendationPanelBinding(*window, *model, *panel, sheets, {}, screen.get());
        host = new ToolWindowHost(
            *sheets, ToolWindowContext{*model, model->duplicateFinder(), *aiStorageModel, *devCleanupModel, *activity, *chooser, settings, {}}, screen.get());
        for (TavrikTool tool : {TavrikTool::duplicates, TavrikTool::aiStorage}) {
            host->registerWindow(tool, [this, tool](const ToolWindowContext& context) {
                ++windowsMade;
                return new FakeToolWindow(tool, context, moving);
            });
        }
        new ToolSheetBinding(*window, *host, screen.get());
        if (onScreen) {
            EXPECT_TRUE(placeOn(screen.get(), onScreen)) << onScreen;
        }
        screen->show();
        // On screen first: a sheet asked for before that waits for it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }

    QAbstractButton* tile(TavrikTool tool) const {
        return panel->toolTiles().at(static_cast<size_t>(tool));
    }
    QDialog* toolSheet() const { return sheets->sheet(QString::fromUtf8(kToolSheetKey)); }
    FakeToolWindow* shownWindow() const { return dynamic_cast<FakeToolWindow*>(host->window()); }

    std::unique_ptr<AIStorageModel> aiStorageModel;
    std::unique_ptr<DevCleanupModel> devCleanupModel;
    std::unique_ptr<ActivityTrackerStore> activity;
    std::unique_ptr<QWidget> screen;
    RecommendationPanel* panel = nullptr;
    SheetHost* sheets = nullptr;
    ToolWindowHost* host = nullptr;
    bool moving = false;
    int windowsMade = 0;
};

TEST_F(ToolSheetTests, TheSidebarTileAndAToolRequestOpenTheSameWindowAndAnotherToolSwitches) {
    showWindow();
    ASSERT_TRUE(host->hasWindow(TavrikTool::duplicates));
    EXPECT_FALSE(host->hasWindow(TavrikTool::devCleanup));

    // The tile.
    tile(TavrikTool::duplicates)->click();
    ASSERT_NE(toolSheet(), nullptr);
    FakeToolWindow* fromTile = shownWindow();
    ASSERT_NE(fromTile, nullptr);
    EXPECT_EQ(fromTile->diskMap, model.get()) << "made with the window's own model";
    EXPECT_EQ(toolSheet()->size(), QSize(320, 240)) << "the sheet takes the window's fixed size";
    EXPECT_EQ(fromTile->appearances, 1);
    emit fromTile->closeRequested();  // "Done"
    EXPECT_EQ(window->sheets().activeTool, std::nullopt);
    EXPECT_EQ(toolSheet(), nullptr);

    // The request the Tools menu and the tray panel make: the same kind of window, and the
    // request is done once it is on screen.
    navigation.setPendingTool(TavrikTool::duplicates);
    ASSERT_NE(shownWindow(), nullptr);
    EXPECT_EQ(windowsMade, 2);
    EXPECT_EQ(navigation.pendingTool(), std::nullopt);

    // Another tool while one is open: the open one closes, then the requested one opens.
    QPointer<FakeToolWindow> duplicatesWindow = shownWindow();
    navigation.setPendingTool(TavrikTool::aiStorage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->sheets().activeTool == TavrikTool::aiStorage; }, 2000));
    ASSERT_NE(toolSheet(), nullptr);
    ASSERT_NE(shownWindow(), nullptr);
    EXPECT_EQ(shownWindow()->tool(), TavrikTool::aiStorage);
    EXPECT_TRUE(shownWindow()->isVisible());
    EXPECT_TRUE(!duplicatesWindow || !duplicatesWindow->isVisible()) << "the duplicate finder's window is down";
    EXPECT_EQ(navigation.pendingTool(), std::nullopt);

    // Escape closes it; nothing else was asked for, so nothing opens.
    toolSheet()->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->sheets().activeTool, std::nullopt);
    EXPECT_EQ(toolSheet(), nullptr);
}

TEST_F(ToolSheetTests, TheToolWaitsBehindASheetAlreadyUpAndCannotBeClosedWhileItMovesFiles) {
    showWindow();
    sheets->present("scanIssues", new QWidget, {});
    // Asked for from the tray (the window's own tiles are held under the sheet).
    navigation.setPendingTool(TavrikTool::duplicates);
    EXPECT_EQ(window->sheets().activeTool, TavrikTool::duplicates);
    EXPECT_EQ(toolSheet(), nullptr) << "one sheet at a time";
    EXPECT_FALSE(host->isShown());
    sheets->sheet("scanIssues")->reject();
    ASSERT_NE(toolSheet(), nullptr);
    FakeToolWindow* tool = shownWindow();
    EXPECT_EQ(tool->appearances, 1);

    // The tool's own sheets stack on it instead of waiting behind it.
    tool->sheets().present("confirmation", new QWidget, {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return tool->sheets().isShown("confirmation"); }, 5000));
    EXPECT_EQ(sheets->shownKey(), QString::fromUtf8(kToolSheetKey));
    tool->sheets().dismiss("confirmation");

    moving = true;
    toolSheet()->reject();       // Escape
    emit tool->closeRequested();  // "Done"
    EXPECT_NE(toolSheet(), nullptr);
    EXPECT_EQ(window->sheets().activeTool, TavrikTool::duplicates);

    moving = false;
    QDialog* sheet = toolSheet();
    sheet->reject();
    EXPECT_EQ(tool->disappearances, 1) << "told it left the screen";
    EXPECT_EQ(window->sheets().activeTool, std::nullopt);
}

// The application's own catalogue: the Tools menu's request and the sidebar tile both bring up
// the duplicate finder itself.
TEST_F(ToolSheetTests, TheToolsMenuAndTheSidebarTileOpenTheDuplicateFinder) {
    showWindow();
    ToolWindowCatalog::registerAll(*host);

    tile(TavrikTool::duplicates)->click();
    ASSERT_NE(toolSheet(), nullptr);
    EXPECT_NE(dynamic_cast<DuplicateResultsView*>(host->window()), nullptr);
    EXPECT_EQ(toolSheet()->size(), DuplicateResultsView::kSize);
    emit host->window()->closeRequested();
    EXPECT_EQ(toolSheet(), nullptr);

    navigation.setPendingTool(TavrikTool::duplicates);  // what the Tools menu asks for
    ASSERT_NE(toolSheet(), nullptr);
    EXPECT_NE(dynamic_cast<DuplicateResultsView*>(host->window()), nullptr);
    EXPECT_EQ(windowsMade, 0) << "the catalogue's window replaced the stand-in factory";
}

// Every tool's sheet opens at its full size where the screen has room for it, and at the room
// there is where it has not: the AI storage window (which may be resized) opens 640 tall like the
// others, not at the toolkit's first size for a resizable window, two thirds of the screen.
const TestScreen kToolScreens[] = {
    {"laptop", 1366, 768, 1.0},      // 1366 by 768
    {"scaled1600", 1066, 666, 1.5},  // 1600 by 1000 at 150 %
    {"scaled1920", 1280, 720, 1.5},  // 1920 by 1080 at 150 %
    {"netbook", 1024, 600, 1.0},     // too short for any tool
};

TEST_F(ToolSheetTests, EveryToolOpensAtItsFullSizeWithinTheScreen) {
    expectPassesOnScreens(kToolScreens, "ToolSheetTests.DISABLED_EveryToolOpensAtItsFullSizeOnTheseScreens");
}

TEST_F(ToolSheetTests, DISABLED_EveryToolOpensAtItsFullSizeOnTheseScreens) {
    struct Case {
        const char* screen;
        TavrikTool tool;
        QSize expected;
    };
    // The room on a screen is its free area less the window's frame (2 on each side here).
    const Case cases[] = {
        {"laptop", TavrikTool::aiStorage, {760, 640}},     {"laptop", TavrikTool::duplicates, {760, 640}},
        {"laptop", TavrikTool::devCleanup, {760, 640}},    {"laptop", TavrikTool::activity, {890, 650}},
        {"scaled1600", TavrikTool::aiStorage, {760, 640}}, {"scaled1600", TavrikTool::activity, {890, 650}},
        {"scaled1920", TavrikTool::aiStorage, {760, 640}}, {"netbook", TavrikTool::aiStorage, {760, 596}},
        {"netbook", TavrikTool::duplicates, {760, 596}},   {"netbook", TavrikTool::activity, {890, 596}},
    };
    const char* shownOn = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + ", tool " + std::to_string(static_cast<int>(c.tool)));
        if (!shownOn) {
            showWindow(c.screen);
            ToolWindowCatalog::registerAll(*host);
        } else if (std::string(shownOn) != c.screen) {
            screen->hide();
            ASSERT_TRUE(placeOn(screen.get(), c.screen));
            screen->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        }
        shownOn = c.screen;
        ASSERT_EQ(screen->screen(), screenNamed(c.screen));
        navigation.setPendingTool(c.tool);
        ASSERT_TRUE(QTest::qWaitFor([&] { return toolSheet() && toolSheet()->isVisible(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(toolSheet()->size(), c.expected);
        emit host->window()->closeRequested();
        ASSERT_TRUE(QTest::qWaitFor([&] { return toolSheet() == nullptr; }, 5000));
    }
}
