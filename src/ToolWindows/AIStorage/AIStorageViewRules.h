#pragma once
// Every choice the AI storage window makes, as plain functions over values: which groups and
// locations a search leaves, which of the window's states shows, the summary card's texts, the
// cleanup bar's texts and which of its buttons act, how one location row reads (its mark, status
// and action), the row and tracked-folder menus, the texts of the cleanup sheets and when the
// tracked-folder sheets may confirm. The views only draw what these say.
//
// Texts are UTF-8. Counters inside texts are plain integers; running progress counts carry the
// grouping of the locale given (the current one by default). Sizes are SizeText's full form.
// Names and paths come back as their bytes: the views place them as plain text. Pure functions,
// any thread; `replacementStartFolder` alone reads the disk.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Scanning/PlatformWords.h"
#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AIStorage/AIStorageCustomLocation.h"
#include "Tools/AIStorage/AIStorageRecords.h"

namespace AIStorageViewRules {

// --- Fixed texts of the window
inline constexpr const char* kTitle = "AI Cache & Logs";
inline constexpr const char* kSubtitle = "Storage grouped by the tools that created it";
inline constexpr const char* kAddFolder = "Add folder\u2026";
inline constexpr const char* kDone = "Done";
inline constexpr const char* kTrackedMenuHelp = "Manage folders you added to AI storage";
inline constexpr const char* kRefreshBanner =
    "Storage changed after cleanup. Refresh before selecting more locations.";
inline constexpr const char* kNote =
    "Review before removing anything. Models, conversations, workspace data, and settings may be needed. "
    "Sizes show allocated space; reclaimable space can differ.";
inline constexpr const char* kScanningTitle = "Following the footprints";
inline constexpr std::string_view kScanningLine = PlatformWords::kMeasuringAIToolFolders;
inline constexpr const char* kStoppedTitle = "Scan stopped";
inline constexpr const char* kStoppedLine = "Refresh to measure these locations again.";
inline constexpr const char* kEmptyTitle = "No AI storage found";
inline constexpr const char* kEmptyLine = "Add a custom folder if your tools store data elsewhere.";
inline constexpr const char* kRefusedTitle = "Couldn\u2019t scan";
inline constexpr const char* kReplacementErrorTitle = "Couldn\u2019t use folder";
inline constexpr const char* kReplacementErrorMessage = "Choose an available folder that isn\u2019t already added.";
inline constexpr const char* kUseFolder = "Use Folder";

// --- Search
inline constexpr const char* kSearchPlaceholder = "Find a tool, category, or path";
inline constexpr const char* kSearchHelp = "Search AI storage (Ctrl+F)";
inline constexpr const char* kSearchButtonLabel = "Focus AI storage search";
inline constexpr const char* kSearchFieldLabel = "Search AI storage";
inline constexpr const char* kClearSearchLabel = "Clear AI storage search";

// The search text without white space and line breaks at either end.
QString trimmedQuery(const QString& searchText);
// A search filters only when something is left after trimming.
bool hasActiveSearch(const QString& searchText);
// The snapshot's groups that the search leaves, in order (none without a snapshot). A group whose
// tool name holds the query stays whole; otherwise it keeps the locations whose label, kind title
// or path holds it, and goes when none does. Case and diacritics are ignored. A blank search
// leaves everything.
std::vector<AIStorageGroup> visibleGroups(const AIStorageSnapshot* snapshot, const QString& searchText);
// The number of locations in `groups`.
int64_t locationCount(const std::vector<AIStorageGroup>& groups);
// The paths of the locations in `visible` that may be selected for the Trash (those in
// `cleanablePaths`, the model's cleanable locations).
std::set<std::string> visibleCleanablePaths(const std::vector<AIStorageGroup>& visible,
                                            const std::set<std::string>& cleanablePaths);
// While a search filters: the selected paths it hides; otherwise 0.
int64_t selectedOutsideSearchCount(const QString& searchText, const std::set<std::string>& selected,
                                   const std::set<std::string>& visibleCleanable);
// The clear button and the "of" form follow the text as typed, so blanks show them too.
bool showsClearButton(const QString& searchText);
// "3 of 17" while anything is typed, else "17 locations".
std::string searchCountText(const QString& searchText, int64_t visible, int64_t total);
// What a screen reader says of a search's count: "3 of 12 locations shown".
std::string searchCountSpeech(int64_t visible, int64_t total);
// The placeholder of a search that leaves nothing: the text as typed in quotes.
QString noMatchesText(const QString& searchText);

// --- The window's states
enum class Content {
    groups,     // the search bar and the cards
    noMatches,  // the search bar and the placeholder of a search without results
    scanning,   // no result with groups yet, and a scan runs
    stopped,    // no groups, the last scan was stopped
    refused,    // no groups, the last scan asked for could not start
    empty,      // no groups
};
Content content(const AIStorageSnapshot* snapshot, bool hasVisibleGroups, bool isScanning, bool wasStopped,
                bool wasRefused);
// Only with a snapshot, and something cleanable or a refresh owed after a move.
bool showsCleanupBar(bool hasSnapshot, size_t cleanableCount, bool needsRefreshAfterMove);
// A window shown with no result and no scan running measures once.
bool scansOnAppearance(bool hasSnapshot, bool isScanning);
// "Added 2".
std::string trackedMenuLabel(size_t count);
// "weights · Other AI tool": the folder's last component and its tool's name.
std::string trackedFolderTitle(const AIStorageCustomLocation& location);

// --- Summary card
struct SummaryFacts {
    const AIStorageSnapshot* snapshot = nullptr;
    bool isScanning = false;
    bool wasStopped = false;
    bool wasRefused = false;  // the last scan asked for could not start
    std::string currentTool;
    int64_t completedLocations = 0;
    int64_t locationCount = 0;
    int64_t checkedEntries = 0;
    bool isMoving = false;
    AIStorageCleanupPhase movePhase;
    int64_t moveProgress = 0;
    int64_t moveTotal = 0;
};

struct Summary {
    enum class Side { moving, scanning, idle };

    std::string total;                    // the size, or "—" without a snapshot
    std::string subtitle;
    std::optional<std::string> measured;  // "Measured Mar 4, 2026, 9:41 AM", as every window writes dates
    Side side = Side::idle;
    // Moving: one or two lines; the second is the path (bytes), cut in the middle to fit.
    std::string moveLine;
    bool moveLineWraps = false;  // a moving line may take more lines; a checking line keeps to one
    std::optional<std::string> movePath;
    // Scanning: the bar (a total below 1 counts as 1), the counts and what is measured now.
    double scanValue = 0;
    double scanTotal = 1;
    std::string scanLine;
    std::string scanTool;
    // Idle: the warnings that apply, and "Scan" or "Refresh".
    std::optional<std::string> unreadableLine;
    std::optional<std::string> missingLine;
    std::string scanButton;

    bool operator==(const Summary&) const = default;
};
// `timeZone`: the IANA name the measured time is written in; the local time zone when empty.
Summary summary(const SummaryFacts& facts, const QLocale& locale = QLocale(), const QString& timeZone = QString());
// The locations the last scan found missing (tracked folders that are gone).
int64_t missingCount(const AIStorageSnapshot& snapshot);

// --- Cleanup bar
struct CleanupBarFacts {
    size_t selectedCount = 0;      // paths selected, cleanable or not
    int64_t selectedBytes = 0;     // of the selected locations still cleanable
    size_t cleanableCount = 0;     // in the whole snapshot
    size_t visibleCleanableCount = 0;
    int64_t selectedOutsideSearch = 0;
    bool activeSearch = false;
    bool isScanning = false;
    bool isMoving = false;
    bool needsRefreshAfterMove = false;
};

struct CleanupBar {
    std::string selectionLine;  // "2 selected · 1.4 GB"
    std::string note;
    std::string selectTitle;
    std::string selectHelp;
    bool selectEnabled = false;
    bool clearEnabled = false;
    bool moveEnabled = false;
    bool operator==(const CleanupBar&) const = default;
};
inline constexpr const char* kMoveToTrash = "Move to Trash";
inline constexpr const char* kClear = "Clear";
CleanupBar cleanupBar(const CleanupBarFacts& facts);

// --- One location row of a tool card
enum class LeadingMark {
    select,  // the selection button (a circle, or a check mark when selected)
    link,    // reached through a symbolic link
    lock,    // approved, but a tracked folder overlaps it; or its disk has no Trash
    none,    // an empty space
};
enum class Trailing { replace, reveal };
enum class Tone { ink, secondary, review, accent, reclaim };

struct RowFacts {
    bool selectable = false;               // the model's cleanup test holds
    bool selected = false;
    bool approvedButOverlapping = false;   // approved, and a tracked folder lies at, in or around it
    bool hasTrackedEntry = false;          // a tracked folder is stored at exactly this path
    // Why selection waits (scanning, moving, or a refresh owed after a move); empty while it
    // does not (selectionLockedReason).
    std::string lockedReason = {};
};

struct Row {
    LeadingMark mark = LeadingMark::none;
    std::string markSymbol;  // empty for none
    Tone markTone = Tone::secondary;
    std::string markHelp;
    bool markEnabled = false;  // only the selection button takes clicks
    bool added = false;        // the "Added" badge
    std::optional<std::string> warningHelp;
    bool nested = false;
    std::string status;
    Tone statusTone = Tone::ink;
    Trailing trailing = Trailing::reveal;
    std::string trailingHelp;
    // Why the selection button takes no click now; empty while it does.
    std::string markDisabledReason = {};
    bool operator==(const Row&) const = default;
};
inline constexpr const char* kAdded = "Added";
inline constexpr const char* kReplace = "Replace\u2026";
inline constexpr const char* kNestedHelp = "Nested locations are shown separately and excluded from this size.";
inline constexpr const char* kNestedLabel = "Nested locations shown separately";
Row row(const AIStorageLocation& location, const RowFacts& facts);
// Why selecting waits, the first that applies: a move, a scan, a refresh owed after a move;
// empty when selecting is open.
std::string selectionLockedReason(bool isScanning, bool isMoving, bool needsRefreshAfterMove);
// The list of tool cards, as assistive technology names it.
inline constexpr const char* kGroupListName = "AI tools";

// `path` with the home folder shown as "~": only the home folder itself or a path inside it
// (home followed by "/"); anything else, a sibling that merely starts with the same letters
// included, is unchanged. An empty or "/" home changes nothing.
std::string displayPath(const std::string& path, const std::string& home);

enum class MenuItem { reveal, copyPath, divider, edit, replace, stopTracking };
// A row's menu: reveal and copy; for a tracked folder a divider, edit and replace (only when a
// tracked folder is stored at its path) and stop tracking.
std::vector<MenuItem> rowMenu(bool isCustom, bool hasTrackedEntry);
// The menu of one tracked folder in the header: edit, replace, reveal, a divider, stop tracking.
std::vector<MenuItem> trackedFolderMenu();
std::string menuTitle(MenuItem item);

// --- Cleanup sheets
inline constexpr const char* kConfirmationTitle = "Review caches & logs";
inline constexpr const char* kConfirmationNote =
    "Tavrik checks each location again before moving it to Trash. Models, conversations, workspace data, "
    "settings, and folders you added stay in place.";
inline constexpr const char* kConfirmationFootnote =
    "Tools may recreate these folders. Space is reclaimed after you empty Trash; actual savings may be lower.";
inline constexpr const char* kReportNote =
    "Refresh AI storage for current sizes. The disk map will show changes after its next scan.";
inline constexpr const char* kRefreshAIStorage = "Refresh AI storage";
inline constexpr std::string_view kRevealHelp = PlatformWords::kShowThisLocation;

// "text.alignleft" for logs, "square.stack.3d.up" for every other kind.
const char* kindSymbol(AIStorageKind kind);
// "2 locations · 1.4 GB measured" ("1 location"; "0 locations · 0 GB measured").
std::string confirmationSubtitle(const std::vector<AIStorageLocation>& locations);
// "Move 2 to Trash".
std::string moveButtonTitle(size_t count);
// "Caches & logs moved to Trash" when every location moved (none included), else "Some
// locations stayed put".
std::string reportTitle(const AIStorageCleanupReport& report);
// "2 moved · 1 stayed · 1.4 GB measured": the size counts the moved locations only.
std::string reportSubtitle(const AIStorageCleanupReport& report);

// --- Tracked-folder sheets
inline constexpr const char* kAddTitle = "Add an AI storage folder";
inline constexpr const char* kAddSubtitle = "Tavrik will measure this folder whenever you refresh AI Cache & Logs.";
inline constexpr const char* kFolderLabel = "Folder";
inline constexpr const char* kFolderPlaceholder = "Choose a models, cache, logs, or workspace folder";
inline constexpr const char* kChoose = "Choose\u2026";
inline constexpr const char* kChange = "Change\u2026";
inline constexpr const char* kToolPicker = "Tool";
inline constexpr const char* kTypePicker = "Type";
inline constexpr const char* kAddNote =
    "This only adds the folder to Tavrik\u2019s read-only measurements. Removing it later will leave its files "
    "untouched.";
inline constexpr const char* kAddRefused = "This folder is unavailable or already added.";
inline constexpr const char* kAddAndScan = "Add and scan";
inline constexpr const char* kPanelMessage = "Choose the AI storage folder you want Tavrik to measure.";
inline constexpr const char* kEditTitle = "Edit tracked folder";
inline constexpr const char* kEditSubtitle = "Choose how this folder appears in AI Cache & Logs.";
inline constexpr const char* kSaveRefused = "This folder is no longer tracked. Add it again to keep measuring it.";
inline constexpr const char* kSaveAndScan = "Save and scan";
inline constexpr const char* kCancel = "Cancel";

// "Add and scan" needs a chosen folder.
bool canAdd(const std::optional<std::string>& folder);
// "Save and scan" needs the tool or the type to differ from what the sheet opened with.
bool canSave(AIStorageToolID tool, AIStorageKind kind, const AIStorageCustomLocation& original);
// Where the add sheet's panel opens: the chosen folder itself, else the home folder.
std::string addPanelStart(const std::optional<std::string>& folder, const std::string& home);
// Where the replacement panel opens: the folder holding the tracked folder when something is
// there now, else the home folder.
std::string replacementStartFolder(const std::string& storedPath, const std::string& home);

}  // namespace AIStorageViewRules
