/*
 * Checks the plain-text scan reports that ScanReportBuilder writes, the finished one from build
 * and the interim one from buildPartial. Small helpers make disk nodes, a fixed snapshot and
 * recommendations, and fullReport renders that snapshot after an optional change, so a test states
 * just what differs from the fixture. Two tests compare whole reports character by character; the
 * others split the text into lines and look for exact lines or prefixes. Each call builds its own
 * snapshot, so the tests share no changing state and can run in any order.
 */
#include "Persistence/ScanReportBuilder.h"

#include <gtest/gtest.h>

#include "Support/HostileNames.h"

#include <algorithm>
#include <functional>
#include <sstream>

using std::chrono::seconds;

namespace {

// Locale and time zone are both given explicitly, so the expected digits, separators and clock
// times do not depend on the machine running the tests.
const ScanReportLocale kEnglish{"en_US", "UTC"};

// The name is whatever follows the last slash; a path with no slash is kept whole, because npos +
// 1 wraps to 0. Summary nodes are named "Other" instead, whatever their path. Every node is marked
// as a directory, even video.mov, so these tests do not exercise a file/directory difference.
DiskNodePtr node(const std::string& path, int64_t bytes, bool isSummary = false) {
    DiskNode n;
    n.path = path;
    n.name = isSummary ? "Other" : path.substr(path.rfind('/') + 1);
    n.bytes = bytes;
    n.isDirectory = true;
    n.isSummary = isSummary;
    return makeNode(std::move(n));
}

// Copies the node's value out so that the children can be set before makeNode wraps it again. The
// byte total is taken as given and not summed from the children, which lets a test pair any mapped
// size with an empty child list.
DiskNodePtr root(int64_t bytes, std::vector<DiskNodePtr> children) {
    DiskNode n = *node("/Users/ana/Projects", bytes);
    n.children = std::move(children);
    return makeNode(std::move(n));
}

// The four children add up exactly to the root: 3,000,000,000 + 1,000,000,000 + 1,234,000,000 +
// 567,890 = 5,234,567,890. The second one is a summary node and larger than notes, so a report
// that listed summaries would visibly differ from the expected text.
DiskNodePtr fixtureRoot() {
    return root(5'234'567'890, {
                                   node("/Users/ana/Projects/app", 3'000'000'000),
                                   node("/Users/ana/Projects/__other", 1'000'000'000, true),
                                   node("/Users/ana/Projects/video.mov", 1'234'000'000),
                                   node("/Users/ana/Projects/notes", 567'890),
                               });
}

// Full reports start from these values, and FullReportText spells them out literally, so a change
// here must be carried into that expected text and into the other tests that quote the counts.
ScanSnapshot fixtureSnapshot() {
    ScanSnapshot snapshot;
    snapshot.root = fixtureRoot();
    // Free space comes first, then the total. Used space is thus 400,000,000,000 bytes, and taking
    // off the mapped 5,234,567,890 gives the 394,765,432,110 reported as outside the map.
    snapshot.volume = VolumeSpace{100'000'000'000, 500'000'000'000};
    snapshot.largestFiles = {{"/Users/ana/Projects/video.mov", 1'234'000'000}};
    snapshot.visitedFolderCount = 1'234;
    snapshot.visitedFileCount = 56'789;
    // The count is deliberately independent of the path list: the report prints 3 items not
    // measured but heads the list with "first 2", the number of paths it holds.
    snapshot.unreadableItems = 3;
    snapshot.unreadablePaths = {"/Users/ana/Projects/locked", "/Users/ana/Projects/gone"};
    // Covers the three ways paths and reasons can meet: "locked" has both and gets its reason
    // appended, "gone" has no reason and is printed alone, and "elsewhere" has a reason but is not
    // an unreadable path, so it yields no line.
    snapshot.unreadableReasons = std::map<std::string, std::string>{
        {"/Users/ana/Projects/locked", "Permission denied"},
        {"/Users/ana/Projects/elsewhere", "Not found"},
    };
    snapshot.skippedPhotosLibraries = 1;
    snapshot.finishedAt = Timestamp(seconds(1'709'647'620));  // 2024-03-05 14:07:00 UTC
    return snapshot;
}

Recommendation recommendation(RecommendationKind kind, std::string title, int64_t bytes, size_t pathCount) {
    Recommendation item;
    // The id has to be copied before the next line moves the title away.
    item.id = title;
    item.title = std::move(title);
    item.kind = kind;
    item.bytes = bytes;
    // The reports show how many paths there are and not the paths themselves, so numbered
    // placeholders are enough.
    for (size_t i = 0; i < pathCount; ++i) {
        item.paths.push_back("/Users/ana/p" + std::to_string(i));
    }
    return item;
}

// Splits on line feeds only and drops them. Blank lines inside the text stay as empty strings, but
// a final line feed adds no extra element: "a\n\nb\n" gives "a", "" and "b". Checks on how a
// report ends therefore have to look at the raw text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Matches a complete line, so extra text before or after it counts as a miss.
bool hasLine(const std::string& text, const std::string& line) {
    const auto lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Suits checks that a line is absent, since the prefix rules it out whatever value would have
// followed.
bool hasLineStarting(const std::string& text, const std::string& prefix) {
    const auto lines = linesOf(text);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.starts_with(prefix); });
}

std::string fullReport(const std::function<void(ScanSnapshot&)>& change = {},
                       const std::vector<Recommendation>& recommendations = {}) {
    ScanSnapshot snapshot = fixtureSnapshot();
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call, hence the test before the call.
    if (change) change(snapshot);
    return ScanReportBuilder::build("/Users/ana/Projects", snapshot, recommendations, "Scan complete.",
                                    kEnglish);
}

}  // namespace

TEST(ScanReportBuilder, FullReportText) {
    const std::vector<Recommendation> recommendations{
        recommendation(RecommendationKind::safe, "npm cache", 2'500'000'000, 1),
        recommendation(RecommendationKind::review, "Old downloads", 750'000, 2),
    };
    // The scope is passed with a "." step and a trailing slash, while the expected text has the
    // tidy /Users/ana/Projects, so this also checks that build normalises the path.
    const std::string report = ScanReportBuilder::build("/Users/ana/./Projects/", fixtureSnapshot(),
                                                        recommendations, "Scan complete.", kEnglish);
    // Sizes are rounded with decimal units, 567,890 bytes becoming 568 KB, and the exact count
    // follows in brackets. The space before PM is U+202F, a narrow no-break space; an ordinary
    // space there would fail the comparison.
    EXPECT_EQ(report,
              "Tavrik scan summary\n"
              "Scope: /Users/ana/Projects\n"
              "Scanned: Mar 5, 2024, 2:07\u202fPM\n"
              "Status: Scan complete.\n"
              "\n"
              "Disk space\n"
              "Mapped: 5.2 GB (5,234,567,890 bytes)\n"
              "Sizes use allocated file space. Hard links are counted once; reflinked copies can share blocks.\n"
              "Free at scan start: 100.0 GB (100,000,000,000 bytes)\n"
              "Total: 500.0 GB (500,000,000,000 bytes)\n"
              "Outside map: 394.8 GB (394,765,432,110 bytes)\n"
              "Items not measured: 3\n"
              "Photos libraries skipped without separate access: 1\n"
              "Folders visited: 1,234\n"
              "Files visited: 56,789\n"
              "\n"
              "Unmeasured paths (first 2)\n"
              "/Users/ana/Projects/locked — Permission denied\n"
              "/Users/ana/Projects/gone\n"
              "\n"
              "Largest mapped items\n"
              "3.0 GB (3,000,000,000 bytes)  /Users/ana/Projects/app\n"
              "1.2 GB (1,234,000,000 bytes)  /Users/ana/Projects/video.mov\n"
              "568 KB (567,890 bytes)  /Users/ana/Projects/notes\n"
              "\n"
              "Largest files (100 MB or more)\n"
              "1.2 GB (1,234,000,000 bytes)  /Users/ana/Projects/video.mov\n"
              "\n"
              "Recommendations\n"
              "Safe to remove: npm cache — 2.5 GB (2,500,000,000 bytes); 1 location\n"
              "Review first: Old downloads — 750 KB (750,000 bytes); 2 locations\n");
}

// Covers the running and stopped status texts. Unlike the full report, the item, file and volume
// lines here carry the rounded size alone; only the mapped total keeps its exact byte count.
TEST(ScanReportBuilder, PartialReportTexts) {
    const std::string running = ScanReportBuilder::buildPartial(
        "/Users/ana/Projects", *fixtureRoot(), VolumeSpace{100'000'000'000, 500'000'000'000},
        {{"/Users/ana/Projects/video.mov", 1'234'000'000}}, 1'234, 56'789, true, kEnglish);
    EXPECT_EQ(running,
              "Tavrik partial scan summary\n"
              "Scope: /Users/ana/Projects\n"
              "Status: Scan in progress; all sizes below are measured so far.\n"
              "\n"
              "Mapped so far: 5.2 GB (5,234,567,890 bytes)\n"
              "Sizes use allocated file space. Hard links are counted once; reflinked copies can share blocks.\n"
              "Folders visited: 1,234\n"
              "Files visited: 56,789\n"
              "Free at scan start: 100.0 GB\n"
              "Volume total: 500.0 GB\n"
              "\n"
              "Largest mapped items so far\n"
              "3.0 GB  /Users/ana/Projects/app\n"
              "1.2 GB  /Users/ana/Projects/video.mov\n"
              "568 KB  /Users/ana/Projects/notes\n"
              "\n"
              "Largest files found so far (100 MB or more)\n"
              "1.2 GB  /Users/ana/Projects/video.mov\n");

    // With no children, no large files and no volume, both list sections and both volume lines
    // disappear, headings included, and the text ends after the visited counts.
    const std::string stopped = ScanReportBuilder::buildPartial("/Users/ana/Projects", *root(0, {}),
                                                                std::nullopt, {}, 0, 0, false, kEnglish);
    EXPECT_EQ(stopped,
              "Tavrik partial scan summary\n"
              "Scope: /Users/ana/Projects\n"
              "Status: Stopped before the scan finished; all sizes below are measured so far.\n"
              "\n"
              "Mapped so far: 0 GB (0 bytes)\n"
              "Sizes use allocated file space. Hard links are counted once; reflinked copies can share blocks.\n"
              "Folders visited: 0\n"
              "Files visited: 0\n");

    // A volume that is present but has a total of 0 is treated like a missing one: even the free
    // figure of 5 must not be printed.
    const std::string noTotal = ScanReportBuilder::buildPartial("/Users/ana/Projects", *fixtureRoot(),
                                                                VolumeSpace{5, 0}, {}, 1, 1, true, kEnglish);
    EXPECT_FALSE(hasLineStarting(noTotal, "Free at scan start"));
    EXPECT_FALSE(hasLineStarting(noTotal, "Volume total"));
}

TEST(ScanReportBuilder, CapacityLines) {
    struct Case {
        const char* name;
        VolumeSpace volume;
        int64_t mapped;
        // Entries in present must equal a whole line, while those in absent are prefixes that no
        // line may start with.
        std::vector<std::string> present, absent;
    };
    // Outside map is used space minus mapped bytes, with used space held at 0 when free exceeds
    // total. For free 400 and total 1,000, used is 600: mapping 600 leaves 0, while 601 is one
    // byte too many and gives the "cannot reconcile" text. For free 900 and total 500, used counts
    // as 0, so mapping even 1 byte cannot be reconciled.
    const Case cases[] = {
        {"no total",
         {10, 0},
         5,
         {"Volume capacity: unavailable"},
         {"Free at scan start", "Total", "Outside map"}},
        {"free above total, nothing mapped", {900, 500}, 0, {"Outside map: 0 GB (0 bytes)"}, {}},
        {"free above total, something mapped",
         {900, 500},
         1,
         {"Outside map: cannot reconcile; mapped file sizes exceed reported used volume space"},
         {}},
        {"mapped equals used", {400, 1'000}, 600, {"Outside map: 0 GB (0 bytes)"}, {"Volume capacity"}},
        {"mapped above used",
         {400, 1'000},
         601,
         {"Outside map: cannot reconcile; mapped file sizes exceed reported used volume space"},
         {}},
    };
    for (const Case& c : cases) {
        const std::string report = fullReport([&](ScanSnapshot& s) {
            s.volume = c.volume;
            s.root = root(c.mapped, {});
        });
        for (const auto& line : c.present) {
            EXPECT_TRUE(hasLine(report, line)) << c.name << ": " << line;
        }
        for (const auto& prefix : c.absent) {
            EXPECT_FALSE(hasLineStarting(report, prefix)) << c.name << ": " << prefix;
        }
    }
}

TEST(ScanReportBuilder, OptionalSections) {
    const std::string bare = fullReport([](ScanSnapshot& s) {
        // The sole child is a summary node, so the list is empty after filtering and its heading
        // has to go too, although the root does have a child.
        s.root = root(1'000, {node("/Users/ana/Projects/__other", 1'000, true)});
        s.largestFiles.clear();
        s.unreadablePaths.clear();
        s.unreadableItems = 0;
        s.skippedPhotosLibraries = 0;
        s.skippedMusicLibraries = 0;
    });
    EXPECT_FALSE(hasLine(bare, "Largest mapped items"));
    EXPECT_FALSE(hasLineStarting(bare, "Largest files"));
    EXPECT_FALSE(hasLineStarting(bare, "Unmeasured paths"));
    EXPECT_FALSE(hasLine(bare, "Recommendations"));
    EXPECT_FALSE(hasLineStarting(bare, "Photos libraries"));
    EXPECT_FALSE(hasLineStarting(bare, "Music libraries"));
    // Unlike the library lines, which vanish at 0, this count is printed even when nothing was
    // missed.
    EXPECT_TRUE(hasLine(bare, "Items not measured: 0"));
    EXPECT_TRUE(bare.ends_with("Files visited: 56,789\n"));

    const std::string music = fullReport([](ScanSnapshot& s) { s.skippedMusicLibraries = 2; });
    EXPECT_TRUE(hasLine(music, "Music libraries skipped without separate access: 2"));

    // Resetting the optional removes the whole reason map, which differs from a map lacking one
    // entry; the paths must still be listed, bare.
    const std::string noReasons = fullReport([](ScanSnapshot& s) { s.unreadableReasons.reset(); });
    EXPECT_TRUE(hasLine(noReasons, "/Users/ana/Projects/locked"));
}

TEST(ScanReportBuilder, LargestItemsSkipSummariesBeforeCountingTwelve) {
    std::vector<DiskNodePtr> children;
    for (int i = 1; i <= 15; ++i) {
        // Sizes fall from 19,000,000 for item1 to 5,000,000 for item15, so list order and size
        // order agree. The summary node goes in fourth and is the largest of all, so counting it
        // towards the limit of twelve before dropping it would leave only eleven items.
        children.push_back(node("/Users/ana/Projects/item" + std::to_string(i), 1'000'000 * (20 - i)));
        if (i == 3) children.push_back(node("/Users/ana/Projects/__other", 999'000'000, true));
    }
    const std::string report = fullReport([&](ScanSnapshot& s) { s.root = root(10'000'000'000, children); });
    const auto lines = linesOf(report);
    const auto heading = std::find(lines.begin(), lines.end(), "Largest mapped items");
    ASSERT_NE(heading, lines.end());
    // Here heading is an iterator, so heading[i] is the i-th line below the heading. Items 1 to 12
    // must fill those lines, and the blank line at 13 shows that item13 was cut off.
    for (int i = 1; i <= 12; ++i) {
        EXPECT_TRUE(heading[i].ends_with("  /Users/ana/Projects/item" + std::to_string(i))) << heading[i];
    }
    EXPECT_EQ(heading[13], "");
    EXPECT_FALSE(hasLineStarting(report, "999 MB"));
}

// Only exactly 1 takes the singular "location"; 0 takes the plural. The location count has no
// digit grouping, 1200 and not 1,200, unlike the byte and visited counts. A size of zero reads "0
// GB", while a single byte reads "1 B".
TEST(ScanReportBuilder, RecommendationLocationCounts) {
    const std::string report = fullReport({}, {recommendation(RecommendationKind::review, "None", 0, 0),
                                               recommendation(RecommendationKind::safe, "One", 1, 1),
                                               recommendation(RecommendationKind::safe, "Many", 1, 1'200)});
    EXPECT_TRUE(hasLine(report, "Review first: None — 0 GB (0 bytes); 0 locations"));
    EXPECT_TRUE(hasLine(report, "Safe to remove: One — 1 B (1 bytes); 1 location"));
    EXPECT_TRUE(hasLine(report, "Safe to remove: Many — 1 B (1 bytes); 1200 locations"));
}

TEST(ScanReportBuilder, NumbersAndDatesFollowTheGivenLocale) {
    ScanSnapshot snapshot = fixtureSnapshot();
    const std::string report = ScanReportBuilder::build("/Users/ana/Projects", snapshot, {}, "Scan complete.",
                                                        {"de_DE", "Europe/Berlin"});
    // The fixture's 14:07 UTC is 15:07 in Berlin, which is one hour ahead in early March. The
    // locale changes the date layout and the grouping of whole numbers, but the rounded "5.2 GB"
    // keeps its decimal point.
    EXPECT_TRUE(hasLine(report, "Scanned: 05.03.2024, 15:07"));
    EXPECT_TRUE(hasLine(report, "Mapped: 5.2 GB (5.234.567.890 bytes)"));
    EXPECT_TRUE(hasLine(report, "Folders visited: 1.234"));
}

// Names from disk that try to act on the text (direction controls, line breaks, escapes, bytes
// that are not UTF-8), as the scope, an unmeasured path, a mapped item and a large file, in both
// reports: every line of the plain name's report is there and no more, each name stays on its
// item's line drawn as it must read, and nothing in the text acts on a reader or a terminal (no
// control but the line feeds, no escape, no direction control).
TEST(ScanReportBuilder, NamesWriteTheirHiddenCharactersVisiblyOneItemPerLine) {
    // Returns the full report at index 0 and the partial one at index 1; the expected counts below
    // rely on that order.
    const auto reports = [](const std::string& name) {
        const std::string scope = "/Users/" + name;
        const std::string item = scope + "/" + name;
        ScanSnapshot snapshot = fixtureSnapshot();
        // Built by hand because the helper root(), which this local hides, has a fixed path, and
        // here the scope itself must carry the name.
        DiskNode root = *node(scope, 3'000);
        root.children = {node(item, 3'000)};
        snapshot.root = makeNode(std::move(root));
        // At 3,000 bytes this is far below the 100 MB in the heading, yet the line is expected:
        // the list is printed as handed over, without filtering by size.
        snapshot.largestFiles = {{item, 3'000}};
        snapshot.unreadablePaths = {item};
        snapshot.unreadableReasons = std::map<std::string, std::string>{{item, "Access denied"}};
        return std::vector<std::string>{
            ScanReportBuilder::build(scope, snapshot, {}, "Scan complete.", kEnglish),
            ScanReportBuilder::buildPartial(scope, *snapshot.root, snapshot.volume, snapshot.largestFiles, 1,
                                            1, true, kEnglish)};
    };
    const std::vector<std::string> plain = reports("plain");
    std::vector<tavrik::test::HostileName> names = tavrik::test::hostileNames();
    // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
    // so "31" would become part of it. Expected forms: a control below 0x20 is drawn as the symbol
    // at 0x2400 plus its code, so 0x1B gives U+241B and 0x07 gives U+2407, while U+009B, encoded
    // as C2 9B, becomes U+FFFD.
    names.push_back({"a terminal escape",
                     "\x1B]0;pwned\x07\x1B[2J\xC2\x9B"
                     "31m",
                     QStringLiteral(u"\u241B]0;pwned\u2407\u241B[2J\uFFFD31m")});
    // These literals are split for the same reason, as b and c are hex digits. The separators are
    // drawn as short names between angle quotes. Since linesOf does not split on them or on a
    // carriage return, the line count alone would miss a raw one; the search for the shown form
    // catches it.
    names.push_back({"line and paragraph separators",
                     "a\xE2\x80\xA8"
                     "b\xE2\x80\xA9"
                     "c\r",
                     QStringLiteral(u"a\u2039LSEP\u203Ab\u2039PSEP\u203Ac\u240D")});
    for (const tavrik::test::HostileName& name : names) {
        SCOPED_TRACE(name.label);
        const std::vector<std::string> hostile = reports(name.bytes);
        for (size_t report = 0; report < hostile.size(); ++report) {
            const std::vector<std::string> lines = linesOf(hostile[report]);
            // A line feed left in a name would add lines compared with the plain name's report.
            // Stopping here avoids a run of misleading failures from lines that no longer
            // correspond.
            ASSERT_EQ(lines.size(), linesOf(plain[report]).size()) << hostile[report];
            EXPECT_TRUE(hostile[report].ends_with("\n"));
            size_t naming = 0;
            for (const std::string& line : lines) {
                const QString text = QString::fromStdString(line);
                EXPECT_TRUE(tavrik::test::actsOnNothing(text)) << line;
                // Decoding replaces invalid bytes with U+FFFD, which encodes back to different
                // bytes, so only valid UTF-8 survives the round trip unchanged.
                EXPECT_EQ(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toStdString(),
                          line)
                    << "not UTF-8: " << line;
                // Counts lines and not occurrences: an item's path holds the name twice, once in
                // the scope and once as its last part, but adds one.
                if (text.contains(name.shown)) ++naming;
            }
            // The scope and the item twice (mapped and large), and in the full report its
            // unmeasured path: each on a line of its own.
            EXPECT_EQ(naming, report == 0 ? 4u : 3u) << hostile[report];
            EXPECT_TRUE(hasLine(hostile[report], "Scope: " + ("/Users/" + name.shown).toStdString()));
        }
        // The reason map is keyed by the raw path while the line shows the drawn one, so this also
        // checks that making the name visible does not lose its reason.
        EXPECT_TRUE(hasLine(
            hostile[0], ("/Users/" + name.shown + "/" + name.shown).toStdString() + " \u2014 Access denied"));
    }
}
