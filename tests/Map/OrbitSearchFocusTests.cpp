#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitSearchFocus.h"

using namespace tavrik::test;

namespace {

// /home holds docs (a folder), music, a file notes.txt, a folder "summaryish" whose name starts
// like a sibling, and the grouped remainder that leaves out the four of them.
DiskNodePtr home() {
    return folder(
        "/home", {
                     folder("/home/docs",
                            {folder("/home/docs/a", {file("/home/docs/a/x", 10)}), file("/home/docs/y", 10)}),
                     folder("/home/music", {file("/home/music/song", 30)}),
                     file("/home/notes.txt", 20),
                     folder("/home/docs2", {file("/home/docs2/z", 5)}),
                     summary("/home", 40, {"/home/docs", "/home/music", "/home/notes.txt", "/home/docs2"}),
                 });
}

OrbitSearchFocus focusOf(const DiskNodePtr& root, const QString& text, const std::vector<std::string_view>& paths,
                         std::optional<std::string> focused = std::nullopt) {
    return OrbitSearchFocus::compute(*root, text, paths, focused, OrbitGeometry::items(*root));
}

}  // namespace

TEST(OrbitSearchFocus, BlankSearchTextIsInactiveWhateverMatches) {
    const auto root = home();
    const OrbitSearchFocus focus = focusOf(root, " \n\t ", {"/home/docs/y"}, "/home/docs/y");
    EXPECT_FALSE(focus.active);
    EXPECT_TRUE(focus.relatedIDs.empty());
    EXPECT_TRUE(focus.focusedIDs.empty());
    EXPECT_TRUE(focus.matchCounts.empty());
    const auto items = OrbitGeometry::items(*root);
    EXPECT_EQ(OrbitListOrder::listedItems(items, focus), items);
}

TEST(OrbitSearchFocus, MatchesAreCountedForTheSliceThatHoldsThem) {
    const auto root = home();
    const OrbitSearchFocus focus =
        focusOf(root, "x",
                {
                    "/home/docs", "/home/docs/a", "/home/docs/a/x",  // three depths in docs
                    "/home/docs2/z",                                 // a sibling whose name extends docs
                    "/home/photos/p.jpg",                            // no slice of its own: the remainder
                    "/home/music/song/deeper",                       // below a file-like leaf still counts
                    "/elsewhere/x",                                  // outside the folder: ignored
                },
                "/home/photos/p.jpg");
    EXPECT_TRUE(focus.active);
    EXPECT_EQ(focus.matchCount("/home/docs"), 3);
    EXPECT_EQ(focus.matchCount("/home/docs2"), 1);
    EXPECT_EQ(focus.matchCount("/home/music"), 1);
    EXPECT_EQ(focus.matchCount("/home/__other#summary"), 1);
    EXPECT_EQ(focus.matchCount("/home/notes.txt"), 0);
    EXPECT_EQ(focus.relatedIDs, (std::unordered_set<std::string>{"/home/docs", "/home/docs2", "/home/music",
                                                                 "/home/__other#summary"}));
    EXPECT_EQ(focus.focusedIDs, std::unordered_set<std::string>{"/home/__other#summary"});
}

TEST(OrbitSearchFocus, TheRemainderNeverTakesMatchesOfItsExcludedSiblings) {
    // docs has no slice of its own here (0 bytes) but is excluded from the remainder, so its
    // matches fall into no slice; a focused path that falls nowhere focuses nothing.
    const auto root = folder("/home", {folder("/home/docs", {}, 0), file("/home/b", 10),
                                       summary("/home", 10, {"/home/docs", "/home/b"})});
    const OrbitSearchFocus focus =
        focusOf(root, "q", {"/home/docs/inner", "/home/other/thing"}, "/home/docs/inner");
    EXPECT_EQ(focus.relatedIDs, std::unordered_set<std::string>{"/home/__other#summary"});
    EXPECT_EQ(focus.matchCount("/home/__other#summary"), 1);
    EXPECT_TRUE(focus.focusedIDs.empty());
}

TEST(OrbitSearchFocus, StartupDiskAndSummaryRootsAttributeByTheirFolder) {
    const auto disk = folder(
        "/", {folder("/Users", {folder("/Users/me", {file("/Users/me/doc", 5)})}), file("/swapfile", 5)});
    EXPECT_EQ(focusOf(disk, "doc", {"/Users/me/doc"}).matchCount("/Users"), 1);

    // Showing a remainder: its children sit in the parent folder, so paths are split below it.
    DiskNode remainder = *summary("/data", 30, {"/data/big"});
    remainder.children = {file("/data/small1", 10), file("/data/small2", 20)};
    const auto root = makeNode(std::move(remainder));
    const OrbitSearchFocus focus = focusOf(root, "s", {"/data/small2", "/data/small2/x", "/data/big/x"});
    EXPECT_EQ(focus.matchCount("/data/small2"), 2);
    EXPECT_EQ(focus.relatedIDs.size(), 1u);
}

TEST(OrbitSearchFocus, ListPutsTheFocusedSliceFirstThenMatchesEachInRingOrder) {
    const auto root = folderOfSizes("/r", {10, 20, 30, 40});  // a, b, c, d
    const auto items = OrbitGeometry::items(*root);
    const OrbitSearchFocus focus = focusOf(root, "q", {"/r/b", "/r/d"}, "/r/d");
    std::string order;
    for (const OrbitItem& item : OrbitListOrder::listedItems(items, focus))
        order += item.node->name;
    EXPECT_EQ(order, "dbac");

    // No focused match that falls into a slice: matches first, the rest after, in ring order.
    order.clear();
    for (const OrbitItem& item :
         OrbitListOrder::listedItems(items, focusOf(root, "q", {"/r/c", "/r/a"}, "/x")))
        order += item.node->name;
    EXPECT_EQ(order, "acbd");
}
