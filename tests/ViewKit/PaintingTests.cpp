#include <gtest/gtest.h>

#include "ViewKit/Painting.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

QImage canvas(int width, int height, double ratio = 1) {
    QImage image(int(width * ratio), int(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

int alphaAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return qAlpha(image.pixel(int(x * ratio), int(y * ratio)));
}

}  // namespace

TEST(Painting, InsideStrokeStaysWithinTheShape) {
    for (double ratio : {1.0, 2.0}) {
        QImage image = canvas(40, 40, ratio);
        {
            QPainter painter(&image);
            Painting::strokeInside(painter, Painting::ellipse(QRectF(0, 0, 40, 40)), 4, Qt::black);
        }
        // Along the diagonal from the centre: 21.2 is outside the circle, 17 to 18.4 in the band,
        // 14 past it.
        EXPECT_EQ(alphaAt(image, 4, 4), 0) << ratio;
        EXPECT_GT(alphaAt(image, 7, 7), 200) << ratio;
        EXPECT_EQ(alphaAt(image, 10.5, 10.5), 0) << ratio;
        EXPECT_GT(alphaAt(image, 1, 20), 200) << ratio;
        EXPECT_EQ(alphaAt(image, 20, 20), 0) << ratio;
    }
}

TEST(Painting, InsideStrokeInBandsLooksAsInOneGo) {
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPainterPath card = Painting::roundedRect(QRectF(3, 2.5, 150, 301), 10);
        const QPen pen(QColor(40, 60, 200, 180), 1);
        QImage once = canvas(160, 310, ratio);
        QImage banded = canvas(160, 310, ratio);
        {
            QPainter painter(&once);
            Painting::strokeInside(painter, card, pen);
        }
        {
            QPainter painter(&banded);
            Painting::strokeInsideInBands(painter, card, pen);
        }
        int largest = 0;
        for (int y = 0; y < once.height(); ++y) {
            for (int x = 0; x < once.width(); ++x)
                largest = std::max(largest, std::abs(qAlpha(once.pixel(x, y)) - qAlpha(banded.pixel(x, y))));
        }
        EXPECT_LE(largest, 2);
        EXPECT_GT(alphaAt(banded, 3.5, 150), 100);  // the edge is there, down its whole height
        EXPECT_GT(alphaAt(banded, 3.5, 290), 100);
    }
}

TEST(Painting, DashesAreMeasuredInPoints) {
    const QPen pen = Painting::dashedPen(Qt::black, 2, {5, 3});
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{2.5, 1.5}));
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    QImage image = canvas(40, 4);
    {
        QPainter painter(&image);
        painter.setPen(pen);
        painter.drawLine(QPointF(0, 2), QPointF(40, 2));
    }
    // 5 on, 3 off, starting at 0.
    EXPECT_GT(alphaAt(image, 2, 2), 200);
    EXPECT_EQ(alphaAt(image, 6.5, 2), 0);
    EXPECT_GT(alphaAt(image, 10, 2), 200);
    EXPECT_EQ(alphaAt(image, 14.5, 2), 0);
}

TEST(Painting, ShadowIsSoftOffsetAndSameWhereverDrawn) {
    const QPainterPath square = Painting::roundedRect(QRectF(20, 20, 20, 20), 4);
    QImage image = canvas(60, 70);
    {
        QPainter painter(&image);
        Painting::drawShadow(painter, square, QColor(0, 0, 0, 200), 6, QPointF(0, 3));
    }
    EXPECT_GT(alphaAt(image, 30, 33), 150);   // under the middle: nearly the full colour
    const int edge = alphaAt(image, 30, 43);  // at the offset edge: about half
    EXPECT_GT(edge, 50);
    EXPECT_LT(edge, 150);
    EXPECT_GT(alphaAt(image, 30, 47), 0);  // fades out over about 1.5 × the radius
    EXPECT_EQ(alphaAt(image, 30, 60), 0);
    EXPECT_LT(alphaAt(image, 30, 16), alphaAt(image, 30, 47));  // moved down by the offset

    QImage moved = canvas(60, 70);
    {
        QPainter painter(&moved);
        painter.translate(7, 0);
        Painting::drawShadow(painter, square, QColor(0, 0, 0, 200), 6, QPointF(0, 3));
    }
    for (int x = 10; x < 50; x += 3)
        EXPECT_EQ(alphaAt(moved, x + 7, 40), alphaAt(image, x, 40)) << x;
}

TEST(Painting, ShapesAndOpacity) {
    EXPECT_EQ(Painting::capsule(QRectF(0, 0, 100, 20)).boundingRect(), QRectF(0, 0, 100, 20));
    EXPECT_TRUE(Painting::capsule(QRectF(0, 0, 100, 20)).contains(QPointF(50, 10)));
    EXPECT_FALSE(Painting::capsule(QRectF(0, 0, 100, 20)).contains(QPointF(1, 1)));  // rounded end
    EXPECT_TRUE(Painting::roundedRect(QRectF(0, 0, 100, 20), 2).contains(QPointF(1.5, 1.5)));
    EXPECT_NEAR(Painting::withOpacity(QColor(10, 20, 30, 200), 0.5).alphaF(), 100 / 255.0, 0.01);
    EXPECT_EQ(Painting::withOpacity(Qt::red, 2).alpha(), 255);
}
