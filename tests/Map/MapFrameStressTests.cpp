// The map views' hover frames painted over and over on a starved thread pool. The window thread's
// raster painter hands its large fills to Qt's global thread pool and waits for them, and the maps
// paint their frames in bands on that same pool: a pool task waiting for the window thread's
// painting hangs the frame once no pool thread is left to fill with. Each run goes in a child
// process of its own, which a watchdog ends as soon as a frame has hung for a few seconds.

#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"
#include "ViewKit/Painting.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QImage>
#include <QPixmapCache>
#include <QThreadPool>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tavrik::test;

namespace {

// Ends the process with exit code 3 and a note when a frame has taken longer than `bound`.
class FrameWatchdog {
public:
    explicit FrameWatchdog(std::chrono::seconds bound) : thread_([this, bound] { watch(bound); }) {}
    ~FrameWatchdog() {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    // A frame of `what` begins (the one before it is done).
    void painting(const std::string& what) {
        {
            const std::lock_guard lock(mutex_);
            ++frames_;
            painting_ = what;
        }
        changed_.notify_one();
    }

private:
    void watch(std::chrono::seconds bound) {
        std::unique_lock lock(mutex_);
        while (!over_) {
            const int seen = frames_;
            if (!changed_.wait_for(lock, bound, [&] { return over_ || frames_ != seen; })) {
                std::fprintf(stderr, "hung painting %s\n", painting_.c_str());
                std::fflush(stderr);
                _exit(3);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int frames_ = 0;
    bool over_ = false;
    std::string painting_;
    std::thread thread_;
};

// A thread spinning until it goes: the load of another process on a machine of few cores.
class BusyThread {
public:
    BusyThread()
        : thread_([this] {
              while (!stop_.load(std::memory_order_relaxed)) {
              }
          }) {}
    ~BusyThread() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Keeps this process on the first two cores it may use, as on a machine of two cores.
void keepToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        CPU_SET(cpu, &two);
        ++kept;
    }
    sched_setaffinity(0, sizeof two, &two);
}

QImage render(QWidget& widget, double ratio) {
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A ring hovered before its first paint, its slice held lifted, then hovered on to the next slice;
// then new inputs four times over with a slice held lifted, and the pointer gone: the frames of
// the lift, the spring and the fall, the shadows worked out anew each time as on a first hover. A
// paint over new inputs starts the most on the pool at once: the picture at rest, the lifted
// slice's pictures and its shadow.
void orbitHover(double ratio, const std::function<void(const char*)>& painting) {
    const auto tree = [](int big) {
        std::vector<DiskNodePtr> children{file("/r/big", big)};
        for (int i = 0; i < 12; ++i)
            children.push_back(file("/r/f" + std::to_string(i), 20));
        return folder("/r", std::move(children));
    };
    Painting::clearShadows();
    ViewTestEnvironment environment(false);
    OrbitMapView view(environment.view());
    view.resize(900, 500);
    OrbitMapInputs inputs;
    inputs.root = tree(400);
    view.setInputs(inputs);
    view.show();
    environment.timeline.advance(2);
    QWidget& ring = *view.ringWidget();
    const auto hover = [&](size_t slice) {
        const double d = view.layout().diameter;
        const OrbitItem& item = view.items()[slice];
        view.ringPointerAt(OrbitGeometry::pointAt(QPointF(d / 2, d / 2), (item.start + item.end) / 2, d * 0.45));
    };
    const auto frames = [&](int count, double step, const char* what) {
        for (int i = 0; i < count; ++i) {
            environment.timeline.advance(step);
            painting(what);
            render(ring, ratio);
        }
    };
    hover(0);
    frames(1, 2, "the orbit's first paint, a slice held lifted");
    hover(3);
    frames(3, 1.0 / 60, "the orbit's next slice lifting as the first springs back");
    // New inputs, the picture at rest drawn anew under a slice held lifted.
    for (int i = 0; i < 4; ++i) {
        inputs.root = tree(i % 2 == 0 ? 150 : 400);
        view.setInputs(inputs);
        Painting::clearShadows();
        hover(i % 2 == 0 ? 0 : 3);
        frames(1, 2, "the orbit's slice held lifted over new inputs");
    }
    view.ringPointerGone();
    frames(2, 1.0 / 60, "the orbit's slice springing back");
}

// A hover over a large tile that leans towards the pointer, and away.
void treemapHover(double ratio, const std::function<void(const char*)>& painting) {
    ViewTestEnvironment environment(false);
    TreemapView view(environment.view());
    view.resize(600, 400);
    TreemapInputs inputs;
    inputs.root = folder("/r", {folder("/r/a", {file("/r/a/x", 400), file("/r/a/y", 200)}), file("/r/b", 250),
                                file("/r/c", 150)});
    view.setInputs(inputs);
    view.show();
    environment.timeline.advance(2);
    QPixmapCache::clear();
    const auto frames = [&](int count, const char* what) {
        for (int i = 0; i < count; ++i) {
            painting(what);
            render(view, ratio);
            environment.timeline.advance(1.0 / 60);
        }
    };
    const QRectF tile = view.drawnRect("/r/b");
    view.pointerAt(tile.topLeft() + QPointF(10, 10));
    frames(3, "the treemap's tile lifting");
    view.pointerAt(tile.bottomRight() - QPointF(10, 10));
    frames(3, "the treemap's tile leaning");
    view.pointerGone();
    frames(3, "the treemap's tile settling");
}

}  // namespace

// With the pool cut to one thread and then two, a thread spinning beside them and the process on
// two cores, every frame of the orbit's and the treemap's hovers finishes.
TEST(MapFrames, NoHoverFrameHangsOnAStarvedThreadPool) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            keepToTwoCores();
            const BusyThread busy;
            FrameWatchdog watchdog(std::chrono::seconds(10));
            std::string pool;
            const auto painting = [&](const char* what) { watchdog.painting(std::string(what) + pool); };
            for (const int threads : {1, 2}) {
                QThreadPool::globalInstance()->setMaxThreadCount(threads);
                pool = " with a pool of " + std::to_string(threads);
                for (int round = 0; round < 6; ++round)
                    orbitHover(round % 2 == 0 ? 1 : 2, painting);
                for (const double ratio : {1.0, 2.0})
                    treemapHover(ratio, painting);
            }
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
