/*
 * Checks how the list beside the map is made from its inputs: which nodes become rows and in what
 * order, then the header, the empty state, the look of a row and the scrolling to an inspected
 * one. The rules keep no state; each call reads ExplorerListInputs afresh, and the rows of one
 * call are handed on to the header and the animation identifiers. Tests change one fixture step by
 * step, so a field set early, such as the search text, still counts further down unless it is
 * cleared.
 */
#include <gtest/gtest.h>

#include "Map/ExplorerList/ExplorerListRules.h"
#include "Map/MapFixtures.h"

using namespace tavrik::test;

namespace {

// Joins the names with single spaces so that a whole order can be compared as one string. This
// stays readable only while the names in a fixture hold no spaces themselves.
std::string names(const std::vector<DiskNodePtr>& nodes) {
    std::string text;
    for (const DiskNodePtr& node : nodes)
        text += (text.empty() ? "" : " ") + node->name;
    return text;
}

struct ListFixture {
    ExplorerListInputs inputs;
    // The locale is fixed, because sorting by the machine's own language would make the expected
    // name orders differ between systems.
    NameCollation::Collator collator{QLocale(QLocale::English, QLocale::UnitedStates)};

    std::string rows(bool byName) const { return names(ExplorerListRules::rows(inputs, byName, collator)); }
};

}  // namespace

// The two 7-byte files tie on size and fall back to the path, where "B" comes before "a" because
// capitals have the lower code. The empty file gets no row, and the remainder, named "Other",
// takes its place by its 6 bytes like any file.
TEST(ExplorerListRules, FolderRowsBySizeThenPathOrByName) {
    ListFixture f;
    f.inputs.root =
        folder("/r", {file("/r/file10", 5), file("/r/a", 7), file("/r/B", 7), file("/r/zero", 0),
                      file("/r/apple", 3), file("/r/Banana", 1), file("/r/file2", 2), summary("/r", 6)});
    EXPECT_EQ(f.rows(false), "B a Other file10 apple file2 Banana");
    // Sorting by name ignores case and reads digits as numbers, so file2 comes before file10.
    // "Other" is sorted by its name too and is not kept for the end.
    EXPECT_EQ(f.rows(true), "a apple B Banana file2 file10 Other");
    // A query of white space and newlines is no search.
    f.inputs.searchText = " \n ";
    // Results are present on purpose: a blank query must ignore them and go on listing the folder.
    f.inputs.searchResults = {file("/elsewhere", 1)};
    EXPECT_EQ(f.rows(false), "B a Other file10 apple file2 Banana");
}

// While a search is on, its results replace the folder's contents: /r/x is the largest file here
// and never appears. Size plays no part in the order.
TEST(ExplorerListRules, SearchResultsKeepTheGivenOrderUnlessSortedByName) {
    ListFixture f;
    f.inputs.root = folder("/r", {file("/r/x", 100)});
    f.inputs.searchText = "n";
    f.inputs.searchResults = {file("/r/d/name", 0), file("/r/b/name", 9), file("/r/Nest", 50),
                              file("/r/c/name", 9)};
    EXPECT_EQ(f.rows(false), "name name Nest name");  // as given, the 0-byte result included
    // By name; the three equal names by path.
    const auto byName = ExplorerListRules::rows(f.inputs, true, f.collator);
    // Stops the test before the indexing below can run past the end.
    ASSERT_EQ(byName.size(), 4u);
    EXPECT_EQ(byName[0]->path, "/r/b/name");
    EXPECT_EQ(byName[1]->path, "/r/c/name");
    EXPECT_EQ(byName[2]->path, "/r/d/name");
    // Last because "na" comes before "ne" once case is ignored; by plain bytes the capital N would
    // have put it first.
    EXPECT_EQ(byName[3]->path, "/r/Nest");
}

// The files are all 4 bytes, so the path alone decides their order.
TEST(ExplorerListRules, PathTieBreakComparesComposedCodePoints) {
    ListFixture f;
    // U+FF5E sorts before U+1F600 by code point, after it by UTF-16 code unit. A decomposed é
    // composes to U+00E9, after f, though its first byte (e) comes before f's.
    f.inputs.root = folder("/r", {file("/r/\xF0\x9F\x98\x80", 4), file("/r/\xEF\xBD\x9E", 4),
                                  file("/r/e\xCC\x81", 4), file("/r/f", 4), file("/r/\xFF\xFE", 4)});
    const auto rows = ExplorerListRules::rows(f.inputs, false, f.collator);
    std::vector<std::string> paths;
    for (const DiskNodePtr& node : rows)
        paths.push_back(node->path);
    // The paths come back byte for byte as they went in: the é is still decomposed, since
    // composing serves the comparison only. The name that is not valid UTF-8 is kept as well, and
    // comes last.
    EXPECT_EQ(paths, (std::vector<std::string>{"/r/f", "/r/e\xCC\x81", "/r/\xEF\xBD\x9E",
                                               "/r/\xF0\x9F\x98\x80", "/r/\xFF\xFE"}));
}

TEST(ExplorerListRules, HeaderAndEmptyState) {
    ListFixture f;
    f.inputs.root = folder("/r", {file("/r/a", 2), summary("/r", 1)});
    auto rows = ExplorerListRules::rows(f.inputs, false, f.collator);
    EXPECT_EQ(ExplorerListRules::header(f.inputs, rows).title, "Contents");
    // Two rows, but the count is 1: the remainder is not counted as an item and is mentioned as
    // "more in Other" instead.
    EXPECT_EQ(ExplorerListRules::header(f.inputs, rows).countLine, "Largest 1 shown · more in Other");
    f.inputs.root = folder("/r", {summary("/r", 1)});
    rows = ExplorerListRules::rows(f.inputs, false, f.collator);
    EXPECT_EQ(ExplorerListRules::header(f.inputs, rows).countLine, "Largest 0 shown · more in Other");
    // The root still holds a remainder, but no rows are passed. The header goes by the rows it is
    // given, so the mention of "Other" is gone.
    EXPECT_EQ(ExplorerListRules::header(f.inputs, {}).countLine, "0 shown");
    f.inputs.searchText = "x";
    f.inputs.searchResults = {summary("/r", 1), file("/r/x", 1)};
    rows = ExplorerListRules::rows(f.inputs, false, f.collator);
    EXPECT_EQ(ExplorerListRules::header(f.inputs, rows).title, "Matches in view");
    // In a search each row counts as a match, the remainder included, hence 2 where a folder
    // listing would say 1.
    EXPECT_EQ(ExplorerListRules::header(f.inputs, rows).countLine, "2 matching");
    EXPECT_TRUE(ExplorerListRules::animatedIdentifiers(f.inputs, rows).empty());
    // Only the query is cleared; the rows are still those of the search. This shows that the query
    // is what turned the animation off. The remainder has an identifier of its own, made from the
    // folder's path.
    f.inputs.searchText.clear();
    EXPECT_EQ(ExplorerListRules::animatedIdentifiers(f.inputs, rows),
              (std::vector<std::string>{"/r/__other#summary", "/r/x"}));

    // A running scan is asked about first, then a search, and each has its own wording for a
    // partial map. The first row sets all three flags and must still speak of the scan going on.
    struct Case {
        bool scanning, search, partial;
        const char* title;
        const char* detail;
    } cases[] = {
        {true, true, true, "Still looking for matches",
         "More matching names may appear as the scan continues."},
        {true, false, false, "Measuring this folder", "Contents appear as they are measured."},
        {false, true, true, "No matches in measured areas", "Scan again for complete results."},
        {false, true, false, "No matching items", "Try another name or clear the search in this folder."},
        {false, false, true, "Scan stopped before contents appeared", "Scan again for complete results."},
        {false, false, false, "Nothing to show here", "Explore another folder to keep looking."},
    };
    for (const Case& c : cases) {
        // Works on a copy, so that isPartial can be set before makeNode turns it into the node the
        // inputs hold.
        DiskNode root = *folder("/r", {});
        root.isPartial = c.partial;
        f.inputs.root = makeNode(std::move(root));
        f.inputs.isScanning = c.scanning;
        // Without a search the query is two spaces, not empty, so each of those rows also checks
        // that blanks count as no search.
        f.inputs.searchText = c.search ? "q" : "  ";
        const ExplorerEmptyState state = ExplorerListRules::emptyState(f.inputs);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.detail, c.detail);
        // The button to clear the search follows the search alone and the indicator follows the
        // scan alone, whatever the title says.
        EXPECT_EQ(state.showsClearSearch, c.search) << c.title;
        EXPECT_EQ(state.showsScanIndicator, c.scanning) << c.title;
    }
}

// The sizes 30, 10 and 60 add up to 100, so a row's bytes are also its percentage of the view:
// docs reads as 30%.
TEST(ExplorerListRules, RowEmphasisAndTexts) {
    ListFixture f;
    const DiskNodePtr docs = folder("/r/docs", {file("/r/docs/a", 30)});
    const DiskNodePtr tool = file("/r/tool", 10, DiskCategory::build);
    const DiskNodePtr rest = summary("/r", 60, {"/r/docs", "/r/tool"});
    f.inputs.root = folder("/r", {docs, tool, rest});
    // Holds the fixture by reference, so each call sees the inputs as they are at that moment. A
    // look stored earlier does not change with them.
    const auto row = [&](const DiskNodePtr& node, std::optional<std::string> hovered = std::nullopt) {
        return ExplorerListRules::rowLook(*node, f.inputs, hovered);
    };

    // A search never dims a row.
    f.inputs.searchText = "zzz";
    EXPECT_FALSE(row(tool).dimmed);
    // Cleanup focus with no selection dims every row that is neither inspected nor spotlit.
    f.inputs.emphasis.cleanupMode = true;
    f.inputs.emphasis.inspectedNodeID = "/r/docs";
    f.inputs.emphasis.spotlightPaths = {"/r/tool"};
    EXPECT_FALSE(row(docs).dimmed);
    // The inspected row gets the accent colour on both background and border, with the thicker
    // line; a row in the spotlight gets a thinner border in its own colour.
    EXPECT_EQ(row(docs).background, (MapPaint{MapColor::accentSoft, 0.72}));
    EXPECT_EQ(row(docs).border, (MapStroke{{MapColor::accent, 0.75}, 2}));
    EXPECT_FALSE(row(tool).dimmed);
    EXPECT_EQ(row(tool).border, (MapStroke{{MapColor::spotlight, 0.65}, 1.5}));
    EXPECT_TRUE(row(rest).dimmed);
    // A hovered dimmed row: the faint tint and no hover bar; undimmed: the full tint and the bar.
    const ExplorerRowLook dimHover = row(rest, "/r/__other#summary");
    // The hover was matched by the remainder's identifier. Emphasis still holds here, so the row
    // stays dimmed and the pointer only adds a faint tint.
    EXPECT_EQ(dimHover.background, (MapPaint{MapColor::categoryFill, 0.18}));
    EXPECT_FALSE(dimHover.showsHoverBar);
    EXPECT_EQ(dimHover.shareBarFill, (MapPaint{MapColor::categoryInk, 0.25}));
    // Clears cleanup mode, the inspected node and the spotlight together, leaving the pointer as
    // the only thing that can mark a row.
    f.inputs.emphasis = {};
    // Taken before the scan flag is set below. The later checks on this look describe a row at
    // rest, while fresh calls describe one during a scan.
    const ExplorerRowLook hover = row(rest, "/r/__other#summary");
    EXPECT_EQ(hover.background, (MapPaint{MapColor::categoryFill, 0.48}));
    EXPECT_TRUE(hover.showsHoverBar);
    EXPECT_EQ(hover.shareBarFill, (MapPaint{MapColor::categoryInk, 0.85}));
    EXPECT_EQ(hover.chevronForeground, MapColor::categoryInk);
    // No hover shows while scanning.
    f.inputs.isScanning = true;
    EXPECT_FALSE(row(rest, "/r/__other#summary").hovered);

    // The remainder's tile, detail line and chevron texts; a file's hint names its path.
    EXPECT_EQ(hover.tileSymbol, "square.stack.3d.up");
    EXPECT_EQ(hover.tileBorder, (MapStroke{{MapColor::categoryInk, 0.55}, 1, 3, 2}));
    EXPECT_EQ(hover.detail, "Smaller items · Explore to see them");
    EXPECT_EQ(hover.chevronAccessibilityLabel, "Explore grouped items");
    EXPECT_EQ(row(rest).chevronToolTip, "Finish or stop the scan to explore");
    // During a scan only the remainder is closed to opening; a plain file can still be opened.
    EXPECT_FALSE(row(rest).canOpen);
    EXPECT_TRUE(row(tool).canOpen);
    // The marks around the path isolate its writing direction, so a name written right to left
    // cannot reorder the words of the hint.
    EXPECT_EQ(row(tool).accessibilityHint, "Opens details for \u2068/r/tool\u2069");
    EXPECT_EQ(row(tool).tileSymbol, "doc.fill");
    EXPECT_EQ(row(docs).tileSymbol, "folder.fill");
    EXPECT_EQ(row(docs).shareText, "30% of view");

    // A folder of no bytes: a full bar, a share text of 0%.
    f.inputs.root = folder("/r", {tool}, 0);
    // The tool's 10 bytes stand against a total of 0, so no division can give a share. Bar and
    // text each have a fixed answer for this, and the two differ.
    EXPECT_EQ(row(tool).share, 1.0);
    EXPECT_EQ(row(tool).shareText, "0% of view");
}

TEST(ExplorerListRules, InspectionScrollsOnlyToAListedRowNotUnderThePointer) {
    const std::vector<DiskNodePtr> rows{file("/r/a", 1), summary("/r", 1)};
    const std::optional<std::string> none;
    // The arguments are the inspected row, the hovered row and the listed rows. The remainder can
    // be a target too, by its identifier.
    EXPECT_EQ(ExplorerListRules::inspectionScrollTarget("/r/__other#summary", none, rows),
              "/r/__other#summary");
    // The inspected row is the one under the pointer, so it is in sight already, and scrolling
    // would move the list away beneath the pointer.
    EXPECT_FALSE(ExplorerListRules::inspectionScrollTarget("/r/a", "/r/a", rows));
    // A node deeper in the tree has no row here, and the list does not scroll to its listed parent
    // in its place.
    EXPECT_FALSE(ExplorerListRules::inspectionScrollTarget("/r/a/deeper", none, rows));
    EXPECT_FALSE(ExplorerListRules::inspectionScrollTarget(none, none, rows));
}

// A search's matches come from anywhere below the folder, many of one name: each row is read by
// its path below the folder, as the match chips are; outside a search a row is read by its name.
TEST(ExplorerListRules, MatchRowsAreReadByTheirPathBelowTheFolder) {
    ListFixture f;
    // The two folders share a name and hold 20 and 30 bytes, so the view totals 50: 20 / 50 is
    // read as 40% and 30 / 50 as 60%.
    const DiskNodePtr web = folder("/r/web/node_modules", {file("/r/web/node_modules/a", 20)});
    const DiskNodePtr shop = folder("/r/shop/node_modules", {file("/r/shop/node_modules/a", 30)});
    const DiskNodePtr elsewhere = file("/other/node_modules", 10);
    f.inputs.root = folder("/r", {folder("/r/web", {web}), folder("/r/shop", {shop})});
    // The label as words: the marks that set a name apart in it left out.
    const auto label = [&](const DiskNodePtr& node) {
        return ExplorerListRules::rowLook(*node, f.inputs, {}).accessibilityLabel.remove(QChar(0x2068)).remove(QChar(0x2069));
    };
    EXPECT_EQ(label(web), QStringLiteral("Open node_modules, 20 B, 40% of this view"));
    // The node and the folder stay as they were; the query alone switches the label from the name
    // to the path below the folder.
    f.inputs.searchText = "node";
    EXPECT_EQ(label(web), QStringLiteral("Open web/node_modules, 20 B, 40% of this view"));
    EXPECT_EQ(label(shop), QStringLiteral("Open shop/node_modules, 30 B, 60% of this view"));
    // This path does not lie below the folder, so it is read in full. Its share is still worked
    // out against the view, 10 / 50 = 20%, and being a file it is inspected, not opened.
    EXPECT_EQ(label(elsewhere), QStringLiteral("Inspect /other/node_modules, 10 B, 20% of this view"));
}
