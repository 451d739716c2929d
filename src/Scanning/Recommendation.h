#pragma once
// A cleanup suggestion built from a finished snapshot. Never saved: the list is built again
// after every scan and every restore.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Scanning/ScanFolderIdentity.h"

enum class RecommendationKind { safe, review };

// "Safe to remove" / "Review first".
std::string_view title(RecommendationKind kind);
std::optional<RecommendationKind> recommendationKindFromTitle(std::string_view title);

struct Recommendation {
    std::string id;  // one of the fixed ids ("npm", "next", "modules", …), at most once per list
    std::string title;
    std::string subtitle;
    int64_t bytes = 0;
    RecommendationKind kind = RecommendationKind::review;
    std::vector<std::string> paths;
    std::string command;
    // Identity of each covered folder when the recommendation was built; empty for review items.
    std::map<std::string, ScanFolderIdentity> folderIdentities;
    // A cleanup that moves folders to the Trash, none of whose folders lie on a disk with a Trash
    // this user can use: listed, never selected for cleanup.
    bool noTrash = false;
};
