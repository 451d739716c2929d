// The window state's parts that stand without a model, each on its own: the layout (its steps,
// what it keeps in the settings, the jump target, the reset of a new scan) and where the pointer
// and the keyboard focus are (each change announced once, by its own announcement).

#include <gtest/gtest.h>

#include <QObject>

#include <functional>
#include <string>

#include "MainWindow/LayoutState.h"
#include "MainWindow/MainWindowRules.h"
#include "MainWindow/MapHoverState.h"
#include "MainWindow/PointerState.h"
#include "Platform/Settings.h"

namespace {

DiskNodePtr folder(const std::string& path) {
    DiskNode node;
    node.path = path;
    node.isDirectory = true;
    return makeNode(std::move(node));
}

struct Layout {
    explicit Layout(SettingsStore* settings) : state(transaction, [this] { ++announced; }, settings, hover) {}
    int announced = 0;
    ModelTransaction transaction{[] {}};
    MapHoverState hover;
    LayoutState state;
};

}  // namespace

TEST(LayoutState, EachOperationIsOneStepAnnouncedOnlyWhenItChangesTheSlice) {
    MemorySettingsStore settings;
    Layout l(&settings);
    l.announced = 0;
    l.state.setCleanupMode(true);
    l.state.setCleanupMode(true);
    EXPECT_EQ(l.announced, 1);
    // Both layout flags, their settings and the forgotten hover: one announcement.
    l.hover.setNode(folder("/r/a"));
    l.state.setLayoutFlags(false, false);
    EXPECT_EQ(l.announced, 2);
    EXPECT_EQ(l.hover.node(), nullptr);
    EXPECT_EQ(l.state.layoutMode(), MainWindowRules::LayoutMode::treemap);
    EXPECT_FALSE(settings.boolValue(MainWindowRules::kOrbitModeKey, true));

    // A jump opens its section and shows the sidebar in one step; the target is taken once.
    l.state.setRecommendationsVisible(false);
    l.state.setSectionsExpanded(false, false, false);
    const int before = l.announced;
    l.state.jumpToRecommendation("review");
    EXPECT_EQ(l.announced, before + 1);
    EXPECT_TRUE(l.state.layout().recommendationsVisible);
    EXPECT_TRUE(l.state.layout().reviewRecommendationsExpanded);
    EXPECT_FALSE(l.state.layout().safeRecommendationsExpanded);
    EXPECT_TRUE(settings.boolValue(MainWindowRules::kRecommendationsVisibleKey, false));
    EXPECT_EQ(l.state.takeRecommendationJumpTarget(), "review");
    EXPECT_EQ(l.state.takeRecommendationJumpTarget(), std::nullopt);

    // A new scan: Category colouring and every section open; the kept flags stay.
    l.state.resetForNewScan();
    EXPECT_FALSE(l.state.layout().cleanupMode);
    EXPECT_TRUE(l.state.layout().safeRecommendationsExpanded);
    EXPECT_TRUE(l.state.layout().largestFilesExpanded);
    EXPECT_EQ(l.state.layoutMode(), MainWindowRules::LayoutMode::treemap);
}

TEST(LayoutState, WithoutSettingsItStartsFromTheDefaultsAndStillChanges) {
    Layout l(nullptr);
    EXPECT_EQ(l.state.layoutMode(), MainWindowRules::LayoutMode::orbit);
    EXPECT_TRUE(l.state.layout().recommendationsVisible);
    l.state.showResultsInList();
    EXPECT_EQ(l.state.layoutMode(), MainWindowRules::LayoutMode::list);
}

TEST(PointerState, EachChangeIsAnnouncedOnceByItsOwnAnnouncement) {
    struct Counts {
        int explorerHover = 0, searchFocus = 0, scanRootHover = 0;
        bool operator==(const Counts&) const = default;
    };
    struct Case {
        const char* what;
        std::function<void(PointerState&)> change;
        Counts announced;
    };
    const Case cases[] = {
        {"a match chip", [](PointerState& p) { p.hoverSearchMatch("a", true); }, {1, 0, 0}},
        {"a legend row", [](PointerState& p) { p.setHoveredCategory(DiskCategory::build); }, {1, 0, 0}},
        {"the search field's focus", [](PointerState& p) { p.setSearchFocused(true); }, {0, 1, 0}},
        {"the location label", [](PointerState& p) { p.setHoveringScanRoot(true); }, {0, 0, 1}},
        {"the same twice", [](PointerState& p) { p.setSearchFocused(true); p.setSearchFocused(true); }, {0, 1, 0}},
        {"nothing new", [](PointerState& p) { p.setHoveredSearchNodeID(std::nullopt); }, {0, 0, 0}},
        {"a chip's and a row's hover in one change",
         [](PointerState& p) {
             p.change([](MainWindowSlices::Pointer& pointer) {
                 pointer.hoveredSearchNodeID = "a";
                 pointer.hoveredCategory = DiskCategory::docker;
             });
         },
         {1, 0, 0}},
    };
    for (const Case& c : cases) {
        Counts counts;
        PointerState pointer({[&] { ++counts.explorerHover; }, [&] { ++counts.searchFocus; },
                              [&] { ++counts.scanRootHover; }});
        c.change(pointer);
        EXPECT_TRUE(counts == c.announced) << c.what;
    }

    // A chip's late exit leaves the next chip's hover; missing announcements are no fault.
    PointerState quiet({});
    quiet.hoverSearchMatch("b", true);
    quiet.hoverSearchMatch("a", false);
    EXPECT_EQ(quiet.pointer().hoveredSearchNodeID, "b");
    quiet.hoverSearchMatch("b", false);
    EXPECT_EQ(quiet.pointer().hoveredSearchNodeID, std::nullopt);
}
