#pragma once
// Where one scan worker builds its nodes. A walk keeps tens of thousands of nodes for the life
// of the snapshot; made one by one with the heap, they grew the worker's arena page by page
// (a system call and a page fault for every few nodes). Here each node, together with its
// shared-pointer bookkeeping, is cut from 2 MiB chunks the worker takes in turn, each aligned
// to its size, so a node finds its chunk from its own address. An arena uses only the first
// 64 KiB of its first chunk, page by page, so a small scan costs little memory; every later
// chunk is used whole and offered to the system as one huge page.
//
// A chunk lives as long as the arena uses it or any node cut from it lives; the last node to go
// returns it, on whichever thread that happens. `make` is for the arena's one thread; the nodes
// are ordinary shared nodes, safe to hand anywhere and to outlive the arena.
//
// The heap's checks do not see into the chunks, so in an AddressSanitizer build every byte of a
// chunk not handed out, and every node that has gone, is poisoned: a use of a node after its
// release is reported as one of freed heap memory would be. The process counts its mapped
// chunks, so a chunk that is never returned shows.

#include <atomic>
#include <cstddef>

#include "Scanning/DiskNode.h"

class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    DiskNodePtr make(DiskNode node);

    // `bytes` of the current chunk (a new one when it is full), counted as one more user.
    void* take(size_t bytes);

    // Chunks of every arena of the process mapped and not returned yet. Any thread.
    static size_t mappedChunks();

    // The head of one chunk: counts the arena's use and every node cut from it.
    struct Chunk {
        static constexpr size_t kSize = 2 * 1024 * 1024;

        std::atomic<size_t> users{1};

        // The chunk that `memory`, cut from some chunk, lies in.
        static Chunk* of(const void* memory);
        // Gives back `bytes` at `memory` cut from this chunk and drops their user.
        void giveBack(void* memory, size_t bytes);
        // Drops one user; the last one returns the chunk to the system.
        void release();
    };

private:
    Chunk* chunk_ = nullptr;
    size_t used_ = 0;   // bytes of the current chunk handed out, its head included
    size_t limit_ = 0;  // bytes of the current chunk the arena uses
};

// A node made in `arena` when one is given, else on its own on the heap.
DiskNodePtr makeNode(DiskNode node, NodeArena* arena);
