/*
 * Compares two ways of drawing a tile that leans in perspective: through the painter, and by
 * LeaningTile's own raster. Both draw the same look over the same backdrop, and the pictures are
 * compared pixel by pixel, more strictly inside the tile than along its edges. Further tests pin
 * down which painters the raster accepts, that it keeps to a clip made of rectangles, and that an
 * overlay laid in the same pass equals one drawn afterwards. rasterizes() and laysOver() are the
 * conditions for calling rasterize() directly, while draw() takes painters of either kind.
 */
#include <gtest/gtest.h>

#include "Map/Treemap/LeaningTile.h"
#include "ViewKit/PictureDifference.h"

#include <QImage>
#include <QPainter>

#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <cstdlib>

namespace {

// A tile leaning as under the pointer near its top-left corner, over a backdrop with a
// gradient of its own, so that what the tile lets through shows.
LeaningTile::Look leaningTile() {
    LeaningTile::Look look;
    // The fractions keep the sides off the pixel grid at 1x, so antialiasing comes into play. The
    // tile ends 19.5 points short of the backdrop's right edge and 15.75 short of its bottom,
    // which leaves room for the lean.
    look.rect = QRectF(20.5, 14.25, 340, 210);
    look.cornerRadius = 9;
    const QPointF centre = look.rect.center();
    // QTransform applies the last call first: a point is taken relative to the centre, turned,
    // then put back. The tile so turns about its centre (190.5, 119.25), which stays in place, and
    // the turns about the x and y axes bring in the perspective.
    look.lean.translate(centre.x(), centre.y());
    look.lean.rotate(1.8, Qt::XAxis);
    look.lean.rotate(-2.4, Qt::YAxis);
    look.lean.translate(-centre.x(), -centre.y());
    // The category's fill from 0.82 to 0.62, under the hover's white wash.
    look.from = QColor::fromRgbF(0.62f, 0.74f, 0.93f, 0.86f);
    look.to = QColor::fromRgbF(0.58f, 0.71f, 0.92f, 0.69f);
    look.glows = true;
    look.glow = {QPointF(100, 60), 0.68 * 340, 0.27, 0.07};
    look.hasEdges = true;
    look.inner = {1, 1, QColor::fromRgbF(1, 1, 1, 0.34f)};
    look.outer = {0, 1, QColor::fromRgbF(0.2f, 0.3f, 0.5f, 0.35f)};
    return look;
}

QImage backdrop(double ratio) {
    QImage image(QSize(380, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before a painter opens, so that drawing goes in points and the same coordinates serve at
    // 1x and at 2x.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 380, 0);
    gradient.setColorAt(0, QColor(246, 244, 250));
    gradient.setColorAt(1, QColor(40, 44, 52));
    painter.fillRect(QRectF(0, 0, 380, 240), gradient);
    return image;
}

enum class Way { painter, raster };

// Calls paint() or rasterize() by name rather than draw(), so that each way is tested whatever
// draw() would choose. The opacity is set on the painter, and both ways have to take it from
// there.
QImage drawn(const LeaningTile::Look& look, double ratio, Way way, double opacity = 1) {
    QImage image = backdrop(ratio);
    QPainter painter(&image);
    // Without this hint rasterizes() turns the painter down.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    if (way == Way::raster) {
        EXPECT_TRUE(LeaningTile::rasterizes(painter));
        LeaningTile::rasterize(painter, look);
    } else {
        LeaningTile::paint(painter, look, {}, ratio);
    }
    return image;
}

// How many pixels differ by more than `levels` in any channel, within `mask` when given.
int pixelsApart(const QImage& a, const QImage& b, int levels, const QImage& mask = {}) {
    // Walks over the size of `a`, so `b` and the mask have to be at least as large.
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!mask.isNull() && qAlpha(mask.pixel(x, y)) == 0) continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The largest of the four channel differences decides, and it has to exceed the limit:
            // with 2 levels, a difference of 2 passes and one of 3 counts. With 0 the pictures
            // have to be identical.
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))}) > levels)
                ++count;
        }
    }
    return count;
}

// The pixels lying a few points inside the leaning outline, clear of its edges.
QImage within(const LeaningTile::Look& look, double ratio, double inset) {
    QImage mask(QSize(380, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    // The rectangle shrinks evenly and keeps the same lean about the same centre, so the mask
    // follows the tile into perspective.
    LeaningTile::Look inner = look;
    inner.rect = look.rect.adjusted(inset, inset, -inset, -inset);
    // The radius shrinks with the rectangle (9 - 4 = 5), which keeps the corners' arcs concentric.
    // The inset has to stay below the radius.
    inner.cornerRadius = look.cornerRadius - inset;
    painter.fillPath(LeaningTile::outline(inner), Qt::black);
    return mask;
}

}  // namespace

TEST(LeaningTile, TheRasterLooksAsThePainterDrawsIt) {
    const LeaningTile::Look look = leaningTile();
    const struct {
        double ratio;
        double opacity;
        bool glows;
    } cases[] = {{1, 1, true}, {2, 1, true}, {2, 0.6, true}, {1, 0.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << "x, opacity " << c.opacity << (c.glows ? ", glowing" : ""));
        LeaningTile::Look tile = look;
        tile.glows = c.glows;
        const QImage painted = drawn(tile, c.ratio, Way::painter, c.opacity);
        const QImage raster = drawn(tile, c.ratio, Way::raster, c.opacity);
        // The body with its washes and the glow, to rounding (each way rounds the backdrop's
        // gradient, the body's and the glow's).
        EXPECT_EQ(pixelsApart(painted, raster, 3, within(tile, c.ratio, 4)), 0);
        // The outline and the edges, antialiased a little apart on some of their pixels: the
        // painter maps its hairlines' paths into perspective a piece at a time.
        const double outline = 2 * (tile.rect.width() + tile.rect.height()) * c.ratio;
        // The outline's length in pixels sets the allowance: 2 * (340 + 210) is 1100 at 1x, so up
        // to 550 pixels may be more than 2 levels apart, and up to 1100 at 2x.
        EXPECT_LE(pixelsApart(painted, raster, 2), outline / 2);
        // However many edge pixels differ a little, none may differ a lot, as they could where an
        // edge was missing.
        EXPECT_EQ(pixelsApart(painted, raster, 32), 0);
    }
}

TEST(LeaningTile, ThePainterDrawsWhatTheRasterCannotAndTheRasterKeepsToAClipOfRectangles) {
    const LeaningTile::Look look = leaningTile();
    // The first case is the plain one; the others each change one thing about the painter or its
    // picture. The last field is the answer expected from rasterizes().
    const struct {
        const char* name;
        QImage::Format format;
        std::function<void(QPainter&)> set;
        bool rasterizes;
    } cases[] = {
        {"over a picture", QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, true},
        {"over an opaque picture", QImage::Format_RGB32, [](QPainter&) {}, true},
        {"within rectangles", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setClipRegion(QRegion(40, 30, 100, 60) + QRegion(200, 100, 90, 120)); }, true},
        {"within a round shape", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) {
             QPainterPath round;
             round.addEllipse(QRectF(40, 30, 200, 150));
             p.setClipPath(round);
         },
         false},
        {"not premultiplied", QImage::Format_ARGB32, [](QPainter&) {}, false},
        {"turned", QImage::Format_ARGB32_Premultiplied, [](QPainter& p) { p.rotate(3); }, false},
        {"adding", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }, false},
        {"aliased", QImage::Format_ARGB32_Premultiplied,
         [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing, false); }, false},
    };
    for (const double ratio : {1.0, 2.0}) {
        // The unclipped reference comes from the raster too, so a difference from it points to the
        // clip rather than to the way of drawing.
        const QImage whole = drawn(look, ratio, Way::raster);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio << "x");
            QImage image = backdrop(ratio).convertToFormat(c.format);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            c.set(painter);
            EXPECT_EQ(LeaningTile::rasterizes(painter), c.rasterizes);
            LeaningTile::draw(painter, look, {}, ratio);
            // Read before end(), while the painter still has its state. Without clipping the
            // region is left empty.
            const QRegion clip = painter.hasClipping() ? painter.clipRegion() : QRegion();
            painter.end();
            // The raster turns this format down, so a picture that differs from the backdrop by
            // more than 8 levels in over 1000 pixels shows that draw() went another way.
            if (c.format == QImage::Format_ARGB32) {
                // Drawn all the same.
                EXPECT_GT(pixelsApart(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), backdrop(ratio), 8), 1000);
                continue;
            }
            // The pixel check is for the clip of rectangles: the other accepted cases have no
            // clip, and the round one is not rasterized.
            if (!c.rasterizes || clip.isEmpty()) continue;
            // Within the rectangles as drawn whole, and the backdrop elsewhere.
            const QImage before = backdrop(ratio);
            int wrong = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // The clip is in points and the walk in pixels: at 2x, pixels 80 and 81 both
                    // come to point 40, the first column of the left rectangle.
                    const bool inside = clip.contains(QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)));
                    // Inside, 2 levels of rounding are let through; outside, a pixel has to equal
                    // the backdrop exactly, so nothing may spill over the clip's edge.
                    if (inside ? pixelsApart(image.copy(x, y, 1, 1), whole.copy(x, y, 1, 1), 2) > 0
                               : image.pixel(x, y) != before.pixel(x, y))
                        ++wrong;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(LeaningTile, AnOverlayLaidWithTheTileIsThePictureDrawnOverItAfterwards) {
    // Translucent tiles inside the leaning one (of a nested picture), clear between them, and
    // an opaque one: the overlay goes over the tile's body, its edges and the backdrop alike.
    const auto nested = [](double ratio) {
        QImage picture(QSize(380, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient body(0, 40, 0, 200);
        body.setColorAt(0, QColor::fromRgbF(0.9f, 0.5f, 0.2f, 0.82f));
        body.setColorAt(1, QColor::fromRgbF(0.9f, 0.5f, 0.2f, 1));
        QPainterPath tile;
        tile.addRoundedRect(QRectF(30, 40, 150, 170), 6, 6);
        painter.fillPath(tile, body);
        painter.fillRect(QRectF(200, 50, 60, 60), QColor(20, 120, 60));
        // This band runs from 5 to 21 down and from 10 to 370 across, so it crosses the leaning
        // tile's top edge, near 14, and reaches the bare backdrop at both sides.
        painter.fillRect(QRectF(10, 5, 360, 16), QColor::fromRgbF(0.1f, 0.1f, 0.6f, 0.4f));
        return picture;
    };
    const LeaningTile::Look look = leaningTile();
    // `pixels` is in the picture's own pixels, `clip` and `move` are in points. 760 by 480 is the
    // whole picture at 2x; at 1x the region reaches beyond the picture's 380 by 240.
    const struct {
        const char* name;
        QRegion pixels;
        QRegion clip;
        QPoint move;
    } cases[] = {
        {"all of it", QRegion(0, 0, 760, 480), {}, {}},
        {"but a part, within rectangles", QRegion(0, 0, 760, 480) - QRegion(60, 70, 90, 200),
         QRegion(0, 0, 300, 90) + QRegion(40, 100, 340, 120), {}},
        {"moved by whole points", QRegion(0, 0, 760, 480), {}, QPoint(3, -2)},
    };
    for (const double ratio : {1.0, 2.0}) {
        const QImage picture = nested(ratio);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio << "x");
            // The overlay points to the picture rather than holding it, so the picture has to
            // outlive it.
            const LeaningTile::Overlay overlay{&picture, c.pixels};
            const auto start = [&](QPainter& painter) {
                painter.setRenderHint(QPainter::Antialiasing);
                if (!c.clip.isEmpty()) painter.setClipRegion(c.clip);
                // Whole points are whole pixels at both ratios, (3, -2) at 1x and (6, -4) at 2x,
                // so the overlay's pixels still fall on the device's. The clip is set before this
                // and does not move along.
                painter.translate(c.move);
            };
            // One picture gets the tile and overlay in a single pass, the other the tile first and
            // the overlay on top. The blocks end each painter before the pictures are compared.
            QImage together = backdrop(ratio);
            {
                QPainter painter(&together);
                start(painter);
                ASSERT_TRUE(LeaningTile::rasterizes(painter) && LeaningTile::laysOver(painter, overlay));
                EXPECT_TRUE(LeaningTile::rasterize(painter, look, &overlay));
            }
            QImage after = backdrop(ratio);
            {
                QPainter painter(&after);
                start(painter);
                LeaningTile::rasterize(painter, look);
                // The rectangles of a QRegion do not overlap, so each translucent pixel is blended
                // once; blended twice it would come out denser.
                for (const QRect& rect : c.pixels) {
                    // drawImage() takes its target in points and its source in the picture's
                    // pixels: at 2x, a rectangle at pixel (60, 70) is drawn at (30, 35).
                    const QRectF at(rect.x() / ratio, rect.y() / ratio, rect.width() / ratio, rect.height() / ratio);
                    painter.drawImage(at, picture, QRectF(rect));
                }
            }
            // No rounding is allowed for here: the single pass has to give the same values as the
            // two steps.
            EXPECT_EQ(pixelsApart(together, after, 0), 0);
        }
    }
    // Pixels that are not the device's cannot be laid one to one.
    QImage image = backdrop(2);
    QPainter painter(&image);
    const QImage single = nested(1);
    // A picture made for 1x does not match a device at 2x, where one of its pixels would have to
    // cover four.
    EXPECT_FALSE(LeaningTile::laysOver(painter, {&single, QRegion(0, 0, 10, 10)}));
    const QImage picture = nested(2);
    // A quarter of a point is half a pixel at 2x, so even a picture of the right ratio falls
    // between the device's pixels and is refused.
    painter.translate(0.25, 0);
    EXPECT_FALSE(LeaningTile::laysOver(painter, {&picture, QRegion(0, 0, 10, 10)}));
}
