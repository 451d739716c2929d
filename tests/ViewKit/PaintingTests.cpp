#include <gtest/gtest.h>

#include "ViewKit/Painting.h"

#include <QPainter>

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <cstdlib>

namespace {

QImage canvas(int width, int height, double ratio = 1) {
    QImage image(int(width * ratio), int(height * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A clear 200 × 200 picture at `ratio` with what `paint` draws antialiased.
QImage drawn(double ratio, const std::function<void(QPainter&)>& paint) {
    QImage image = canvas(200, 200, ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

// How two pictures' alpha differs: the largest difference at a pixel, the differences summed,
// and the first picture's alpha summed.
struct AlphaDifference {
    int largest = 0;
    double summed = 0;
    double total = 0;
};

AlphaDifference alphaDifference(const QImage& reference, const QImage& other) {
    AlphaDifference result;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const int difference = std::abs(qAlpha(reference.pixel(x, y)) - qAlpha(other.pixel(x, y)));
            result.largest = std::max(result.largest, difference);
            result.summed += difference;
            result.total += qAlpha(reference.pixel(x, y));
        }
    }
    return result;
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

TEST(Painting, ShadowEdgeFollowsTheGaussianAtEveryDensity) {
    // Across the left edge of a wide square, the shadow's alpha is the normal distribution's
    // share left of each pixel's centre, whatever grid the blur was worked out on.
    const double radius = 8;  // standard deviation 4
    for (double ratio : {1.0, 1.5, 2.0, 3.0}) {
        QImage image = canvas(160, 160, ratio);
        {
            QPainter painter(&image);
            Painting::drawShadow(painter, Painting::roundedRect(QRectF(40, 20, 100, 120), 0), Qt::black, radius);
        }
        const int y = int(80 * ratio);
        for (int x = int(24 * ratio); x < int(56 * ratio); ++x) {
            const double distance = (x + 0.5) / ratio - 40;
            const double expected = 255 * 0.5 * std::erfc(-distance / (radius / 2) / std::sqrt(2.0));
            EXPECT_NEAR(qAlpha(image.pixel(x, y)), expected, 5) << "ratio " << ratio << " at " << distance;
        }
    }
}

TEST(Painting, ShadowOpacityComesFromTheColourOrThePainterAlike) {
    const QPainterPath shape = Painting::roundedRect(QRectF(20, 20, 40, 30), 6);
    for (double ratio : {1.0, 2.0}) {
        QImage full = canvas(80, 80, ratio);
        {
            QPainter painter(&full);
            Painting::drawShadow(painter, shape, QColor(40, 80, 160), 8, QPointF(0, 4));
        }
        for (int alpha : {255, 180, 56, 9}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", alpha " << alpha);
            QImage tinted = canvas(80, 80, ratio);
            QImage faded = canvas(80, 80, ratio);
            {
                QPainter painter(&tinted);
                Painting::drawShadow(painter, shape, QColor(40, 80, 160, alpha), 8, QPointF(0, 4));
            }
            {
                QPainter painter(&faded);
                painter.setOpacity(0.5);
                Painting::drawShadow(painter, shape, QColor(40, 80, 160, std::min(255, alpha * 2)), 8, QPointF(0, 4));
            }
            int largest = 0;
            for (int y = 0; y < full.height(); ++y) {
                for (int x = 0; x < full.width(); ++x) {
                    const int scaled = qAlpha(full.pixel(x, y)) * alpha / 255;
                    largest = std::max({largest, std::abs(qAlpha(tinted.pixel(x, y)) - scaled)});
                    if (alpha * 2 <= 255)
                        largest = std::max(largest, std::abs(qAlpha(faded.pixel(x, y)) - scaled));
                }
            }
            EXPECT_LE(largest, 2);
            // Tinted with the colour itself.
            const QRgb middle = qUnpremultiply(tinted.pixel(int(40 * ratio), int(40 * ratio)));
            if (alpha >= 56) {
                EXPECT_NEAR(qRed(middle), 40, 3);
                EXPECT_NEAR(qBlue(middle), 160, 3);
            }
        }
    }
}

TEST(Painting, ShapesAndOpacity) {
    EXPECT_EQ(Painting::capsule(QRectF(0, 0, 100, 20)).boundingRect(), QRectF(0, 0, 100, 20));
    EXPECT_TRUE(Painting::capsule(QRectF(0, 0, 100, 20)).contains(QPointF(50, 10)));
    EXPECT_FALSE(Painting::capsule(QRectF(0, 0, 100, 20)).contains(QPointF(1, 1)));  // rounded end
    EXPECT_TRUE(Painting::roundedRect(QRectF(0, 0, 100, 20), 2).contains(QPointF(1.5, 1.5)));
    EXPECT_NEAR(Painting::withOpacity(QColor(10, 20, 30, 200), 0.5).alphaF(), 100 / 255.0, 0.01);
    EXPECT_EQ(Painting::withOpacity(Qt::red, 2).alpha(), 255);
}

namespace {

// A ring sector as a polygon: an outer arc out, an inner arc back, `segments` edges each.
QPainterPath arcPolygon(double from, double to, double inner, double outer, int segments) {
    QPainterPath path;
    const auto at = [](double angle, double radius) {
        return QPointF(100 + radius * std::sin(angle), 100 - radius * std::cos(angle));
    };
    path.moveTo(at(from, outer));
    for (int k = 1; k <= segments; ++k)
        path.lineTo(at(from + (to - from) * k / segments, outer));
    for (int k = 0; k <= segments; ++k)
        path.lineTo(at(to - (to - from) * k / segments, inner));
    path.closeSubpath();
    return path;
}

QPen outlinePen(double width, Qt::PenJoinStyle join) {
    QPen pen(QColor(20, 30, 40, 230), width);
    pen.setJoinStyle(join);
    pen.setMiterLimit(10);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

}  // namespace

TEST(Painting, StrokeAreaCoversWhatTheStrokerCovers) {
    QPainterPath square;
    square.addRect(QRectF(30.3, 40.7, 80, 50));
    QPainterPath notch;  // concave corners, both turns
    notch.addPolygon(QPolygonF({{20, 20}, {150, 20}, {150, 150}, {90, 150}, {90, 70}, {40, 70}, {20, 20}}));
    notch.closeSubpath();
    QPainterPath open;
    open.moveTo(20, 20);
    open.lineTo(150, 40);
    open.lineTo(60, 150);
    struct Case {
        const char* name;
        QPainterPath shape;
        QPen pen;
    };
    const std::vector<Case> cases = {
        {"arc mitred", arcPolygon(0.01, 3.1, 48, 92, 120), outlinePen(2, Qt::MiterJoin)},
        {"arc bevelled", arcPolygon(0.01, 3.1, 48, 92, 120), outlinePen(4.5, Qt::BevelJoin)},
        {"arc, fraction of a pixel", arcPolygon(2.0, 5.5, 48, 92, 200), outlinePen(1.37, Qt::MiterJoin)},
        // Narrower than the pen: the moved outlines would cross, the stroker takes over.
        {"sliver", arcPolygon(1.0, 1.02, 48, 92, 2), outlinePen(4.5, Qt::BevelJoin)},
        {"square", square, outlinePen(3, Qt::MiterJoin)},
        {"notch", notch, outlinePen(5, Qt::BevelJoin)},
        {"open", open, outlinePen(3, Qt::MiterJoin)},
        {"dashed", square, Painting::dashedPen(Qt::black, 2, {5, 3})},
        {"round joins", notch, outlinePen(4, Qt::RoundJoin)},
    };
    for (const Case& c : cases) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
            const QImage stroked = drawn(ratio, [&](QPainter& painter) {
                painter.fillPath(QPainterPathStroker(c.pen).createStroke(c.shape), Qt::black);
            });
            const QImage filled =
                drawn(ratio, [&](QPainter& painter) { painter.fillPath(Painting::strokeArea(c.shape, c.pen), Qt::black); });
            // The stroker's outline loops over itself on the inside of every joint, where the
            // rasterizer counts a pixel's coverage twice: such pixels come out a little darker
            // than the band's. Anything else (a side moved the wrong way, a missing corner) shows
            // as whole runs of pixels.
            const AlphaDifference difference = alphaDifference(stroked, filled);
            EXPECT_GT(difference.total, 0);
            EXPECT_LE(difference.largest, 64);
            EXPECT_LE(difference.summed, 0.01 * difference.total);
        }
    }
    // The band is two plain outlines, not the stroker's overlapping one.
    const QPainterPath band =
        Painting::strokeArea(arcPolygon(0.01, 3.1, 48, 92, 120), outlinePen(2, Qt::MiterJoin));
    EXPECT_EQ(band.fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(band.toSubpathPolygons().size(), 2);
}

// Rectangles, rounded rectangles and ellipses get their inside band from their inset; any other
// shape from the stroker.
TEST(Painting, InsideBandOfSimpleShapesCoversWhatTheGeneralBandCovers) {
    QPainterPath rect;
    rect.addRect(QRectF(20.3, 30.6, 120, 70.5));
    QPainterPath narrow;
    narrow.addRect(QRectF(20, 20, 3, 100));
    QPainterPath diamond;  // five elements like a rectangle, but turned
    diamond.addPolygon(QPolygonF({{100, 20}, {180, 100}, {100, 180}, {20, 100}, {100, 20}}));
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({{20, 20}, {180, 40}, {60, 170}, {20, 20}}));
    struct Case {
        const char* name;
        QPainterPath shape;
        double width;
        bool simple;
    };
    const std::vector<Case> cases = {
        {"rectangle", rect, 1, true},
        {"rectangle, wide border", rect, 6.5, true},
        {"rectangle narrower than the border", narrow, 2, true},
        {"rounded", Painting::roundedRect(QRectF(10.5, 20.25, 150, 90), 12), 1, true},
        {"rounded, corners sharp inside", Painting::roundedRect(QRectF(10, 20, 150, 90), 3), 5, true},
        {"capsule", Painting::capsule(QRectF(15.5, 60, 170, 28)), 2, true},
        {"circle", Painting::circle(QPointF(100, 100), 80.3), 1, true},
        {"circle, thick", Painting::circle(QPointF(100, 100), 40), 16, true},
        {"ellipse", Painting::ellipse(QRectF(10, 30, 180, 150)), 2, true},
        {"diamond", diamond, 3, false},
        {"triangle", triangle, 2, false},
    };
    for (const Case& c : cases) {
        for (double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
            const QImage general = drawn(ratio, [&](QPainter& painter) {
                QPainterPathStroker stroker;
                stroker.setWidth(2 * c.width);
                stroker.setJoinStyle(Qt::MiterJoin);
                painter.fillPath(stroker.createStroke(c.shape).intersected(c.shape), Qt::black);
            });
            const QImage fast =
                drawn(ratio, [&](QPainter& painter) { Painting::strokeInside(painter, c.shape, c.width, Qt::black); });
            const AlphaDifference difference = alphaDifference(general, fast);
            EXPECT_GT(difference.total, 0);
            if (!c.simple) {
                EXPECT_EQ(difference.largest, 0);
                continue;
            }
            // The general band is cut out of flattened curves and counts a pixel twice at some
            // corners, so edge pixels differ by up to half a pixel's coverage; a band moved or
            // sized wrongly by half a pixel would differ along its whole length.
            EXPECT_LE(difference.largest, 128);
            EXPECT_LE(difference.summed, (ratio > 1 ? 0.08 : 0.16) * difference.total);
        }
    }
}
