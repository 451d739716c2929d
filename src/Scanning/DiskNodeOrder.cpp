#include "Scanning/DiskNodeOrder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <system_error>
#include <thread>

#include "Platform/CrashHandler.h"

namespace DiskNodeOrder {
namespace {

// Lists at least this long make their name keys on several threads (at most four, one of them
// the caller's), each thread taking at least this many names.
constexpr size_t kNamesPerWorker = 8192;
constexpr size_t kMostWorkers = 4;

// What the sort moves: the values that settle most comparisons, kept small. `head`, `next` and
// `third` are the first 24 bytes of the name key (0 in size order), which tell apart even names
// with long common beginnings ("Screenshot 2024-05-…"); the whole key lies in `names` by index.
struct SortItem {
    uint64_t head = 0;
    uint64_t next = 0;
    uint64_t third = 0;
    int64_t bytes = 0;
    uint32_t index = 0;
};

// Working memory of the sorts, kept per thread so that sorting a long list again reuses it
// instead of allocating (and faulting in) megabytes anew. It holds no result between calls.
struct Scratch {
    std::vector<SortItem> items;
    // Name keys as (offset, length) into the arena of the thread that made them, then as views.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    std::vector<std::string_view> names;
    std::vector<std::string> arenas;
    // Which nodes tie with a neighbour in the sort, and the plain paths of those nodes by index:
    // views into the nodes, or into `composed` for the paths that compose differently.
    std::vector<bool> tied;
    std::vector<std::string_view> paths;
    std::deque<std::string> composed;
    std::vector<DiskNodePtr> sorted;
};

Scratch& scratch() {
    thread_local Scratch memory;
    return memory;
}

// Eight bytes of `key` from `offset` on, most significant first, zero-padded: ordered like the
// key's bytes as far as they go (sort keys hold no zero byte).
uint64_t bytesAt(std::string_view key, size_t offset) {
    unsigned char bytes[8] = {};
    if (offset < key.size())
        std::memcpy(bytes, key.data() + offset, std::min<size_t>(key.size() - offset, 8));
    uint64_t value = 0;
    for (unsigned char byte : bytes)
        value = value << 8 | byte;
    return value;
}

// Makes the name keys of nodes [begin, end) into `arena` and records where they lie.
void makeNameKeys(const std::vector<DiskNodePtr>& nodes, size_t begin, size_t end,
                  const NameCollation::Collator& collator, std::string& arena,
                  std::pair<uint32_t, uint32_t>* spans) {
    arena.clear();
    for (size_t i = begin; i < end; ++i) {
        const auto offset = static_cast<uint32_t>(arena.size());
        spans[i] = {offset, static_cast<uint32_t>(collator.appendSortKey(nodes[i]->name, arena))};
    }
}

// The name keys of all nodes, made on several threads for a long list (each with its own copy
// of the collator), as views in `s.names`.
void nameKeys(const std::vector<DiskNodePtr>& nodes, const NameCollation::Collator& collator, Scratch& s) {
    const size_t hardware = std::max<size_t>(std::thread::hardware_concurrency(), 1);
    const size_t workers =
        std::clamp<size_t>(nodes.size() / kNamesPerWorker, 1, std::min(kMostWorkers, hardware));
    if (s.arenas.size() < workers) s.arenas.resize(workers);
    s.spans.resize(nodes.size());
    const size_t share = (nodes.size() + workers - 1) / workers;
    std::vector<NameCollation::Collator> copies(workers - 1, collator);
    std::vector<std::thread> threads;
    for (size_t w = 1; w < workers; ++w) {
        const size_t begin = std::min(w * share, nodes.size());
        const size_t end = std::min(begin + share, nodes.size());
        try {
            threads.emplace_back([&nodes, begin, end, &copy = copies[w - 1], &arena = s.arenas[w],
                                  spans = s.spans.data()] {
                CrashHandler::prepareThread();
                makeNameKeys(nodes, begin, end, copy, arena, spans);
            });
        } catch (const std::system_error&) {
            // No thread to be had: this share is made here instead.
            makeNameKeys(nodes, begin, end, collator, s.arenas[w], s.spans.data());
        }
    }
    makeNameKeys(nodes, 0, std::min(share, nodes.size()), collator, s.arenas[0], s.spans.data());
    for (std::thread& thread : threads)
        thread.join();
    s.names.resize(nodes.size());
    for (size_t w = 0; w < workers; ++w) {
        const std::string_view arena(s.arenas[w]);
        const size_t end = std::min((w + 1) * share, nodes.size());
        for (size_t i = std::min(w * share, nodes.size()); i < end; ++i)
            s.names[i] = arena.substr(s.spans[i].first, s.spans[i].second);
    }
}

// Sorts the items by `before` and then by their place in the list; within each run that
// `before` cannot separate, orders by plain path (NameCollation::plainKey), keeping the list
// order among equal paths. Only the paths of such runs are read, in list order, which follows
// the nodes' order in memory more closely than the sorted order does.
template <typename Before>
void sortItems(const std::vector<DiskNodePtr>& nodes, Scratch& s, Before before) {
    std::sort(s.items.begin(), s.items.end(), [&](const SortItem& a, const SortItem& b) {
        if (before(a, b)) return true;
        if (before(b, a)) return false;
        return a.index < b.index;
    });
    s.tied.assign(nodes.size(), false);
    bool anyTie = false;
    for (size_t k = 1; k < s.items.size(); ++k) {
        if (!before(s.items[k - 1], s.items[k])) {
            s.tied[s.items[k - 1].index] = true;
            s.tied[s.items[k].index] = true;
            anyTie = true;
        }
    }
    if (!anyTie) return;
    s.paths.resize(nodes.size());
    s.composed.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!s.tied[i]) continue;
        const std::string& path = nodes[i]->path;
        if (NameCollation::isOwnPlainKey(path)) {
            s.paths[i] = path;
        } else {
            s.composed.push_back(NameCollation::plainKey(path));
            s.paths[i] = s.composed.back();
        }
    }
    auto run = s.items.begin();
    while (run != s.items.end()) {
        auto end = run + 1;
        while (end != s.items.end() && !before(*run, *end))
            ++end;
        // A run is in list order; the stable sort keeps that order among equal paths.
        if (end - run > 1) {
            std::stable_sort(run, end, [&](const SortItem& a, const SortItem& b) {
                return s.paths[a.index] < s.paths[b.index];
            });
        }
        run = end;
    }
}

// Moves the nodes into the order of the sorted items.
void applyOrder(std::vector<DiskNodePtr>& nodes, Scratch& s) {
    s.sorted.clear();
    for (const SortItem& item : s.items)
        s.sorted.push_back(std::move(nodes[item.index]));
    nodes.swap(s.sorted);
    s.sorted.clear();
}

}  // namespace

void sortBySize(std::vector<DiskNodePtr>& nodes) {
    Scratch& s = scratch();
    s.items.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        s.items[i] = SortItem{0, 0, 0, nodes[i]->bytes, static_cast<uint32_t>(i)};
    sortItems(nodes, s, [](const SortItem& a, const SortItem& b) { return a.bytes > b.bytes; });
    applyOrder(nodes, s);
}

void sortByName(std::vector<DiskNodePtr>& nodes, const NameCollation::Collator& collator) {
    Scratch& s = scratch();
    nameKeys(nodes, collator, s);
    s.items.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        s.items[i] = SortItem{bytesAt(s.names[i], 0), bytesAt(s.names[i], 8), bytesAt(s.names[i], 16), 0,
                              static_cast<uint32_t>(i)};
    const std::string_view* names = s.names.data();
    sortItems(nodes, s, [names](const SortItem& a, const SortItem& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        if (a.third != b.third) return a.third < b.third;
        return names[a.index] < names[b.index];
    });
    applyOrder(nodes, s);
}

}  // namespace DiskNodeOrder
