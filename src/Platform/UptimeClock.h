#pragma once
// The monotonic clock that throttles progress reports and partial trees: seconds since an
// arbitrary fixed point (the system uptime). Walks take it as a collaborator so tests can
// drive time by hand. `system()` is thread-safe; a test clock belongs to its test.

class UptimeClock {
public:
    virtual ~UptimeClock() = default;
    // Seconds on a monotonic clock; never goes backwards.
    virtual double seconds() const = 0;

    // CLOCK_MONOTONIC_COARSE (it advances in steps of a few milliseconds). Shared by every
    // scan of the process.
    static const UptimeClock& system();
};
