/*
 * Checks the theme's colours in three respects: their fixed light and dark values, the appearance
 * derived from the palette's window colour, and the correction that makes small text readable. A
 * colour resolved with an explicit Appearance does not depend on the application palette, whereas
 * converting a ThemeColor to QColor uses the appearance in force at that moment. Only the
 * palette-change test sets the application palette, so it alone saves the original and puts it
 * back at the end.
 */
#include <gtest/gtest.h>

#include "ViewKit/Theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <functional>

namespace {

// Channels run from 0 to 1 and alpha is left at its default of fully opaque.
QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(red, green, blue);
}

// Starts from the application's current palette and changes the window colour in all colour
// groups, so that colour is the only difference a test introduces.
QPalette paletteWithWindow(const QColor& window) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

}  // namespace

TEST(Theme, EveryPaletteColourHasItsLightAndDarkValue) {
    struct Row {
        const char* name;
        // Holds the accessor itself, which is called afresh for each check.
        std::function<ThemeColor()> color;
        QColor light, dark;
    };
    const std::vector<Row> rows = {
        {"background", Theme::background, rgb(0.968, 0.96, 0.989), rgb(0.08, 0.067, 0.125)},
        {"surface", Theme::surface, rgb(0.997, 0.994, 1.0), rgb(0.125, 0.102, 0.18)},
        {"border", Theme::border, rgb(0.872, 0.851, 0.926), rgb(0.23, 0.19, 0.315)},
        {"secondary", Theme::secondary, rgb(0.43, 0.41, 0.51), rgb(0.73, 0.69, 0.8)},
        {"ink", Theme::ink, rgb(0.16, 0.13, 0.25), rgb(0.97, 0.95, 1.0)},
        {"accent", Theme::accent, rgb(0.43, 0.31, 0.76), rgb(0.78, 0.67, 1.0)},
        {"accentSoft", Theme::accentSoft, rgb(0.91, 0.88, 0.98), rgb(0.23, 0.18, 0.33)},
        {"orbitOutside", Theme::orbitOutside, rgb(0.72, 0.69, 0.8), rgb(0.52, 0.47, 0.62)},
        {"free", Theme::free, rgb(0.31, 0.68, 0.52), rgb(0.44, 0.85, 0.64)},
        {"reclaim", Theme::reclaim, rgb(0.18, 0.57, 0.48), rgb(0.35, 0.8, 0.68)},
        {"review", Theme::review, rgb(0.76, 0.43, 0.1), rgb(1.0, 0.68, 0.34)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.color().resolved(Appearance::light), row.light) << row.name;
        EXPECT_EQ(row.color().resolved(Appearance::dark), row.dark) << row.name;
        // The palette colours are opaque; translucency comes only from withOpacity().
        EXPECT_EQ(row.color().resolved(Appearance::dark).alphaF(), 1.0f) << row.name;
    }
    // The light value is the first argument and the dark value the second; swapping them would
    // fail both checks.
    const ThemeColor made = Theme::adaptive({0.1, 0.2, 0.3}, {0.4, 0.5, 0.6});
    EXPECT_EQ(made.resolved(Appearance::light), rgb(0.1, 0.2, 0.3));
    EXPECT_EQ(made.resolved(Appearance::dark), rgb(0.4, 0.5, 0.6));
    // The expected values come from the category table itself, so these checks cover the path from
    // table to theme colour, not the numbers: fill in dark, ink in light.
    const CategoryColors& safe = categoryColors(DiskCategory::safe);
    EXPECT_EQ(Theme::categoryFill(DiskCategory::safe).resolved(Appearance::dark),
              rgb(safe.fill.dark.red, safe.fill.dark.green, safe.fill.dark.blue));
    EXPECT_EQ(Theme::categoryInk(DiskCategory::safe).resolved(Appearance::light),
              rgb(safe.ink.light.red, safe.ink.light.green, safe.ink.light.blue));
}

TEST(Theme, AppearanceComesFromTheWindowColour) {
    EXPECT_EQ(Theme::appearanceFor(paletteWithWindow(QColor(30, 30, 34))), Appearance::dark);
    EXPECT_EQ(Theme::appearanceFor(paletteWithWindow(QColor(239, 239, 239))), Appearance::light);
    // A middle grey, 140 of 255 or about 0.55, still counts as light.
    EXPECT_EQ(Theme::appearanceFor(paletteWithWindow(QColor(140, 140, 140))), Appearance::light);
}

TEST(Theme, ColoursMadeEarlierFollowAPaletteChange) {
    const QPalette original = QGuiApplication::palette();
    Theme& theme = Theme::instance();
    // Begins in a known light state, whatever palette the run started with, so that the dark
    // palette below is a real change of appearance.
    QGuiApplication::setPalette(paletteWithWindow(QColor(240, 240, 240)));
    ASSERT_EQ(Theme::appearance(), Appearance::light);
    const ThemeColor accent = Theme::accent();
    // The conversion names no appearance, so it takes the current one.
    EXPECT_EQ(QColor(accent), rgb(0.43, 0.31, 0.76));

    // Attached after the light palette is set, so that first switch is not counted.
    QSignalSpy changes(&theme, &Theme::appearanceChanged);
    QGuiApplication::setPalette(paletteWithWindow(QColor(28, 24, 40)));
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
    // The same object as before the switch now gives its dark value: a ThemeColor keeps both
    // values and chooses on use.
    EXPECT_EQ(QColor(accent), rgb(0.78, 0.67, 1.0));
    // No event loop runs in between, so the signal must have been emitted by the time setPalette()
    // returned. The test stops if the count is wrong, since the next line reads the first
    // emission.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<Appearance>(), Appearance::dark);

    // One step of blue makes this a different palette, 40 against 41, that is still dark.
    QGuiApplication::setPalette(paletteWithWindow(QColor(28, 24, 41)));
    EXPECT_EQ(changes.count(), 1) << "a change that keeps the appearance is not announced";
    QGuiApplication::setPalette(original);
}

// Small text reads at 4.5:1 on what it is drawn on, in both appearances: every text colour a view
// sets small, on every backdrop it lies on there, is kept in its hue and only darkened (on a light
// backdrop) or lightened (on a dark one) as far as that takes; one that reads already stays as it
// is.
TEST(Theme, SmallTextReadsOnItsBackdropInItsOwnHue) {
    // Cards are translucent fills, so contrast has to be measured against the fill blended with
    // what lies under it.
    const ThemeColor findingsCard = Theme::accentSoft().withOpacity(0.55).over(Theme::background());
    const ThemeColor orbitCard = Theme::background().withOpacity(0.38).over(Theme::surface());
    struct Row {
        const char* name;
        ThemeColor text;
        ThemeColor backdrop;
        bool belowInLight;  // reads below 4.5:1 in the light appearance as it is
    };
    const Row rows[] = {
        {"tray caution, review", Theme::review(), findingsCard, true},
        {"tray caution, accent", Theme::accent(), findingsCard, false},
        {"tray counts line", Theme::secondary(), findingsCard, true},
        {"move button title at rest", Theme::review(), Theme::surface(), true},
        {"move button title hovered", Theme::review(), Theme::ink().withOpacity(0.04).over(Theme::surface()), true},
        {"dimmed list name", Theme::ink().withOpacity(0.45), Theme::surface(), true},
        {"dimmed list path", Theme::ink().withOpacity(0.27), Theme::surface(), true},
        {"dimmed orbit row", Theme::ink().withOpacity(0.45), orbitCard, true},
        {"list name", Theme::ink(), Theme::surface(), false},
        {"secondary on the window", Theme::secondary(), Theme::background(), false},
        {"safe tint on a row", Theme::reclaim(), Theme::surface(), true},
    };
    for (const Row& row : rows) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Adds the row and the appearance to any failure message below, which the checks
            // themselves do not name.
            SCOPED_TRACE(std::string(row.name) + (appearance == Appearance::dark ? ", dark" : ", light"));
            const QColor backdrop = row.backdrop.resolved(appearance);
            // Dimmed text is translucent; blending it with its backdrop gives the colour actually
            // seen, and contrast is measured on that.
            const QColor plain = row.text.over(row.backdrop).resolved(appearance);
            // The table records the expected outcome for the light appearance only; the checks
            // after this block run for both.
            if (appearance == Appearance::light) {
                EXPECT_EQ(Theme::contrastRatio(plain, backdrop) < kSmallTextContrast, row.belowInLight)
                    << Theme::contrastRatio(plain, backdrop);
            }
            // Given the original, possibly translucent text colour, not the blended one.
            const QColor small = row.text.asSmallTextOn({row.backdrop}).resolved(appearance);
            EXPECT_GE(Theme::contrastRatio(small, backdrop), kSmallTextContrast);
            // The result is opaque even for text given at 0.27, as the blending is already worked
            // into it.
            EXPECT_EQ(small.alpha(), 255);
            if (Theme::contrastRatio(plain, backdrop) >= kSmallTextContrast) {
                EXPECT_EQ(small.rgb(), plain.rgb()) << "reads already: left as it is";
                continue;
            }
            // Moved only as far as it must: just over the line, not to black or white.
            EXPECT_LT(Theme::contrastRatio(small, backdrop), kSmallTextContrast + 0.3);
            // HSL lightness above one half counts as a light backdrop, which decides the direction
            // the text may move in.
            const bool lightBackdrop = backdrop.lightnessF() > 0.5;
            // Compares two truths: on a light backdrop the text must have become darker, on a dark
            // one it must not have.
            EXPECT_EQ(small.lightnessF() < plain.lightnessF(), lightBackdrop) << "darker on light, lighter on dark";
            // Near grey, hue is ill-defined and rounding can swing it widely, so only clearly
            // coloured text is held to it. The tolerance of 0.01 is 3.6 degrees of the colour
            // circle.
            if (plain.hslSaturationF() > 0.2) {
                EXPECT_NEAR(small.hslHueF(), plain.hslHueF(), 0.01) << "the same hue";
            }
        }
    }
    // Sizes are logical pixels: large text starts at 18 pt (24 px), or 14 pt (18.67 px) bold.
    struct Size {
        double pixels;
        int weight;
        bool small;
    };
    // The pairs sit close on either side of each limit: 23.9 and 24 for normal weight, 18.6 and
    // 18.7 for bold. DemiBold at 20 is still small, so it does not get the lower limit for bold.
    for (const Size& size : {Size{18, QFont::Normal, true}, Size{23.9, QFont::Normal, true},
                             Size{24, QFont::Normal, false}, Size{14, QFont::Bold, true},
                             Size{18.6, QFont::Bold, true}, Size{18.7, QFont::Bold, false},
                             Size{20, QFont::DemiBold, true}, Size{26, QFont::DemiBold, false}})
        EXPECT_EQ(Theme::isSmallText(size.pixels, size.weight), size.small) << size.pixels << " px, weight " << size.weight;
}
