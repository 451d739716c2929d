#include "MainWindow/Details/DetailSheetRules.h"

#include "Cleanup/CleanupScript.h"
#include "Cleanup/ShellQuoting.h"
#include "Support/HostileNames.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// What the script view shows of a script made by the real writer for folders with hostile names
// (a guarded removal of a real folder, an "open" note to review): the command lines of a plain
// name's script, none acting on the text (no control or direction character left), the removal
// still one line with the name drawn as it must read. A line feed in a name never shows a command
// of its own ("rm -rf ~" stays inside the quotes); in a review note the writer comments every
// piece, and each shows as a comment of the review block.
TEST(ScriptPreviewRules, NamesShowTheirHiddenCharactersAndNeverALineOfTheirOwn) {
    using ScriptPreviewRules::LineTone;
    using ScriptPreviewRules::ScriptLine;
    tavrik::test::TempDir dir;
    std::vector<tavrik::test::HostileName> names = tavrik::test::hostileNames();
    names.push_back(
        {"a line that reads as a command", "a\nrm -rf ~\n#", QStringLiteral(u"a\u240Arm -rf ~\u240A#")});
    names.push_back({"a quote and a line feed", "it's\n", QStringLiteral(u"it'\\''s\u240A")});
    const auto scriptFor = [&](const std::string& name) {
        const std::string folder = dir.mkdirs(name + "/.next");
        Recommendation safe;
        safe.id = "next";
        safe.title = "Next.js build output";
        safe.kind = RecommendationKind::safe;
        safe.paths = {folder};
        safe.command = RecommendationBuilder::guardedGeneratedRemoval(folder, "package.json");
        Recommendation review;
        review.id = "downloads";
        review.title = "Downloads";
        review.kind = RecommendationKind::review;
        review.paths = {dir / name};
        review.command = "xdg-open " + shellQuoted(dir / name);
        return RecommendationBuilder::script({safe, review});
    };
    const auto commands = [](const std::vector<ScriptLine>& lines) {
        std::vector<std::string> texts;
        for (const ScriptLine& line : lines) {
            if (line.tone == LineTone::ink && !line.text.empty()) texts.push_back(line.text);
        }
        return texts;
    };
    const std::vector<ScriptLine> plain = ScriptPreviewRules::colouredLines(scriptFor("plain"));
    ASSERT_EQ(ScriptPreviewRules::joined(plain), scriptFor("plain"));
    EXPECT_FALSE(ScriptPreviewRules::showsMarks(scriptFor("plain")));
    for (const tavrik::test::HostileName& name : names) {
        SCOPED_TRACE(name.label);
        const std::string script = scriptFor(name.bytes);
        ASSERT_NE(script.find(shellQuoted(dir / name.bytes + "/.next")), std::string::npos)
            << "the script holds the name's own bytes";
        EXPECT_TRUE(ScriptPreviewRules::showsMarks(script));
        const std::vector<ScriptLine> shown = ScriptPreviewRules::colouredLines(script);
        ASSERT_EQ(commands(shown).size(), commands(plain).size());
        bool inReview = false;
        for (const ScriptLine& line : shown) {
            const QString text = QString::fromStdString(line.text);
            EXPECT_TRUE(tavrik::test::actsOnNothing(text)) << line.text;
            EXPECT_FALSE(text.startsWith(QStringLiteral("rm -rf ~"))) << line.text;
            inReview = inReview || line.text.starts_with("# Review first:");
            if (inReview) {
                EXPECT_EQ(line.tone, line.text.empty() ? LineTone::ink : LineTone::review) << line.text;
                EXPECT_TRUE(line.text.empty() || line.text.starts_with("#")) << line.text;
            }
            if (line.text.find("rm -rf --one-file-system") != std::string::npos) {
                EXPECT_TRUE(tavrik::test::showsName(text, name)) << line.text;
            }
        }
        EXPECT_EQ(ScriptPreviewRules::shownText(script), ScriptPreviewRules::joined(shown));
    }
    EXPECT_NE(
        ScriptPreviewRules::marksNote("the copied script").find("the copied script holds their exact bytes"),
        std::string::npos);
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
