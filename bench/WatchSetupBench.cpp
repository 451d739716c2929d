// What watching a scan root costs: the time to build the watch tree of a folder (the first
// prepare of a scan), the watches it takes, the memory it holds in the process and in the
// kernel, and the cost of the unchanged path (a second prepare that reuses the snapshot).
//
//   WatchSetupBench FOLDER [ROUNDS]
//
// Run it on the tree of make-tree.py. The kernel's watch limit
// (/proc/sys/fs/inotify/max_user_watches) must exceed the folder count.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Persistence/ScanSessionCache.h"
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
    std::printf("tree %s, kernel watch limit %ld\n", root.c_str(), [] {
        long limit = -1;
        std::ifstream("/proc/sys/fs/inotify/max_user_watches") >> limit;
        return limit;
    }());

    ScanSessionCache cache;
    for (int round = 1; round <= rounds; ++round) {
        const long rssBefore = kibibytes("/proc/self/status", "VmRSS");
        const long slabBefore = kibibytes("/proc/meminfo", "Slab");
        const double cpuStart = cpuMilliseconds();
        auto start = Clock::now();
        auto first = cache.prepare(root, 0);
        const double setup = millisecondsSince(start);
        const double setupCpu = cpuMilliseconds() - cpuStart;
        if (!first.ticket) {
            std::printf("round %d: no watcher (watches ran out?) after %.1f ms\n", round, setup);
            return 1;
        }
        const long rssAfter = kibibytes("/proc/self/status", "VmRSS");
        const long slabAfter = kibibytes("/proc/meminfo", "Slab");
        const size_t watches = first.ticket->watcher->watchCount();

        ScanSnapshot snapshot;
        DiskNode node;
        node.path = root;
        node.name = root;
        node.isDirectory = true;
        snapshot.root = makeNode(std::move(node));
        cache.offer(*first.ticket, snapshot);
        start = Clock::now();
        auto again = cache.prepare(root, 0);
        const double unchanged = millisecondsSince(start);
        const bool reused = again.reusable.has_value();
        start = Clock::now();
        auto generation = cache.flushedGeneration(root);
        const double flushed = millisecondsSince(start);

        first = {};
        again = {};
        start = Clock::now();
        cache.releaseCurrent();
        const double release = millisecondsSince(start);

        std::printf(
            "round %d: setup %.1f ms (cpu %.1f ms), %zu watches, process memory +%ld KiB (%.0f B/watch), "
            "kernel slab +%ld KiB "
            "(%.0f B/watch); unchanged prepare %.3f ms (reused: %s), flushed generation %.3f ms (%s); "
            "release %.1f ms\n",
            round, setup, setupCpu, watches, rssAfter - rssBefore,
            1024.0 * double(rssAfter - rssBefore) / double(watches), slabAfter - slabBefore,
            1024.0 * double(slabAfter - slabBefore) / double(watches), unchanged, reused ? "yes" : "no",
            flushed, generation ? "value" : "none", release);
    }
    return 0;
}
