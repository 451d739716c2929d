#include <gtest/gtest.h>

#include "ViewKit/ViewFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <optional>

TEST(ViewFonts, BundledFamiliesLoadForEveryDesign) {
    ASSERT_TRUE(ViewFonts::registerBundled());
    EXPECT_TRUE(ViewFonts::registerBundled());  // once is enough; again is harmless
    struct Row {
        FontStyle style;
        const char* family;
    };
    const Row rows[] = {
        {{13, QFont::Normal, FontDesign::standard, false}, "Inter"},
        {{11, QFont::DemiBold, FontDesign::standard, true}, "Inter Tabular"},
        {{12, QFont::Bold, FontDesign::rounded, true}, "Nunito"},
        {{29, QFont::ExtraBold, FontDesign::rounded, false}, "Nunito"},
        {{11, QFont::Medium, FontDesign::monospaced, false}, "JetBrains Mono"},
    };
    for (const Row& row : rows) {
        const QFont font = ViewFonts::font(row.style);
        const QFontInfo info(font);
        // A missing family would fall back silently; the name shows it.
        EXPECT_EQ(info.family(), QString::fromLatin1(row.family)) << row.family;
        EXPECT_EQ(info.weight(), row.style.weight) << row.family;
        EXPECT_EQ(info.pixelSize(), qRound(row.style.points)) << row.family;
    }
}

// A name set apart in direction isolates, and the other invisible marks a name may hold, take no
// room, show nothing and make no line taller, in every design, weight and size, whatever fonts
// the system has: no mark brings in a font of the system's (a desktop's Noto fonts carry the
// isolates, with a taller line than the bundled fonts), so a row of names is as tall on every
// machine, and a text is measured as it is painted.
TEST(ViewFonts, InvisibleMarksTakeNoRoomAndBringInNoOtherFont) {
    ASSERT_TRUE(ViewFonts::registerBundled());
    const QStringList bundled = {QStringLiteral("Inter"), QStringLiteral("Inter Tabular"), QStringLiteral("Nunito"),
                                 QStringLiteral("JetBrains Mono"), QStringLiteral("Tavrik Marks")};
    const QString plain = QStringLiteral("Move installer-27.iso to Trash");
    const QString marked[] = {
        QStringLiteral("Move \u2068installer-27.iso\u2069 to Trash"),           // first-strong isolate
        QStringLiteral("Move \u2066installer-27.iso\u2069 to Trash"),           // left-to-right isolate
        QStringLiteral("\u200EMove installer\u200B-27.iso\u200F to\u2060 Trash"),  // marks, zero-width space, joiner
        QStringLiteral("\uFEFFMove installer-27.iso to Trash\u061C"),            // no-break space, Arabic mark
    };
    struct Line {
        double height, ascent, descent, width;
        QStringList families;
    };
    const auto lineOf = [](const QString& text, const QFont& font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10'000);
        layout.endLayout();
        Line result{line.height(), line.ascent(), line.descent(), line.naturalTextWidth(), {}};
        for (const QGlyphRun& run : layout.glyphRuns()) result.families.append(run.rawFont().familyName());
        return result;
    };
    const auto picture = [](const QString& text, const QFont& font) {
        QImage image(260, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(4, 4, 250, 30), Qt::AlignLeft | Qt::AlignVCenter, text);
        return image;
    };
    for (const FontDesign design : {FontDesign::standard, FontDesign::rounded, FontDesign::monospaced}) {
        for (const bool digits : {false, true}) {
            for (const int weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
                for (const double points : {8.0, 10.0, 12.5, 13.0, 19.0}) {
                    const QFont font = ViewFonts::font(points, weight, design, digits);
                    const Line expected = lineOf(plain, font);
                    const QImage shown = picture(plain, font);
                    for (const QString& text : marked) {
                        const std::string at = text.toStdString() + " in " + font.toString().toStdString();
                        const Line line = lineOf(text, font);
                        EXPECT_EQ(line.height, expected.height) << at;
                        EXPECT_EQ(line.ascent, expected.ascent) << at;
                        EXPECT_EQ(line.descent, expected.descent) << at;
                        EXPECT_EQ(line.width, expected.width) << at;
                        const QFontMetricsF metrics(font);
                        EXPECT_EQ(metrics.boundingRect(text).height(), metrics.boundingRect(plain).height()) << at;
                        EXPECT_EQ(metrics.horizontalAdvance(text), metrics.horizontalAdvance(plain)) << at;
                        for (const QString& family : line.families)
                            EXPECT_TRUE(bundled.contains(family)) << at << ": " << family.toStdString();
                        EXPECT_TRUE(picture(text, font) == shown) << at;
                    }
                }
            }
        }
    }
}

TEST(ViewFonts, MonospacedDigitsHaveOneWidth) {
    ViewFonts::registerBundled();
    const auto widths = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        return std::pair(metrics.horizontalAdvance(QStringLiteral("111")),
                         metrics.horizontalAdvance(QStringLiteral("888")));
    };
    for (FontDesign design : {FontDesign::standard, FontDesign::rounded, FontDesign::monospaced}) {
        const auto [ones, eights] = widths(ViewFonts::font(13, QFont::DemiBold, design, true));
        EXPECT_NEAR(ones, eights, 0.05) << int(design);
    }
    // Without the ask, the standard design's digits are proportional.
    const auto [ones, eights] = widths(ViewFonts::font(13, QFont::DemiBold, FontDesign::standard, false));
    EXPECT_LT(ones, eights - 1);
}

TEST(ViewFonts, FractionalSizesKeepTheirSize) {
    ViewFonts::registerBundled();
    const QFont font = ViewFonts::font(10.5);
    EXPECT_NEAR(QFontInfo(font).pixelSize(), 10.5, 0.6);
    EXPECT_GT(QFontMetricsF(font).height(), QFontMetricsF(ViewFonts::font(10)).height());
}

TEST(ViewFonts, ElisionAndShrinkToFit) {
    ViewFonts::registerBundled();
    const QFont font = ViewFonts::font(12, QFont::Normal, FontDesign::monospaced);
    const QString path = QStringLiteral("/home/pat/Library/Developer/Xcode/DerivedData/Tavrik-abc/Build");
    const QFontMetricsF metrics(font);
    const double full = metrics.horizontalAdvance(path);

    const QString elided = ViewFonts::elidedMiddle(path, font, full / 2);
    EXPECT_TRUE(elided.startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(elided.endsWith(QStringLiteral("Build")));
    EXPECT_TRUE(elided.contains(QChar(0x2026)));
    EXPECT_LE(metrics.horizontalAdvance(elided), full / 2);

    // Shortened exactly as the font's metrics would, whether the text surely fits by its
    // characters' advances, only just fits, or needs shaping to tell (kerning, other scripts).
    QFont spaced = ViewFonts::font(10);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    for (const QFont& face : {font, ViewFonts::font(11, QFont::DemiBold), ViewFonts::font(9), spaced}) {
        const QFontMetricsF faceMetrics(face);
        for (const QString& text : {path, QStringLiteral("AVAWAVAT To Ty"), QStringLiteral("item-7 with a longer name.bin"),
                                    QStringLiteral("Прогулка по Москве.mov"), QString()}) {
            const double width = faceMetrics.horizontalAdvance(text);
            for (const double room : {width + 40, width * 1.05, width + 0.5, width, width - 0.5, width / 2, 0.0}) {
                for (const Qt::TextElideMode mode : {Qt::ElideMiddle, Qt::ElideRight}) {
                    EXPECT_EQ(ViewFonts::elided(text, face, room, mode), faceMetrics.elidedText(text, mode, room))
                        << text.toStdString() << " in " << room;
                }
            }
        }
    }

    // Fits as it is.
    const ViewFonts::FittedText roomy = ViewFonts::fitted(path, font, full + 1, 0.7);
    EXPECT_EQ(roomy.text, path);
    EXPECT_EQ(roomy.font.pixelSize(), 12);
    // Shrinks, keeping the whole text, when a smaller size above the floor fits.
    const ViewFonts::FittedText shrunk = ViewFonts::fitted(path, font, full * 0.9, 0.7);
    EXPECT_EQ(shrunk.text, path);
    EXPECT_LT(QFontInfo(shrunk.font).pixelSize(), 12);
    EXPECT_GE(QFontInfo(shrunk.font).pixelSize(), 10);
    EXPECT_LE(QFontMetricsF(shrunk.font).horizontalAdvance(shrunk.text), full * 0.9);
    // At the floor it elides.
    const ViewFonts::FittedText floor = ViewFonts::fitted(path, font, full * 0.4, 0.75);
    EXPECT_EQ(QFontInfo(floor.font).pixelSize(), 9);
    EXPECT_TRUE(floor.text.contains(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(floor.font).horizontalAdvance(floor.text), full * 0.4);
}

// Shrinking to fit starts its search near the size that fits rather than at the top: it must
// still pick what a plain walk down from the top picks, the largest half-pixel step that fits,
// at every width from roomy to below the floor.
TEST(ViewFonts, ShrinkToFitPicksTheLargestStepThatFits) {
    ASSERT_TRUE(ViewFonts::registerBundled());
    struct Row {
        FontStyle style;
        QString text;
        double minimumScale;
    };
    const Row rows[] = {
        {{30, QFont::Bold, FontDesign::rounded}, QStringLiteral("912.4 GB"), 0.65},
        {{17.3, QFont::Bold, FontDesign::rounded}, QStringLiteral("1.2 MB"), 0.65},
        {{14, QFont::DemiBold}, QStringLiteral("Photos Library.photoslibrary"), 0.7},
        {{12.5, QFont::Normal}, QStringLiteral("W"), 0.75},
    };
    for (const Row& row : rows) {
        const QFont font = ViewFonts::font(row.style);
        const double full = QFontMetricsF(font).horizontalAdvance(row.text);
        for (double share = 1.02; share > 0.4; share -= 0.013) {
            const double width = full * share;
            // The plain walk: every half-pixel step below the size, top down.
            std::optional<double> expected;
            if (full <= width) expected = row.style.points;
            for (double size = std::floor(row.style.points * 2 - 1) / 2;
                 !expected && size >= row.style.points * row.minimumScale - 1e-9; size -= 0.5) {
                if (QFontMetricsF(ViewFonts::font(size, row.style.weight, row.style.design)).horizontalAdvance(row.text) <=
                    width)
                    expected = size;
            }
            const ViewFonts::FittedText fitted = ViewFonts::fitted(row.text, font, width, row.minimumScale);
            const QString at = row.text + QStringLiteral(" in ") + QString::number(width);
            const double size = expected.value_or(row.style.points * row.minimumScale);
            EXPECT_TRUE(fitted.font == ViewFonts::font(size, row.style.weight, row.style.design))
                << at.toStdString() << " at " << size;
            if (expected) {
                EXPECT_EQ(fitted.text, row.text) << at.toStdString();
            }
        }
    }
}
