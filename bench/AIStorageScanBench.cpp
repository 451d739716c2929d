// One AI storage scan of a fixture home (a single process run, so that a script can time it
// beside the bare metadata walk): the known-tool table is built on HOME with no environment
// overrides, every location is measured, and a line with the wall time, the entries checked,
// the bytes and the unreadable count is printed. ai-storage-bench.sh builds the home and
// compares the time with walk-floor.
//
//   AIStorageScanBench HOME

#include <chrono>
#include <cstdio>
#include <string>

#include "Tools/AIStorage/AIStorageScanner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
        return 2;
    }
    AIStorageServices services = AIStorageServices::system();
    services.home = argv[1];
    services.environment = nullptr;

    int64_t entries = 0;
    int64_t jobs = 0;
    const AIStorageProgress progress = [&](const std::string& label, int64_t, int64_t total,
                                           int64_t checked) {
        if (label == "Finished") {
            entries = checked;
            jobs = total;
        }
    };
    ScanCancellation cancellation;
    const auto start = std::chrono::steady_clock::now();
    const JobOutcome<AIStorageSnapshot> outcome =
        AIStorageScanner::scan({}, cancellation, progress, services);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome) return 1;

    size_t locations = 0;
    size_t fingerprinted = 0;
    for (const AIStorageGroup& group : outcome->groups) {
        locations += group.locations.size();
        for (const AIStorageLocation& location : group.locations)
            fingerprinted += location.fingerprint ? 1 : 0;
    }
    std::printf(
        "jobs=%lld locations=%zu fingerprinted=%zu entries=%lld bytes=%lld unreadable=%lld wall=%.3f\n",
        static_cast<long long>(jobs), locations, fingerprinted, static_cast<long long>(entries),
        static_cast<long long>(outcome->bytes()), static_cast<long long>(outcome->unreadableItems), seconds);
    return 0;
}
