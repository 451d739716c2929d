#include <gtest/gtest.h>

#include <functional>

#include "Widget/GistFixtures.h"
#include "Widget/GistStatus.h"
#include "Widget/GistStyle.h"
#include "Widget/RelativeDate.h"

using namespace tavrik::test;
using namespace std::chrono_literals;

namespace {

using Change = std::function<void(WidgetDigest&)>;

Change scanning(std::optional<std::chrono::microseconds> changedBeforeEntry, std::optional<std::string> name = {}) {
    return [=](WidgetDigest& d) {
        d.scanState = WidgetScanState::scanning;
        if (changedBeforeEntry) d.scanStateChangedAt = gistNow() - *changedBeforeEntry;
        d.activeScanScopeName = name;
    };
}

}  // namespace

TEST(GistStatus, ScanStateTurnsStaleAfter900Seconds) {
    struct Case {
        const char* name;
        Change change;
        std::optional<WidgetScanState> expected;
    };
    const Case cases[] = {
        {"no scan state", [](WidgetDigest&) {}, std::nullopt},
        {"stopped", [](WidgetDigest& d) { d.scanState = WidgetScanState::stopped; }, WidgetScanState::stopped},
        {"attention", [](WidgetDigest& d) { d.scanState = WidgetScanState::attention; },
         WidgetScanState::attention},
        {"scanning, changed just now", scanning(0s), WidgetScanState::scanning},
        {"scanning, changed exactly 900 s before", scanning(900s), WidgetScanState::scanning},
        {"scanning, changed 900 s and 1 us before", scanning(900s + 1us), WidgetScanState::attention},
        {"scanning, changed 901 s before", scanning(901s), WidgetScanState::attention},
        {"scanning without a change time", scanning(std::nullopt), WidgetScanState::attention},
        {"scanning, changed after the entry's date", scanning(-3600s), WidgetScanState::scanning},
        {"stopped without a change time",
         [](WidgetDigest& d) { d.scanState = WidgetScanState::stopped; }, WidgetScanState::stopped},
    };
    for (const Case& c : cases) EXPECT_EQ(GistStatus::scanState(gistEntryWith(c.change)), c.expected) << c.name;
    EXPECT_EQ(GistStatus::scanState(gistEntry(std::nullopt)), std::nullopt);
}

TEST(GistStatus, StatusRulesInOrder) {
    const auto flag = [](std::function<void(WidgetDigest&)> f) { return f; };
    struct Case {
        const char* name;
        std::optional<GistEntry> entry;
        const char* text;
        const char* symbol;
    };
    const Case cases[] = {
        {"1 scanning with a name", gistEntryWith(scanning(10s, "Photos")), "Scanning \u2068Photos\u2069",
         "arrow.triangle.2.circlepath"},
        {"1 scanning, changed exactly 900 s before", gistEntryWith(scanning(900s, "Photos")), "Scanning \u2068Photos\u2069",
         "arrow.triangle.2.circlepath"},
        {"1 scanning with an empty name", gistEntryWith(scanning(10s, "")), "Scanning \u2068\u2069",
         "arrow.triangle.2.circlepath"},
        {"2 scanning without a name", gistEntryWith(scanning(10s)), "Scanning in Tavrik",
         "arrow.triangle.2.circlepath"},
        {"3 stopped, also changed", gistEntryWith(flag([](WidgetDigest& d) {
             d.scanState = WidgetScanState::stopped;
             d.needsRefresh = true;
         })),
         "Scan stopped · scan again", "pause.circle.fill"},
        {"4 stale scan", gistEntryWith(scanning(901s, "Photos")), "Scan needs attention",
         "exclamationmark.circle.fill"},
        {"4 attention", gistEntryWith(flag([](WidgetDigest& d) { d.scanState = WidgetScanState::attention; })),
         "Scan needs attention", "exclamationmark.circle.fill"},
        {"5 first map pending over every flag", gistEntryWith(flag([](WidgetDigest& d) {
             d.hasCompletedScan = false;
             d.needsRefresh = true;
             d.unreadableItems = 4;
             d.isSavedMap = true;
         })),
         "First map pending", "clock.arrow.circlepath"},
        {"6 changed over partial and saved", gistEntryWith(flag([](WidgetDigest& d) {
             d.needsRefresh = true;
             d.unreadableItems = 4;
             d.isSavedMap = true;
             d.hasCompletedScan = true;
         })),
         "Map changed · scan again", "arrow.clockwise.circle.fill"},
        {"7 partial over saved", gistEntryWith(flag([](WidgetDigest& d) {
             d.unreadableItems = 1;
             d.isSavedMap = true;
         })),
         "Partial map · scan again", "exclamationmark.circle.fill"},
        {"8 saved", gistEntryWith(flag([](WidgetDigest& d) {
             d.isSavedMap = true;
             d.unreadableItems = 0;
             d.needsRefresh = false;
         })),
         "Saved map · scan again", "clock.arrow.circlepath"},
        {"9 no digest", gistEntry(std::nullopt), "", "sparkles"},
        {"10 safe items", gistEntryWith(flag([](WidgetDigest& d) {
             d.safeCount = 3;
             d.safeBytes = 24'000'000'000;
         })),
         "24 GB safe at scan", "sparkles"},
        {"10 safe items of 0 bytes", gistEntryWith(flag([](WidgetDigest& d) { d.safeBytes = 0; })),
         "Zero KB safe at scan", "sparkles"},
        {"10 negative safe bytes", gistEntryWith(flag([](WidgetDigest& d) { d.safeBytes = -5; })),
         "Zero KB safe at scan", "sparkles"},
        {"11 one to review", gistEntryWith(flag([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 1;
         })),
         "1 to review at scan", "exclamationmark.circle.fill"},
        {"11 many to review, no separator", gistEntryWith(flag([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 1234;
         })),
         "1234 to review at scan", "exclamationmark.circle.fill"},
        {"12 nothing found", gistEntryWith(flag([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 0;
             d.safeBytes = 9'000;
         })),
         "Map ready at scan", "sparkles"},
    };
    for (const Case& c : cases) {
        const GistStatus::Status status = GistStatus::status(*c.entry);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(status.symbol, QString::fromUtf8(c.symbol)) << c.name;
    }
}

TEST(GistStatus, FreeFractionPrefersTheEntrysFreeBytesAndStaysWithinRange) {
    struct Case {
        const char* name;
        std::optional<int64_t> entryFree;
        int64_t digestFree, total;
        double expected;
    };
    const Case cases[] = {
        {"entry's free bytes", 250, 900, 1000, 0.25},
        {"digest's without the entry's", std::nullopt, 900, 1000, 0.9},
        {"no capacity", 250, 900, 0, 0},
        {"negative capacity", 250, 900, -1, 0},
        {"more free than capacity", 5000, 900, 1000, 1},
        {"negative free bytes", -10, 900, 1000, 0},
    };
    for (const Case& c : cases) {
        GistEntry entry = gistEntryWith([&](WidgetDigest& d) {
            d.freeBytes = c.digestFree;
            d.totalBytes = c.total;
        });
        entry.freeBytes = c.entryFree;
        EXPECT_DOUBLE_EQ(GistStatus::freeFraction(entry), c.expected) << c.name;
    }
    GistEntry none = gistEntry(std::nullopt);
    none.freeBytes = 10;
    EXPECT_EQ(GistStatus::freeFraction(none), 0);
    EXPECT_EQ(GistStatus::freeBytes(none), std::nullopt);
}

TEST(GistStatus, ByteTextIsDecimalAndNeverNegative) {
    EXPECT_EQ(GistStatus::byteText(24'000'000'000), "24 GB");
    EXPECT_EQ(GistStatus::byteText(129'000'000'000), "129 GB");
    EXPECT_EQ(GistStatus::byteText(1'234'000'000), "1.23 GB");
    EXPECT_EQ(GistStatus::byteText(-1), "Zero KB");
}

TEST(GistStyle, Palette) {
    struct Case {
        const char* name;
        QColor colour;
        int r, g, b, alpha;
    };
    // sRGB components of 0…1 as 8-bit values.
    const Case cases[] = {
        {"ink", GistStyle::ink(), 245, 240, 255, 255},
        {"muted", GistStyle::muted(), 196, 184, 222, 255},
        {"lavender", GistStyle::lavender(), 194, 156, 255, 255},
        {"mint", GistStyle::mint(), 120, 232, 191, 255},
        {"track", GistStyle::track(), 255, 255, 255, 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.red(), c.r) << c.name;
        EXPECT_EQ(c.colour.green(), c.g) << c.name;
        EXPECT_EQ(c.colour.blue(), c.b) << c.name;
        EXPECT_EQ(c.colour.alpha(), c.alpha) << c.name;
    }
}

TEST(RelativeDate, TwoLargestUnitsAndTheMomentTheTextMovesOn) {
    struct Case {
        std::chrono::microseconds age;  // negative: the date lies ahead
        const char* text;
        std::chrono::microseconds changesIn;
    };
    const Case cases[] = {
        {0s, "0 sec", 1s},
        {1s, "1 sec", 1s},
        {59s + 500ms, "59 sec", 500ms},
        {60s, "1 min", 60s},
        {59min + 59s, "59 min", 1s},
        {1h, "1 hr", 1min},
        {2h + 15min + 10s, "2 hr, 15 min", 50s},
        {24h, "1 day", 1h},
        {49h + 30min, "2 days, 1 hr", 30min},
        {7 * 24h, "1 wk", 24h},
        {23 * 24h + 5h, "3 wk, 2 days", 19h},
        {-90s, "1 min", 30s + 1us},
        {-30s, "30 sec", 1us},
    };
    for (const Case& c : cases) {
        const Timestamp date = gistNow() - c.age;
        EXPECT_EQ(RelativeDate::text(date, gistNow()), c.text) << c.age.count();
        const Timestamp next = RelativeDate::nextChange(date, gistNow());
        EXPECT_EQ(next - gistNow(), c.changesIn) << c.age.count();
        EXPECT_EQ(RelativeDate::text(date, next - 1us), c.text) << c.age.count();
        EXPECT_NE(RelativeDate::text(date, next), c.text) << c.age.count();
    }
}
