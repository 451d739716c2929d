#pragma once
// The way background work hands a step to its model on the main thread. `post` queues the
// step on the target's thread (a queued call) and returns; the step runs there with the
// target. Once the target has detached (first thing in its destructor), posting does nothing,
// and steps already queued are dropped with the target's posted events, so background work may
// outlive its model safely. Any thread may post; only the target's thread detaches.
//
// Share one instance (std::shared_ptr) between the target and every job it starts.

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <mutex>
#include <utility>

template <typename Target>
class MainThreadHop {
public:
    explicit MainThreadHop(Target* target) : target_(target) {}
    MainThreadHop(const MainThreadHop&) = delete;
    MainThreadHop& operator=(const MainThreadHop&) = delete;

    void post(std::function<void(Target&)> step) {
        std::lock_guard guard(mutex_);
        if (!target_) return;
        Target* target = target_;
        QMetaObject::invokeMethod(
            target, [target, step = std::move(step)] { step(*target); }, Qt::QueuedConnection);
    }

    // After this returns no new step is queued.
    void detach() {
        std::lock_guard guard(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    Target* target_;
};
