#include <gtest/gtest.h>

#include "ViewKit/Theme.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/BrandPimmo.h"
#include "ViewKit/MenuBarPimmoIcon.h"
#include "ViewKit/PimmoArtwork.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/ScanningPimmo.h"
#include "ViewTestEnvironment.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>

namespace {

// How many pixels of `image` are close to `colour` (opaque ones only).
int pixelsNear(const QImage& image, const QColor& colour) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = QColor::fromRgba(argb.pixel(x, y));
            if (pixel.alpha() > 250 && std::abs(pixel.red() - colour.red()) < 4 &&
                std::abs(pixel.green() - colour.green()) < 4 && std::abs(pixel.blue() - colour.blue()) < 4)
                ++count;
        }
    }
    return count;
}

QImage paintedArtwork(const PimmoArtwork& artwork, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    artwork.paint(painter, QRectF(0, 0, side, side));
    return image;
}

}  // namespace

TEST(PimmoMascot, ArtworkIsBundledAndTheSymbolStandsInWhenItIsMissing) {
    const PimmoArtwork& shared = PimmoArtwork::shared();
    EXPECT_TRUE(shared.isAvailable());
    EXPECT_EQ(&PimmoArtwork::shared(), &shared);  // read once, one for the process

    const QColor accent = Theme::accent().resolved();
    const PimmoArtwork missing = PimmoArtwork::load(QStringLiteral("/nonexistent/LavenderOrbitPimmo.svg"));
    EXPECT_FALSE(missing.isAvailable());
    // The fallback symbol, a filled accent disc, covers much of the square.
    EXPECT_GT(pixelsNear(paintedArtwork(missing, 64), accent), 64 * 64 / 3);
    EXPECT_LT(pixelsNear(paintedArtwork(shared, 64), accent), 64 * 64 / 10);
    // A picture fitted into a wide frame stays square and centred.
    QImage wide(100, 40, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    {
        QPainter painter(&wide);
        missing.paint(painter, QRectF(0, 0, 100, 40));
    }
    EXPECT_EQ(QColor::fromRgba(wide.pixel(5, 20)).alpha(), 0);
    EXPECT_EQ(QColor::fromRgba(wide.pixel(95, 20)).alpha(), 0);
    EXPECT_GT(QColor::fromRgba(wide.pixel(50, 6)).alpha(), 250);  // the disc, above the hexagons

    PimmoMascot mascot(24, missing);
    EXPECT_EQ(mascot.sizeHint(), QSize(24, 24));
}

TEST(MenuBarPimmoIcon, OneTemplateImageForTheProcess) {
    const QIcon& first = MenuBarPimmoIcon::image();
    EXPECT_EQ(&MenuBarPimmoIcon::image(), &first);
    EXPECT_TRUE(first.isMask());
    const QImage drawn = first.pixmap(QSize(20, 20), 2.0).toImage();
    EXPECT_EQ(drawn.size(), QSize(40, 40));
    EXPECT_GT(pixelsNear(drawn, Qt::black), 40);
    // Arcs leave the gaps of the drawing: the 5-degree one at the right, the 15-degree ones
    // upper left and below; the ring is drawn at the left.
    const QColor left = QColor::fromRgba(drawn.pixel(6, 20));
    EXPECT_GT(left.alpha(), 200);
}

TEST(ScanningPimmo, FrameIsFourteenPointsLargerThanTheMascot) {
    ViewTestEnvironment environment;
    ScanningPimmo view(30, environment.view());
    EXPECT_EQ(view.frameSide(), 44);
    view.resize(view.sizeHint());
    EXPECT_EQ(view.frameRect().size(), QSizeF(44, 44));
    EXPECT_TRUE(QRectF(view.rect()).contains(view.frameRect().adjusted(-3, -3, 3, 3)));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Scan in progress"));
}

TEST(AnimationTicker, IdleWithNothingAnimatingAndOnlyWhileShown) {
    AnimationTicker& ticker = AnimationTicker::shared();
    ViewTestEnvironment environment;
    ManualTimeline& timeline = environment.timeline;
    QWidget window;
    auto* brand = new BrandPimmo(0, environment.view(), &window);
    brand->resize(brand->sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(ticker.isRunning());  // an idle window takes no frames

    brand->pointerAt(brand->mascotSquare().topLeft() + QPointF(2, 2));
    EXPECT_TRUE(brand->isTicking());
    EXPECT_TRUE(ticker.isRunning());
    timeline.advance(5);  // the hover has settled: the next frame lets go
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ticker.isRunning(); }, 2000));

    // A pulse on a hidden window asks for no frames; showing it again does.
    brand->setSelectedSafeCount(1);
    timeline.advance(0);
    window.hide();
    EXPECT_FALSE(ticker.isRunning());
    window.show();
    EXPECT_TRUE(ticker.isRunning());
    timeline.advance(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ticker.isRunning(); }, 2000));
}

TEST(AnimationTicker, ReduceMotionStopsTheOrbit) {
    AnimationTicker& ticker = AnimationTicker::shared();
    ViewTestEnvironment environment;
    MotionPreferences& motion = environment.motion;
    QWidget window;
    auto* scanning = new ScanningPimmo(30, environment.view(), &window);
    window.show();
    EXPECT_TRUE(scanning->state().isOrbiting());
    EXPECT_TRUE(ticker.isRunning());  // the orbit turns for as long as it is shown

    window.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(ticker.isRunning());
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(ticker.isRunning());

    motion.setAppSetting(true);
    EXPECT_FALSE(scanning->state().isOrbiting());
    EXPECT_EQ(scanning->state().rotationDegrees(), 0);
    EXPECT_FALSE(ticker.isRunning());

    motion.setAppSetting(false);
    EXPECT_TRUE(ticker.isRunning());
    delete scanning;
    EXPECT_FALSE(ticker.isRunning());
}
