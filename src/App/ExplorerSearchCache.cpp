#include "App/ExplorerSearchCache.h"

#include <QByteArrayView>

#include <algorithm>
#include <utility>

#include "Scanning/DiskSearch.h"

namespace {

// The form in which paths are ordered: the NFC form of a UTF-8 path, so canonically equivalent
// spellings compare equal and order by code point (UTF-8 byte order is code-point order). A path
// that is not valid UTF-8 orders by its bytes.
std::string orderingForm(const std::string& path) {
    const bool ascii = std::all_of(path.begin(), path.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii) return path;
    const QByteArrayView bytes(path.data(), static_cast<qsizetype>(path.size()));
    if (!bytes.isValidUtf8()) return path;
    return QString::fromUtf8(bytes).normalized(QString::NormalizationForm_C).toStdString();
}

}  // namespace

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

    std::vector<std::pair<std::string, DiskNodePtr>> found;
    for (const DiskNodePtr& node : visibleNodes_) {
        if (!DiskSearch::matchRanges(node->name, query).empty())
            found.emplace_back(orderingForm(node->path), node);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second->bytes != b.second->bytes) return a.second->bytes > b.second->bytes;
        return a.first < b.first;
    });
    matches_.clear();
    matches_.reserve(found.size());
    for (auto& entry : found)
        matches_.push_back(std::move(entry.second));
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
