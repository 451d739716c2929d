#include <gtest/gtest.h>

#include "Map/OrbitMap/OrbitGeometry.h"
#include "Map/OrbitMap/OrbitRingRaster.h"
#include "ViewKit/PictureDifference.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using OrbitRingRaster::Slice;

Slice slice(double start, double end, QColor fill, double width = 1, double opacity = 1) {
    const QColor ink = fill.darker(260);
    QColor outline = ink;
    outline.setAlphaF(width > 1 ? 1.0f : 0.28f);
    QColor band(250, 250, 255);
    band.setAlphaF(0.28f);
    return {start, end, opacity, fill, ink, band, QPen(outline, width)};
}

// The slices drawn one after another with the painter, as the ring draws a moving slice.
QImage painted(const std::vector<Slice>& slices, double d, double ratio) {
    const int side = static_cast<int>(std::ceil(d * ratio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Slice& s : slices)
        OrbitRingRaster::paint(painter, s, OrbitSector{s.start, s.end}.path(QRectF(0, 0, d, d)), d);
    return image;
}

// `picture` over an opaque backdrop, as the card shows it: where a pixel is nearly clear, its
// colour alone says little.
QImage onBackdrop(const QImage& picture) {
    QImage image(picture.size(), QImage::Format_RGB32);
    image.fill(QColor(246, 244, 250));
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), picture);
    return image;
}

// How many pixels differ by more than `levels` in any channel.
int pixelsApart(const QImage& a, const QImage& b, int levels) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > levels)
                ++count;
        }
    }
    return count;
}

}  // namespace

TEST(OrbitRingRaster, TheRasterizedRingLooksAsThePainterDrawsIt) {
    const double d = 301.5;
    const double circumference = 2 * std::numbers::pi * OrbitGeometry::ringRadius(QRectF(0, 0, d, d));
    const auto points = [circumference](double length) { return length / circumference; };
    // A slice over half the turn from twelve o'clock with a thick outline, a dimmed one, one with
    // an emphasised outline, then thinner slices down to slivers of a point and a half, the last
    // reaching round to twelve.
    std::vector<Slice> ring{slice(0, 0.55, QColor(200, 220, 240), 3), slice(0.55, 0.7, QColor(240, 200, 200), 1, 0.24),
                            slice(0.7, 0.8, QColor(250, 235, 200), 2.2)};
    for (double at = 0.8, length = 24; at < 1; length = std::max(1.5, length * 0.7)) {
        const double span = std::min(1 - at, points(length));
        ring.push_back(slice(at, at + span, ring.size() % 2 ? QColor(210, 240, 210) : QColor(230, 215, 250)));
        at += span;
    }
    // A slice narrower than its outline is stroked by the painter as an outline that overlaps
    // itself, which covers a pixel's share of it a little more or less than the geometry does;
    // hundreds of them side by side are held to their shapes and colours only.
    std::vector<Slice> crowded{slice(0, 0.8, QColor(200, 220, 240))};
    for (double at = 0.8; at < 1; at += points(0.4))
        crowded.push_back(slice(at, std::min(1.0, at + points(0.4)), QColor(230, 215, 250)));
    const struct {
        const char* name;
        std::vector<Slice> slices;
        int levels;
    } cases[] = {
        {"whole turn", {slice(0, 1, QColor(200, 220, 240))}, 8},
        {"thin and thick", ring, 24},
        {"crowded", crowded, 40},
    };
    for (const auto& c : cases) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
            ASSERT_TRUE(OrbitRingRaster::rasterizes(c.slices));
            const QImage drawn = OrbitRingRaster::start(c.slices, d, ratio)();
            EXPECT_EQ(drawn.devicePixelRatio(), ratio);
            const QImage raster = onBackdrop(drawn);
            const QImage reference = onBackdrop(painted(c.slices, d, ratio));
            ASSERT_EQ(raster.size(), reference.size());
            // Edges antialiased alike but for rounding, and the tips of thick outlines' mitres.
            EXPECT_LE(pixelsApart(raster, reference, c.levels), raster.width() * raster.height() / 1000);
        }
    }
}

TEST(OrbitRingRaster, DashesAndSpansOutOfOrderAreLeftToThePainter) {
    std::vector<Slice> slices{slice(0, 0.5, Qt::red), slice(0.5, 1, Qt::blue)};
    EXPECT_TRUE(OrbitRingRaster::rasterizes(slices));
    slices[1].outline.setStyle(Qt::DashLine);
    EXPECT_FALSE(OrbitRingRaster::rasterizes(slices));
    EXPECT_FALSE(OrbitRingRaster::rasterizes({slice(0.5, 1, Qt::red), slice(0, 0.5, Qt::blue)}));
}

TEST(OrbitRingRaster, APartOfTheRingIsThatPartOfTheWholeAndWindowsKeepTheRest) {
    const double d = 240;
    const double ratio = 2;
    std::vector<Slice> slices;
    for (int i = 0; i < 40; ++i)
        slices.push_back(slice(i / 40.0, (i + 1) / 40.0, i % 2 ? QColor(210, 240, 210) : QColor(230, 215, 250)));
    const QImage whole = OrbitRingRaster::start(slices, d, ratio)();
    // A part off the device grid's origin, in the square's coordinates.
    const QRect part(37, 51, 200, 150);
    const QImage piece = OrbitRingRaster::start(slices, d, ratio, part.size(), QPointF(part.topLeft()) / ratio, {},
                                                {}, {})();
    EXPECT_LE(largestDifference(piece, whole.copy(part)), 1);

    // Drawn only where slices 33 to 35 lie, over a backdrop; elsewhere a marker colour.
    QImage backdrop(part.size(), QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(QColor(20, 30, 40));
    QImage marker(part.size(), QImage::Format_ARGB32_Premultiplied);
    marker.fill(QColor(255, 0, 255));
    const QImage windowed = OrbitRingRaster::start(slices, d, ratio, part.size(), QPointF(part.topLeft()) / ratio,
                                                   {backdrop, {}}, {{33 / 40.0, 36 / 40.0}}, {marker, {}})();
    QImage expected = backdrop;
    {
        QImage devicePixels = piece;
        devicePixels.setDevicePixelRatio(1);
        QPainter painter(&expected);
        painter.drawImage(QPoint(0, 0), devicePixels);
    }
    const QPointF centre(d / 2 * ratio - part.left(), d / 2 * ratio - part.top());
    int inside = 0, outside = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const QPointF at = QPointF(x + 0.5, y + 0.5) - centre;
            double turn = std::atan2(at.x(), -at.y()) / (2 * std::numbers::pi);
            if (turn < 0) turn += 1;
            // Within the slices' band; beyond it, the picture is taken as it was elsewhere too.
            const double radius = std::hypot(at.x(), at.y()) / ratio;
            const bool band = radius > 0.52 * (d / 2 - 8) + 2 && radius < d / 2 - 8 - 2;
            if (band && turn > 33.2 / 40 && turn < 35.8 / 40) {
                ++inside;
                const QRgb a = windowed.pixel(x, y), b = expected.pixel(x, y);
                ASSERT_LE(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))}),
                          1)
                    << x << "," << y;
            } else if (turn < 32.5 / 40 || turn > 36.5 / 40) {
                ++outside;
                ASSERT_EQ(windowed.pixel(x, y), marker.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 1000);
}

// Where slices have moved out of the picture, the rest drawn within their spans is the rest
// drawn whole, pixel for pixel: the neighbours' edges and outlines as well as the backdrop left
// bare between them (half the turn, and places either side of twelve o'clock).
TEST(OrbitRingRaster, AWindowOverMovedSlicesShowsTheRestAsDrawnWhole) {
    const double d = 240;
    const double ratio = 2;
    const int side = static_cast<int>(std::ceil(d * ratio));
    QImage backdrop(side, side, QImage::Format_ARGB32_Premultiplied);
    backdrop.fill(QColor(20, 30, 40, 200));
    QImage marker(side, side, QImage::Format_ARGB32_Premultiplied);
    marker.fill(QColor(255, 0, 255));
    struct Case {
        std::vector<std::pair<int, int>> moved;  // runs of slices out of the picture, [first, last)
    };
    for (const Case& c : {Case{{{10, 30}}}, Case{{{0, 4}, {36, 40}}}, Case{{{7, 8}}}}) {
        std::vector<Slice> rest;
        std::vector<OrbitRingRaster::Span> spans;
        for (const auto& [first, last] : c.moved)
            spans.push_back({first / 40.0, last / 40.0});
        for (int i = 0; i < 40; ++i) {
            const bool moved = std::any_of(c.moved.begin(), c.moved.end(),
                                           [i](const auto& run) { return i >= run.first && i < run.second; });
            if (!moved)
                rest.push_back(slice(i / 40.0, (i + 1) / 40.0, i % 2 ? QColor(210, 240, 210) : QColor(230, 215, 250),
                                     i % 5 ? 1 : 3));
        }
        const QImage whole =
            OrbitRingRaster::start(rest, d, ratio, QSize(side, side), {}, {backdrop, {}}, {}, {})();
        const QImage windowed =
            OrbitRingRaster::start(rest, d, ratio, QSize(side, side), {}, {backdrop, {}}, spans, {marker, {}})();
        int compared = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                if (windowed.pixel(x, y) == marker.pixel(x, y)) continue;
                ++compared;
                ASSERT_EQ(windowed.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
            }
        }
        EXPECT_GT(compared, 2000);
    }
}
