#include <gtest/gtest.h>

#include "Map/MapPainting.h"
#include "Map/SearchHighlightedName.h"
#include "Support/HostileNames.h"
#include "Support/ReadingOrder.h"
#include "ViewKit/Painting.h"
#include "ViewKit/PictureDifference.h"
#include "ViewKit/PoolPainting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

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

// The line every map view draws a name with (the ring's list, the tiles, the explorer's rows, the
// duplicate finder's copies) shows each control of a hostile name, matched or not, and is drawn
// in the order it is written.
TEST(MapPainting, HighlightedNamesShowTheirControlsAndReadInOrder) {
    for (const tavrik::test::HostileName& name : tavrik::test::hostileNames()) {
        for (const QString& query : {QString(), QStringLiteral("txt"), QStringLiteral("e")}) {
            const auto runs = SearchHighlightedName::runs(name.bytes, query);
            const auto [line, marks] = MapPainting::highlightedLine(runs, QFont(), 10000);
            EXPECT_EQ(line, name.shown) << name.label << " / " << query.toStdString();
            EXPECT_TRUE(tavrik::test::showsName(line, name));
            EXPECT_TRUE(tavrik::test::readsInOrder(line)) << name.label;
            EXPECT_EQ(marks.size(), static_cast<size_t>(line.size()));
        }
    }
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

TEST(MapPainting, AKeptShadowMissedByEveryBandAtOnceMatchesOneDrawnAlone) {
    // Every band of a frame, on the pool's threads and the calling one, misses the picture at
    // once: each draws it or takes one another drew, and none waits on another's drawing.
    const QColor colour(40, 30, 90, 56);
    const QRectF rect(20.5, 14.25, 601.5, 377.75);
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize pixels = QSize(660, 420) * ratio;
        QImage alone(pixels, QImage::Format_ARGB32_Premultiplied);
        alone.setDevicePixelRatio(ratio);
        alone.fill(Qt::transparent);
        {
            QPainter painter(&alone);
            painter.setRenderHint(QPainter::Antialiasing);
            MapPainting::SoftShadowPictures kept;
            kept.paint(painter, rect, 9, colour, 7, QPointF(0, 4));
        }
        QImage banded(pixels, QImage::Format_ARGB32_Premultiplied);
        banded.fill(Qt::transparent);
        MapPainting::SoftShadowPictures kept;
        PoolPainting::paintOverInBands(
            banded, banded.rect(), QTransform::fromScale(ratio, ratio), QRegion(),
            [&](const std::vector<QPainter*>& painters, const QRectF&) {
                kept.paint(*painters[0], rect, 9, colour, 7, QPointF(0, 4));
            },
            true);
        banded.setDevicePixelRatio(ratio);
        EXPECT_EQ(largestDifference(alone, banded), 0);
    }
}

TEST(MapPainting, RoundedFillsAndShadowsInBandsOfRowsMatchOutlinesDrawnWhole) {
    const QColor shadow(40, 30, 90, 56);
    const QColor edge(255, 255, 255, 90);
    const QColor body(200, 60, 80, 160);
    for (const double ratio : {1.0, 2.0}) {
        // Off the pixel grid; a tall one, one too short for a straight middle, a narrow one.
        for (const QRectF& rect : {QRectF(20.3, 14.6, 151.45, 177.7), QRectF(30.5, 20.2, 60.3, 17.1),
                                   QRectF(40.7, 30.4, 13.2, 120.9)}) {
            SCOPED_TRACE(testing::Message() << ratio << " " << rect.width() << "x" << rect.height());
            const QSize size(220, 230);
            const auto picture = [&](const auto& draw) {
                QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(250, 248, 240));
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                draw(painter);
                return image;
            };
            const auto shadowOf = [&](QPainter& painter, const QRectF& area) {
                MapPainting::paintSoftShadow(painter, rect, 6, shadow, 7, QPointF(0, 4), area);
            };
            const auto tile = [&](QPainter& painter, const QRectF& area) {
                MapPainting::fillRoundedRect(painter, rect, 6, body, 0, area);
                MapPainting::fillRoundedEdge(painter, rect.adjusted(1, 1, -1, -1), 6, 1, edge, area);
                MapPainting::fillRoundedEdge(painter, rect, 6, 1.5, edge, area);
            };
            for (const bool shadowOnly : {false, true}) {
                SCOPED_TRACE(shadowOnly ? "shadow" : "body and edges");
                const auto draw = [&](QPainter& painter, const QRectF& area) {
                    if (shadowOnly)
                        shadowOf(painter, area);
                    else
                        tile(painter, area);
                };
                const QImage whole = picture([&](QPainter& painter) { draw(painter, QRectF(QPointF(), size)); });
                // Bands of rows, each within a clip of its own, as pictures drawn on several threads are.
                const QImage banded = picture([&](QPainter& painter) {
                    for (double top = 0; top < size.height(); top += 37) {
                        const QRectF band(0, top, size.width(), 37);
                        painter.save();
                        painter.setClipRect(band);
                        draw(painter, band);
                        painter.restore();
                    }
                });
                // A shadow in a picture the painter may write straight into (no clip) is written
                // pixel by pixel, which rounds a level apart from its fills under a clip.
                EXPECT_LE(largestDifference(whole, banded), shadowOnly ? 2 : 1);
                // The body and edges as single outlines; the shadow as its kept picture draws it
                // (its rings stroked as hairlines, which round a few levels apart from fills).
                const QImage outlines = picture([&](QPainter& painter) {
                    if (shadowOnly) {
                        MapPainting::SoftShadowPictures kept;
                        kept.paint(painter, rect, 6, shadow, 7, QPointF(0, 4));
                        return;
                    }
                    painter.fillPath(Painting::roundedRect(rect, 6), body);
                    const auto band = [&](const QRectF& outer, double width) {
                        QPainterPath path = Painting::roundedRect(outer, 6);
                        path.addPath(Painting::roundedRect(outer.adjusted(width, width, -width, -width), 6 - width));
                        path.setFillRule(Qt::OddEvenFill);
                        painter.fillPath(path, edge);
                    };
                    band(rect.adjusted(1, 1, -1, -1), 1);
                    band(rect, 1.5);
                });
                EXPECT_LE(largestDifference(whole, outlines), shadowOnly ? 10 : 3);
            }
        }
    }
}

TEST(MapPainting, EdgesWrittenPixelByPixelMatchTheirFills) {
    // A tile's two edges over a translucent body, as the treemap lays them: the inner one inset by
    // a point, the outer one of any width; a tile too small for its bands is filled whole.
    const QColor body(200, 60, 80, 160);
    const QColor inner(255, 255, 255, 87);
    const QColor outer(20, 40, 90, 72);
    for (const double ratio : {1.0, 2.0, 1.5}) {
        for (const double width : {1.0, 1.8, 3.0}) {
            for (const auto& [rect, radius] : {std::pair(QRectF(20.3, 14.6, 151.45, 177.7), 9.0),
                                              std::pair(QRectF(30.5, 20.2, 60.3, 17.1), 6.0),
                                              std::pair(QRectF(40.7, 30.4, 13.2, 120.9), 6.0),
                                              std::pair(QRectF(11.1, 9.9, 4.6, 3.7), 6.0)}) {
                SCOPED_TRACE(testing::Message() << ratio << " " << width << " " << rect.width() << "x" << rect.height());
                const std::vector<MapPainting::RoundedEdge> edges{{rect.adjusted(1, 1, -1, -1), radius, 1, inner},
                                                                  {rect, radius, width, outer}};
                // A band of rows of the scene, as the treemap's pictures are drawn: the picture
                // holds rows 8 to 188 (the tall shape's foot lies below them) and the painter is
                // moved to match.
                const auto picture = [&](bool direct) {
                    QImage image(QSize(200, 180) * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(QColor(250, 248, 240));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.translate(0, -8);
                    const QRectF band(0, 8, 200, 180);
                    MapPainting::fillRoundedRect(painter, rect, radius, body, 0, band);
                    if (direct) {
                        EXPECT_TRUE(MapPainting::fillRoundedEdgesDirectly(painter, edges));
                    } else {
                        for (const MapPainting::RoundedEdge& edge : edges)
                            MapPainting::fillRoundedEdge(painter, edge.rect, edge.cornerRadius, edge.width,
                                                         edge.colour, band);
                    }
                    return image;
                };
                EXPECT_LE(largestDifference(picture(false), picture(true)), 2);
            }
        }
    }
    // Under a clip it leaves the painter to draw them.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 0, 10, 10));
    EXPECT_FALSE(MapPainting::fillRoundedEdgesDirectly(painter, {{QRectF(2, 2, 10, 10), 3, 1, Qt::black}}));
}
