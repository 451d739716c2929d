#include "Scanning/NodeArena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <new>

namespace {

std::atomic<size_t> chunksMapped{0};

constexpr size_t kAlignment = alignof(std::max_align_t);

constexpr size_t aligned(size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

constexpr size_t kHead = aligned(sizeof(NodeArena::Chunk));
// What an arena uses of its first chunk, page by page.
constexpr size_t kFirstPart = 64 * 1024;

// Cuts the memory of a node and of its control block from an arena; a node going returns its
// share to the chunk it was cut from, found from its address.
template <typename T>
struct ChunkAllocator {
    using value_type = T;

    NodeArena* arena;

    explicit ChunkAllocator(NodeArena* a) : arena(a) {}
    template <typename U>
    ChunkAllocator(const ChunkAllocator<U>& other) : arena(other.arena) {}

    T* allocate(size_t count) { return static_cast<T*>(arena->take(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { NodeArena::Chunk::of(memory)->giveBack(memory, count * sizeof(T)); }

    template <typename U>
    bool operator==(const ChunkAllocator<U>&) const {
        return true;  // any copy frees what any other cut
    }
};

// A chunk of kSize bytes aligned to kSize: twice the size is mapped and what lies outside the
// aligned part is given back. All of it but its head is poisoned until it is handed out.
void* mapAlignedChunk() {
    constexpr size_t size = NodeArena::Chunk::kSize;
    void* mapped = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t begin = (start + size - 1) & ~(uintptr_t{size} - 1);
    const uintptr_t end = begin + size;
    if (begin > start) ::munmap(mapped, begin - start);
    if (start + 2 * size > end) ::munmap(reinterpret_cast<void*>(end), start + 2 * size - end);
    chunksMapped.fetch_add(1, std::memory_order_relaxed);
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(begin) + kHead, size - kHead);
    return reinterpret_cast<void*>(begin);
}

}  // namespace

NodeArena::Chunk* NodeArena::Chunk::of(const void* memory) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(memory) & ~(uintptr_t{kSize} - 1));
}

void NodeArena::Chunk::giveBack(void* memory, size_t bytes) {
    ASAN_POISON_MEMORY_REGION(memory, bytes);
    release();
}

void NodeArena::Chunk::release() {
    if (users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    this->~Chunk();
    // Whatever is mapped here next starts clean.
    ASAN_UNPOISON_MEMORY_REGION(this, kSize);
    ::munmap(this, kSize);
    chunksMapped.fetch_sub(1, std::memory_order_relaxed);
}

size_t NodeArena::mappedChunks() {
    return chunksMapped.load(std::memory_order_relaxed);
}

NodeArena::~NodeArena() {
    if (chunk_) chunk_->release();
}

void* NodeArena::take(size_t requested) {
    const size_t bytes = aligned(requested);
    if (kHead + bytes > kFirstPart) throw std::bad_alloc();
    if (!chunk_ || used_ + bytes > limit_) {
        void* memory = mapAlignedChunk();
        // An arena that filled its first small part goes on to whole chunks as huge pages:
        // one fault for each instead of 512.
        if (chunk_) ::madvise(memory, Chunk::kSize, MADV_HUGEPAGE);
        limit_ = chunk_ ? Chunk::kSize : kFirstPart;
        if (chunk_) chunk_->release();
        chunk_ = new (memory) Chunk;
        used_ = kHead;
    }
    void* cut = reinterpret_cast<char*>(chunk_) + used_;
    used_ += bytes;
    chunk_->users.fetch_add(1, std::memory_order_relaxed);
    // The padding after the request stays poisoned.
    ASAN_UNPOISON_MEMORY_REGION(cut, requested);
    return cut;
}

DiskNodePtr NodeArena::make(DiskNode node) {
    return std::allocate_shared<const DiskNode>(ChunkAllocator<DiskNode>(this), std::move(node));
}

DiskNodePtr makeNode(DiskNode node, NodeArena* arena) {
    return arena ? arena->make(std::move(node)) : makeNode(std::move(node));
}
