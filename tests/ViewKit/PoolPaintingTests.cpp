#include <gtest/gtest.h>

#include "ViewKit/Painting.h"
#include "ViewKit/PictureDifference.h"
#include "ViewKit/PoolPainting.h"
#include "ViewKit/SymbolCatalog.h"

#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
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

// Preparing each thread reaches every thread of an idle pool once: a thread done early takes no
// second turn while another is left out. From a pool thread it does nothing.
TEST(PoolPainting, PreparesEachIdleThreadOnce) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    QMutex mutex;
    std::vector<const QThread*> threads;
    const int started = PoolPainting::prepareEachThread([&] {
        const QMutexLocker lock(&mutex);
        threads.push_back(QThread::currentThread());
    });
    pool->waitForDone();
    EXPECT_EQ(started, pool->maxThreadCount());
    ASSERT_EQ(int(threads.size()), started);
    std::sort(threads.begin(), threads.end());
    EXPECT_EQ(std::unique(threads.begin(), threads.end()), threads.end());
    EXPECT_TRUE(std::none_of(threads.begin(), threads.end(), [](const QThread* t) { return t == QThread::currentThread(); }));

    int nested = -1;
    PoolPainting::paintAndWait([&] { nested = PoolPainting::prepareEachThread([] {}); });
    EXPECT_EQ(nested, 0);
}

// Work started ahead is done once: here when no pool thread has begun it, else by the pool thread,
// which finish() off the pool waits for and a pool thread's finish() never does.
TEST(PoolPainting, WorkStartedAheadIsDoneOnceByWhoeverTakesItFirst) {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(std::max(threads, 2));
    std::atomic<int> runs = 0;
    const QThread* where = nullptr;

    // Every pool thread busy: the work has not begun when it is wanted.
    QSemaphore running, hold;
    for (int i = 0; i < pool->maxThreadCount(); ++i) {
        pool->start([&] {
            running.release();
            hold.acquire();
        });
    }
    running.acquire(pool->maxThreadCount());
    auto queued = std::make_shared<PoolPainting::AheadWork>([&] {
        where = QThread::currentThread();
        ++runs;
    });
    PoolPainting::AheadWork::start(queued);
    EXPECT_TRUE(queued->finish());
    EXPECT_EQ(where, QThread::currentThread());
    hold.release(pool->maxThreadCount());
    pool->waitForDone();
    EXPECT_EQ(runs, 1);

    // Begun on a pool thread: another pool thread gets false at once, this thread waits for it.
    runs = 0;
    QSemaphore begun, go;
    auto underWay = std::make_shared<PoolPainting::AheadWork>([&] {
        begun.release();
        go.acquire();
        where = QThread::currentThread();
        ++runs;
    });
    PoolPainting::AheadWork::start(underWay);
    begun.acquire();
    bool onPool = true;
    PoolPainting::paintAndWait([&] { onPool = underWay->finish(); });
    EXPECT_FALSE(onPool);
    go.release();
    EXPECT_TRUE(underWay->finish());
    EXPECT_TRUE(pool->contains(where));
    EXPECT_EQ(runs, 1);
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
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

// Overlapping shapes across the picture: gradient fills, a wide stroke and a dashed outline.
void paintShape(QPainter& painter, int shape) {
    switch (shape) {
        case 0: {
            QLinearGradient gradient(0, 0, 0, 90);
            gradient.setColorAt(0, QColor(200, 120, 40));
            gradient.setColorAt(1, QColor(40, 90, 200));
            painter.fillPath(Painting::ellipse(QRectF(5.3, 3.7, 50.2, 60.4)), gradient);
            break;
        }
        case 1:
            painter.fillPath(Painting::ellipse(QRectF(30.5, 20.25, 45, 60)), QColor(20, 160, 90, 170));
            break;
        case 2:
            painter.setPen(QPen(QColor(20, 20, 20, 160), 2.5));
            painter.drawLine(QPointF(20, 88), QPointF(77, 31.5));
            break;
        default:
            painter.setPen(Painting::dashedPen(Qt::darkGreen, 2.2, {5, 3}));
            painter.drawRoundedRect(QRectF(12.5, 40.25, 40, 44.5), 9, 9);
            break;
    }
}

QRectF shapeBounds(int shape) {
    switch (shape) {
        case 0: return QRectF(5.3, 3.7, 50.2, 60.4);
        case 1: return QRectF(30.5, 20.25, 45, 60);
        case 2: return QRectF(18, 29, 61, 61);
        default: return QRectF(11, 39, 43, 47);
    }
}

}  // namespace

TEST(PoolPainting, LayersInPartsComeOutAsOnePicture) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QSize pixels(int(80 * ratio), int(90 * ratio));
        QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int shape = 0; shape < 4; ++shape)
                paintShape(painter, shape);
        }
        // Parts of one, two and one shapes; their bounds overlap, as neighbouring shapes do.
        const std::vector<int> firsts{0, 1, 3, 4};
        std::vector<QRectF> bounds;
        for (size_t part = 0; part + 1 < firsts.size(); ++part) {
            QRectF united;
            for (int shape = firsts[part]; shape < firsts[part + 1]; ++shape)
                united |= shapeBounds(shape);
            bounds.push_back(united);
        }
        QMutex mutex;
        std::vector<int> parts;
        auto picture = PoolPainting::LayeredPicture::start(pixels, ratio, bounds, [&](QPainter& painter, int part) {
            {
                const QMutexLocker lock(&mutex);
                parts.push_back(part);
            }
            painter.setRenderHint(QPainter::Antialiasing);
            for (int shape = firsts[size_t(part)]; shape < firsts[size_t(part) + 1]; ++shape)
                paintShape(painter, shape);
        });
        const QImage pooled = picture->wait();
        EXPECT_EQ(pooled.devicePixelRatio(), ratio);
        EXPECT_EQ(pooled.size(), pixels);
        EXPECT_LE(largestDifference(whole, pooled), 2);
        std::sort(parts.begin(), parts.end());
        EXPECT_EQ(parts, (std::vector<int>{0, 1, 2}));  // each part drawn once
    }
    // Nothing to draw: a clear picture.
    const QImage empty = PoolPainting::LayeredPicture::start(QSize(4, 3), 1, {}, {})->wait();
    EXPECT_EQ(empty.size(), QSize(4, 3));
    EXPECT_EQ(empty.pixel(1, 1), 0u);
}

TEST(PoolPainting, BandsComeOutAsOnePictureWhereverItStands) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // Tall enough for several bands; the shapes cross their seams.
        const QSize pixels(int(80 * ratio), int(400 * ratio));
        const auto scene = [](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            for (int repeat = 0; repeat < 4; ++repeat) {
                painter.save();
                painter.translate(0, repeat * 95.5);
                for (int shape = 0; shape < 3; ++shape)
                    paintShape(painter, shape);
                // Dashes stroked by the painter start anew at a band's edge; as an outline they
                // hold.
                const QPen dashes = Painting::dashedPen(Qt::darkGreen, 2.2, {5, 3});
                painter.fillPath(Painting::insideStroke(Painting::roundedRect(QRectF(12.5, 40.25, 40, 44.5), 9), dashes),
                                 dashes.brush());
                painter.restore();
            }
        };
        QImage whole(pixels, QImage::Format_ARGB32_Premultiplied);
        whole.setDevicePixelRatio(ratio);
        whole.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            scene(painter);
        }
        QMutex mutex;
        QRectF covered;
        const std::vector<QImage> banded =
            PoolPainting::paintInBands(pixels, ratio, 2, [&](const std::vector<QPainter*>& painters, const QRectF& band) {
                {
                    const QMutexLocker lock(&mutex);
                    covered |= band;
                }
                scene(*painters[0]);  // the second picture stays clear
            });
        ASSERT_EQ(banded.size(), 2u);
        EXPECT_EQ(banded[0].devicePixelRatio(), ratio);
        EXPECT_LE(largestDifference(whole, banded[0]), 2);
        EXPECT_EQ(covered, QRectF(0, 0, 80, 400));
        QImage clear(pixels, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        EXPECT_EQ(largestDifference(clear, banded[1]), 0);

        // Into a kept picture, whose top-left stands 30 by 120 device pixels into the scene, over
        // what it held before.
        std::vector<QImage> part{QImage(QSize(int(40 * ratio), int(200 * ratio)), QImage::Format_ARGB32_Premultiplied)};
        part[0].setDevicePixelRatio(ratio);
        part[0].fill(Qt::red);
        PoolPainting::paintInBands(part, QPoint(30, 120), [&](const std::vector<QPainter*>& painters, const QRectF&) {
            scene(*painters[0]);
        });
        EXPECT_LE(largestDifference(whole.copy(QRect(QPoint(30, 120), part[0].size())), part[0]), 3);  // rounding
    }
}

TEST(PoolPainting, PartsShareTheDrawingWorkEvenly) {
    using PoolPainting::LayeredPicture;
    struct Case {
        std::vector<double> costs;
        int parts;
        std::vector<size_t> ends;
    } cases[] = {
        {{1, 1, 1, 1, 1, 1}, 3, {2, 4, 6}},
        {{9, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, {1, 10}},  // one heavy shape is a part of its own
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 9}, 2, {9, 10}},
        {{0, 0, 0, 0}, 2, {1, 4}},                      // no cost at all: every part gets a shape
        {{5, 5}, 4, {1, 2}},                            // fewer shapes than parts
        {{}, 3, {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LayeredPicture::balancedRuns(c.costs, c.parts), c.ends) << c.costs.size() << " in " << c.parts;
    }
    EXPECT_GE(LayeredPicture::usefulParts(), 1);
}

// Pictures laid over what a frame holds, in bands on the pool (the calling thread taking strips
// of them too, or only waiting), come out as laid over it at once: within a clip of two
// rectangles, over an area of one band and over one of many.
TEST(PoolPainting, PicturesLaidOverInBandsComeOutAsLaidAtOnce) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage picture(int(150 * ratio), int(300 * ratio), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::darkBlue, 3));
            painter.setBrush(QColor(200, 60, 20, 160));
            painter.drawEllipse(QRectF(5.5, 10.25, 130, 270));
        }
        const auto scene = [&](QPainter& painter) {
            painter.drawImage(QPointF(10, 20), picture);
            painter.setOpacity(0.4);
            painter.drawImage(QPointF(60, 4), picture);
            painter.setOpacity(1);
        };
        // The frame's pixels; `device` maps the scene onto them.
        QImage under(int(240 * ratio), int(330 * ratio), QImage::Format_ARGB32_Premultiplied);
        under.fill(QColor(240, 240, 250));
        const QTransform device = QTransform::fromScale(ratio, ratio);
        const QRegion twoRects = QRegion(QRect(0, 0, int(240 * ratio), int(40 * ratio))) +
                                 QRegion(QRect(int(30 * ratio), int(100 * ratio), int(150 * ratio), int(200 * ratio)));
        struct Case {
            const char* name;
            QRect area;
            QRegion clip;
        } cases[] = {
            {"all", under.rect(), QRegion()},
            {"one band", QRect(0, int(50 * ratio), under.width(), 20), QRegion()},
            {"two rectangles", under.rect(), twoRects},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            QImage expected = under.copy();
            {
                QPainter painter(&expected);
                painter.setClipRegion(c.clip.isEmpty() ? QRegion(c.area) : c.clip & c.area);
                painter.setTransform(device);
                scene(painter);
            }
            for (const bool splitFreely : {false, true}) {
                SCOPED_TRACE(splitFreely);
                QImage banded = under.copy();
                PoolPainting::paintOverInBands(
                    banded, c.area, device, c.clip, [&](const std::vector<QPainter*>& painters, const QRectF&) { scene(*painters[0]); },
                    splitFreely);
                EXPECT_EQ(largestDifference(expected, banded), 0);
            }
        }
    }
}
