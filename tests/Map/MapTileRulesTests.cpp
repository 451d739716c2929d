/*
 * Checks the rules that decide how a treemap looks and answers, with no widget or painting
 * involved. The tile rules turn one tile, the map's emphasis, the search query and a few flags
 * into a look: which name, size and icon fit, which edge is drawn, how far the tile tilts. The
 * treemap rules work on whole lists of tiles, which the tests keep in drawing order with a parent
 * before what it holds, so that a tile's level and position alone tell its place in the tree. A
 * pass lays out the inputs for a given size and derives the per-tile flags that the look then
 * reads.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Map/MapFixtures.h"
#include "Map/Treemap/MapTileRules.h"
#include "Map/Treemap/TreemapRules.h"

using namespace tavrik::test;

namespace {

// The frame starts at the origin, so the width and height given here are the cell sizes that the
// thresholds are compared with.
MapTile tileOf(DiskNodePtr node, double width, double height, int level = 0) {
    return {std::move(node), QRectF(0, 0, width, height), level};
}

// The one child makes this a folder that can be opened, and its 10 bytes become the folder's own
// size, which the tool tip test reads back as "10 B".
DiskNodePtr folderWithChild(const std::string& path = "/r/f") {
    return folder(path, {file(path + "/x", 10)});
}

// Scanning comes first here because many cases set nothing else, while the rule takes it after the
// flags. Both it and hovering are plain bools, so swapping them in the call would still compile.
MapTileLook lookOf(const MapTile& tile, bool isScanning = false, const MapEmphasis& emphasis = {},
                   const QString& query = {}, const MapTileFlags& flags = {}, bool hovering = false) {
    return MapTileRules::look(tile, emphasis, query, flags, isScanning, hovering);
}

}  // namespace

// The cases sit on both sides of the limits. A name needs more than 74 by 45 points: 74 × 100 and
// 100 × 45 fail, 74.5 × 45.5 passes. A plain name gets the width less 20, so 74.5 leaves 54.5.
TEST(MapTileRules, NameSizeBadgeAndIconByCellSize) {
    struct Case {
        const char* label;
        MapTile tile;
        bool scanning;
        bool showsName;
        // Where the size in bytes goes: large on a tile with room and no drawn children, in a
        // badge on a top-level folder, or nowhere. At 79 × 78 a file takes the large one and a
        // folder with children none.
        MapTileSize size;
        // What the icon, badge and explore button leave for the name. The explorable folder 200
        // wide keeps 150 by going without its badge; at 220 the badge fits and the name is left
        // 115.
        double nameWidth;
        // The padding grows from 10 to 39 when the tile has an explore button, which keeps the
        // badge clear of it. A running scan removes the button, so the scanning row stays at 10.
        double badgePadding;
        const char* symbol;
    } cases[] = {
        {"too narrow for a name", tileOf(file("/r/f", 1), 74, 100), false, false, MapTileSize::none, 54, 10,
         ""},
        {"too low for a name", tileOf(file("/r/f", 1), 100, 45), false, false, MapTileSize::none, 80, 10, ""},
        {"just big enough", tileOf(file("/r/f", 1), 74.5, 45.5), false, true, MapTileSize::none, 54.5, 10,
         ""},
        {"leaf size", tileOf(file("/r/f", 1), 79, 78), false, true, MapTileSize::large, 59, 10, ""},
        {"folder with children, same size", tileOf(folderWithChild(), 79, 78), false, true, MapTileSize::none,
         59, 10, ""},
        {"level-0 folder, scanning", tileOf(folderWithChild(), 150, 60), true, true, MapTileSize::badge, 80,
         10, "folder.fill"},
        {"level-0 folder, explorable", tileOf(folderWithChild(), 220, 70), false, true, MapTileSize::badge,
         115, 39, "folder.fill"},
        {"level-0 folder, explorable, narrow", tileOf(folderWithChild(), 200, 70), false, true,
         MapTileSize::none, 150, 39, "folder.fill"},
        {"level-0 file, narrow", tileOf(file("/r/f", 1), 140, 60), false, true, MapTileSize::none, 120, 10,
         "folder.fill"},
        {"level-0 file, icon threshold", tileOf(file("/r/f", 1), 120, 60), false, true, MapTileSize::none,
         100, 10, ""},
        {"level-1 folder never badges", tileOf(folderWithChild(), 300, 70, 1), false, true, MapTileSize::none,
         250, 39, ""},
        {"level-2 folder shows a leaf size", tileOf(folderWithChild(), 100, 100, 2), true, true,
         MapTileSize::large, 80, 10, ""},
        {"summary icon at every level", tileOf(summary("/r", 5), 100, 50, 2), false, true, MapTileSize::none,
         80, 10, "square.stack.3d.up"},
    };
    for (const Case& c : cases) {
        const MapTileLook look = lookOf(c.tile, c.scanning);
        EXPECT_EQ(look.showsName, c.showsName) << c.label;
        EXPECT_EQ(look.size, c.size) << c.label;
        // Widths come from floating-point subtraction, so they are compared with a tolerance of a
        // few units in the last place, while the paddings are compared exactly.
        EXPECT_DOUBLE_EQ(look.nameWidth, c.nameWidth) << c.label;
        EXPECT_EQ(look.badgeRightPadding, c.badgePadding) << c.label;
        EXPECT_EQ(look.symbol, c.symbol) << c.label;
    }
}

// When several emphases apply at once, one decides the look. The tile is a build file at /r/f, and
// later cases add to the same emphasis objects, so their order matters.
TEST(MapTileRules, DimmingAndEdgesBySearchInspectionSpotlightAndCleanup) {
    const MapTile tile = tileOf(file("/r/f", 1, DiskCategory::build), 100, 100);
    const auto edge = [&](const MapTileLook& look) { return look.outerEdge; };
    // The flag lists below read in this order: the tile is a search hit, it is the focused match,
    // some drawn match is focused, the tile is inspected.
    const QString query = "q";

    // A search: hits are drawn normally with an accent edge, the rest dimmed.
    const MapTileLook hit = lookOf(tile, false, {}, query, {true, false, false, false});
    EXPECT_FALSE(hit.dimmed);
    EXPECT_EQ(edge(hit), (MapStroke{{MapColor::accent, 1}, 2.2}));
    EXPECT_TRUE(lookOf(tile, false, {}, query, {}).dimmed);
    // Once a result is focused, the other hits dim; the focused one gets 3 points and a glow.
    EXPECT_TRUE(lookOf(tile, false, {}, query, {true, false, true, false}).dimmed);
    const MapTileLook focused = lookOf(tile, false, {}, query, {true, true, true, false});
    EXPECT_FALSE(focused.dimmed);
    EXPECT_EQ(edge(focused), (MapStroke{{MapColor::accent, 1}, 3.0}));
    EXPECT_EQ(focused.glowOpacity, 0.45);

    // The inspected tile is never dimmed.
    MapEmphasis filters;
    filters.selectedCategory = DiskCategory::files;
    filters.cleanupMode = true;
    // The search without a hit and the cleanup mode without a safe path would each dim this tile
    // on their own, as other cases here show. Inspection overrides both, along with a category
    // filter the tile does not belong to.
    const MapTileLook inspected = lookOf(tile, false, filters, query, {false, false, true, true});
    EXPECT_FALSE(inspected.dimmed);
    EXPECT_EQ(inspected.bodyOpacityFrom, 0.82);

    // Cleanup: a file inside a selected safe path takes the safe colours and the hatching edge;
    // a summary inside it does not, though the related-path rule keeps it bright.
    MapEmphasis cleanup;
    cleanup.cleanupMode = true;
    cleanup.safePaths = {"/r"};
    // The selected path is the folder /r, not the file itself: being inside it is enough to turn
    // the build file's colours into the safe ones.
    const MapTileLook safeFile = lookOf(tile, false, cleanup);
    EXPECT_TRUE(safeFile.safeMarked);
    EXPECT_EQ(safeFile.colorCategory, DiskCategory::safe);
    EXPECT_EQ(edge(safeFile), (MapStroke{{MapColor::categoryInk, 0.4}, 1.5}));
    // The grouped remainder stands for many items at once, so it keeps its own edge and is not
    // marked, yet stays undimmed beside the marked files.
    const MapTileLook safeSummary = lookOf(tileOf(summary("/r", 1), 100, 100), false, cleanup);
    EXPECT_FALSE(safeSummary.safeMarked);
    EXPECT_FALSE(safeSummary.dimmed);
    EXPECT_EQ(edge(safeSummary), (MapStroke{{MapColor::categoryInk, 0.28}, 1.0, 4, 3}));
    cleanup.safePaths = {"/r/f2"};  // a sibling whose name extends the tile's is not a parent
    // As text, /r/f2 begins with /r/f, so paths have to be compared by whole components. A bare
    // prefix test would relate the two and leave this tile bright.
    EXPECT_FALSE(lookOf(tile, false, cleanup).insideSafePath);
    EXPECT_TRUE(lookOf(tile, false, cleanup).dimmed);

    // Spotlight keeps a tile bright in cleanup mode and outlines it.
    cleanup.spotlightPaths = {"/r/f"};
    // The safe path is still /r/f2, which dimmed this very tile a moment ago, so the spotlight
    // alone is what brings it back.
    const MapTileLook spot = lookOf(tile, false, cleanup);
    EXPECT_FALSE(spot.dimmed);
    EXPECT_EQ(edge(spot), (MapStroke{{MapColor::spotlight, 1}, 2.3}));
    EXPECT_EQ(spot.spotlightWashOpacity, 0.13);

    // Live hover only when not dimmed and not scanning.
    const MapTileLook hover = lookOf(tile, false, {}, {}, {}, true);
    EXPECT_TRUE(hover.liveHover);
    EXPECT_EQ(edge(hover), (MapStroke{{MapColor::categoryInk, 0.72}, 1.8}));
    EXPECT_EQ(hover.shadow, (MapPaint{MapColor::categoryInk, 0.22}));
    // The same hover during a scan does not count as live; only the scanning argument differs from
    // the case above.
    EXPECT_FALSE(lookOf(tile, true, {}, {}, {}, true).liveHover);
    // At rest a nested tile has a thin, faint edge, against 1.8 points at 0.72 under a live hover
    // on a top-level one.
    EXPECT_EQ(edge(lookOf(tileOf(file("/r/f", 1), 100, 100, 1))),
              (MapStroke{{MapColor::categoryInk, 0.2}, 1.0}));
}

// The tilt comes from the pointer's place as a fraction of the tile, held to 0 to 1, and reaches
// at most 3 either way.
TEST(MapTileRules, TiltFollowsThePointerOnLargeTopLevelTiles) {
    const MapTile large = tileOf(file("/r/f", 1), 400, 200);
    const auto tilt = [&](std::optional<QPointF> pointer) {
        return MapTileRules::pointerTilt(large, false, false, false, pointer);
    };
    // 100 of 400 and 50 of 200 are both 0.25 of the way across; half less a quarter, times 6,
    // gives 1.5, with the opposite sign on the other axis.
    EXPECT_EQ(tilt(QPointF(100, 50)), (MapTileTilt{1.5, -1.5, {0.25, 0.25}}));
    EXPECT_EQ(tilt(QPointF(0, 0)), (MapTileTilt{3, -3, {0, 0}}));
    // Past the far corner the fractions stop at 1, so the tilt stays at its limit instead of
    // growing with the distance.
    EXPECT_EQ(tilt(QPointF(500, 300)), (MapTileTilt{-3, 3, {1, 1}}));
    // With no pointer a large tile lies level, which is a tilt of zero and not the lack of one
    // that the refusals below expect.
    EXPECT_EQ(tilt(std::nullopt), MapTileTilt{});

    // The refusals all pass a pointer at the corner, where the large tile tilts by 3, so the
    // missing tilt is due to the tile or a flag and not to the pointer. Here the width of 180 is
    // too small; the next two fail by height and by level.
    EXPECT_FALSE(
        MapTileRules::pointerTilt(tileOf(file("/r/f", 1), 180, 200), false, false, false, QPointF()));
    EXPECT_FALSE(
        MapTileRules::pointerTilt(tileOf(file("/r/f", 1), 400, 130), false, false, false, QPointF()));
    EXPECT_FALSE(
        MapTileRules::pointerTilt(tileOf(file("/r/f", 1), 400, 200, 1), false, false, false, QPointF()));
    // Any one of the three flags is enough to stop the tilt, even on a tile large enough for it.
    EXPECT_FALSE(MapTileRules::pointerTilt(large, true, false, false, QPointF()));
    EXPECT_FALSE(MapTileRules::pointerTilt(large, false, true, false, QPointF()));
    EXPECT_FALSE(MapTileRules::pointerTilt(large, false, false, true, QPointF()));
    // The highlight goes with the tilt's size limit: the 180-wide tile refused above has none
    // either.
    EXPECT_TRUE(lookOf(large).hasPointerHighlight);
    EXPECT_FALSE(lookOf(tileOf(file("/r/f", 1), 180, 200)).hasPointerHighlight);
}

TEST(MapTileRules, HatchingPressAndTexts) {
    // Diagonals 13 points apart from x = −height up to the width, which is included when hit.
    const auto lines = MapTileRules::safeHatching({26, 13});
    // For a width of 26 and a height of 13 the lines start at x = −13, 0, 13 and 26, and each
    // rises to the right by the full height. Starting a height to the left is what fills the upper
    // left corner.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), QLineF(-13, 13, 0, 0));
    // This last line runs from the lower right corner outwards to x = 39, so whoever draws the
    // hatching has to keep it within the tile.
    EXPECT_EQ(lines.back(), QLineF(26, 13, 39, 0));

    // The first flag picks the deeper press, 0.9 instead of 0.985. The third holds the scale at
    // 1.0, and the press then shows as an opacity of 0.92. The second says whether it is pressed
    // at all.
    EXPECT_EQ(MapTileRules::pressLook(false, true, false).scale, 0.985);
    EXPECT_EQ(MapTileRules::pressLook(false, true, true).scale, 1.0);
    EXPECT_EQ(MapTileRules::pressLook(false, true, true).opacity, 0.92);
    EXPECT_EQ(MapTileRules::pressLook(true, true, false).scale, 0.9);
    EXPECT_EQ(MapTileRules::pressLook(true, false, false).opacity, 1.0);

    const MapTileLook folderLook = lookOf(tileOf(folderWithChild(), 100, 100));
    EXPECT_EQ(folderLook.toolTip, "/r/f · 10 B. Click to open.");
    EXPECT_EQ(folderLook.accessibilityLabel, "\u2068f\u2069, 10 B") << "the name set apart from the words around it";
    // Sizes count in thousands, so 2000 bytes read as 2 KB, and a file offers inspecting where a
    // folder offers opening.
    EXPECT_EQ(lookOf(tileOf(file("/r/g", 2000), 100, 100)).toolTip, "/r/g · 2 KB. Click to inspect.");
}

// Levels in drawing order are enough to find a subtree: it is the run of deeper entries after a
// tile, ending at the next one of the same or a lower level.
TEST(TreemapRules, LiveCutsTakeLiveTopTilesAloneAndTheOutermostLiveNestedTiles) {
    using TreemapRules::LiveCuts;
    // Levels in drawing order: a (0) with a1 (1) holding a11, a12 (2) and a2 (1); b (0); c (0)
    // with c1 (1).
    const std::vector<int> levels{0, 1, 2, 2, 1, 0, 0, 1};
    // Builds one flag per entry of the levels above, so the 8 has to follow that list's length.
    const auto live = [](std::initializer_list<size_t> indices) {
        std::vector<bool> flags(8, false);
        for (const size_t index : indices)
            flags[index] = true;
        return flags;
    };
    struct Case {
        const char* name;
        std::vector<bool> live;
        // The first list holds the live top-level tiles, the second the outermost live nested
        // ones. A live top tile does not swallow what it contains, so a tile inside it can still
        // be listed.
        LiveCuts cuts;
    } cases[] = {
        {"nothing live", live({}), {}},
        {"a top tile: alone, what it holds stays", live({0}), {{0}, {}}},
        {"a nested tile and one inside it: the outer one", live({1, 3}), {{}, {1}}},
        {"a top tile fading while a tile inside hovers", live({0, 2}), {{0}, {2}}},
        {"siblings inside one tile", live({2, 3, 4}), {{}, {2, 3, 4}}},
        {"past a live nested tile's subtree the walk is free again", live({1, 4, 7}), {{}, {1, 4, 7}}},
        {"top tiles apart", live({5, 6}), {{5, 6}, {}}},
    };
    // For flags 1 and 3, tile 1 at level 1 is taken; 2 and 3 are deeper and so belong to it, and 3
    // is skipped. Tile 4, back at level 1, ends the subtree and could be taken again.
    for (const Case& c : cases)
        EXPECT_EQ(TreemapRules::liveCuts(levels, c.live), c.cuts) << c.name;
    // Flags shorter than the levels: the rest are at rest.
    EXPECT_EQ(TreemapRules::liveCuts(levels, {false, true}), (LiveCuts{{}, {1}}));
}

// One set of inputs is changed step by step, so each stage keeps whatever the earlier ones set and
// did not replace.
TEST(TreemapRules, PassCoversTheAreaAndDerivesSearchFlags) {
    TreemapInputs inputs;
    inputs.root =
        folder("/r", {folderWithChild("/r/a"), file("/r/b", 6), folder("/r/c", {file("/r/c/deep", 1)})});
    const TreemapPass plain = TreemapPass::compute(inputs, {600, 400});
    double area = 0;
    for (const MapTile& tile : plain.tiles) {
        // Nested tiles lie on top of their parents and would count the same area twice. The
        // top-level frames alone fill the map without gaps.
        if (tile.level == 0) area += tile.frame.width() * tile.frame.height();
    }
    EXPECT_NEAR(area, 600 * 400, 1e-6);
    EXPECT_EQ(plain.overlay, TreemapOverlay::none);
    // The gaps between tiles come only at drawing, by taking 1.5 points off each side: 100 × 50
    // becomes 97 × 47.
    EXPECT_EQ(TreemapRules::drawnRect(QRectF(10, 20, 100, 50)), QRectF(11.5, 21.5, 97, 47));
    // Taking 3 points from a width of 2 would leave −1; the width stops at 0 instead.
    EXPECT_EQ(TreemapRules::drawnRect(QRectF(10, 20, 2, 50)).width(), 0);

    // A search whose results have no tile: the notice, until one result is drawn.
    inputs.searchText = " q ";
    inputs.matchingIDs = {"/r/c/deep/too-small"};
    inputs.focusedMatchID = "/r/c/deep/too-small";
    TreemapPass pass = TreemapPass::compute(inputs, {600, 400});
    // The query is the search text without the blanks around it.
    EXPECT_EQ(pass.query, "q");
    EXPECT_FALSE(pass.matchesVisible);
    EXPECT_EQ(pass.overlay, TreemapOverlay::searchNotice);
    // A focused match counts only if it has a tile. Otherwise every tile would dim in favour of a
    // result nobody can see, which is why the flags below are all at their defaults.
    EXPECT_FALSE(pass.visibleFocusedMatch);
    EXPECT_EQ(pass.flags(pass.tiles[0], inputs), MapTileFlags{});

    inputs.matchingIDs = {"/r/c/deep/too-small", "/r/b"};
    inputs.focusedMatchID = "/r/b";
    inputs.emphasis.inspectedNodeID = "/r/a";
    pass = TreemapPass::compute(inputs, {600, 400});
    // One drawn result is enough, although the other matching path still has no tile.
    EXPECT_TRUE(pass.matchesVisible);
    EXPECT_EQ(pass.overlay, TreemapOverlay::none);
    for (const MapTile& tile : pass.tiles) {
        const MapTileFlags flags = pass.flags(tile, inputs);
        // This flag is the same for all tiles, hits or not, since it tells the others to step
        // back; the three below depend on the tile's own path.
        EXPECT_TRUE(flags.hasFocusedMatch);
        EXPECT_EQ(flags.isSearchHit, tile.id() == "/r/b");
        EXPECT_EQ(flags.isFocusedMatch, tile.id() == "/r/b");
        EXPECT_EQ(flags.isInspected, tile.id() == "/r/a");
    }

    // Cleanup hint only without a search and a selection; an empty folder still gets the notice.
    inputs.searchText = "  ";
    inputs.emphasis.cleanupMode = true;
    // Blanks alone are no search, so the matches left over from the stage before bring up neither
    // a notice nor hits, and the cleanup hint can show.
    EXPECT_EQ(TreemapPass::compute(inputs, {600, 400}).overlay, TreemapOverlay::cleanupHint);
    inputs.emphasis.safePaths = {"/r/b"};
    EXPECT_EQ(TreemapPass::compute(inputs, {600, 400}).overlay, TreemapOverlay::none);
    inputs.root = folder("/r", {});
    inputs.searchText = "q";
    // The stale match /r/b has no tile in the empty folder, so the search is again without a
    // visible result.
    EXPECT_EQ(TreemapPass::compute(inputs, {600, 400}).overlay, TreemapOverlay::searchNotice);
}

// The conditions are asked in order: any match, then a running scan, then a partial result. The
// first row sets all three and still gets the wording for matches, the second shows scanning ahead
// of partial.
TEST(TreemapRules, SearchNoticeWording) {
    struct Case {
        bool anyMatch, scanning, partial;
        const char* title;
        const char* detail;
        bool indicator, button;
    } cases[] = {
        {true, true, true, "Matches are too small for this map", "", false, true},
        {false, true, true, "Still looking for matches", "More names may appear as the scan continues.", true,
         false},
        {false, false, true, "No matches in measured areas", "Scan again for complete results.", false,
         false},
        {false, false, false, "No matching names in this view", "Try another name or clear the search.",
         false, false},
    };
    for (const Case& c : cases) {
        TreemapInputs inputs;
        // The helper has no parameter for a partial folder, so its node is copied, changed and
        // made into a node again.
        DiskNode root = *folder("/r", {});
        root.isPartial = c.partial;
        inputs.root = makeNode(std::move(root));
        inputs.isScanning = c.scanning;
        // The notice looks at whether there are matching paths, not at whether the tree holds
        // them: /r/x is not in this empty folder.
        if (c.anyMatch) inputs.matchingIDs = {"/r/x"};
        const TreemapSearchNotice notice = TreemapRules::searchNotice(inputs);
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.detail, c.detail);
        EXPECT_EQ(notice.showsScanIndicator, c.indicator) << c.title;
        EXPECT_EQ(notice.showsListButton, c.button) << c.title;
    }
}

// The tile has to be wider than 130 and higher than 65. The first two cases each sit exactly on
// one limit with room to spare on the other, and 130.5 × 65.5 is just past both.
TEST(TreemapRules, ExploreButtonNeedsRoomAndNoScan) {
    struct Case {
        // Folders and grouped remainders can be explored; a file cannot, however large its tile.
        DiskNodePtr node;
        double width, height;
        bool scanning;
        bool expected;
    } cases[] = {
        {folderWithChild(), 130, 100, false, false},   {folderWithChild(), 200, 65, false, false},
        {folderWithChild(), 130.5, 65.5, false, true}, {summary("/r", 1), 130.5, 65.5, false, true},
        {file("/r/f", 1), 300, 300, false, false},     {folderWithChild(), 300, 300, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookOf(tileOf(c.node, c.width, c.height), c.scanning).canExplore, c.expected)
            << c.node->id() << " " << c.width << "×" << c.height;
    EXPECT_EQ(TreemapRules::exploreButton(0).inset, 8);
    EXPECT_EQ(TreemapRules::exploreButton(1).inset, 6);
    EXPECT_EQ(TreemapRules::exploreToolTip(*folderWithChild()), "Explore inside f");
}

// Only one motion is chosen for a change that touches several things: inspection comes before
// cleanup, and cleanup before the category. A focused match moves as the spotlight does, and
// search text alone moves nothing.
TEST(TreemapRules, AChangeOfEmphasisMovesWithItsOwnMotion) {
    using M = TreemapRules::EmphasisMotion;
    struct Case {
        const char* name;
        std::function<void(TreemapInputs&)> change;
        M motion;
    };
    const std::vector<Case> cases = {
        {"nothing", [](TreemapInputs&) {}, M::none},
        {"search text alone", [](TreemapInputs& in) { in.searchText = "a"; }, M::none},
        {"category", [](TreemapInputs& in) { in.emphasis.selectedCategory = DiskCategory::build; }, M::category},
        {"spotlight", [](TreemapInputs& in) { in.emphasis.spotlightPaths = {"/r/a"}; }, M::spotlight},
        {"focused match", [](TreemapInputs& in) { in.focusedMatchID = "/r/a"; }, M::spotlight},
        {"cleanup", [](TreemapInputs& in) { in.emphasis.cleanupMode = true; }, M::cleanup},
        {"cleanup with a category", [](TreemapInputs& in) {
             in.emphasis.cleanupMode = true;
             in.emphasis.selectedCategory = DiskCategory::build;
         }, M::cleanup},
        {"inspection beats the rest", [](TreemapInputs& in) {
             in.emphasis.inspectedNodeID = "/r/a";
             in.emphasis.cleanupMode = true;
         }, M::inspection},
    };
    for (const Case& c : cases) {
        TreemapInputs before;
        before.root = folder("/r", {file("/r/a", 1)});
        // The copy shares the same root, so the two inputs differ only by what the case changes.
        TreemapInputs after = before;
        c.change(after);
        EXPECT_EQ(TreemapRules::emphasisMotion(before, after), c.motion) << c.name;
    }
}

// The keys walk the top-level tiles by where they lie. A map 300 × 200:
//   a (0,0 200×120)      b (200,0 100×120)
//   c (0,120 120×80)  d (120,120 120×80)  e (240,120 60×80)
// with a tile nested in a, which the keys pass by.
TEST(TreemapRules, ArrowKeysStepToTheNearestTopLevelTileOnTheirSide) {
    const auto tile = [](const char* path, QRectF frame, int level = 0) {
        MapTile made;
        made.node = file(path, 1);
        made.frame = frame;
        made.level = level;
        return made;
    };
    const std::vector<MapTile> tiles = {tile("/m/a", {0, 0, 200, 120}),
                                        tile("/m/a/in", {7, 30, 180, 80}, 1),
                                        tile("/m/b", {200, 0, 100, 120}),
                                        tile("/m/c", {0, 120, 120, 80}),
                                        tile("/m/d", {120, 120, 120, 80}),
                                        tile("/m/e", {240, 120, 60, 80})};
    // These are positions in the list above and have to follow its order; the nested tile takes 1,
    // which is why b is 2.
    enum { a = 0, nested = 1, b = 2, c = 3, d = 4, e = 5 };
    struct Case {
        std::optional<size_t> from;
        int key;
        // Staying on the same tile and having no answer are different results: at the map's edge
        // the tile itself comes back, while a key the rule does not know gives nothing.
        std::optional<size_t> to;
    };
    const Case cases[] = {
        {std::nullopt, Qt::Key_Right, a},  // entering: the first
        {nested, Qt::Key_Down, a},         // a nested tile is no place of the keys'
        {a, Qt::Key_Right, b},
        {b, Qt::Key_Right, b},             // the map's edge: stays
        {a, Qt::Key_Down, c},              // c and d overlap a across; c overlaps it more
        {b, Qt::Key_Down, e},              // d overlaps b too, e more
        {d, Qt::Key_Up, a},
        {e, Qt::Key_Up, b},
        {c, Qt::Key_Right, d},
        {e, Qt::Key_Left, d},
        {d, Qt::Key_Home, a},
        {a, Qt::Key_End, e},
        {a, Qt::Key_Return, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.from ? int(*test.from) : -1) << " key " << test.key);
        // Among the neighbours on that side the longest shared edge wins. Down from a (x 0 to
        // 200), c shares 120 points and d 80; down from b (200 to 300), d shares 40 and e 60.
        EXPECT_EQ(TreemapRules::keyStep(tiles, test.from, test.key, Qt::NoModifier), test.to);
    }
    // With a modifier held the key is not taken, even though plain Right from a leads to b.
    EXPECT_EQ(TreemapRules::keyStep(tiles, a, Qt::Key_Right, Qt::ShiftModifier), std::nullopt);
    EXPECT_EQ(TreemapRules::keyStep({}, std::nullopt, Qt::Key_Right, Qt::NoModifier), std::nullopt);
}

// Back in a parent folder the keys go to the top-level tile showing the folder they left, whether
// it is a tile of its own or nested inside one.
TEST(TreemapRules, TheKeysTopLevelTileIsTheOneShowingTheirNode) {
    // The frames stay empty, since this rule goes by order and level and not by where the tiles
    // lie.
    const auto tile = [](const char* path, int level) {
        MapTile made;
        made.node = file(path, 1);
        made.level = level;
        return made;
    };
    const std::vector<MapTile> tiles = {tile("/m/a", 0), tile("/m/a/in", 1), tile("/m/a/in/deep", 2),
                                        tile("/m/b", 0), tile("/m/b/x", 1),  tile("/m/c", 0)};
    const std::pair<const char*, std::optional<size_t>> cases[] = {
        {"/m/a", 0}, {"/m/a/in", 0}, {"/m/a/in/deep", 0}, {"/m/b/x", 3},
        {"/m/c", 5}, {"/m/gone", std::nullopt}, {"/m", std::nullopt},
    };
    // The answer is the last level-0 tile at or before the one with this path: /m/b/x is found at
    // 4 and leads back to 3. A path without a tile gives nothing, and so does /m, the folder
    // holding them all.
    for (const auto& [id, top] : cases) EXPECT_EQ(TreemapRules::topLevelTile(tiles, id), top) << id;
    EXPECT_EQ(TreemapRules::topLevelTile({}, "/m/a"), std::nullopt);
}
