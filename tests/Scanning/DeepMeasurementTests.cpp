#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Scanning/DeepMeasurement.h"
#include "Scanning/ScannerTestSupport.h"
#include "Support/TempDir.h"

using tavrik::test::allocatedBytesOf;
using tavrik::test::TempDir;
using tavrik::test::TickingClock;
using tavrik::test::WalkHarness;

namespace {

DiskNodePtr measure(WalkHarness& harness, const std::string& path) {
    FolderTarget target = FolderTarget::start(path);
    PartialNodeCallback partial = [&](const DiskNodePtr& node) { harness.partials.push_back(node); };
    return DiskScanner::scanDeepDirectory(target, harness.environment, harness.state, partial);
}

}  // namespace

TEST(LargestFileCollector, ThresholdOrderAndTies) {
    LargestFileCollector collector;
    collector.record("/under", 99'999'999);
    EXPECT_TRUE(collector.files().empty());
    EXPECT_FALSE(collector.considers(99'999'999));
    collector.record("/exact", 100'000'000);
    ASSERT_EQ(collector.files().size(), 1u);

    for (int index = 0; index < 19; ++index) {
        collector.record("/f" + std::to_string(index + 10), 200'000'000 + index);
    }
    ASSERT_EQ(collector.files().size(), 20u);
    EXPECT_EQ(collector.files().front().path, "/f28");
    EXPECT_EQ(collector.files().back().path, "/exact");

    collector.record("/zzz", 100'000'000);  // ties with the 20th but its path is not smaller
    EXPECT_EQ(collector.files().back().path, "/exact");
    collector.record("/aaa", 100'000'000);  // ties and sorts first: pushes the 20th out
    EXPECT_EQ(collector.files().back().path, "/aaa");
    EXPECT_EQ(collector.files().size(), 20u);

    LargestFileCollector ties;
    ties.record("/b", 100'000'000);
    ties.record("/a", 100'000'000);
    ties.record("/c", 300'000'000);
    ASSERT_EQ(ties.files().size(), 3u);
    EXPECT_EQ(ties.files()[0].path, "/c");
    EXPECT_EQ(ties.files()[1].path, "/a");
    EXPECT_EQ(ties.files()[2].path, "/b");
}

TEST(DeepMeasurement, CountsRegularFilesOnceAndIgnoresEverythingElse) {
    TempDir dir;
    const std::string root = dir.mkdirs("root");
    const std::string a = dir.writeFile("root/one/a.bin", 50'000);
    const std::string big = tavrik::test::allocatedFile(dir / "root/one/big.iso", 100'000'000);
    dir.mkdirs("root/two");
    ASSERT_EQ(::link(big.c_str(), (dir / "root/two/big-link.iso").c_str()), 0);
    const std::string sparse = tavrik::test::sparseFile(dir / "root/two/sparse.img", 50'000'000);
    dir.writeFile("root/two/empty", "");
    dir.writeFile("root/two/Songs.musiclibrary", 3000);
    ASSERT_EQ(::mkfifo((dir / "root/two/pipe").c_str(), 0644), 0);
    dir.writeFile("elsewhere/huge", 300'000);
    dir.symlink(dir / "elsewhere", "root/two/link-to-folder");
    dir.symlink(dir / "root", "root/one/loop");

    WalkHarness harness(dir / "home");
    DiskNodePtr node = measure(harness, root);
    const int64_t expected = allocatedBytesOf(a) + allocatedBytesOf(big) + allocatedBytesOf(sparse) +
                             allocatedBytesOf(dir / "root/two/Songs.musiclibrary");
    EXPECT_EQ(node->bytes, expected);
    EXPECT_LT(allocatedBytesOf(sparse), 50'000'000);
    EXPECT_TRUE(node->children.empty());
    EXPECT_TRUE(node->isDirectory);
    EXPECT_FALSE(node->isPartial);
    EXPECT_EQ(node->name, "root");
    EXPECT_EQ(harness.state.visitedFileCount, 6);  // a, big, link, sparse, empty, musiclibrary file
    EXPECT_EQ(harness.state.visitedFolderCount, 3);
    EXPECT_EQ(harness.state.issues.count, 0);
    ASSERT_EQ(harness.largest.files().size(), 1u);
    EXPECT_GE(harness.largest.files()[0].bytes, 100'000'000);
}

TEST(DeepMeasurement, TenThousandLevelsWithoutRecursion) {
    tavrik::test::ChainDir chain;
    const std::string& root = chain.path();
    tavrik::test::deepChain(root, 10'000, 5000);
    WalkHarness harness(root + "/home");
    DiskNodePtr node = measure(harness, root);
    EXPECT_GT(node->bytes, 0);
    EXPECT_EQ(node->bytes % 4096, 0);
    EXPECT_EQ(harness.state.visitedFolderCount, 10'001);
    EXPECT_EQ(harness.state.visitedFileCount, 1);
    EXPECT_EQ(harness.state.issues.count, 0);
}

TEST(DeepMeasurement, DiscoveredDirectoriesOfOpaqueAndDeepStarts) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.writeFile("p/node_modules/x/node_modules/y/f", 10'000);
    dir.writeFile("p/node_modules/g", 10'000);
    dir.writeFile("deep/.next/node_modules/f", 20'000);
    dir.writeFile("deep/.next/page", 20'000);
    dir.writeFile(".codex/history", 5000);

    WalkHarness harness(home);
    DiskNodePtr opaque = measure(harness, dir / "p/node_modules");
    EXPECT_EQ(harness.state.discoveredDirectories.size(), 1u);
    EXPECT_EQ(harness.state.discoveredDirectories.at(dir / "p/node_modules"), opaque->bytes);

    WalkHarness deep(home);
    DiskNodePtr folder = measure(deep, dir / "deep");
    EXPECT_EQ(deep.state.discoveredDirectories.size(), 2u);
    EXPECT_EQ(deep.state.discoveredDirectories.at(dir / "deep/.next"), folder->bytes);
    EXPECT_EQ(deep.state.discoveredDirectories.at(dir / "deep/.next/node_modules"),
              allocatedBytesOf(dir / "deep/.next/node_modules/f"));

    WalkHarness codex(dir.path());
    measure(codex, dir / ".codex");
    EXPECT_EQ(codex.state.discoveredDirectories.count(dir / ".codex"), 1u);
}

TEST(DeepMeasurement, SkipsWithoutRecordOrWithSkippedLibraries) {
    TempDir dir;
    dir.writeFile("root/keep", 10'000);
    dir.writeFile("root/Pics.photoslibrary/photo", 10'000);

    WalkHarness harness(dir / "home");
    harness.environment.scanPhotosLibraries = false;
    DiskNodePtr node = measure(harness, dir / "root");
    EXPECT_EQ(node->bytes, allocatedBytesOf(dir / "root/keep"));
    EXPECT_EQ(harness.state.issues.count, 1);
    EXPECT_EQ(harness.state.issues.skippedPhotosLibraries, 1);
    EXPECT_EQ(harness.state.issues.reasons.at(dir / "root/Pics.photoslibrary"),
              ScanIssueReason::photosAccessRequired);

    struct stat info {};
    ASSERT_EQ(::stat((dir / "root").c_str(), &info), 0);
    WalkHarness other(dir / "home");
    other.environment.allowedDevices = std::vector<uint64_t>{static_cast<uint64_t>(info.st_dev) + 1};
    EXPECT_EQ(measure(other, dir / "root")->bytes, 0);
    EXPECT_EQ(other.state.issues.count, 0);
    EXPECT_EQ(other.state.visitedFolderCount, 0);
}

TEST(DeepMeasurement, UnlistableSubfolderIsOneIssueAndOneVisitedFolder) {
    TempDir dir;
    dir.writeFile("root/ok", 10'000);
    dir.writeFile("root/locked/secret", 10'000);
    ::chmod((dir / "root/locked").c_str(), 0);
    const std::string root = dir / "root";
    const int64_t okBytes = allocatedBytesOf(dir / "root/ok");
    int status = tavrik::test::runUnprivileged([&] {
        WalkHarness harness(dir / "home");
        DiskNodePtr node = measure(harness, root);
        if (node->bytes != okBytes) return 1;
        if (harness.state.issues.count != 1) return 2;
        if (harness.state.issues.reasons.at(root + "/locked") != ScanIssueReason::accessDenied) return 3;
        if (harness.state.visitedFolderCount != 2) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(DeepMeasurement, PartialNodesCarryTheRunningTotalAndStopOnCancel) {
    TempDir dir;
    for (int index = 0; index < 4; ++index)
        dir.writeFile("root/sub/f" + std::to_string(index), 8192);

    TickingClock ticking;
    WalkHarness harness(dir / "home", true);
    WalkState state(true, nullptr, ticking);
    std::vector<DiskNodePtr> partials;
    PartialNodeCallback partial = [&](const DiskNodePtr& node) { partials.push_back(node); };
    DiskNodePtr node = DiskScanner::scanDeepDirectory(FolderTarget::start(dir / "root"), harness.environment,
                                                      state, partial);
    ASSERT_GE(partials.size(), 4u);
    for (size_t index = 1; index < partials.size(); ++index) {
        EXPECT_GE(partials[index]->bytes, partials[index - 1]->bytes);
        EXPECT_TRUE(partials[index]->isPartial);
        EXPECT_TRUE(partials[index]->children.empty());
        EXPECT_EQ(partials[index]->path, dir / "root");
    }
    EXPECT_EQ(partials.back()->bytes, node->bytes);

    // Each further walk is a job of its own, with its own visited folders.
    SharedFileKeySet secondJob;
    harness.environment.visitedFolders = &secondJob;
    WalkState cancelling(true, nullptr, ticking);
    std::vector<DiskNodePtr> afterCancel;
    PartialNodeCallback cancelOnFirst = [&](const DiskNodePtr& partialNode) {
        afterCancel.push_back(partialNode);
        harness.cancellation.cancel();
    };
    DiskNodePtr cancelled = DiskScanner::scanDeepDirectory(FolderTarget::start(dir / "root"),
                                                           harness.environment, cancelling, cancelOnFirst);
    EXPECT_EQ(cancelled->bytes, 0);
    EXPECT_EQ(afterCancel.size(), 1u);
    EXPECT_TRUE(cancelling.discoveredDirectories.empty());

    WalkState quiet(false, nullptr, ticking);
    std::vector<DiskNodePtr> none;
    PartialNodeCallback record = [&](const DiskNodePtr& partialNode) { none.push_back(partialNode); };
    ScanCancellation fresh;
    SharedFileKeySet thirdJob;
    WalkEnvironment environment = harness.environment;
    environment.cancellation = &fresh;
    environment.visitedFolders = &thirdJob;
    DiskScanner::scanDeepDirectory(FolderTarget::start(dir / "root"), environment, quiet, record);
    EXPECT_TRUE(none.empty());
}
