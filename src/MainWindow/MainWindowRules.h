#pragma once
// The main window's plain rules: which map layout the two stored flags choose, how tall the
// explorer row is, the card shown for a folder measured as one block, the free-space card and the
// label of the scanned location. Pure functions of their arguments; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/SettingsKeys.h"
#include "Scanning/OpaqueFolderPolicy.h"
#include "Scanning/VolumeSpace.h"

// The direction of the last folder move; chooses the slide of the map's folder transition.
enum class FolderNavigationDirection { inward, outward };

namespace MainWindowRules {

// The settings keys of the three layout flags the main window keeps across launches.
inline constexpr const char* kListModeKey = SettingsKeys::kExplorerListMode;
inline constexpr const char* kOrbitModeKey = SettingsKeys::kExplorerOrbitMode;
inline constexpr const char* kRecommendationsVisibleKey = SettingsKeys::kRecommendationsVisible;

enum class LayoutMode { list, orbit, treemap };

// The list flag wins; otherwise the orbit flag; neither gives the treemap.
LayoutMode layoutMode(bool listMode, bool orbitMode);

// The optional rows of the main column above the explorer row.
struct ColumnRows {
    bool capacityRow = false;    // 96 points
    bool scanGapBanner = false;  // 34 points
    bool noticeBanner = false;   // 30 points
};

inline constexpr double kSidebarWidth = 390;
inline constexpr double kMinimumExplorerRowHeight = 220;

// The explorer row's height in a content area `height` points tall: what is left after the
// column's insets, the metrics row, the optional rows and the gaps between the rows, never
// below 220.
double explorerRowHeight(double height, ColumnRows rows);
// The least height of the window's content, top bar included, wherever the screen has room for it.
inline constexpr int kMinimumContentHeight = 660;
// The least height the map canvas is given in a window shorter than its own minimum (a screen
// without room for it): room for the orbit's ring at its full (not compact) size beside three rows
// of its list, for three rows of the explorer list, or for a treemap as tall. The main column then
// scrolls, and opens on the map.
inline constexpr double kUsableCanvasHeight = 220;
// The explorer row's least height: the explorer around a canvas of kUsableCanvasHeight, given what
// the explorer's other parts take (`aroundCanvas`).
double usableExplorerRowHeight(double aroundCanvas);
// The least height of the explorer row in a content area `contentHeight` points tall (top bar
// included). A window of its minimum height or taller shows every row of the column without
// scrolling: the row is what explorerRowHeight gives, and the map takes what the explorer's other
// parts leave of it. A shorter window scrolls its column anyway, and its row keeps room for a
// usable map (usableExplorerRowHeight), though never more than the column shows at once
// (`shownHeight`, the column's view), so that the map, the legend under it and the sidebar's main
// button all show where the column opens on the row; and never less than 220.
double leastExplorerRowHeight(double contentHeight, double aroundCanvas, double shownHeight);
// The least height of the map canvas in a window that shows its whole column: room for three
// rows of the explorer list (of their names alone, under its header) and of the orbit's list.
inline constexpr double kLeastCanvasHeight = 173;
// Whether the capacity row, asked for (`wanted`), shows in a window `contentHeight` points tall (top
// bar included) whose column below the top bar is `columnHeight` tall, with `rows` above the
// explorer row (the capacity row's own flag aside). Where the window shows its whole column
// without scrolling (kMinimumContentHeight or taller) and the explorer row would leave the map
// less than kLeastCanvasHeight beside the explorer's other parts (`aroundCanvas`), it gives way:
// its figures are the metric cards' too. A shorter window scrolls its column and keeps it.
bool showsCapacityRow(bool wanted, double contentHeight, double columnHeight, ColumnRows rows, double aroundCanvas);
// The explorer shows its one-line category legend in a content area below 750 points.
bool usesCompactLegend(double height);
// The sidebar uses its shorter layout in an explorer row below 390 points.
bool usesCompactSidebar(double explorerRowHeight);

// How the map's content changes when the shown folder does. The leaving content only fades.
struct FolderTransition {
    bool fadeOnly = false;         // reduce motion: a plain fade both ways
    double insertionOffset = 0;    // horizontal start of the new content: +24 from the right, -24 from the left
    double insertionScale = 1;     // the new content grows from this scale about its centre
};
FolderTransition folderTransition(FolderNavigationDirection direction, bool reduceMotion);

// What takes the place of the map for a folder measured as one block.
struct OpaqueFolderCard {
    const char* title;
    const char* symbol;
    const char* explanation;
};
OpaqueFolderCard opaqueFolderCard(OpaqueFolderKind kind);

// The volume the free-space card shows: the live reading when it has a positive total, else the
// scan's volume under the same condition, else none.
std::optional<VolumeSpace> freeMetricVolume(const std::optional<VolumeSpace>& liveVolume,
                                            const std::optional<VolumeSpace>& displayedVolume);

struct FreeSpaceCard {
    std::string title;
    std::string value;
    std::string detail;
    std::string help;
    std::optional<double> orbitFraction;  // free share of the total, 0 to 1
};
// The free-space card. Title and help name where the figures come from: "Free right now" only
// when the value is the live reading itself, so a live reading without a usable total never
// labels the scan's figures as current.
FreeSpaceCard freeSpaceCard(const std::optional<VolumeSpace>& liveVolume,
                            const std::optional<VolumeSpace>& displayedVolume);

// "Startup disk" for "/", "~ Home" for the home folder, else the folder's last component.
std::string scanRootLabel(const std::string& selectedPath, const std::string& homeDirectory);

// How a scan or the opening of a saved map ended, for what a screen reader says of it.
struct MapOutcome {
    std::string folder;  // the mapped folder's path
    // The map now shown, none when the scan left no map: its total and the folders it visited
    // (of a stopped scan, the part it measured).
    std::optional<int64_t> bytes;
    int64_t folders = 0;
    bool stopped = false;
    std::optional<std::string> error;  // the failure the window shows
    bool savedMap = false;             // the map is a saved one, opened rather than scanned
    // What of the map is not followed as files change (ExplorerRules::unfollowedText).
    std::optional<std::string> unfollowed;
};
// "Downloads mapped: 73 MB in 15 folders", with what of it is not followed after it; of a saved
// map, "Saved map of Downloads restored: 73 MB in 15 folders"; of a stopped scan, what it mapped
// so far followed by the stopped sentence the window shows; the failure the window shows
// instead. The folder's name is set apart as a name
// ("Startup Disk" for the root).
std::string mapOutcomeAnnouncement(const MapOutcome& outcome);

}  // namespace MainWindowRules
