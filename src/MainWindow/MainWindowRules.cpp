/*
 * Turns heights, flags, volumes and paths into the layout figures and wording the window shows,
 * keeping no state between calls. The height functions build on each other: showsCapacityRow asks
 * explorerRowHeight what would be left with the capacity row in place, and leastExplorerRowHeight
 * turns to usableExplorerRowHeight below the minimum content height. Both free-space functions
 * pass their readings through the same filter, so they settle on the same volume.
 */
#include "MainWindow/MainWindowRules.h"

#include <algorithm>

#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Scanning/SizeText.h"

namespace MainWindowRules {

LayoutMode layoutMode(bool listMode, bool orbitMode) {
    if (listMode) return LayoutMode::list;
    return orbitMode ? LayoutMode::orbit : LayoutMode::treemap;
}

double explorerRowHeight(double height, ColumnRows rows) {
    constexpr double kColumnInsets = 40;
    constexpr double kGap = 14;
    double reserved = 96;  // the metrics row
    int optionalRows = 0;
    if (rows.capacityRow) {
        reserved += 96;
        ++optionalRows;
    }
    if (rows.scanGapBanner) {
        reserved += 34;
        ++optionalRows;
    }
    if (rows.noticeBanner) {
        reserved += 30;
        ++optionalRows;
    }
    // The metrics row, the optional rows and the explorer row make optionalRows + 2 rows, hence
    // optionalRows + 1 gaps. At 700 points with all three optional rows this gives 700 - 40 - 256
    // - 56 = 348; at 400 points it would give 48, so the floor of 220 applies.
    return std::max(kMinimumExplorerRowHeight, height - kColumnInsets - reserved - kGap * (optionalRows + 1));
}

double usableExplorerRowHeight(double aroundCanvas) {
    return aroundCanvas + kUsableCanvasHeight;
}

double leastExplorerRowHeight(double contentHeight, double aroundCanvas, double shownHeight) {
    if (contentHeight >= kMinimumContentHeight) return kMinimumExplorerRowHeight;
    // The floor is applied last, so it wins even over a shorter view. With 150 points around the
    // canvas the wish is 370: a view of 300 cuts it to 300, and a view of 180 still yields 220.
    return std::max(kMinimumExplorerRowHeight, std::min(usableExplorerRowHeight(aroundCanvas), shownHeight));
}

bool showsCapacityRow(bool wanted, double contentHeight, double columnHeight, ColumnRows rows, double aroundCanvas) {
    if (!wanted) return false;
    if (contentHeight < kMinimumContentHeight) return true;
    rows.capacityRow = true;
    // `rows` is a copy, so setting the flag tests the layout without changing the caller's. A
    // 600-point column without banners leaves an explorer row of 340: with 160 points around the
    // canvas the map gets 180 and the row shows, with 200 it gets 140 and the row gives way.
    return explorerRowHeight(columnHeight, rows) - aroundCanvas >= kLeastCanvasHeight;
}

bool usesCompactLegend(double height) {
    return height < 750;
}

bool usesCompactSidebar(double explorerRowHeight) {
    return explorerRowHeight < 390;
}

FolderTransition folderTransition(FolderNavigationDirection direction, bool reduceMotion) {
    if (reduceMotion) return {true, 0, 1};
    // Going inward starts the new content on the right, going outward on the left; both grow from
    // the same scale.
    return {false, direction == FolderNavigationDirection::inward ? 24.0 : -24.0, 0.975};
}

OpaqueFolderCard opaqueFolderCard(OpaqueFolderKind kind) {
    static constexpr const char* kGenerated =
        "Tavrik counts this folder's space without mapping every generated file inside it.";
    static constexpr const char* kHistory =
        "Tavrik counts this folder's space without mapping its internal history. It is never suggested for "
        "cleanup.";
    static constexpr const char* kBuildOutput = "Build output, measured together";
    // There is no default case, so a compiler can warn about a kind left out; a value outside the
    // enumeration gets the build output card below.
    switch (kind) {
        case OpaqueFolderKind::nodeModules:
            return {"Dependencies, measured together", "shippingbox.fill", kGenerated};
        case OpaqueFolderKind::nextBuild:
        case OpaqueFolderKind::swiftBuild:
        case OpaqueFolderKind::cargoTarget:
        case OpaqueFolderKind::xcodeDerivedData:
            return {kBuildOutput, "hammer.fill", kGenerated};
        case OpaqueFolderKind::pythonEnvironment:
            return {"Environment, measured together", "chevron.left.forwardslash.chevron.right", kGenerated};
        case OpaqueFolderKind::pythonCache:
            return {"Python cache, measured together", "arrow.clockwise.circle.fill", kGenerated};
        case OpaqueFolderKind::packageCache:
            return {"Package cache, measured together", "arrow.clockwise.circle.fill", kGenerated};
        case OpaqueFolderKind::gitRepository:
            return {"Version history, measured together", "clock.arrow.circlepath", kHistory};
    }
    return {kBuildOutput, "hammer.fill", kGenerated};
}

namespace {

// Both free-space functions rely on this check: a total of zero must not reach the division that
// gives the orbit fraction.
std::optional<VolumeSpace> usable(const std::optional<VolumeSpace>& volume) {
    if (volume && volume->total > 0) return volume;
    return std::nullopt;
}

}  // namespace

std::optional<VolumeSpace> freeMetricVolume(const std::optional<VolumeSpace>& liveVolume,
                                            const std::optional<VolumeSpace>& displayedVolume) {
    if (std::optional<VolumeSpace> live = usable(liveVolume)) return live;
    return usable(displayedVolume);
}

FreeSpaceCard freeSpaceCard(const std::optional<VolumeSpace>& liveVolume,
                            const std::optional<VolumeSpace>& displayedVolume) {
    const std::optional<VolumeSpace> live = usable(liveVolume);
    const std::optional<VolumeSpace> shown = live ? live : usable(displayedVolume);
    FreeSpaceCard card;
    if (live) {
        card.title = "Free right now";
        card.help = "Live capacity updates about every 30 seconds; the storage orbit reflects the last scan";
    } else {
        card.title = "Free at scan start";
        card.help = "Capacity measured at scan start";
    }
    if (shown) {
        card.value = SizeText::string(shown->free, true);
        card.detail = "of " + SizeText::string(shown->total, true);
        const double fraction = static_cast<double>(shown->free) / static_cast<double>(shown->total);
        // The casts above avoid integer division, so 120 free of 480 gives 0.25. The clamp keeps
        // the fraction in range when the reading reports more free than total.
        card.orbitFraction = std::clamp(fraction, 0.0, 1.0);
    } else {
        card.value = "\u2014";
        // This looks at the unfiltered scan volume: one that exists without a positive total reads
        // as unavailable, none at all gets the neutral wording.
        card.detail = displayedVolume ? "capacity unavailable" : "on this volume";
    }
    return card;
}

std::string scanRootLabel(const std::string& selectedPath, const std::string& homeDirectory) {
    const std::string path = Paths::standardized(selectedPath);
    if (path == "/") return "Startup disk";
    // Both paths are standardized so that two spellings of the same folder compare equal; an empty
    // home folder matches nothing.
    if (!homeDirectory.empty() && path == Paths::standardized(homeDirectory)) return "~ Home";
    return Paths::lastComponent(path);
}

std::string mapOutcomeAnnouncement(const MapOutcome& outcome) {
    // The order decides what is said: an error hides any map figures, a stopped scan without a map
    // gets its own sentence, and no map for any other reason gives an empty string. Past these
    // checks `bytes` is set.
    if (outcome.error) return *outcome.error;
    if (outcome.stopped && !outcome.bytes) return "Scan stopped. Scan again to build the disk map.";
    if (!outcome.bytes) return {};
    const std::string path = Paths::standardized(outcome.folder);
    const std::string folder = path == "/" ? std::string("Startup Disk")
                                           : DisplayText::name(Paths::lastComponent(path)).toStdString();
    const std::string total = SizeText::string(*outcome.bytes, false) + " in " + std::to_string(outcome.folders) +
                              (outcome.folders == 1 ? " folder" : " folders");
    if (outcome.savedMap && !outcome.stopped) return "Saved map of " + folder + " restored: " + total;
    const std::string mapped = folder + (outcome.stopped ? " mapped so far: " : " mapped: ") + total;
    // A stopped scan leaves the part it measured on the map.
    if (outcome.stopped)
        return mapped + ". The scan stopped before every folder was measured. Scan again to map more space.";
    if (outcome.unfollowed) return mapped + ". " + *outcome.unfollowed + ".";
    return mapped;
}

}  // namespace MainWindowRules
