/*
 * Packs a sorted, duplicate-free list of paths into a single shared allocation: a count, the
 * offsets, then the text. Sorting happens once in makeBlock, and contains, equality and ordering
 * all rely on it.
 */
#include "Scanning/PathSet.h"

#include <algorithm>
#include <cstring>

namespace {

// Sorted paths without repeats, laid out in one block.
std::shared_ptr<const size_t[]> makeBlock(std::vector<std::string_view> paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    // An empty set has no block at all, the same state as a default-constructed one.
    if (paths.empty()) return nullptr;
    size_t bytes = 0;
    for (std::string_view path : paths)
        bytes += path.size();
    const size_t count = paths.size();
    // One word for the count and count + 1 offsets. For "a" and "bc" the header is 2, 0, 1, 3 and
    // the text is "abc"; the text size is rounded up to whole words.
    const size_t headerWords = count + 2;
    std::shared_ptr<size_t[]> block =
        std::make_shared_for_overwrite<size_t[]>(headerWords + (bytes + sizeof(size_t) - 1) / sizeof(size_t));
    block[0] = count;
    char* text = reinterpret_cast<char*>(block.get() + headerWords);
    size_t offset = 0;
    for (size_t index = 0; index < count; ++index) {
        block[1 + index] = offset;
        // An empty view may hold a null pointer, which memcpy must not be given.
        if (!paths[index].empty()) std::memcpy(text + offset, paths[index].data(), paths[index].size());
        offset += paths[index].size();
    }
    block[1 + count] = offset;
    return block;
}

}  // namespace

PathSet::PathSet(std::initializer_list<std::string_view> paths)
    : block_(makeBlock(std::vector<std::string_view>(paths))) {}

PathSet::PathSet(const std::set<std::string>& paths)
    : block_(makeBlock(std::vector<std::string_view>(paths.begin(), paths.end()))) {}

PathSet PathSet::of(std::vector<std::string_view> paths) {
    PathSet set;
    set.block_ = makeBlock(std::move(paths));
    return set;
}

// The length is the next offset minus this one, which is why the end offset is stored too. An
// empty set has no block to read, so the index must be below size().
std::string_view PathSet::path(size_t index) const {
    const size_t count = block_[0];
    const char* text = reinterpret_cast<const char*>(block_.get() + count + 2);
    return {text + block_[1 + index], block_[2 + index] - block_[1 + index]};
}

bool PathSet::contains(std::string_view wanted) const {
    size_t low = 0;
    size_t high = size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int order = path(middle).compare(wanted);
        if (order == 0) return true;
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return false;
}

bool operator==(const PathSet& a, const PathSet& b) {
    // Copies share a block, so they compare equal without reading any path.
    return a.block_ == b.block_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::strong_ordering operator<=>(const PathSet& a, const PathSet& b) {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}
