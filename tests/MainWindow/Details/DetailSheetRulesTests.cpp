#include "MainWindow/Details/DetailSheetRules.h"

#include "Cleanup/CleanupScript.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanIssuesRules, CountLineAndSampleLine) {
    EXPECT_EQ(ScanIssuesRules::countLine(1), "1 item could not be measured");
    EXPECT_EQ(ScanIssuesRules::countLine(0), "0 items could not be measured");
    EXPECT_EQ(ScanIssuesRules::countLine(12345), "12345 items could not be measured");
    EXPECT_EQ(ScanIssuesRules::sampleLine(20, 57), "First 20 of 57");
    EXPECT_EQ(ScanIssuesRules::sampleLine(57, 57), std::nullopt);
    EXPECT_EQ(ScanIssuesRules::sampleLine(3, 1), std::nullopt);
}

TEST(ScanIssuesRules, SeparateMediaNoteForEveryCombination) {
    struct Case {
        int64_t photos;
        int64_t music;
        const char* note;
    } cases[] = {
        {0, 0, ""},
        {-1, 0, ""},
        {1, 0, "The Photos library still needs separate access. "},
        {2, 0, "Photos libraries still need separate access. "},
        {0, 1, "The Music library still needs separate access. "},
        {0, 5, "Music libraries still need separate access. "},
        {1, 1, "The Photos library and The Music library still need separate access. "},
        {1, 2, "The Photos library and Music libraries still need separate access. "},
        {3, 1, "Photos libraries and The Music library still need separate access. "},
        {2, 2, "Photos libraries and Music libraries still need separate access. "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanIssuesRules::separateMediaNote(c.photos, c.music), c.note) << c.photos << "/" << c.music;
}

TEST(ScanIssuesRules, ExplanationAndButtonPerAction) {
    using ScanIssuesRules::explanation;
    EXPECT_EQ(explanation(ScanGapAction::photos, 1, 4),
              "1 Photos library was skipped. Photos access is separate from Full Disk Access. Scan again after "
              "allowing it.");
    EXPECT_EQ(explanation(ScanGapAction::photos, 0, 0).substr(0, 26), "0 Photos libraries were sk");
    EXPECT_EQ(explanation(ScanGapAction::music, 0, 2),
              "2 Music libraries were skipped. Media access is separate from Full Disk Access. Scan again after "
              "allowing it.");
    EXPECT_EQ(explanation(ScanGapAction::fullDiskAccess, 0, 0),
              "Full Disk Access may reveal protected folders. Files changing during the scan can also be skipped.");
    EXPECT_EQ(explanation(ScanGapAction::fullDiskAccess, 1, 0),
              "Full Disk Access may reveal protected folders. The Photos library still needs separate access. "
              "Files changing during the scan can also be skipped.");
    EXPECT_EQ(ScanIssuesRules::actionButton(ScanGapAction::none), std::nullopt);
    EXPECT_EQ(ScanIssuesRules::actionButton(ScanGapAction::scanAgain)->title, "Scan again");
    EXPECT_EQ(ScanIssuesRules::actionButton(ScanGapAction::fullDiskAccess)->help,
              "Open Full Disk Access in Settings");
}

TEST(ScanIssuesRules, JoinedLinesHaveNoTrailingLineFeed) {
    EXPECT_EQ(ScanIssuesRules::joinedLines({}), "");
    EXPECT_EQ(ScanIssuesRules::joinedLines({"/a"}), "/a");
    EXPECT_EQ(ScanIssuesRules::joinedLines({"/a", "/b c", ""}), "/a\n/b c\n");
}

TEST(RecommendationInspectorRules, LocationsSortLargestFirstThenByPath) {
    using RecommendationInspectorRules::sortedLocations;
    EXPECT_EQ(sortedLocations({"/c", "/a", "/b"}, {}), (std::vector<std::string>{"/a", "/b", "/c"}));
    const std::map<std::string, int64_t> sizes{{"/b", 10}, {"/d", 10}, {"/a", 0}, {"/big", 99}};
    EXPECT_EQ(sortedLocations({"/d", "/c", "/a", "/b", "/big"}, sizes),
              (std::vector<std::string>{"/big", "/b", "/d", "/a", "/c"}));
}

TEST(RecommendationInspectorRules, FilterIsTrimmedAndIgnoresCaseAndAccents) {
    using namespace RecommendationInspectorRules;
    const std::vector<std::string> locations{"/Users/Zoë/Caches", "/srv/cache", "/opt/other"};
    struct Case {
        const char* filter;
        bool active;
        std::vector<std::string> shown;
    } cases[] = {
        {"", false, locations},
        {"  \n\t ", false, locations},
        {" CACHE ", true, {"/Users/Zoë/Caches", "/srv/cache"}},
        {"zoe", true, {"/Users/Zoë/Caches"}},
        {"nothing", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasActiveFilter(c.filter), c.active) << c.filter;
        EXPECT_EQ(filteredLocations(locations, c.filter), c.shown) << c.filter;
    }
    EXPECT_EQ(countLine(0, 3, true), "0 of 3 locations");
    EXPECT_EQ(countLine(1, 1, false), "1 location");
    EXPECT_EQ(countLine(7, 7, false), "7 locations");
    EXPECT_FALSE(showsFilterField(5));
    EXPECT_TRUE(showsFilterField(6));
    EXPECT_EQ(locationsCopyTitle(true), "Copy matches");
}

TEST(RecommendationInspectorRules, TheLocationsListIsAsTallAsItsRowsUpToItsMaximum) {
    using RecommendationInspectorRules::locationsListHeight;
    const std::pair<size_t, int> cases[] = {{0, 40}, {1, 40}, {2, 78}, {4, 154}, {5, 165}, {500, 165}};
    for (const auto& [rows, height] : cases) EXPECT_EQ(locationsListHeight(rows), height) << rows;
}

TEST(RecommendationInspectorRules, CalloutByKindAndFreshness) {
    using RecommendationInspectorRules::callout;
    EXPECT_EQ(callout(RecommendationKind::review, true).text, callout(RecommendationKind::review, false).text);
    EXPECT_EQ(callout(RecommendationKind::review, true).symbol, "info.circle.fill");
    EXPECT_EQ(callout(RecommendationKind::safe, true).text,
              "These measurements are from an older map. Scan again before copying or running a cleanup command.");
    EXPECT_EQ(callout(RecommendationKind::safe, false).text,
              "Select this to clean it in Tavrik after reviewing the exact action. You can also copy a script.");
}

TEST(ScriptPreviewRules, ReviewBlocksRunToTheNextEmptyLine) {
    using ScriptPreviewRules::LineTone;
    const std::string script =
        "#!/bin/sh\nset -e\n\n# npm cache\nnpm cache clean\n\n# Review first: Downloads\n# look at /d\nls /d\n\n"
        "# after\n";
    const auto lines = ScriptPreviewRules::colouredLines(script);
    const std::vector<LineTone> tones{LineTone::secondary, LineTone::ink,    LineTone::ink,    LineTone::secondary,
                                      LineTone::ink,       LineTone::ink,    LineTone::review, LineTone::review,
                                      LineTone::review,    LineTone::ink,    LineTone::secondary, LineTone::ink};
    ASSERT_EQ(lines.size(), tones.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].tone, tones[i]) << i << ": " << lines[i].text;
    EXPECT_EQ(ScriptPreviewRules::joined(lines), script);
}

TEST(ScriptPreviewRules, ColouredTextIsExactlyTheGeneratedScript) {
    Recommendation safe;
    safe.id = "npm";
    safe.title = "npm cache";
    safe.kind = RecommendationKind::safe;
    safe.paths = {"/home/u/.npm"};
    safe.command = "npm cache clean --force";
    Recommendation review;
    review.id = "downloads";
    review.title = "Downloads with\nnewline";
    review.kind = RecommendationKind::review;
    review.paths = {"/home/u/Downloads"};
    review.command = "ls -la '/home/u/Downloads'";
    const std::vector<std::vector<Recommendation>> selections{{}, {review}, {safe, review}, {review, safe}};
    for (const auto& items : selections) {
        const std::string script = RecommendationBuilder::script(items);
        EXPECT_EQ(ScriptPreviewRules::joined(ScriptPreviewRules::colouredLines(script)), script);
    }
    const auto empty = ScriptPreviewRules::colouredLines(RecommendationBuilder::script({}));
    EXPECT_EQ(empty.front().tone, ScriptPreviewRules::LineTone::secondary);
    EXPECT_EQ(ScriptPreviewRules::colouredLines("").size(), 1u);
}

TEST(ScriptPreviewRules, ModeFollowsSafeItemsAndStaleMapsBlockOnlyCommands) {
    Recommendation review;
    review.kind = RecommendationKind::review;
    Recommendation safe;
    safe.kind = RecommendationKind::safe;
    const std::vector<Recommendation> mixed{review, safe, review};
    EXPECT_EQ(ScriptPreviewRules::ofKind(mixed, RecommendationKind::review).size(), 2u);
    EXPECT_EQ(ScriptPreviewRules::ofKind(mixed, RecommendationKind::safe).size(), 1u);
    EXPECT_EQ(ScriptPreviewRules::modeTexts(false).copyTitle, "Copy review notes");
    EXPECT_FALSE(ScriptPreviewRules::modeTexts(false).legendShowsCommands);
    EXPECT_EQ(ScriptPreviewRules::modeTexts(true).fullPaneSegment, "Full script");
    EXPECT_TRUE(ScriptPreviewRules::blocksCopy(true, true));
    EXPECT_FALSE(ScriptPreviewRules::blocksCopy(false, true));
    EXPECT_FALSE(ScriptPreviewRules::blocksCopy(true, false));
}

}  // namespace
