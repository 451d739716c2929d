#include "ToolWindows/DevCleanup/DevCleanupVisibleCache.h"

#include <array>

const DevCleanupVisibleCache::Value& DevCleanupVisibleCache::visible(
    const std::shared_ptr<const DevCleanupResult>& result, const QString& query) {
    if (!result) {
        key_.reset();
        result_.reset();
        names_.reset();
        cached_ = Value{};
        return cached_;
    }
    Key key{result->revision, query};
    if (key_ == key) return cached_;

    // The paths are made ready for searching the first time a result is seen, so that the
    // keystrokes that follow only compare.
    const DiskSearch::NameMatcher matcher(query);
    if (!names_ || namesRevision_ != result->revision || !matcher.sameCaseRules(*names_)) {
        names_.emplace();
        names_->reserve(result->items.size());
        for (const DevCleanupItem& item : result->items)
            names_->add(item.path);
        namesRevision_ = result->revision;
    }

    Value value;
    if (query.isEmpty()) {
        value.items.reserve(result->items.size());
        for (const DevCleanupItem& item : result->items)
            value.items.push_back(&item);
    } else {
        // Five titles: each is tested once, not once per folder.
        std::array<bool, kAllDevCleanupKinds.size()> titleMatches{};
        for (DevCleanupKind kind : kAllDevCleanupKinds)
            titleMatches[static_cast<size_t>(kind)] = matcher.matches(title(kind));
        for (size_t index = 0; index < result->items.size(); ++index) {
            const DevCleanupItem& item = result->items[index];
            if (titleMatches[static_cast<size_t>(item.kind)] || matcher.matches(*names_, index))
                value.items.push_back(&item);
        }
    }
    value.allPaths.reserve(value.items.size());
    value.eligiblePaths.reserve(value.items.size());
    for (const DevCleanupItem* item : value.items) {
        value.itemsByKind[item->kind].push_back(item);
        value.allPaths.insert(item->path);
        int64_t& bytes = value.bytesByKind[item->kind];
        if (__builtin_add_overflow(bytes, item->bytes, &bytes)) bytes = INT64_MAX;
        if (item->isMovable()) {
            value.eligiblePaths.insert(item->path);
            value.eligibleByKind[item->kind].insert(item->path);
        }
    }

    ++computeCount_;
    result_ = result;
    cached_ = std::move(value);
    key_ = std::move(key);
    return cached_;
}
