#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Platform/FolderWatchTable.h"

namespace {

std::set<int> childrenOf(const FolderWatchTable& table, int wd) {
    std::set<int> children;
    table.forEachChild(wd, [&](int child) { children.insert(child); });
    return children;
}

}  // namespace

// Watches added, replaced under the same name and dropped in any order, descriptors given
// back and used again as the kernel does: every descriptor keeps its record, every folder
// lists exactly its current subfolders, and a parent and name lead to the subfolder attached
// last under that name. Checked against plain maps every so many random steps, with few names,
// so namesakes are common and the indexes grow, wrap and shift back entries.
TEST(FolderWatchTable, MatchesPlainMapsThroughRandomAddsReplacementsAndRemovals) {
    struct Model {
        int parent = FolderWatchTable::kNone;
        std::string name;
        bool listed = false;
    };
    FolderWatchTable table;
    std::map<int, Model> model;
    std::vector<int> givenBack;
    std::mt19937 random(7);
    int nextWd = 1;
    const auto matchesModel = [&](int step) {
        ASSERT_EQ(table.size(), model.size()) << "step " << step;
        std::map<int, std::set<int>> listedUnder;
        for (const auto& [wd, entry] : model) {
            const FolderWatchTable::Watch* watch = table.find(wd);
            ASSERT_NE(watch, nullptr) << wd;
            EXPECT_EQ(watch->parent, entry.parent) << wd;
            EXPECT_EQ(watch->name, entry.name) << wd;
            if (entry.listed) {
                listedUnder[entry.parent].insert(wd);
                EXPECT_EQ(table.child(entry.parent, entry.name), wd);
            }
        }
        for (const auto& [wd, entry] : model) EXPECT_EQ(childrenOf(table, wd), listedUnder[wd]) << wd;
        for (int wd : givenBack) EXPECT_EQ(table.find(wd), nullptr) << wd;
        EXPECT_EQ(table.find(nextWd), nullptr);
    };
    for (int step = 0; step < 20000; ++step) {
        if (model.empty() || random() % 3 != 0) {
            int wd = nextWd++;
            if (!givenBack.empty() && random() % 4 == 0) {
                --nextWd;
                wd = givenBack.back();
                givenBack.pop_back();
            }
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
            givenBack.push_back(wd);
            for (auto& [other, entry] : model) {
                if (entry.parent == wd) entry.listed = false;
            }
        }
        if (step % 2000 == 1999) {
            matchesModel(step);
            if (HasFatalFailure()) return;
        }
    }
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
