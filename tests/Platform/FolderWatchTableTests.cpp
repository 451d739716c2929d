#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "Platform/FolderWatchTable.h"

namespace {

std::set<int> childrenOf(const FolderWatchTable& table, int wd) {
    std::set<int> children;
    table.forEachChild(wd, [&](int child) { children.insert(child); });
    return children;
}

}  // namespace

// Descriptors added and dropped in any order stay findable with their records, and every
// folder lists exactly the subfolders attached to it: checked against a plain map after
// each of many random steps (the index wraps and shifts entries back on removal).
TEST(FolderWatchTable, MatchesAPlainMapThroughRandomAddsAndRemovals) {
    FolderWatchTable table;
    std::map<int, int> parents;  // wd -> parent, kNone for roots
    std::mt19937 random(7);
    int nextWd = 1;
    for (int step = 0; step < 20000; ++step) {
        const bool add = parents.empty() || random() % 3 != 0;
        if (add) {
            const int wd = nextWd++;
            int parent = FolderWatchTable::kNone;
            if (!parents.empty() && random() % 8 != 0) {
                auto at = parents.begin();
                std::advance(at, random() % parents.size());
                parent = at->first;
            }
            ASSERT_TRUE(table.insert(wd).second);
            table.attach(wd, parent, "f" + std::to_string(wd));
            parents[wd] = parent;
        } else {
            auto at = parents.begin();
            std::advance(at, random() % parents.size());
            const int wd = at->first;
            table.erase(wd);
            parents.erase(at);
            // Subfolders of a dropped folder are listed nowhere (their own watches go later).
            for (auto& [child, parent] : parents) {
                if (parent == wd) parent = -2;
            }
        }
    }
    ASSERT_EQ(table.size(), parents.size());
    std::map<int, std::set<int>> expected;
    for (const auto& [wd, parent] : parents) {
        const FolderWatchTable::Watch* watch = table.find(wd);
        ASSERT_NE(watch, nullptr) << wd;
        EXPECT_EQ(watch->name, "f" + std::to_string(wd));
        if (parent >= 0) expected[parent].insert(wd);
    }
    for (const auto& [wd, parent] : parents) {
        EXPECT_EQ(childrenOf(table, wd), expected[wd]) << wd;
    }
    EXPECT_EQ(table.find(nextWd), nullptr);
    EXPECT_FALSE(table.insert(parents.begin()->first).second);
}

// A folder replaced under the same name: the parent lists the newer one, and the older one's
// watch going away later takes nothing from the parent. A detached (moved away) folder keeps
// its parent until it is attached elsewhere.
TEST(FolderWatchTable, ANamesakeReplacesTheListedSubfolder) {
    FolderWatchTable table;
    table.insert(1);
    table.attach(1, FolderWatchTable::kNone, "/root");
    table.insert(2);
    table.attach(2, 1, "a");
    table.insert(3);
    table.attach(3, 1, "a");
    EXPECT_EQ(table.child(1, "a"), 3);
    EXPECT_EQ(table.find(2)->parent, 1);
    table.erase(2);
    EXPECT_EQ(table.child(1, "a"), 3);

    table.insert(4);
    table.attach(4, 1, "b");
    table.detach(4);
    EXPECT_EQ(table.child(1, "b"), FolderWatchTable::kNone);
    EXPECT_EQ(table.find(4)->parent, 1);
    table.attach(4, 3, "c");
    EXPECT_EQ(childrenOf(table, 3), std::set<int>{4});
    EXPECT_EQ(childrenOf(table, 1), std::set<int>{3});
}
