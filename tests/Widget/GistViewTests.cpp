#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <functional>

#include "Support/HostileNames.h"
#include "Support/ReadingOrder.h"
#include "ViewKit/PimmoArtwork.h"
#include "Widget/GistFixtures.h"
#include "Widget/GistStyle.h"
#include "Widget/GistView.h"
#include "Widget/GistViewRules.h"

using namespace tavrik::test;
using namespace std::chrono_literals;

namespace {

constexpr WidgetFamily kSmall = WidgetFamily::systemSmall;
constexpr WidgetFamily kMedium = WidgetFamily::systemMedium;

GistScene sceneOf(const GistEntry& entry, WidgetFamily family) {
    return GistView::layOut(entry, family, gistNow());
}

QStringList textsOf(const GistScene& scene) {
    QStringList out;
    for (const auto& text : scene.texts) out.append(text.text);
    return out;
}

// The text item whose words start with `prefix`; fails the test when there is none.
const GistScene::Text& textStarting(const GistScene& scene, const QString& prefix) {
    for (const auto& text : scene.texts) {
        if (text.text.startsWith(prefix)) return text;
    }
    ADD_FAILURE() << "no text starting with " << prefix.toStdString() << " in "
                  << textsOf(scene).join(" | ").toStdString();
    static const GistScene::Text none;
    return none;
}

}  // namespace

// One row per state the widgets distinguish: what each family says, drawn at 1× and 2×.
TEST(GistView, StatesOfBothFamilies) {
    struct Case {
        const char* name;
        GistEntry entry;
        QString smallStatus;      // the small widget's status line
        QString mediumHeadline;   // the medium widget's headline
        QStringList mediumColumn; // labels and values of the metric column, top to bottom
    };
    const auto with = [](std::function<void(WidgetDigest&)> change) { return gistEntryWith(change); };
    const Case cases[] = {
        {"scanning", with([](WidgetDigest& d) {
             d.scanState = WidgetScanState::scanning;
             d.scanStateChangedAt = gistNow() - 60s;
             d.activeScanScopeName = "Photos";
         }),
         QStringLiteral(u"Scanning \u2068Photos\u2069"), QStringLiteral(u"Mapping \u2068Photos\u2069."),
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "3 GB", "MAPPED AT SCAN", "42 GB"}},
        {"attention", with([](WidgetDigest& d) { d.scanState = WidgetScanState::attention; }),
         "Scan needs attention", "The scan needs attention in Tavrik.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "3 GB", "MAPPED AT SCAN", "42 GB"}},
        {"first map pending with a changed map", with([](WidgetDigest& d) {
             d.hasCompletedScan = false;
             d.needsRefresh = true;
         }),
         "First map pending", "Map changed. Scan again.", {"FREE AT SCAN", "129 GB", "FIRST MAP PENDING"}},
        {"safe 3 with 24 GB", with([](WidgetDigest& d) {
             d.safeCount = 3;
             d.safeBytes = 24'000'000'000;
         }),
         "24 GB safe at scan", "A little more room to breathe.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "24 GB", "MAPPED AT SCAN", "42 GB"}},
        {"review 1234", with([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 1234;
         }),
         "1234 to review at scan", "1234 locations to review.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "—", "MAPPED AT SCAN", "42 GB"}},
        {"review 1", with([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 1;
         }),
         "1 to review at scan", "1 location to review.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "—", "MAPPED AT SCAN", "42 GB"}},
        {"review 2", with([](WidgetDigest& d) {
             d.safeCount = 0;
             d.reviewCount = 2;
         }),
         "2 to review at scan", "2 locations to review.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "—", "MAPPED AT SCAN", "42 GB"}},
        {"moved 0", with([](WidgetDigest& d) { d.movedToTrashBytes = 0; }), "3 GB safe at scan",
         "A little more room to breathe.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "3 GB", "MAPPED AT SCAN", "42 GB"}},
        {"moved 1", with([](WidgetDigest& d) { d.movedToTrashBytes = 1; }), "3 GB safe at scan",
         "A little more room to breathe.",
         {"FREE AT SCAN", "129 GB", "SAFE AT SCAN", "3 GB", "MOVED TO TRASH", "1 byte"}},
        {"no capacity", with([](WidgetDigest& d) { d.totalBytes = 0; }), "3 GB safe at scan",
         "A little more room to breathe.",
         {"FREE AT SCAN", "—", "SAFE AT SCAN", "3 GB", "MAPPED AT SCAN", "42 GB"}},
    };
    for (const Case& c : cases) {
        const GistScene small = sceneOf(c.entry, kSmall);
        const GistScene medium = sceneOf(c.entry, kMedium);
        EXPECT_NE(small.findText(c.smallStatus), nullptr) << c.name << ": " << textsOf(small).join(" | ").toStdString();
        EXPECT_NE(medium.findText(c.mediumHeadline), nullptr)
            << c.name << ": " << textsOf(medium).join(" | ").toStdString();
        const QStringList texts = textsOf(medium);
        const qsizetype first = texts.indexOf(c.mediumColumn.first());
        ASSERT_GE(first, 0) << c.name;
        EXPECT_EQ(texts.mid(first), c.mediumColumn) << c.name;

        for (double ratio : {1.0, 2.0}) {
            for (const GistScene* scene : {&small, &medium}) {
                const QImage image = GistView::render(*scene, ratio);
                EXPECT_EQ(image.size(), (scene->size * ratio).toSize()) << c.name;
                EXPECT_EQ(image.devicePixelRatio(), ratio) << c.name;
            }
        }
    }
}

TEST(GistView, SmallFigureAndStatusIcon) {
    struct Case {
        const char* name;
        std::function<void(GistEntry&)> change;
        QString value, label;
        QColor icon;
    };
    const Case cases[] = {
        {"live", [](GistEntry& e) { e.freeIsLive = true; }, "129 GB", "free now", GistStyle::mint()},
        {"at scan", [](GistEntry&) {}, "129 GB", "free at scan", GistStyle::mint()},
        {"no capacity", [](GistEntry& e) { e.digest->totalBytes = 0; }, "—", "capacity unavailable",
         GistStyle::mint()},
        {"first map pending alone", [](GistEntry& e) { e.digest->hasCompletedScan = false; }, "129 GB",
         "free at scan", GistStyle::mint()},
        {"only review items", [](GistEntry& e) { e.digest->safeCount = 0; }, "129 GB", "free at scan",
         GistStyle::lavender()},
        {"saved map", [](GistEntry& e) { e.digest->isSavedMap = true; }, "129 GB", "free at scan",
         GistStyle::lavender()},
        {"stopped", [](GistEntry& e) { e.digest->scanState = WidgetScanState::stopped; }, "129 GB", "free at scan",
         GistStyle::lavender()},
    };
    for (const Case& c : cases) {
        GistEntry entry = gistEntry();
        c.change(entry);
        const GistScene scene = sceneOf(entry, kSmall);
        EXPECT_EQ(GistViewRules::smallFreeFigure(entry), (GistViewRules::FreeFigure{c.value, c.label})) << c.name;
        EXPECT_NE(scene.findText(c.value), nullptr) << c.name;
        EXPECT_NE(scene.findText(c.label), nullptr) << c.name;
        ASSERT_EQ(scene.symbols.size(), 1u) << c.name;
        EXPECT_EQ(scene.symbols[0].colour, c.icon) << c.name;
    }
}

TEST(GistView, MediumSafeFigureIsMintOnlyForACurrentMap) {
    struct Case {
        const char* name;
        std::function<void(WidgetDigest&)> change;
        QColor colour;
    };
    const Case cases[] = {
        {"current", [](WidgetDigest&) {}, GistStyle::mint()},
        {"scanning", [](WidgetDigest& d) { d.scanState = WidgetScanState::scanning; }, GistStyle::muted()},
        {"changed", [](WidgetDigest& d) { d.needsRefresh = true; }, GistStyle::muted()},
        {"partial", [](WidgetDigest& d) { d.unreadableItems = 3; }, GistStyle::muted()},
        {"saved", [](WidgetDigest& d) { d.isSavedMap = true; }, GistStyle::muted()},
        {"unreadable 0 is not partial", [](WidgetDigest& d) { d.unreadableItems = 0; }, GistStyle::mint()},
    };
    for (const Case& c : cases) {
        const auto column = GistViewRules::metrics(gistEntryWith(c.change));
        ASSERT_EQ(column.size(), 3u) << c.name;
        EXPECT_EQ(column[1].label, "SAFE AT SCAN") << c.name;
        EXPECT_EQ(column[1].colour, c.colour) << c.name;
    }
    GistEntry live = gistEntry();
    live.freeIsLive = true;
    EXPECT_EQ(GistViewRules::metrics(live)[0].label, "FREE NOW");
}

TEST(GistView, SubtitleNamesAPreviousMapWhileAScanStateApplies) {
    const auto subtitle = [](std::function<void(WidgetDigest&)> change) {
        return GistViewRules::subtitle(gistEntryWith(change), gistNow());
    };
    EXPECT_EQ(subtitle([](WidgetDigest&) {}), QStringLiteral(u"\u2068Projects\u2069 · 2 hr"));
    EXPECT_EQ(subtitle([](WidgetDigest& d) {
                  d.scopeName = "Startup disk";
                  d.scanState = WidgetScanState::stopped;
              }),
              QStringLiteral(u"Previous \u2068Startup disk\u2069 map · 2 hr"));
    EXPECT_EQ(subtitle([](WidgetDigest& d) {
                  d.scanState = WidgetScanState::scanning;
                  d.hasCompletedScan = false;
              }),
              QStringLiteral(u"\u2068Projects\u2069 · 2 hr"));
    EXPECT_EQ(GistViewRules::headline(gistEntryWith([](WidgetDigest& d) {
                  d.scanState = WidgetScanState::scanning;
                  d.scanStateChangedAt = gistNow();
              })),
              "Mapping your space.");

    // The age moves on while the same entry stays on show.
    const GistScene scene = GistView::layOut(gistEntry(), kMedium, gistNow() + 30s);
    ASSERT_TRUE(scene.redrawAt);
    EXPECT_EQ(*scene.redrawAt, gistNow() + 60s);
    EXPECT_FALSE(GistView::layOut(gistEntry(), kSmall, gistNow()).redrawAt);
}

TEST(GistView, OrbitSizesAndSpokenShare) {
    struct Case {
        WidgetFamily family;
        double side, lineWidth, iconPoints, mascot;
    };
    for (const Case& c : {Case{kSmall, 51, 7, 11, 34}, Case{kMedium, 91, 10, 19, 38}}) {
        const GistScene scene = sceneOf(gistEntry(), c.family);
        ASSERT_TRUE(scene.orbit);
        EXPECT_EQ(scene.orbit->frame.size(), QSizeF(c.side, c.side));
        EXPECT_EQ(scene.orbit->lineWidth, c.lineWidth);
        EXPECT_DOUBLE_EQ(scene.orbit->icon.frame.width() / c.iconPoints, 1.2);
        EXPECT_EQ(scene.orbit->icon.name, "internaldrive.fill");
        EXPECT_EQ(scene.mascot.size(), QSizeF(c.mascot, c.mascot));
        EXPECT_DOUBLE_EQ(scene.orbit->fraction, 0.129);
        EXPECT_TRUE(scene.accessibleTexts().contains("12 percent free"));
    }

    const std::pair<int64_t, const char*> shares[] = {
        {129'000'000'000, "12 percent free"},
        {290'000'000'000, "29 percent free"},
        {1'000'000'000'000, "100 percent free"},
        {0, "0 percent free"},
    };
    for (const auto& [free, label] : shares) {
        GistEntry entry = gistEntry();
        entry.freeBytes = free;
        EXPECT_EQ(GistViewRules::orbitAccessibleLabel(entry), label) << free;
    }
    // The ring's label is read before the figure beside it.
    const QStringList spoken = sceneOf(gistEntry(), kSmall).accessibleTexts();
    EXPECT_EQ(spoken.mid(2, 3), (QStringList{"12 percent free", "129 GB", "free at scan"}));
}

TEST(GistView, EmptyStateSitsInTheBottomLeftCorner) {
    for (WidgetFamily family : {kSmall, kMedium}) {
        const GistScene scene = sceneOf(gistEntry(std::nullopt), family);
        const double padding = family == kSmall ? 15 : 17;
        EXPECT_FALSE(scene.orbit);
        EXPECT_TRUE(scene.symbols.empty());
        EXPECT_FALSE(scene.redrawAt);
        EXPECT_EQ(textsOf(scene), (QStringList{"Tavrik", "SPACE AT A GLANCE", "Your space story starts here",
                                               "Open Tavrik and finish a scan."}));
        const auto& title = *scene.findText("Your space story starts here");
        const auto& last = *scene.findText("Open Tavrik and finish a scan.");
        EXPECT_DOUBLE_EQ(last.frame().bottom(), scene.size.height() - padding);
        EXPECT_DOUBLE_EQ(title.topLeft.x(), padding);
        EXPECT_LT(title.frame().bottom(), last.topLeft.y());
        // The medium widget gives the invitation the whole width: no ring, no column.
        EXPECT_DOUBLE_EQ(last.width, scene.size.width() - 2 * padding);
    }
}

TEST(GistView, LongTextsStayInsideTheWidget) {
    const GistEntry entry = gistEntryWith([](WidgetDigest& d) {
        d.scanState = WidgetScanState::scanning;
        d.scanStateChangedAt = gistNow();
        d.activeScanScopeName = std::string(300, 'W');
        d.scopeName = std::string(300, 'S');
        d.freeBytes = 999'999'999'999'999'999;
        d.safeBytes = 888'888'888'888'888'888;
    });
    for (WidgetFamily family : {kSmall, kMedium}) {
        const GistScene scene = sceneOf(entry, family);
        const QRectF bounds(QPointF(0, 0), scene.size);
        for (const auto& text : scene.texts) {
            EXPECT_TRUE(bounds.contains(text.frame())) << text.text.left(40).toStdString();
            const QFontMetricsF metrics(text.font);
            for (const QString& line : text.lines)
                EXPECT_LE(metrics.horizontalAdvance(line), text.width + 0.5) << line.left(40).toStdString();
        }
        EXPECT_LE(textStarting(scene, family == kSmall ? QStringLiteral(u"Scanning \u2068W") : QStringLiteral(u"Mapping \u2068W")).lines.size(), 2);
    }
}

// A folder's name cannot turn the subtitle around (its direction marks end with it), and the
// scope is what gives way on the line: the scan's age stays in sight.
TEST(GistView, SubtitleIsolatesTheNameAndKeepsTheAge) {
    const struct {
        const char* name;
        std::string scopeName;
        bool previousMap;
        bool cut;
    } rows[] = {
        // Shown, the controls take room of their own.
        {"a right-to-left override", "Evil\xE2\x80\xAEname", false, true},
        {"a name that tries to close the isolate", "a\xE2\x81\xA9\xE2\x80\xAE" "b", false, true},
        {"a line break in the name", "two\nlines", false, false},
        {"the startup disk", "Startup disk", false, true},
        {"a long name", std::string(120, 'S'), false, true},
        {"a previous map", "Startup disk", true, true},
        {"a long right-to-left name of a previous map", "\xE2\x80\xAE" + std::string(120, 'S'), true, true},
    };
    for (const auto& row : rows) {
        const GistEntry entry = gistEntryWith([&](WidgetDigest& d) {
            d.scopeName = row.scopeName;
            d.scannedAt = gistNow() - 2h - 25min;
            if (row.previousMap) d.scanState = WidgetScanState::stopped;
        });
        const GistScene scene = sceneOf(entry, kMedium);
        const GistScene::Text& subtitle =
            textStarting(scene, row.previousMap ? QStringLiteral(u"Previous \u2068") : QStringLiteral(u"\u2068"));
        ASSERT_EQ(subtitle.lines.size(), 1) << row.name;
        const QString shown = subtitle.lines[0];
        EXPECT_TRUE(shown.endsWith(QStringLiteral(u"\u2069 · 2 hr, 25 min")) ||
                    shown.endsWith(QStringLiteral(u"\u2069 map · 2 hr, 25 min")))
            << row.name << ": " << shown.toStdString();
        EXPECT_EQ(shown.contains(QChar(0x2026)), row.cut) << row.name << ": " << shown.toStdString();
        EXPECT_EQ(shown.count(QChar(0x2068)), 1) << row.name;
        EXPECT_EQ(shown.count(QChar(0x2069)), 1) << row.name;
        EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << row.name;
        EXPECT_LE(QFontMetricsF(subtitle.font).horizontalAdvance(shown), subtitle.width + 0.5) << row.name;
    }
}

TEST(GistView, MascotFallsBackToTheLavenderSymbol) {
    const PimmoArtwork missing = PimmoArtwork::load(QStringLiteral("/nonexistent/LavenderOrbitPimmo.svg"));
    ASSERT_FALSE(missing.isAvailable());
    for (WidgetFamily family : {kSmall, kMedium}) {
        const GistScene scene = sceneOf(gistEntry(), family);
        const QImage image = GistView::render(scene, 2, &missing);
        // The symbol is a filled circle with hexagons cut out of its middle; its rim shows the
        // fallback's colour.
        const QPointF rim = scene.mascot.center() + QPointF(0, scene.mascot.height() * 0.34);
        EXPECT_EQ(image.pixel((rim * 2).toPoint()), GistStyle::lavender().rgb()) << (family == kSmall ? "small" : "medium");
    }
}

// The widget shows a scanned folder's name from disk with its controls drawn, not applied: in the
// subtitle of the last map, in the headline and the status line while it is scanned.
TEST(GistView, HostileNamesShowTheirControlsInBothFamilies) {
    for (const HostileName& name : hostileNames()) {
        SCOPED_TRACE(name.label);
        const GistEntry mapped = gistEntryWith([&](WidgetDigest& d) {
            d.scopeName = name.bytes;
            d.scannedAt = gistNow() - 2h - 25min;
        });
        // The subtitle gives the name little room: what it shows of it acts on nothing.
        const GistScene mappedScene = sceneOf(mapped, kMedium);
        const GistScene::Text& subtitle = textStarting(mappedScene, QStringLiteral(u"\u2068"));
        EXPECT_TRUE(actsOnNothing(subtitle.text));
        EXPECT_TRUE(subtitle.text.endsWith(QStringLiteral(u"\u2069 \u00B7 2 hr, 25 min"))) << subtitle.text.toStdString();
        EXPECT_TRUE(readsInOrder(subtitle.text));

        const GistEntry scanning = gistEntryWith([&](WidgetDigest& d) {
            d.scanState = WidgetScanState::scanning;
            d.scanStateChangedAt = gistNow() - 60s;
            d.scopeName = name.bytes;
            d.activeScanScopeName = name.bytes;
        });
        const GistScene medium = sceneOf(scanning, kMedium);
        const GistScene::Text& headline = textStarting(medium, QStringLiteral(u"Mapping \u2068"));
        EXPECT_TRUE(showsName(headline.text, name));
        EXPECT_TRUE(headline.text.endsWith(QStringLiteral(u"\u2069.")));
        EXPECT_TRUE(readsInOrder(headline.text));
        const GistScene small = sceneOf(scanning, kSmall);
        const GistScene::Text& status = textStarting(small, QStringLiteral(u"Scanning \u2068"));
        EXPECT_TRUE(actsOnNothing(status.text));
        EXPECT_TRUE(readsInOrder(status.text));
    }
}
