#pragma once
// Pictures kept by key for threads that paint at once: the bands of one frame, and pool threads
// working pictures out ahead of the frames that draw them. No thread ever waits for another's
// drawing of a picture: one that misses it draws it itself, with no lock held, and the first one
// kept serves from then on. A wait could hang the window: the raster painter hands a window
// thread's large fills to Qt's global thread pool and waits for them, so a pool thread waiting
// for a picture the window thread is drawing may leave it no thread to fill with. The oldest
// pictures go first once there are more than the bounds allow. Any thread.

#include <QHash>
#include <QMutex>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

template <typename Picture>
class KeptPictures {
public:
    // At most `count` pictures, taking at most `bytes` together as `bytesOf` counts them (0: no
    // bound); the newest is kept whatever its size.
    explicit KeptPictures(qsizetype count, qint64 bytes = 0, std::function<qint64(const Picture&)> bytesOf = {})
        : count_(count), bytes_(bytes), bytesOf_(std::move(bytesOf)) {}

    // The picture kept under `key`; null when there is none.
    std::shared_ptr<const Picture> find(const QString& key) const {
        const QMutexLocker lock(&mutex_);
        return pictures_.value(key);
    }

    // The picture kept under `key`: `picture`, unless another thread kept one first.
    std::shared_ptr<const Picture> keep(const QString& key, Picture picture) {
        const qint64 size = bytesOf_ ? bytesOf_(picture) : 0;
        auto made = std::make_shared<const Picture>(std::move(picture));
        const QMutexLocker lock(&mutex_);
        if (auto first = pictures_.value(key)) return first;
        pictures_.insert(key, made);
        order_.push_back({key, size});
        held_ += size;
        while (order_.size() > 1 && (qsizetype(order_.size()) > count_ || (bytes_ > 0 && held_ > bytes_))) {
            held_ -= order_.front().bytes;
            pictures_.remove(order_.front().key);
            order_.pop_front();
        }
        return made;
    }

    // The picture kept under `key`, or the one `draw()` gives (called with no lock held), kept.
    template <typename Draw>
    std::shared_ptr<const Picture> findOrDraw(const QString& key, Draw&& draw) {
        if (auto found = find(key)) return found;
        return keep(key, std::forward<Draw>(draw)());
    }

    void clear() {
        const QMutexLocker lock(&mutex_);
        pictures_.clear();
        order_.clear();
        held_ = 0;
    }

private:
    struct Entry {
        QString key;
        qint64 bytes = 0;
    };
    const qsizetype count_;
    const qint64 bytes_;
    const std::function<qint64(const Picture&)> bytesOf_;
    mutable QMutex mutex_;
    QHash<QString, std::shared_ptr<const Picture>> pictures_;
    // Oldest first.
    std::deque<Entry> order_;
    qint64 held_ = 0;
};
