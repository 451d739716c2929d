#pragma once
// The recommendations sidebar's plain rules: the status texts under its header, the card shown
// when there is nothing to suggest, the review note, the jump menu and the anchors it scrolls
// to, the storage tool shortcuts, the preview button and the selection footer's texts and
// enabled states. Pure functions of their arguments; any thread. The widgets only draw what
// these return, so every choice is tested here without a window.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tools/TavrikTool.h"

namespace RecommendationPanelRules {

inline constexpr double kPanelWidth = 390;

// --- Status block under the header
struct PanelStatus {
    std::optional<std::string> heading;  // the regular panel's line above the status text
    std::string text;
    bool showsToolTiles = false;  // regular: tiles under the status; compact: a header menu instead
};
PanelStatus panelStatus(bool compact, bool isShowingCachedScan, bool mapNeedsRefresh);

// --- The card between the groups and the largest files
enum class StatusCardKind { none, scanning, empty };
struct StatusCardInputs {
    bool isScanning = false;
    bool hasRecommendations = false;
    bool wasScanStopped = false;
    bool mapNeedsRefresh = false;
    bool hasSnapshot = false;
};
struct StatusCard {
    StatusCardKind kind = StatusCardKind::none;
    std::string title;
    std::string subtitle;
    bool showsScanAgain = false;
};
StatusCard statusCard(const StatusCardInputs& inputs);

// --- Review note: some review item is selected.
inline constexpr const char* kReviewNote =
    "Review first items are never cleaned automatically. They become comments in a copied script.";
bool showsReviewNote(const std::vector<std::string>& reviewIDs, const std::set<std::string>& selectedIDs);

// --- Sections and the jump menu
enum class Section { safe, review, largestFiles };
// "safe", "review" or "files".
std::string sectionName(Section section);
// The scroll anchor of a section in the list of scan generation `generation`: "safe-12".
std::string sectionAnchor(Section section, int64_t generation);
// The anchor a jump request by name ("safe" or "review") scrolls to.
std::string requestedAnchor(const std::string& name, int64_t generation);

struct JumpItem {
    std::string title;  // "Safe to remove · 3"
    Section section;
    bool operator==(const JumpItem&) const = default;
};
// The items present for these counts, in menu order; the menu is disabled when there are none.
std::vector<JumpItem> jumpMenu(int64_t safeCount, int64_t reviewCount, int64_t largestFileCount);

// --- Storage tools: the regular panel's tiles and the compact panel's header menu
struct ToolEntry {
    TavrikTool tool;
    std::string title;
    std::string symbol;
    std::string help;  // tiles only
    bool enabled = true;
};
std::vector<ToolEntry> toolTiles(bool isScanning);
std::vector<ToolEntry> toolsMenu(bool isScanning);

// --- Preview button
// How opaque the whole button is drawn while disabled.
inline constexpr double kPreviewDisabledOpacity = 0.52;
struct PreviewButton {
    std::string title;
    std::string symbol;
    std::string help;
    bool enabled = false;
    double opacity = 1;
    bool rescanFirst = false;  // pressing it scans again instead of opening the preview
};
PreviewButton previewButton(int64_t selectedSafeCount, int64_t selectedReviewCount, bool isShowingCachedScan,
                            bool hasSelection, bool isMovingDuplicates);

// --- Selection footer
struct FooterInputs {
    int64_t selectedSafeBytes = 0;
    int64_t selectedSafeCount = 0;
    int64_t selectedReviewCount = 0;
    bool hasSafeItems = false;
    bool allSafeSelected = false;
    bool hasSelection = false;
    bool isScanning = false;
    bool isCleaning = false;
    bool isMovingDuplicates = false;
    bool isShowingCachedScan = false;
    bool hasSnapshot = false;
    bool copied = false;
    std::string cleanupCurrentTitle;
    int64_t cleanupProgress = 0;
    int64_t cleanupTotal = 0;
};

struct Footer {
    std::string footprint;  // "1.2 GB"
    std::string safeChip;   // "1 safe item"
    std::string reviewChip;
    std::string totalsAccessibility;

    std::string selectSafeTitle;  // "Select safe" or "Clear safe"
    bool selectSafeEnabled = false;
    bool clearAllEnabled = false;

    std::string copyTitle;
    std::string copySymbol;
    std::string copyTooltip;
    bool copyEnabled = false;
    bool copyRescansFirst = false;

    bool cleanShowsProgress = false;  // an activity indicator instead of the symbol
    std::string cleanSymbol;
    std::string cleanTitle;
    std::string cleanTooltip;
    std::string cleanAccessibility;
    bool cleanEnabled = false;
    bool cleanRescansFirst = false;
};
Footer footer(const FooterInputs& inputs);

inline constexpr const char* kFootprintCaption = "safe cleanup footprint";
inline constexpr const char* kFootprintTooltip =
    "Space currently used by selected locations. Actual savings may be lower, and Trash must be emptied separately.";
inline constexpr const char* kClearAllTooltip = "Clear safe and review selections";

}  // namespace RecommendationPanelRules
