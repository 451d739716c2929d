/*
 * Works out, from a group, the selection, the search text and whether a move runs, the texts,
 * flags and heights that the filter bar and the cards show; nothing is kept between calls. For a
 * card the results build on one another: `filesForDisplay` orders the copies and `cardTitle` names
 * the first of them, `selectedCount` supplies the count that `rowState` judges the last copy by,
 * and `rowLimit` feeds `paging`, which both `cardHeight` and `rowLimitAfterShowMore` take.
 */
#include "ToolWindows/Duplicates/DuplicateGroupRules.h"

#include <algorithm>

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/DiskSearch.h"
#include "Scanning/SizeText.h"
#include "Tools/Duplicates/DuplicateSelection.h"

namespace DuplicateGroupRules {

namespace {

QString digits(int64_t count) {
    return QString::number(count);
}

// A minimum of 10'000'000 finds "10 MB+ extra" and is cut to "10 MB+". Zero, or a minimum that is
// not in the menu, falls through to "All sizes".
QString sizeTitle(int64_t minimumExtraBytes) {
    for (const SizeChoice& choice : kSizeChoices) {
        if (choice.minimumExtraBytes == minimumExtraBytes && minimumExtraBytes > 0) {
            // "10 MB+ extra" names the minimum "10 MB+".
            QString title = QString::fromUtf8(choice.title);
            return title.left(title.indexOf(QStringLiteral(" extra")));
        }
    }
    return QString::fromUtf8(kSizeChoices[0].title);
}

}  // namespace

// --- Filter bar

QString query(const QString& searchText) {
    return searchText.trimmed();
}

QString smartSelectTitle(bool hasActiveFilter) {
    return QString::fromUtf8(hasActiveFilter ? kSmartSelectShown : kSmartSelectAll);
}

QString smartSelectHelp(bool hasActiveFilter) {
    return QString::fromUtf8(hasActiveFilter ? kSmartSelectShownHelp : kSmartSelectAllHelp);
}

bool smartSelectEnabled(bool isMoving) {
    return !isMoving;
}

bool clearSelectionEnabled(size_t selectedCount, bool isMoving) {
    return selectedCount > 0 && !isMoving;
}

bool showsClearSearch(const QString& searchText) {
    return !searchText.isEmpty();
}

// The search decides the words when both filters are set, yet the size button depends on the
// minimum alone: a search at 10'000'000 says "No matching groups" and still offers all sizes. A
// search of blanks counts as none.
NoMatchNotice noMatchNotice(const QString& searchText, int64_t minimumExtraBytes) {
    NoMatchNotice notice;
    const bool searching = !query(searchText).isEmpty();
    notice.title = searching ? QStringLiteral("No matching groups") : QStringLiteral("No groups at this size");
    notice.description = searching ? QStringLiteral("Try another name or show all sizes.")
                                   : QStringLiteral("No groups have ") + sizeTitle(minimumExtraBytes) +
                                         QStringLiteral(" in extra copies. Choose a smaller size.");
    notice.showAllSizes = minimumExtraBytes > 0;
    return notice;
}

// --- Group card

std::vector<const DuplicateFile*> filesForDisplay(const DuplicateGroup& group, const QString& query) {
    // The pointers lead into `group.files`, so they hold only while the group lives and its files
    // are not changed.
    std::vector<const DuplicateFile*> files;
    files.reserve(group.files.size());
    for (const DuplicateFile& file : group.files) files.push_back(&file);
    const DiskSearch::FoldedQuery folded = DiskSearch::FoldedQuery::of(query);
    if (folded.isEmpty()) return files;
    // The whole path is matched, folders included. With copies A, B, C of which only C matches,
    // the order becomes C, A, B; a plain partition could also swap A and B.
    std::stable_partition(files.begin(), files.end(), [&](const DuplicateFile* file) {
        return DiskSearch::FoldedText::of(DisplayText::fromBytes(file->path)).contains(folded);
    });
    return files;
}

QString cardTitle(const std::vector<const DuplicateFile*>& display) {
    if (display.empty()) return QString::fromUtf8(kMatchingFiles);
    return DisplayText::fromBytes(Paths::lastComponent(display.front()->path));
}

// Counts over all the group's copies, so selected copies beyond the row limit count too.
int64_t selectedCount(const DuplicateGroup& group, const std::set<std::string>& selected) {
    if (selected.empty()) return 0;
    return std::count_if(group.files.begin(), group.files.end(),
                         [&](const DuplicateFile& file) { return selected.contains(file.path); });
}

QString selectedText(int64_t count) {
    return digits(count) + QStringLiteral(" selected");
}

QString copiesText(size_t copies, int64_t bytesPerFile) {
    return digits(static_cast<int64_t>(copies)) + QStringLiteral(" copies \u00B7 ") +
           QString::fromStdString(SizeText::string(bytesPerFile, false)) + QStringLiteral(" each");
}

bool groupMenuEnabled(bool isMoving) {
    return !isMoving;
}

bool keepItemEnabled(bool isMoving) {
    return !isMoving;
}

bool offersClearGroup(int64_t selectedInGroup) {
    return selectedInGroup > 0;
}

RowState rowState(const DuplicateFile& file, const DuplicateGroup& group, const std::set<std::string>& selected,
                  int64_t selectedInGroup, const std::optional<std::string>& scope, const UserFolders& folders,
                  bool isMoving) {
    RowState row;
    row.selected = selected.contains(file.path);
    if (scope) row.finderOnlyReason = DuplicateSelection::finderOnlyReason(file, *scope, folders);
    const bool eligible = !row.finderOnlyReason;
    // True for the one copy left over: of 3 copies with 2 selected, the third gives 2 >= 2, while
    // with 1 selected 1 >= 2 fails. The size is made signed before 1 is taken off, so it cannot
    // wrap.
    row.keepOne = !row.selected && selectedInGroup >= static_cast<int64_t>(group.files.size()) - 1;
    row.toggleEnabled = eligible && !row.keepOne && !isMoving;
    // Selection comes before eligibility, so a selected copy shows the tick even when it also
    // carries the file manager badge below.
    if (row.selected) {
        row.symbol = QStringLiteral("checkmark.circle.fill");
        row.symbolTone = Tone::reclaim;
    } else if (eligible) {
        row.symbol = QStringLiteral("circle");
        row.symbolTone = Tone::accent;
    } else {
        row.symbol = QStringLiteral("lock.circle");
        row.symbolTone = Tone::secondary;
    }
    if (!eligible) {
        row.badge = PlatformWords::text(PlatformWords::kFileManagerOnly);
        row.badgeTone = Tone::secondary;
    } else if (row.keepOne) {
        row.badge = QStringLiteral("Keep one");
        row.badgeTone = Tone::accent;
    }
    // The file manager's reason wins over "keep one", in the same order as the badge. It is a
    // string view, so its length is passed instead of relying on a closing zero.
    if (row.finderOnlyReason) {
        row.toolTip = QString::fromUtf8(row.finderOnlyReason->data(), static_cast<qsizetype>(row.finderOnlyReason->size()));
    } else if (row.keepOne) {
        row.toolTip = QStringLiteral("At least one matching copy must remain");
    } else if (row.selected) {
        row.toolTip = QStringLiteral("Keep this copy");
    } else {
        row.toolTip = QStringLiteral("Select this copy for Trash");
    }
    // A reason that lies in the copy itself is told before the running move, which will pass.
    if (!eligible || row.keepOne) {
        row.disabledReason = row.toolTip;
    } else if (isMoving) {
        row.disabledReason = QString::fromUtf8(kMovingReason);
    }
    return row;
}

// --- Paging

int rowLimit(const std::map<std::string, int>& visibleFileCounts, const std::string& groupID) {
    const auto found = visibleFileCounts.find(groupID);
    return found == visibleFileCounts.end() ? kDefaultRows : found->second;
}

// Sixty copies at a limit of 8 give 8 shown, 52 hidden and a "show more" step of 40. At a limit of
// 48 they give 12 hidden, a step of 12 and the "show fewer" button.
Paging paging(size_t copies, int rowLimit) {
    // Capped before the cast, so a huge count cannot turn negative.
    const int count = static_cast<int>(std::min<size_t>(copies, static_cast<size_t>(INT32_MAX)));
    Paging paging;
    // `rowLimit` hands on stored limits unchecked; here one below zero or beyond the copies is
    // brought into range.
    paging.shown = std::clamp(rowLimit, 0, count);
    paging.hidden = count - paging.shown;
    paging.showMore = std::min(paging.hidden, kPageStep);
    paging.showFewer = paging.shown > kDefaultRows;
    if (paging.hidden > 0)
        paging.hiddenText = digits(paging.hidden) + QStringLiteral(" more ") +
                            (paging.hidden == 1 ? QStringLiteral("copy") : QStringLiteral("copies"));
    return paging;
}

// Adds in 64 bits so that the sum cannot overflow: from 48 shown of 60, 88 is cut to 60.
int rowLimitAfterShowMore(const Paging& paging, size_t copies) {
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(paging.shown) + kPageStep,
                                              static_cast<int64_t>(copies)));
}

// Eight rows take 26 + 20 + 9 + 360 = 415; a footer adds 27 for 442. The painted card has to
// follow the same sums, or rows and clicks drift apart.
double cardHeight(const Paging& paging) {
    double height = 2 * kCardPadding + kHeaderHeight + kHeaderGap + paging.shown * kRowHeight;
    if (paging.hasFooter()) height += kFooterGap + kFooterHeight;
    return height;
}

}  // namespace DuplicateGroupRules
