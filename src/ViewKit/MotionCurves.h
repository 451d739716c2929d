#pragma once
// The timing curves and the damped spring of every animated view. All functions are pure and
// thread-safe; times are in seconds, progress runs from 0 to 1.
//
// The house curve is the cubic Bézier with control points (0.23, 1) and (0.32, 1): fast out of
// the start, a long soft landing. Springs are given as a response (the period of the undamped
// oscillation, in seconds) and a damping fraction (1 = critically damped, below 1 overshoots),
// with a mass of 1: stiffness (2π / response)², damping 4π · fraction / response.

namespace Motion {

class CubicBezier {
public:
    // The curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2); x1 and x2 are
    // clamped to [0, 1] so that the curve is a function of time.
    constexpr CubicBezier(double x1, double y1, double x2, double y2)
        : x1_(x1 < 0   ? 0
              : x1 > 1 ? 1
                       : x1),
          y1_(y1),
          x2_(x2 < 0   ? 0
              : x2 > 1 ? 1
                       : x2),
          y2_(y2) {}

    // The curve's value at `progress` (time as a fraction of the duration); 0 at or before the
    // start, 1 at or after the end.
    double operator()(double progress) const;

    constexpr bool operator==(const CubicBezier&) const = default;

private:
    double sampleX(double t) const;
    double sampleY(double t) const;
    double sampleDerivativeX(double t) const;

    double x1_, y1_, x2_, y2_;
};

inline constexpr CubicBezier houseCurve{0.23, 1.0, 0.32, 1.0};
inline constexpr CubicBezier easeOut{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicBezier easeInOut{0.42, 0.0, 0.58, 1.0};
inline constexpr CubicBezier linear{0.0, 0.0, 1.0, 1.0};

struct Spring {
    double response = 0.55;
    double dampingFraction = 0.825;
    constexpr bool operator==(const Spring&) const = default;
};

// Where a spring released `offset` away from its rest point with `velocity` (units per second)
// is after `elapsed` seconds, as an offset from rest and a velocity.
struct SpringSample {
    double offset = 0;
    double velocity = 0;
};
SpringSample springSample(const Spring& spring, double offset, double velocity, double elapsed);

// The time after which a spring released from `offset` with `velocity` stays within
// `tolerance` of rest (and moves slower than `tolerance` per 0.1 s); 0 when it starts there.
double springSettleTime(const Spring& spring, double offset, double velocity, double tolerance);

}  // namespace Motion
