#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitViewState.h"

using namespace tavrik::test;
using Source = OrbitHover::Source;

namespace {

struct HoverFixture {
    DiskNodePtr root = folderOfSizes("/r", {10, 20, 30});
    std::vector<OrbitItem> items = OrbitGeometry::items(*root);
    std::vector<std::string> reports;
    OrbitHover hover{
        [this](const DiskNodePtr& node, bool on) { reports.push_back((on ? "+" : "-") + node->name); }};

    DiskNodePtr node(size_t i) const { return items[i].node; }
};

}  // namespace

TEST(OrbitHover, MovingBetweenSlicesReportsTheOldNodeBeforeTheNewOne) {
    HoverFixture f;
    f.hover.setHoveredNode(f.node(0), Source::ring, f.items);
    f.hover.setHoveredNode(f.node(1), Source::ring, f.items);
    f.hover.setHoveredNode(nullptr, Source::ring, f.items);
    EXPECT_EQ(f.reports, (std::vector<std::string>{"+a", "-a", "+b", "-b"}));
    EXPECT_FALSE(f.hover.hoveredID());
    EXPECT_FALSE(f.hover.source());
}

TEST(OrbitHover, EachSurfaceClearsOnlyTheHoverItSet) {
    HoverFixture f;
    f.hover.setHoveredNode(f.node(0), Source::ring, f.items);
    // The list row of the same slice: only the source changes, without a report.
    f.hover.setListHover(f.node(0), true, false, f.items);
    EXPECT_EQ(f.hover.source(), Source::list);
    EXPECT_EQ(f.reports, std::vector<std::string>{"+a"});
    // The ring's hover end does not clear a hover the list set.
    f.hover.setHoveredNode(nullptr, Source::ring, f.items);
    EXPECT_EQ(f.hover.hoveredID(), "/r/a");

    // Back on the ring: a row's leave does not clear it, even for the same slice.
    f.hover.setHoveredNode(f.node(0), Source::ring, f.items);
    f.hover.setListHover(f.node(0), false, false, f.items);
    EXPECT_EQ(f.hover.hoveredID(), "/r/a");
    // A row's leave clears only its own node's hover.
    f.hover.setListHover(f.node(1), true, false, f.items);
    f.hover.setListHover(f.node(0), false, false, f.items);
    EXPECT_EQ(f.hover.hoveredID(), "/r/b");
    f.hover.setListHover(f.node(1), false, false, f.items);
    EXPECT_FALSE(f.hover.hoveredID());
    EXPECT_EQ(f.reports, (std::vector<std::string>{"+a", "-a", "+b", "-b"}));
}

TEST(OrbitHover, ScanResetAndStaleIdentifiers) {
    HoverFixture f;
    f.hover.setHoveredNode(f.node(2), Source::ring, f.items);
    f.hover.reset(f.items);  // a scan starts
    EXPECT_EQ(f.reports, (std::vector<std::string>{"+c", "-c"}));
    EXPECT_FALSE(f.hover.hoveredID());
    f.hover.setListHover(f.node(1), true, /*isScanning=*/true, f.items);
    EXPECT_FALSE(f.hover.hoveredID());

    // Another folder is shown while a slice is hovered: the old identifier resolves to nothing,
    // so replacing it sends no leave report.
    f.hover.setHoveredNode(f.node(0), Source::ring, f.items);
    const auto other = folderOfSizes("/s", {5, 5});
    const auto otherItems = OrbitGeometry::items(*other);
    f.hover.setHoveredNode(otherItems[1].node, Source::ring, otherItems);
    EXPECT_EQ(f.reports, (std::vector<std::string>{"+c", "-c", "+a", "+b"}));
}

TEST(OrbitViewRules, CentreNodeAndTilt) {
    const auto root = folderOfSizes("/r", {25, 25, 25, 25});  // middles at 1/8, 3/8, 5/8, 7/8
    const auto items = OrbitGeometry::items(*root);
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> hovered, inspected;
        const char* centre;  // name or nullptr
        double x, y;
    } cases[] = {
        {none, none, nullptr, 0, 0},
        {"/r/b", "/r/a", "b", 2.8284271247461903, 3.5355339059327378},
        {none, "/r/c", "c", 2.8284271247461903, -3.5355339059327378},
        // A hovered identifier of another folder: the centre falls back to the inspected slice,
        // the tilt does not.
        {"/s/gone", "/r/d", "d", 0, 0},
        {none, "/r/deeper/node", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        const DiskNodePtr centre = OrbitViewRules::centerNode(items, c.hovered, c.inspected);
        if (c.centre) {
            ASSERT_TRUE(centre);
            EXPECT_EQ(centre->name, c.centre);
        } else {
            EXPECT_FALSE(centre);
        }
        const auto tilt = OrbitViewRules::centerTilt(items, c.hovered, c.inspected);
        EXPECT_NEAR(tilt.x, c.x, 1e-12);
        EXPECT_NEAR(tilt.y, c.y, 1e-12);
    }
    // The four quarter points of the turn.
    const auto quarters = [](double start, double end) {
        const std::vector<OrbitItem> one{{file("/q", 1), start, end}};
        return OrbitViewRules::centerTilt(one, "/q", std::nullopt);
    };
    EXPECT_NEAR(quarters(-0.1, 0.1).x, -4, 1e-12);
    EXPECT_NEAR(quarters(0.2, 0.3).y, 5, 1e-12);
    EXPECT_NEAR(quarters(0.45, 0.55).x, 4, 1e-12);
    EXPECT_NEAR(quarters(0.7, 0.8).y, -5, 1e-12);
}

TEST(OrbitViewRules, ArrowKeysWrapAndStartAtTheEnds) {
    const auto items = OrbitGeometry::items(*folderOfSizes("/r", {1, 1, 1}));
    const std::optional<std::string> none;
    EXPECT_EQ(OrbitViewRules::arrowKeyStep(items, "/r/c", +1, true), 0u);
    EXPECT_EQ(OrbitViewRules::arrowKeyStep(items, "/r/a", -1, true), 2u);
    EXPECT_EQ(OrbitViewRules::arrowKeyStep(items, "/r/b", +1, true), 2u);
    EXPECT_EQ(OrbitViewRules::arrowKeyStep(items, none, +1, true), 0u);
    EXPECT_EQ(OrbitViewRules::arrowKeyStep(items, "/elsewhere", -1, true), 2u);
    EXPECT_FALSE(OrbitViewRules::arrowKeyStep(items, "/r/a", +1, false));
    EXPECT_FALSE(OrbitViewRules::arrowKeyStep({}, none, +1, true));

    // The keys start from the slice last chosen on the ring while it is one, else the inspected.
    EXPECT_EQ(OrbitViewRules::keyboardSlice(items, "/r/b", "/r/c"), "/r/b");
    EXPECT_EQ(OrbitViewRules::keyboardSlice(items, "/other/b", "/r/c"), "/r/c");
    EXPECT_EQ(OrbitViewRules::keyboardSlice(items, none, "/r/a"), "/r/a");
    EXPECT_EQ(OrbitViewRules::keyboardSlice(items, none, "/gone"), none);

    RingSelection selection;
    selection.choose("/r/a", true);
    selection.choose("/r/a", false);
    EXPECT_EQ(selection.sequence, 2);
    EXPECT_FALSE(selection.animated);
}
