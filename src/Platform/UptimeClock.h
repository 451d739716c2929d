#pragma once
// The monotonic clock that throttles progress reports and partial trees: seconds since an
// arbitrary fixed point (the system uptime). Walks take it as a collaborator so tests can
// drive time by hand. `system()` is thread-safe; a test clock belongs to its test.

class UptimeClock {
public:
    virtual ~UptimeClock() = default;
    // Seconds on a monotonic clock; never goes backwards.
    virtual double seconds() const = 0;
    // True for a clock that moves in steps of milliseconds: a reading taken microseconds after
    // the last one tells nothing new, so a loop may read it only every so often. A test clock
    // moves exactly when its test says and is read every time.
    virtual bool isCoarse() const { return false; }

    // CLOCK_MONOTONIC_COARSE (it advances in steps of a few milliseconds). Shared by every
    // scan of the process.
    static const UptimeClock& system();
};
