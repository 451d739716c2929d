/*
 * Checks how a map node decides which paths concern it, how its identifier is formed, how bytes
 * are split over categories, and how a set of identifiers answers for a node. The nodes are built
 * in memory by two small helpers and no disk is read, so path strings, flags and byte counts alone
 * decide the results. A summary node stands for the part of a folder that the map does not list,
 * and most cases here keep it apart from a plain node with the same or a similar path.
 */
#include <gtest/gtest.h>

#include "Scanning/DiskNode.h"
#include "Scanning/NodeIDSet.h"

namespace {

DiskNode plain(std::string path) {
    DiskNode node;
    node.path = std::move(path);
    return node;
}

DiskNode summary(std::string path, std::set<std::string> excluded) {
    DiskNode node = plain(std::move(path));
    node.name = "Other";
    node.isSummary = true;
    node.excludedPaths = std::move(excluded);
    return node;
}

}  // namespace

TEST(DiskNode, IsRelatedFollowsThePrefixRule) {
    const DiskNode node = plain("/a/b");
    // Ancestors and descendants both count, but only by whole path components: "/a/bc" begins with
    // the characters of "/a/b" and is still unrelated.
    const std::pair<const char*, bool> cases[] = {
        {"/a", true}, {"/a/b", true}, {"/a/b/c", true}, {"/", true}, {"/a/bc", false}, {"/a/c", false},
    };
    for (auto [path, related] : cases) EXPECT_EQ(node.isRelated(std::string(path)), related) << path;
    // The root already ends in the separator; appending another before comparing would give "//"
    // and match nothing.
    EXPECT_TRUE(plain("/").isRelated(std::string("/anything/at/all")));
}

TEST(DiskNode, SummaryIsRelatedToItsFolderButNotToMappedSiblings) {
    // This summary stands for "/a" without "/a/x", so relation is judged from its parent folder.
    // That makes "/a/y/z" related, and "/a/xy" too, since the exclusion also goes by whole
    // components.
    const DiskNode other = summary("/a/__other", {"/a/x"});
    const std::pair<const char*, bool> cases[] = {
        {"/a", true}, {"/", true}, {"/a/y/z", true}, {"/a/x", false}, {"/a/x/q", false}, {"/b", false},
        {"/a/xy", true},
    };
    for (auto [path, related] : cases) EXPECT_EQ(other.isRelated(std::string(path)), related) << path;

    // Dropping the last component here leaves "/", the parent that ends in a separator.
    const DiskNode rootOther = summary("/__other", {"/Users"});
    EXPECT_TRUE(rootOther.isRelated(std::string("/opt/x")));
    EXPECT_TRUE(rootOther.isRelated(std::string("/")));
    EXPECT_FALSE(rootOther.isRelated(std::string("/Users/me")));
}

TEST(DiskNode, SetFormIsAnyMember) {
    const DiskNode node = plain("/a/b");
    EXPECT_FALSE(node.isRelated(std::set<std::string>{}));
    EXPECT_FALSE(node.isRelated(std::set<std::string>{"/a/bc", "/z"}));
    EXPECT_TRUE(node.isRelated(std::set<std::string>{"/a/bc", "/a/b/c"}));
}

TEST(DiskNode, IdentityOfSummaryAndRealOtherFolder) {
    EXPECT_EQ(summary("/Users/someone/__other", {}).id(), "/Users/someone/__other#summary");
    EXPECT_EQ(plain("/Users/someone/__other").id(), "/Users/someone/__other");
}

TEST(DiskNode, CategoryTotalsCountOwnBytesNeverNegative) {
    DiskNode child = plain("/r/node_modules");
    child.bytes = 120;
    child.category = DiskCategory::build;
    DiskNode folder = plain("/r");
    folder.bytes = 100;  // less than its children: adds 0, not -20
    folder.category = DiskCategory::files;
    folder.children = {makeNode(child)};
    auto totals = folder.categoryTotals();
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[DiskCategory::files], 0);
    EXPECT_EQ(totals[DiskCategory::build], 120);

    DiskNode a = plain("/x/a");
    a.bytes = 30;
    DiskNode b = plain("/x/b");
    b.bytes = 20;
    // Own share is 60 - 30 - 20 = 10, in the same category as both children, so one entry holds 10
    // + 30 + 20 = 60.
    DiskNode x = plain("/x");
    x.bytes = 60;
    x.children = {makeNode(a), makeNode(b)};
    auto single = x.categoryTotals();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[DiskCategory::files], 60);
}

// A set of identifiers answers for a node as its identifier would, whether it was made from
// identifiers or from a search's matches, and tells a grouped remainder from a plain node of
// the same path (or one whose name ends in the suffix).
TEST(NodeIDSet, AnswersForANodeAsItsIdentifierWould) {
    DiskNode file = plain("/r/cache");
    DiskNode odd = plain("/r/x#summary");
    DiskNode grouped = summary("/r/cache", {});
    DiskNode groupedX = summary("/r/x", {});
    DiskNode other = plain("/r/other");

    // Paths and flags run in parallel: flag 1 marks "/r/cache" as a summary, flag 0 leaves
    // "/r/x#summary" as a plain node's literal path.
    const auto matches = std::make_shared<const SearchMatches>(SearchMatches{
        {makeNode(grouped), makeNode(odd)}, {"/r/cache", "/r/x#summary"}, {1, 0}, nullptr});
    const NodeIDSet fromMatches(matches);
    const NodeIDSet fromIDs{"/r/cache#summary", "/r/x#summary"};
    for (const NodeIDSet* set : {&fromMatches, &fromIDs}) {
        EXPECT_EQ(set->size(), 2u);
        EXPECT_TRUE(set->contains(grouped));
        EXPECT_FALSE(set->contains(file));
        EXPECT_TRUE(set->contains(odd));
        EXPECT_FALSE(set->contains(other));
        EXPECT_TRUE(set->contains(std::string_view("/r/cache#summary")));
        EXPECT_FALSE(set->contains(std::string_view("/r/cache")));
        EXPECT_TRUE(set->contains(std::string_view("/r/x#summary")));
    }
    EXPECT_EQ(fromMatches.ids(), (std::set<std::string>{"/r/cache#summary", "/r/x#summary"}));
    // Made from identifiers, "…#summary" may also be a grouped remainder of "/r/x".
    EXPECT_TRUE(fromIDs.contains(groupedX));
    // The matches keep the flag beside the path, so a summary of "/r/x" is not confused with the
    // plain node.
    EXPECT_FALSE(fromMatches.contains(groupedX));
    EXPECT_TRUE(NodeIDSet().empty());
    EXPECT_FALSE(NodeIDSet().contains(file));
}
