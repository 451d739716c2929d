/*
 * Evaluates easing curves and a damped spring from formulas, keeping nothing between calls. A
 * curve is solved for the parameter whose x equals the progress, and the y there is the answer.
 * springSample() works from the release values and the elapsed time, not from the previous frame,
 * so skipped frames add no error; springSettleTime() scans it in small steps to find when the
 * motion is over.
 */
#include "ViewKit/MotionCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Motion {

// The Bernstein form with ends at 0 and 1: the first term vanishes and the last is plain t³.
double CubicBezier::sampleX(double t) const {
    const double u = 1 - t;
    return 3 * u * u * t * x1_ + 3 * u * t * t * x2_ + t * t * t;
}

double CubicBezier::sampleY(double t) const {
    const double u = 1 - t;
    return 3 * u * u * t * y1_ + 3 * u * t * t * y2_ + t * t * t;
}

double CubicBezier::sampleDerivativeX(double t) const {
    const double u = 1 - t;
    return 3 * u * u * x1_ + 6 * u * t * (x2_ - x1_) + 3 * t * t * (1 - x2_);
}

double CubicBezier::operator()(double progress) const {
    if (!(progress > 0)) return 0;  // also NaN
    if (progress >= 1) return 1;
    // Solve x(t) = progress: Newton's method from a good start, bisection where the slope is
    // too flat for it. x(t) rises monotonically because x1 and x2 lie in [0, 1].
    constexpr double kEpsilon = 1e-9;
    double t = progress;
    for (int i = 0; i < 8; ++i) {
        const double error = sampleX(t) - progress;
        if (std::abs(error) < kEpsilon) return sampleY(t);
        const double slope = sampleDerivativeX(t);
        if (std::abs(slope) < 1e-6) break;
        t -= error / slope;
        // A step out of [0, 1] gives Newton up; bisection starts again from the progress over the
        // full range, not from this t.
        if (t < 0 || t > 1) break;
    }
    double low = 0, high = 1;
    t = progress;
    // Since x rises with t, comparing x with the progress tells which half holds the answer.
    for (int i = 0; i < 60; ++i) {
        const double x = sampleX(t);
        if (std::abs(x - progress) < kEpsilon) break;
        (x < progress ? low : high) = t;
        t = (low + high) / 2;
    }
    return sampleY(t);
}

SpringSample springSample(const Spring& spring, double offset, double velocity, double elapsed) {
    if (elapsed <= 0) return {offset, velocity};
    // Keeps omega finite when the response is zero or negative.
    const double response = std::max(spring.response, 1e-3);
    // A negative fraction would make the motion grow instead of dying away.
    const double zeta = std::max(spring.dampingFraction, 0.0);
    const double omega = 2 * std::numbers::pi / response;
    const double t = elapsed;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        const double a = offset;
        // Chosen so that the speed at t = 0 is the given one: -zeta * omega * offset + b * omegaD
        // = velocity.
        const double b = (velocity + zeta * omega * offset) / omegaD;
        const double c = std::cos(omegaD * t), s = std::sin(omegaD * t);
        const double x = decay * (a * c + b * s);
        const double v = decay * ((-zeta * omega) * (a * c + b * s) + (-a * omegaD * s + b * omegaD * c));
        return {x, v};
    }
    // Needs its own formula: at exactly 1, omegaD is 0 and r1 equals r2, so either of the other
    // two would divide by zero.
    if (zeta == 1) {
        const double decay = std::exp(-omega * t);
        const double b = velocity + omega * offset;
        const double x = decay * (offset + b * t);
        const double v = decay * (b - omega * (offset + b * t));
        return {x, v};
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root), r2 = -omega * (zeta + root);
    // Solves c1 + c2 = offset together with c1 * r1 + c2 * r2 = velocity.
    const double c2 = (velocity - r1 * offset) / (r2 - r1);
    const double c1 = offset - c2;
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

double springSettleTime(const Spring& spring, double offset, double velocity, double tolerance) {
    const auto settled = [&](double t) {
        const SpringSample sample = springSample(spring, offset, velocity, t);
        return std::abs(sample.offset) <= tolerance && std::abs(sample.velocity) * 0.1 <= tolerance;
    };
    if (settled(0)) return 0;
    // The envelope shrinks monotonically, but an underdamped spring passes through rest on the
    // way: step forward to the first time from which every later step stays settled.
    constexpr double kStep = 1.0 / 240;
    // A spring without damping may never settle; this bounds the scan.
    constexpr double kLimit = 30;
    double lastUnsettled = 0;
    for (double t = kStep; t < kLimit; t += kStep) {
        // Only a settled stretch longer than one response ends the scan, so a short pass through
        // rest does not: a response of 0.5 s takes about 120 settled steps in a row.
        if (!settled(t))
            lastUnsettled = t;
        else if (t - lastUnsettled > spring.response)
            break;
    }
    return lastUnsettled + kStep;
}

}  // namespace Motion
