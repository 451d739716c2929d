#include "ViewKit/PoolPainting.h"

#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "Platform/CrashHandler.h"
#include "Platform/DetachedJobs.h"

namespace PoolPainting {

namespace {

// How long the pool's new threads may take to run their first task: moments, unless the system
// refused them, whatever else the machine is busy with.
constexpr int kThreadsRunWithin = 10'000;

}  // namespace

void paintAndWait(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    if (!pool->tryStart([&paint, &done] {
            CrashHandler::prepareThread();
            paint();
            done.release();
        })) {
        paint();
        return;
    }
    done.acquire();
}

int prepareEachThread(const std::function<void()>& prepare) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) return 0;
    // Each task first waits until all have been handed out, so that a thread done early cannot
    // take a second one while another thread takes none. tryStart() never queues a task, so the
    // wait ends as soon as this loop does.
    struct Gate {
        QSemaphore open;
        std::function<void()> prepare;
    };
    auto gate = std::make_shared<Gate>();
    gate->prepare = prepare;
    int started = 0;
    while (started < pool->maxThreadCount() && pool->tryStart([gate] {
               CrashHandler::prepareThread();
               gate->open.acquire();
               gate->prepare();
           }))
        ++started;
    gate->open.release(started);
    return started;
}

bool keepThreadsForGood() {
    if (!DetachedJobs::threadCanStart()) return false;
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) return true;
    pool->setExpiryTimeout(-1);
    // Each thread started takes a task of its own: the pool never starts one again. A thread the
    // system refused never takes it, and the pool does not know.
    const auto ran = std::make_shared<QSemaphore>();
    const int started = prepareEachThread([ran] { ran->release(); });
    return ran->tryAcquire(started, kThreadsRunWithin);
}

namespace {

// Bands of at least this many device rows: a thinner band costs more in the shapes it draws
// again than it saves.
constexpr int kMinimumBandRows = 48;
// Drawing over a target (a frame, its few live shapes over copies of pictures) splits into more
// bands than threads: when fewer threads are free than were hoped for, the last band waits for a
// thread less long.
constexpr int kOverBandsPerThread = 2;
// The calling thread draws the bands it takes in strips of at most this many device rows: the
// raster painter fills a strip's copies and spans inline, where a taller fill would be handed to
// the pool in pieces and waited for (the pool busy with the other bands, or its threads not yet
// scheduled while other processes hold the cores).
constexpr int kInlineRows = 32;

struct Bands {
    std::vector<QImage>* pictures = nullptr;
    QPoint origin;
    double ratio = 1;
    int rows = 0;
    int count = 0;
    // Drawing over a target's pixels as they are (paintOverInBands): where, how the scene maps
    // to them, and the clip.
    bool over = false;
    QImage* target = nullptr;
    QRect area;
    QTransform device;
    QRegion clip;
    const BandPaint* paint = nullptr;
    std::atomic<int> next{0};
    QSemaphore done;

    // Takes bands until none is left, each at once or in strips of rows; returns how many it drew.
    int drawBands(bool inStrips = false) {
        int drawn = 0;
        for (int band = next.fetch_add(1); band < count; band = next.fetch_add(1)) {
            const auto [top, bottom] = rowsOf(band);
            const int step = inStrips ? kInlineRows : std::max(bottom - top, 1);
            for (int from = top; from < bottom; from += step)
                drawRows(from, std::min(bottom, from + step));
            ++drawn;
        }
        return drawn;
    }

    // The rows of band `band`: the pictures', or the target's within the area.
    std::pair<int, int> rowsOf(int band) const {
        const int height = over ? area.height() : pictures->front().height();
        const int top = static_cast<int>(static_cast<qint64>(height) * band / count);
        const int bottom = static_cast<int>(static_cast<qint64>(height) * (band + 1) / count);
        return over ? std::make_pair(area.top() + top, area.top() + bottom) : std::make_pair(top, bottom);
    }

    void drawRows(int top, int bottom) {
        if (bottom <= top) return;
        if (over) {
            paintOver(*target, QRect(area.left(), top, area.width(), bottom - top), device, clip, *paint);
            return;
        }
        const QImage& first = pictures->front();
        // Each band paints through images of its own over the pictures' rows: a picture takes one
        // painter at a time, but its rows may be written from several threads at once.
        std::vector<QImage> slices;
        slices.reserve(pictures->size());
        for (QImage& picture : *pictures) {
            QImage slice(picture.bits() + static_cast<qsizetype>(top) * picture.bytesPerLine(), picture.width(),
                         bottom - top, picture.bytesPerLine(), picture.format());
            slice.fill(Qt::transparent);
            slice.setDevicePixelRatio(ratio);
            slices.push_back(std::move(slice));
        }
        std::vector<std::unique_ptr<QPainter>> owners;
        std::vector<QPainter*> painters;
        for (QImage& slice : slices) {
            owners.push_back(std::make_unique<QPainter>(&slice));
            QPainter* painter = owners.back().get();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->translate(-origin.x() / ratio, -(origin.y() + top) / ratio);
            painters.push_back(painter);
        }
        (*paint)(painters, QRectF(origin.x() / ratio, (origin.y() + top) / ratio, first.width() / ratio,
                                  (bottom - top) / ratio));
    }
};

// Runs the bands on the pool's threads and waits for them, `perThread` bands for each thread
// there may be. Unless `callerTakesStrips`, the caller draws only when no helper could start: its
// own large fills would be handed to the pool, busy with the bands, and wait there. With it (for
// a scene that comes out the same however its rows are split), the caller takes bands as the
// helpers do, in strips its painter fills inline, and waits only for bands a helper has begun: a
// helper the system has not scheduled yet (the cores busy with other processes) leaves its bands
// to the caller rather than holding the paint up, and an area of one band is drawn by the caller
// alone, with no hand-over at all.
void runBands(const std::shared_ptr<Bands>& bands, int rows, int perThread = 1, bool callerTakesStrips = false) {
    QThreadPool* pool = QThreadPool::globalInstance();
    const bool pooled = pool && !pool->contains(QThread::currentThread());
    bands->count = std::clamp(rows / kMinimumBandRows, 1, pooled ? (LayeredPicture::usefulParts() + 1) * perThread : 1);
    if (callerTakesStrips) {
        // A helper for each band but one; each releases the bands it drew.
        for (int i = 1; pooled && i < bands->count; ++i) {
            if (!pool->tryStart([bands] {
                CrashHandler::prepareThread();
                bands->done.release(bands->drawBands());
            })) break;
        }
        const int drawnHere = bands->drawBands(pooled);
        bands->done.acquire(bands->count - drawnHere);
        return;
    }
    int helpers = 0;
    for (int i = 0; pooled && i < bands->count; ++i) {
        if (!pool->tryStart([bands] {
                CrashHandler::prepareThread();
                bands->done.release(bands->drawBands());
            })) break;
        ++helpers;
    }
    const int drawnHere = helpers == 0 ? bands->drawBands() : 0;
    bands->done.acquire(bands->count - drawnHere);
}

}  // namespace

std::vector<QImage> paintInBands(const QSize& pixels, double ratio, int pictures, const BandPaint& paint) {
    std::vector<QImage> images;
    for (int i = 0; i < std::max(pictures, 0); ++i) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio > 0 ? ratio : 1);
        images.push_back(std::move(image));
    }
    paintInBands(images, QPoint(0, 0), paint);
    return images;
}

void paintInBands(std::vector<QImage>& pictures, const QPoint& origin, const BandPaint& paint) {
    if (pictures.empty()) return;
    const QSize pixels = pictures.front().size();
    if (pixels.isEmpty()) return;
    // Detached here, on the calling thread, before any band writes through the pictures' rows.
    for (QImage& picture : pictures)
        picture.bits();
    auto bands = std::make_shared<Bands>();
    bands->pictures = &pictures;
    bands->origin = origin;
    bands->ratio = pictures.front().devicePixelRatio() > 0 ? pictures.front().devicePixelRatio() : 1;
    bands->paint = &paint;
    runBands(bands, pixels.height());
}

void paintOver(QImage& target, const QRect& area, const QTransform& device, const QRegion& clip,
               const BandPaint& paint) {
    const QRect pixels = area & target.rect();
    if (pixels.isEmpty() || target.depth() != 32) return;
    // Through an image of its own over the target's rows: the target may have a painter of its
    // own, and other rows of it may be written from other threads at the same time. Its pixels
    // are written where they are, never detached: where a painter of the target draws too.
    auto* bits = const_cast<uchar*>(target.constBits());
    QImage slice(bits + static_cast<qsizetype>(pixels.top()) * target.bytesPerLine() +
                     static_cast<qsizetype>(pixels.left()) * 4,
                 pixels.width(), pixels.height(), target.bytesPerLine(), target.format());
    QPainter painter(&slice);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!clip.isEmpty()) painter.setClipRegion(clip.translated(-pixels.topLeft()));
    painter.setTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    const std::vector<QPainter*> painters{&painter};
    paint(painters, device.inverted().mapRect(QRectF(pixels)));
}

void paintOverInBands(QImage& target, const QRect& area, const QTransform& device, const QRegion& clip,
                      const BandPaint& paint, bool splitFreely) {
    const QRect pixels = area & target.rect();
    if (pixels.isEmpty() || target.depth() != 32) return;
    auto bands = std::make_shared<Bands>();
    bands->over = true;
    bands->target = &target;
    bands->area = pixels;
    bands->device = device;
    bands->clip = clip;
    bands->paint = &paint;
    runBands(bands, pixels.height(), kOverBandsPerThread, splitFreely);
}

QImage* writablePixels(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || static_cast<QImage*>(device)->depth() != 32 ||
        painter.hasClipping() || painter.opacity() != 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.deviceTransform().type() > QTransform::TxScale)
        return nullptr;
    return static_cast<QImage*>(device);
}

std::pair<QRect, QRegion> writableArea(QPainter& painter, const QImage& image, const QRectF& area) {
    const QRegion clip = painter.paintEngine()->systemClip();
    QRect pixels = painter.deviceTransform().mapRect(area).toAlignedRect() & image.rect();
    if (!clip.isEmpty()) pixels &= clip.boundingRect();
    return {pixels, clip.isEmpty() || clip.rectCount() == 1 ? QRegion() : clip};
}

bool paintOverInBands(QPainter& painter, const QRectF& area, const BandPaint& paint, bool splitFreely) {
    QImage* image = writablePixels(painter);
    if (!image) return false;
    const auto [pixels, within] = writableArea(painter, *image, area);
    paintOverInBands(*image, pixels, painter.deviceTransform(), within, paint, splitFreely);
    return true;
}

void AheadWork::start(const std::shared_ptr<AheadWork>& work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) return;
    pool->start([work] {
        CrashHandler::prepareThread();
        work->take();
    });
}

bool AheadWork::take() {
    if (taken_.exchange(true)) return false;
    work_();
    work_ = nullptr;
    const QMutexLocker lock(&mutex_);
    finished_ = true;
    done_.wakeAll();
    return true;
}

bool AheadWork::finish() {
    if (take()) return true;
    const QMutexLocker lock(&mutex_);
    const QThreadPool* pool = QThreadPool::globalInstance();
    if (pool && pool->contains(QThread::currentThread())) return finished_;
    while (!finished_)
        done_.wait(&mutex_);
    return true;
}

struct LayeredPicture::State {
    QSize pixels;
    double ratio = 1;
    std::vector<QRectF> bounds;
    Paint paint;
    // Each part's layer and where it lies in the picture, in device pixels.
    std::vector<QImage> layers;
    std::vector<QPoint> origins;
    QImage picture;
    std::atomic<int> next{0};
    QMutex mutex;
    QWaitCondition finished;
    int done = 0;
    bool laidOver = false;

    int count() const { return static_cast<int>(bounds.size()); }

    // Takes parts until none is left; the thread that finishes the last one lays them over
    // each other.
    void drawParts() {
        for (int i = next.fetch_add(1); i < count(); i = next.fetch_add(1)) {
            drawPart(i);
            bool last = false;
            {
                const QMutexLocker lock(&mutex);
                last = ++done == count();
            }
            if (!last) continue;
            layOver();
            const QMutexLocker lock(&mutex);
            laidOver = true;
            finished.wakeAll();
        }
    }

    void drawPart(int i) {
        const QRect area = devicePixels(bounds[static_cast<size_t>(i)]);
        origins[static_cast<size_t>(i)] = area.topLeft();
        if (area.isEmpty()) return;
        QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.translate(-area.left() / ratio, -area.top() / ratio);
        paint(painter, i);
        painter.end();
        layers[static_cast<size_t>(i)] = std::move(layer);
    }

    // The whole device pixels `rect` touches, within the picture.
    QRect devicePixels(const QRectF& rect) const {
        const QRect touched(QPoint(static_cast<int>(std::floor(rect.left() * ratio)),
                                   static_cast<int>(std::floor(rect.top() * ratio))),
                            QPoint(static_cast<int>(std::ceil(rect.right() * ratio)) - 1,
                                   static_cast<int>(std::ceil(rect.bottom() * ratio)) - 1));
        return touched & QRect(QPoint(0, 0), pixels);
    }

    void layOver() {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            for (size_t i = 0; i < layers.size(); ++i) {
                if (layers[i].isNull()) continue;
                // One to one, in device pixels.
                layers[i].setDevicePixelRatio(1);
                painter.drawImage(origins[i], layers[i]);
            }
        }
        picture.setDevicePixelRatio(ratio);
        layers.clear();
    }
};

std::shared_ptr<LayeredPicture> LayeredPicture::start(const QSize& pixels, double ratio, std::vector<QRectF> bounds,
                                                      Paint paint) {
    auto state = std::make_shared<State>();
    state->pixels = pixels;
    state->ratio = ratio > 0 ? ratio : 1;
    state->bounds = std::move(bounds);
    state->paint = std::move(paint);
    state->layers.resize(state->bounds.size());
    state->origins.resize(state->bounds.size());
    QThreadPool* pool = QThreadPool::globalInstance();
    // On a pool thread already (or without a pool) the caller draws the parts when it waits.
    if (pool && !pool->contains(QThread::currentThread())) {
        for (int i = 0; i < std::min(state->count(), usefulParts()); ++i)
            pool->start([state] {
                CrashHandler::prepareThread();
                state->drawParts();
            });
    }
    return std::make_shared<LayeredPicture>(std::move(state));
}

QImage LayeredPicture::wait() {
    State& state = *state_;
    if (state.count() == 0) {
        if (state.picture.isNull()) {
            state.picture = QImage(state.pixels, QImage::Format_ARGB32_Premultiplied);
            state.picture.fill(Qt::transparent);
            state.picture.setDevicePixelRatio(state.ratio);
        }
        return state.picture;
    }
    state.drawParts();
    const QMutexLocker lock(&state.mutex);
    while (!state.laidOver)
        state.finished.wait(&state.mutex);
    return state.picture;
}

std::vector<size_t> LayeredPicture::balancedRuns(const std::vector<double>& costs, int parts) {
    const size_t count = costs.size();
    parts = std::clamp(parts, 1, static_cast<int>(std::max<size_t>(count, 1)));
    double total = 0;
    for (const double cost : costs)
        total += std::max(cost, 0.0);
    std::vector<size_t> ends;
    size_t i = 0;
    double sum = 0;
    for (int k = 1; k < parts; ++k) {
        const double goal = total * k / parts;
        // Every run takes one shape at least and leaves one for each run after it; a shape goes
        // to the earlier run when most of its cost falls before the goal.
        const size_t latest = count - static_cast<size_t>(parts - k);
        do {
            sum += std::max(costs[i], 0.0);
            ++i;
        } while (i < latest && sum + std::max(costs[i], 0.0) / 2 < goal);
        ends.push_back(i);
    }
    ends.push_back(count);
    return ends;
}

int LayeredPicture::usefulParts() {
    const QThreadPool* pool = QThreadPool::globalInstance();
    return pool ? std::clamp(pool->maxThreadCount() - 1, 1, 6) : 1;
}

}  // namespace PoolPainting
