/*
 * Checks that sameTree compares two node trees field by field and, at the first difference,
 * reports the way down to the node and the field with both values. The tests build one small tree
 * and change a single thing in it: a field of its deepest node, the order of children or the
 * exclusions of a summary. Options loosen the comparison, and the tests also check how far they
 * reach.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Support/DiskNodeAssertions.h"

using tavrik::test::sameTree;
using tavrik::test::TreeComparison;

namespace {

// Takes the name from the last path component, so "/r/d" becomes "d". A node is a directory if it
// has children, which must be read before the move empties the list.
DiskNodePtr item(const std::string& path, int64_t bytes, std::vector<DiskNodePtr> children = {}) {
    DiskNode node;
    node.path = path;
    node.name = path.substr(path.rfind('/') + 1);
    node.bytes = bytes;
    node.isDirectory = !children.empty();
    node.children = std::move(children);
    return makeNode(std::move(node));
}

DiskNodePtr other(const std::string& folder, std::set<std::string> excluded) {
    DiskNode node;
    node.path = folder + "/__other";
    node.name = "Other";
    node.bytes = 7;
    node.isSummary = true;
    node.excludedPaths = std::move(excluded);
    return makeNode(std::move(node));
}

// /r with a folder /r/d (holding "caf\xe9" and an "Other") and a file /r/f.
DiskNodePtr sample(const std::function<void(DiskNode&)>& editDeepest = {}, bool swapRootChildren = false) {
    // Edits a copy before the parents are built around it. Their bytes are fixed (5 + 7 = 12, then
    // 12 + 3 = 15) and "Other" keeps the original path, so an edit shows in the deepest node
    // alone.
    DiskNode deepest = *item("/r/d/caf\xe9", 5);
    if (editDeepest) editDeepest(deepest);
    DiskNodePtr d = item("/r/d", 12, {makeNode(deepest), other("/r/d", {"/r/d/caf\xe9"})});
    DiskNodePtr f = item("/r/f", 3);
    return item("/r", 15, swapRootChildren ? std::vector{f, d} : std::vector{d, f});
}

}  // namespace

TEST(DiskNodeAssertions, FindsTheFirstDifferenceAndNamesItsPath) {
    const DiskNodePtr expected = sample();
    EXPECT_TRUE(sameTree(*expected, *sample()));

    struct Case {
        const char* name;
        std::function<void(DiskNode&)> edit;
        const char* field;
    };
    // One field per edit keeps the expected message unambiguous; the children edit leaves
    // isDirectory false for that reason.
    const Case cases[] = {
        {"path", [](DiskNode& n) { n.path += "x"; }, "path: expected"},
        {"name", [](DiskNode& n) { n.name = "cafe"; }, "name: expected \"caf\\xE9\", got \"cafe\""},
        {"bytes", [](DiskNode& n) { n.bytes = 6; }, "bytes: expected 5, got 6"},
        {"category", [](DiskNode& n) { n.category = DiskCategory::build; }, "category: expected"},
        {"directory", [](DiskNode& n) { n.isDirectory = true; }, "isDirectory: expected false, got true"},
        {"summary", [](DiskNode& n) { n.isSummary = true; }, "isSummary: expected false, got true"},
        {"partial", [](DiskNode& n) { n.isPartial = true; }, "isPartial: expected false, got true"},
        {"excluded", [](DiskNode& n) { n.excludedPaths = {"/x"}; },
         "excludedPaths: expected {}, got {\"/x\"}"},
        {"children", [](DiskNode& n) { n.children = {item("/r/d/caf\xe9/y", 1)}; },
         "children: expected {}, got {\"/r/d/caf\\xE9/y\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult result = sameTree(*expected, *sample(c.edit));
        ASSERT_FALSE(result);
        const std::string message = result.message();
        // The trail uses the paths of the expected tree: in the path case the edited node ends in
        // an extra x, yet the message names the unchanged path.
        EXPECT_NE(message.find("at \"/r\" > \"/r/d\" > \"/r/d/caf\\xE9\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.field), std::string::npos) << message;
    }
}

TEST(DiskNodeAssertions, ChildOrderAndSummaryExclusionsOnlyWhereAskedFor) {
    const DiskNodePtr expected = sample();
    const DiskNodePtr swapped = sample({}, true);
    EXPECT_FALSE(sameTree(*expected, *swapped));
    EXPECT_TRUE(sameTree(*expected, *swapped, {.anyChildOrder = true}));

    // Copying a node copies its child pointers, not the children, so replacing entries in the
    // copies leaves expected as it was.
    DiskNode otherExclusions = *expected;
    DiskNode d = *expected->children[0];
    d.children[1] = other("/r/d", {"/elsewhere"});
    otherExclusions.children[0] = makeNode(d);
    EXPECT_FALSE(sameTree(*expected, otherExclusions));
    EXPECT_TRUE(sameTree(*expected, otherExclusions, {.summaryExclusions = false}));
    // Exclusions of nodes that are no summary are compared either way.
    EXPECT_FALSE(sameTree(*expected, *sample([](DiskNode& n) { n.excludedPaths = {"/x"}; }),
                          {.summaryExclusions = false}));
}
