#pragma once
// What the duplicate finder shows of its groups, decided without a widget: the filter bar (smart
// selection, clearing, the search field and the size menu), the notice of a filter that hides
// every group, and each group card: the order of its copies, its title and counts, every row's
// state (selected, locked because the file manager keeps it, or the last copy that must stay),
// which controls a running move disables, and the paging of long groups (8 rows, then 40 more a
// step). The card's height is arithmetic over these constants, so the list lays out thousands of
// cards without measuring text.
//
// The search text enters trimmed of white space and line breaks; a text of blanks only is no
// filter. Matching ignores case and accents exactly as the group filter does, so a listed group
// always has a matching copy to put first. Pure functions over values; any thread.

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UserFolders.h"
#include "Scanning/PlatformWords.h"
#include "Tools/Duplicates/DuplicateScanResult.h"

namespace DuplicateGroupRules {

// --- Filter bar
inline constexpr const char* kSmartSelectAll = "Smart select all";
inline constexpr const char* kSmartSelectShown = "Smart select shown";
inline constexpr const char* kSmartSelectAllHelp =
    "Select eligible extra copies across every group. Tavrik keeps at least one copy.";
inline constexpr const char* kSmartSelectShownHelp =
    "Select eligible extra copies in shown groups. Existing selections outside the filter stay selected.";
inline constexpr const char* kClearSelection = "Clear selection";
inline constexpr const char* kSearchPlaceholder = "Find a file or folder";
inline constexpr const char* kSearchHelp =
    "Find groups by any copy\u2019s name or path. Each matching group shows all its copies.";
inline constexpr const char* kSearchButtonHelp = "Search duplicate files (Ctrl+F)";
inline constexpr const char* kSearchButtonLabel = "Focus duplicate search";
inline constexpr const char* kSearchFieldLabel = "Search duplicate files and folders";
inline constexpr const char* kClearSearchLabel = "Clear duplicate search";
inline constexpr const char* kSizeMenuHelp = "Show groups by logical extra copy size";
inline constexpr const char* kShowAllSizes = "Show all sizes";

// The size menu's items, in order: the minimum and the item's title.
struct SizeChoice {
    int64_t minimumExtraBytes;
    const char* title;
};
inline constexpr std::array<SizeChoice, 4> kSizeChoices = {{{0, "All sizes"},
                                                            {10'000'000, "10 MB+ extra"},
                                                            {100'000'000, "100 MB+ extra"},
                                                            {1'000'000'000, "1 GB+ extra"}}};

// The search text as the filter and the highlights take it.
QString query(const QString& searchText);
QString smartSelectTitle(bool hasActiveFilter);
QString smartSelectHelp(bool hasActiveFilter);
// Smart selection and clearing wait for a move to end; clearing needs something selected.
bool smartSelectEnabled(bool isMoving);
bool clearSelectionEnabled(size_t selectedCount, bool isMoving);
// The clear button follows the text as typed: blanks alone show it.
bool showsClearSearch(const QString& searchText);

struct NoMatchNotice {
    QString title;
    QString description;
    bool showAllSizes = false;  // offer to drop the minimum (the search text stays)
    bool operator==(const NoMatchNotice&) const = default;
};
NoMatchNotice noMatchNotice(const QString& searchText, int64_t minimumExtraBytes);
inline constexpr const char* kNoMatchSymbol = "line.3.horizontal.decrease.circle";

// --- Group card
inline constexpr int kDefaultRows = 8;
inline constexpr int kPageStep = 40;

inline constexpr const char* kMatchingFiles = "Matching files";
inline constexpr const char* kGroupMenuHelp = "Select or clear copies in this matching group";
inline constexpr const char* kSmartSelectExtras = "Smart select extra copies";
inline constexpr const char* kClearGroup = "Clear this group\u2019s selection";
inline constexpr const char* kKeepThisCopyMenu = "Keep this copy, select other eligible copies";
inline constexpr std::string_view kShowInFileManager = PlatformWords::kShowInFileManager;
inline constexpr const char* kShowMoreHelp = "Show more verified copies in this group";
inline constexpr const char* kShowFewer = "Show fewer";
inline constexpr const char* kMovingReason = "Copies are being moved to the Trash";
// The list of cards, as assistive technology names it.
inline constexpr const char* kGroupListName = "Matching groups";

// The copies matching the query first, then the others, each part in stored order; the stored
// order for an empty query.
std::vector<const DuplicateFile*> filesForDisplay(const DuplicateGroup& group, const QString& query);
// The first listed copy's file name, or "Matching files" for a group without copies.
QString cardTitle(const std::vector<const DuplicateFile*>& display);
int64_t selectedCount(const DuplicateGroup& group, const std::set<std::string>& selected);
// "2 selected".
QString selectedText(int64_t count);
// "3 copies · 2 MB each".
QString copiesText(size_t copies, int64_t bytesPerFile);
// The group menu and the keep item wait for a move to end; "Clear this group’s selection" is
// offered only with a copy of the group selected.
bool groupMenuEnabled(bool isMoving);
bool keepItemEnabled(bool isMoving);
bool offersClearGroup(int64_t selectedInGroup);

enum class Tone { ink, secondary, accent, reclaim };

struct RowState {
    bool selected = false;
    std::optional<std::string_view> finderOnlyReason;
    bool keepOne = false;        // selecting it would leave the group without a copy
    bool toggleEnabled = false;  // never while a move runs
    QString symbol;
    Tone symbolTone = Tone::accent;
    QString badge;  // empty: none
    Tone badgeTone = Tone::secondary;
    QString toolTip;
    // Why the toggle takes no click now (the copy stays in the file manager, is the last one, or
    // a move runs); empty while it does.
    QString disabledReason = {};
    bool operator==(const RowState&) const = default;
};
// One copy's row. `scope` is the result's (none without a result: every copy is eligible) and
// `folders` the user's the model judges copies by; `selectedInGroup` counts the group's selected
// copies, shown or not.
RowState rowState(const DuplicateFile& file, const DuplicateGroup& group, const std::set<std::string>& selected,
                  int64_t selectedInGroup, const std::optional<std::string>& scope, const UserFolders& folders,
                  bool isMoving);

// --- Paging
struct Paging {
    int shown = 0;
    int hidden = 0;
    int showMore = 0;        // the "Show N more" button's N; 0: no button
    bool showFewer = false;  // from 9 rows on
    QString hiddenText;      // "2 more copies", "1 more copy"; empty with nothing hidden
    bool hasFooter() const { return showMore > 0 || showFewer; }
    bool operator==(const Paging&) const = default;
};
// The card's row limit: the group's entry, else 8.
int rowLimit(const std::map<std::string, int>& visibleFileCounts, const std::string& groupID);
Paging paging(size_t copies, int rowLimit);
// The limit after "Show N more": 40 more than shown, at most every copy.
int rowLimitAfterShowMore(const Paging& paging, size_t copies);

// --- Card geometry (logical pixels)
inline constexpr double kCardPadding = 13;
inline constexpr double kHeaderHeight = 20;
inline constexpr double kHeaderGap = 9;
inline constexpr double kRowHeight = 45;
inline constexpr double kFooterGap = 9;
inline constexpr double kFooterHeight = 18;
inline constexpr double kCardSpacing = 10;
inline constexpr double kListBottomPadding = 4;

double cardHeight(const Paging& paging);

}  // namespace DuplicateGroupRules
