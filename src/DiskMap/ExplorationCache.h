#pragma once
// The measured contents of explored grouped items, kept for the map on screen: at most 64
// entries, the least recently used one dropped first. An entry is good only for the
// scan-session generation it was measured in. Owned by the disk map model; main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/DiskNode.h"

// A grouped node: a folder by its path, an "Other" summary by its path and the shown siblings
// it leaves out.
struct ExplorationKey {
    std::string path;
    bool isSummary = false;
    PathSet excludedPaths;
    auto operator<=>(const ExplorationKey&) const = default;
    bool operator==(const ExplorationKey&) const = default;

    static ExplorationKey of(const DiskNode& node) { return {node.path, node.isSummary, node.excludedPaths}; }
};

struct CachedExploration {
    DiskNodePtr node;
    std::optional<uint64_t> generation;  // scan-session generation it was measured in
};

class ExplorationCache {
public:
    static constexpr size_t kCapacity = 64;

    // The node measured for `key` when it was measured in `generation`; it becomes the most
    // recently used. An entry of another generation is dropped. None when there is no good entry.
    DiskNodePtr find(const ExplorationKey& key, std::optional<uint64_t> generation);
    // Keeps `node` as the most recently used entry, replacing any for `key`; drops the least
    // recently used entries beyond the capacity.
    void remember(const ExplorationKey& key, DiskNodePtr node, std::optional<uint64_t> generation);
    void clear();

    size_t size() const { return entries_.size(); }
    // The keys, least recently used first.
    const std::vector<ExplorationKey>& order() const { return order_; }

private:
    std::map<ExplorationKey, CachedExploration> entries_;
    std::vector<ExplorationKey> order_;
};
