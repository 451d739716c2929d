#include "Platform/UptimeClock.h"

#include <time.h>

namespace {

class SystemUptimeClock final : public UptimeClock {
public:
    double seconds() const override {
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
};

}  // namespace

const UptimeClock& UptimeClock::system() {
    static const SystemUptimeClock instance;
    return instance;
}
