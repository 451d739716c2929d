#pragma once
// The clock and the main-loop scheduling that view state reads and uses: `now()` for animated
// values, `post` for "on the next turn of the main loop" and `postAfter` for delayed steps.
// A step posted with a context object is dropped when the context is destroyed first, so a view
// never runs a step after it is gone; without a context the step always runs.
//
// `ViewTimeline::system()` is the real one: a monotonic clock and QTimer::singleShot on the main
// thread's event loop. `ManualTimeline` is driven by hand, for tests and for rendering a fixed
// moment of an animation. Main thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class ViewTimeline {
public:
    virtual ~ViewTimeline() = default;

    // Seconds on a monotonic clock.
    virtual double now() const = 0;
    virtual void post(QObject* context, std::function<void()> step) = 0;
    virtual void postAfter(QObject* context, double seconds, std::function<void()> step) = 0;

    static ViewTimeline& system();
};

class ManualTimeline final : public ViewTimeline {
public:
    explicit ManualTimeline(double start = 100.0) : now_(start) {}

    double now() const override { return now_; }
    void post(QObject* context, std::function<void()> step) override;
    void postAfter(QObject* context, double seconds, std::function<void()> step) override;

    // Moves the clock forward by `seconds`, running every step that falls due on the way in
    // the order of its time (steps posted while running join in when due). A posted step falls
    // due at once, so advance(0) runs the steps of the next turn.
    void advance(double seconds);
    // Steps not yet run.
    int pendingCount() const { return static_cast<int>(steps_.size()); }

private:
    struct Step {
        double due;
        unsigned long long order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    double now_;
    unsigned long long nextOrder_ = 0;
    std::vector<Step> steps_;
};
