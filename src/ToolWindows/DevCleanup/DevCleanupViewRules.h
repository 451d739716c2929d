#pragma once
// What the developer cleanup window shows and allows, decided from plain values of the model's
// state: which of its main areas and empty states is up, the rescan banner, which controls are
// enabled, the count and selection texts, the summary's state side and progress lines, the group
// cards' subtitles, buttons and rows, the paging of long groups, and the scope bar's text.
//
// Counters inside texts are plain integers ("1234 found"); running progress counts of a search
// and the entries a move has checked are grouped as the locale groups them ("12,345 folders
// searched"). Sizes are full SizeText strings. Texts are UTF-8. Pure functions over values, any
// thread; Paging is a value owned by one window.

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "Platform/Timestamp.h"
#include "Tools/DevCleanup/DevCleanupRecords.h"

namespace DevCleanupViewRules {

// Folders a card shows at first, and adds per press of its show-more button.
inline constexpr int kPageSize = 40;

inline constexpr const char* kTitle = "Dev Cleanup";
inline constexpr const char* kSubtitle = "Generated folders, gathered by tool";
inline constexpr const char* kSearchPlaceholder = "Find a project or path";
inline constexpr const char* kSearchHelp = "Search generated folders (Ctrl+F)";
inline constexpr const char* kSearchFocusLabel = "Focus generated folder search";
inline constexpr const char* kSearchFieldLabel = "Search generated folders";
inline constexpr const char* kClearSearchLabel = "Clear generated folder search";
inline constexpr const char* kScanningTitle = "Finding generated folders";
inline constexpr const char* kScanningDetail = "Large dependency trees are measured once.";
inline constexpr const char* kFootprintCaption = "Generated folder footprint";
inline constexpr const char* kPromptChooseFolder = "Search this folder";
inline constexpr const char* kRowHelp = "Select this generated folder";
inline constexpr const char* kUnreadableRowHelp =
    "This folder could not be measured completely. Scan again before moving it to Trash.";
inline constexpr const char* kMovingReason = "Folders are being moved to the Trash";
inline constexpr const char* kScanningReason = "Wait for the scan to finish";
inline constexpr const char* kRescanReason = "Scan again before selecting more";
inline constexpr const char* kNothingEligibleReason = "None of these folders could be measured completely";
inline constexpr const char* kGroupListName = "Generated folders";
inline constexpr const char* kUnreadableMarkHelp =
    "Some contents could not be measured. Scan again before moving this folder to Trash.";

// The busy flags every enable rule looks at.
struct Activity {
    bool isScanning = false;
    bool isMoving = false;
    bool needsRescanAfterMove = false;
};

// --- What fills the window

enum class MainArea {
    groups,     // the search bar and the group cards
    noMatches,  // the search bar and "no results" for the search text
    scanning,   // the mascot and "Finding generated folders"
    empty,      // the empty state below
};
// `visibleItems`: the folders the search text lets through.
MainArea mainArea(const DevCleanupResult* result, size_t visibleItems, bool isScanning);

struct EmptyState {
    std::string title;
    std::string description;
    std::string symbol;
};
// The first that applies: stopped, failed, changed by a move, incomplete, or nothing found.
EmptyState emptyState(bool wasStopped, const std::optional<std::string>& scanError, bool needsRescanAfterMove,
                      const DevCleanupResult* result);
// "No Results for “text”" and its hint, for a search that matches nothing (the text as typed).
EmptyState noMatches(const QString& searchText);

// The rescan banner while a move left the list stale; none otherwise. It says whether the move
// left some folders where they were, also once its report has closed.
std::optional<std::string> banner(bool needsRescanAfterMove, bool someFoldersStayed);

// The action bar stands under every result, an empty one included.
inline bool showsActionBar(const DevCleanupResult* result) {
    return result != nullptr;
}

// --- Enable rules

// "Done": the window stays while files are being moved.
bool canClose(bool isMoving);
// "Select all" / "Select matches", with `eligible` selectable folders in view.
bool canSelectVisible(size_t eligible, const Activity& activity);
// "Clear selection" (it also clears folders the search hides).
bool canClearSelection(size_t selected, bool isMoving);
// "Move selected to Trash".
bool canMove(size_t selected, const Activity& activity);
// "Choose Folder".
bool canChooseFolder(const Activity& activity);
// "Home": also not while the home folder is searched already.
bool canGoHome(const std::string& scope, const std::string& home, const Activity& activity);
// A card's "Select group" / "Deselect group".
bool canToggleGroup(size_t eligible, const Activity& activity);
// A row's selection button.
bool canToggleRow(bool unreadable, const Activity& activity);
// Why a card's group button or a row's selection button takes no press now, for assistive
// technology; empty while it does. `eligible`: the card's selectable folders (a row passes 1).
std::string selectionLockedReason(bool unreadable, size_t eligible, const Activity& activity);

// --- Search and selection texts

// The search text with white space trimmed at both ends.
QString query(const QString& searchText);
// "Select all" while the query is empty, else "Select matches".
std::string selectButtonTitle(const QString& query);
// "12 found" while the query is empty, else "3 of 12".
std::string countText(const QString& query, size_t visible, size_t total);
// What a screen reader says of a search's count: "3 of 95 folders shown".
std::string countSpeech(size_t visible, size_t total);
// Selected folders the search hides (0 without a query).
size_t hiddenSelectionCount(const QString& query, const std::set<std::string>& selected,
                            const std::unordered_set<std::string_view>& visible);
// "3 selected · 1.5 GB".
std::string selectionLine(size_t selected, int64_t selectedBytes);
// Under it: how many the search hides, or where the space goes.
std::string selectionNote(size_t hidden);

// --- Summary

// "—" without a result, else the result's size.
std::string footprint(const DevCleanupResult* result);
// "Measured Dec 14, 2026, 11:19 PM" (abbreviated date, short time); none without a result.
std::optional<std::string> measuredLine(const DevCleanupResult* result, const QLocale& locale = QLocale());
// "2 unreadable", while idle with a result that left some entries unread.
std::optional<std::string> unreadableLabel(const DevCleanupResult* result);

// What the summary's right side shows: a move wins over a search.
enum class SummarySide { moving, searching, idle };
SummarySide summarySide(bool isMoving, bool isScanning);

struct ProgressLines {
    std::string first;
    std::optional<std::string> second;  // a path, shown on one line
    // The first line is cut to one line (a folder's check, whose count of items changes at every
    // step); any other wraps onto as many lines as it needs.
    bool firstOnOneLine = false;
};
// "Checking 1 of 10 · 12,345 items" / "Moving 1 of 10 to Trash" with the path; "Checked 10 of 10".
ProgressLines moveLines(const DevCleanupMovePhase& phase, int64_t moveProgress, size_t selected,
                        const QLocale& locale = QLocale());
// "12,345 folders searched" / "3 of 40 generated folders measured", with the current folder.
ProgressLines searchLines(DevCleanupScanPhase phase, int64_t visitedFolders, int64_t measuredFolders,
                          int64_t foldersToMeasure, const std::string& currentFolder,
                          const QLocale& locale = QLocale());

// --- Group cards

// "node_modules", "target", "venv and .venv", ".build", ".next".
std::string folderText(DevCleanupKind kind);
// "2 of 5 ready selected · node_modules".
std::string cardSubtitle(size_t selected, size_t eligible, DevCleanupKind kind);
// "Deselect group" once every selectable folder is selected (and there is one), else "Select group".
std::string groupButtonTitle(size_t selected, size_t eligible);
// The folder that holds the generated folder ("shop" for /code/shop/node_modules).
std::string projectName(std::string_view path);
// The generated folder's own name.
std::string folderName(std::string_view path);

enum class RowMark { locked, selected, open };
// Unreadable beats selected, selected beats not.
RowMark rowMark(bool unreadable, bool selected);
// "lock.circle", "checkmark.circle.fill", "circle".
const char* rowMarkSymbol(RowMark mark);
// The selection button's help.
const char* rowHelp(bool unreadable);
// The same for a listed folder: why it cannot be selected when it cannot.
const char* rowHelp(const DevCleanupItem& item);
// The help of the warning mark beside a folder that cannot be selected.
const char* markHelp(const DevCleanupItem& item);

// --- Paging

// Rows a card shows: its limit (a page when it has none), at most its folders.
size_t shownCount(std::optional<size_t> limit, size_t count);
// "Show 40 more of 95 folders", while not every folder is shown; none once all are.
std::optional<std::string> showMoreTitle(size_t shown, size_t count);
// The limit after a press of the show-more button: a page more, at most every folder.
size_t nextLimit(size_t shown, size_t count);

// How many folders each card shows. Every card returns to its first page when the result's
// search time changes (a new search, or no result) and on every edit of the search text.
class Paging {
public:
    std::optional<size_t> limit(DevCleanupKind kind) const;
    size_t shown(DevCleanupKind kind, size_t count) const { return shownCount(limit(kind), count); }
    void showMore(DevCleanupKind kind, size_t count);
    // Resets when `scannedAt` (none: no result) differs from the last one seen; whether it did.
    bool follow(std::optional<Timestamp> scannedAt);
    void searchEdited() { limits_.clear(); }
    bool isEmpty() const { return limits_.empty(); }

private:
    std::map<DevCleanupKind, size_t> limits_;
    std::optional<Timestamp> scannedAt_;
};

// --- Scope bar

struct ScopeText {
    std::string text;
    bool monospaced = false;  // a path; the home folder is named in the default design
};
// "Home folder" for the home folder itself, else the path; both compared standardized.
ScopeText scopeText(const std::string& scope, const std::string& home);
bool isHome(const std::string& scope, const std::string& home);

}  // namespace DevCleanupViewRules
