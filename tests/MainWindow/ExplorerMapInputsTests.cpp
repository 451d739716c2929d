// What the explorer's canvas hands each map view: the shared emphasis and the search in each
// view's own terms.

#include <gtest/gtest.h>

#include "MainWindow/ExplorerMapInputs.h"
#include "MainWindow/ExplorerTestNodes.h"

using namespace ExplorerRules;

namespace {

using tavrik::test::node;
// Three different colours, so a mix-up between them fails the comparison.
const SpotlightColors kColors{QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3)};

}  // namespace

TEST(ExplorerMapInputs, MapViewsReceiveFocusSpotlightAndMatchesInTheirOwnTerms) {
    const DiskNodePtr root = node("/r", 5000, true);
    // This node and the next share a path but not an id: the grouped one has the id
    // /r/cache#summary, the plain file has its path as id. Views that work by path and views that
    // work by id therefore get different results from the same search.
    const DiskNodePtr grouped = node("/r/cache", 300, false, true);
    const DiskNodePtr file = node("/r/cache", 200);
    const auto matches = std::make_shared<const SearchMatches>(
        SearchMatches{{grouped, file}, {grouped->path, file->path}, {1, 0}, nullptr});
    CanvasSource source;
    source.root = root;
    source.cleanupMode = false;
    source.selectedCategory = DiskCategory::build;
    // A selected and a hovered category are both set, to show which one the views receive.
    source.hoveredCategory = DiskCategory::docker;
    source.safePaths = {"/r/cache"};
    source.spotlightPaths = {"/r/spot"};
    // The surrounding blanks are there to show that the text is passed on untrimmed.
    source.explorerSearch = QStringLiteral("  cache ");
    source.searchResults = matches;
    source.inspectedNode = grouped;
    source.hoveredSearchNodeID = std::string("/r/cache");  // the file, not the grouped node
    source.canGoBack = true;
    Recommendation review;
    review.kind = RecommendationKind::review;
    source.hoveredRecommendation = review;

    const OrbitMapInputs orbit = orbitInputs(source, kColors);
    EXPECT_EQ(orbit.root, root);
    EXPECT_EQ(orbit.emphasis.selectedCategory, DiskCategory::docker);  // the hover wins
    EXPECT_EQ(orbit.searchText, "  cache ");                           // as typed
    EXPECT_EQ(orbit.emphasis.inspectedNodeID, "/r/cache#summary");
    EXPECT_EQ(orbit.emphasis.spotlightColor, kColors.review);
    EXPECT_EQ(orbit.emphasis.safePaths, std::set<std::string>{"/r/cache"});
    EXPECT_EQ(orbit.emphasis.spotlightPaths, std::set<std::string>{"/r/spot"});
    EXPECT_FALSE(orbit.emphasis.cleanupMode);
    // Two results with one path become a single entry, because the orbit matches by path.
    EXPECT_EQ(orbit.matchingPaths, (std::vector<std::string_view>{"/r/cache"}));
    // The paths are string views and own nothing, so the inputs also hold the search results to
    // keep the strings behind them alive.
    EXPECT_EQ(orbit.matchingPathsOwner, matches);
    EXPECT_EQ(orbit.focusedMatchPath, "/r/cache");
    EXPECT_TRUE(orbit.canGoBack);

    const TreemapInputs map = treemapInputs(source, kColors);
    EXPECT_EQ(map.root, root);
    // The treemap matches by id, so both nodes stay apart here.
    EXPECT_EQ(map.matchingIDs.ids(), (std::set<std::string>{"/r/cache", "/r/cache#summary"}));
    EXPECT_EQ(map.focusedMatchID, "/r/cache");
    EXPECT_EQ(map.emphasis.spotlightColor, kColors.review);

    // A hovered match that is no result: the treemap still gets it, the orbit gets none.
    source.hoveredSearchNodeID = std::string("/elsewhere");
    // The orbit needs a path and looks the id up among the results, so an unknown id gives none.
    // The treemap takes the id as it is.
    EXPECT_FALSE(orbitInputs(source, kColors).focusedMatchPath);
    EXPECT_EQ(treemapInputs(source, kColors).focusedMatchID, "/elsewhere");

    // Cleanup colouring hands on no category focus at all.
    source.cleanupMode = true;
    source.progressFolder = std::string("/r/deep");
    source.progressFolders = 3;
    source.progressFiles = 4;
    const ExplorerListInputs list = listInputs(source, kColors);
    // Empty even though the source still has both a selected and a hovered category.
    EXPECT_FALSE(list.emphasis.selectedCategory);
    EXPECT_TRUE(list.emphasis.cleanupMode);
    // The list receives both results, with no merging by path.
    EXPECT_EQ(list.searchResults.size(), 2u);
    EXPECT_EQ(list.currentFolder, "/r/deep");
    EXPECT_EQ(list.visitedFolderCount, 3);
    EXPECT_EQ(list.visitedFileCount, 4);
}

TEST(ExplorerMapInputs, TheSpotlightTakesTheToneOfTheHoveredRecommendation) {
    Recommendation safe;
    safe.kind = RecommendationKind::safe;
    Recommendation review;
    review.kind = RecommendationKind::review;
    // No hovered recommendation gives the accent colour, a safe one reclaim and a review one
    // review; the three views must agree in each case.
    const struct {
        std::optional<Recommendation> hovered;
        QColor color;
    } cases[] = {{std::nullopt, kColors.accent}, {safe, kColors.reclaim}, {review, kColors.review}};
    for (const auto& c : cases) {
        // A fresh source without a root or search results, so the tone depends on the
        // recommendation alone.
        CanvasSource source;
        source.hoveredRecommendation = c.hovered;
        EXPECT_EQ(treemapInputs(source, kColors).emphasis.spotlightColor, c.color);
        EXPECT_EQ(listInputs(source, kColors).emphasis.spotlightColor, c.color);
        EXPECT_EQ(orbitInputs(source, kColors).emphasis.spotlightColor, c.color);
    }
}

TEST(ExplorerMapInputs, WithoutMatchesEveryViewGetsAnEmptySearch) {
    CanvasSource source;
    source.root = node("/r", 10, true);
    // The hovered id is left over with no results behind it, and the orbit must not turn it into a
    // focused path.
    source.hoveredSearchNodeID = std::string("/r/x");
    EXPECT_TRUE(orbitInputs(source, kColors).matchingPaths.empty());
    EXPECT_FALSE(orbitInputs(source, kColors).focusedMatchPath);
    EXPECT_TRUE(treemapInputs(source, kColors).matchingIDs.ids().empty());
    EXPECT_TRUE(listInputs(source, kColors).searchResults.empty());
}
