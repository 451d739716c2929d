#pragma once
// Helpers shared by the scanner tests: a hand-driven clock and one that ticks, a child lookup by
// name, fixture builders for the odd file kinds, and a walk harness with its own environment and
// state.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/UptimeClock.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/ItemMeasurement.h"
#include "Scanning/ScanCancellation.h"
#include "Support/TempDir.h"
#include "Scanning/ScanWalkContext.h"
#include "Scanning/ToolLocations.h"

namespace tavrik::test {

class FakeClock final : public UptimeClock {
public:
    explicit FakeClock(double start = 1000.0) : now(start) {}
    double seconds() const override { return now; }
    double now;
};

// Moves on half a second at every reading, so every throttled progress report and partial tree
// falls due; safe to read from several walk threads at once.
class TickingClock final : public UptimeClock {
public:
    double seconds() const override {
        std::lock_guard guard(mutex_);
        return now_ += 0.5;
    }

private:
    mutable std::mutex mutex_;
    mutable double now_ = 1000.0;
};

// The descriptors the process holds open now.
size_t openDescriptors();

// The identity of the item at `path` (lstat).
FileKey keyOf(const std::string& path);

// The first child of `node` called `name`, or null.
inline const DiskNode* child(const DiskNode& node, const std::string& name) {
    for (const DiskNodePtr& candidate : node.children) {
        if (candidate->name == name) return candidate.get();
    }
    return nullptr;
}

// A file of `bytes` length whose blocks are really allocated (fallocate), without writing them.
inline std::string allocatedFile(const std::string& path, off_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (bytes > 0) (void)::posix_fallocate(fd, 0, bytes);
        ::close(fd);
    }
    return path;
}

// A sparse file: `bytes` long, one 4 KiB block of data at its end.
inline std::string sparseFile(const std::string& path, off_t bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        std::string block(4096, 'x');
        (void)::pwrite(fd, block.data(), block.size(), bytes - 4096);
        ::close(fd);
    }
    return path;
}

// A folder chain d/d/d/… `levels` deep under `base`, built with descriptors so the total path
// may exceed PATH_MAX. Puts a file of `fileBytes` at the bottom. Returns nothing.
inline void deepChain(const std::string& base, int levels, size_t fileBytes) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        ::mkdirat(fd, "d", 0755);
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) return;
    int file = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
        std::string data(fileBytes, 'x');
        (void)::write(file, data.data(), data.size());
        ::close(file);
    }
    ::close(fd);
}

// Removes a chain built by deepChain (the fixture folder's remover works by path).
void removeDeepChain(const std::string& base);

// Totals of a tree counted independently of the scanner (plain recursion over descriptors):
// regular files and their allocated bytes, each inode's bytes once; folders.
struct IndependentCount {
    int64_t bytes = 0;
    int64_t files = 0;
    int64_t folders = 0;
};
IndependentCount countTree(const std::string& root);

// Writes root/shared/a, root/shared/deep/b and root/other/c into `dir`: the tree the mount
// tests bind "shared" of a second time. Returns the root's path.
std::string writeSharedTree(TempDir& dir);

// A temporary folder for a deep chain, on a memory file system when there is one; the chain is
// taken apart folder by folder first, since its paths are too long for a tree walk.
class ChainDir {
public:
    ChainDir() = default;
    ~ChainDir();
    ChainDir(const ChainDir&) = delete;
    ChainDir& operator=(const ChainDir&) = delete;
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_{TempDir::Location::memoryWhenAvailable};
};

// One walk with its own job-wide pieces, for calling the walks directly.
struct WalkHarness {
    explicit WalkHarness(const std::string& home, bool publishPartials = false)
        : environment(WalkEnvironment::make(cancellation, hardLinks, visitedFolders, home)),
          state(publishPartials, nullptr, clock, &largest) {
        environment.folders = UserFolders::of(home, {});
        environment.recommendationPaths = ToolLocations::recommendationPaths(environment.folders);
        environment.clock = &clock;
        state.progress = [this](const std::string& text, int64_t folders, int64_t files) {
            progress.push_back({text, folders, files});
        };
    }

    struct Report {
        std::string text;
        int64_t folders;
        int64_t files;
    };

    ScanCancellation cancellation;
    HardLinkCollector hardLinks;
    SharedFileKeySet visitedFolders;
    FakeClock clock;
    LargestFileCollector largest;
    WalkEnvironment environment;
    WalkState state;
    std::vector<Report> progress;
    std::vector<DiskNodePtr> partials;
};

}  // namespace tavrik::test
