#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Scanning/NodeArena.h"

// Nodes made in an arena are ordinary shared nodes: they span many chunks, outlive the arena,
// and go on any thread, each chunk going back with its last node.
TEST(NodeArena, NodesOutliveTheArenaAndGoOnAnyThread) {
    std::vector<DiskNodePtr> nodes;
    {
        NodeArena arena;
        for (int index = 0; index < 20'000; ++index) {
            DiskNode node;
            node.path = "/tree/folder/file number " + std::to_string(index);
            node.name = node.path.substr(13);
            node.bytes = index;
            node.children = nodes.empty() ? std::vector<DiskNodePtr>{} : std::vector<DiskNodePtr>{nodes.back()};
            nodes.push_back(arena.make(std::move(node)));
        }
    }
    for (size_t index = 0; index < nodes.size(); index += 997) {
        EXPECT_EQ(nodes[index]->bytes, static_cast<int64_t>(index));
        EXPECT_EQ(nodes[index]->name, "file number " + std::to_string(index));
        if (index > 0) {
            EXPECT_EQ(nodes[index]->children.front(), nodes[index - 1]);
        }
    }
    std::vector<DiskNodePtr> kept(nodes.begin(), nodes.begin() + 10);
    std::thread([taken = std::move(nodes)]() mutable {
        // Newest first: each node holds its predecessor, so a long chain is never freed by recursion.
        while (!taken.empty())
            taken.pop_back();
    }).join();
    EXPECT_EQ(kept.back()->bytes, 9);
    EXPECT_EQ(kept.front().use_count(), 2);  // kept, and its successor
}
