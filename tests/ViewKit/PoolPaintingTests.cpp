#include <gtest/gtest.h>

#include "ViewKit/Painting.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/SymbolCatalog.h"

#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPathStroker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace {

QImage symbols(double ratio) {
    QImage image(int(120 * ratio), int(40 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolCatalog::paint(painter, QRectF(4, 4, 22, 22), QStringLiteral("arrow.right"), Qt::darkGreen, QFont::Bold);
    SymbolCatalog::paint(painter, QRectF(40, 4, 11, 11), QStringLiteral("chevron.right"), Qt::blue);
    // Drawn twice: the second comes from the cache.
    SymbolCatalog::paint(painter, QRectF(70, 4, 22, 22), QStringLiteral("arrow.right"), Qt::darkGreen,
                         QFont::Bold);
    return image;
}

}  // namespace

TEST(PoolPainting, PaintsOnAPoolThreadAndReturnsWhenDone) {
    const QThread* where = nullptr;
    bool done = false;
    PoolPainting::paintAndWait([&] {
        where = QThread::currentThread();
        QThread::msleep(20);
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_NE(where, QThread::currentThread());
    EXPECT_TRUE(QThreadPool::globalInstance()->contains(where));

    // Called from a pool thread it paints right there (never waits on its own pool).
    const QThread* inner = nullptr;
    const QThread* outer = nullptr;
    PoolPainting::paintAndWait([&] {
        outer = QThread::currentThread();
        PoolPainting::paintAndWait([&] { inner = QThread::currentThread(); });
    });
    EXPECT_EQ(inner, outer);
}

TEST(PoolPainting, SymbolsDrawnOnAPoolThreadLookAsOnTheGuiThread) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage gui = symbols(ratio);
        QImage pooled;
        PoolPainting::paintAndWait([&] { pooled = symbols(ratio); });
        EXPECT_EQ(gui, pooled);
    }
}

namespace {

// Shapes across the whole picture: a gradient fill, wide strokes and a dashed outline.
void paintScene(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 90);
    gradient.setColorAt(0, QColor(200, 120, 40));
    gradient.setColorAt(1, QColor(40, 90, 200));
    painter.fillPath(Painting::ellipse(QRectF(5.3, 3.7, 70.2, 80.4)), gradient);
    painter.setPen(QPen(QColor(20, 20, 20, 160), 2.5));
    painter.drawLine(QPointF(2, 88), QPointF(77, 1.5));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(12.5, 10.25, 50, 64.5), 9, 9);
    painter.fillPath(QPainterPathStroker(Painting::dashedPen(Qt::darkGreen, 2.2, {5, 3})).createStroke(outline),
                     Qt::darkGreen);
}

int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

}  // namespace

TEST(PoolPainting, StripsComeOutAsOnePicture) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize pixels(int(80 * ratio), int(90 * ratio));
        QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            paintScene(painter);
        }
        QMutex mutex;
        std::vector<QRectF> strips;
        // Uneven strips, one of them empty, cutting through every shape.
        auto picture = PoolPainting::StripPicture::start(
            pixels, ratio, {int(13 * ratio), int(13 * ratio), int(41 * ratio), int(70 * ratio), pixels.height()},
            [&](QPainter& painter, const QRectF& strip) {
                {
                    const QMutexLocker lock(&mutex);
                    strips.push_back(strip);
                }
                paintScene(painter);
            });
        const QImage& pooled = picture->wait();
        EXPECT_EQ(pooled.devicePixelRatio(), ratio);
        EXPECT_LE(largestDifference(whole, pooled), 2);
        EXPECT_EQ(strips.size(), 4u);  // the empty strip is not drawn
        for (const QRectF& strip : strips)
            EXPECT_EQ(strip.width(), 80);
    }
}

TEST(PoolPainting, StripsShareTheDrawingWorkEvenly) {
    using PoolPainting::StripPicture;
    // Nothing to weigh: equal heights.
    EXPECT_EQ(StripPicture::balancedRowEnds(100, 4, {}, {}), (std::vector<int>{25, 50, 75, 100}));
    // All the work in the top ten rows: the strips there are thin, the last takes the rest.
    const std::vector<int> top = StripPicture::balancedRowEnds(100, 2, {{0, 10}}, {50});
    EXPECT_EQ(top, (std::vector<int>{5, 100}));
    // Two shapes of equal work at either end: one strip each.
    EXPECT_EQ(StripPicture::balancedRowEnds(100, 2, {{0, 20}, {80, 100}}, {10, 10}), (std::vector<int>{20, 100}));
    // Rows outside the picture are clamped; more strips than rows still end at the height.
    const std::vector<int> few = StripPicture::balancedRowEnds(3, 8, {{-5, 50}}, {1});
    ASSERT_FALSE(few.empty());
    EXPECT_EQ(few.back(), 3);
    EXPECT_TRUE(std::is_sorted(few.begin(), few.end()));
    EXPECT_GE(StripPicture::usefulStrips(), 1);
}
