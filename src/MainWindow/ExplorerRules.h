#pragma once
// The explorer panel's choice rules as plain functions: what the map canvas shows and what it
// knows for the map views (ExplorerMapInputs.h makes each view's inputs from it), the one-line
// list of search matches for the width it has, the folder trail, the status line's inputs, the
// category strip and legend, and the header's mode segments. The panel's widgets only measure,
// paint and forward what these return, so every choice is tested by tables without a window.
//
// Names and paths are converted from their bytes here (DisplayText) and placed into texts as
// data, never through a format; the widget end shows them as plain text. Pure functions; any
// thread (the ones taking a QLocale format numbers and dates in it).

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MainWindow/StatusViews/ExplorerStatusRules.h"
#include "Platform/Timestamp.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"
#include "Scanning/OpaqueFolderPolicy.h"
#include "Scanning/Recommendation.h"
#include "Scanning/ScanSession.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/SearchMatches.h"

namespace ExplorerRules {

using CategoryBytes = std::map<DiskCategory, int64_t>;

// A search is active while the text, trimmed of whitespace and line breaks, is not empty.
bool searchActive(const QString& text);

// --- Map canvas

enum class CanvasState { opaqueFolder, list, orbit, treemap, scanning, noMap, emptyMap };

struct CanvasFacts {
    DiskNodePtr root;  // the displayed folder, if any
    // What the block-folder policy says of the root's path (asked only for a directory).
    std::optional<OpaqueFolderKind> opaqueKind;
    bool isScanning = false;
    bool hasSnapshot = false;
    bool listMode = false;
    bool orbitMode = true;
};
// The first state that applies: a root with bytes is drawn (as the block-folder card when it is
// such a folder and no scan runs, else in the layout of the flags); without one, the scanning
// placeholder while a scan runs, the no-map panel without a map, else the empty map.
CanvasState canvasState(const CanvasFacts& facts);
// The empty map's message: the model's error when it has one.
QString emptyMapMessage(const std::optional<QString>& scanError);

// The map views' category focus: none while Cleanup colours the map, else the hovered category,
// else the selected one.
std::optional<DiskCategory> categoryFocus(bool cleanupMode, std::optional<DiskCategory> hovered,
                                          std::optional<DiskCategory> selected);

// The colour the map spotlights in: the hovered recommendation's kind, else the accent.
enum class SpotlightTone { accent, review, reclaim };
SpotlightTone spotlightTone(const std::optional<Recommendation>& hoveredRecommendation);

// What the canvas knows on a rebuild, gathered from the window state and the model.
struct CanvasSource {
    DiskNodePtr root;
    bool isScanning = false;
    bool cleanupMode = false;
    std::optional<DiskCategory> selectedCategory;
    std::optional<DiskCategory> hoveredCategory;
    std::set<std::string> safePaths;
    std::set<std::string> spotlightPaths;
    std::optional<Recommendation> hoveredRecommendation;
    DiskNodePtr inspectedNode;
    QString explorerSearch;  // as typed
    std::optional<std::string> hoveredSearchNodeID;
    std::shared_ptr<const SearchMatches> searchResults;  // never null when handed on
    bool canGoBack = false;                                   // the folder trail is not empty
    std::optional<std::string> progressFolder;
    int64_t progressFolders = 0;
    int64_t progressFiles = 0;
};

// Each map view's inputs are made from a CanvasSource in ExplorerMapInputs.h.

// The overlay over a map while a folder is measured.
struct ExplorationOverlay {
    QString name;
    std::optional<std::string> currentFolder;
    int64_t visitedFolderCount = 0;
    int64_t visitedFileCount = 0;
};
std::optional<ExplorationOverlay> explorationOverlay(const std::optional<std::string>& exploringPath,
                                                     const std::optional<std::string>& exploringName,
                                                     const std::optional<std::string>& exploringFolder,
                                                     int64_t folders, int64_t files);

// --- Canvas placeholders

struct ScanningPlaceholderTexts {
    QString measuring;  // "Measuring <folder>…"
    QString folders;
    QString files;
    QString hint;
};
ScanningPlaceholderTexts scanningPlaceholder(const std::optional<std::string>& folder, int64_t folders,
                                             int64_t files, bool mapsStartupDisk, const QLocale& locale);
struct NoMapTexts {
    QString title;
    QString subtitle;
    QString button;
};
NoMapTexts noMapPanel(bool wasScanStopped);

// --- Search field and matches

// "1 match", else "<n> matches".
QString matchCountText(int64_t n);

enum class MatchLineKind { hidden, noMatches, row, compactMenu };

// One of the match line's alternatives, fully decided.
struct MatchLine {
    MatchLineKind kind = MatchLineKind::hidden;
    int chips = 0;         // chips shown (row)
    int moreCount = 0;     // the More menu's "+N"; 0: no More menu
    int menuFirst = 0;     // results [menuFirst, menuEnd) are menu items (More or compact)
    int menuEnd = 0;
    int refineCount = 0;   // "Refine the search for N more"; 0: no refine line
};
inline constexpr int kReachableMatches = 15;

// The row with k chips for n results.
MatchLine matchRow(int n, int k);
MatchLine compactMatchMenu(int n);
// The line the panel shows: hidden unless a search is active outside the List layout; the
// no-matches row for no results; else the first of the rows with 3, 2 and 1 chips whose ideal
// width (`rowWidths[0]` for 3 chips …) fits `available`, else the compact menu.
MatchLine matchLine(int n, bool searchActive, bool listMode, const std::array<double, 3>& rowWidths,
                    double available);

// "+N", "Refine the search for N more", "<name> · <size>", "Open <path>" / "Inspect <path>".
QString moreLabel(int moreCount);
QString refineText(int refineCount);
QString matchMenuTitle(const DiskNode& node);
QString matchChipHelp(const DiskNode& node);
// What a screen reader reads of a match: its path below the folder the map shows (`folder`; the
// whole path for a match elsewhere) and its size, "app/node_modules, 3 MB", so that matches of
// one name are told apart.
QString matchAccessibility(const DiskNode& node, const std::string& folder);
QString compactMenuLabel(int n);
QString compactMenuAccessibility(int n);
const char* matchSymbol(DiskCategory category);

// --- Folder trail

// The crumbs for `n` entered folders. Positions: 0 is the scan root, i + 1 the folder i.
struct Trail {
    bool rootIsCurrent = true;           // only the scan-root chip
    std::vector<int> earlierFolders;     // folders in the "Earlier folders" menu (indices)
    std::vector<int> visibleFolders;     // folders shown as crumbs; the last is current
};
Trail trail(int n);
// Back goes to position n − 1, when there is a folder to leave.
std::optional<int> backPosition(int n);

// --- Status line

struct StatusFacts {
    DiskNodePtr displayedRoot;
    bool isScanning = false;
    bool wasScanStopped = false;
    bool isShowingCachedScan = false;
    bool listMode = false;
    bool cleanupMode = false;
    bool hasSnapshot = false;
    int64_t snapshotFolders = 0;
    int64_t snapshotFiles = 0;
    std::optional<Timestamp> snapshotFinishedAt;
    bool previewHasRoot = false;
    int64_t progressFolders = 0;
    int64_t progressFiles = 0;
    std::optional<Recommendation> hoveredRecommendation;
    std::optional<LargeFile> hoveredLargeFile;
    int64_t selectedSafeCount = 0;
    int64_t visibleSelectedSafeCount = 0;
    int64_t selectedSafeBytes = 0;
    std::optional<DiskCategory> selectedCategory;
    std::optional<DiskCategory> hoveredCategory;
    const CategoryBytes* categoryBytes = nullptr;
    // What the scan session watcher follows of the finished map (DiskMapState::Map).
    std::optional<WatchCoverage> watchCoverage;
};
// The status line's inputs; the line itself chooses what to show from them.
ExplorerStatusInputs statusInputs(const StatusFacts& facts, const QLocale& locale);
// What of a finished map is not followed as files change, in a sentence; none when all of it is
// (or nothing is said of it). Counts are grouped in `locale`.
std::optional<QString> unfollowedText(const std::optional<WatchCoverage>& coverage, const QLocale& locale);

// --- Categories

struct LegendRow {
    DiskCategory category{};
    QString title;
    int64_t bytes = 0;
    double share = 0;  // of the root bytes, capped at 1
    bool selected = false;
    bool hovered = false;
    bool enabled = false;  // clickable: not in Cleanup colouring and some bytes
    double opacity = 1;    // 0.55 without bytes
    QString sizeText;      // compact size, or "—"
    bool sizeInInk = false;
    double fillOpacity = 0;    // of the category's fill behind the row; 0: none
    double borderOpacity = 0;  // of the category's ink around it; 0: none
    double ringOpacity = 0;
    double ringRotation = -28;  // degrees
    double barOpacity = 0.55;
    QString toolTip;
    QString accessibilityLabel;
    QString accessibilityHint;
};
std::vector<LegendRow> legendRows(const CategoryBytes& bytes, int64_t rootBytes,
                                  std::optional<DiskCategory> selected, std::optional<DiskCategory> hovered,
                                  bool cleanupMode, bool reduceMotion);
// The share bar under a row `rowWidth` wide: the track and the filled part.
struct ShareBar {
    double track = 0;
    double fill = 0;
};
ShareBar shareBar(double rowWidth, double share);
// A click on a legend row: the selected category afterwards.
std::optional<DiskCategory> legendClick(DiskCategory category, std::optional<DiskCategory> selected);
// The pointer entering or leaving a legend row.
struct LegendHover {
    bool changes = false;  // false: nothing happens at all
    std::optional<DiskCategory> hoveredCategory;
    bool clearsMapHover = false;
};
LegendHover legendHover(DiskCategory category, bool entering, bool cleanupMode, const QString& explorerSearch,
                        int64_t bytes, std::optional<DiskCategory> hovered);

struct StripMenuItem {
    std::optional<DiskCategory> category;  // none: "All categories"
    QString title;
    bool enabled = true;
};
struct Strip {
    QString label;  // the selected category, or "All categories"
    bool menuEnabled = true;
    std::vector<StripMenuItem> items;  // "All categories", then the seven (a divider between)
    QString total;                     // "<size> in view"
};
Strip strip(const CategoryBytes& bytes, int64_t rootBytes, std::optional<DiskCategory> selected, bool cleanupMode);

// --- Header

// "All folders on the startup disk, sized by space used" for "/", else "<path>, sized by space used".
QString headerSubtitle(const std::string& selectedURL);

enum class ModeAction { category, cleanup, map, list, orbit };
struct ModeSegment {
    ModeAction action{};
    QString title;
    const char* symbol = nullptr;  // none for the colouring segments and Orbit
    // What a colouring segment shows in place of its title in the narrowest header.
    const char* narrowSymbol = nullptr;
    bool orbitGlyph = false;
    int64_t badge = 0;
    bool selected = false;
    int shortcutKey = 0;  // the digit pressed with Ctrl
    double width = 68;    // 83 with a badge
    QString accessibilityLabel;
    std::optional<QString> help;  // the Cleanup segment only
};
std::vector<ModeSegment> colouringSegments(bool cleanupMode, int64_t selectedSafeCount);
std::vector<ModeSegment> layoutSegments(bool listMode, bool orbitMode);

// How the header's two switches fit beside the title: at their segments' own widths; each segment
// hugging what it shows; narrower, the layout segments showing their symbols alone (their titles
// stay their names and tool tips); or, narrowest (a small screen at a large scale), the colouring
// segments too. The first form whose row (`widths`, in this order) fits `available`, else the
// narrowest.
enum class HeaderForm { full, snug, symbols, allSymbols };
HeaderForm headerForm(double available, const std::array<double, 4>& widths);

// How the search row fits the card: the title, the field at its width of 250, the match count
// (while a search is active) and the focus button, 10 apart. A row too narrow for all of them lets
// the focus button go first (Ctrl+F still focuses the field), then the count (the matches below
// still show it, and it is still spoken), and only then narrows the field, down to its least
// width; the title keeps its words.
inline constexpr double kSearchFieldWidth = 250;
inline constexpr double kSearchFieldLeastWidth = 150;
struct SearchRowFit {
    bool showsFocusButton = true;
    bool showsCount = true;
    double fieldWidth = kSearchFieldWidth;
    bool operator==(const SearchRowFit&) const = default;
};
// `countWidth`: none while no search is active.
SearchRowFit searchRowFit(double available, double titleWidth, std::optional<double> countWidth, double focusWidth);

struct SidebarToggle {
    bool showsMapFocusText = false;
    QString help;
    QString accessibilityLabel;
    QString accessibilityValue;
};
SidebarToggle sidebarToggle(bool recommendationsVisible);

}  // namespace ExplorerRules
