#include "App/ExplorerSearchIndex.h"

#include <utility>

#include "Scanning/DiskNodeOrder.h"

std::shared_ptr<const ExplorerSearchIndex> ExplorerSearchIndex::make(const DiskNode& root, Key key) {
    std::shared_ptr<ExplorerSearchIndex> index(new ExplorerSearchIndex);
    index->nodes_ = DiskSearch::visibleNodes(root);
    index->key_ = std::move(key);
    index->prepareNames();
    return index;
}

std::shared_ptr<const ExplorerSearchIndex> ExplorerSearchIndex::makeOrdered(DiskNodePtr root, Key key) {
    std::shared_ptr<ExplorerSearchIndex> index(new ExplorerSearchIndex);
    index->nodes_ = DiskSearch::visibleNodes(*root);
    DiskNodeOrder::sortBySize(index->nodes_);
    index->root_ = std::move(root);
    index->key_ = std::move(key);
    index->ordered_ = true;
    index->prepareNames();
    return index;
}

void ExplorerSearchIndex::prepareNames() {
    names_.reserve(nodes_.size());
    for (const DiskNodePtr& node : nodes_)
        names_.add(node->name);
}

void ExplorerSearchIndex::filter(const DiskSearch::NameMatcher& matcher, std::vector<DiskNodePtr>& out) const {
    // Names prepared under other case rules (the locale changed since) are tested by their bytes.
    if (!matcher.sameCaseRules(names_)) {
        for (const DiskNodePtr& node : nodes_) {
            if (matcher.matches(node->name)) out.push_back(node);
        }
        return;
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (matcher.matches(names_, i)) out.push_back(nodes_[i]);
    }
}
