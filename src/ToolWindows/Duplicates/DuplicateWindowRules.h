#pragma once
// What the duplicate finder window shows around its groups, decided from the disk map model's
// duplicate slice without a widget: the scope row and its buttons, the control card in its three
// states (moving, then searching, then idle), the summary row, the notices of a result without
// groups and of the time before a result, the note under the results, the selection bar, and the
// texts and choices of the two sheets around a move to the Trash.
//
// Counts the user reads as progress are grouped as the locale groups them ("12,408 files
// checked"); every other count is plain digits ("1234 files or folders…", "3 of 12 files").
// File names and paths enter texts through PlainText::fromBytes, never as format arguments.
// Pure functions over values; any thread.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Timestamp.h"
#include "Scanning/PlatformWords.h"
#include "Tools/Duplicates/DuplicateScanResult.h"
#include "Tools/Duplicates/DuplicateTrashReport.h"
#include "Tools/Duplicates/DuplicatesModel.h"

namespace DuplicateWindowRules {

// --- Fixed texts
inline constexpr const char* kTitle = "Duplicate Finder";
inline constexpr const char* kDone = "Done";
inline constexpr const char* kScopeLabel = "Search";
inline constexpr const char* kHomeFolder = "Home folder";
inline constexpr const char* kEntireStartupDisk = "Entire startup disk";
inline constexpr const char* kStartupDiskName = "startup disk";
inline constexpr const char* kStop = "Stop";
inline constexpr const char* kFindDuplicates = "Find duplicates";
inline constexpr const char* kScanAgain = "Scan again";
inline constexpr const char* kMovingTitle = "Moving verified copies to Trash";
inline constexpr const char* kFindingDuplicates = "Finding duplicates";
inline constexpr const char* kIdleNothingYet = "Find copies without changing any files";
inline constexpr const char* kIdleFinished = "Finished comparing file contents";
inline constexpr const char* kIdleNeedsRefresh = "Results changed after cleanup \u00B7 scan again";
inline constexpr std::string_view kExtrasHelp = PlatformWords::kDuplicateExtraBytesHelp;
inline constexpr const char* kMoveSelected = "Move selected to Trash";

// --- Window and scope

// The folder the next search covers as the subtitle names it: "Home folder" for exactly the home
// folder, "startup disk" for "/", else the folder's last component.
QString scopeName(const std::string& scope, const std::string& home);
// "Exact file copies in " and the scope's name.
QString subtitle(const QString& scopeName);
// The scope row is there while the map shows the startup disk.
bool showsScopeRow(const std::string& selectedURL);
// "Entire startup disk" is selected while the next search covers "/", "Home folder" otherwise.
bool isScopeSelected(bool wholeDisk, const std::string& duplicateScope);
// Neither scope button can be pressed while a search or a move runs.
bool scopeButtonsEnabled(const DuplicatesModelState::Search& duplicates);
// "Done" (and closing the window) waits for a move to the Trash to end.
bool mayClose(const DuplicatesModelState::Search& duplicates);

// --- Control card

enum class CardState { moving, searching, idle };
enum class Tone { ink, secondary, review };
enum class CardButton { none, stop, find };

struct ControlCard {
    CardState state = CardState::idle;
    QString title;
    Tone titleTone = Tone::ink;
    QString detail;
    bool detailIsPath = false;  // the scope's full path, monospaced and shortened in the middle
    bool busy = false;          // the small progress indicator
    CardButton button = CardButton::none;
    QString buttonTitle;
    bool buttonEnabled = false;

    bool operator==(const ControlCard&) const = default;
};

// A move wins over a search, and a search over idle.
CardState cardState(const DuplicatesModelState::Search& duplicates);
// The phase's own text; "Finding duplicates" without a phase.
QString phaseTitle(const std::optional<DuplicateScanPhase>& phase);
// "3 of 12 candidates" while a total is known, else "12 files checked · " and the scope's name;
// numbers grouped as `locale` groups them.
QString progressDescription(int64_t progress, int64_t total, const QString& scopeName, const QLocale& locale);
// "3 of 12 files", plain digits.
QString movingLine(int64_t progress, int64_t total);
// The message of a failed action, else the refresh notice, else what the finder did last; the
// first two in the review tone.
QString idleTitle(const DuplicatesModelState::Search& duplicates);
Tone idleTone(const DuplicatesModelState::Search& duplicates);
ControlCard controlCard(const DuplicatesModelState::Search& duplicates, bool isScanning, const std::string& scope,
                        const QString& scopeName, const QLocale& locale = QLocale());

// --- Results

struct SummaryRow {
    QString groups;        // "12 matching groups" (no singular form)
    QString extras;        // "1.2 GB logical extras"
    QString filesChecked;  // "12,408 files checked"
    QString measured;      // "Measured " and the time: the files count's help text
    std::optional<QString> shown;  // "· 3 shown", only while a filter is active

    bool operator==(const SummaryRow&) const = default;
};
// The whole result's counts, whatever the filter hides.
SummaryRow summaryRow(const DuplicateScanResult& result, bool hasActiveFilter, int64_t visibleGroups,
                      const QLocale& locale = QLocale(), const QString& timeZone = QString());
// What a finished search found, as it is spoken: "1 matching group, 6 MB logical extras" (the row
// shows no singular; speech says one).
QString spokenOutcome(const DuplicateScanResult& result);
// "Measured " and the abbreviated date and short time of `scannedAt`.
QString measuredLine(Timestamp scannedAt, const QLocale& locale = QLocale(), const QString& timeZone = QString());

// What the results area shows: the intro (no result yet), the groups, the notice that the filter
// hides every group, or the notice that the result holds none.
enum class ContentState { intro, groups, noMatch, noCopies };
ContentState contentState(const DuplicatesModelState::Search& duplicates, size_t visibleGroups);

struct Notice {
    QString symbol;
    QString title;
    QString description;
    bool operator==(const Notice&) const = default;
};
// A result without groups. The title prefers the refresh flag over the error; the description
// prefers the error.
Notice noCopiesNotice(const DuplicatesModelState::Search& duplicates);
// Before a result: the introduction, or the message of a search that could not read its folder.
Notice introNotice(const std::optional<QString>& error);
// The note under the results; the unreadable count in plain digits.
QString resultNote(bool needsRefresh, int64_t unreadableFiles);

// --- Selection bar

// "3 selected · 12 MB": the whole selection, hidden groups included.
QString selectionLine(size_t selectedCount, int64_t selectedBytes);
// How many selected copies the filter hides, or the reminder about the Trash.
QString selectionDetail(int64_t selectedOutsideFilter);
bool canAskToMove(const DuplicatesModelState::Search& duplicates, size_t selectedCount);
// The bar is there while the result holds a group, also with nothing selected.
bool showsSelectionBar(const DuplicatesModelState::Search& duplicates);
// Every selected copy of the result, hidden groups too, in group order and then copy order.
std::vector<DuplicateFile> selectedFiles(const DuplicateScanResult* result, const std::set<std::string>& selected);

// --- The confirmation sheet
inline constexpr const char* kConfirmationTitle = "Review duplicate files";
inline constexpr const char* kConfirmationExplanation =
    "Tavrik will verify each selected file and an unchanged copy again before moving anything. Changed or "
    "unreadable files will stay in place.";
inline constexpr std::string_view kConfirmationFootnote = PlatformWords::kTrashStillUsesSpace;
inline constexpr const char* kCancel = "Cancel";

// The bytes of every file, added up (capped at the largest int64_t).
int64_t totalBytes(const std::vector<DuplicateFile>& files);
// "2 exact copies · 4 MB logical size" ("copy" for one, "copies" otherwise, 0 included).
QString confirmationSubtitle(const std::vector<DuplicateFile>& files);
// "Move 2 files to Trash" ("file" for one).
QString moveFilesTitle(size_t count);
bool canConfirmMove(const std::vector<DuplicateFile>& files);

// --- The report sheet
inline constexpr const char* kReportNote =
    "Empty Trash to reclaim space. Rescan the disk map separately for current folder sizes.";
inline constexpr const char* kScanDuplicatesAgain = "Scan duplicates again";

int64_t stayedCount(const DuplicateTrashReport& report);
// "Copies moved to Trash" when nothing stayed (no outcomes included), else "Some copies stayed put".
QString reportTitle(const DuplicateTrashReport& report);
// "2 moved · 1 stayed · 4 MB logical size": the size of the moved copies only.
QString reportSubtitle(const DuplicateTrashReport& report);
// Only a copy that stayed can be shown in the file manager.
inline bool offersReveal(const DuplicateTrashOutcome& outcome) {
    return !outcome.moved;
}

}  // namespace DuplicateWindowRules
