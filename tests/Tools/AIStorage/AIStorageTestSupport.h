#pragma once
// Shared fixtures of the AI storage tests: services over a fixture home, a hand-driven clock,
// a fake clone source, a recorder of progress reports and lookups into a snapshot.

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "Support/SteppingClock.h"
#include "Tools/AIStorage/AIStorageScanner.h"

namespace aistorage::test {

// Services on `home` with exactly the variables of `environment` set.
AIStorageServices servicesFor(const std::string& home, std::map<std::string, std::string> environment = {});

using tavrik::test::SteppingClock;

// Answers with `answer` for `path` only.
class FakeClones final : public ClonedFileSpace::Source {
public:
    FakeClones(std::string path, ClonedFileSpace::Sharing answer) : path_(std::move(path)), answer_(answer) {}
    std::optional<ClonedFileSpace::Sharing> sharing(std::string_view path) const override {
        if (path == path_) return answer_;
        return std::nullopt;
    }

private:
    std::string path_;
    ClonedFileSpace::Sharing answer_;
};

using Report = std::tuple<std::string, int64_t, int64_t, int64_t>;

// Collects the scan's reports from any thread.
struct ProgressLog {
    std::mutex lock;
    std::vector<Report> reports;
    AIStorageProgress callback() {
        return [this](const std::string& label, int64_t done, int64_t total, int64_t entries) {
            std::lock_guard guard(lock);
            reports.emplace_back(label, done, total, entries);
        };
    }
};

// The location at `path`, or null.
const AIStorageLocation* locationAt(const AIStorageSnapshot& snapshot, const std::string& path);
// The group of tool `id`, or null.
const AIStorageGroup* groupOf(const AIStorageSnapshot& snapshot, const std::string& id);
// Σ st_blocks × 512 of every entry under `root` (itself included), each inode once, symbolic
// links neither followed nor counted (a link with a long target takes a block of its own).
int64_t treeBytes(const std::string& root);
// A scan that is not cancelled, with a fresh cancellation; fails the test if it is.
AIStorageSnapshot scanned(const AIStorageServices& services,
                          const std::vector<AIStorageCustomLocation>& tracked = {},
                          const AIStorageProgress& progress = {});

}  // namespace aistorage::test
