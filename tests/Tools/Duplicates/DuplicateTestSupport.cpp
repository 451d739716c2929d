/*
 * Builds duplicate-search fixtures on disk and runs the real scanner over them. Seeded files
 * supply equal or distinct contents, while the byte flip and the timestamp change alter a file
 * without changing its size. The progress recorder hands the scanner a callback that stores
 * reports under a mutex and can cancel the scan from inside a report. The search helper turns a
 * failed outcome into a test failure plus an empty result, so callers still get a value to
 * inspect.
 */
#include "Tools/Duplicates/DuplicateTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace duplicates::test {

std::string writeSeeded(const tavrik::test::TempDir& dir, const std::string& relative, size_t size, unsigned seed) {
    std::string contents(size, '\0');
    // The xorshift steps below would stay at zero forever from a zero state, so seed 0 is shifted
    // to 1 and starts at 2654435761.
    uint32_t state = 2'654'435'761u * (seed + 1);
    for (char& c : contents) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return dir.writeFile(relative, contents);
}

void flipByte(const std::string& path, int64_t offset) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, offset), 1);
    // The complement differs from every byte value, so the contents are sure to change.
    byte = static_cast<char>(~byte);
    ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
    ::close(fd);
}

void touchOld(const std::string& path) {
    const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

DuplicateScanProgress ProgressLog::callback(ScanCancellation* cancelOn, std::optional<DuplicateScanPhase> phase) {
    // The callback keeps a pointer to this log, which must outlive the search. With no phase given
    // the comparison is false for every report, so nothing is cancelled.
    return [this, cancelOn, phase](DuplicateScanPhase reported, int64_t count, int64_t total) {
        {
            std::lock_guard guard(lock_);
            reports_.emplace_back(reported, count, total);
        }
        if (cancelOn && reported == phase) cancelOn->cancel();
    };
}

std::vector<Report> ProgressLog::reports() const {
    std::lock_guard guard(lock_);
    return reports_;
}

std::vector<Report> ProgressLog::of(DuplicateScanPhase phase) const {
    std::vector<Report> matching;
    for (const Report& report : reports()) {
        if (std::get<0>(report) == phase) matching.push_back(report);
    }
    return matching;
}

std::optional<ClonedFileSpace::Sharing> FakeClones::sharing(std::string_view path) const {
    const auto found = answers_.find(std::string(path));
    if (found == answers_.end()) return std::nullopt;
    return found->second;
}

DuplicateScanServices fixtureServices() {
    DuplicateScanServices services;
    services.userTrash = "/nonexistent/Trash";
    return services;
}

DuplicateScanResult searched(const std::string& root, const DuplicateScanServices& services,
                             const DuplicateScanProgress& progress) {
    ScanCancellation cancellation;
    JobOutcome<DuplicateScanResult> outcome = DuplicateScanner::scan(root, cancellation, progress, services);
    EXPECT_TRUE(outcome.hasValue()) << "search failed or was cancelled: " << outcome.failureReason();
    if (!outcome) return {};
    return std::move(outcome).value();
}

std::vector<std::vector<std::string>> pathsOf(const DuplicateScanResult& result) {
    std::vector<std::vector<std::string>> paths;
    for (const DuplicateGroup& group : result.groups) {
        paths.emplace_back();
        for (const DuplicateFile& file : group.files) paths.back().push_back(file.path);
    }
    return paths;
}

}  // namespace duplicates::test
