#pragma once
// Shared fixtures of the duplicate search tests: files of a given size whose contents depend on a
// seed (equal seeds give equal files), byte patches, a recorder of progress reports, a fake clone
// source and a search that must not fail.

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "Support/TempDir.h"
#include "Tools/Duplicates/DuplicateScanner.h"

namespace duplicates::test {

// A group of `files` whose digest is 32 times `digestByte`, its size that of the first copy.
inline DuplicateGroup groupOf(std::vector<DuplicateFile> files, char digestByte) {
    DuplicateGroup group;
    group.bytesPerFile = files.empty() ? 0 : files.front().bytes;
    group.digest = std::string(32, digestByte);
    group.id = DuplicateGroup::idFor(group.bytesPerFile, group.digest);
    group.files = std::move(files);
    return group;
}
// A group of copies of `bytes` bytes at `paths`.
inline DuplicateGroup groupOf(int64_t bytes, const std::vector<std::string>& paths, char digestByte) {
    std::vector<DuplicateFile> files;
    for (const std::string& path : paths) files.push_back(DuplicateFile{.path = path, .bytes = bytes});
    DuplicateGroup group = groupOf(std::move(files), digestByte);
    group.bytesPerFile = bytes;
    group.id = DuplicateGroup::idFor(bytes, group.digest);
    return group;
}

// Writes `size` bytes made from `seed` at `relative` under `dir` (parents created); returns the path.
std::string writeSeeded(const tavrik::test::TempDir& dir, const std::string& relative, size_t size,
                        unsigned seed = 1);
// Flips the byte at `offset` of the file, keeping its size.
void flipByte(const std::string& path, int64_t offset);
// Sets the file's modification time to a fixed moment in the past.
void touchOld(const std::string& path);

using Report = std::tuple<DuplicateScanPhase, int64_t, int64_t>;

// Collects a search's reports from any thread; can cancel the search on the first report of a phase.
class ProgressLog {
public:
    DuplicateScanProgress callback(ScanCancellation* cancelOn = nullptr,
                                   std::optional<DuplicateScanPhase> phase = std::nullopt);
    std::vector<Report> reports() const;
    // The reports of one phase, in order.
    std::vector<Report> of(DuplicateScanPhase phase) const;

private:
    mutable std::mutex lock_;
    std::vector<Report> reports_;
};

// Answers with the sharing given for each path, and none for every other path.
class FakeClones final : public ClonedFileSpace::Source {
public:
    explicit FakeClones(std::map<std::string, ClonedFileSpace::Sharing> answers) : answers_(std::move(answers)) {}
    std::optional<ClonedFileSpace::Sharing> sharing(std::string_view path) const override;

private:
    std::map<std::string, ClonedFileSpace::Sharing> answers_;
};

// Services with no home and a user trash that no fixture holds.
DuplicateScanServices fixtureServices();

// A search that must complete; fails the test otherwise.
DuplicateScanResult searched(const std::string& root, const DuplicateScanServices& services = fixtureServices(),
                             const DuplicateScanProgress& progress = {});

// The paths of every group's copies, group by group.
std::vector<std::vector<std::string>> pathsOf(const DuplicateScanResult& result);

}  // namespace duplicates::test
