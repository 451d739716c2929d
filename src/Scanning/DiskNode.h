#pragma once
// One measured file or folder. Nodes are immutable once built and share their subtrees:
// children are held as shared pointers to const nodes, so a partial tree or a rebuilt tree
// reuses the unchanged subtrees without copying them. Safe to read from any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Scanning/DiskCategory.h"
#include "Scanning/PathSet.h"

struct DiskNode;
using DiskNodePtr = std::shared_ptr<const DiskNode>;

struct DiskNode {
    std::string path;  // summary: the folder's path + "/__other" ("/" gives "/__other")
    std::string name;  // last path component, the whole path when that is empty; "Other" for a summary
    int64_t bytes = 0;  // allocated bytes of the item and everything measured below it
    DiskCategory category = DiskCategory::files;
    std::vector<DiskNodePtr> children;
    bool isDirectory = false;
    bool isSummary = false;
    bool isPartial = false;
    PathSet excludedPaths;  // summary only: mapped siblings and left-out paths

    // The path, or path + "#summary" for a summary node.
    std::string id() const;

    // True when `path` is on the same branch as this node: an ancestor, the node itself or
    // inside it. For a summary, "inside" means inside its folder but not inside an excluded path.
    bool isRelated(std::string_view path) const;
    // True when any member is related; false for an empty set.
    bool isRelated(const std::set<std::string>& paths) const;

    // Bytes per category over the subtree, each node counting only its own bytes
    // (bytes minus its children's, never below 0). A category that occurs has an entry.
    std::map<DiskCategory, int64_t> categoryTotals() const;
};

// Builds a shared, immutable node.
inline DiskNodePtr makeNode(DiskNode node) { return std::make_shared<const DiskNode>(std::move(node)); }
