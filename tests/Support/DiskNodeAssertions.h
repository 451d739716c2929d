#pragma once
// Test helper: compares two DiskNode trees field by field and, where they differ, names the
// first differing node by its path from the root and lists the fields that differ. Pure
// function of its arguments; callable from any thread.

#include <gtest/gtest.h>

#include "Scanning/DiskNode.h"

namespace tavrik::test {

struct TreeComparison {
    // Match children by id() instead of by position (for trees whose sibling order is not the
    // point, such as a parallel root that lists its "Other" last).
    bool anyChildOrder = false;
    // Compare the excluded paths of summary nodes.
    bool summaryExclusions = true;
};

// Success when every node of `actual` has the same fields as the matching node of `expected`.
// Use as EXPECT_TRUE(sameTree(expected, actual)).
::testing::AssertionResult sameTree(const DiskNode& expected, const DiskNode& actual,
                                    TreeComparison options = {});

}  // namespace tavrik::test
