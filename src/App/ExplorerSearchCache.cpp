#include "App/ExplorerSearchCache.h"

#include <utility>

#include "Scanning/DiskNodeOrder.h"
#include "Scanning/DiskSearch.h"

const std::vector<DiskNodePtr>& ExplorerSearchCache::visibleMatches(
    const DiskNode& root, const QString& query, int64_t scanGeneration, uint64_t mapRevision,
    const std::shared_ptr<const ExplorerSearchIndex>& prepared) {
    Key key{root.path, root.bytes, scanGeneration, mapRevision};
    const bool usePrepared = prepared && prepared->isPreparedFor(root, key);
    if (key_ != key) {
        if (usePrepared) {
            index_ = prepared;
        } else {
            index_ = ExplorerSearchIndex::make(root, key);
            ++treeWalkCount_;
        }
        key_ = std::move(key);
        cachedQuery_.reset();
    }
    if (cachedQuery_ == query) return matches();

    // A prepared index that came after this one was made lists the same nodes, already in order.
    if (usePrepared) index_ = prepared;
    // The last list is reused unless someone still holds it.
    if (matches_ && matches_.use_count() == 1) {
        matches_->clear();
    } else {
        matches_ = std::make_shared<std::vector<DiskNodePtr>>();
    }
    index_->filter(DiskSearch::NameMatcher(query), *matches_);
    if (!index_->isOrdered()) DiskNodeOrder::sortBySize(*matches_);
    cachedQuery_ = query;
    ++filterCount_;
    return *matches_;
}

namespace {

const std::shared_ptr<const std::vector<DiskNodePtr>>& noMatches() {
    static const auto none = std::make_shared<const std::vector<DiskNodePtr>>();
    return none;
}

}  // namespace

const std::vector<DiskNodePtr>& ExplorerSearchCache::matches() const {
    return matches_ ? *matches_ : *noMatches();
}

std::shared_ptr<const std::vector<DiskNodePtr>> ExplorerSearchCache::sharedMatches() const {
    if (matches_) return matches_;
    return noMatches();
}

const std::vector<DiskNodePtr>& ExplorerSearchCache::visibleNodes() const {
    static const std::vector<DiskNodePtr> kNone;
    return index_ ? index_->nodes() : kNone;
}

void ExplorerSearchCache::reset() {
    key_.reset();
    index_.reset();
    cachedQuery_.reset();
    matches_.reset();
}
