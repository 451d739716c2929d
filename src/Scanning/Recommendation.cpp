/*
 * Maps a kind to its label and back; both functions spell out the labels, so a wording change must
 * reach both.
 */
#include "Scanning/Recommendation.h"

std::string_view title(RecommendationKind kind) {
    return kind == RecommendationKind::safe ? "Safe to remove" : "Review first";
}

std::optional<RecommendationKind> recommendationKindFromTitle(std::string_view text) {
    if (text == "Safe to remove") return RecommendationKind::safe;
    if (text == "Review first") return RecommendationKind::review;
    return std::nullopt;
}
