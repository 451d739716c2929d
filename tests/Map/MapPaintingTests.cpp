#include <gtest/gtest.h>

#include "Map/MapPainting.h"
#include "ViewKit/PictureDifference.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

TEST(MapPainting, HighlightedNamesKeepTheirMarksWhenShortened) {
    const std::vector<HighlightRun> runs = {
        {"my-", false}, {"cache", true}, {"-folder-with-a-long-tail", false}};
    const QFont font;
    const auto [full, marks] = MapPainting::highlightedLine(runs, font, 10000);
    EXPECT_EQ(full, QStringLiteral("my-cache-folder-with-a-long-tail"));
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 5);
    EXPECT_TRUE(marks[3]);
    const auto [shortened, shortMarks] = MapPainting::highlightedLine(runs, font, 80);
    ASSERT_TRUE(shortened.contains(QChar(0x2026)));
    ASSERT_EQ(shortMarks.size(), static_cast<size_t>(shortened.size()));
    EXPECT_FALSE(shortMarks[static_cast<size_t>(shortened.indexOf(QChar(0x2026)))]);
    // The head keeps "my-c…" marked from its fourth letter on.
    EXPECT_EQ(shortened.left(3), QStringLiteral("my-"));
    EXPECT_FALSE(shortMarks[2]);
    EXPECT_TRUE(shortMarks[3]);
}

TEST(MapPainting, AKeptShadowLooksAsOneDrawnAndFadesWithThePainter) {
    const QColor colour(40, 30, 90, 56);
    MapPainting::SoftShadowPictures kept;
    for (const double ratio : {1.0, 2.0}) {
        // A large shape (its sides laid out from a short one) and a small one, off the pixel grid.
        for (const QRectF& rect : {QRectF(20.5, 14.25, 301.5, 177.75), QRectF(9.5, 11.5, 20, 16)}) {
            SCOPED_TRACE(testing::Message() << ratio << " " << rect.width());
            const auto picture = [&](double opacity, bool fromKept) {
                QImage image(QSize(360, 220) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::transparent);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setOpacity(opacity);
                if (fromKept)
                    kept.paint(painter, rect, 9, colour, 7, QPointF(0, 4));
                else
                    MapPainting::paintSoftShadow(painter, rect, 9, colour, 7, QPointF(0, 4));
                return image;
            };
            const QImage drawn = picture(1, false);
            EXPECT_LE(largestDifference(drawn, picture(1, true)), 1);
            EXPECT_LE(largestDifference(drawn, picture(1, true)), 1);  // from the kept picture this time
            // At half opacity: the kept picture at half strength, within the rings' overlaps.
            EXPECT_LE(largestDifference(picture(0.5, false), picture(0.5, true)), 3);
            EXPECT_GT(qAlpha(drawn.pixel(QPoint(int(rect.center().x() * ratio), int((rect.bottom() + 4) * ratio)))),
                      0);
        }
    }
}
