/*
 * Walks small real trees built in temporary folders and checks what `AIStorageScanner::measure`
 * adds up: allocated bytes, unreadable entries, progress reports and a fingerprint of the tree.
 * The tests go through `walk`, which bundles the result, the tally and the reports so that they
 * can be compared with sizes taken separately from the disk. Where two walks are given one visit
 * state, their order decides which of them counts a folder. The cancelled walk calls the scanner
 * directly, because `walk` makes its own flag.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageTestSupport.h"

using aistorage::test::SteppingClock;
using aistorage::test::treeBytes;
using tavrik::test::allocatedBytesOf;
using tavrik::test::TempDir;

namespace {

// Looks at the path itself, not at a link's target. If `lstat` fails, the zeroed struct makes the
// result 0.
uint64_t deviceOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return static_cast<uint64_t>(info.st_dev);
}

struct Walked {
    AIStorageMeasurement measurement;
    AIStorageWalkTally tally;
    // Entries since the previous report, not a running total.
    std::vector<int64_t> reports;
};

// The device defaults to the root's own; a test passes another one to fence the walk off. With
// `shared` null, the folders seen are kept in the walk's own tally.
Walked walk(const std::string& root, AIStorageVisitState* shared = nullptr,
            const AIStorageServices& services = AIStorageServices::system(),
            std::optional<uint64_t> device = {}) {
    Walked walked;
    ScanCancellation cancellation;
    walked.measurement = AIStorageScanner::measure(
        root, device.value_or(deviceOf(root)), cancellation, walked.tally, shared, true,
        [&](int64_t entries) { walked.reports.push_back(entries); }, services);
    return walked;
}

std::optional<FileTreeFingerprint> fingerprintOf(const std::string& root) {
    return walk(root).measurement.fingerprint;
}

void setOldTimes(const std::string& path) {
    // Access and modification time both become 1,000,000 s after the epoch, so a later write is
    // bound to give a different time.
    const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

TEST(AIStorageMeasure, CountsEveryBlockOnceAndNeverFollowsLinks) {
    TempDir dir;
    // Far larger than the whole of `root`, so following either link to it would show in the byte
    // count.
    dir.writeFile("outside/big", 500'000);
    dir.writeFile("root/a/one", 10'000);
    dir.writeFile("root/a/b/two", 70'000);
    const std::string shared = dir.writeFile("root/linked", 30'000);
    ASSERT_EQ(::link(shared.c_str(), (dir / "root/a/linked-again").c_str()), 0);
    dir.symlink(dir / "outside", "root/a/to-outside");
    dir.symlink(dir / "outside/big", "root/to-big");
    // A target this long takes a block of its own on most file systems; the link adds nothing.
    dir.symlink(std::string(200, 't'), "root/a/long-target");
    dir.mkdirs("root/empty");

    const Walked walked = walk(dir / "root");
    EXPECT_EQ(walked.measurement.bytes, treeBytes(dir / "root"));
    EXPECT_EQ(walked.tally.unreadable, 0);
    EXPECT_FALSE(walked.measurement.skippedSharedDirectory);
    // Root, a, one, b, two, linked, linked-again, to-outside, to-big, long-target, empty: links
    // included.
    ASSERT_TRUE(walked.measurement.fingerprint.has_value());
    EXPECT_EQ(walked.measurement.fingerprint->count, 11u);
    // Both names of the hard-linked file lead to one record, which holds its blocks once, though
    // the fingerprint counts both names.
    ASSERT_EQ(walked.tally.hardLinks.size(), 1u);
    EXPECT_EQ(walked.tally.hardLinks.begin()->second, allocatedBytesOf(shared));
    EXPECT_EQ(walked.reports, std::vector<int64_t>{11});  // the remainder, once

    // The walk never leaves its device: the root itself is then one unreadable entry.
    const Walked fenced =
        walk(dir / "root", nullptr, AIStorageServices::system(), deviceOf(dir / "root") + 1);
    EXPECT_EQ(fenced.measurement.bytes, 0);
    EXPECT_EQ(fenced.tally.unreadable, 1);
    EXPECT_EQ(fenced.measurement.fingerprint->count, 0u);
}

TEST(AIStorageMeasure, DeepTreesAreWalkedWhole) {
    TempDir dir;
    std::string relative = "root";
    for (int level = 0; level < 45; ++level) {
        relative += "/d" + std::to_string(level);
        dir.writeFile(relative + "/f", 5000);
    }
    const Walked walked = walk(dir / "root");
    EXPECT_EQ(walked.measurement.bytes, treeBytes(dir / "root"));
    EXPECT_EQ(walked.tally.unreadable, 0);
    // The root, then one folder and one file on each of the 45 levels: 91 entries.
    EXPECT_EQ(walked.measurement.fingerprint->count, 1u + 45u * 2u);
}

TEST(AIStorageMeasure, FoldersOfASharedVisitStateAreSkippedAndFlagged) {
    TempDir dir;
    dir.writeFile("root/inner/file", 40'000);
    dir.writeFile("root/rest", 40'000);
    AIStorageVisitState shared;
    // The inner folder goes first, so the shared state already knows it when the outer walk
    // arrives there.
    const Walked inner = walk(dir / "root/inner", &shared);
    EXPECT_FALSE(inner.measurement.skippedSharedDirectory);
    const Walked outer = walk(dir / "root", &shared);
    EXPECT_TRUE(outer.measurement.skippedSharedDirectory);
    // The two walks split the tree without overlap: the inner one has `inner` and its file, the
    // outer one has `root` and `rest`.
    EXPECT_EQ(inner.measurement.bytes + outer.measurement.bytes, treeBytes(dir / "root"));
    EXPECT_EQ(outer.tally.seenDirectories.size(), 0u);  // the shared set holds them

    const Walked alone = walk(dir / "root");
    EXPECT_FALSE(alone.measurement.skippedSharedDirectory);
    EXPECT_EQ(alone.measurement.bytes, treeBytes(dir / "root"));
    EXPECT_EQ(alone.tally.seenDirectories.size(), 2u);
}

TEST(AIStorageMeasure, ReportsAfter128EntriesOnceTheIntervalHasPassed) {
    TempDir dir;
    for (int index = 0; index < 299; ++index)
        dir.writeFile("root/f" + std::to_string(index), "");
    // Every read of the clock advances it by 0.2 s: at the 128th entry only 0.2 s have passed,
    // so the clock is read again for the 129th, which reports.
    SteppingClock clock(0.2);
    AIStorageServices services = AIStorageServices::system();
    services.clock = &clock;
    const Walked walked = walk(dir / "root", nullptr, services);
    // 299 empty files and the root make 300 entries. The count starts again after each report, so
    // 129 + 129 leaves 42 for the closing one.
    EXPECT_EQ(walked.reports, (std::vector<int64_t>{129, 129, 42}));

    // Cancelled before it starts, a walk gives no fingerprint and not even the closing report.
    ScanCancellation cancelled;
    cancelled.cancel();
    AIStorageWalkTally tally;
    int calls = 0;
    const AIStorageMeasurement stopped = AIStorageScanner::measure(
        dir / "root", deviceOf(dir / "root"), cancelled, tally, nullptr, false, [&](int64_t) { ++calls; },
        services);
    EXPECT_EQ(stopped.bytes, 0);
    EXPECT_FALSE(stopped.fingerprint.has_value());
    EXPECT_EQ(calls, 0);
}

TEST(AIStorageMeasure, FingerprintFollowsNamesAndContentsButNotReads) {
    TempDir dir;
    const std::string file = dir.writeFile("root/sub/data", 8192);
    dir.writeFile("root/keep", 100);
    for (const char* path : {"root/sub/data", "root/keep", "root/sub", "root"})
        setOldTimes(dir / path);
    const std::string root = dir / "root";

    const std::optional<FileTreeFingerprint> first = fingerprintOf(root);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(fingerprintOf(root), first);

    char buffer[8192];
    const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // With the old access time set above, this read really does move it on a mount that records
    // access times.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 8192);
    ::close(reader);
    EXPECT_EQ(fingerprintOf(root), first) << "reading changes nothing";

    // Name and size stay the same, so only the times and contents can tell the two states apart.
    dir.writeFile("root/sub/data", std::string(8192, 'y'));
    const std::optional<FileTreeFingerprint> rewritten = fingerprintOf(root);
    EXPECT_NE(rewritten, first) << "rewritten at the same size";

    // A rename leaves the file's size and modification time alone; the changed name has to show.
    ASSERT_EQ(::rename(file.c_str(), (dir / "root/sub/renamed").c_str()), 0);
    const std::optional<FileTreeFingerprint> renamed = fingerprintOf(root);
    EXPECT_NE(renamed, rewritten);

    dir.writeFile("root/added", "");
    EXPECT_NE(fingerprintOf(root), renamed);
}

TEST(AIStorageMeasure, UnreadableFolderIsCountedButNotListed) {
    TempDir dir;
    const std::string readable = dir.writeFile("root/ok", 20'000);
    dir.writeFile("root/locked/secret", 20'000);
    ::chmod((dir / "root/locked").c_str(), 0);
    // The locked folder's own blocks count, since its parent can still be listed. The 20,000 bytes
    // inside it are left out.
    const int64_t expected =
        allocatedBytesOf(dir / "root") + allocatedBytesOf(readable) + allocatedBytesOf(dir / "root/locked");
    // Root ignores permission bits and would list the folder anyway. The codes tell failures
    // apart: 1 for a wrong unreadable count, 2 for wrong bytes.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  const Walked walked = walk(dir / "root");
                  if (walked.tally.unreadable != 1) return 1;
                  return walked.measurement.bytes == expected ? 0 : 2;
              }),
              0);
}
