// The space tracker window's plain rules, as tables: the status line and "Check now", when the
// daily-tracking switch asks for a check, the review hints with their exact bounds and the icons,
// the trend's bars and change line, the totals' wording and the history rows' trailing texts.

#include <gtest/gtest.h>

#include <limits>

#include "ToolWindows/SpaceTracker/SpaceTrackerRules.h"

namespace {

using namespace std::chrono_literals;
using namespace SpaceTrackerRules;

// Each test feeds literal inputs to free functions of SpaceTrackerRules and compares the returned
// text, flag, symbol or bar with an exact expected value. The tests share nothing but this locale,
// the zone name and the instant below, all constant, so they need no set-up and can run in any
// sequence. The clock, zone and locale are passed in as arguments where a rule needs them, which
// keeps results independent of the machine. Where a table drives a test, a failing row doesn't
// stop the rows after it, because the loops use EXPECT checks.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QString kUTC = QStringLiteral("UTC");

// 2024-03-05 14:07:00 UTC.
constexpr Timestamp kNow{std::chrono::seconds(1'709'647'620)};

// The expected bars follow from the time and the free bytes alone, so the last two fields stay
// zero.
ActivitySnapshot snapshot(Timestamp checkedAt, int64_t freeBytes) {
    return ActivitySnapshot{checkedAt, freeBytes, 0, 0};
}

// Pins a precedence: a running check hides a refusal, a refusal hides the last check's time, and
// only with none of the three does the "no check yet" text appear.
TEST(SpaceTrackerRules, StatusLineSaysCheckingThenARefusalThenTheLastCheckThenNone) {
    const std::optional<std::string> none;
    const std::optional<std::string> refused = "No thread.";
    EXPECT_EQ(statusLine(false, std::nullopt, none, kEnglish, kUTC), QStringLiteral("No daily check yet"));
    EXPECT_EQ(statusLine(true, std::nullopt, none, kEnglish, kUTC), QStringLiteral(u"Checking your computer\u2026"));
    // All three inputs are present here, so this line fails if the refusal or the time is looked
    // at before the running check.
    EXPECT_EQ(statusLine(true, kNow, refused, kEnglish, kUTC), QStringLiteral(u"Checking your computer\u2026"));
    EXPECT_EQ(statusLine(false, kNow, refused, kEnglish, kUTC), QStringLiteral("No thread."));
    const QString last = statusLine(false, kNow, none, kEnglish, kUTC);
    // Date and time are matched separately, which leaves the joining words and whatever follows
    // the minutes to the locale data; a full comparison could break when that data changes.
    EXPECT_TRUE(last.startsWith(QStringLiteral("Last checked Mar 5, 2024"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("2:07"))) << last.toStdString();
    // The local time zone of the check, in the user's conventions.
    const QString german = statusLine(false, kNow, none, QLocale(QLocale::German, QLocale::Germany),
                                      QStringLiteral("Europe/Berlin"));
    // Berlin is one hour ahead of UTC in early March, so 14:07 becomes 15:07, and the German
    // locale writes it on a 24-hour clock.
    EXPECT_TRUE(german.contains(QStringLiteral("15:07"))) << german.toStdString();
}

// Several things can be busy at once but one blocker is returned, so the order daily check, scan,
// cleanup, duplicate move is part of the contract.
TEST(SpaceTrackerRules, CheckNowNamesTheFirstBusyThingInOrder) {
    struct Case {
        CheckNowInputs busy;
        std::optional<CheckNowBlocker> blocker;
    };
    // After the idle row, four rows set one flag each. The last three overlap, dropping the
    // leading flag each time, so every neighbouring pair in the order is put to the test.
    const Case cases[] = {
        {{false, false, false, false}, std::nullopt},
        {{true, false, false, false}, CheckNowBlocker::dailyCheck},
        {{false, true, false, false}, CheckNowBlocker::scan},
        {{false, false, true, false}, CheckNowBlocker::cleanup},
        {{false, false, false, true}, CheckNowBlocker::duplicateMove},
        {{true, true, true, true}, CheckNowBlocker::dailyCheck},
        {{false, true, true, true}, CheckNowBlocker::scan},
        {{false, false, true, true}, CheckNowBlocker::cleanup},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkNowBlocker(c.busy), c.blocker)
            << c.busy.isChecking << c.busy.isScanning << c.busy.isCleaning << c.busy.isMovingDuplicates;
    }
}

// The rule looks at a change, not at the setting itself: a switch that was on and stays on asks
// for nothing, so evaluating it again doesn't request a second check.
TEST(SpaceTrackerRules, OnlySwitchingOnWhileShownAsksForACheck) {
    struct Case {
        bool before, after, shown, asks;
    };
    const Case cases[] = {
        {false, true, true, true},    // switched on while on screen
        {false, true, false, false},  // changed while the window was hidden
        {true, false, true, false},   // switched off
        {true, true, true, false},    // no change
        {false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(switchRequestsCheck(c.before, c.after, c.shown), c.asks) << c.before << c.after << c.shown;
}

// Two separate rules meet here: installers need 100,000,000 bytes and 604,800 seconds (7 days),
// other files the larger bounds. The symbol depends on the extension alone, so a file can show the
// installer icon without being suggested.
TEST(SpaceTrackerRules, ReviewHintsHoldAtTheirExactBounds) {
    struct Case {
        const char* name;
        int64_t bytes;
        // Seconds and hours convert to microseconds without loss, so the table can mix both units.
        // A negative age means a time after kNow.
        std::chrono::microseconds age;
        bool suggested;
        const char* symbol;
    };
    // Rows at a bound are paired with rows one byte or one second short of it, which catches a
    // swap of >= and >. The 1.5 GB movie of 20 days would pass both installer bounds, so it proves
    // that those don't apply to other files.
    const Case cases[] = {
        // An installer: the extension in any case, both bounds inclusive.
        {"Disk.DMG", 100'000'000, 604'800s, true, "shippingbox"},
        {"Disk.DMG", 99'999'999, 604'800s, false, "shippingbox"},
        {"Disk.DMG", 100'000'000, 604'799s, false, "shippingbox"},
        {"tools.ZiP", 300'000'000, 30 * 24h, true, "shippingbox"},
        {"image.iso", 100'000'000, 8 * 24h, true, "shippingbox"},
        {"Xcode.xip", 100'000'000, 8 * 24h, true, "shippingbox"},
        // Any file: 2,000,000,000 bytes and 14 days.
        {"movie.mov", 1'500'000'000, 20 * 24h, false, "doc.fill"},
        {"movie.mov", 2'000'000'000, 1'209'600s, true, "doc.fill"},
        {"movie.mov", 2'000'000'000, 1'209'599s, false, "doc.fill"},
        {"movie.mov", 1'999'999'999, 29 * 24h, false, "doc.fill"},
        // A small installer never, yet its installer icon.
        {"setup.pkg", 50'000'000, 29 * 24h, false, "shippingbox"},
        // Only the last extension counts: a compressed tar archive is no installer.
        {"a.tar.gz", 150'000'000, 10 * 24h, false, "doc.fill"},
        {"a.tar.gz", 2'000'000'000, 14 * 24h, true, "doc.fill"},
        {"zip", 150'000'000, 10 * 24h, false, "doc.fill"},
        {"notes.zip.txt", 150'000'000, 10 * 24h, false, "doc.fill"},
        // Added in the future: never.
        {"big.iso", 5'000'000'000, -24h, false, "shippingbox"},
        {"big.mov", 5'000'000'000, -1s, false, "doc.fill"},
    };
    for (const Case& c : cases) {
        TrackedDownload download;
        // The name gets a folder in front because the rules receive whole paths and must find the
        // extension at the end.
        download.path = std::string("/home/pat/Downloads/") + c.name;
        download.bytes = c.bytes;
        download.addedAt = kNow - c.age;
        EXPECT_EQ(isSuggested(download, kNow), c.suggested) << c.name << " " << c.bytes << " " << c.age.count();
        // EXPECT_STREQ compares the characters; plain equality on two char pointers would compare
        // addresses.
        EXPECT_STREQ(downloadSymbol(download.path), c.symbol) << c.name;
    }
}

// The input order is chosen so that sorting would show: by name or by largest size, a.mov would
// come before b.dmg.
TEST(SpaceTrackerRules, SuggestedKeepsTheTrackersOrderAndTheHintCountIsPlain) {
    const auto download = [](const char* name, int64_t bytes) {
        // Fifteen days passes both age bounds, so size alone decides: 200 MB is enough for a .dmg,
        // 10 bytes is not, and 3 GB is enough for a .mov.
        return TrackedDownload{std::string("/d/") + name, bytes, kNow - 15 * 24h, kNow - 15 * 24h, 1, 1};
    };
    const std::vector<TrackedDownload> downloads = {download("b.dmg", 200'000'000), download("small.dmg", 10),
                                                    download("a.mov", 3'000'000'000)};
    const std::vector<TrackedDownload> picked = suggested(downloads, kNow);
    // ASSERT ends the test on a wrong count, before the indexing below could read past the end.
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0].path, "/d/b.dmg");
    EXPECT_EQ(picked[1].path, "/d/a.mov");
    EXPECT_EQ(hintCountText(3), QStringLiteral("3 worth a look"));
    // No thousands separator here, unlike the totals, which take a locale and write 1,204.
    EXPECT_EQ(hintCountText(1204), QStringLiteral("1204 worth a look"));
}

TEST(SpaceTrackerRules, RowAndConfirmationTextsNameOnlyTheFile) {
    TrackedDownload download{"/home/pat/Downloads/My Photos.v2.final.zip", 1'500'000'000, kNow, kNow, 1, 1};
    // Sizes use decimal units, so 1,500,000,000 bytes read as 1.5 GB.
    EXPECT_EQ(downloadDetails(download, kEnglish, kUTC), QStringLiteral(u"1.5 GB \u00B7 Mar 5, 2024"));
    // The inner dots and the space must survive: cutting at the first dot would leave only "My
    // Photos".
    EXPECT_EQ(moveButtonTitle(QStringLiteral("My Photos.v2.final.zip")),
              QStringLiteral("Move My Photos.v2.final.zip to Trash"));
    EXPECT_EQ(moveErrorMessage(std::string("This download changed. Refresh the list before moving it.")),
              QStringLiteral("This download changed. Refresh the list before moving it."));
    // With no message to pass on, a general piece of advice takes its place, so the text is not
    // left blank.
    EXPECT_EQ(moveErrorMessage(std::nullopt), QStringLiteral("Try refreshing Downloads."));
}

// A download the Trash cannot take (its disk has no Trash, or it is a mount point) keeps its trash
// button off, saying why in the probe's words.
TEST(SpaceTrackerRules, TheTrashButtonStaysOffForADiskWithoutATrash) {
    // This initialiser leaves noTrash at its default, which counts as movable. The two copies
    // differ from it in that field alone, so any other outcome for them comes from the refusal.
    TrackedDownload movable{"/home/pat/Downloads/a.zip", 10, kNow, kNow, 1, 1};
    TrackedDownload stuck = movable;
    stuck.noTrash = TrashRefusal::noTrash();
    TrackedDownload bound = movable;
    bound.noTrash = TrashRefusal::mountPoint();
    EXPECT_TRUE(canMoveDownload(movable, false));
    // The second argument is enough by itself to turn the button off, even for a download that the
    // Trash can take.
    EXPECT_FALSE(canMoveDownload(movable, true));
    EXPECT_FALSE(canMoveDownload(stuck, false));
    EXPECT_FALSE(canMoveDownload(bound, false));
    EXPECT_STREQ(trashHelp(movable), "Review moving to Trash");
    EXPECT_STREQ(trashHelp(stuck), "This disk has no Trash, so Tavrik can\u2019t move items from it.");
    EXPECT_STREQ(trashHelp(bound), "Something is mounted here, so Tavrik can\u2019t move it to the Trash.");
}

TEST(SpaceTrackerRules, TotalsWording) {
    struct Case {
        int64_t bytes, items, tools;
        const char* figure;
        const char* itemsLine;
        const char* runs;
    };
    // The figure keeps one decimal, so 12,345,000,000 bytes give 12.3 GB, while zero and negative
    // totals both read "0 GB". "Run" is singular at exactly one, and both counts are grouped by
    // the locale, as in 1,500.
    const Case cases[] = {
        {0, 0, 0, "0 GB", "0 items moved to Trash", "0 cache cleanup runs completed"},
        {4'200'000'000, 1, 1, "4.2 GB", "1 items moved to Trash", "1 cache cleanup run completed"},
        {12'345'000'000, 1204, 2, "12.3 GB", "1,204 items moved to Trash", "2 cache cleanup runs completed"},
        {-5, 0, 1'500, "0 GB", "0 items moved to Trash", "1,500 cache cleanup runs completed"},
    };
    for (const Case& c : cases) {
        const TotalsTexts texts = totals(c.bytes, c.items, c.tools, kEnglish);
        EXPECT_EQ(texts.figure, QString::fromUtf8(c.figure));
        EXPECT_EQ(texts.itemsLine, QString::fromUtf8(c.itemsLine));
        // The rows check just the part of the note that varies; its full wording is compared once,
        // after the loop.
        EXPECT_TRUE(texts.note.contains(QString::fromUtf8(c.runs))) << texts.note.toStdString();
    }
    EXPECT_EQ(totals(0, 0, 1, kEnglish).note,
              QStringLiteral(u"Trash still uses disk space until you empty it. 1 cache cleanup run completed "
                             u"separately; their savings aren\u2019t guessed."));
}

// Snapshots come in newest first and bars go out oldest first. Heights are relative to the bars
// drawn: the least free space gets 16 and the most gets 71.
TEST(SpaceTrackerRules, TrendDrawsTheNewestFourteenOldestFirst) {
    // Two checks: the one with more free space is 71 high, the other 16; the newest is opaque.
    const std::vector<ActivitySnapshot> two = {snapshot(kNow, 200'000'000'000),
                                               snapshot(kNow - 24h, 100'000'000'000)};
    const std::vector<TrendBar> bars = trendBars(two);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(drawsBars(bars));
    EXPECT_EQ(bars[0], (TrendBar{kNow - 24h, 100'000'000'000, 16, 0.55, false}));
    EXPECT_EQ(bars[1], (TrendBar{kNow, 200'000'000'000, 71, 1.0, true}));
    EXPECT_EQ(barLabel(bars[1], kEnglish, kUTC), QStringLiteral("Mar 5, 2024, 200.0 GB free"));
    EXPECT_EQ(barDay(bars[1], kEnglish, kUTC), QStringLiteral("5"));

    // Twenty checks: the fourteen newest, the oldest of them on the left.
    std::vector<ActivitySnapshot> twenty;
    // Free space grows with age, from 50 GB today to 69 GB nineteen days back, so the largest
    // values belong to the checks that must be cut.
    for (int day = 0; day < 20; ++day)
        twenty.push_back(snapshot(kNow - day * 24h, 50'000'000'000 + day * 1'000'000'000LL));
    const std::vector<TrendBar> fourteen = trendBars(twenty);
    ASSERT_EQ(fourteen.size(), 14u);
    EXPECT_EQ(fourteen.front().checkedAt, kNow - 13 * 24h);
    EXPECT_EQ(fourteen.back().checkedAt, kNow);
    // The scale must be taken after the cut. The oldest bar kept has 63 GB and is full height only
    // if the 69 GB of the dropped checks is left out.
    EXPECT_DOUBLE_EQ(fourteen.front().height, 71);  // the most free space of the fourteen
    EXPECT_DOUBLE_EQ(fourteen.back().height, 16);
    EXPECT_EQ(std::count_if(fourteen.begin(), fourteen.end(), [](const TrendBar& b) { return b.newest; }), 1);

    // None or one: the first-checks text instead of bars.
    EXPECT_FALSE(drawsBars(trendBars({})));
    // A single check has nothing to be compared with, so it counts as too few for a chart, just
    // like none.
    EXPECT_FALSE(drawsBars(trendBars({snapshot(kNow, 5)})));

    // The same free space everywhere: every bar at the floor.
    for (const TrendBar& bar : trendBars({snapshot(kNow, 7), snapshot(kNow - 24h, 7), snapshot(kNow - 48h, 7)}))
        EXPECT_DOUBLE_EQ(bar.height, 16);

    // Values an archive may hold but no disk has: the span of the whole signed range is drawn
    // without overflowing.
    const std::vector<TrendBar> extreme = trendBars({snapshot(kNow, std::numeric_limits<int64_t>::max()),
                                                     snapshot(kNow - 24h, std::numeric_limits<int64_t>::min())});
    // The maximum minus the minimum is 2^64 - 1, which doesn't fit in int64_t, and signed overflow
    // is undefined behaviour. The older snapshot holds the minimum, so it comes first and sits at
    // the floor.
    EXPECT_DOUBLE_EQ(extreme[0].height, 16);
    EXPECT_DOUBLE_EQ(extreme[1].height, 71);
}

TEST(SpaceTrackerRules, ChangeLineSignAndTone) {
    struct Case {
        std::optional<int64_t> change;
        std::optional<ChangeLine> line;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {100'000'000'000, ChangeLine{QStringLiteral("+100.0 GB free since the previous check"), false}},
        {0, ChangeLine{QStringLiteral("+0 GB free since the previous check"), false}},
        {-2'000'000'000, ChangeLine{QStringLiteral(u"\u22122.0 GB free since the previous check"), true}},
        {std::numeric_limits<int64_t>::min(),
         ChangeLine{QStringLiteral(u"\u22129223372.0 TB free since the previous check"), true}},
    };
    for (const Case& c : cases) {
        const std::optional<ChangeLine> line = changeLine(c.change);
        EXPECT_EQ(line.has_value(), c.line.has_value());
        // The check above doesn't stop the test on a mismatch, so both sides must hold a value
        // before they are dereferenced.
        if (line && c.line) {
            EXPECT_EQ(line->text, c.line->text);
            EXPECT_EQ(line->shrank, c.line->shrank);
        }
    }
}

TEST(SpaceTrackerRules, HistoryTrailingTextsShowBytesForMovesAndRunsForTools) {
    struct Case {
        CleanupActivity::Kind kind;
        int64_t bytes, count;
        const char* trailing;
        const char* symbol;
    };
    using Kind = CleanupActivity::Kind;
    // Each kind shows one number and ignores the other: the count of 5 is absent from the 12.3 GB
    // row, and the 999 bytes are absent from the "2 cache runs" row. Run counts are not grouped
    // here, so 1204 has no comma.
    const Case cases[] = {
        {Kind::movedToTrash, 12'300'000'000, 5, "12.3 GB to Trash", "trash"},
        {Kind::movedToTrash, 0, 1, "0 GB to Trash", "trash"},
        {Kind::toolCleanup, 0, 1, "1 cache run", "sparkles"},
        {Kind::toolCleanup, 999, 2, "2 cache runs", "sparkles"},
        {Kind::toolCleanup, 0, 1204, "1204 cache runs", "sparkles"},
    };
    for (const Case& c : cases) {
        // Only the three fields set below vary; the others keep their defaults, and the expected
        // text doesn't depend on them.
        CleanupActivity activity;
        activity.kind = c.kind;
        activity.bytes = c.bytes;
        activity.count = c.count;
        EXPECT_EQ(historyTrailing(activity), QString::fromUtf8(c.trailing));
        EXPECT_STREQ(historySymbol(c.kind), c.symbol);
    }
}

}  // namespace
