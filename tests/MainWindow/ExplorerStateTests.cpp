// The explorer's actions on the main window state, each one step: the mode segments, the
// sidebar toggle, legend and match-chip hovers, and inspecting any node.

#include "MainWindow/MainWindowStateTestSupport.h"

using namespace tavrik::test;
using ExplorerRules::ModeAction;

// Adds nothing to the shared fixture but the suite's name. Each test makes its own window state,
// acts on it through the window or one of its parts, and reads the outcome back through the plain
// accessors such as explorer() and layout().
class ExplorerStateTests : public MainWindowStateTest {};

TEST_F(ExplorerStateTests, ModeSegmentsWriteTheirFieldsAndCleanupDropsTheCategoryFocusEachTime) {
    MainWindowState& w = makeWindow();
    int steps = 0;
    QObject::connect(&w, &MainWindowState::stateChanged, [&] { ++steps; });
    w.explorerState().setSelectedCategory(DiskCategory::files);
    w.pointerState().setHoveredCategory(DiskCategory::build);
    // The two setters above may announce changes of their own, so the count starts again here and
    // the 1 expected below belongs to chooseMode alone.
    steps = 0;
    w.chooseMode(ModeAction::cleanup);
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(w.layout().cleanupMode);
    EXPECT_FALSE(w.explorer().selectedCategory);
    EXPECT_FALSE(w.pointer().hoveredCategory);
    // Cleanup is already on at this point, so a chooseMode that returned early for an unchanged
    // mode would leave docker selected and fail below.
    w.explorerState().setSelectedCategory(DiskCategory::docker);
    w.chooseMode(ModeAction::cleanup);  // again: the focus goes again
    EXPECT_FALSE(w.explorer().selectedCategory);

    struct Case {
        ModeAction action;
        bool list, orbit;
    };
    // The order matters: list stores true first, so map's false must overwrite it. A key never
    // written also reads as false through toBool.
    for (const Case& c : {Case{ModeAction::list, true, false}, Case{ModeAction::map, false, false},
                          Case{ModeAction::orbit, false, true}}) {
        w.chooseMode(c.action);
        EXPECT_EQ(w.layout().listMode, c.list);
        EXPECT_EQ(w.layout().orbitMode, c.orbit);
        EXPECT_EQ(settings.value(MainWindowRules::kListModeKey).toBool(), c.list);
        EXPECT_EQ(settings.value(MainWindowRules::kOrbitModeKey).toBool(), c.orbit);
    }
    w.chooseMode(ModeAction::category);
    EXPECT_FALSE(w.layout().cleanupMode);
}

TEST_F(ExplorerStateTests, HidingTheSidebarDropsItsHoversAndShowingItTouchesNone) {
    mapProjects();
    MainWindowState& w = makeWindow();
    const Recommendation item = model->map().recommendations.front();
    w.explorerState().previewRecommendation(item, true);
    // The toggle flips whatever it finds, so the steps below mean hide, then show, only if the
    // sidebar starts visible.
    ASSERT_TRUE(w.layout().recommendationsVisible);
    w.toggleRecommendations();
    EXPECT_FALSE(w.layout().recommendationsVisible);
    EXPECT_FALSE(w.explorer().hoveredRecommendation);
    // Set while the sidebar is hidden, so the toggle that shows it has a hover it could wrongly
    // drop.
    w.explorerState().previewLargeFile(LargeFile{"/x", 1}, true);
    w.toggleRecommendations();
    EXPECT_TRUE(w.layout().recommendationsVisible);
    EXPECT_TRUE(w.explorer().hoveredLargeFile);
}

TEST_F(ExplorerStateTests, LegendHoverForgetsTheMapHoverAndHoldsItsGuards) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    w.mapHover().setNode(childAt(root + "/docs"));
    w.explorerState().hoverLegendRow(DiskCategory::files, true, 10);
    EXPECT_EQ(w.pointer().hoveredCategory, DiskCategory::files);
    EXPECT_EQ(w.mapHover().node(), nullptr);
    w.explorerState().hoverLegendRow(DiskCategory::build, false, 10);  // a late exit of another row
    EXPECT_EQ(w.pointer().hoveredCategory, DiskCategory::files);
    // The files hover is still held here. The check after the next call needs both this change to
    // clear it and the build row to be refused while a query stands.
    w.explorerState().setExplorerSearch(QStringLiteral("read"));  // the query change drops the preview
    w.explorerState().hoverLegendRow(DiskCategory::build, true, 10);
    EXPECT_FALSE(w.pointer().hoveredCategory);
    // With the query empty again, the zero passed next is the only reason left to refuse the row.
    w.explorerState().setExplorerSearch(QString());
    w.explorerState().hoverLegendRow(DiskCategory::build, true, 0);  // nothing of it in view
    EXPECT_FALSE(w.pointer().hoveredCategory);
}

TEST_F(ExplorerStateTests, AChipsLateExitLeavesTheNextChipsHoverAndInspectTakesAnyNode) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    w.pointerState().hoverSearchMatch("B", true);
    // B was entered before A's exit arrived. An exit clears the hover only when it names the chip
    // that holds it, as B's own does next.
    w.pointerState().hoverSearchMatch("A", false);
    EXPECT_EQ(w.pointer().hoveredSearchNodeID, "B");
    w.pointerState().hoverSearchMatch("B", false);
    EXPECT_FALSE(w.pointer().hoveredSearchNodeID);

    const DiskNodePtr folder = childAt(root + "/docs");
    // A folder could also be entered, which makes the empty trail below a real check.
    w.sheetsState().inspectNode(folder);
    EXPECT_EQ(w.sheets().inspectedNode, folder);
    EXPECT_TRUE(w.explorer().focusTrail.empty());  // inspected, not entered
}
