#include "ViewKit/PoolPainting.h"

#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>

namespace PoolPainting {

void paintAndWait(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    if (!pool->tryStart([&paint, &done] {
            paint();
            done.release();
        })) {
        paint();
        return;
    }
    done.acquire();
}

struct StripPicture::State {
    QImage image;
    uchar* bits = nullptr;
    std::vector<int> rowEnds;
    Paint paint;
    std::atomic<int> next{0};
    QMutex mutex;
    QWaitCondition finished;
    int done = 0;

    // Takes strips until none is left; returns when this thread has no more to draw.
    void drawStrips() {
        const int count = static_cast<int>(rowEnds.size());
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            drawStrip(i);
            const QMutexLocker lock(&mutex);
            if (++done == count) finished.wakeAll();
        }
    }

    void drawStrip(int i) {
        const int top = i == 0 ? 0 : rowEnds[static_cast<size_t>(i) - 1];
        const int bottom = rowEnds[static_cast<size_t>(i)];
        if (bottom <= top) return;
        const double ratio = image.devicePixelRatio();
        // The strip's rows of the picture, shared: each thread writes only its own rows.
        QImage strip(bits + static_cast<qsizetype>(top) * image.bytesPerLine(), image.width(), bottom - top,
                     image.bytesPerLine(), image.format());
        strip.setDevicePixelRatio(ratio);
        strip.fill(Qt::transparent);
        QPainter painter(&strip);
        painter.translate(0, -top / ratio);
        paint(painter, QRectF(0, top / ratio, image.width() / ratio, (bottom - top) / ratio));
    }
};

std::shared_ptr<StripPicture> StripPicture::start(const QSize& pixels, double ratio, std::vector<int> rowEnds,
                                                  Paint paint) {
    auto state = std::make_shared<State>();
    // Each strip clears its own rows.
    state->image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    state->image.setDevicePixelRatio(ratio);
    state->bits = state->image.bits();
    state->rowEnds = std::move(rowEnds);
    state->paint = std::move(paint);
    QThreadPool* pool = QThreadPool::globalInstance();
    // On a pool thread already (or without a pool) the caller draws the strips when it waits.
    if (pool && !pool->contains(QThread::currentThread())) {
        for (size_t i = 0; i < state->rowEnds.size(); ++i)
            pool->start([state] { state->drawStrips(); });
    }
    return std::make_shared<StripPicture>(std::move(state));
}

const QImage& StripPicture::wait() {
    state_->drawStrips();
    const QMutexLocker lock(&state_->mutex);
    while (state_->done < static_cast<int>(state_->rowEnds.size()))
        state_->finished.wait(&state_->mutex);
    return state_->image;
}

std::vector<int> StripPicture::balancedRowEnds(int height, int strips, const std::vector<std::pair<int, int>>& rows,
                                               const std::vector<double>& weights) {
    height = std::max(height, 0);
    strips = std::clamp(strips, 1, std::max(1, height));
    // Each shape's weight spread evenly over its rows, summed per row.
    std::vector<double> change(static_cast<size_t>(height) + 1, 0.0);
    for (size_t i = 0; i < rows.size() && i < weights.size(); ++i) {
        const int first = std::clamp(rows[i].first, 0, height);
        const int last = std::clamp(rows[i].second, 0, height);
        if (last <= first) continue;
        const double perRow = weights[i] / (last - first);
        change[static_cast<size_t>(first)] += perRow;
        change[static_cast<size_t>(last)] -= perRow;
    }
    double total = 0;
    double perRow = 0;
    std::vector<double> cumulative(static_cast<size_t>(height) + 1, 0.0);
    for (int y = 0; y < height; ++y) {
        perRow += change[static_cast<size_t>(y)];
        total += std::max(perRow, 0.0);
        cumulative[static_cast<size_t>(y) + 1] = total;
    }
    std::vector<int> ends;
    ends.reserve(static_cast<size_t>(strips));
    int y = 0;
    for (int k = 1; k < strips; ++k) {
        const double goal = total * k / strips;
        while (y < height && cumulative[static_cast<size_t>(y) + 1] < goal)
            ++y;
        // Without any weight the strips are simply of equal height.
        const int end = total > 0 ? y + 1 : height * k / strips;
        ends.push_back(std::clamp(end, ends.empty() ? 0 : ends.back(), height));
    }
    ends.push_back(height);
    return ends;
}

int StripPicture::usefulStrips() {
    const QThreadPool* pool = QThreadPool::globalInstance();
    return pool ? std::clamp(pool->maxThreadCount() - 1, 1, 6) : 1;
}

}  // namespace PoolPainting
