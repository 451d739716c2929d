/*
 * Keeps one motion as a start value, a target and a time span, and works out the value from the
 * clock passed in instead of stepping it, so reads may come at any rate. A new target samples the
 * running motion first and starts the next one from there. Once `end_` is reached the target
 * itself is returned, so a spring ends exactly on it.
 */
#include "ViewKit/AnimatedValue.h"

#include <algorithm>
#include <cmath>

void AnimatedValue::setTarget(double target, const Animation& animation, double now) {
    if (target == to_) return;
    if (animation.kind == Animation::Kind::none ||
        (animation.kind == Animation::Kind::timing && !(animation.duration > 0))) {
        jumpTo(target);
        return;
    }
    // Both are sampled before any field changes, as valueAt and velocityAt read the old motion.
    const double current = valueAt(now);
    const double velocity = velocityAt(now);
    from_ = current;
    to_ = target;
    start_ = now;
    animation_ = animation;
    if (animation.kind == Animation::Kind::timing) {
        velocity_ = 0;
        end_ = now + animation.duration;
    } else {
        velocity_ = velocity;
        const double span = std::abs(target - current);
        // A move of 100 settles within 0.05; the floor of 1e-6 keeps the tolerance of tiny moves
        // from shrinking towards zero.
        const double tolerance = std::max(span * 5e-4, 1e-6);
        end_ = now + Motion::springSettleTime(animation.spring, current - target, velocity, tolerance);
    }
}

void AnimatedValue::jumpTo(double value) {
    from_ = to_ = value;
    velocity_ = 0;
    start_ = end_ = 0;
    animation_ = Animation::none();
}

double AnimatedValue::valueAt(double now) const {
    if (now >= end_) return to_;
    const double elapsed = now - start_;
    if (elapsed <= 0) return from_;
    if (animation_.kind == Animation::Kind::timing) {
        return from_ + (to_ - from_) * animation_.curve(elapsed / animation_.duration);
    }
    // The spring works on the distance from the target: a move from 0 to 100 starts at offset
    // -100.
    return to_ + Motion::springSample(animation_.spring, from_ - to_, velocity_, elapsed).offset;
}

double AnimatedValue::velocityAt(double now) const {
    if (now >= end_ || now < start_) return 0;
    const double elapsed = now - start_;
    if (animation_.kind == Animation::Kind::spring)
        return Motion::springSample(animation_.spring, from_ - to_, velocity_, elapsed).velocity;
    // Timing curves: a numeric slope is enough for handing over to a spring.
    constexpr double kDelta = 1e-4;
    return (valueAt(now + kDelta) - valueAt(now)) / kDelta;
}
