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

// Watches added, replaced under the same name and dropped in any order: every descriptor keeps
// its record, every folder lists exactly its current subfolders, and a parent and name lead to
// the subfolder attached last under that name. Checked against plain maps after many random
// steps with few names, so namesakes are common and the indexes wrap and shift back entries.
TEST(FolderWatchTable, MatchesPlainMapsThroughRandomAddsReplacementsAndRemovals) {
    struct Model {
        int parent = FolderWatchTable::kNone;
        std::string name;
        bool listed = false;
    };
    FolderWatchTable table;
    std::map<int, Model> model;
    std::mt19937 random(7);
    int nextWd = 1;
    for (int step = 0; step < 20000; ++step) {
        if (model.empty() || random() % 3 != 0) {
            const int wd = nextWd++;
            Model added{FolderWatchTable::kNone, "n" + std::to_string(random() % 6), false};
            if (!model.empty() && random() % 8 != 0) {
                auto at = model.begin();
                std::advance(at, random() % model.size());
                added.parent = at->first;
                added.listed = true;
                for (auto& [other, entry] : model) {
                    if (entry.listed && entry.parent == added.parent && entry.name == added.name)
                        entry.listed = false;
                }
            }
            ASSERT_TRUE(table.insert(wd).second);
            table.attach(wd, added.parent, added.name);
            model[wd] = added;
        } else {
            auto at = model.begin();
            std::advance(at, random() % model.size());
            const int wd = at->first;
            table.erase(wd);
            model.erase(at);
            for (auto& [other, entry] : model) {
                if (entry.parent == wd) entry.listed = false;
            }
        }
    }
    ASSERT_EQ(table.size(), model.size());
    for (const auto& [wd, entry] : model) {
        const FolderWatchTable::Watch* watch = table.find(wd);
        ASSERT_NE(watch, nullptr) << wd;
        EXPECT_EQ(watch->parent, entry.parent) << wd;
        EXPECT_EQ(watch->name, entry.name) << wd;
        std::set<int> listed;
        for (const auto& [child, childEntry] : model) {
            if (childEntry.listed && childEntry.parent == wd) {
                listed.insert(child);
                EXPECT_EQ(table.child(wd, childEntry.name), child);
            }
        }
        EXPECT_EQ(childrenOf(table, wd), listed) << wd;
    }
    EXPECT_EQ(table.find(nextWd), nullptr);
    EXPECT_FALSE(table.insert(model.begin()->first).second);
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
