/*
 * Checks what OrbitRules decides for an orbit map: how slices, labels and list rows look, which
 * texts go with them and how the centre's lines fit their disc. The tests share a small tree whose
 * three children divide the turn 50, 30 and 20 per cent, so expected shares and angles can be
 * worked out by hand. Control runs from the inputs to a search focus, from both to a slice's
 * emphasis, and from that to its look. The focus is a snapshot, so it has to be computed again
 * after the search fields change. Fitting the centre needs none of this and works on plain sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitRules.h"

using namespace tavrik::test;

namespace {

// /r holds a (a folder of files), b (a build file) and c (a file).
struct OrbitFixture {
    // Declared before the items because members are initialised in this order and the items are
    // computed from this tree. The sizes add up to 100 bytes, so a node's bytes are also its
    // percentage: a has 40 + 10 = 50, b has 30 and c has 20.
    DiskNodePtr root = folder("/r", {folder("/r/a", {file("/r/a/x", 40), file("/r/a/y", 10)}),
                                     file("/r/b", 30, DiskCategory::build), file("/r/c", 20)});
    // Computed once from the tree above. A test that later puts another root into the inputs still
    // has these three items with their old nodes and spans.
    std::vector<OrbitItem> items = OrbitGeometry::items(*root);
    OrbitMapInputs inputs;

    OrbitFixture() { inputs.root = root; }

    // Reads the search fields as they stand at the call and takes nothing from the emphasis
    // inputs. A result therefore stays valid when only the inspection, spotlight, cleanup or
    // category changes, but not after a change to the search.
    OrbitSearchFocus focus() const {
        return OrbitSearchFocus::compute(*root, inputs.searchText, inputs.matchingPaths,
                                         inputs.focusedMatchPath, items);
    }
    // The dimmed slices' names.
    std::string dimmed(const std::optional<std::string>& hovered = std::nullopt) const {
        // One focus serves all the items, and the names are joined in item order, so "ac" means
        // that a and c are dimmed while b is not.
        const OrbitSearchFocus f = focus();
        std::string names;
        for (const OrbitItem& item : items) {
            if (OrbitRules::emphasis(*item.node, inputs, f, hovered).dimmed) names += item.node->name;
        }
        return names;
    }
};

}  // namespace

TEST(OrbitRules, DimmingFollowsInspectionSearchSpotlightCleanupAndCategoryInThatOrder) {
    // Each row changes a fresh fixture through its function, then names the slices expected to be
    // dimmed. Rows that set two conditions at once show which of them wins.
    struct Case {
        const char* label;
        std::function<void(OrbitMapInputs&)> set;
        const char* dimmed;
    } cases[] = {
        {"nothing", [](OrbitMapInputs&) {}, ""},
        {"category", [](OrbitMapInputs& in) { in.emphasis.selectedCategory = DiskCategory::build; }, "ac"},
        {"category, inspected",
         [](OrbitMapInputs& in) {
             in.emphasis.selectedCategory = DiskCategory::build;
             // Inspection spares only the inspected node: c would be dimmed by the category, as in
             // the row above, while a still is.
             in.emphasis.inspectedNodeID = "/r/c";
         },
         "a"},
        {"cleanup without a selection", [](OrbitMapInputs& in) { in.emphasis.cleanupMode = true; }, "abc"},
        {"cleanup, safe inside a",
         [](OrbitMapInputs& in) {
             in.emphasis.cleanupMode = true;
             // The safe path lies inside a, not at a itself: a slice stays lit when something
             // below it is selected.
             in.emphasis.safePaths = {"/r/a/x"};
         },
         "bc"},
        {"cleanup, spotlight on c",
         [](OrbitMapInputs& in) {
             in.emphasis.cleanupMode = true;
             in.emphasis.safePaths = {"/r/a/x"};
             // The spotlight adds to what cleanup keeps lit: a stays for its safe file and c for
             // the spotlight, which leaves b.
             in.emphasis.spotlightPaths = {"/r/c"};
         },
         "b"},
        {"search, no focused match",
         [](OrbitMapInputs& in) {
             in.searchText = "x";
             in.matchingPaths = {"/r/a/x", "/r/c"};
         },
         "b"},
        {"search, focused match",
         [](OrbitMapInputs& in) {
             in.searchText = "x";
             in.matchingPaths = {"/r/a/x", "/r/c"};
             // With a focused match, holding some other match is no longer enough: c matches, yet
             // is dimmed along with b.
             in.focusedMatchPath = "/r/a/x";
         },
         "bc"},
        {"search overrides spotlight, not inspection",
         [](OrbitMapInputs& in) {
             in.searchText = "x";
             in.matchingPaths = {"/r/a/x"};
             in.emphasis.spotlightPaths = {"/r/c"};
             // Three rules meet here: a holds the match, c is dimmed although spotlit, and b has
             // no match but is spared by the inspection.
             in.emphasis.inspectedNodeID = "/r/b";
         },
         "c"},
        {"blank search is no search",
         [](OrbitMapInputs& in) {
             // Spaces alone must not count as a search, or the category chosen below would not get
             // its turn to decide.
             in.searchText = "  ";
             in.emphasis.selectedCategory = DiskCategory::files;
         },
         "b"},
    };
    for (const Case& c : cases) {
        OrbitFixture f;
        c.set(f.inputs);
        EXPECT_EQ(f.dimmed(), c.dimmed) << c.label;
    }
}

// All three slices are safe, b is spotlit as well and c is inspected as well, so each outline
// shows which of the competing conditions comes first: inspection, then spotlight, then safe.
TEST(OrbitRules, SliceOutlineTakesTheFirstMatchingRow) {
    OrbitFixture f;
    f.inputs.emphasis.cleanupMode = true;
    f.inputs.emphasis.safePaths = {"/r/a", "/r/b", "/r/c"};
    f.inputs.emphasis.spotlightPaths = {"/r/b"};
    f.inputs.emphasis.inspectedNodeID = "/r/c";
    const OrbitSearchFocus none = f.focus();
    // Recomputes the emphasis at each call, so changes to the emphasis inputs take effect. It can
    // keep using the focus taken above because no search is set until later. The 1 is a finished
    // sweep.
    const auto outline = [&](size_t i, std::optional<std::string> hovered = std::nullopt) {
        return OrbitRules::sliceLook(
                   f.items[i], OrbitRules::emphasis(*f.items[i].node, f.inputs, none, hovered), 1, false)
            .outline;
    };
    EXPECT_EQ(outline(2), (MapStroke{{MapColor::accent, 1}, 3.0}));         // inspected
    EXPECT_EQ(outline(1), (MapStroke{{MapColor::spotlight, 1}, 2.2}));      // spotlit and safe: no dash
    EXPECT_EQ(outline(0), (MapStroke{{MapColor::reclaim, 1}, 2.2, 5, 3}));  // safe
    // Clears every emphasis input, which leaves the plain outline; hovering then makes the same
    // ink stronger and the line wider.
    f.inputs.emphasis = {};
    EXPECT_EQ(outline(0), (MapStroke{{MapColor::categoryInk, 0.28}, 1.0}));
    EXPECT_EQ(outline(0, "/r/a"), (MapStroke{{MapColor::categoryInk, 0.85}, 2.0}));

    // A search: the slice holding matches is outlined in the accent, 3 points when it holds the
    // focused match.
    f.inputs.searchText = "x";
    f.inputs.matchingPaths = {"/r/a/x", "/r/b"};
    f.inputs.focusedMatchPath = "/r/a/x";
    // Taken only once the three search fields are set. The lambda below holds on to this snapshot,
    // so it keeps describing the search with a focused match.
    const OrbitSearchFocus searching = f.focus();
    const auto searchOutline = [&](size_t i) {
        return OrbitRules::sliceLook(
            f.items[i], OrbitRules::emphasis(*f.items[i].node, f.inputs, searching, {}), 1, false);
    };
    EXPECT_EQ(searchOutline(0).outline, (MapStroke{{MapColor::accent, 1}, 3.0}));
    EXPECT_EQ(searchOutline(0).opacity, 1.0);
    // b holds a match but is dimmed while another is focused: no accent.
    EXPECT_EQ(searchOutline(1).outline, (MapStroke{{MapColor::categoryInk, 0.28}, 1.0}));
    EXPECT_EQ(searchOutline(1).opacity, 0.24);
    // Without a focused match b counts as a match again. The next check calls focus() anew, since
    // the earlier snapshot would still dim b.
    f.inputs.focusedMatchPath.reset();
    EXPECT_EQ(OrbitRules::sliceLook(f.items[1],
                                    OrbitRules::emphasis(*f.items[1].node, f.inputs, f.focus(), {}), 1, false)
                  .outline,
              (MapStroke{{MapColor::accent, 1}, 2.2}));
}

TEST(OrbitRules, SliceSweepHoverAndMotion) {
    OrbitFixture f;  // a: 0–0.5, b: 0.5–0.8, c: 0.8–1
    const OrbitSearchFocus focus = f.focus();
    const OrbitEmphasis hovered = OrbitRules::emphasis(*f.items[1].node, f.inputs, focus, "/r/b");
    const OrbitSliceLook sweeping = OrbitRules::sliceLook(f.items[1], hovered, 0.6, false);
    // The sweep has reached 0.6 of the turn, inside b's span of 0.5 to 0.8, so the slice is drawn
    // only up to there.
    EXPECT_DOUBLE_EQ(sweeping.visibleEnd, 0.6);
    EXPECT_EQ(sweeping.opacity, 1.0);
    EXPECT_EQ(sweeping.shadowOpacity, 0.22);
    EXPECT_EQ(sweeping.innerBand, (MapPaint{MapColor::surface, 0.48}));
    // Outward along the middle at 0.65 of the turn: down and to the left.
    EXPECT_NEAR(sweeping.offset.x(), 5 * std::sin(1.3 * std::numbers::pi), 1e-12);
    // The direction comes from the middle of the full span, (0.5 + 0.8) / 2 = 0.65, not of the
    // part revealed so far, so the slice does not swing round as the sweep goes on. Turns run
    // clockwise from twelve with y pointing down, hence sine for x and minus cosine for y: about
    // -4.0 and 2.9.
    EXPECT_NEAR(sweeping.offset.y(), -5 * std::cos(1.3 * std::numbers::pi), 1e-12);
    EXPECT_EQ(OrbitRules::sliceLook(f.items[1], hovered, 0.6, true).offset, QPointF());

    // A sweep that has just reached b's start reveals nothing of it: the span is empty and the
    // slice is fully clear, even though it is hovered.
    const OrbitSliceLook waiting = OrbitRules::sliceLook(f.items[1], hovered, 0.5, false);
    EXPECT_EQ(waiting.opacity, 0.0);
    EXPECT_DOUBLE_EQ(waiting.visibleEnd, 0.5);
}

TEST(OrbitRules, LabelsSitOnTheSliceMiddleAndFollowTheSweep) {
    // Builds the emphasis by hand, so dimming and hovering can be set without a tree or a search
    // behind them.
    const auto label = [](double start, double end, double diameter, double reveal, bool dimmed, bool hovered,
                          bool reduceMotion = false) {
        OrbitEmphasis e;
        e.dimmed = dimmed;
        e.hovered = hovered;
        return OrbitRules::labelLook({file("/q", 1), start, end}, e, diameter, reveal, reduceMotion);
    };
    const OrbitLabelLook threeOClock = label(0.2, 0.3, 300, 1, false, false);
    // The span's middle is 0.25 of the turn, straight to the right. The label's centre lies 0.365
    // of the diameter from the ring's centre, so x is 0.5 + 0.365 = 0.865 of the diameter and y
    // stays at half.
    EXPECT_NEAR(threeOClock.centre.x(), 0.865 * 300, 1e-9);
    EXPECT_NEAR(threeOClock.centre.y(), 0.5 * 300, 1e-9);
    const OrbitLabelLook sixOClock = label(0.45, 0.55, 300, 1, false, false);
    EXPECT_NEAR(sixOClock.centre.x(), 0.5 * 300, 1e-9);
    EXPECT_NEAR(sixOClock.centre.y(), 0.865 * 300, 1e-9);

    EXPECT_DOUBLE_EQ(threeOClock.maxWidth, 66);
    // The width does not grow in proportion to the diameter: 66 at 300 would make 88 at 400.
    EXPECT_DOUBLE_EQ(label(0.2, 0.3, 400, 1, false, false).maxWidth, 84);
    EXPECT_FALSE(OrbitRules::showsLabels(269));
    EXPECT_TRUE(OrbitRules::showsLabels(270));

    // A label appears at once when the sweep reaches its slice's middle, here 0.25, rather than
    // fading in.
    EXPECT_EQ(label(0.2, 0.3, 300, 0.249, false, false).opacity, 0.0);
    EXPECT_EQ(label(0.2, 0.3, 300, 0.25, false, false).opacity, 1.0);
    EXPECT_EQ(label(0.2, 0.3, 300, 1, true, false).opacity, 0.35);
    EXPECT_EQ(label(0.2, 0.3, 300, 1, false, true).scale, 1.07);
    EXPECT_EQ(label(0.2, 0.3, 300, 1, false, true, true).scale, 1.0);
}

TEST(OrbitRules, CentreContentBySizeAndWhatItShows) {
    OrbitFixture f;
    const DiskNodePtr none;
    // The layout switches at exactly 180, which already gets the full form; just below it the
    // mascot and the caption are dropped and the type is smaller.
    const OrbitCentreContent compact = OrbitRules::centreContent(f.inputs, 3, none, 179.9);
    EXPECT_TRUE(compact.compact);
    EXPECT_EQ(compact.mascotSize, 0);
    EXPECT_TRUE(compact.caption.isEmpty());
    EXPECT_EQ(compact.titlePointSize, 9);
    EXPECT_EQ(compact.sizePointSize, 12);

    const OrbitCentreContent full = OrbitRules::centreContent(f.inputs, 3, none, 180);
    EXPECT_FALSE(full.compact);
    EXPECT_DOUBLE_EQ(full.mascotSize, 180 * 0.19);
    EXPECT_EQ(full.title, "r");
    EXPECT_EQ(full.sizeText, "100 B");
    EXPECT_EQ(full.caption, "3 items in view");
    EXPECT_EQ(full.titlePointSize, 12);
    EXPECT_EQ(full.sizePointSize, 18);

    const OrbitCentreContent large = OrbitRules::centreContent(f.inputs, 3, none, 400);
    // The mascot stops growing with the size: 0.19 of 400 would be 76.
    EXPECT_EQ(large.mascotSize, 70);
    EXPECT_DOUBLE_EQ(large.side, 184);
    EXPECT_DOUBLE_EQ(large.titleMaxWidth, 132);

    // A parent to go back to: the caption, or when compact a chevron instead of the title,
    // until a slice is shown.
    f.inputs.canGoBack = true;
    const OrbitCentreContent back = OrbitRules::centreContent(f.inputs, 3, none, 300);
    EXPECT_EQ(back.caption, "← Back to parent");
    EXPECT_EQ(back.captionColor, MapColor::accent);
    EXPECT_TRUE(OrbitRules::centreContent(f.inputs, 3, none, 150).showsChevron);
    const OrbitCentreContent hoveredCompact = OrbitRules::centreContent(f.inputs, 3, f.items[1].node, 150);
    EXPECT_FALSE(hoveredCompact.showsChevron);
    EXPECT_EQ(hoveredCompact.title, "b");

    // A slice under one per cent of the view.
    auto tiny = folder("/", {file("/big", 100'000), file("/tiny", 1)});
    // One byte of 100,001 is far below one per cent, and the caption says so instead of rounding
    // to nought. Going back is still allowed here, but the slice being shown takes the caption
    // over.
    f.inputs.root = tiny;
    const OrbitCentreContent small = OrbitRules::centreContent(f.inputs, 2, tiny->children[1], 300);
    EXPECT_EQ(small.caption, "<1% of this view");
    EXPECT_EQ(small.captionColor, MapColor::secondary);
    EXPECT_EQ(OrbitRules::centreContent(f.inputs, 2, none, 300).title, "Startup Disk");

    // The count is of slices: zero-byte children have none.
    const auto twelve = folderOfSizes("/t", {1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1});
    f.inputs.root = twelve;
    // Needed because the way back would otherwise take the caption's place. Three of the twelve
    // sizes are zero, which leaves nine slices.
    f.inputs.canGoBack = false;
    EXPECT_EQ(OrbitRules::centreContent(f.inputs, OrbitGeometry::items(*twelve).size(), none, 300).caption,
              "9 items in view");
}

TEST(OrbitRules, RowDetailHighlightAndShare) {
    OrbitFixture f;  // root of 100 bytes; a holds 50
    f.inputs.searchText = " y ";
    f.inputs.matchingPaths = {"/r/a/y"};
    // Computes the focus at every call, so the checks below may change the search between rows
    // without refreshing anything. The spaces around the y do not keep it from matching.
    const auto row = [&](size_t i, std::optional<std::string> hovered = std::nullopt) {
        return OrbitRules::rowLook(f.items[i], f.inputs, f.focus(), hovered);
    };
    EXPECT_EQ(row(0).nestedMatchCount, 1);
    EXPECT_EQ(row(0).detail, "1 nested match · 50%");
    // The count takes in the path of a itself along with the two files inside it, because the
    // search text y is not in a's own name.
    f.inputs.matchingPaths = {"/r/a/y", "/r/a/x", "/r/a"};
    EXPECT_EQ(row(0).detail, "3 nested matches · 50%");
    // Read with the row, as it is shown under it.
    EXPECT_TRUE(row(0).accessibilityLabel.endsWith(QStringLiteral(", 3 nested matches"))) << row(0).accessibilityLabel.toStdString();
    EXPECT_TRUE(row(0).highlighted);
    EXPECT_EQ(row(0).background, (MapPaint{MapColor::accentSoft, 0.66}));
    EXPECT_EQ(row(0).border, (MapStroke{{MapColor::accent, 0.72}, 1.2}));
    // Its own name matching shows the share, whatever lies inside.
    f.inputs.searchText = "A";
    EXPECT_EQ(row(0).nestedMatchCount, 0);
    EXPECT_EQ(row(0).detail, "50% of view");
    EXPECT_FALSE(row(0).accessibilityLabel.contains(QStringLiteral("nested")));
    // Dimmed by the search: the ink fades, a hovered row keeps its category tint.
    EXPECT_EQ(row(2, "/r/c").foregroundOpacity, 0.45);
    EXPECT_EQ(row(2, "/r/c").background, (MapPaint{MapColor::categoryFill, 0.48}));
    // A spotlit row keeps its tint when the search dims it.
    f.inputs.emphasis.spotlightPaths = {"/r/c"};
    EXPECT_TRUE(row(2).emphasis.dimmed);
    EXPECT_EQ(row(2).background, (MapPaint{MapColor::spotlight, 0.12}));
    // The inspected row has the thicker border.
    f.inputs.emphasis.inspectedNodeID = "/r/b";
    EXPECT_EQ(row(1).border, (MapStroke{{MapColor::accent, 0.72}, 1.8}));
    // The name stands between Unicode's first strong isolate and pop directional isolate, so a
    // name written right to left cannot reorder the text around it. A file is offered for
    // inspection, a folder for opening.
    EXPECT_EQ(row(1).accessibilityLabel, "Inspect \u2068b\u2069, 30 B, 30% of this view");
    EXPECT_EQ(row(0).accessibilityLabel, "Open \u2068a\u2069, 50 B, 50% of this view");

    // A folder of no bytes: the share is the node's bytes over one byte, held at 1.
    f.inputs.root = folder("/r", f.root->children, 0);
    // The share and the text part ways here: b's 30 bytes over one byte are held at 1, a full
    // share, while the text gives 0% for an empty view.
    EXPECT_EQ(row(1).share, 1.0);
    EXPECT_EQ(row(1).detail, "0% of view");

    // Scanning holds back only the folder; the file's row can still be opened.
    f.inputs.isScanning = true;
    EXPECT_FALSE(row(0).canOpen);
    EXPECT_TRUE(row(1).canOpen);
    EXPECT_EQ(row(0).exploreToolTip, "Explore when scanning finishes");
}

TEST(OrbitRules, ListTextsByMode) {
    // A search decides the hint before cleanup does, and the callout needs cleanup mode with
    // neither a safe selection nor a search. The note about no matches needs a search that found
    // nothing.
    struct Case {
        bool cleanup;
        bool safeSelected;
        const char* search;
        bool anyMatch;
        const char* hint;
        bool callout;
        bool note;
    } cases[] = {
        {false, false, "", false, "Hover a slice or name to inspect its share.", false, false},
        {true, false, "", false, "Select a safe item to light up its space.", true, false},
        {true, true, "", false, "Hover a slice or name to inspect its share.", false, false},
        {true, false, "q", true, "Matching items appear first.", false, false},
        {false, false, "q", false, "Matching items appear first.", false, true},
    };
    for (const Case& c : cases) {
        OrbitFixture f;
        f.inputs.emphasis.cleanupMode = c.cleanup;
        if (c.safeSelected) f.inputs.emphasis.safePaths = {"/r/a"};
        f.inputs.searchText = c.search;
        if (c.anyMatch) f.inputs.matchingPaths = {"/r/a/x"};
        const OrbitListTexts texts = OrbitRules::listTexts(f.inputs, f.focus(), f.items.size());
        EXPECT_EQ(texts.count, "3 items");
        EXPECT_EQ(texts.hint, c.hint);
        EXPECT_EQ(texts.showsCleanupCallout, c.callout) << c.hint;
        EXPECT_EQ(texts.showsNoMatchNote, c.note) << c.hint;
    }
}

TEST(OrbitRules, RingToolTip) {
    OrbitFixture f;
    EXPECT_EQ(OrbitRules::ringToolTip(*f.root, nullptr), "Hover a slice to inspect its space");
    EXPECT_EQ(OrbitRules::ringToolTip(*f.root, f.items[0].node), "a · 50 B · 50% of this view");
}

// The centre's stack in its disc: centred where it fits so, else moved as little as it needs; a
// mascot that leaves no room for the lines shrinks, down to half its size, and is otherwise left
// out; a line wider than the chord where it stands is shortened to it; what fits stays as it is.
// Whatever is kept lies inside the disc.
TEST(OrbitRules, TheCentresStackFitsItsDisc) {
    // The radius and the mascot are lengths in the same unit as the lines, which are given as
    // width and height. With gaps of 3 the folder lines are 17 + 3 + 25 + 3 + 12 = 60 high, and a
    // mascot adds its size and one more gap.
    struct Case {
        const char* name;
        double radius;
        double mascot;
        std::vector<OrbitCentreLine> lines;
        double expectedMascot;  // < 0: smaller than asked, but kept
    };
    const std::vector<OrbitCentreLine> folderLines = {{40, 17}, {60, 25}, {70, 12}};
    // At radius 66 the centred stack is 120 high, and its last line's corners would lie hypot(35,
    // 60), about 69.5, from the centre, so it moves up by about 4. At radius 60 there is room for
    // a mascot of at most about 45.7, still over half of 57. At radius 42 only about 2 would be
    // left, less than half of 34, so it goes.
    const Case cases[] = {
        {"room to spare", 120, 70, folderLines, 70},
        {"a mascot moves the lines down, the stack moves up", 66, 57, folderLines, 57},
        {"a mascot that crowds the lines shrinks", 60, 57, folderLines, -1},
        {"no room for a mascot", 42, 34, folderLines, 0},
        {"no mascot asked for", 60, 0, folderLines, 0},
        {"a caption wider than its chord", 38, 0, {{40, 17}, {50, 25}, {120, 12}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrbitCentreFit fit = OrbitRules::fitCentre(c.radius, c.mascot, 3, c.lines);
        if (c.expectedMascot < 0) {
            EXPECT_LT(fit.mascotSize, c.mascot);
            EXPECT_GE(fit.mascotSize, c.mascot / 2);
        } else {
            EXPECT_DOUBLE_EQ(fit.mascotSize, c.expectedMascot);
        }
        ASSERT_EQ(fit.widths.size(), c.lines.size());
        // Heights are measured from the disc's centre and grow downwards, so the top is negative.
        // The loop below walks the stack as it would be laid out, with the same gap of 3 that was
        // passed in.
        double y = fit.top;
        if (fit.mascotSize > 0) {
            // The mascot is checked as a circle on the vertical axis: the distance of its centre
            // from the disc's centre plus its own radius must not exceed the disc's radius. The
            // tiny allowance is for rounding.
            EXPECT_LE(std::abs(y + fit.mascotSize / 2) + fit.mascotSize / 2, c.radius + 1e-9);
            y += fit.mascotSize + 3;
        }
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_LE(fit.widths[i], c.lines[i].width);
            // The corners of the line's rectangle lie in the disc.
            const double far = std::max(std::abs(y), std::abs(y + c.lines[i].height));
            EXPECT_LE(std::hypot(fit.widths[i] / 2, far), c.radius + 1e-9) << "line " << i;
            y += c.lines[i].height + 3;
        }
    }
    // A stack with room to spare is centred, its lines at their own widths.
    const OrbitCentreFit roomy = OrbitRules::fitCentre(120, 70, 3, folderLines);
    // The whole stack is 133 high, so half of it, 66.5, lies above the centre.
    EXPECT_DOUBLE_EQ(roomy.top, -(70 + 3 + 17 + 3 + 25 + 3 + 12) / 2.0);
    EXPECT_EQ(roomy.widths, (std::vector<double>{40, 60, 70}));
}
