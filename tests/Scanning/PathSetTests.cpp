#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Scanning/PathSet.h"

namespace {

// Paths whose order as bytes differs from a signed-char or length-first order, a prefix of
// another, the empty path and one that is not UTF-8.
const std::vector<std::string> kPool = {
    "/a",     "/a/b",
    "/a b",   "/a\x01",
    "/a\xff", "/\xc3\xa9t\xc3\xa9",
    "",       "/b",
    "/a/b/c", std::string("/a\0z", 4),
};

std::set<std::string> subset(unsigned mask) {
    std::set<std::string> paths;
    for (size_t index = 0; index < kPool.size(); ++index) {
        if (mask & (1u << index)) paths.insert(kPool[index]);
    }
    return paths;
}

// The subset given backwards and with its first path twice, as a walk may gather it.
PathSet gathered(const std::set<std::string>& paths) {
    std::vector<std::string_view> views(paths.rbegin(), paths.rend());
    if (!paths.empty()) views.push_back(*paths.begin());
    return PathSet::of(std::move(views));
}

}  // namespace

TEST(PathSet, HoldsWhatASetOfStringsHoldsInItsOrder) {
    for (unsigned mask = 0; mask < (1u << kPool.size()); ++mask) {
        const std::set<std::string> expected = subset(mask);
        for (const PathSet& set : {gathered(expected), PathSet(expected)}) {
            ASSERT_EQ(set.size(), expected.size()) << mask;
            EXPECT_EQ(set.empty(), expected.empty());
            EXPECT_TRUE(std::equal(set.begin(), set.end(), expected.begin(), expected.end())) << mask;
            for (const std::string& path : kPool)
                EXPECT_EQ(set.contains(path), expected.count(path) == 1) << mask;
        }
    }
    EXPECT_FALSE(PathSet{"/a"}.contains("/a/"));
    EXPECT_EQ((PathSet{"/b", "/a", "/b"}), (PathSet{"/a", "/b"}));
}

TEST(PathSet, ComparesAsASetOfStrings) {
    // Every pair among a spread of subsets, including equal contents in separate blocks.
    std::vector<unsigned> masks;
    for (unsigned mask = 0; mask < (1u << kPool.size()); mask += 37)
        masks.push_back(mask);
    masks.push_back(masks.back());
    for (unsigned a : masks) {
        for (unsigned b : masks) {
            const std::set<std::string> left = subset(a);
            const std::set<std::string> right = subset(b);
            EXPECT_EQ(gathered(left) == PathSet(right), left == right) << a << " " << b;
            EXPECT_EQ(gathered(left) <=> PathSet(right), left <=> right) << a << " " << b;
        }
    }
}
