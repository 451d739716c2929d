#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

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

namespace {

DiskNodePtr numbered(NodeArena& arena, int index) {
    DiskNode node;
    node.path = "/tree/folder/file number " + std::to_string(index);
    node.name = node.path.substr(13);
    node.bytes = index;
    return arena.make(std::move(node));
}

}  // namespace

// Every chunk an arena maps goes back with the last user of it, the arena or a node, whichever
// goes last: the process's count of mapped chunks returns to where it was.
TEST(NodeArena, EveryChunkGoesBackWithItsLastUser) {
    const size_t before = NodeArena::mappedChunks();
    std::vector<DiskNodePtr> nodes;
    {
        NodeArena arena;
        EXPECT_EQ(NodeArena::mappedChunks(), before);  // nothing until the first node
        nodes.push_back(numbered(arena, 0));
        EXPECT_EQ(NodeArena::mappedChunks(), before + 1);
        for (int index = 1; index < 40'000; ++index)
            nodes.push_back(numbered(arena, index));
        EXPECT_GE(NodeArena::mappedChunks(), before + 3);
    }
    const size_t withNodes = NodeArena::mappedChunks();
    EXPECT_GE(withNodes, before + 3);  // the nodes hold their chunks
    DiskNodePtr first = nodes.front();
    DiskNodePtr last = nodes.back();
    nodes.clear();
    EXPECT_EQ(NodeArena::mappedChunks(), before + 2);  // the first chunk and the last one
    EXPECT_EQ(first->bytes, 0);
    EXPECT_EQ(last->bytes, 39'999);
    std::thread([taken = std::move(last)]() mutable { taken.reset(); }).join();
    EXPECT_EQ(NodeArena::mappedChunks(), before + 1);
    first.reset();
    EXPECT_EQ(NodeArena::mappedChunks(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer sees into the chunks: what an arena has not handed out, and a node
// that has gone, are poisoned, so a use of either is reported.
TEST(NodeArena, WhatIsNotHandedOutIsPoisoned) {
    NodeArena arena;
    const DiskNodePtr kept = numbered(arena, 1);
    DiskNodePtr gone = numbered(arena, 2);
    const auto* address = reinterpret_cast<const char*>(gone.get());
    EXPECT_FALSE(__asan_address_is_poisoned(address));
    EXPECT_FALSE(__asan_address_is_poisoned(&gone->bytes));
    gone.reset();
    EXPECT_TRUE(__asan_address_is_poisoned(address));
    // The chunk's part not handed out yet.
    const DiskNodePtr next = numbered(arena, 3);
    const auto* end = reinterpret_cast<const char*>(next.get()) + sizeof(DiskNode);
    EXPECT_TRUE(__asan_address_is_poisoned(end + 64));
    EXPECT_EQ(kept->bytes, 1);
}
#endif
