#pragma once
// A cleanup suggestion built from a finished snapshot. Never saved: the list is built again
// after every scan and every restore.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Trash.h"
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
    // Why the Trash can take none of the folders of a cleanup that moves folders to the Trash (no
    // disk with a Trash this user can use, or mount points): listed, never selected for cleanup.
    TrashRefusal noTrash{};
    // Each folder of such a cleanup that the Trash cannot take, with why: the confirmation says
    // so beside it, and the cleanup leaves it where it is without trying it.
    std::map<std::string, TrashRefusal> refusedFolders{};
};
