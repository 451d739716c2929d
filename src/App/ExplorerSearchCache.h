#pragma once
// The explorer search of the main window: the nodes below the displayed folder whose names
// contain the query, ignoring case and diacritics, largest first. The tree is flattened once per
// tree version (displayed folder's path and bytes, scan generation, map revision) and the flat
// list is filtered once per query, so typing never walks the tree and asking again with the same
// tree version and query costs only the key comparison. Candidates are the nodes a view maps
// (DiskSearch::visibleNodes): never the displayed folder itself, nothing of 0 bytes and nothing
// inside a summary node. Names are compared with DiskSearch's folding, so a match here is a name
// the highlighted-name view marks.
//
// Owned by the main window's root view for its lifetime. Main thread only; no lock.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/DiskNode.h"

class ExplorerSearchCache {
public:
    struct Key {
        std::string rootPath;
        int64_t rootBytes = 0;
        int64_t scanGeneration = 0;
        uint64_t mapRevision = 0;

        bool operator==(const Key&) const = default;
    };

    // The matches of `query` below `root`: larger bytes first, equal bytes by path in Unicode
    // order (canonically equivalent paths compare equal and keep their relative order). The
    // owner trims the search text and does not call for an empty one; a query that is empty or
    // only white space matches nothing. The cached query is compared exactly as given. The
    // reference stays valid until the next call or reset. Never fails.
    const std::vector<DiskNodePtr>& visibleMatches(const DiskNode& root, const QString& query,
                                                   int64_t scanGeneration, uint64_t mapRevision);

    // Back to the state of a new cache: no key, no nodes, no query, no matches.
    void reset();

    const std::optional<Key>& key() const { return key_; }
    const std::vector<DiskNodePtr>& visibleNodes() const { return visibleNodes_; }
    const std::optional<QString>& cachedQuery() const { return cachedQuery_; }
    const std::vector<DiskNodePtr>& matches() const { return matches_; }
    // How often the tree was flattened, and how often the flat list was filtered and sorted.
    int64_t treeWalkCount() const { return treeWalkCount_; }
    int64_t filterCount() const { return filterCount_; }

private:
    std::optional<Key> key_;
    std::vector<DiskNodePtr> visibleNodes_;
    std::optional<QString> cachedQuery_;
    std::vector<DiskNodePtr> matches_;
    int64_t treeWalkCount_ = 0;
    int64_t filterCount_ = 0;
};
