#include "ViewKit/PoolPainting.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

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

}  // namespace PoolPainting
