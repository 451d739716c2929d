#include "Map/OrbitMap/OrbitSearchFocus.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "Map/MapEmphasis.h"
#include "Platform/Paths.h"

namespace {

// The slices by path, and the summary slices, built once per computation. A search can match
// most of a large tree, so a path is attributed without copying it.
class SliceIndex {
public:
    SliceIndex(const DiskNode& root, const std::vector<OrbitItem>& items) {
        const std::string folder = root.isSummary ? Paths::deletingLastComponent(root.path) : root.path;
        prefix_ = Paths::prefixOf(folder);
        byPath_.reserve(items.size());
        for (const OrbitItem& item : items) {
            byPath_[item.node->path].push_back(&item);
            if (item.node->isSummary) summaries_.push_back(&item);
        }
    }

    const OrbitItem* itemFor(std::string_view path) const {
        if (path.starts_with(prefix_)) {
            const std::string_view below = path.substr(prefix_.size());
            const size_t component = below.find('/');
            if (!below.empty() && component != 0) {
                // The child's path is the start of this one.
                const std::string_view childPath = path.substr(0, prefix_.size() + std::min(component, below.size()));
                auto found = byPath_.find(childPath);
                if (found != byPath_.end()) {
                    for (const OrbitItem* item : found->second) {
                        // A plain slice of that very path holds it and everything below it.
                        if (!item->node->isSummary || item->node->isRelated(path)) return item;
                    }
                }
            }
        }
        for (const OrbitItem* item : summaries_) {
            if (item->node->isRelated(path)) return item;
        }
        return nullptr;
    }

private:
    std::string prefix_;
    // Keys view the paths of the items' nodes, which outlive the index.
    std::unordered_map<std::string_view, std::vector<const OrbitItem*>> byPath_;
    std::vector<const OrbitItem*> summaries_;
};

}  // namespace

OrbitSearchFocus OrbitSearchFocus::compute(const DiskNode& root, const QString& searchText,
                                           const std::vector<std::string_view>& matchingPaths,
                                           const std::optional<std::string>& focusedMatchPath,
                                           const std::vector<OrbitItem>& items) {
    OrbitSearchFocus focus;
    if (searchQuery(searchText).isEmpty()) return focus;
    focus.active = true;
    const SliceIndex index(root, items);
    // Counted by slice first: a search can match most of a large tree, and the slices are few.
    std::unordered_map<const OrbitItem*, int> counts;
    for (const std::string_view path : matchingPaths) {
        if (const OrbitItem* item = index.itemFor(path)) ++counts[item];
    }
    for (const auto& [item, count] : counts) {
        std::string id = item->id();
        focus.matchCounts[id] += count;
        focus.relatedIDs.insert(std::move(id));
    }
    if (focusedMatchPath) {
        if (const OrbitItem* item = index.itemFor(*focusedMatchPath)) focus.focusedIDs.insert(item->id());
    }
    return focus;
}

int OrbitSearchFocus::matchCount(const std::string& id) const {
    auto found = matchCounts.find(id);
    return found == matchCounts.end() ? 0 : found->second;
}

namespace OrbitListOrder {

std::vector<OrbitItem> listedItems(const std::vector<OrbitItem>& items, const OrbitSearchFocus& focus) {
    if (!focus.active) return items;
    std::vector<std::pair<int, const OrbitItem*>> ranked;
    ranked.reserve(items.size());
    for (const OrbitItem& item : items) {
        const std::string id = item.id();
        ranked.emplace_back(focus.isFocused(id) ? 2 : focus.isRelated(id) ? 1 : 0, &item);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second->start < b.second->start;
    });
    std::vector<OrbitItem> listed;
    listed.reserve(items.size());
    for (const auto& entry : ranked)
        listed.push_back(*entry.second);
    return listed;
}

}  // namespace OrbitListOrder
