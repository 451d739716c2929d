#include "Map/OrbitMap/OrbitSearchFocus.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "Map/MapEmphasis.h"
#include "Platform/Paths.h"

namespace {

// The slices by path, and the summary slices, built once per computation.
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

    const OrbitItem* itemFor(const std::string& path) const {
        if (path.size() >= prefix_.size() && path.compare(0, prefix_.size(), prefix_) == 0) {
            const std::string_view below = std::string_view(path).substr(prefix_.size());
            const std::string_view component = below.substr(0, below.find('/'));
            if (!component.empty()) {
                std::string childPath = prefix_;
                childPath += component;
                auto found = byPath_.find(childPath);
                if (found != byPath_.end()) {
                    for (const OrbitItem* item : found->second) {
                        if (item->node->isRelated(path)) return item;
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
    std::unordered_map<std::string, std::vector<const OrbitItem*>> byPath_;
    std::vector<const OrbitItem*> summaries_;
};

}  // namespace

OrbitSearchFocus OrbitSearchFocus::compute(const DiskNode& root, const QString& searchText,
                                           const std::vector<std::string>& matchingPaths,
                                           const std::optional<std::string>& focusedMatchPath,
                                           const std::vector<OrbitItem>& items) {
    OrbitSearchFocus focus;
    if (searchQuery(searchText).isEmpty()) return focus;
    focus.active = true;
    const SliceIndex index(root, items);
    // Counted by slice first: a search can match most of a large tree, and the slices are few.
    std::unordered_map<const OrbitItem*, int> counts;
    for (const std::string& path : matchingPaths) {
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
