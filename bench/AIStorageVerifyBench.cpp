// The re-walk that proves an AI storage cache unchanged before it goes to the Trash, timed on a
// fixture home (a single process run, so that a script can time it beside the bare metadata
// walk). The home's caches are scanned once, untimed, for their fingerprints; then the Claude
// Code cache ("HOME/.claude/cache") is checked again and a line with the wall time of that check,
// the entries it walked and its answer is printed. ai-storage-verify-bench.sh builds the home and
// compares the time with walk-floor on one thread.
//
//   AIStorageVerifyBench HOME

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

    ScanCancellation cancellation;
    const JobOutcome<AIStorageSnapshot> outcome = AIStorageScanner::scan({}, cancellation, {}, services);
    if (!outcome) return 1;
    const std::string cache = services.home + "/.claude/cache";
    const AIStorageLocation* location = nullptr;
    for (const AIStorageGroup& group : outcome->groups) {
        for (const AIStorageLocation& candidate : group.locations) {
            if (candidate.path == cache) location = &candidate;
        }
    }
    if (!location || !location->fingerprint) {
        std::fprintf(stderr, "no fingerprinted cache at %s\n", cache.c_str());
        return 1;
    }

    int64_t entries = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool matches =
        AIStorageScanner::stillMatches(*location, [&](int64_t checked) { entries = checked; }, services);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("entries=%lld matches=%d wall=%.3f\n", static_cast<long long>(entries), matches ? 1 : 0, seconds);
    return matches ? 0 : 1;
}
