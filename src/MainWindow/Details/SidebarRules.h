#pragma once
// The plain rules of the recommendations sidebar's two kinds of group: a recommendation group
// (one kind of recommendation with check boxes bound to the shared selection) and the largest
// files group. Pure functions over values, any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Scanning/Recommendation.h"


namespace SidebarRules {

// --- Recommendation group

// Rows of `items` whose id is in `selectedIDs`; ids of other groups or of no item do not count.
int selectedCount(const std::vector<Recommendation>& items, const std::set<std::string>& selectedIDs);
// The header ring's arc: selected ÷ items, 0 for an empty group.
double ringFraction(int selected, int itemCount);
// "3/7 selected".
std::string selectionCountText(int selected, int itemCount);
// The row's tint: stronger when selected, a little stronger again under the pointer.
double rowBackgroundOpacity(bool selected, bool hovered);
// "<title>, <size>, 2 of 5 selected".
std::string groupAccessibilityLabel(const std::string& title, int64_t bytes, int selected, int itemCount);
// "Select <title> for cleanup commands" / "… for review notes".
std::string checkboxAccessibilityLabel(const std::string& title, RecommendationKind kind);
// The row's second line: why it cannot be selected when no Trash can take its folders, else
// its subtitle.
std::string rowSubtitle(const Recommendation& item);
// "Shows locations and the suggested cleanup command" / "… review command".
std::string inspectAccessibilityHint(RecommendationKind kind);

// --- Largest files group

// The greatest size of the list, at least 1 (also for an empty list).
int64_t largestSize(const std::vector<int64_t>& sizes);
// bytes ÷ largest, capped at 1 (and never below 0).
double sizeShare(int64_t bytes, int64_t largest);
// The symbol of a file's kind, from the lower-cased last extension of its path.
std::string fileKindSymbol(const std::string& path);
// "Largest files so far" while the list comes from a running scan, else "Largest files".
std::string largeFilesTitle(bool isPartial);
// "Largest files, 4 files, collapse" (never "so far").
std::string largeFilesAccessibilityLabel(int fileCount, bool isExpanded);

// --- Row hover, shared by both groups

// The row hover of a group: which row id the pointer rests on, and what the group reports to
// its owner when that changes. A group that collapses or loses the hovered row reports the end
// of that hover exactly once.
class RowHover {
public:
    const std::optional<std::string>& hovered() const { return hovered_; }
    void enter(const std::string& id) { hovered_ = id; }
    // Always empties the hover (a leave of any row).
    void leave() { hovered_.reset(); }
    // When the group collapses: the hovered id if it names one of `ids` (that row's hover ends
    // and the hover is emptied); none otherwise, and then the hover keeps its value.
    std::optional<std::string> collapse(const std::vector<std::string>& ids);
    // When rows go away: the hovered id if it is no longer among `remainingIds` (that row's
    // hover ends and the hover is emptied); none otherwise.
    std::optional<std::string> rowsChanged(const std::vector<std::string>& remainingIds);

private:
    std::optional<std::string> hovered_;
};

}  // namespace SidebarRules
