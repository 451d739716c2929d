// What watching a scan root costs: a scan that builds the watch tree on its walk against the
// same scan without a session (the watches' share of the one pass), the watches it takes, the
// memory they hold in the process and in the kernel, and the cost of the unchanged path (a
// second prepare that reuses the snapshot).
//
//   WatchSetupBench FOLDER [ROUNDS [LIMIT]]
//
// Run it on the tree of make-tree.py. The kernel's watch limit
// (/proc/sys/fs/inotify/max_user_watches) must exceed the folder count, unless LIMIT (the watches
// the watcher may take) is smaller than the tree: then the folders left out are followed by their
// change times, and a flush reads every one of them.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Persistence/ScanSessionCache.h"
#include "Scanning/DiskScanner.h"
#include "Platform/Paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuMilliseconds() {
    struct timespec now;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A "Name:   123 kB" line of /proc/self/status or /proc/meminfo, in KiB.
long kibibytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string root = Paths::resolvingSymlinks(argv[1]);
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const long limit = argc > 3 ? std::atol(argv[3]) : 0;
    std::printf("tree %s, kernel watch limit %ld\n", root.c_str(), [] {
        long limit = -1;
        std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
        return limit;
    }());

    ScanSessionCache cache;
    if (limit > 0) cache.setWatchLimit(static_cast<size_t>(limit));
    static ScanCancellation never;
    auto scanOnce = [&](ScanSession* session) {
        DiskScanner::ScanServices services;
        services.session = session;
        services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
        return DiskScanner::scan(root, never, nullptr, nullptr, services);
    };
    for (int round = 1; round <= rounds; ++round) {
        auto start = Clock::now();
        if (!scanOnce(nullptr)) return 1;
        const double bare = millisecondsSince(start);

        const long rssBefore = kibibytes("/proc/self/status", "VmRSS");
        const long slabBefore = kibibytes("/proc/meminfo", "Slab");
        const double cpuStart = cpuMilliseconds();
        start = Clock::now();
        auto watched = scanOnce(&cache);
        const double setup = millisecondsSince(start);
        const double setupCpu = cpuMilliseconds() - cpuStart;
        const auto watcher = cache.currentWatcher();
        if (!watched || !watched->sessionGeneration || !watcher) {
            std::printf("round %d: no watcher (watches ran out?) after %.1f ms\n", round, setup);
            return 1;
        }
        const long rssAfter = kibibytes("/proc/self/status", "VmRSS");
        const long slabAfter = kibibytes("/proc/meminfo", "Slab");
        const size_t watches = watcher->watchCount();
        const WatchCoverage coverage = watcher->coverage();

        start = Clock::now();
        auto again = scanOnce(&cache);
        const double unchanged = millisecondsSince(start);
        const bool reused = again && again->snapshot.root == watched->snapshot.root;
        start = Clock::now();
        auto generation = cache.flushedGeneration(root);
        const double flushed = millisecondsSince(start);

        start = Clock::now();
        cache.releaseCurrent();
        const double release = millisecondsSince(start);
        std::printf("round %d: scan without watching %.1f ms; ", round, bare);
        if (coverage.unwatchedFolders > 0)
            std::printf("%lld folders followed by their change times (%lld of them shown); ",
                        static_cast<long long>(coverage.unwatchedFolders),
                        static_cast<long long>(coverage.unwatchedShownFolders));
        std::printf(
            "scan with watching %.1f ms (cpu %.1f ms), %zu watches, process memory +%ld KiB (%.0f B/watch, the map included), "
            "kernel slab +%ld KiB "
            "(%.0f B/watch); unchanged scan %.3f ms (reused: %s), flushed generation %.3f ms (%s); "
            "release %.1f ms\n",
            setup, setupCpu, watches, rssAfter - rssBefore,
            1024.0 * double(rssAfter - rssBefore) / double(watches), slabAfter - slabBefore,
            1024.0 * double(slabAfter - slabBefore) / double(watches), unchanged, reused ? "yes" : "no",
            flushed, generation ? "value" : "none", release);
    }
    return 0;
}
