#pragma once
// The matches of one explorer search as the map views take them: the nodes in listing order,
// and beside them each match's path and whether it is a grouped remainder, kept in arrays of
// their own so that a view going through tens of thousands of matches reads them in sequence
// instead of visiting every node. The paths view memory that `owner` keeps alive (the search
// index's copy of the paths, or the nodes themselves). Immutable once made; shared between the
// views by std::shared_ptr. Any thread.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Scanning/DiskNode.h"

struct SearchMatches {
    std::vector<DiskNodePtr> nodes;
    std::vector<std::string_view> paths;  // nodes[i]->path
    std::vector<uint8_t> summary;         // nodes[i]->isSummary
    std::shared_ptr<const void> owner;

    size_t size() const { return nodes.size(); }
    bool empty() const { return nodes.empty(); }
    void clear() {
        nodes.clear();
        paths.clear();
        summary.clear();
        owner.reset();
    }
};
