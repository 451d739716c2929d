#pragma once
// The orbit map's view of a search: which slices hold at least one match below the shown folder,
// which slice holds the match the main window focuses, and how many matches each slice holds.
// The ring's emphasis, the slice labels and the side list all read one value computed per pass,
// and the side list's order puts the focused slice first, then the slices holding matches, then
// the rest, each group in ring order.
//
// Pure functions over values; any thread.

#include <QString>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Map/OrbitMap/OrbitGeometry.h"

struct OrbitSearchFocus {
    // The trimmed search text is not empty. When false everything below is empty.
    bool active = false;
    // Identifiers of the slices holding at least one matching path.
    std::unordered_set<std::string> relatedIDs;
    // Empty, or the identifier of the slice holding the focused match.
    std::unordered_set<std::string> focusedIDs;
    // Per slice identifier, how many matching paths fall into the slice (each at least 1).
    std::unordered_map<std::string, int> matchCounts;

    // `root` is the shown folder and `items` its slices; `matchingPaths` are the paths of the
    // search matches below it. Each path is attributed by its first component below the folder
    // (the folder holding a summary when `root` is one) to the slice of that child; a path whose
    // child has no slice of its own goes to the first summary slice that relates to it, unless it
    // lies at or under one of the summary's excluded paths. A path that falls into no slice is
    // ignored; so is a focused path that falls into none. One hash lookup per path plus one
    // relation test, and one test per summary slice only for the paths that need the fallback.
    static OrbitSearchFocus compute(const DiskNode& root, const QString& searchText,
                                    const std::vector<std::string_view>& matchingPaths,
                                    const std::optional<std::string>& focusedMatchPath,
                                    const std::vector<OrbitItem>& items);

    bool isRelated(const std::string& id) const { return relatedIDs.count(id) != 0; }
    bool isFocused(const std::string& id) const { return focusedIDs.count(id) != 0; }
    // 0 when the slice holds no match.
    int matchCount(const std::string& id) const;
};

namespace OrbitListOrder {

// The side list's order: ring order while the focus is inactive; otherwise the focused slice,
// then the slices holding matches, then the rest, each group in ring order.
std::vector<OrbitItem> listedItems(const std::vector<OrbitItem>& items, const OrbitSearchFocus& focus);

}  // namespace OrbitListOrder
