#pragma once
// A hand-driven uptime clock for the throttle tests: advances by `step` seconds on every read (0:
// time stands still at 0). Safe to read from several threads.

#include <mutex>

#include "Platform/UptimeClock.h"

namespace tavrik::test {

class SteppingClock final : public UptimeClock {
public:
    explicit SteppingClock(double step) : step_(step) {}
    double seconds() const override {
        std::lock_guard guard(lock_);
        now_ += step_;
        return now_;
    }

private:
    const double step_;
    mutable std::mutex lock_;
    mutable double now_ = 0;
};

}  // namespace tavrik::test
