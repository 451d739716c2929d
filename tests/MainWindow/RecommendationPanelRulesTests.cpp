// The recommendations sidebar's plain rules: status texts, the status card, the review note,
// the jump menu and anchors, the storage tools, the preview button and the selection footer.

#include <gtest/gtest.h>

#include "MainWindow/RecommendationPanelRules.h"

using namespace RecommendationPanelRules;

// Each row feeds its three flags straight to panelStatus. The first row of each layout sets both
// cached and stale and expects the "last scan" advice, so cached must be tested before stale;
// swapping the two checks breaks those rows.
TEST(RecommendationPanelRules, StatusTextTakesTheFirstFlagThatHoldsInEitherLayout) {
    struct Case {
        bool compact;
        bool cached;
        bool stale;
        const char* text;
    };
    // The braced list lives until the loop ends, so binding each row by reference is sound. The
    // checks inside are EXPECTs, so one wrong row does not hide the results of the rows after it.
    for (const Case& c : {
             Case{true, true, true, "Scan again for current sizes."},
             Case{true, false, true, "Sizes may have changed; selected folders are checked before cleanup."},
             Case{true, false, false, "Select items to clean or review."},
             Case{false, true, true, "Sizes are from the last scan. Scan again for a fresh map."},
             Case{false, false, true,
                  "The map changed. Selected folders are checked again before cleanup; scan again for current sizes."},
             Case{false, false, false, "Measured during the scan; actual savings may be lower."},
         }) {
        const PanelStatus status = panelStatus(c.compact, c.cached, c.stale);
        EXPECT_EQ(status.text, c.text);
        // Only the regular panel has the heading and the tool tiles; the compact one offers a menu.
        EXPECT_EQ(status.heading.has_value(), !c.compact);
        EXPECT_EQ(status.showsToolTiles, !c.compact);
        // The heading is an optional and the EXPECT above does not stop the test, so this guard
        // keeps the compact rows from dereferencing an empty one.
        if (status.heading) {
            EXPECT_EQ(*status.heading, "Choose safe items to clean in Tavrik");
        }
    }
}

// The rows switch flags off from the front, so each card is decided by the first flag still on.
// With all five true the scan wins; with isScanning off, hasRecommendations hides the card even
// though the scan was stopped and the map is out of date. The last two rows differ only in
// hasSnapshot, which separates "nothing scanned yet" from "scanned and nothing found".
TEST(RecommendationPanelRules, StatusCardScanningWinsThenSuggestionsHideItThenTheEmptyWordings) {
    struct Case {
        // Filled by position from five bare bools, so the order of the struct's members matters:
        // swapping two of them would still compile and quietly feed the wrong flags.
        StatusCardInputs in;
        StatusCardKind kind;
        const char* title;
        const char* subtitle;
        bool scanAgain;
    };
    // isScanning, hasRecommendations, wasScanStopped, mapNeedsRefresh, hasSnapshot
    for (const Case& c : {
             Case{{true, true, true, true, true},
                  StatusCardKind::scanning,
                  "Finding space you can reclaim",
                  "Suggestions appear when the scan finishes.",
                  false},
             Case{{false, true, true, true, true}, StatusCardKind::none, "", "", false},
             Case{{false, false, true, true, true},
                  StatusCardKind::empty,
                  "Scan stopped",
                  "Scan again to see cleanup suggestions.",
                  true},
             Case{{false, false, false, true, false},
                  StatusCardKind::empty,
                  "Map changed",
                  "Scan again for current sizes and suggestions.",
                  true},
             Case{{false, false, false, false, false},
                  StatusCardKind::empty,
                  "Ready when you are",
                  "Recommendations appear after a scan.",
                  false},
             Case{{false, false, false, false, true},
                  StatusCardKind::empty,
                  "Looking tidy",
                  "No cleanup suggestions found in this folder.",
                  false},
         }) {
        const StatusCard card = statusCard(c.in);
        EXPECT_EQ(card.kind, c.kind) << c.title;
        EXPECT_EQ(card.title, c.title);
        EXPECT_EQ(card.subtitle, c.subtitle);
        EXPECT_EQ(card.showsScanAgain, c.scanAgain) << c.title;
    }
}

// The note depends on whether the two id lists overlap, not on either being non-empty. In the last
// case "downloads" is selected but is no longer a review item, so the selected id alone does not
// bring the note up.
TEST(RecommendationPanelRules, ReviewNoteOnlyForASelectedReviewItem) {
    const std::vector<std::string> review{"node_modules", "downloads"};
    EXPECT_FALSE(showsReviewNote(review, {}));
    EXPECT_FALSE(showsReviewNote(review, {"next", "npm"}));  // safe selections alone
    EXPECT_TRUE(showsReviewNote(review, {"downloads"}));
    EXPECT_FALSE(showsReviewNote({}, {"downloads"}));
}

TEST(RecommendationPanelRules, JumpMenuListsOnlyNonEmptySectionsWithTheirCounts) {
    EXPECT_TRUE(jumpMenu(0, 0, 0).empty());  // the menu is then disabled
    // The arguments are the safe, review and largest-file counts, in that order. Comparing whole
    // vectors fixes the order of the entries as well as their labels and targets.
    EXPECT_EQ(jumpMenu(3, 1, 50), (std::vector<JumpItem>{{"Safe to remove \u00B7 3", Section::safe},
                                                         {"Review first \u00B7 1", Section::review},
                                                         {"Largest files \u00B7 50", Section::largestFiles}}));
    // A section with a count of zero is dropped rather than listed with "0", so an entry's
    // position in the menu does not tell which section it opens.
    EXPECT_EQ(jumpMenu(0, 2, 0), (std::vector<JumpItem>{{"Review first \u00B7 2", Section::review}}));
    EXPECT_EQ(jumpMenu(0, 0, 7), (std::vector<JumpItem>{{"Largest files \u00B7 7", Section::largestFiles}}));
}

// The generation at the end keeps an anchor from one scan from matching a section of the next,
// even when both lists have the same sections.
TEST(RecommendationPanelRules, AnchorsCarryTheScanGeneration) {
    EXPECT_EQ(sectionAnchor(Section::safe, 3), "safe-3");
    EXPECT_EQ(sectionAnchor(Section::review, 3), "review-3");
    EXPECT_EQ(sectionAnchor(Section::largestFiles, 4), "files-4");
    // The number is written as it is: the separator is followed by the minus sign, hence two
    // dashes.
    EXPECT_EQ(sectionAnchor(Section::safe, -2), "safe--2");
    // A jump request names its section by text while the list builds anchors from the enum. Both
    // must give the same string, here "review-12", or the request would look for an anchor that no
    // section carries.
    EXPECT_EQ(requestedAnchor("review", 12), sectionAnchor(Section::review, 12));
}

TEST(RecommendationPanelRules, OnlyTheDuplicateFinderWaitsForTheScanAndTheMenuNamesItInFull) {
    for (bool scanning : {false, true}) {
        const std::vector<ToolEntry> tiles = toolTiles(scanning);
        const std::vector<ToolEntry> menu = toolsMenu(scanning);
        // These two are ASSERTs because the loop below indexes up to 3; a shorter vector would be
        // read past its end.
        ASSERT_EQ(tiles.size(), 4u);
        ASSERT_EQ(menu.size(), 4u);
        const std::vector<TavrikTool> order{TavrikTool::duplicates, TavrikTool::aiStorage, TavrikTool::devCleanup,
                                            TavrikTool::activity};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(tiles[i].tool, order[i]);
            EXPECT_EQ(menu[i].tool, order[i]);
            // Index 0 is the duplicate finder, as the order above fixes. While scanning, i = 0
            // gives false || false, so it is disabled, and 1 to 3 stay enabled; without a scan all
            // four are.
            EXPECT_EQ(tiles[i].enabled, i != 0 || !scanning);
            EXPECT_EQ(menu[i].enabled, tiles[i].enabled);
            EXPECT_FALSE(tiles[i].help.empty());
        }
        // The two lists share tools, order and enabled states but not wording: the tile has the
        // short title and the menu entry the long one.
        EXPECT_EQ(tiles[0].title, "Duplicates");
        EXPECT_EQ(menu[0].title, "Duplicate Finder");
        EXPECT_EQ(tiles[3].title, "Space Tracker");
        EXPECT_EQ(tiles[1].help, "Review AI cache, logs, models, and conversations by tool");
    }
}

// A saved map forces a rescan only when safe items are selected: one safe item gives "Scan again",
// while two review items on the same kind of map give "Preview notes" at once, as notes hold no
// commands. The last two rows differ only in moving, which disables the button but leaves its
// wording alone.
TEST(RecommendationPanelRules, PreviewButtonStates) {
    struct Case {
        int64_t safe;
        int64_t review;
        bool cached;
        bool moving;
        const char* title;
        const char* symbol;
        const char* help;
        bool enabled;
        bool rescan;
    };
    const char* scriptHelp = "Review selected commands and notes before copying";
    for (const Case& c : {
             Case{0, 0, false, false, "Preview script", "eye", scriptHelp, false, false},
             Case{1, 0, true, false, "Scan again", "arrow.clockwise", "Scan again before previewing cleanup commands",
                  true, true},
             Case{0, 2, true, false, "Preview notes", "eye", "Review comment-only notes before copying", true, false},
             Case{2, 1, false, false, "Preview script", "eye", scriptHelp, true, false},
             Case{2, 1, false, true, "Preview script", "eye", scriptHelp, false, false},
         }) {
        // Whether anything is selected is worked out from the counts, so a row cannot contradict
        // itself: 0 + 2 > 0 counts as a selection, 0 + 0 does not.
        const PreviewButton b = previewButton(c.safe, c.review, c.cached, c.safe + c.review > 0, c.moving);
        EXPECT_EQ(b.title, c.title);
        EXPECT_EQ(b.symbol, c.symbol);
        EXPECT_EQ(b.help, c.help);
        EXPECT_EQ(b.enabled, c.enabled) << c.title;
        // The fade follows the enabled flag and nothing else, so a button that can be pressed is
        // fully opaque.
        EXPECT_DOUBLE_EQ(b.opacity, c.enabled ? 1.0 : 0.52);
        EXPECT_EQ(b.rescanFirst, c.rescan);
    }
}

// One set of inputs is changed step by step, so each block inherits what the earlier ones set.
// Moving a block changes what the later ones test.
TEST(RecommendationPanelRules, FooterTextsUseSingularsAndPlainCounts) {
    FooterInputs in;
    // Default-constructed inputs must mean nothing selected and nothing running; zero takes the
    // plural.
    Footer f = footer(in);
    EXPECT_EQ(f.safeChip, "0 safe items");
    EXPECT_EQ(f.reviewChip, "0 review notes");
    EXPECT_EQ(f.copyTitle, "Copy script");
    EXPECT_EQ(f.cleanTitle, "Clean selected");
    EXPECT_EQ(f.selectSafeTitle, "Select safe");

    in.selectedSafeCount = 1;
    in.selectedReviewCount = 1;
    f = footer(in);
    EXPECT_EQ(f.safeChip, "1 safe item");
    EXPECT_EQ(f.reviewChip, "1 review note");
    EXPECT_EQ(f.cleanAccessibility, "Clean 1 selected safe item");

    in.selectedSafeCount = 1234;
    in.selectedReviewCount = 2;
    in.selectedSafeBytes = 1'500'000'000;
    f = footer(in);
    EXPECT_EQ(f.safeChip, "1234 safe items");  // no grouping separator
    EXPECT_EQ(f.cleanAccessibility, "Clean 1234 selected safe items");
    // The footprint is taken from the result itself, so this pins the sentence around it and not
    // how 1,500,000,000 bytes are formatted.
    EXPECT_EQ(f.totalsAccessibility,
              f.footprint + " safe cleanup footprint; 1234 safe selections can be cleaned in Tavrik; 2 review "
                            "selections stay manual");

    // The 1234 selected items are still in place here, yet the title turns to the running item and
    // its place in the run, "1/3".
    in.isCleaning = true;
    in.cleanupCurrentTitle = "Next.js build output";
    in.cleanupProgress = 1;
    in.cleanupTotal = 3;
    f = footer(in);
    EXPECT_TRUE(f.cleanShowsProgress);
    EXPECT_EQ(f.cleanTitle, "Next.js build output \u00B7 1/3");
}

// "Copied" outranks the rescan wording in the title and symbol, but not in the tooltip: the first
// row shows the checkmark and still expects the rescan tooltip.
TEST(RecommendationPanelRules, CopyLabelTakesTheFirstRowThatHolds) {
    struct Case {
        bool copied;
        bool cached;
        int64_t safe;
        int64_t review;
        const char* title;
        const char* symbol;
        const char* tooltip;
    };
    const char* plain = "Copy selected commands and review notes";
    const char* rescan = "Scan again before copying cleanup commands";
    for (const Case& c : {
             Case{true, true, 1, 0, "Copied", "checkmark", rescan},
             Case{false, true, 1, 0, "Scan again", "arrow.clockwise", rescan},
             Case{false, false, 1, 1, "Copy script", "doc.on.doc", plain},
             Case{false, false, 0, 1, "Copy notes", "doc.on.doc", plain},
             Case{false, true, 0, 1, "Copy notes", "doc.on.doc", plain},  // notes need no fresh map
             Case{false, false, 0, 0, "Copy script", "doc.on.doc", plain},
         }) {
        FooterInputs in;
        in.copied = c.copied;
        in.isShowingCachedScan = c.cached;
        in.selectedSafeCount = c.safe;
        in.selectedReviewCount = c.review;
        const Footer f = footer(in);
        EXPECT_EQ(f.copyTitle, c.title);
        EXPECT_EQ(f.copySymbol, c.symbol);
        EXPECT_EQ(f.copyTooltip, c.tooltip) << c.title;
        // This does not look at copied, so the first row still rescans first under the title
        // "Copied". With a saved map and only a review note selected it is false, because 0 safe
        // items need no fresh sizes.
        EXPECT_EQ(f.copyRescansFirst, c.cached && c.safe > 0);
    }
}

TEST(RecommendationPanelRules, FooterEnabledMatrix) {
    // A map with safe and review items, one safe item selected, nothing running.
    const auto base = [] {
        // Built afresh for every row, so a change made by one case cannot leak into the next.
        FooterInputs in;
        in.selectedSafeCount = 1;
        in.hasSafeItems = true;
        in.hasSelection = true;
        in.hasSnapshot = true;
        return in;
    };
    struct Enabled {
        bool selectSafe, clearAll, copy, clean;
        // Lets one EXPECT_EQ compare all four buttons together; the case name in the message tells
        // which row failed.
        bool operator==(const Enabled&) const = default;
    };
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must stay without captures to
        // convert to it.
        void (*change)(FooterInputs&);
        Enabled expected;
    };
    for (const Case& c : {
             // The expected flags read select safe, clear all, copy, clean. A cleanup stops all
             // four, a scan or a lack of snapshot only Clean, and moving duplicates both Copy and
             // Clean.
             Case{"idle", [](FooterInputs&) {}, {true, true, true, true}},
             Case{"cleaning", [](FooterInputs& in) { in.isCleaning = true; }, {false, false, false, false}},
             Case{"scanning", [](FooterInputs& in) { in.isScanning = true; }, {true, true, true, false}},
             Case{"moving copies", [](FooterInputs& in) { in.isMovingDuplicates = true; }, {true, true, false, false}},
             Case{"no snapshot", [](FooterInputs& in) { in.hasSnapshot = false; }, {true, true, true, false}},
             Case{"no selection",
                  [](FooterInputs& in) {
                      // The count and hasSelection are separate inputs, so both are cleared to
                      // describe an empty selection.
                      in.selectedSafeCount = 0;
                      in.hasSelection = false;
                  },
                  {true, false, false, false}},
             Case{"review only",
                  [](FooterInputs& in) {
                      // hasSelection stays true from the base, since a review item is still
                      // selected: Clear all and Copy remain on, while Clean needs a safe item.
                      in.selectedSafeCount = 0;
                      in.selectedReviewCount = 1;
                  },
                  {true, true, true, false}},
             Case{"no safe items",
                  [](FooterInputs& in) {
                      // Same selection as the row before; the only further difference is that the
                      // map has no safe items, which turns off Select safe.
                      in.hasSafeItems = false;
                      in.selectedSafeCount = 0;
                      in.selectedReviewCount = 1;
                  },
                  {false, true, true, false}},
             Case{"saved map", [](FooterInputs& in) { in.isShowingCachedScan = true; }, {true, true, true, true}},
         }) {
        FooterInputs in = base();
        c.change(in);
        const Footer f = footer(in);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ((Enabled{f.selectSafeEnabled, f.clearAllEnabled, f.copyEnabled, f.cleanEnabled}), c.expected)
            << c.name;
    }
}

TEST(RecommendationPanelRules, SavedMapTurnsCleanIntoAScanFirst) {
    FooterInputs in;
    in.selectedSafeCount = 2;
    in.hasSelection = true;
    in.hasSnapshot = true;
    in.allSafeSelected = true;
    Footer f = footer(in);
    // The title follows allSafeSelected, not the count: with every safe item selected, the button
    // offers to clear them.
    EXPECT_EQ(f.selectSafeTitle, "Clear safe");
    EXPECT_EQ(f.cleanSymbol, "sparkles");
    EXPECT_EQ(f.cleanTooltip, "Review the selected safe cleanup actions");
    EXPECT_FALSE(f.cleanRescansFirst);

    // Only this flag changes, and the selection stays. Title, symbol, tooltip, spoken text and
    // cleanRescansFirst must switch together, or the button would promise a cleanup and start a
    // scan.
    in.isShowingCachedScan = true;
    f = footer(in);
    EXPECT_EQ(f.cleanTitle, "Scan again to clean");
    EXPECT_EQ(f.cleanSymbol, "arrow.clockwise");
    EXPECT_EQ(f.cleanTooltip, "Rescan before cleaning. Choices stay selected only when their locations still match.");
    EXPECT_EQ(f.cleanAccessibility, "Scan again before cleaning selected items");
    EXPECT_TRUE(f.cleanRescansFirst);
}
