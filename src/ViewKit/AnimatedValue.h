#pragma once
// Value-keyed implicit animation: a number that moves to each new target with the animation
// given at the change, read at any moment of a ViewTimeline clock. Setting the target it
// already has changes nothing (the running animation goes on); a new target starts from where
// the value is at that moment, and a spring keeps its velocity, so a retarget never jumps.
// `Animation::none()` (also what every animation becomes under reduce motion) jumps at once.
// Plain value type; main thread in practice, no locking.

#include "ViewKit/MotionCurves.h"

struct Animation {
    enum class Kind { none, timing, spring };

    Kind kind = Kind::none;
    Motion::CubicBezier curve = Motion::linear;
    double duration = 0;  // seconds, timing curves only
    Motion::Spring spring;

    static Animation none() { return {}; }
    static Animation timing(Motion::CubicBezier curve, double seconds) {
        return {Kind::timing, curve, seconds, {}};
    }
    // The house curve over `seconds`.
    static Animation house(double seconds) { return timing(Motion::houseCurve, seconds); }
    static Animation easeOut(double seconds) { return timing(Motion::easeOut, seconds); }
    static Animation springy(double response, double dampingFraction) {
        return {Kind::spring, Motion::linear, 0, {response, dampingFraction}};
    }
    // This animation, or none while reduce motion is on.
    Animation unlessReduced(bool reduceMotion) const { return reduceMotion ? none() : *this; }
};

class AnimatedValue {
public:
    explicit AnimatedValue(double value = 0) : from_(value), to_(value) {}

    double target() const { return to_; }
    // Starts moving to `target` at `now`; nothing when `target` is the current target.
    void setTarget(double target, const Animation& animation, double now);
    // Jumps to `value` and stops any animation.
    void jumpTo(double value);

    double valueAt(double now) const;
    double velocityAt(double now) const;
    // True while the value at `now` still differs from the target.
    bool isAnimating(double now) const { return now < end_; }

private:
    double from_;
    double to_;
    double velocity_ = 0;  // at start_, springs only
    double start_ = 0;
    double end_ = 0;
    Animation animation_;
};
