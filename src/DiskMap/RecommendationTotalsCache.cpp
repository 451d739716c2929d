#include "DiskMap/RecommendationTotalsCache.h"

#include "Cleanup/RecommendationFootprint.h"

const RecommendationTotalsCache::Totals RecommendationTotalsCache::Totals::empty{};

namespace {

void insertPaths(const Recommendation& recommendation, std::set<std::string>& into) {
    into.insert(recommendation.paths.begin(), recommendation.paths.end());
}

}  // namespace

const RecommendationTotalsCache::Totals& RecommendationTotalsCache::values(
    const ScanSnapshot* snapshot, const std::vector<Recommendation>& recommendations,
    const std::set<std::string>& selectedIDs, int64_t scanGeneration) {
    Key key{scanGeneration, std::nullopt, {}, selectedIDs};
    if (snapshot != nullptr) key.finishedAt = snapshot->finishedAt;
    key.recommendationIDs.reserve(recommendations.size());
    for (const Recommendation& recommendation : recommendations)
        key.recommendationIDs.push_back(recommendation.id);

    if (key_ == key) return totals_;
    key_ = std::move(key);
    ++recomputeCount_;
    if (snapshot == nullptr) {
        totals_ = Totals::empty;
        return totals_;
    }

    const RecommendationBuilder::PathSizes& sizes = snapshot->discoveredDirectories;
    std::set<std::string> safePaths;
    std::set<std::string> reviewPaths;
    Totals totals;
    for (const Recommendation& recommendation : recommendations) {
        const bool selected = selectedIDs.contains(recommendation.id);
        if (recommendation.kind == RecommendationKind::safe) {
            insertPaths(recommendation, safePaths);
            // One that no Trash can take is never part of a cleanup.
            if (selected && !recommendation.noTrash) {
                insertPaths(recommendation, totals.selectedSafePaths);
                ++totals.selectedSafeCount;
            }
        } else {
            insertPaths(recommendation, reviewPaths);
            if (selected) ++totals.selectedReviewCount;
        }
    }
    totals.safeBytes = RecommendationBuilder::footprint(safePaths, {}, sizes);
    totals.reviewBytes = RecommendationBuilder::footprint(reviewPaths, safePaths, sizes);
    totals.selectedSafeBytes = RecommendationBuilder::footprint(totals.selectedSafePaths, {}, sizes);
    totals_ = std::move(totals);
    return totals_;
}

void RecommendationTotalsCache::reset() {
    key_.reset();
    totals_ = Totals::empty;
}
