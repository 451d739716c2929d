// The main window's plain rules: layout mode from the two stored flags, the explorer row's
// height and the compact thresholds, the block-folder cards, the free-space card and the label
// of the scanned location.

#include <gtest/gtest.h>

#include "MainWindow/MainWindowRules.h"

using namespace MainWindowRules;

TEST(MainWindowRules, TheListFlagWinsOverTheOrbitFlag) {
    struct Case {
        bool list;
        bool orbit;
        LayoutMode mode;
    };
    for (const Case& c : {Case{false, false, LayoutMode::treemap}, Case{true, false, LayoutMode::list},
                          Case{false, true, LayoutMode::orbit}, Case{true, true, LayoutMode::list}}) {
        EXPECT_EQ(layoutMode(c.list, c.orbit), c.mode) << c.list << c.orbit;
    }
}

TEST(MainWindowRules, ExplorerRowKeepsWhatTheOtherRowsLeaveAndNeverShrinksBelowItsMinimum) {
    struct Case {
        double height;
        ColumnRows rows;
        double expected;
    };
    const ColumnRows all{true, true, true};
    for (const Case& c : {
             Case{900, {}, 750},                        // 40 insets, 96 metrics, one gap
             Case{900, {true, false, false}, 900 - 40 - 192 - 28},
             Case{900, {false, true, false}, 900 - 40 - 130 - 28},
             Case{900, {false, false, true}, 900 - 40 - 126 - 28},
             Case{900, all, 900 - 40 - 256 - 56},
             Case{500, all, 220},                       // too short: the minimum
             Case{370, {}, 220},
         }) {
        EXPECT_DOUBLE_EQ(explorerRowHeight(c.height, c.rows), c.expected) << c.height;
    }
}

// Below its minimum height the window keeps room for a usable map in the explorer row, but never
// more than the column shows at once, so the row shows whole where the column opens on it (a
// 1280 by 720 screen at 150 % with a panel leaves 382 points under the top bar); never below 220.
TEST(MainWindowRules, TheRowOfAShortWindowKeepsAUsableMapButFitsWhatTheColumnShows) {
    struct Case {
        double content;
        double shown;
        double expected;
    };
    const double around = 194;
    for (const Case& c : {
             Case{660, 606, 220},           // at the minimum: what the other rows leave, at least 220
             Case{600, 546, around + 220},  // room for the usable map
             Case{436, 382, 382},           // the column's view
             Case{300, 246, 246},
             Case{240, 186, 220},           // never below the row's own minimum
         }) {
        EXPECT_DOUBLE_EQ(leastExplorerRowHeight(c.content, around, c.shown), c.expected) << c.content;
    }
}

// The capacity row gives way where the window shows its whole column and the explorer row would
// otherwise leave the map too little (banners up, a short screen at 100 %); a shorter window
// scrolls its column and keeps it.
TEST(MainWindowRules, TheCapacityRowGivesWayToAUsableMap) {
    struct Case {
        const char* name;
        double content;  // the window's content, top bar included
        ColumnRows rows;
        bool shows;
    };
    const double around = 194;
    for (const Case& c : {
             Case{"a 1366 by 768 laptop with a panel", 689, {}, true},
             Case{"the window at its minimum", 660, {}, false},
             Case{"a tall window with both banners", 900, {false, true, true}, true},
             Case{"a 1366 by 768 laptop with both banners", 689, {false, true, true}, false},
             Case{"a window shorter than its minimum", 600, {false, true, true}, true},
         }) {
        EXPECT_EQ(showsCapacityRow(true, c.content, c.content - 54, c.rows, around), c.shows) << c.name;
        EXPECT_FALSE(showsCapacityRow(false, c.content, c.content - 54, c.rows, around)) << c.name;
    }
}

TEST(MainWindowRules, CompactLegendAndSidebarStartJustBelowTheirThresholds) {
    EXPECT_TRUE(usesCompactLegend(700));
    EXPECT_TRUE(usesCompactLegend(749.5));
    EXPECT_FALSE(usesCompactLegend(750));
    EXPECT_TRUE(usesCompactSidebar(389));
    EXPECT_FALSE(usesCompactSidebar(390));
}

TEST(MainWindowRules, EnteredFoldersSlideInFromTheRightAndFoldersGoneBackToFromTheLeft) {
    const FolderTransition in = folderTransition(FolderNavigationDirection::inward, false);
    const FolderTransition out = folderTransition(FolderNavigationDirection::outward, false);
    EXPECT_FALSE(in.fadeOnly);
    EXPECT_DOUBLE_EQ(in.insertionOffset, 24);
    EXPECT_DOUBLE_EQ(out.insertionOffset, -24);
    EXPECT_DOUBLE_EQ(in.insertionScale, 0.975);
    EXPECT_DOUBLE_EQ(out.insertionScale, 0.975);
    for (FolderNavigationDirection direction : {FolderNavigationDirection::inward, FolderNavigationDirection::outward}) {
        const FolderTransition reduced = folderTransition(direction, true);
        EXPECT_TRUE(reduced.fadeOnly);
        EXPECT_DOUBLE_EQ(reduced.insertionOffset, 0);
        EXPECT_DOUBLE_EQ(reduced.insertionScale, 1);
    }
}

TEST(MainWindowRules, BlockFolderCardsNameTheirKindAndOnlyVersionHistoryIsNeverSuggested) {
    const std::string generated =
        "Tavrik counts this folder's space without mapping every generated file inside it.";
    struct Case {
        OpaqueFolderKind kind;
        std::string title;
        std::string symbol;
    };
    for (const Case& c : {
             Case{OpaqueFolderKind::nodeModules, "Dependencies, measured together", "shippingbox.fill"},
             Case{OpaqueFolderKind::nextBuild, "Build output, measured together", "hammer.fill"},
             Case{OpaqueFolderKind::swiftBuild, "Build output, measured together", "hammer.fill"},
             Case{OpaqueFolderKind::cargoTarget, "Build output, measured together", "hammer.fill"},
             Case{OpaqueFolderKind::pythonEnvironment, "Environment, measured together",
                  "chevron.left.forwardslash.chevron.right"},
             Case{OpaqueFolderKind::pythonCache, "Python cache, measured together", "arrow.clockwise.circle.fill"},
             Case{OpaqueFolderKind::packageCache, "Package cache, measured together", "arrow.clockwise.circle.fill"},
             Case{OpaqueFolderKind::xcodeDerivedData, "Build output, measured together", "hammer.fill"},
         }) {
        const OpaqueFolderCard card = opaqueFolderCard(c.kind);
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.symbol, c.symbol);
        EXPECT_EQ(card.explanation, generated);
    }
    const OpaqueFolderCard history = opaqueFolderCard(OpaqueFolderKind::gitRepository);
    EXPECT_STREQ(history.title, "Version history, measured together");
    EXPECT_STREQ(history.symbol, "clock.arrow.circlepath");
    EXPECT_STREQ(history.explanation,
                 "Tavrik counts this folder's space without mapping its internal history. It is never "
                 "suggested for cleanup.");
}

TEST(MainWindowRules, FreeSpaceCardTitleAndHelpComeFromTheReadingItsValueComesFrom) {
    const std::string live = "Live capacity updates about every 30 seconds; the storage orbit reflects the last scan";
    const std::string atStart = "Capacity measured at scan start";
    const VolumeSpace scan{2'000'000'000, 8'000'000'000};
    const VolumeSpace now{3'000'000'000, 8'000'000'000};
    struct Case {
        const char* name;
        std::optional<VolumeSpace> live;
        std::optional<VolumeSpace> displayed;
        std::string title;
        std::string help;
        std::string value;
        std::string detail;
        std::optional<double> fraction;
    };
    for (const Case& c : {
             Case{"live reading", now, scan, "Free right now", live, "3.0 GB", "of 8.0 GB", 0.375},
             // A live reading without a usable total: the figures are the scan's, and so are the words.
             Case{"live total 0", VolumeSpace{5, 0}, scan, "Free at scan start", atStart, "2.0 GB", "of 8.0 GB", 0.25},
             Case{"scan only", std::nullopt, scan, "Free at scan start", atStart, "2.0 GB", "of 8.0 GB", 0.25},
             Case{"scan total 0", std::nullopt, VolumeSpace{0, 0}, "Free at scan start", atStart, "\u2014",
                  "capacity unavailable", std::nullopt},
             Case{"nothing", std::nullopt, std::nullopt, "Free at scan start", atStart, "\u2014", "on this volume",
                  std::nullopt},
             Case{"free above total", VolumeSpace{9, 4}, std::nullopt, "Free right now", live, "9 B", "of 4 B", 1.0},
             Case{"negative free", VolumeSpace{-4, 4}, std::nullopt, "Free right now", live, "0 GB", "of 4 B", 0.0},
         }) {
        const FreeSpaceCard card = freeSpaceCard(c.live, c.displayed);
        EXPECT_EQ(card.title, c.title) << c.name;
        EXPECT_EQ(card.help, c.help) << c.name;
        EXPECT_EQ(card.value, c.value) << c.name;
        EXPECT_EQ(card.detail, c.detail) << c.name;
        EXPECT_EQ(card.orbitFraction, c.fraction) << c.name;
    }
}

TEST(MainWindowRules, ScanRootLabelNamesTheStartupDiskTheHomeFolderOrTheLastComponent) {
    const std::string home = "/home/ada";
    struct Case {
        std::string path;
        std::string label;
    };
    for (const Case& c : {Case{"/", "Startup disk"}, Case{"/home/ada", "~ Home"}, Case{"/home/ada/", "~ Home"},
                          Case{"/home/ada/Projects", "Projects"}, Case{"/home/adam", "adam"},
                          Case{"/media/disk/Fotos \xC3\xA9t\xC3\xA9", "Fotos \xC3\xA9t\xC3\xA9"}}) {
        EXPECT_EQ(scanRootLabel(c.path, home), c.label) << c.path;
    }
}

// What a screen reader hears when a scan or the opening of a saved map ends: the folder mapped
// with its total and folders, or the sentence the window shows for a stopped or failed scan.
TEST(MainWindowRules, MapOutcomeSaysTheTotalOrTheStoppedOrFailedSentence) {
    struct Case {
        MapOutcome outcome;
        std::string said;
    };
    const auto mapped = [](std::string folder, std::optional<int64_t> bytes, int64_t folders) {
        return MapOutcome{std::move(folder), bytes, folders, false, std::nullopt, false, std::nullopt};
    };
    const auto stopped = [](std::optional<int64_t> bytes) {
        return MapOutcome{"/home/ada/x", bytes, 2, true, std::nullopt, false, std::nullopt};
    };
    const Case cases[] = {
        {mapped("/home/ada/Downloads", 73'000'000, 15),
         "\xE2\x81\xA8"
         "Downloads\xE2\x81\xA9 mapped: 73 MB in 15 folders"},
        {mapped("/home/ada/Downloads/", 1'000, 1),
         "\xE2\x81\xA8"
         "Downloads\xE2\x81\xA9 mapped: 1 KB in 1 folder"},
        {mapped("/", 2'000'000'000, 3), "Startup Disk mapped: 2.0 GB in 3 folders"},
        {stopped(5'000'000),
         "\xE2\x81\xA8"
         "x\xE2\x81\xA9 mapped so far: 5 MB in 2 folders. The scan stopped before every folder "
         "was measured. Scan again to map more space."},
        {stopped(std::nullopt), "Scan stopped. Scan again to build the disk map."},
        {MapOutcome{"/home/ada/x", std::nullopt, 0, false, "The folder could not be read.", false,
                    std::nullopt},
         "The folder could not be read."},
        {mapped("/home/ada/x", std::nullopt, 0), ""},
        {MapOutcome{"/home/ada/Downloads", 73'000'000, 15, false, std::nullopt, true, std::nullopt},
         "Saved map of \xE2\x81\xA8"
         "Downloads\xE2\x81\xA9 restored: 73 MB in 15 folders"},
        {MapOutcome{"/", 2'000'000'000, 3, false, std::nullopt, true, std::nullopt},
         "Saved map of Startup Disk restored: 2.0 GB in 3 folders"},
        {MapOutcome{"/", 2'000'000'000, 3, false, std::nullopt, false,
                    "Changes to this map aren\u2019t followed"},
         "Startup Disk mapped: 2.0 GB in 3 folders. Changes to this map aren\u2019t followed."},
    };
    for (const Case& c : cases) EXPECT_EQ(mapOutcomeAnnouncement(c.outcome), c.said) << c.outcome.folder;
}
