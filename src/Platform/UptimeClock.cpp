#include "Platform/UptimeClock.h"

#include <time.h>

namespace {

// The coarse clock: read without the time counter, about ten times cheaper, and a few
// milliseconds fine, well below any interval it throttles. A scan asks it every few files.
class SystemUptimeClock final : public UptimeClock {
public:
    double seconds() const override {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    bool isCoarse() const override { return true; }
};

}  // namespace

const UptimeClock& UptimeClock::system() {
    static const SystemUptimeClock instance;
    return instance;
}
