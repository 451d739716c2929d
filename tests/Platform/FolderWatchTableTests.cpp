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
// so namesakes are common and the indexes grow, wrap and shift back entries. Memory for the
// growths is made ahead now and then and handed over late, as a walk does, often after the
// table has moved on.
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
    std::vector<FolderWatchTable::Spare> madeAhead;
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
        if (const FolderWatchTable::SpareNeed need = table.spareNeeded(); need && random() % 4 == 0)
            madeAhead.push_back(FolderWatchTable::makeSpare(need));
        if (!madeAhead.empty() && random() % 16 == 0) {
            table.useSpare(madeAhead.front());
            madeAhead.erase(madeAhead.begin());
        }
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

// A new table asks for its first chunk and index arrays; once it holds them it asks for
// nothing until its next growths come near, and memory made for an older size is left to the
// caller.
TEST(FolderWatchTable, AsksAheadForTheMemoryOfItsNextGrowths) {
    FolderWatchTable table;
    FolderWatchTable::SpareNeed need = table.spareNeeded();
    EXPECT_TRUE(need.chunk);
    EXPECT_EQ(need.byWdCells, 1024u);
    EXPECT_EQ(need.byNameCells, 1024u);
    FolderWatchTable::Spare first = FolderWatchTable::makeSpare(need);
    table.useSpare(first);
    EXPECT_FALSE(table.spareNeeded());

    ASSERT_TRUE(table.insert(1).second);
    table.attach(1, FolderWatchTable::kNone, "/root");
    int wd = 2;
    const auto addUpTo = [&](int last) {
        for (; wd <= last; ++wd) {
            ASSERT_TRUE(table.insert(wd).second);
            table.attach(wd, 1, "f" + std::to_string(wd));
        }
    };
    addUpTo(200);  // 56 fresh slots left in the first chunk
    need = table.spareNeeded();
    EXPECT_TRUE(need.chunk);
    EXPECT_EQ(need.byWdCells, 0u);
    addUpTo(720);  // near 768 entries, where the indexes grow
    need = table.spareNeeded();
    EXPECT_EQ(need.byWdCells, 2048u);
    EXPECT_EQ(need.byNameCells, 2048u);
    FolderWatchTable::Spare late = FolderWatchTable::makeSpare(need);
    addUpTo(1500);  // grown to 2048 cells without the spare, and near 4096
    table.useSpare(late);
    need = table.spareNeeded();
    EXPECT_EQ(need.byWdCells, 4096u) << "a spare of an older size stands in for nothing";
    EXPECT_EQ(need.byNameCells, 4096u);
    for (int each = 2; each < wd; ++each) EXPECT_EQ(table.child(1, "f" + std::to_string(each)), each);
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
