/*
 * Turns the state of a folder search and of a move to the Trash into what the window shows: which
 * area fills it, which texts appear and which controls are enabled. The free functions keep no
 * state and work only from their arguments, where a null result means that no search has produced
 * one. Rules that would change the selection or start a move share one test for a busy window, so
 * they lock and unlock together. Paging alone remembers something between calls, the row limit of
 * each card, and it has to be told of a new result before its limits are read.
 */
#include "ToolWindows/DevCleanup/DevCleanupViewRules.h"

#include <algorithm>

#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Scanning/SizeText.h"
#include "Support/CrashReportSheetRules.h"

namespace DevCleanupViewRules {

namespace {

// Digits without separators, whatever the locale: 12345 gives "12345", where grouped() gives
// "12,345" in US English.
std::string plain(int64_t number) {
    return std::to_string(number);
}

std::string grouped(int64_t number, const QLocale& locale) {
    return locale.toString(static_cast<qlonglong>(number)).toStdString();
}

// A pending rescan counts as busy although nothing is running: the list no longer matches the disk
// after a move, so nothing may be selected or moved from it.
bool busy(const Activity& activity) {
    return activity.isScanning || activity.isMoving || activity.needsRescanAfterMove;
}

}  // namespace

// --- What fills the window

MainArea mainArea(const DevCleanupResult* result, size_t visibleItems, bool isScanning) {
    // Found items win over a running scan, so a list that is still held stays on screen. A result
    // without items falls through to the scanning or empty area.
    if (result && !result->items.empty()) return visibleItems == 0 ? MainArea::noMatches : MainArea::groups;
    if (isScanning) return MainArea::scanning;
    return MainArea::empty;
}

EmptyState emptyState(bool wasStopped, const std::optional<std::string>& scanError, bool needsRescanAfterMove,
                      const DevCleanupResult* result) {
    // The first match wins, so the order is the priority: a stopped scan hides an error, and both
    // hide the state of the result.
    if (wasStopped) return {"Scan stopped", "Scan again to search this folder.", "pause.circle"};
    if (scanError) return {"Couldn\u2019t scan folder", *scanError, "exclamationmark.folder"};
    if (needsRescanAfterMove) {
        return {"Scan again to refresh",
                "The folder list changed after cleanup. Scan again for current locations and sizes.",
                "exclamationmark.folder"};
    }
    // Tested before the plain "nothing found" texts, because a search with gaps cannot claim that
    // there is nothing to find.
    if (result && result->unreadableItems > 0) {
        return {"Scan incomplete", "Some folders changed or couldn\u2019t be read. Scan again for a fresh result.",
                "exclamationmark.folder"};
    }
    if (result && result->inTrash) {
        return {"No generated folders found",
                "This folder is in the Trash, which Tavrik does not search: what it holds is already on its way "
                "out. Choose a folder outside the Trash.",
                "trash"};
    }
    return {"No generated folders found",
            "Tavrik looks for project dependencies, build output, and Python environments.", "checkmark.seal"};
}

EmptyState noMatches(const QString& searchText) {
    return {"No Results for \u201C" + searchText.toStdString() + "\u201D", "Check the spelling or try a new search.",
            "magnifyingglass"};
}

std::optional<std::string> banner(bool needsRescanAfterMove, bool someFoldersStayed) {
    if (!needsRescanAfterMove) return std::nullopt;
    if (someFoldersStayed)
        return "Some folders could not be moved. Scan again before selecting more.";
    return "Cleanup changed this map. Scan again before selecting more.";
}

// --- Enable rules

bool canClose(bool isMoving) {
    return !isMoving;
}

bool canSelectVisible(size_t eligible, const Activity& activity) {
    return eligible > 0 && !busy(activity);
}

bool canClearSelection(size_t selected, bool isMoving) {
    // Unlike selecting, clearing stays possible during a scan and while a rescan is due; only a
    // move blocks it.
    return selected > 0 && !isMoving;
}

bool canMove(size_t selected, const Activity& activity) {
    return selected > 0 && !busy(activity);
}

bool canChooseFolder(const Activity& activity) {
    // Does not use busy(): a pending rescan must not keep the user from turning to another folder.
    return !activity.isScanning && !activity.isMoving;
}

bool canGoHome(const std::string& scope, const std::string& home, const Activity& activity) {
    return canChooseFolder(activity) && !isHome(scope, home);
}

bool canToggleGroup(size_t eligible, const Activity& activity) {
    return eligible > 0 && !busy(activity);
}

bool canToggleRow(bool unreadable, const Activity& activity) {
    return !unreadable && !busy(activity);
}

// Gives the reason to show for a locked selection, or an empty string when nothing locks it.
// Reasons that lie in the folders come before passing ones, so an unreadable folder is still
// explained as unreadable during a scan.
std::string selectionLockedReason(bool unreadable, size_t eligible, const Activity& activity) {
    if (unreadable) return kUnreadableRowHelp;
    if (eligible == 0) return kNothingEligibleReason;
    if (activity.isMoving) return kMovingReason;
    if (activity.isScanning) return kScanningReason;
    if (activity.needsRescanAfterMove) return kRescanReason;
    return {};
}

// --- Search and selection texts

QString query(const QString& searchText) {
    // A search text of blanks alone becomes empty, which the functions taking a query treat as no
    // search.
    return searchText.trimmed();
}

std::string selectButtonTitle(const QString& query) {
    return query.isEmpty() ? "Select all" : "Select matches";
}

std::string countText(const QString& query, size_t visible, size_t total) {
    if (query.isEmpty()) return plain(static_cast<int64_t>(total)) + " found";
    return plain(static_cast<int64_t>(visible)) + " of " + plain(static_cast<int64_t>(total));
}

std::string countSpeech(size_t visible, size_t total) {
    return plain(static_cast<int64_t>(visible)) + " of " + plain(static_cast<int64_t>(total)) +
           (total == 1 ? " folder shown" : " folders shown");
}

// Counts selected paths that the search hides: with a, b and c selected and only b visible, the
// answer is 2. The visible set holds views, so the strings behind them must outlive the call.
size_t hiddenSelectionCount(const QString& query, const std::set<std::string>& selected,
                            const std::unordered_set<std::string_view>& visible) {
    if (query.isEmpty()) return 0;
    return static_cast<size_t>(std::count_if(selected.begin(), selected.end(),
                                             [&](const std::string& path) { return !visible.contains(path); }));
}

std::string selectionLine(size_t selected, int64_t selectedBytes) {
    return plain(static_cast<int64_t>(selected)) + " selected \u00B7 " + SizeText::string(selectedBytes, false);
}

std::string selectionNote(size_t hidden) {
    if (hidden > 0)
        return plain(static_cast<int64_t>(hidden)) + " selected outside this search \u00B7 empty Trash to reclaim space.";
    return "Space is reclaimed after you empty Trash; shared files may save less.";
}

// --- Summary

std::string footprint(const DevCleanupResult* result) {
    // The dash keeps "not measured yet" apart from a measured size of zero.
    return result ? SizeText::string(result->bytes, false) : "\u2014";
}

std::optional<std::string> measuredLine(const DevCleanupResult* result, const QLocale& locale) {
    if (!result) return std::nullopt;
    return "Measured " + CrashReportSheetRules::dateText(result->scannedAt, locale).toStdString();
}

std::optional<std::string> unreadableLabel(const DevCleanupResult* result) {
    if (!result || result->unreadableItems <= 0) return std::nullopt;
    return plain(result->unreadableItems) + " unreadable";
}

SummarySide summarySide(bool isMoving, bool isScanning) {
    if (isMoving) return SummarySide::moving;
    if (isScanning) return SummarySide::searching;
    return SummarySide::idle;
}

// moveProgress counts the folders already dealt with, so the current one is one higher: with 2
// done of 5 selected, the line reads "Moving 3 of 5 to Trash". The finished step names no folder
// and uses the count as it is.
ProgressLines moveLines(const DevCleanupMovePhase& phase, int64_t moveProgress, size_t selected,
                        const QLocale& locale) {
    const std::string of = " of " + plain(static_cast<int64_t>(selected));
    switch (phase.step) {
        case DevCleanupMovePhase::Step::checking:
            return {"Checking " + plain(moveProgress + 1) + of + " \u00B7 " + grouped(phase.entries, locale) + " items",
                    phase.path, true};
        case DevCleanupMovePhase::Step::moving:
            return {"Moving " + plain(moveProgress + 1) + of + " to Trash", phase.path};
        case DevCleanupMovePhase::Step::finished:
            break;
    }
    return {"Checked " + plain(moveProgress) + of, std::nullopt};
}

ProgressLines searchLines(DevCleanupScanPhase phase, int64_t visitedFolders, int64_t measuredFolders,
                          int64_t foldersToMeasure, const std::string& currentFolder, const QLocale& locale) {
    if (phase == DevCleanupScanPhase::discovering)
        return {grouped(visitedFolders, locale) + (visitedFolders == 1 ? " folder searched" : " folders searched"),
                currentFolder};
    return {grouped(measuredFolders, locale) + " of " + grouped(foldersToMeasure, locale) +
                " generated folders measured",
            currentFolder};
}

// --- Group cards

std::string folderText(DevCleanupKind kind) {
    switch (kind) {
        case DevCleanupKind::node:
            return "node_modules";
        case DevCleanupKind::rust:
            return "target";
        case DevCleanupKind::python:
            return "venv and .venv";
        case DevCleanupKind::swift:
            return ".build";
        case DevCleanupKind::next:
            return ".next";
    }
    // The switch has no default, so a compiler can warn when a new kind is not handled here.
    return {};
}

std::string cardSubtitle(size_t selected, size_t eligible, DevCleanupKind kind) {
    return plain(static_cast<int64_t>(selected)) + " of " + plain(static_cast<int64_t>(eligible)) +
           " ready selected \u00B7 " + folderText(kind);
}

std::string groupButtonTitle(size_t selected, size_t eligible) {
    // Without the test for zero, a group with nothing eligible would have 0 equal to 0 and offer
    // "Deselect group".
    return eligible > 0 && selected == eligible ? "Deselect group" : "Select group";
}

std::string projectName(std::string_view path) {
    // The found folder has a generic name, so its parent names the project:
    // /work/shop/node_modules gives "shop".
    return Paths::lastComponent(Paths::deletingLastComponent(path));
}

std::string folderName(std::string_view path) {
    return Paths::lastComponent(path);
}

RowMark rowMark(bool unreadable, bool selected) {
    // Unreadable wins over selected, so such a row shows the lock in either case.
    if (unreadable) return RowMark::locked;
    return selected ? RowMark::selected : RowMark::open;
}

const char* rowMarkSymbol(RowMark mark) {
    switch (mark) {
        case RowMark::locked:
            return "lock.circle";
        case RowMark::selected:
            return "checkmark.circle.fill";
        case RowMark::open:
            break;
    }
    return "circle";
}

const char* rowHelp(bool unreadable) {
    return unreadable ? kUnreadableRowHelp : kRowHelp;
}

const char* rowHelp(const DevCleanupItem& item) {
    // The reason against the Trash comes before the unreadable help. Only a bare pointer is
    // returned, so the sentence must end in a null character and outlive this call.
    if (item.noTrash) return item.noTrash.sentence().data();
    return rowHelp(item.unreadableItems > 0);
}

const char* markHelp(const DevCleanupItem& item) {
    return item.noTrash ? item.noTrash.sentence().data() : kUnreadableMarkHelp;
}

// --- Paging

size_t shownCount(std::optional<size_t> limit, size_t count) {
    // A card without a stored limit shows one page. The cap keeps a limit set for a longer list
    // from running past a shorter one.
    return std::min(limit.value_or(static_cast<size_t>(kPageSize)), count);
}

std::optional<std::string> showMoreTitle(size_t shown, size_t count) {
    if (shown >= count) return std::nullopt;
    // The last step offers only what is left: if a page were 20 rows, 40 shown of 50 would give
    // "Show 10 more of 50 folders".
    const size_t more = std::min(count - shown, static_cast<size_t>(kPageSize));
    return "Show " + plain(static_cast<int64_t>(more)) + " more of " + plain(static_cast<int64_t>(count)) +
           " folders";
}

size_t nextLimit(size_t shown, size_t count) {
    return std::min(shown + static_cast<size_t>(kPageSize), count);
}

std::optional<size_t> Paging::limit(DevCleanupKind kind) const {
    const auto found = limits_.find(kind);
    if (found == limits_.end()) return std::nullopt;
    return found->second;
}

void Paging::showMore(DevCleanupKind kind, size_t count) {
    // The new limit is capped at the present count. If the list grows later, for instance when a
    // search is cleared, the card keeps that limit until more is asked for.
    limits_[kind] = nextLimit(shown(kind, count), count);
}

bool Paging::follow(std::optional<Timestamp> scannedAt) {
    // Limits last as long as the scan time stays the same. Going from a result to none, or back,
    // also counts as a change, and the return value tells the caller that the pages were reset.
    if (scannedAt == scannedAt_) return false;
    scannedAt_ = scannedAt;
    limits_.clear();
    return true;
}

// --- Scope bar

bool isHome(const std::string& scope, const std::string& home) {
    // Both paths are standardized first, so two spellings of the same folder do not count as
    // different.
    return Paths::standardized(scope) == Paths::standardized(home);
}

ScopeText scopeText(const std::string& scope, const std::string& home) {
    if (isHome(scope, home)) return {"Home folder", false};
    return {scope, true};
}

}  // namespace DevCleanupViewRules
