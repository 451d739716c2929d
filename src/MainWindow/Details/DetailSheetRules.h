#pragma once
// The plain rules of three sheets: the scan issues sheet (the follow-up offered for the gaps of
// a map and the sentences around it), the recommendation inspector (location order, filter and
// texts) and the cleanup script preview (the split by kind, the per-line colouring and the texts
// of its two modes). Pure functions over values, any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Scanning/Recommendation.h"

// The follow-up the main window offers for the gaps of a scan.
enum class ScanGapAction { photos, music, scanAgain, fullDiskAccess, none };

namespace ScanIssuesRules {

struct ActionButton {
    std::string title;
    std::string help;
};
// The button of an action; none for `none`.
std::optional<ActionButton> actionButton(ScanGapAction action);
// "1 item could not be measured", "0 items could not be measured".
std::string countLine(int64_t count);
// Which skipped media libraries still need their own access, as a sentence ending in a blank.
std::string separateMediaNote(int64_t photosSkipped, int64_t musicSkipped);
std::string explanation(ScanGapAction action, int64_t photosSkipped, int64_t musicSkipped);
// "First 20 of 57" when the sample is shorter than the count; none otherwise.
std::optional<std::string> sampleLine(size_t pathCount, int64_t count);
// The paths one per line, no line feed after the last.
std::string joinedLines(const std::vector<std::string>& lines);

}  // namespace ScanIssuesRules

namespace RecommendationInspectorRules {

// Largest measured first (no entry counts as 0), then ascending path.
std::vector<std::string> sortedLocations(const std::vector<std::string>& paths,
                                         const std::map<std::string, int64_t>& sizes);
// The filter as it applies: trimmed of whitespace and line breaks at both ends.
std::string trimmedQuery(const std::string& filter);
// The locations containing the query, ignoring case and diacritics; all of them for an empty query.
std::vector<std::string> filteredLocations(const std::vector<std::string>& sortedLocations,
                                           const std::string& filter);
bool hasActiveFilter(const std::string& filter);
// The filter field shows from six locations on.
bool showsFilterField(size_t pathCount);
// "3 of 12 locations" with an active filter, else "1 location" / "12 locations".
std::string countLine(size_t shown, size_t total, bool activeFilter);

struct Callout {
    std::string symbol;
    std::string text;
};
Callout callout(RecommendationKind kind, bool needsFreshScan);
std::string badgeSymbol(RecommendationKind kind);
std::string commandTitle(RecommendationKind kind);
std::string commandTag(RecommendationKind kind);
std::string locationsCopyTitle(bool activeFilter);
// The height of the locations list showing `shown` rows: 38 points a row (one for the empty
// text) and its border, up to 165 points, past which it scrolls.
int locationsListHeight(size_t shown);

}  // namespace RecommendationInspectorRules

namespace ScriptPreviewRules {

std::vector<Recommendation> ofKind(const std::vector<Recommendation>& items, RecommendationKind kind);

// The colour a line of the script is shown in.
enum class LineTone { ink, secondary, review };
struct ScriptLine {
    std::string text;  // as shown (UTF-8), without its line feed
    LineTone tone;
};
// The script as a reviewer must read it: split into the lines the shell reads (at each line feed
// outside single quotes, and at the line feed that ends a comment; a trailing line feed gives an
// empty last line), each line with every control and direction character drawn as a visible mark
// (DisplayText::visible: a line feed inside a quoted name shows as "␊", a right-to-left override
// as "‹RLO›", bytes that are not UTF-8 as U+FFFD), so that no name can start a line of its own or
// reorder one. Each line has its tone: a review block runs from a "# Review first:" line through
// the following non-empty lines; other comment lines are secondary; everything else is ink. The
// script's quoting is the cleanup script writer's (CleanupScript.h): names only inside single
// quotes, a single quote in a name written '\''. Joining the texts with line feeds gives back a
// script that holds no such character exactly.
std::vector<ScriptLine> colouredLines(const std::string& script);
std::string joined(const std::vector<ScriptLine>& lines);
// The script (or a command) as it is shown: the texts of colouredLines joined with line feeds.
std::string shownText(const std::string& script);
// Whether the text shown for `script` differs from the script itself, so the reviewer is told
// that what is copied holds the exact bytes.
bool showsMarks(const std::string& script);
// Said where a shown script or command differs from what is copied: `copied` names it ("the
// copied script").
std::string marksNote(const std::string& copied);

// The texts that differ between a script with commands and one made of review notes only.
struct ModeTexts {
    std::string title;
    std::string subtitle;
    std::string fullPaneSegment;
    std::string fullPaneLabel;
    bool legendShowsCommands;
    std::string footerNote;
    std::string copyTitle;
};
// Script mode when at least one safe item is among the items.
ModeTexts modeTexts(bool scriptMode);
// The stale notice and "Scan again" replace copying only when commands would be copied.
bool blocksCopy(bool scriptMode, bool needsFreshScan);

}  // namespace ScriptPreviewRules
