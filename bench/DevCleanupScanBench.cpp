// One developer cleanup search of a folder (a single process run, so that a script can time it
// beside the bare metadata walk): discovery and measuring with the real services, then a line
// with the wall time, the folders found, their bytes and the unreadable count.
// dev-cleanup-bench.sh builds the home and compares the time with walk-floor.
//
//   DevCleanupScanBench FOLDER

#include <chrono>
#include <cstdio>
#include <string>

#include "Tools/DevCleanup/DevCleanupScanner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    DevCleanupServices services = DevCleanupServices::system();
    services.home = argv[1];
    int64_t found = 0;
    const DevCleanupScanner::Progress progress = [&](DevCleanupScanPhase phase, const std::string&, int64_t,
                                                     int64_t candidates) {
        if (phase == DevCleanupScanPhase::measuring) found = candidates;
    };
    ScanCancellation cancellation;
    const auto start = std::chrono::steady_clock::now();
    const JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(argv[1], cancellation, progress, services);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome) {
        std::fprintf(stderr, "%s\n", outcome.failureReason().c_str());
        return 1;
    }
    std::printf("found=%lld items=%zu bytes=%lld unreadable=%lld wall=%.3f\n", static_cast<long long>(found),
                outcome->items.size(),
                static_cast<long long>(outcome->bytes), static_cast<long long>(outcome->unreadableItems), seconds);
    return 0;
}
