#include <gtest/gtest.h>

#include "ViewKit/PoolPainting.h"
#include "ViewKit/SymbolCatalog.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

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
