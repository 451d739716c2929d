// The explorer panel's choice rules: canvas state, the spotlight's tone, the match line for
// the width it has, the folder trail, the status line's inputs, the legend and strip, and the
// header's segments.

#include <gtest/gtest.h>

#include "MainWindow/ExplorerRules.h"
#include "MainWindow/ExplorerTestNodes.h"
#include "Support/HostileNames.h"

using namespace ExplorerRules;

using tavrik::test::node;

// Checks the pure functions that turn plain facts (nodes, flags, counts, widths, a locale) into
// what the explorer panel shows: a state, a text, a set of rows or a fitted width. The tests share
// no fixture or state, so they can run in any order. Most follow one pattern: a local Case table
// pairs inputs with the expected result, a loop runs the rule on them, and the streamed label or
// input tells which row failed. Expected texts are spelled out to the character, including the
// invisible direction marks around names, so a change of wording in the rules has to be made here
// too.
TEST(ExplorerCanvas, ShowsTheFirstStateThatApplies) {
    const DiskNodePtr folder = node("/data", 10, true);
    const DiskNodePtr modules = node("/p/node_modules", 10, true);
    // Same path and size as the node above, but flagged as grouped instead of as a directory. With
    // the same block kind passed in, only that flag can explain why one gets the card and the
    // other the treemap.
    const DiskNodePtr grouped = node("/p/node_modules", 10, false, true);
    const DiskNodePtr empty = node("/empty", 0, true);
    const std::optional<OpaqueFolderKind> block = OpaqueFolderKind::nodeModules;
    // The facts are positional: displayed root, block kind, scan running, finished map present,
    // List, Orbit. Two neighbouring flags swapped by mistake would still compile, so check the
    // position when adding a row.
    struct Case {
        const char* what;
        CanvasFacts facts;
        CanvasState state;
    };
    // Several rows satisfy more than one state, which is how the precedence is pinned. The block
    // card beats List and Orbit but yields to a running scan. List beats Orbit when both flags are
    // set. An empty root counts as nothing to draw, so it gives scanning during a scan and
    // emptyMap once mapped, while a null root with no scan gives noMap.
    const Case cases[] = {
        {"block folder", {modules, block, false, true, false, true}, CanvasState::opaqueFolder},
        {"block folder in List", {modules, block, false, true, true, false}, CanvasState::opaqueFolder},
        {"block folder while scanning is drawn", {modules, block, true, false, false, true}, CanvasState::orbit},
        {"grouped node never gets the card", {grouped, block, false, true, false, false}, CanvasState::treemap},
        {"both flags: List", {folder, std::nullopt, false, true, true, true}, CanvasState::list},
        {"orbit", {folder, std::nullopt, false, true, false, true}, CanvasState::orbit},
        {"treemap", {folder, std::nullopt, false, true, false, false}, CanvasState::treemap},
        {"preview while scanning", {folder, std::nullopt, true, false, false, false}, CanvasState::treemap},
        {"scan before a preview", {nullptr, std::nullopt, true, false, false, true}, CanvasState::scanning},
        {"no map yet", {nullptr, std::nullopt, false, false, false, true}, CanvasState::noMap},
        {"empty root while scanning", {empty, std::nullopt, true, false, false, true}, CanvasState::scanning},
        {"empty folder mapped", {empty, std::nullopt, false, true, false, true}, CanvasState::emptyMap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvasState(c.facts), c.state) << c.what;
    // Without an error text the message falls back to a general sentence; a given error replaces
    // that sentence entirely rather than being added to it.
    EXPECT_EQ(emptyMapMessage(std::nullopt), "This folder is empty or cannot be read.");
    EXPECT_EQ(emptyMapMessage(QStringLiteral("Scan failed.")), "Scan failed.");
}

TEST(ExplorerCanvas, SpotlightToneFollowsTheHoveredRecommendationsKind) {
    Recommendation safe;
    safe.kind = RecommendationKind::safe;
    Recommendation review;
    review.kind = RecommendationKind::review;
    // No hovered recommendation is a valid input and has its own tone, so callers need not check
    // before asking.
    EXPECT_EQ(spotlightTone(std::nullopt), SpotlightTone::accent);
    EXPECT_EQ(spotlightTone(safe), SpotlightTone::reclaim);
    EXPECT_EQ(spotlightTone(review), SpotlightTone::review);
}

TEST(ExplorerCanvas, ExplorationOverlayNamesTheNodeOrItsLastComponent) {
    // The path decides whether there is an overlay at all: a display name alone, without a path,
    // yields nothing.
    EXPECT_FALSE(explorationOverlay(std::nullopt, std::string("x"), std::nullopt, 1, 2));
    // The path's last component here is "Other#summary", an internal-looking name; the expected
    // "Other items" proves that a given display name wins over it. The two counts differ so that a
    // mix-up would show: the last argument, 4, must come back as the visited files.
    const auto named = explorationOverlay(std::string("/r/Other#summary"), std::string("Other items"),
                                          std::string("/r"), 3, 4);
    ASSERT_TRUE(named);
    // U+2068 and U+2069 are the Unicode marks that isolate a run of text, so a right-to-left name
    // can't reorder the words next to it. They are part of the returned string and must appear in
    // the comparison.
    EXPECT_EQ(named->name, QStringLiteral(u"\u2068Other items\u2069"));
    EXPECT_EQ(named->currentFolder, "/r");
    EXPECT_EQ(named->visitedFileCount, 4);
    EXPECT_EQ(explorationOverlay(std::string("/r/deep/Photos"), std::nullopt, std::nullopt, 0, 0)->name,
              QStringLiteral(u"\u2068Photos\u2069"));
}

TEST(ExplorerPlaceholders, CountsTakeTheirSingularAndTheHintNamesTheStartupDisk) {
    const QLocale c(QLocale::C);
    // A locale with digit grouping is needed for the "12,345" below; the counts of 0 and 1 come
    // out the same with or without it.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Only exactly 1 takes the singular: here 1 folder beside 0 files, further down 12,345 folders
    // beside 1 file, so both nouns are seen in both forms. The fourth argument picks the hint for
    // a full disk or for a folder.
    auto t = scanningPlaceholder(std::nullopt, 1, 0, true, c);
    EXPECT_EQ(t.measuring, QStringLiteral("Measuring folders\u2026"));
    EXPECT_EQ(t.folders, "1 folder visited");
    EXPECT_EQ(t.files, "0 files scanned");
    EXPECT_EQ(t.hint, "A full disk scan can take several minutes.");
    t = scanningPlaceholder(std::string("/home/ada/Library"), 12345, 1, false, english);
    EXPECT_EQ(t.measuring, QStringLiteral("Measuring \u2068/home/ada/Library\u2069\u2026"));
    EXPECT_EQ(t.folders, "12,345 folders visited");
    EXPECT_EQ(t.files, "1 file scanned");
    EXPECT_EQ(t.hint, "Large folders can take a few minutes.");
    // The flag tells whether a scan was stopped. It changes title and button together, since a
    // stopped scan can be repeated while a first start needs a folder to be chosen.
    EXPECT_EQ(noMapPanel(true).button, "Scan Again");
    EXPECT_EQ(noMapPanel(true).title, "Scan stopped");
    EXPECT_EQ(noMapPanel(false).title, "See where your space goes");
    EXPECT_EQ(noMapPanel(false).button, "Choose Folder");
}

TEST(ExplorerMatches, LineIsHiddenWithoutASearchAndInTheListLayout) {
    const std::array<double, 3> widths{300, 200, 100};
    // The available 900 is far more than the widest row needs, so width plays no part here and
    // only the count, the search flag and the List flag can change the kind. List hides the line
    // even with 0 results, where the other layouts say that nothing matches.
    EXPECT_EQ(matchLine(5, false, false, widths, 900).kind, MatchLineKind::hidden);
    EXPECT_EQ(matchLine(5, true, true, widths, 900).kind, MatchLineKind::hidden);
    EXPECT_EQ(matchLine(0, true, true, widths, 900).kind, MatchLineKind::hidden);
    EXPECT_EQ(matchLine(0, true, false, widths, 900).kind, MatchLineKind::noMatches);
    // Whitespace alone, line breaks and tabs included, is not a search; otherwise typing a space
    // would bring up the match line.
    EXPECT_FALSE(searchActive(QStringLiteral(" \n\t ")));
    EXPECT_TRUE(searchActive(QStringLiteral(" a ")));
}

TEST(ExplorerMatches, NarrowingStepsFromThreeChipsToTheCompactMenuAndNeverSqueezes) {
    const std::array<double, 3> widths{420, 300, 180};  // ideal widths of the 3, 2 and 1 chip rows
    struct Case {
        double available;
        MatchLineKind kind;
        int chips;
    };
    // Pairs of widths sit on both sides of each threshold. A row is taken when its ideal width is
    // at most the available one: 420 still holds three chips, 419.5 falls to two. At 179 not even
    // the single chip's 180 fits, so the line becomes the menu with 0 chips.
    for (const Case& c : {Case{900, MatchLineKind::row, 3}, Case{420, MatchLineKind::row, 3},
                          Case{419.5, MatchLineKind::row, 2}, Case{300, MatchLineKind::row, 2},
                          Case{299, MatchLineKind::row, 1}, Case{180, MatchLineKind::row, 1},
                          Case{179, MatchLineKind::compactMenu, 0}}) {
        const MatchLine line = matchLine(20, true, false, widths, c.available);
        EXPECT_EQ(line.kind, c.kind) << c.available;
        EXPECT_EQ(line.chips, c.chips) << c.available;
    }
}

TEST(ExplorerMatches, RowsAndMenusReachAtMostFifteenResults) {
    struct Case {
        int n;
        int k;  // 0: the compact menu
        // The menu covers the results from index first up to, but not including, end, counted from
        // 0. When there is no menu both are 0, not the number of chips.
        int chips, more, first, end, refine;
    };
    // For 20 results and 3 chips, 17 remain; the menu holds indexes 3 to 14, which is 12 items,
    // and the other 5 are left to the refine line, so 12 + 5 = 17 again. The 16 rows sit just past
    // the limit of 15, where the refine line first appears. With one chip the menu grows to 14
    // items, as the limit counts chips and menu together.
    for (const Case& c : {
             Case{1, 3, 1, 0, 0, 0, 0},     // one chip, no More menu
             Case{1, 1, 1, 0, 0, 0, 0},
             Case{3, 3, 3, 0, 0, 0, 0},     // three chips, no More menu
             Case{4, 3, 3, 1, 3, 4, 0},     // "+1" holding the fourth result
             Case{16, 3, 3, 13, 3, 15, 1},
             Case{20, 3, 3, 17, 3, 15, 5},  // "+17": results 4 to 15, refine for 5
             Case{20, 1, 1, 19, 1, 15, 5},
             Case{1, 0, 0, 0, 0, 1, 0},
             Case{16, 0, 0, 0, 0, 15, 1},   // 15 items and refine for 1
             Case{20, 0, 0, 0, 0, 15, 5},
         }) {
        // A k of 0 never reaches matchRow; it stands for the compact menu, which has its own
        // function and leaves moreCount at 0 because there is no row to add to.
        const MatchLine line = c.k == 0 ? compactMatchMenu(c.n) : matchRow(c.n, c.k);
        EXPECT_EQ(line.chips, c.chips) << c.n << "/" << c.k;
        EXPECT_EQ(line.moreCount, c.more) << c.n << "/" << c.k;
        EXPECT_EQ(line.menuFirst, c.first) << c.n << "/" << c.k;
        EXPECT_EQ(line.menuEnd, c.end) << c.n << "/" << c.k;
        EXPECT_EQ(line.refineCount, c.refine) << c.n << "/" << c.k;
    }
    EXPECT_EQ(moreLabel(17), "+17");
    EXPECT_EQ(refineText(5), "Refine the search for 5 more");
    EXPECT_EQ(compactMenuLabel(1), "1 matches");  // the menu's label keeps the plural
    EXPECT_EQ(compactMenuAccessibility(16), "Show 16 matching files and folders");
}

TEST(ExplorerMatches, TextsOfCountsChipsAndMenuItems) {
    EXPECT_EQ(matchCountText(0), "0 matches");
    EXPECT_EQ(matchCountText(1), "1 match");
    EXPECT_EQ(matchCountText(2), "2 matches");
    // The name holds an ampersand and something that looks like a markup tag. The expected help
    // and title carry it unchanged, so these functions return plain text and do no escaping; a
    // widget that reads rich text has to be told so by its caller.
    const DiskNodePtr file = node("/r/a&b <i>.iso", 6'000'000'000);
    const DiskNodePtr grouped = node("/r/Other", 10, false, true);
    const DiskNodePtr folder = node("/r/Movies", 10, true);
    EXPECT_EQ(matchChipHelp(*file), QStringLiteral(u"Inspect \u2068/r/a&b <i>.iso\u2069"));
    // The verb follows what a click can do: a folder opens, and so does a grouped node although it
    // is not flagged as a directory; a plain file can only be inspected.
    EXPECT_EQ(matchChipHelp(*grouped), QStringLiteral(u"Open \u2068/r/Other\u2069"));
    EXPECT_EQ(matchChipHelp(*folder), QStringLiteral(u"Open \u2068/r/Movies\u2069"));
    // Sizes use decimal units, so 6,000,000,000 bytes read as 6.0 GB. The size stands outside the
    // isolating marks, which keeps it after the name whatever direction the name runs in.
    EXPECT_EQ(matchMenuTitle(*file), QStringLiteral(u"\u2068a&b <i>.iso\u2069 \u00B7 6.0 GB"));
    // The symbols are C strings, hence the STREQ form: EXPECT_EQ would compare the pointers, not
    // the characters.
    EXPECT_STREQ(matchSymbol(DiskCategory::models), "brain.head.profile");
    EXPECT_STREQ(matchSymbol(DiskCategory::agent), "clock.arrow.circlepath");
}

TEST(ExplorerTrail, ShowsTheRootAndTheLastTwoFoldersWithTheRestInTheMenu) {
    struct Case {
        // The number of folders below the root on the current path. The menu and crumb lists hold
        // indexes into those folders, with 0 the one nearest the root; the root itself has no
        // index and is reported through rootIsCurrent.
        int n;
        bool rootCurrent;
        std::vector<int> menu;
        std::vector<int> crumbs;
        std::optional<int> back;
    };
    // With 5 folders the last two, 3 and 4, stay visible and 0, 1 and 2 move to the menu. The menu
    // starts to fill at 3 folders, where index 0 is the first to leave the trail. Going back gives
    // n - 1, and nothing at the root, where there is no step back.
    for (const Case& c : {
             Case{0, true, {}, {}, std::nullopt},
             Case{1, false, {}, {0}, 0},
             Case{2, false, {}, {0, 1}, 1},
             Case{3, false, {0}, {1, 2}, 2},
             Case{5, false, {0, 1, 2}, {3, 4}, 4},
         }) {
        const Trail t = trail(c.n);
        EXPECT_EQ(t.rootIsCurrent, c.rootCurrent) << c.n;
        EXPECT_EQ(t.earlierFolders, c.menu) << c.n;
        EXPECT_EQ(t.visibleFolders, c.crumbs) << c.n;
        EXPECT_EQ(backPosition(c.n), c.back) << c.n;
    }
}

TEST(ExplorerStatus, MappedTextCountsAndHelpFollowTheMapsOrigin) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const DiskNodePtr root = node("/r", 2'500'000'000, true);
    struct Case {
        const char* what;
        bool cached, scanning, stopped, snapshot, preview;
        const char* mapped;
        std::optional<QString> detail;
    };
    // The snapshot and the preview have quite different counts, so the text alone shows which
    // source was used.
    const QString snapCounts = QStringLiteral("1,200 folders \u00B7 34,567 files visited");
    const QString previewCounts = QStringLiteral("7 folders \u00B7 8 files visited");
    // A cached map is worded as the last scan's, and a running or stopped scan as "so far". The
    // detail comes from the snapshot when there is one; the preview's counts appear only once the
    // scan has stopped. That is why the scanning row expects no detail although it has a preview.
    for (const Case& c : {
             Case{"saved map", true, false, false, true, false, "2.5 GB mapped at last scan", snapCounts},
             Case{"scanning", false, true, false, false, true, "2.5 GB mapped so far", std::nullopt},
             Case{"stopped with preview", false, false, true, false, true, "2.5 GB mapped so far", previewCounts},
             Case{"stopped without preview", false, false, true, false, false, "2.5 GB mapped so far", std::nullopt},
             Case{"finished", false, false, false, true, false, "2.5 GB mapped", snapCounts},
         }) {
        StatusFacts f;
        f.displayedRoot = root;
        f.isShowingCachedScan = c.cached;
        f.isScanning = c.scanning;
        f.wasScanStopped = c.stopped;
        f.hasSnapshot = c.snapshot;
        f.previewHasRoot = c.preview;
        // Both pairs of counts are filled in for every row, even where no snapshot or preview
        // exists, so a missing detail must come from the flags and not from counts that happen to
        // be 0.
        f.snapshotFolders = 1200;
        f.snapshotFiles = 34567;
        // This moment is 14 November 2023, 22:13:20 UTC, given in microseconds. It is set only
        // along with a snapshot, which is also when the help text is expected.
        if (c.snapshot) f.snapshotFinishedAt = Timestamp{std::chrono::microseconds(1'700'000'000'000'000)};
        f.progressFolders = 7;
        f.progressFiles = 8;
        const ExplorerStatusInputs in = statusInputs(f, english);
        EXPECT_EQ(in.mappedText, c.mapped) << c.what;
        EXPECT_EQ(in.detailText, c.detail) << c.what;
        EXPECT_EQ(in.detailHelp.has_value(), c.snapshot) << c.what;
        if (in.detailHelp) {
            // The prefix stops in the middle of the day number on purpose-friendly ground: the
            // moment falls on Nov 14 or, in time zones ahead of UTC, on Nov 15, and "Nov 1"
            // matches both, so the check holds wherever the test runs.
            EXPECT_TRUE(in.detailHelp->startsWith("Scanned Nov 1")) << in.detailHelp->toStdString();
        }
        EXPECT_EQ(in.viewBytes, 2'500'000'000);
    }
    // Default facts have no displayed root: the text must be empty and the size 0, without the
    // root being read.
    const ExplorerStatusInputs nothing = statusInputs({}, english);
    EXPECT_EQ(nothing.mappedText, "");
    EXPECT_EQ(nothing.viewBytes, 0);
}

// A finished map says in a third line what of it is not followed as files change; a saved map, a
// running scan and a map whose scan asked no watcher say nothing of it.
TEST(ExplorerStatus, AFinishedMapSaysWhatOfItIsNotFollowed) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        // The coverage holds whether the map is followed at all, how many folders go without size
        // updates, and how many of those the map shows. The last number is a part of the second,
        // not an addition to it.
        std::optional<WatchCoverage> coverage;
        std::optional<QString> said;
    };
    const QString sizes = QStringLiteral("File sizes aren\u2019t followed in ");
    // The wording depends on how the two counts relate. With none on the map (12,345 and 0) the
    // folders are ones it doesn't show; with all of them on it (3 and 3) one number is enough; in
    // between, both are given, as in "55,493 folders, 1,204 of them on the map". A false flag
    // outranks the counts and speaks of the whole map.
    for (const Case& c : {
             Case{std::nullopt, std::nullopt},
             Case{WatchCoverage{true, 0, 0}, std::nullopt},
             Case{WatchCoverage{false, 0, 0}, QStringLiteral("Changes to this map aren\u2019t followed")},
             Case{WatchCoverage{true, 12345, 0},
                  sizes + QStringLiteral("12,345 folders the map doesn\u2019t show")},
             Case{WatchCoverage{true, 1, 0}, sizes + QStringLiteral("1 folder the map doesn\u2019t show")},
             Case{WatchCoverage{true, 55493, 1204},
                  sizes + QStringLiteral("55,493 folders, 1,204 of them on the map")},
             Case{WatchCoverage{true, 3, 3}, sizes + QStringLiteral("3 folders on the map")},
         }) {
        EXPECT_EQ(unfollowedText(c.coverage, english), c.said);
        StatusFacts f;
        f.hasSnapshot = true;
        f.watchCoverage = c.coverage;
        EXPECT_EQ(statusInputs(f, english).unfollowedText, c.said);
        // The facts object is reused, so this flag is cleared again before the scanning one is
        // set. Each of the two must silence the line by itself.
        f.isShowingCachedScan = true;
        EXPECT_EQ(statusInputs(f, english).unfollowedText, std::nullopt) << "a saved map";
        f.isShowingCachedScan = false;
        f.isScanning = true;
        EXPECT_EQ(statusInputs(f, english).unfollowedText, std::nullopt) << "a scan running";
    }
}

TEST(ExplorerStatus, CategoryAndHoverInputs) {
    // The categories missing here matter as well: models has no entry, and a row below expects 0
    // bytes for it rather than a failure.
    const CategoryBytes bytes{{DiskCategory::build, 40}, {DiskCategory::docker, 7}};
    struct Case {
        bool cleanup, scanning, list;
        std::optional<DiskCategory> selected, hovered;
        std::optional<DiskCategory> focus;
        bool preview;
        int64_t focusBytes;
        bool showHover;
    };
    // A hovered category takes the place of the selected one and marks the result as a preview:
    // build is selected with 40 bytes, docker is hovered, and the answer is docker with 7. Cleanup
    // mode withholds the category but still reports the preview flag and the bytes. A running scan
    // or the List layout turns the hover part off.
    for (const Case& c : {
             Case{false, false, false, DiskCategory::build, std::nullopt, DiskCategory::build, false, 40, true},
             Case{false, false, false, DiskCategory::build, DiskCategory::docker, DiskCategory::docker, true, 7, true},
             Case{true, false, false, DiskCategory::build, DiskCategory::docker, std::nullopt, true, 7, true},
             Case{false, false, false, std::nullopt, DiskCategory::models, DiskCategory::models, true, 0, true},
             Case{false, true, false, std::nullopt, std::nullopt, std::nullopt, false, 0, false},
             Case{false, false, true, std::nullopt, std::nullopt, std::nullopt, false, 0, false},
         }) {
        StatusFacts f;
        f.cleanupMode = c.cleanup;
        f.isScanning = c.scanning;
        f.listMode = c.list;
        f.selectedCategory = c.selected;
        f.hoveredCategory = c.hovered;
        // The facts keep only a pointer to the map, so the map has to outlive the call; here it is
        // declared outside the loop.
        f.categoryBytes = &bytes;
        f.hasSnapshot = true;
        const ExplorerStatusInputs in = statusInputs(f, QLocale::c());
        EXPECT_EQ(in.selectedCategory, c.focus);
        EXPECT_EQ(in.categoryIsPreview, c.preview);
        EXPECT_EQ(in.focusedCategoryBytes, c.focusBytes);
        EXPECT_EQ(in.showHover, c.showHover);
        EXPECT_EQ(in.showCleanup, c.cleanup);
    }
}

TEST(ExplorerCategories, LegendRowsForAllSevenInOrderWithSharesCappedAndGaps) {
    // Three kinds of input at once: a normal share, a category larger than the root, and one
    // present with 0 bytes. The remaining categories are absent altogether, and docker below
    // stands for them.
    const CategoryBytes bytes{{DiskCategory::files, 600}, {DiskCategory::models, 2000}, {DiskCategory::agent, 0}};
    const auto rows = legendRows(bytes, 1000, DiskCategory::files, DiskCategory::models, false, false);
    // An ASSERT, because the fixed indexes below would read past the end of a shorter list.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].title, "Agent history");
    EXPECT_EQ(rows[4].title, "System & apps");
    EXPECT_EQ(rows[6].title, "AI models");
    const LegendRow& files = rows[1];
    // Files is selected but not hovered, while models further down is hovered but not selected, so
    // the opacities of the two states are checked apart from each other.
    EXPECT_TRUE(files.selected);
    EXPECT_DOUBLE_EQ(files.share, 0.6);
    EXPECT_DOUBLE_EQ(files.fillOpacity, 0.85);
    EXPECT_DOUBLE_EQ(files.ringOpacity, 0.9);
    EXPECT_DOUBLE_EQ(files.barOpacity, 0.85);
    // The hint names what a click would do next: on the selected row it clears the focus, on the
    // others it sets it.
    EXPECT_EQ(files.accessibilityHint, "Show all categories");
    EXPECT_EQ(files.toolTip, QStringLiteral("Your files: 600 B \u00B7 60% of this view"));
    const LegendRow& models = rows[6];
    EXPECT_DOUBLE_EQ(models.share, 1.0);  // more than the root: a full bar
    EXPECT_TRUE(models.hovered);
    EXPECT_DOUBLE_EQ(models.fillOpacity, 0.42);
    EXPECT_DOUBLE_EQ(models.ringRotation, 28);
    const LegendRow& docker = rows[5];
    // A category without bytes keeps its place in the legend, dimmed and disabled, with a dash for
    // its size, so the order of the rows doesn't shift from folder to folder.
    EXPECT_FALSE(docker.enabled);
    EXPECT_DOUBLE_EQ(docker.opacity, 0.55);
    EXPECT_EQ(docker.sizeText, QStringLiteral("\u2014"));
    EXPECT_FALSE(docker.sizeInInk);
    EXPECT_DOUBLE_EQ(docker.ringOpacity, 0);
    EXPECT_EQ(docker.accessibilityHint, "Focus on this category");

    // Reduce motion keeps the ring turned back; Cleanup colouring disables every row.
    EXPECT_DOUBLE_EQ(legendRows(bytes, 1000, std::nullopt, DiskCategory::models, false, true)[6].ringRotation, -28);
    for (const LegendRow& row : legendRows(bytes, 1000, std::nullopt, std::nullopt, true, false))
        EXPECT_FALSE(row.enabled);
    // Nothing mapped: no shares.
    for (const LegendRow& row : legendRows(bytes, 0, std::nullopt, std::nullopt, false, false))
        EXPECT_DOUBLE_EQ(row.share, 0);
}

TEST(ExplorerCategories, ShareBarLeavesEightPointsEachSideAndNeverGoesNegative) {
    // The track is the width less 8 on both sides: 176 - 16 = 160, and half of that is 80. A width
    // of 10 would give -6 and is held at 0. A share of 3 is treated as 1, so the fill stops at the
    // track's 84.
    EXPECT_DOUBLE_EQ(shareBar(176, 0.5).track, 160);
    EXPECT_DOUBLE_EQ(shareBar(176, 0.5).fill, 80);
    EXPECT_DOUBLE_EQ(shareBar(10, 1).track, 0);
    EXPECT_DOUBLE_EQ(shareBar(100, 3).fill, 84);
}

TEST(ExplorerCategories, ClicksToggleAndHoverGuardsHoldBothWays) {
    // The first argument is the clicked category, the second the current selection. Clicking the
    // selected one clears it; clicking another replaces it in one step.
    EXPECT_EQ(legendClick(DiskCategory::files, std::nullopt), DiskCategory::files);
    EXPECT_EQ(legendClick(DiskCategory::files, DiskCategory::files), std::nullopt);
    EXPECT_EQ(legendClick(DiskCategory::files, DiskCategory::build), DiskCategory::files);

    const QString none;
    const QString search = QStringLiteral("x");
    struct Case {
        const char* what;
        bool entering, cleanup;
        QString text;
        int64_t bytes;
        std::optional<DiskCategory> before;
        // When this is false the hover event is ignored, and the category from before must come
        // back untouched.
        bool changes;
        std::optional<DiskCategory> after;
    };
    const auto F = DiskCategory::files;
    const auto B = DiskCategory::build;
    // Enter and leave events can arrive out of order when the pointer moves between rows. In "late
    // leave" the files row reports its exit after build has taken the hover, and clearing it then
    // would wipe out build's highlight; a row may therefore clear only itself. Cleanup, a search
    // or a row with no bytes blocks the change, for leaving as well as entering where tested.
    for (const Case& c : {
             Case{"enter", true, false, none, 5, std::nullopt, true, F},
             Case{"leave own", false, false, none, 5, F, true, std::nullopt},
             Case{"late leave", false, false, none, 5, B, false, B},
             Case{"cleanup", true, true, none, 5, std::nullopt, false, std::nullopt},
             Case{"search enter", true, false, search, 5, std::nullopt, false, std::nullopt},
             Case{"search leave", false, false, search, 5, F, false, F},
             Case{"spaces are no search", true, false, QStringLiteral("   "), 5, std::nullopt, true, F},
             Case{"no bytes leave", false, false, none, 0, F, false, F},
         }) {
        const LegendHover h = legendHover(F, c.entering, c.cleanup, c.text, c.bytes, c.before);
        EXPECT_EQ(h.changes, c.changes) << c.what;
        EXPECT_EQ(h.hoveredCategory, c.after) << c.what;
        // The map's own hover gives way only when a legend row really takes over; leaving a row or
        // an ignored event doesn't touch it.
        EXPECT_EQ(h.clearsMapHover, c.changes && c.entering) << c.what;
    }
}

TEST(ExplorerCategories, StripListsAllCategoriesAndDisablesEmptyOnes) {
    const CategoryBytes bytes{{DiskCategory::docker, 3'000'000'000}};
    // The total is passed in separately and not summed from the categories: with 0 given, the text
    // reads "0 GB in view" even though docker holds 3 GB.
    Strip s = strip(bytes, 0, std::nullopt, false);
    EXPECT_EQ(s.label, "All categories");
    EXPECT_EQ(s.total, "0 GB in view");
    // One more than the legend's seven rows. The categories sit one place later than there, so
    // docker, index 5 in the legend, is 6 here, and index 1 is the first category, which has no
    // bytes.
    ASSERT_EQ(s.items.size(), 8u);
    EXPECT_EQ(s.items[6].title, QStringLiteral("Docker \u00B7 3.0 GB"));
    EXPECT_TRUE(s.items[6].enabled);
    EXPECT_FALSE(s.items[1].enabled);
    EXPECT_TRUE(s.menuEnabled);
    // Cleanup colouring disables the whole menu but leaves the label on the selected category.
    s = strip(bytes, 3'000'000'000, DiskCategory::docker, true);
    EXPECT_EQ(s.label, "Docker");
    EXPECT_FALSE(s.menuEnabled);
    EXPECT_EQ(s.total, "3.0 GB in view");
}

TEST(ExplorerHeader, SegmentsSelectionBadgeWidthAndTexts) {
    auto colouring = colouringSegments(false, 0);
    EXPECT_TRUE(colouring[0].selected);
    EXPECT_FALSE(colouring[1].selected);
    // The width without a badge. With a count of 1 the segment is expected at 83, so the badge
    // takes 15 more.
    EXPECT_DOUBLE_EQ(colouring[1].width, 68);
    EXPECT_EQ(colouring[1].accessibilityLabel, "Cleanup view");
    EXPECT_EQ(colouring[1].help, "Highlight selected safe cleanup locations");
    colouring = colouringSegments(true, 1);
    EXPECT_TRUE(colouring[1].selected);
    EXPECT_DOUBLE_EQ(colouring[1].width, 83);
    EXPECT_EQ(colouring[1].help, "Show 1 selected safe cleanup location on the map");
    // The spoken label keeps the plural at 1, while the help text above it switches to "location";
    // the two are worded independently.
    EXPECT_EQ(colouring[1].accessibilityLabel, "Cleanup view, 1 selected safe items");
    EXPECT_EQ(colouringSegments(true, 4)[1].help, "Show 4 selected safe cleanup locations on the map");
    EXPECT_FALSE(colouring[0].help);

    struct Case {
        bool list, orbit;
        int selected;  // index of the selected layout segment
    };
    // All four combinations of the flags. With both set, List wins, the same precedence that
    // canvasState uses, so the marked segment agrees with what the canvas draws.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 1}}) {
        const auto layout = layoutSegments(c.list, c.orbit);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(layout[static_cast<size_t>(i)].selected, i == c.selected) << c.list << c.orbit << i;
    }
    const auto layout = layoutSegments(false, true);
    EXPECT_TRUE(layout[2].orbitGlyph);
    EXPECT_EQ(layout[2].shortcutKey, 5);
    EXPECT_STREQ(layout[0].symbol, "square.grid.2x2.fill");

    // The root path alone is replaced by a phrase; other paths are shown as they are, between
    // isolating marks.
    EXPECT_EQ(headerSubtitle("/"), "All folders on the startup disk, sized by space used");
    EXPECT_EQ(headerSubtitle("/home/ada/"), QStringLiteral(u"\u2068/home/ada/\u2069, sized by space used"));  // not standardized
    EXPECT_TRUE(sidebarToggle(false).showsMapFocusText);
    EXPECT_EQ(sidebarToggle(true).accessibilityValue, "Shown");
    EXPECT_EQ(sidebarToggle(false).accessibilityLabel, "Show recommendations");
}

// The search row in a card of each width: the focus button gives way first, then the count, and
// only then the field narrows, never below its least width; nothing is laid over anything.
TEST(ExplorerSearchRow, TheFocusButtonAndTheCountGiveWayBeforeTheField) {
    // Round widths that make the steps easy to follow. With gaps of 10 and the field at its full
    // 250, title and field need 350, the count brings that to 430, and the focus button to 490.
    constexpr double kTitle = 90;
    constexpr double kCount = 70;
    constexpr double kFocus = 50;
    struct Case {
        const char* name;
        double available;
        bool active;
        SearchRowFit fit;
    };
    // Against those sums, 500 holds everything, 450 loses the button and 400 loses the count too.
    // Without a search the button needs only 350 + 60 = 410, so 420 shows it. Below 350 the field
    // takes what is left after the title and its gap: 320 - 100 = 220. At 200 that would be 100,
    // so the least width applies instead.
    const Case cases[] = {
        {"room for all", 500, true, {true, true, 250}},
        {"room for all but the focus button", 450, true, {false, true, 250}},
        {"without a search, the focus button fits where the count would be", 420, false, {true, false, 250}},
        {"room for the title and the field", 400, true, {false, false, 250}},
        {"the field narrows", 320, true, {false, false, 220}},
        {"never below its least width", 200, true, {false, false, kSearchFieldLeastWidth}},
        {"without a search, the field narrows only once the button is gone", 340, false, {false, false, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a search the count's width is passed as nothing rather than 0, as a width of 0
        // would still stand for a count that is shown, with its gap.
        const SearchRowFit fit =
            searchRowFit(c.available, kTitle, c.active ? std::optional<double>(kCount) : std::nullopt, kFocus);
        EXPECT_EQ(fit.showsFocusButton, c.fit.showsFocusButton);
        EXPECT_EQ(fit.showsCount, c.fit.showsCount && c.active);
        EXPECT_DOUBLE_EQ(fit.fieldWidth, c.fit.fieldWidth);
        // What shows fits, unless the field is at its least width.
        double used = kTitle + 10 + fit.fieldWidth;
        if (fit.showsCount) used += 10 + kCount;
        if (fit.showsFocusButton) used += 10 + kFocus;
        // At the least width the row may be wider than the card, since the field shrinks no
        // further; the sum is checked only above that.
        if (fit.fieldWidth > kSearchFieldLeastWidth) {
            EXPECT_LE(used, c.available);
        }
    }
}

// A name from disk shows every control it holds instead of applying it, in the header's subtitle
// (where a folder's right-to-left override once reversed the words after it), the match chips
// and their menu, and the placeholders while a folder is measured; the words around the name stay
// where they are.
TEST(ExplorerRules, HostileNamesShowTheirControlsAndKeepTheWordsAroundThem) {
    using tavrik::test::HostileName;
    using tavrik::test::showsName;
    // The closing mark is put in front of each expected ending below. This proves that the
    // isolation ends right after the name, and that the fixed words stand outside it.
    const QString pdi(QChar(0x2069));
    for (const HostileName& name : tavrik::test::hostileNames()) {
        // The bytes are joined on as they are, so the functions under test receive the name just
        // as a path would carry it.
        const std::string path = "/home/ada/" + name.bytes;
        const QString subtitle = headerSubtitle(path);
        EXPECT_TRUE(showsName(subtitle, name));
        EXPECT_TRUE(subtitle.startsWith(QStringLiteral(u"\u2068/home/ada/"))) << name.label;
        EXPECT_TRUE(subtitle.endsWith(pdi + QStringLiteral(", sized by space used"))) << name.label;

        const DiskNodePtr file = node(path, 6'000'000'000);
        EXPECT_TRUE(showsName(matchMenuTitle(*file), name));
        EXPECT_TRUE(matchMenuTitle(*file).endsWith(pdi + QStringLiteral(" \u00B7 6.0 GB"))) << name.label;
        EXPECT_TRUE(showsName(matchChipHelp(*file), name));
        EXPECT_TRUE(matchChipHelp(*file).startsWith(QStringLiteral(u"Inspect \u2068"))) << name.label;

        const QString measuring = scanningPlaceholder(path, 1, 1, false, QLocale::c()).measuring;
        EXPECT_TRUE(showsName(measuring, name));
        EXPECT_TRUE(measuring.endsWith(pdi + QChar(0x2026))) << name.label;
        const auto overlay = explorationOverlay(path, std::nullopt, std::nullopt, 0, 0);
        // Stops the test before the overlay is dereferenced, should a hostile name make it come
        // back empty.
        ASSERT_TRUE(overlay);
        EXPECT_TRUE(showsName(overlay->name, name));
    }
}

// Matches of one name are told apart by their path below the map's folder, with their size.
TEST(ExplorerMatches, AScreenReaderNamesEachMatchByItsPathBelowTheMapsFolder) {
    const DiskNodePtr web = node("/p/web/node_modules", 3'000'000, true);
    const DiskNodePtr app = node("/p/app/node_modules", 2'000'000, true);
    // The spoken form has a folder path relative to the map's root, without a leading slash. A
    // trailing slash on the root, as in the next check, makes no difference.
    EXPECT_EQ(matchAccessibility(*web, "/p"), QStringLiteral(u"\u2068web/node_modules\u2069, 3 MB"));
    EXPECT_EQ(matchAccessibility(*app, "/p/"), QStringLiteral(u"\u2068app/node_modules\u2069, 2 MB"));
    EXPECT_EQ(matchAccessibility(*app, "/"), QStringLiteral(u"\u2068p/app/node_modules\u2069, 2 MB"));
    // Outside the folder (or with none), the whole path.
    EXPECT_EQ(matchAccessibility(*app, "/q"), QStringLiteral(u"\u2068/p/app/node_modules\u2069, 2 MB"));
    // "/p/ap" is a prefix of the text "/p/app" but not a parent folder of it. The comparison has
    // to respect whole path components; a bare prefix test would cut the name in the middle.
    EXPECT_EQ(matchAccessibility(*app, "/p/ap"), QStringLiteral(u"\u2068/p/app/node_modules\u2069, 2 MB"));
    EXPECT_EQ(matchAccessibility(*app, ""), QStringLiteral(u"\u2068/p/app/node_modules\u2069, 2 MB"));
}
