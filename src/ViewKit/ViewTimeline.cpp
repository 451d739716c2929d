#include "ViewKit/ViewTimeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

class SystemTimeline final : public ViewTimeline {
public:
    SystemTimeline() { clock_.start(); }

    double now() const override { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

    void post(QObject* context, std::function<void()> step) override {
        postAfter(context, 0, std::move(step));
    }

    void postAfter(QObject* context, double seconds, std::function<void()> step) override {
        const int milliseconds = std::max(0, static_cast<int>(std::lround(seconds * 1000)));
        QObject* target = context ? context : QCoreApplication::instance();
        if (!target) return;
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, target, std::move(step));
    }

private:
    QElapsedTimer clock_;
};

}  // namespace

ViewTimeline& ViewTimeline::system() {
    static SystemTimeline timeline;
    return timeline;
}

void ManualTimeline::post(QObject* context, std::function<void()> step) {
    postAfter(context, 0, std::move(step));
}

void ManualTimeline::postAfter(QObject* context, double seconds, std::function<void()> step) {
    steps_.push_back(
        {now_ + std::max(0.0, seconds), nextOrder_++, context != nullptr, context, std::move(step)});
}

void ManualTimeline::advance(double seconds) {
    const double end = now_ + std::max(0.0, seconds);
    for (;;) {
        auto next = std::min_element(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == steps_.end() || next->due > end) break;
        Step step = std::move(*next);
        steps_.erase(next);
        now_ = std::max(now_, step.due);
        if (step.hasContext && !step.context) continue;
        step.run();
    }
    now_ = end;
}
