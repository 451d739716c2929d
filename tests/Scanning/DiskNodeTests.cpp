#include <gtest/gtest.h>

#include "Scanning/DiskNode.h"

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
    const std::pair<const char*, bool> cases[] = {
        {"/a", true}, {"/a/b", true}, {"/a/b/c", true}, {"/", true}, {"/a/bc", false}, {"/a/c", false},
    };
    for (auto [path, related] : cases) EXPECT_EQ(node.isRelated(std::string(path)), related) << path;
    EXPECT_TRUE(plain("/").isRelated(std::string("/anything/at/all")));
}

TEST(DiskNode, SummaryIsRelatedToItsFolderButNotToMappedSiblings) {
    const DiskNode other = summary("/a/__other", {"/a/x"});
    const std::pair<const char*, bool> cases[] = {
        {"/a", true}, {"/", true}, {"/a/y/z", true}, {"/a/x", false}, {"/a/x/q", false}, {"/b", false},
        {"/a/xy", true},
    };
    for (auto [path, related] : cases) EXPECT_EQ(other.isRelated(std::string(path)), related) << path;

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
    DiskNode x = plain("/x");
    x.bytes = 60;
    x.children = {makeNode(a), makeNode(b)};
    auto single = x.categoryTotals();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[DiskCategory::files], 60);
}
