// Measuring: hard-link ownership across found folders, the contents fingerprint and the
// contents check.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DevCleanupTestSupport.h"

namespace {

using devcleanup::test::itemAt;
using devcleanup::test::makeProject;
using devcleanup::test::scanned;
using devcleanup::test::servicesFor;
using devcleanup::test::treeBytes;
using tavrik::test::allocatedBytesOf;
using tavrik::test::TempDir;

// Two projects whose node_modules share one hard-linked file of 64 KiB.
struct SharedLinkFixture {
    TempDir dir;
    std::string first;
    std::string second;
    int64_t linkBytes = 0;

    // Both projects must exist before the link is made, since its new name goes inside the second
    // one. The folder s/a sorts before s/b, which makes first the earlier holder in path order.
    SharedLinkFixture() {
        first = makeProject(dir, "s/a", "node_modules", "package.json", 4096);
        second = makeProject(dir, "s/b", "node_modules", "package.json", 4096);
        const std::string shared = dir.writeFile("s/a/node_modules/pkg/big", 65'536);
        EXPECT_EQ(::link(shared.c_str(), (second + "/big").c_str()), 0);
        // The size is taken from the disk blocks the file occupies, not from the 65,536 bytes
        // written, because the expectations are in allocated bytes too.
        linkBytes = allocatedBytesOf(shared);
    }
};

TEST(DevCleanupMeasuring, HardLinkIsChargedToTheFirstHolderInPathOrder) {
    SharedLinkFixture f;
    const DevCleanupResult result = scanned(f.dir / "s", servicesFor(f.dir / "home"));
    const DevCleanupItem* first = itemAt(result, f.first);
    const DevCleanupItem* second = itemAt(result, f.second);
    ASSERT_TRUE(first && second);
    // treeBytes looks at one folder alone, so it counts the shared file in both. The first holder
    // keeps that full figure, and the second must come out lower by exactly linkBytes.
    EXPECT_EQ(first->bytes, treeBytes(f.first));
    EXPECT_EQ(second->bytes, treeBytes(f.second) - f.linkBytes);
    // The total is the sum after the correction, so the shared file enters it once.
    EXPECT_EQ(result.bytes, first->bytes + second->bytes);
    EXPECT_EQ(result.unreadableItems, 0);
}

// An incomplete folder may not own a shared file, even when it comes first in path order. The
// charge then moves to the next complete holder, and the incomplete one gives the bytes back.
TEST(DevCleanupMeasuring, HardLinkGoesToTheSecondHolderWhenTheFirstIsIncomplete) {
    SharedLinkFixture f;
    f.dir.writeFile("s/a/node_modules/locked/secret", 4096);
    ::chmod((f.first + "/locked").c_str(), 0);
    const std::string scope = f.dir / "s";
    const std::string home = f.dir / "home";
    const int64_t secondBytes = treeBytes(f.second);
    // Only the file inside locked is taken off. The locked folder itself can still be seen from
    // its parent, so its own blocks stay in the expected figure.
    const int64_t firstReadable = treeBytes(f.first) - allocatedBytesOf(f.first + "/locked/secret");
    // Mode 0 does not stop a privileged user from listing a folder, so the scan runs without
    // privileges. Each check returns its own number, which makes a failure show the step it came
    // from.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  const ScanCancellation cancellation;
                  JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, {}, servicesFor(home));
                  if (!outcome) return 1;
                  const DevCleanupItem* first = itemAt(*outcome, f.first);
                  const DevCleanupItem* second = itemAt(*outcome, f.second);
                  if (!first || !second) return 2;
                  if (first->unreadableItems != 1 || second->unreadableItems != 0) return 3;
                  if (second->bytes != secondBytes) return 4;
                  // The first folder loses the shared bytes on top of what it could not read, so
                  // the file is still charged once overall.
                  return first->bytes == firstReadable - f.linkBytes ? 0 : 5;
              }),
              0);
}

TEST(DevCleanupMeasuring, TwoLinksInOneFolderCountOnce) {
    TempDir dir;
    const std::string modules = makeProject(dir, "s/a", "node_modules", "package.json", 4096);
    const std::string file = dir.writeFile("s/a/node_modules/one", 65'536);
    // The second name goes into the sub folder of the same node_modules, so one walk meets the
    // same file twice. It must count the file once, with no other folder to settle the ownership
    // with.
    ASSERT_EQ(::link(file.c_str(), (modules + "/sub/two").c_str()), 0);
    const DevCleanupResult result = scanned(dir / "s", servicesFor(dir / "home"));
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].bytes, treeBytes(modules));
}

// Builds a measured folder from bare numbers, so the ownership rules can be tried with sizes that
// no real tree would give. Each entry of hardLinks pairs a file's key with the bytes it occupies.
DevMeasuredCandidate measuredCandidate(std::string path, int64_t bytes, int64_t unreadable,
                                       FileTreeHardLinks hardLinks) {
    DevCleanupItem item;
    item.path = std::move(path);
    item.bytes = bytes;
    item.unreadableItems = unreadable;
    return {item, std::move(hardLinks)};
}

TEST(DevCleanupMeasuring, OwnershipSkipsAbsentCandidatesAndMarksImpossibleCorrections) {
    const FileKey shared{1, 10};
    const FileKey other{1, 11};
    std::vector<std::optional<DevMeasuredCandidate>> measured;
    measured.push_back(measuredCandidate("/s/a", 1000, 2, {{shared, 400}}));  // incomplete: not the owner
    measured.push_back(std::nullopt);                                          // changed: left out
    measured.push_back(measuredCandidate("/s/c", 300, 0, {{shared, 400}, {other, 100}}));  // owns `shared`
    measured.push_back(measuredCandidate("/s/d", 500, 0, {{shared, 400}, {other, 100}}));
    auto [items, marked] = DevCleanupScanner::ownedItems(std::move(measured));
    // The absent candidate leaves no gap: three items come back from four slots, so /s/c is at
    // index 1 and /s/d at index 2.
    ASSERT_EQ(items.size(), 3u);
    // 1000 less the 400 of the shared file gives 600. The count of 2 unreadable entries passes
    // through unchanged.
    EXPECT_EQ(items[0].bytes, 600);
    EXPECT_EQ(items[0].unreadableItems, 2);
    // /s/c owns `shared` and `other`; /s/d gives back both.
    EXPECT_EQ(items[1].bytes, 300);
    // 500 - 400 - 100 is exactly 0, which is a valid size, so this item is not marked as
    // impossible.
    EXPECT_EQ(items[2].bytes, 0);
    EXPECT_EQ(marked, 0);

    std::vector<std::optional<DevMeasuredCandidate>> impossible;
    impossible.push_back(measuredCandidate("/s/a", 400, 0, {{shared, 400}}));
    impossible.push_back(measuredCandidate("/s/b", 100, 0, {{shared, 400}}));  // cannot give 400 back
    auto [checked, impossibleMarked] = DevCleanupScanner::ownedItems(std::move(impossible));
    // Giving back 400 from 100 would leave -300. The size is kept at 100 instead, and the item
    // gets one unreadable entry, so it counts as incomplete from here on.
    EXPECT_EQ(checked[1].bytes, 100);
    EXPECT_EQ(checked[1].unreadableItems, 1);
    EXPECT_EQ(impossibleMarked, 1);
}

// Walks the folder once through the scanner's own measure, starting from the device that the
// folder itself is on. It is called before and after a change, so it must not alter the tree.
FileTreeFingerprint fingerprintOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    const ScanCancellation cancellation;
    FileTreeWalkTally tally;
    const FileTreeMeasurement measured = DevCleanupScanner::measure(path, static_cast<uint64_t>(info.st_dev), cancellation,
                                                                    tally, {}, servicesFor("/nonexistent"));
    // A walk with unreadable entries is reported here, because a missing fingerprint is replaced
    // by a default one below and could otherwise pass for a stable result.
    EXPECT_EQ(tally.unreadable, 0);
    return measured.fingerprint.value_or(FileTreeFingerprint{});
}

TEST(DevCleanupMeasuring, FingerprintFollowsEveryChangeButNotReading) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const std::string&)> change;
        bool changes;
    };
    const auto setTimes = [](const std::string& path, long seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    const std::vector<Case> cases = {
        {"modification time", [&](const TempDir&, const std::string& m) { setTimes(m + "/sub/file", 12345); }, true},
        {"status-change time", [](const TempDir&, const std::string& m) {
             // Setting the owner to the one the file already has needs no privileges and leaves
             // contents and modification time alone. Only the status-change time moves, so this
             // case fails if the fingerprint ignores it.
             struct stat info {};
             ::lstat((m + "/sub/file").c_str(), &info);
             ::chown((m + "/sub/file").c_str(), info.st_uid, info.st_gid);
         }, true},
        {"mode", [](const TempDir&, const std::string& m) { ::chmod((m + "/sub/file").c_str(), 0600); }, true},
        {"rename", [](const TempDir&, const std::string& m) {
             ::rename((m + "/sub/file").c_str(), (m + "/sub/renamed").c_str());
         }, true},
        {"added entry", [](const TempDir& dir, const std::string&) { dir.writeFile("p/node_modules/sub/new", ""); }, true},
        {"removed entry", [](const TempDir&, const std::string& m) { ::unlink((m + "/sub/file").c_str()); }, true},
        {"reading", [](const TempDir&, const std::string& m) {
             (void)tavrik::test::readFile(m + "/sub/file");
         }, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree, since several of them rename or remove the file that the next
        // one needs.
        TempDir dir;
        const std::string modules = makeProject(dir, "p", "node_modules", "package.json", 4096);
        const FileTreeFingerprint before = fingerprintOf(modules);
        EXPECT_EQ(fingerprintOf(modules), before) << c.name;  // stable while nothing changes
        // The kernel stamps files from a clock that advances in steps of some milliseconds.
        // Without the pause, a change could get the same time as the creation and go unnoticed.
        usleep(10'000);  // let the status-change clock move on
        c.change(dir, modules);
        // The comparison works in both directions: the first six changes must alter the
        // fingerprint, and reading the file must not.
        EXPECT_EQ(fingerprintOf(modules) != before, c.changes) << c.name;
    }
}

TEST(DevCleanupMeasuring, ContentsCheckComparesTheFingerprintOfACompleteWalk) {
    TempDir dir;
    const std::string modules = makeProject(dir, "s/p", "node_modules", "package.json", 4096);
    const DevCleanupServices services = servicesFor(dir / "home");
    const DevCleanupResult result = scanned(dir / "s", services);
    ASSERT_EQ(result.items.size(), 1u);
    DevCleanupItem item = result.items[0];
    int64_t lastCount = 0;
    EXPECT_TRUE(DevCleanupScanner::stillMatchesContents(item, [&](int64_t count) { lastCount = count; }, services));
    EXPECT_EQ(lastCount, 3);  // the folder, sub and file

    // An item that was not measured completely is refused without a walk.
    DevCleanupItem incomplete = item;
    incomplete.unreadableItems = 1;
    lastCount = 0;
    // The walk reports through the callback, so a count that stays 0 shows that the refusal came
    // before it began.
    EXPECT_FALSE(DevCleanupScanner::stillMatchesContents(incomplete, [&](int64_t count) { lastCount = count; }, services));
    EXPECT_EQ(lastCount, 0);

    // The path, the number of entries and the size all stay the same, so only the file's times can
    // give the rewrite away.
    dir.writeFile("s/p/node_modules/sub/file", 4096);  // rewritten at the same size
    EXPECT_FALSE(DevCleanupScanner::stillMatchesContents(item, {}, services));
}

}  // namespace
