#include "Scanning/NodeIDSet.h"

#include <utility>

namespace {

constexpr std::string_view kSummarySuffix = "#summary";

}  // namespace

NodeIDSet::NodeIDSet(std::initializer_list<std::string> ids) {
    auto contents = std::make_shared<Contents>();
    contents->ownIDs.assign(ids.begin(), ids.end());
    // An identifier with the suffix may name a grouped remainder or a plain node whose name ends
    // so: it is looked up either way.
    for (const std::string& id : contents->ownIDs) {
        const std::string_view view(id);
        if (contents->paths.insert(view).second) ++contents->count;
        if (view.ends_with(kSummarySuffix))
            contents->summaryPaths.insert(view.substr(0, view.size() - kSummarySuffix.size()));
    }
    contents_ = std::move(contents);
}

NodeIDSet::NodeIDSet(std::shared_ptr<const SearchMatches> matches) {
    if (!matches) return;
    auto contents = std::make_shared<Contents>();
    contents->paths.reserve(matches->size());
    for (size_t i = 0; i < matches->size(); ++i) {
        if ((matches->summary[i] ? contents->summaryPaths : contents->paths).insert(matches->paths[i]).second)
            ++contents->count;
    }
    contents->matches = std::move(matches);
    contents_ = std::move(contents);
}

size_t NodeIDSet::size() const {
    return contents_ ? contents_->count : 0;
}

bool NodeIDSet::contains(const DiskNode& node) const {
    if (!contents_) return false;
    return (node.isSummary ? contents_->summaryPaths : contents_->paths).count(node.path) != 0;
}

bool NodeIDSet::contains(std::string_view id) const {
    if (!contents_) return false;
    // A plain path may itself end in the suffix: both readings are tried.
    if (contents_->paths.count(id) != 0) return true;
    return id.ends_with(kSummarySuffix) &&
           contents_->summaryPaths.count(id.substr(0, id.size() - kSummarySuffix.size())) != 0;
}

std::set<std::string> NodeIDSet::ids() const {
    std::set<std::string> all;
    if (!contents_) return all;
    if (!contents_->ownIDs.empty()) return {contents_->ownIDs.begin(), contents_->ownIDs.end()};
    for (const std::string_view path : contents_->paths)
        all.emplace(path);
    for (const std::string_view path : contents_->summaryPaths)
        all.insert(std::string(path) + std::string(kSummarySuffix));
    return all;
}
