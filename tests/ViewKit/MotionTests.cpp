/*
 * Checks the motion arithmetic and the clocks that drive it. Timing curves and springs are
 * compared with independent calculations made here, a parametric Bezier and a numerical
 * integration, so a mistake in the closed forms can't hide in its own expected values.
 * AnimatedValue is then tested on top of them with times passed in by hand, mainly for what
 * happens when a target changes halfway. The last two tests cover the order of steps on
 * ManualTimeline and a ticker that runs on the real event loop.
 */
#include <gtest/gtest.h>

#include "ViewKit/AnimatedValue.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/MotionCurves.h"
#include "ViewKit/ViewTimeline.h"

#include <QObject>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The curve's points straight from its parametric form, to check the solver against.
struct BezierPoint {
    double x, y;
};
// The end points are fixed at (0, 0) and (1, 1), so the first Bernstein term drops out and the
// last is just t cubed. For the house curve at t = 0.5, x is 0.08625 + 0.12 + 0.125 = 0.33125 and
// y is 0.375 + 0.375 + 0.125 = 0.875.
BezierPoint bezierAt(double x1, double y1, double x2, double y2, double t) {
    const double u = 1 - t;
    return {3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t,
            3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t};
}

// A spring integrated numerically in small steps, to check the closed forms against.
double integratedOffset(const Motion::Spring& spring, double offset, double velocity, double duration) {
    // A unit mass is assumed: response is the undamped period in seconds, and a damping fraction
    // of 1 gives 2 * omega, which is critical damping.
    const double omega = 2 * M_PI / spring.response;
    const double stiffness = omega * omega;
    const double damping = 2 * spring.dampingFraction * omega;
    const auto acceleration = [&](double x, double v) { return -stiffness * x - damping * v; };
    // The step count is rounded first and the step size derived from it, so the steps end exactly
    // at the duration. The shortest one used, 0.02 s, takes 200 steps.
    const int steps = static_cast<int>(std::lround(duration / 1e-4));
    const double h = duration / steps;
    double x = offset, v = velocity;
    for (int i = 0; i < steps; ++i) {  // classic Runge-Kutta
        const double k1x = v, k1v = acceleration(x, v);
        const double k2x = v + h / 2 * k1v, k2v = acceleration(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = acceleration(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = acceleration(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

}  // namespace

TEST(MotionCurves, TimingCurvesFollowTheirBezierDefinition) {
    struct Row {
        const char* name;
        Motion::CubicBezier curve;
        double x1, y1, x2, y2;
    };
    const Row rows[] = {
        {"house", Motion::houseCurve, 0.23, 1, 0.32, 1},
        {"easeOut", Motion::easeOut, 0, 0, 0.58, 1},
        {"easeInOut", Motion::easeInOut, 0.42, 0, 0.58, 1},
        {"linear", Motion::linear, 0, 0, 1, 1},
    };
    for (const Row& row : rows) {
        // Here t is the curve's parameter, not the time. The curve under test is given x and has
        // to solve for t itself before it can return y.
        for (double t = 0.01; t < 1; t += 0.01) {
            const BezierPoint point = bezierAt(row.x1, row.y1, row.x2, row.y2, t);
            EXPECT_NEAR(row.curve(point.x), point.y, 1e-6) << row.name << " at t=" << t;
        }
        EXPECT_EQ(row.curve(0), 0) << row.name;
        EXPECT_EQ(row.curve(1), 1) << row.name;
        // Input outside 0 to 1 is held at the ends, and a NaN counts as the start, so a bad time
        // can't spread into a drawn value.
        EXPECT_EQ(row.curve(-0.5), 0) << row.name;
        EXPECT_EQ(row.curve(1.5), 1) << row.name;
        EXPECT_EQ(row.curve(std::nan("")), 0) << row.name;
    }
    // The house curve is fast out of the start: most of the way done at a third of the time.
    EXPECT_GT(Motion::houseCurve(0.33), 0.85);
    EXPECT_NEAR(Motion::linear(0.37), 0.37, 1e-9);
}

TEST(MotionCurves, SpringClosedFormsMatchIntegration) {
    struct Row {
        Motion::Spring spring;
        double offset, velocity;
    };
    const Row rows[] = {
        {{0.24, 0.82}, 8, 0},                        // the top-bar tilt: underdamped
        {{0.24, 0.82}, -3, 40},                      // retargeted while moving
        {{0.5, 1.0}, 1, 0},                          // critically damped
        {{0.5, 1.0}, 0, -5},    {{0.3, 1.6}, 2, 3},  // overdamped
    };
    for (const Row& row : rows) {
        for (double t : {0.02, 0.07, 0.15, 0.3, 0.6}) {
            EXPECT_NEAR(Motion::springSample(row.spring, row.offset, row.velocity, t).offset,
                        integratedOffset(row.spring, row.offset, row.velocity, t), 1e-6)
                << "response " << row.spring.response << " damping " << row.spring.dampingFraction
                << " t=" << t;
        }
        // The reported velocity is compared with the slope of the offset over a microsecond. The
        // tolerance grows with the slope, since a difference quotient is only approximate.
        const double dt = 1e-6;
        const double numeric = (Motion::springSample(row.spring, row.offset, row.velocity, 0.1 + dt).offset -
                                Motion::springSample(row.spring, row.offset, row.velocity, 0.1).offset) /
                               dt;
        EXPECT_NEAR(Motion::springSample(row.spring, row.offset, row.velocity, 0.1).velocity, numeric,
                    1e-3 * std::max(1.0, std::abs(numeric)));
    }
    // An underdamped spring overshoots its rest point, a critically damped one does not.
    double lowest = 1;
    for (double t = 0; t < 1; t += 0.005)
        lowest = std::min(lowest, Motion::springSample({0.24, 0.82}, 1, 0, t).offset);
    EXPECT_LT(lowest, 0);
    for (double t = 0; t < 2; t += 0.005)
        EXPECT_GE(Motion::springSample({0.5, 1}, 1, 0, t).offset, 0);
}

TEST(MotionCurves, SpringSettlesAndStaysSettled) {
    const Motion::Spring tilt{0.24, 0.82};
    const double settle = Motion::springSettleTime(tilt, 8, 0, 0.004);
    EXPECT_GT(settle, 0.1);
    EXPECT_LT(settle, 1.0);
    // The settle time has to hold from then on: an underdamped spring crosses its rest point early
    // and swings out again, so the first small offset is not enough.
    for (double t = settle; t < settle + 2; t += 0.01)
        EXPECT_LE(std::abs(Motion::springSample(tilt, 8, 0, t).offset), 0.004) << t;
    EXPECT_EQ(Motion::springSettleTime(tilt, 0, 0, 0.004), 0);
}

TEST(AnimatedValue, TimingAnimationRunsItsCurveAndRetargetsFromWhereItIs) {
    AnimatedValue value(0);
    value.setTarget(10, Animation::house(0.2), 5.0);
    EXPECT_EQ(value.valueAt(5.0), 0);
    EXPECT_NEAR(value.valueAt(5.1), 10 * Motion::houseCurve(0.5), 1e-9);
    EXPECT_TRUE(value.isAnimating(5.19));
    // The end is exclusive: at 5.0 + 0.2 the animation already counts as finished.
    EXPECT_FALSE(value.isAnimating(5.2));
    EXPECT_EQ(value.valueAt(6.0), 10);

    // The same target again leaves the running animation alone.
    AnimatedValue again(0);
    again.setTarget(10, Animation::timing(Motion::linear, 1), 0);
    again.setTarget(10, Animation::timing(Motion::linear, 1), 0.5);
    // Left alone, the first animation is three quarters done at 0.75, giving 7.5. A restart at 0.5
    // from the value 5 would give only 6.25.
    EXPECT_NEAR(again.valueAt(0.75), 7.5, 1e-9);

    // A new target starts from the current value: no jump.
    const double before = again.valueAt(0.5);
    again.setTarget(0, Animation::timing(Motion::linear, 1), 0.5);
    EXPECT_NEAR(again.valueAt(0.5), before, 1e-9);
    // The new animation runs from 5 at 0.5 to 0 at 1.5, so at 1.0 it is halfway, at 2.5.
    EXPECT_NEAR(again.valueAt(1.0), before / 2, 1e-9);
}

TEST(AnimatedValue, NoAnimationAndReducedMotionJump) {
    AnimatedValue value(1);
    value.setTarget(4, Animation::none(), 0);
    EXPECT_EQ(value.valueAt(0), 4);
    EXPECT_FALSE(value.isAnimating(0));
    value.setTarget(2, Animation::house(0.3).unlessReduced(true), 1);
    EXPECT_EQ(value.valueAt(1), 2);
    value.setTarget(3, Animation::springy(0.24, 0.82).unlessReduced(true), 2);
    EXPECT_EQ(value.valueAt(2), 3);
    value.setTarget(5, Animation::house(0), 3);  // a zero duration is no animation
    EXPECT_EQ(value.valueAt(3), 5);
}

TEST(AnimatedValue, SpringRetargetKeepsPositionAndVelocity) {
    AnimatedValue value(0);
    const Animation spring = Animation::springy(0.24, 0.82);
    value.setTarget(8, spring, 0);
    const double at = 0.05;
    const double position = value.valueAt(at);
    const double velocity = value.velocityAt(at);
    ASSERT_GT(velocity, 0);
    // The target flips while the value is still moving up. Restarting from rest would keep the
    // position but drop the velocity to 0, which would show as a jerk.
    value.setTarget(-8, spring, at);
    EXPECT_NEAR(value.valueAt(at), position, 1e-9);
    EXPECT_NEAR(value.velocityAt(at), velocity, 1e-6 * std::abs(velocity));
    EXPECT_TRUE(value.isAnimating(at + 0.2));
    EXPECT_FALSE(value.isAnimating(at + 5));
    EXPECT_EQ(value.valueAt(at + 5), -8);
}

TEST(ManualTimeline, RunsStepsInTimeOrderAndDropsThoseOfDestroyedContexts) {
    ManualTimeline timeline(10);
    std::vector<std::string> ran;
    auto context = std::make_unique<QObject>();
    timeline.postAfter(nullptr, 0.5, [&] { ran.push_back("late"); });
    timeline.post(nullptr, [&] {
        ran.push_back("next turn");
        timeline.postAfter(nullptr, 0.1, [&] { ran.push_back("posted while running"); });
    });
    timeline.postAfter(context.get(), 0.2, [&] { ran.push_back("gone"); });
    timeline.postAfter(nullptr, 0.2, [&] { ran.push_back("same time, later order"); });
    // The context goes before its step is due at 10.2, so that step has to be dropped without
    // running.
    context.reset();

    timeline.advance(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"next turn"}));
    // This one advance covers the nested step, posted at 10 and due at 10.1, and then the one due
    // at 10.2. A step added while others run still takes its place by time, not by when it was
    // posted.
    timeline.advance(0.3);
    EXPECT_EQ(ran, (std::vector<std::string>{"next turn", "posted while running", "same time, later order"}));
    EXPECT_DOUBLE_EQ(timeline.now(), 10.3);
    // Only the step due at 10.5 is left. The one whose context was destroyed is no longer counted.
    EXPECT_EQ(timeline.pendingCount(), 1);
    timeline.advance(1);
    EXPECT_EQ(ran.back(), "late");
}

TEST(AnimationTicker, RunsOnlyWhileItHasClients) {
    AnimationTicker ticker;
    EXPECT_FALSE(ticker.isRunning());
    int frames = 0;
    // Declared before add() because the callback needs the id that add() returns. It is captured
    // by reference, so the callback reads the value assigned afterwards.
    AnimationTicker::ClientId self = 0;
    self = ticker.add([&] {
        if (++frames == 3) ticker.remove(self);  // a client may leave from its own frame
    });
    EXPECT_TRUE(ticker.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ticker.isRunning(); }, 2000));
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(ticker.clientCount(), 0);
    ticker.remove(self);  // removing twice is harmless
    EXPECT_FALSE(ticker.isRunning());
}
