#pragma once
// A set of node identifiers (DiskNode::id(): the path, with "#summary" appended for a grouped
// remainder) that answers for a node without making the node's identifier. Made from a search's
// matches it shares them and looks up views of their paths, so taking in a search that matches
// most of a large tree copies no path; made from identifiers (tests, samples) it keeps its own
// copies. Immutable; copies share their contents. Any thread.

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Scanning/DiskNode.h"
#include "Scanning/SearchMatches.h"

class NodeIDSet {
public:
    NodeIDSet() = default;
    NodeIDSet(std::initializer_list<std::string> ids);
    explicit NodeIDSet(std::shared_ptr<const SearchMatches> matches);

    bool empty() const { return size() == 0; }
    size_t size() const;
    bool contains(const DiskNode& node) const;
    bool contains(std::string_view id) const;
    // Every identifier, as texts.
    std::set<std::string> ids() const;

private:
    struct Contents {
        std::shared_ptr<const SearchMatches> matches;           // what the views below look into
        std::vector<std::string> ownIDs;                        // or into these
        std::unordered_set<std::string_view> paths;             // identifiers of plain nodes
        std::unordered_set<std::string_view> summaryPaths;      // paths of grouped remainders
        size_t count = 0;
    };
    std::shared_ptr<const Contents> contents_;
};
