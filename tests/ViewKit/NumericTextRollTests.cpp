#include <gtest/gtest.h>

#include "ViewKit/NumericTextRoll.h"
#include "ViewKit/ViewFonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// Tabular digits, as the size texts use them.
QFontMetricsF metrics() {
    return QFontMetricsF(ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded, true));
}

QString joined(const std::vector<NumericTextRoll::Glyph>& glyphs, bool rolling) {
    QString out;
    for (const auto& g : glyphs)
        if (g.rolling == rolling) out += g.text;
    return out;
}

}  // namespace

TEST(NumericTextRoll, OnlyTheCharactersThatChangeInPlaceRoll) {
    const QRectF rect(0, 0, 120, 20);
    const struct {
        int alignment;
        QString from, to;
        QString still, rolling;  // rolling: the old characters, then the new ones
    } cases[] = {
        {Qt::AlignRight, "12.3 MB", "12.4 MB", "12. MB", "34"},
        {Qt::AlignRight, "999 KB", "1.0 MB", "B", "999 K1.0 M"},
        {Qt::AlignRight, "5%", "15%", "5%", "1"},
        {Qt::AlignLeft, "5%", "15%", "", "5%15%"},
        {Qt::AlignHCenter, "2.1 GB", "2.7 GB", "2. GB", "17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        const auto glyphs = NumericTextRoll::glyphs(metrics(), rect, c.alignment, c.from, c.to, 0.5);
        EXPECT_EQ(joined(glyphs, false), c.still);
        EXPECT_EQ(joined(glyphs, true), c.rolling);
    }
}

TEST(NumericTextRoll, OldCharactersRiseAndFadeOutAsNewOnesRiseFromBelow) {
    const QRectF rect(0, 0, 120, 20);
    const auto rest = NumericTextRoll::glyphs(metrics(), rect, Qt::AlignRight, "7 KB", "8 KB", 1);
    ASSERT_EQ(rest.size(), 4u);
    const double baseline = rest.front().baseline.y();
    for (const auto& g : rest) {
        EXPECT_FALSE(g.rolling);
        EXPECT_EQ(g.opacity, 1);
    }

    const auto mid = NumericTextRoll::glyphs(metrics(), rect, Qt::AlignRight, "7 KB", "8 KB", 0.25);
    const auto seven = std::find_if(mid.begin(), mid.end(), [](const auto& g) { return g.text == "7"; });
    const auto eight = std::find_if(mid.begin(), mid.end(), [](const auto& g) { return g.text == "8"; });
    ASSERT_NE(seven, mid.end());
    ASSERT_NE(eight, mid.end());
    EXPECT_LT(seven->baseline.y(), baseline);
    EXPECT_DOUBLE_EQ(seven->opacity, 0.75);
    EXPECT_GT(eight->baseline.y(), baseline);
    EXPECT_DOUBLE_EQ(eight->opacity, 0.25);
    EXPECT_EQ(seven->baseline.x(), eight->baseline.x());
}

TEST(NumericTextRoll, AtRestItDrawsWhatPlainTextWould) {
    const QFont font = ViewFonts::font(12, QFont::DemiBold, FontDesign::rounded, true);
    const QRectF rect(0, 0, 120, 24);
    QImage plain(120, 24, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    QImage rolled = plain;
    {
        QPainter p(&plain);
        p.setFont(font);
        p.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, "12.4 MB");
    }
    {
        QPainter p(&rolled);
        p.setFont(font);
        NumericTextRoll::paint(p, rect, Qt::AlignRight | Qt::AlignVCenter, "12.3 MB", "12.4 MB", 1);
    }
    EXPECT_EQ(plain, rolled);
}
