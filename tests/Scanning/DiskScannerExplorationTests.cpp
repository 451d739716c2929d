/*
 * Checks the two ways to look deeper into a folder after a scan: measuring a subfolder again, and
 * opening the "Other" item that a scan folded small entries into. Real files are written to a
 * temporary folder, and the result is compared with a fresh scan of the same place, which serves
 * as the reference. Opening "Other" takes the summary node itself as input: its path gives the
 * folder and its excluded paths say what to leave out. The remaining tests cover cancelling,
 * unreadable folders, hard links, media libraries and folders that are measured without being
 * listed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Platform/MediaLibraryAccess.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/ScannerTestSupport.h"
#include "Support/DiskNodeAssertions.h"
#include "Support/TempDir.h"

using tavrik::test::allocatedBytesOf;
using tavrik::test::allocatedFile;
using tavrik::test::child;
using tavrik::test::FakeClock;
using tavrik::test::sameTree;
using tavrik::test::TempDir;
using tavrik::test::TreeComparison;

namespace {

// File sizes below are multiples of this, so files with neighbouring numbers differ by one whole
// unit and have a definite rank.
constexpr off_t kBlock = 4096;

// The reference that explorations are compared with. Full disk access is fixed to unavailable, so
// the result does not depend on what the machine running the tests grants.
JobOutcome<DiskScanner::ScanOutcome> freshScan(const std::string& path) {
    ScanCancellation never;
    DiskScanner::ScanServices services;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    return DiskScanner::scan(path, never, nullptr, nullptr, services);
}

// A parallel root lists its "Other" last, so scans of the same folder are compared in any order.
constexpr TreeComparison kAnyOrder{.anyChildOrder = true};

// Passes when no child ranks higher than the one before it; children of equal rank may stand in
// either order.
bool isRanked(const DiskNode& node) {
    return std::is_sorted(
        node.children.begin(), node.children.end(),
        [](const DiskNodePtr& a, const DiskNodePtr& b) { return DiskScanner::ranksHigher(*a, *b); });
}

// "root/big" holds 17 large files v00…v16 that a scan shows, and 20 smaller items that it
// folds into "Other": files h00…h18 and the folder "sub" (with a small tree of its own),
// which ranks above every h file. Beside "big", "root/loose" makes the scan parallel.
struct BigFolder {
    // In blocks, the v files take 60 to 76, the h files 10 to 28, and "sub" 20 + 10 + 5 = 35. The
    // smallest v file is thus well above the largest folded item, which fixes where the cut falls.
    explicit BigFolder(const TempDir& dir) {
        root = dir.mkdirs("root");
        big = dir.mkdirs("root/big");
        for (int index = 0; index < 17; ++index) {
            const std::string name = "v" + std::string(index < 10 ? "0" : "") + std::to_string(index);
            visible.push_back(allocatedFile(big + "/" + name, (60 + index) * kBlock));
        }
        for (int index = 0; index < 19; ++index) {
            const std::string name = "h" + std::string(index < 10 ? "0" : "") + std::to_string(index);
            allocatedFile(big + "/" + name, (10 + index) * kBlock);
        }
        dir.mkdirs("root/big/sub/a");
        dir.mkdirs("root/big/sub/c/d");
        allocatedFile(big + "/sub/a/x", 20 * kBlock);
        allocatedFile(big + "/sub/b", 10 * kBlock);
        allocatedFile(big + "/sub/c/d/y", 5 * kBlock);
        allocatedFile(root + "/loose", kBlock);
    }

    std::string root;
    std::string big;
    // Paths in the order written, smallest file first. These are what the "Other" of "big" must
    // list as excluded.
    std::vector<std::string> visible;
};

}  // namespace

TEST(DiskScannerExploration, SubtreeMatchesAFreshScanOfTheFolder) {
    TempDir dir;
    BigFolder fixture(dir);

    ScanCancellation cancellation;
    // The start is given with a trailing slash on purpose; the tree must still equal that of a
    // scan started without one.
    auto explored = DiskScanner::scanSubtree(fixture.big + "/", fixture.root, cancellation, nullptr);
    ASSERT_TRUE(explored);
    EXPECT_EQ(explored->unreadableItems, 0);
    auto fresh = freshScan(fixture.big);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(sameTree(*fresh->snapshot.root, *explored->node, kAnyOrder));
    EXPECT_TRUE(isRanked(*explored->node));
    const DiskNode* other = child(*explored->node, "Other");
    ASSERT_NE(other, nullptr);
    // "Other" records the siblings shown beside it, not the items it hides. Opening it later
    // depends on this list being complete.
    EXPECT_EQ(other->excludedPaths, std::set<std::string>(fixture.visible.begin(), fixture.visible.end()));
}

TEST(DiskScannerExploration, RemainderMeasuresWhatOtherHidesAndNestsTheRest) {
    TempDir dir;
    BigFolder fixture(dir);
    auto scanned = freshScan(fixture.root);
    ASSERT_TRUE(scanned);
    const DiskNode* big = child(*scanned->snapshot.root, "big");
    ASSERT_NE(big, nullptr);
    const DiskNode* other = child(*big, "Other");
    ASSERT_NE(other, nullptr);
    // The later counts rest on this split: 17 items shown, 20 folded.
    ASSERT_EQ(other->excludedPaths.size(), 17u);

    ScanCancellation cancellation;
    // The folder to read comes from the summary's own path, and its excluded paths are passed
    // over, so no other result of the first scan is needed.
    auto remainder = DiskScanner::scanRemainder(*other, fixture.root, cancellation, nullptr);
    ASSERT_TRUE(remainder);
    const DiskNode& node = *remainder->node;
    EXPECT_EQ(remainder->unreadableItems, 0);
    EXPECT_EQ(node.path, other->path);
    EXPECT_EQ(node.name, "Other");
    // Opening the item must not change its size: the h files add up to 361 blocks and "sub" to 35,
    // 396 in both measurements.
    EXPECT_EQ(node.bytes, other->bytes);
    EXPECT_EQ(node.category, big->category);
    EXPECT_TRUE(node.isSummary);
    // The node now has children but remains a summary and not a directory, as it has no folder of
    // its own on disk.
    EXPECT_FALSE(node.isDirectory);
    EXPECT_FALSE(node.isPartial);
    EXPECT_EQ(node.excludedPaths, other->excludedPaths);
    // The 20 items are cut by the same limit again: "sub" and h18 down to h03 make 17 shown, and a
    // nested "Other" makes 18.
    ASSERT_EQ(node.children.size(), 18u);
    EXPECT_TRUE(isRanked(node));
    EXPECT_EQ(node.children.front()->name, "sub");
    for (const DiskNodePtr& shown : node.children)
        EXPECT_FALSE(other->excludedPaths.contains(shown->path)) << shown->path;

    // The folder that the scan folded into "Other" is mapped as a scan of it alone maps it.
    auto freshSub = freshScan(fixture.big + "/sub");
    ASSERT_TRUE(freshSub);
    EXPECT_TRUE(sameTree(*freshSub->snapshot.root, *node.children.front(), kAnyOrder));

    // The nested "Other" holds h00…h02 and excludes everything shown so far.
    const DiskNode* nested = child(node, "Other");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->path, other->path);
    std::set<std::string> shownSoFar(other->excludedPaths.begin(), other->excludedPaths.end());
    for (const DiskNodePtr& shown : node.children) {
        // The nested summary is left out because it stands for what is still hidden. The set ends
        // up with 17 + 17 = 34 paths.
        if (!shown->isSummary) shownSoFar.insert(shown->path);
    }
    EXPECT_EQ(nested->excludedPaths, shownSoFar);
    // That is 10 + 11 + 12 = 33 blocks.
    EXPECT_EQ(nested->bytes, allocatedBytesOf(fixture.big + "/h00") + allocatedBytesOf(fixture.big + "/h01") +
                                 allocatedBytesOf(fixture.big + "/h02"));

    // Opening the nested item continues from the longer exclusion list. Only three files remain,
    // so they are listed by size and no further "Other" appears.
    auto rest = DiskScanner::scanRemainder(*nested, fixture.root, cancellation, nullptr);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->node->bytes, nested->bytes);
    EXPECT_EQ(rest->node->excludedPaths, nested->excludedPaths);
    std::vector<std::string> restNames;
    for (const DiskNodePtr& shown : rest->node->children)
        restNames.push_back(shown->name);
    EXPECT_EQ(restNames, (std::vector<std::string>{"h02", "h01", "h00"}));

    // Without the files the map showed, a fresh scan of the folder finds what the remainder found.
    for (const std::string& path : fixture.visible)
        ASSERT_EQ(::unlink(path.c_str()), 0);
    auto freshBig = freshScan(fixture.big);
    ASSERT_TRUE(freshBig);
    EXPECT_EQ(freshBig->snapshot.root->bytes, node.bytes);
    // The remainder's own fields were checked above; its children are the fresh scan's.
    DiskNode expected = node;
    // With the children swapped into a copy of the node, the two trees can differ only below the
    // top. Exclusion lists are not compared, since the nested "Other" lists 34 paths in the
    // remainder but only 17 in the fresh scan.
    expected.children = freshBig->snapshot.root->children;
    EXPECT_TRUE(sameTree(expected, node, {.anyChildOrder = true, .summaryExclusions = false}));
}

TEST(DiskScannerExploration, RemainderOfANodeThatIsNoSummaryGivesNothingAtOnce) {
    TempDir dir;
    dir.writeFile("folder/file", 9000);
    auto scanned = freshScan(dir / "folder");
    ASSERT_TRUE(scanned);
    int progressCalls = 0;
    ScanCancellation cancellation;
    // A node without the summary flag is refused as a failure, not as a cancellation. The
    // untouched progress counter shows that no walk reported anything before the refusal.
    EXPECT_TRUE(DiskScanner::scanRemainder(*scanned->snapshot.root, dir.path(), cancellation,
                                           [&](const std::string&, int64_t, int64_t) { ++progressCalls; })
                    .isFailed());
    EXPECT_EQ(progressCalls, 0);
}

TEST(DiskScannerExploration, CancelledExplorationGivesNothing) {
    TempDir dir;
    BigFolder fixture(dir);
    // Built by hand, as no scan is needed to open a summary: path, flag and exclusions suffice.
    // Leaving out one file keeps plenty to measure, so the cancellation meets a walk in progress.
    DiskNode summary;
    summary.path = fixture.big + "/__other";
    summary.name = "Other";
    summary.isSummary = true;
    summary.excludedPaths = {fixture.visible.front()};

    for (bool remainder : {false, true}) {
        SCOPED_TRACE(remainder ? "remainder" : "subtree");
        // Made anew for both passes, since the first pass leaves its own cancelled.
        ScanCancellation cancellation;
        int progressCalls = 0;
        // Cancels from inside the first report. A count above one would mean that the walk went on
        // reporting after that.
        DiskScanner::ProgressCallback progress = [&](const std::string&, int64_t, int64_t) {
            ++progressCalls;
            cancellation.cancel();
        };
        auto result = remainder ? DiskScanner::scanRemainder(summary, fixture.root, cancellation, progress)
                                : DiskScanner::scanSubtree(fixture.big, fixture.root, cancellation, progress);
        EXPECT_TRUE(result.isCancelled());
        EXPECT_EQ(progressCalls, 1);
    }
}

TEST(DiskScannerExploration, UnreadableFoldersGiveNothingEmptyOnesGiveZeroBytes) {
    TempDir dir;
    dir.mkdirs("empty");
    dir.writeFile("locked/secret", 9000);
    dir.writeFile("mixed/ok", 9000);
    dir.writeFile("mixed/locked/secret", 9000);
    ::chmod((dir / "locked").c_str(), 0);
    ::chmod((dir / "mixed/locked").c_str(), 0);
    // Path and expected size are taken before the unprivileged part starts, while nothing depends
    // on its rights.
    const std::string root = dir.path();
    const int64_t okBytes = allocatedBytesOf(dir / "mixed/ok");

    // Mode 0 does not stop root, so the checks run as an unprivileged user. Each check returns its
    // own number, and the status therefore tells which one failed.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  ScanCancellation cancellation;
                  // A start that cannot be read is a failure, whereas the empty folder next
                  // succeeds with 0 bytes. The two must stay apart, or a locked folder would look
                  // empty.
                  if (!DiskScanner::scanSubtree(root + "/locked", root, cancellation, nullptr).isFailed())
                      return 1;

                  auto empty = DiskScanner::scanSubtree(root + "/empty", root, cancellation, nullptr);
                  if (!empty || empty->node->bytes != 0 || empty->unreadableItems != 0) return 2;

                  // A locked folder below the start costs one unreadable item and does not spoil
                  // the rest.
                  auto mixed = DiskScanner::scanSubtree(root + "/mixed", root, cancellation, nullptr);
                  if (!mixed || mixed->node->bytes != okBytes || mixed->unreadableItems != 1) return 3;

                  DiskNode summary;
                  summary.path = root + "/mixed/__other";
                  summary.name = "Other";
                  summary.isSummary = true;
                  // With the readable file excluded, only the locked folder is left. Nothing could
                  // be measured, so this fails instead of giving 0 bytes.
                  summary.excludedPaths = {root + "/mixed/ok"};
                  if (!DiskScanner::scanRemainder(summary, root, cancellation, nullptr).isFailed()) return 4;

                  // The other way round, the locked folder is excluded and therefore not counted
                  // as unreadable either.
                  summary.excludedPaths = {root + "/mixed/locked"};
                  auto rest = DiskScanner::scanRemainder(summary, root, cancellation, nullptr);
                  if (!rest || rest->node->bytes != okBytes || rest->unreadableItems != 0) return 5;
                  return 0;
              }),
              0);
}

TEST(DiskScannerExploration, ExplorationKeepsTheScanRules) {
    TempDir dir;
    const std::string project = dir.mkdirs("project");
    dir.mkdirs("project/a");
    dir.mkdirs("project/b");
    const std::string data = allocatedFile(project + "/a/data", 40 * kBlock);
    ASSERT_EQ(::link(data.c_str(), (project + "/b/link").c_str()), 0);
    dir.writeFile("project/node_modules/pkg/index.js", 9000);
    dir.writeFile("project/Pictures.photoslibrary/photo", 9000);
    const int64_t dataBytes = allocatedBytesOf(data);
    const int64_t moduleBytes = allocatedBytesOf(project + "/node_modules/pkg/index.js");

    // Limited access to photos is not enough to read a photo library, so the one below is passed
    // over.
    MediaLibraryAccess noPhotos(MediaAuthorization::limited, MediaAuthorization::authorized);
    FakeClock frozen;
    DiskScanner::ScanServices services;
    services.mediaLibraryAccess = &noPhotos;
    services.clock = &frozen;
    std::vector<std::string> progressTexts;
    DiskScanner::ProgressCallback progress = [&](const std::string& text, int64_t, int64_t) {
        progressTexts.push_back(text);
    };
    ScanCancellation cancellation;

    // The hard-linked file counts once; the library is skipped and counted as unreadable; the
    // dependency tree is a leaf; a frozen clock lets one progress report through.
    auto explored = DiskScanner::scanSubtree(project, dir.path(), cancellation, progress, services);
    ASSERT_TRUE(explored);
    // The 40-block file has two names but adds its size once; the skipped library adds nothing.
    EXPECT_EQ(explored->node->bytes, dataBytes + moduleBytes);
    EXPECT_EQ(explored->unreadableItems, 1);
    // A skipped library leaves no item at all in the map, not one of zero bytes.
    EXPECT_EQ(child(*explored->node, "Pictures.photoslibrary"), nullptr);
    const DiskNode* modules = child(*explored->node, "node_modules");
    ASSERT_NE(modules, nullptr);
    EXPECT_TRUE(modules->children.empty());
    EXPECT_EQ(progressTexts, (std::vector<std::string>{"project"}));

    // Each exploration has its own hard-link collector; an opaque start is measured whole.
    auto linkOnly = DiskScanner::scanSubtree(project + "/b", dir.path(), cancellation, nullptr, services);
    ASSERT_TRUE(linkOnly);
    EXPECT_EQ(linkOnly->node->bytes, dataBytes);
    auto opaque =
        DiskScanner::scanSubtree(project + "/node_modules", dir.path(), cancellation, nullptr, services);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->node->bytes, moduleBytes);
    EXPECT_TRUE(opaque->node->children.empty());
}
