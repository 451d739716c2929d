#include "Map/MapEmphasis.h"

#include <algorithm>

bool MapEmphasis::isInspected(const DiskNode& node) const {
    return hasOptionalNodeID(node, inspectedNodeID);
}

bool MapEmphasis::isSpotlit(const DiskNode& node) const {
    return !spotlightPaths.empty() && node.isRelated(spotlightPaths);
}

namespace MapEmphasisRules {

bool dimmedByFilters(const DiskNode& node, const MapEmphasis& emphasis) {
    if (emphasis.isSpotlit(node)) return false;
    if (emphasis.cleanupMode) return !node.isRelated(emphasis.safePaths);
    if (emphasis.selectedCategory) return node.category != *emphasis.selectedCategory;
    return false;
}

}  // namespace MapEmphasisRules

bool hasNodeID(const DiskNode& node, std::string_view id) {
    constexpr std::string_view kSummary = "#summary";
    if (!node.isSummary) return id == node.path;
    return id.size() == node.path.size() + kSummary.size() && id.substr(0, node.path.size()) == node.path &&
           id.substr(node.path.size()) == kSummary;
}

bool hasOptionalNodeID(const DiskNode& node, const std::optional<std::string>& id) {
    return id && hasNodeID(node, *id);
}

double shareOfView(int64_t bytes, int64_t rootBytes) {
    return std::min(static_cast<double>(bytes) / static_cast<double>(std::max<int64_t>(rootBytes, 1)), 1.0);
}

QString searchQuery(const QString& searchText) {
    return searchText.trimmed();
}
