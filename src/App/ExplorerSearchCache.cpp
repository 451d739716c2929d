#include "App/ExplorerSearchCache.h"

#include <utility>

#include "Scanning/DiskNodeOrder.h"
#include "Scanning/DiskSearch.h"

const std::vector<DiskNodePtr>& ExplorerSearchCache::visibleMatches(const DiskNode& root,
                                                                    const QString& query,
                                                                    int64_t scanGeneration,
                                                                    uint64_t mapRevision) {
    Key key{root.path, root.bytes, scanGeneration, mapRevision};
    if (key_ != key) {
        visibleNodes_ = DiskSearch::visibleNodes(root);
        ++treeWalkCount_;
        key_ = std::move(key);
        cachedQuery_.reset();
    }
    if (cachedQuery_ == query) return matches_;

    matches_.clear();
    const DiskSearch::NameMatcher matcher(query);
    for (const DiskNodePtr& node : visibleNodes_) {
        if (matcher.matches(node->name)) matches_.push_back(node);
    }
    DiskNodeOrder::sortBySize(matches_);
    cachedQuery_ = query;
    ++filterCount_;
    return matches_;
}

void ExplorerSearchCache::reset() {
    key_.reset();
    visibleNodes_.clear();
    cachedQuery_.reset();
    matches_.clear();
}
