#include "Scanning/DiskNodeOrder.h"

#include <algorithm>
#include <numeric>
#include <string_view>

namespace DiskNodeOrder {
namespace {

// A node's place in the list and its keys. Keys are views into the node's own path or into an
// arena owned by the sort.
struct Entry {
    size_t index = 0;
    int64_t bytes = 0;
    std::string_view name;
    std::string_view path;
};

// Byte ranges in an arena; turned into views only once the arena stops growing.
struct Span {
    size_t offset = 0;
    size_t length = 0;
    bool owned = false;
};

class Keys {
public:
    // The path's plain key: the path itself when it is its own key, else its composed form.
    Span addPath(const std::string& path) {
        if (NameCollation::isOwnPlainKey(path)) return {0, 0, false};
        const std::string key = NameCollation::plainKey(path);
        if (key == path) return {0, 0, false};
        return append(key);
    }

    Span addNameKey(const std::string& name, const NameCollation::Collator& collator) {
        const size_t offset = arena_.size();
        const size_t length = collator.appendSortKey(name, arena_);
        return {offset, length, true};
    }

    std::string_view view(const Span& span, const std::string& own) const {
        if (!span.owned) return own;
        return std::string_view(arena_).substr(span.offset, span.length);
    }

private:
    Span append(const std::string& key) {
        const size_t offset = arena_.size();
        arena_ += key;
        return {offset, key.size(), true};
    }

    std::string arena_;
};

// Sorts by `compare` (negative, zero or positive), then by path, then by the place in the list,
// which makes the sort stable; then moves the nodes into that order.
template <typename Compare>
void reorder(std::vector<DiskNodePtr>& nodes, std::vector<Entry>& entries, Compare compare) {
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const int primary = compare(a, b);
        if (primary != 0) return primary < 0;
        const int paths = a.path.compare(b.path);
        if (paths != 0) return paths < 0;
        return a.index < b.index;
    });
    std::vector<DiskNodePtr> sorted;
    sorted.reserve(nodes.size());
    for (const Entry& entry : entries)
        sorted.push_back(std::move(nodes[entry.index]));
    nodes = std::move(sorted);
}

}  // namespace

void sortBySize(std::vector<DiskNodePtr>& nodes) {
    Keys keys;
    std::vector<Span> paths;
    paths.reserve(nodes.size());
    for (const DiskNodePtr& node : nodes)
        paths.push_back(keys.addPath(node->path));
    std::vector<Entry> entries(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        entries[i] = {i, nodes[i]->bytes, {}, keys.view(paths[i], nodes[i]->path)};
    reorder(nodes, entries,
            [](const Entry& a, const Entry& b) { return a.bytes > b.bytes ? -1 : a.bytes < b.bytes; });
}

void sortByName(std::vector<DiskNodePtr>& nodes, const NameCollation::Collator& collator) {
    Keys keys;
    std::vector<Span> names;
    std::vector<Span> paths;
    names.reserve(nodes.size());
    paths.reserve(nodes.size());
    for (const DiskNodePtr& node : nodes) {
        names.push_back(keys.addNameKey(node->name, collator));
        paths.push_back(keys.addPath(node->path));
    }
    std::vector<Entry> entries(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        entries[i] = {i, 0, keys.view(names[i], nodes[i]->name), keys.view(paths[i], nodes[i]->path)};
    reorder(nodes, entries, [](const Entry& a, const Entry& b) { return a.name.compare(b.name); });
}

}  // namespace DiskNodeOrder
