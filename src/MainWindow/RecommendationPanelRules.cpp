/*
 * Turns flags and counts about the scan, the selection and a running cleanup into the sidebar's
 * texts, symbols and enabled states. Where several flags can hold at once, the order of the tests
 * decides which text wins. A jump item carries its Section, and sectionAnchor passes that
 * section's name on to requestedAnchor, so a menu jump and a jump by name end at the same string.
 * toolsMenu is built from toolTiles, and SheetsState::openTool reads that list too, so one enabled
 * flag governs tile, menu item and opening. No state is kept between calls.
 */
#include "MainWindow/RecommendationPanelRules.h"

#include <algorithm>

#include "Scanning/SizeText.h"

namespace RecommendationPanelRules {

namespace {

const std::string kMiddleDot = "\u00B7";

// Exactly 1 takes the singular and 0 the plural, as in "0 safe items". The phrase may include a
// verb, which lets the footer's spoken totals agree in number as well.
std::string counted(int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// The compact branch returns early, leaving the heading unset and the tool tiles off. In both
// layouts a saved map is tested before a changed one, so its text wins when both flags are set.
PanelStatus panelStatus(bool compact, bool isShowingCachedScan, bool mapNeedsRefresh) {
    PanelStatus status;
    if (compact) {
        if (isShowingCachedScan) {
            status.text = "Scan again for current sizes.";
        } else if (mapNeedsRefresh) {
            status.text = "Sizes may have changed; selected folders are checked before cleanup.";
        } else {
            status.text = "Select items to clean or review.";
        }
        return status;
    }
    status.heading = "Choose safe items to clean in Tavrik";
    status.showsToolTiles = true;
    if (isShowingCachedScan) {
        status.text = "Sizes are from the last scan. Scan again for a fresh map.";
    } else if (mapNeedsRefresh) {
        status.text = "The map changed. Selected folders are checked again before cleanup; scan again for current sizes.";
    } else {
        status.text = "Measured during the scan; actual savings may be lower.";
    }
    return status;
}

// The first matching test wins. A running scan comes first, so its card shows even while
// recommendations from before are still present.
StatusCard statusCard(const StatusCardInputs& inputs) {
    if (inputs.isScanning) {
        return {StatusCardKind::scanning, "Finding space you can reclaim", "Suggestions appear when the scan finishes.",
                false};
    }
    // An empty initializer gives kind none, meaning no card at all. From here on there is nothing
    // to suggest, and the remaining tests only pick the explanation.
    if (inputs.hasRecommendations) return {};
    if (inputs.wasScanStopped) {
        return {StatusCardKind::empty, "Scan stopped", "Scan again to see cleanup suggestions.", true};
    }
    if (inputs.mapNeedsRefresh) {
        return {StatusCardKind::empty, "Map changed", "Scan again for current sizes and suggestions.", true};
    }
    // Tested after the stopped case, so a first scan stopped before it produced a map says "Scan
    // stopped" and offers the button instead of "Ready when you are".
    if (!inputs.hasSnapshot) {
        return {StatusCardKind::empty, "Ready when you are", "Recommendations appear after a scan.", false};
    }
    return {StatusCardKind::empty, "Looking tidy", "No cleanup suggestions found in this folder.", false};
}

// Selected ids outside the review list do not count, and an empty review list gives false.
bool showsReviewNote(const std::vector<std::string>& reviewIDs, const std::set<std::string>& selectedIDs) {
    return std::any_of(reviewIDs.begin(), reviewIDs.end(),
                       [&](const std::string& id) { return selectedIDs.count(id) > 0; });
}

std::string sectionName(Section section) {
    switch (section) {
        case Section::safe:
            return "safe";
        case Section::review:
            return "review";
        case Section::largestFiles:
            return "files";
    }
    // Reached only by a value outside the enumerators, since the switch covers all three.
    return "safe";
}

std::string sectionAnchor(Section section, int64_t generation) {
    return requestedAnchor(sectionName(section), generation);
}

// The generation is part of the string, so "safe-12" no longer matches once the list is at
// generation 13.
std::string requestedAnchor(const std::string& name, int64_t generation) {
    return name + "-" + std::to_string(generation);
}

// Sections without items are left out: counts 3, 0 and 5 give "Safe to remove · 3" and "Largest
// files · 5".
std::vector<JumpItem> jumpMenu(int64_t safeCount, int64_t reviewCount, int64_t largestFileCount) {
    std::vector<JumpItem> items;
    const auto add = [&](const char* label, int64_t count, Section section) {
        if (count > 0) items.push_back({std::string(label) + " " + kMiddleDot + " " + std::to_string(count), section});
    };
    add("Safe to remove", safeCount, Section::safe);
    add("Review first", reviewCount, Section::review);
    add("Largest files", largestFileCount, Section::largestFiles);
    return items;
}

// Only the duplicates tile depends on the scan. It has to stay first, because toolsMenu renames
// the front entry.
std::vector<ToolEntry> toolTiles(bool isScanning) {
    return {
        {TavrikTool::duplicates, "Duplicates", "square.on.square", "Find exact file copies", !isScanning},
        {TavrikTool::aiStorage, "AI Storage", "sparkles.rectangle.stack",
         "Review AI cache, logs, models, and conversations by tool", true},
        {TavrikTool::devCleanup, "Dev Cleanup", "hammer.fill", "Find generated project folders and select them by group",
         true},
        {TavrikTool::activity, "Space Tracker", "clock.arrow.circlepath",
         "See recent downloads, daily checks, and cleanup history", true},
    };
}

std::vector<ToolEntry> toolsMenu(bool isScanning) {
    // This is the menu's own list, so the new title and the cleared help texts do not reach the
    // tiles.
    std::vector<ToolEntry> entries = toolTiles(isScanning);
    // The menu names the duplicate finder in full; its items carry no help of their own.
    entries.front().title = "Duplicate Finder";
    for (ToolEntry& entry : entries) entry.help.clear();
    return entries;
}

// Review notes alone need no fresh scan: on a saved map, 0 safe and 2 review items give "Preview
// notes", while 1 safe and 2 review items give "Scan again".
PreviewButton previewButton(int64_t selectedSafeCount, int64_t selectedReviewCount, bool isShowingCachedScan,
                            bool hasSelection, bool isMovingDuplicates) {
    PreviewButton button;
    button.rescanFirst = selectedSafeCount > 0 && isShowingCachedScan;
    if (button.rescanFirst) {
        button.title = "Scan again";
        button.symbol = "arrow.clockwise";
        button.help = "Scan again before previewing cleanup commands";
    } else if (selectedSafeCount == 0 && selectedReviewCount > 0) {
        button.title = "Preview notes";
        button.symbol = "eye";
        button.help = "Review comment-only notes before copying";
    } else {
        button.title = "Preview script";
        button.symbol = "eye";
        button.help = "Review selected commands and notes before copying";
    }
    // Applies to the rescan form too, so "Scan again" is also disabled while duplicates are being
    // moved.
    button.enabled = hasSelection && !isMovingDuplicates;
    button.opacity = button.enabled ? 1.0 : kPreviewDisabledOpacity;
    return button;
}

Footer footer(const FooterInputs& in) {
    Footer f;
    const bool savedMap = in.isShowingCachedScan;
    // Copying needs a rescan only when safe commands are part of the selection; notes alone can be
    // copied from a saved map. Cleaning looks at savedMap by itself.
    const bool staleCopy = in.selectedSafeCount > 0 && savedMap;

    f.footprint = SizeText::string(in.selectedSafeBytes, false);
    f.safeChip = counted(in.selectedSafeCount, "safe item", "safe items");
    f.reviewChip = counted(in.selectedReviewCount, "review note", "review notes");
    // Count words agree with their counts: "1 safe selection can", "2 review selections stay".
    f.totalsAccessibility = f.footprint + " safe cleanup footprint; " +
                            counted(in.selectedSafeCount, "safe selection can", "safe selections can") +
                            " be cleaned in Tavrik; " +
                            counted(in.selectedReviewCount, "review selection stays", "review selections stay") +
                            " manual";

    // Selecting needs safe items to exist, clearing needs something selected, and both lock during
    // a cleanup.
    f.selectSafeTitle = in.allSafeSelected ? "Clear safe" : "Select safe";
    f.selectSafeEnabled = in.hasSafeItems && !in.isCleaning;
    f.clearAllEnabled = in.hasSelection && !in.isCleaning;

    // The confirmation replaces only title and symbol; the tooltip and copyRescansFirst below
    // still follow staleCopy.
    if (in.copied) {
        f.copyTitle = "Copied";
        f.copySymbol = "checkmark";
    } else if (staleCopy) {
        f.copyTitle = "Scan again";
        f.copySymbol = "arrow.clockwise";
    } else if (in.selectedSafeCount == 0 && in.selectedReviewCount > 0) {
        f.copyTitle = "Copy notes";
        f.copySymbol = "doc.on.doc";
    } else {
        f.copyTitle = "Copy script";
        f.copySymbol = "doc.on.doc";
    }
    f.copyTooltip = staleCopy ? "Scan again before copying cleanup commands" : "Copy selected commands and review notes";
    f.copyEnabled = in.hasSelection && !in.isCleaning && !in.isMovingDuplicates;
    f.copyRescansFirst = staleCopy;

    f.cleanShowsProgress = in.isCleaning;
    f.cleanSymbol = savedMap ? "arrow.clockwise" : "sparkles";
    // Progress takes precedence over the saved-map title: a current title of "Caches" at 2 of 5
    // reads "Caches · 2/5".
    if (in.isCleaning) {
        f.cleanTitle = in.cleanupCurrentTitle + " " + kMiddleDot + " " + std::to_string(in.cleanupProgress) + "/" +
                       std::to_string(in.cleanupTotal);
    } else {
        f.cleanTitle = savedMap ? "Scan again to clean" : "Clean selected";
    }
    f.cleanTooltip = savedMap ? "Rescan before cleaning. Choices stay selected only when their locations still match."
                              : "Review the selected safe cleanup actions";
    f.cleanAccessibility = savedMap ? "Scan again before cleaning selected items"
                                    : "Clean " + std::to_string(in.selectedSafeCount) + " selected safe " +
                                          (in.selectedSafeCount == 1 ? "item" : "items");
    // Moving duplicate copies to the Trash refuses a cleanup, so the button does not offer one then.
    f.cleanEnabled = in.selectedSafeCount > 0 && !in.isScanning && !in.isCleaning && in.hasSnapshot &&
                     !in.isMovingDuplicates;
    // Set from the saved map alone, so it can be true while the button is disabled. Callers need
    // to check cleanEnabled as well.
    f.cleanRescansFirst = savedMap;
    return f;
}

}  // namespace RecommendationPanelRules
