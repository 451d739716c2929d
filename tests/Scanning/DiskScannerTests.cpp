/*
 * Runs whole scans over real temporary trees and checks totals, the shape of the map, and how
 * progress and partial trees are delivered. Most tests go through one helper that wires a recorder
 * into the scan's callbacks, while others fill in the services themselves to control the clock,
 * media access or the moment of cancelling. Expected totals come from an independent count of the
 * same tree, taken before bind mounts or skipped libraries are added where these must not count.
 * Cases that need other rights or their own mounts run inside a helper and report failures as
 * status numbers.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "Persistence/ScanSessionCache.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/ScannerTestSupport.h"
#include "Support/DiskNodeAssertions.h"
#include "Support/TempDir.h"

using tavrik::test::allocatedBytesOf;
using tavrik::test::child;
using tavrik::test::openDescriptors;
using tavrik::test::TempDir;
using tavrik::test::TickingClock;

namespace {

// Collects what a scan delivers. Several workers may report, so both callbacks take the mutex
// before appending. The callbacks hold a pointer to the recorder, which must outlive the scan.
struct Recorder {
    std::mutex mutex;
    std::vector<DiskNodePtr> partials;
    std::vector<std::tuple<std::string, int64_t, int64_t>> progress;
    // Stays -1 when the scan never chooses a walk; 0 means a walk without parallel workers, and a
    // larger number is the count of workers.
    int walk = -1;

    DiskScanner::ProgressCallback progressCallback() {
        return [this](const std::string& text, int64_t folders, int64_t files) {
            std::lock_guard guard(mutex);
            progress.emplace_back(text, folders, files);
        };
    }
    DiskScanner::PartialCallback partialCallback() {
        return [this](const DiskNodePtr& node, const VolumeSpace&, const std::vector<LargeFile>&) {
            std::lock_guard guard(mutex);
            partials.push_back(node);
        };
    }
};

// Each scan with a session cache of its own: it always issues a ticket and never reuses.
JobOutcome<DiskScanner::ScanOutcome> scanWith(
    const std::string& path, Recorder& recorder, const UptimeClock* clock = nullptr,
    const ScanCancellation* cancellation = nullptr,
    DiskScanner::ReadAhead readAhead = DiskScanner::ReadAhead::whenUncached) {
    // Static, so one object that nobody cancels serves the calls that pass no cancellation of
    // their own.
    static ScanCancellation never;
    ScanSessionCache session;
    DiskScanner::ScanServices services;
    services.session = &session;
    services.clock = clock;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    services.walkChosen = [&recorder](int workers) { recorder.walk = workers; };
    services.readAhead = readAhead;
    return DiskScanner::scan(path, cancellation ? *cancellation : never, recorder.progressCallback(),
                             recorder.partialCallback(), services);
}

}  // namespace

TEST(DiskScanner, WorkersFollowTheRootEntries) {
    TempDir dir;
    dir.writeFile("two/a/x", 9000);
    dir.writeFile("two/b", 9000);
    dir.writeFile("one/only/x", 9000);
    dir.mkdirs("none");
    struct Case {
        std::string path;
        int walk;
    };
    // Two root entries give two workers. A single entry or none leaves nothing to share out, so
    // the parallel walk is not used.
    for (const Case& c : {Case{dir / "two", 2}, Case{dir / "one", 0}, Case{dir / "none", 0}}) {
        Recorder recorder;
        auto outcome = scanWith(c.path, recorder);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(recorder.walk, c.walk) << c.path;
        EXPECT_TRUE(outcome->sessionGeneration);  // the session cache issued a ticket for the folder
        EXPECT_FALSE(outcome->snapshot.root->isPartial);
        // The first partial tree is the bare root with 0 bytes, sent before anything is measured,
        // so a consumer has a node to show from the start.
        ASSERT_FALSE(recorder.partials.empty());
        EXPECT_EQ(recorder.partials.front()->bytes, 0);
        EXPECT_TRUE(recorder.partials.front()->isPartial);
        EXPECT_EQ(recorder.partials.front()->path, c.path);
    }
}

TEST(DiskScanner, ParallelRootListsOtherLastAndFortyFilesMapToSeventeenAndOther) {
    TempDir dir;
    int64_t hidden = 0;
    for (int index = 0; index < 40; ++index) {
        // Numbers start at 100, so names keep three digits. File f100 has one unit of 4096 bytes
        // and f139 has 40.
        const std::string file = dir.writeFile("root/f" + std::to_string(100 + index), 4096 * (index + 1));
        // The 17 largest, f123 to f139, are shown. The first 23, with 1 to 23 units, add up to 276
        // units inside "Other".
        if (index < 23) hidden += allocatedBytesOf(file);
    }
    Recorder recorder;
    auto outcome = scanWith(dir / "root", recorder);
    ASSERT_TRUE(outcome);
    const DiskNode& root = *outcome->snapshot.root;
    // Forty entries still get four workers, so the count does not simply follow the entries.
    EXPECT_EQ(recorder.walk, 4);
    ASSERT_EQ(root.children.size(), 18u);
    const DiskNode& other = *root.children.back();
    EXPECT_TRUE(other.isSummary);
    EXPECT_EQ(other.bytes, hidden);
    EXPECT_GT(other.bytes, root.children[0]->bytes);  // bigger than every child, still last
    EXPECT_EQ(root.children[0]->name, "f139");
    EXPECT_EQ(outcome->snapshot.visitedFileCount, 40);
    // The root itself counts as a visited folder.
    EXPECT_EQ(outcome->snapshot.visitedFolderCount, 1);
}

TEST(DiskScanner, FortyLevelChainMapsFiveLevels) {
    TempDir dir;
    std::string relative = "chain";
    // Forty nested folders below "chain" with one file at the bottom, so each level has the same
    // total.
    for (int level = 0; level < 40; ++level)
        relative += "/d";
    const std::string leaf = dir.writeFile(relative + "/leaf", 20'000);
    Recorder recorder;
    auto outcome = scanWith(dir / "chain", recorder);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(recorder.walk, 0);
    const DiskNode* node = outcome->snapshot.root.get();
    // Steps down five levels. The folder on the sixth is still listed, with its full size but no
    // children: what lies deeper is measured without being mapped.
    for (int level = 1; level <= 5; ++level) {
        ASSERT_EQ(node->children.size(), 1u);
        node = node->children[0].get();
        EXPECT_EQ(node->bytes, allocatedBytesOf(leaf));
    }
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_TRUE(node->children[0]->children.empty());
    EXPECT_EQ(node->children[0]->bytes, allocatedBytesOf(leaf));
    // Depth limits only the map, not the walk: the root and 40 folders below it are visited.
    EXPECT_EQ(outcome->snapshot.visitedFolderCount, 41);
}

TEST(DiskScanner, TotalsMatchAnIndependentCount) {
    tavrik::test::ChainDir scratch;
    const std::string root = scratch.path();
    tavrik::test::deepChain(root, 1500, 7000);
    // Creates the missing parents one component at a time, then the file. For "docs/big.bin" it
    // makes "docs" under the root. A failing mkdir is ignored, because the folder often exists
    // from an earlier call.
    auto write = [&](const std::string& relative, size_t size) {
        std::string path = root + "/" + relative;
        std::string folder = path.substr(0, path.rfind('/'));
        std::string command;
        for (size_t at = root.size() + 1; at <= folder.size(); ++at) {
            if (at == folder.size() || folder[at] == '/') ::mkdir(folder.substr(0, at).c_str(), 0755);
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        std::string data(size, 'x');
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
        return path;
    };
    const std::string big = write("docs/big.bin", 300'000);
    write("docs/small.txt", 100);
    write("media/clip.mov", 120'000);
    ASSERT_EQ(::mkdir((root + "/links").c_str(), 0755), 0);
    // With the two links, one file has three names in three folders, and its bytes may count only
    // once whichever name is met first.
    ASSERT_EQ(::link(big.c_str(), (root + "/links/big-again.bin").c_str()), 0);
    ASSERT_EQ(::link(big.c_str(), (root + "/media/big-third.bin").c_str()), 0);
    // Points back at the root; following it would walk the tree again without end.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/links/loop").c_str()), 0);
    ASSERT_EQ(::symlink("../docs", (root + "/media/docs-link").c_str()), 0);
    // The length is far above the space in use, so a total built from file lengths instead of
    // allocated blocks would stand out.
    tavrik::test::sparseFile(root + "/media/sparse.img", 80'000'000);
    // Opening a pipe for reading can block until a writer appears, so a scan that opened it might
    // hang here.
    ASSERT_EQ(::mkfifo((root + "/docs/fifo").c_str(), 0644), 0);
    // These two names are not valid UTF-8. Linux allows any bytes but a slash and NUL in a name,
    // and the scan has to carry them through unchanged.
    write("names/caf\xe9-latin1.txt", 5000);
    write("names/\xff\xfe-dir/inner.bin", 6000);
    write("empty.txt", 0);

    const tavrik::test::IndependentCount expected = tavrik::test::countTree(root);
    Recorder recorder;
    auto outcome = scanWith(root, recorder);
    ASSERT_TRUE(outcome);
    const ScanSnapshot& snapshot = outcome->snapshot;
    EXPECT_EQ(snapshot.root->bytes, expected.bytes);
    EXPECT_EQ(snapshot.visitedFileCount, expected.files);
    EXPECT_EQ(snapshot.visitedFolderCount, expected.folders);
    EXPECT_EQ(snapshot.unreadableItems, 0);
    // The children shown, with "Other" among them where there is one, must add up to the root, so
    // folding loses no bytes.
    int64_t childSum = 0;
    for (const DiskNodePtr& node : snapshot.root->children)
        childSum += node->bytes;
    EXPECT_EQ(childSum, snapshot.root->bytes);
    const DiskNode* names = child(*snapshot.root, "names");
    ASSERT_NE(names, nullptr);
    EXPECT_NE(child(*names, "caf\xe9-latin1.txt"), nullptr);

    // Folders read ahead of the walks (as on a cold disk) change none of the totals.
    for (const DiskScanner::ReadAhead readAhead :
         {DiskScanner::ReadAhead::always, DiskScanner::ReadAhead::never}) {
        Recorder again;
        auto other = scanWith(root, again, nullptr, nullptr, readAhead);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->snapshot.root->bytes, expected.bytes);
        EXPECT_EQ(other->snapshot.visitedFileCount, expected.files);
        EXPECT_EQ(other->snapshot.visitedFolderCount, expected.folders);
    }
}

// Where a tree leaves the scan no choice (no file reachable twice), reading folders ahead of the
// walks gives the very same snapshot as not reading ahead.
TEST(DiskScanner, ReadingAheadChangesNothingTheScanFinds) {
    tavrik::test::ChainDir scratch;
    const std::string root = scratch.path();
    tavrik::test::deepChain(root, 40, 3000);
    // Folder f0 holds one file of 1 unit, f29 thirty files of 30 to 59 units. Thirty folders are
    // more than a map level shows, so folding into "Other" is compared as well.
    for (int folder = 0; folder < 30; ++folder) {
        const std::string path = root + "/spread/f" + std::to_string(folder);
        ::mkdir((root + "/spread").c_str(), 0755);
        ::mkdir(path.c_str(), 0755);
        for (int file = 0; file <= folder; ++file)
            tavrik::test::allocatedFile(path + "/file" + std::to_string(file), 4096 * (1 + folder + file));
    }
    ::mkdir((root + "/.cache").c_str(), 0755);
    tavrik::test::allocatedFile(root + "/.cache/blob", 900'000);
    ASSERT_EQ(::symlink(root.c_str(), (root + "/spread/loop").c_str()), 0);

    // The order of the loop matters: index 0 is the scan without reading ahead, index 1 the one
    // with it.
    std::vector<ScanSnapshot> snapshots;
    for (const DiskScanner::ReadAhead readAhead :
         {DiskScanner::ReadAhead::never, DiskScanner::ReadAhead::always}) {
        Recorder recorder;
        auto outcome = scanWith(root, recorder, nullptr, nullptr, readAhead);
        ASSERT_TRUE(outcome);
        snapshots.push_back(std::move(outcome->snapshot));
    }
    const ScanSnapshot& without = snapshots[0];
    const ScanSnapshot& with = snapshots[1];
    // Compared with the default options, so the order of children counts here too.
    EXPECT_TRUE(tavrik::test::sameTree(*without.root, *with.root));
    EXPECT_EQ(with.visitedFileCount, without.visitedFileCount);
    EXPECT_EQ(with.visitedFolderCount, without.visitedFolderCount);
    EXPECT_EQ(with.largestFiles, without.largestFiles);
    EXPECT_EQ(with.discoveredDirectories, without.discoveredDirectories);
    EXPECT_EQ(with.unreadableItems, 0);
}

TEST(DiskScanner, CancellingReturnsNothingAndStopsEveryWorker) {
    TempDir dir;
    for (int folder = 0; folder < 6; ++folder) {
        for (int file = 0; file < 30; ++file) {
            dir.writeFile("root/d" + std::to_string(folder) + "/sub/f" + std::to_string(file), 100);
        }
    }
    // The clock moves on by itself, so limits on how often progress may be reported do not hold
    // back the reports this test counts.
    TickingClock ticking;
    ScanCancellation cancellation;
    Recorder recorder;
    // Starts at -1, so the later check for at least 10 also proves that the callback did cancel.
    std::atomic<int64_t> filesAtCancel{-1};
    std::atomic<int64_t> mostFiles{0};
    DiskScanner::ScanServices services;
    services.clock = &ticking;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    auto outcome = DiskScanner::scan(
        dir / "root", cancellation,
        [&](const std::string&, int64_t, int64_t files) {
            mostFiles = std::max<int64_t>(mostFiles, files);
            // Only the first report with 10 or more files cancels and records the count. Later
            // ones leave it alone, as it is the baseline for how far the workers ran on out of 180
            // files.
            if (files >= 10 && !cancellation.isCancelled()) {
                filesAtCancel = files;
                cancellation.cancel();
            }
        },
        recorder.partialCallback(), services);
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(outcome.isCancelled());
    ASSERT_GE(filesAtCancel, 10);
    // Each of the four workers finishes at most the entry it was measuring.
    EXPECT_LE(mostFiles, filesAtCancel + 4);
    EXPECT_FALSE(recorder.partials.empty());  // delivered partial trees stay delivered
}

// A folder is opened before its identity is read; one the walk then passes over (a library it
// may not read, a cancelled walk) leaves no descriptor open, at the root, in the mapped levels
// and below them.
TEST(DiskScanner, FoldersPassedOverLeaveNoDescriptorOpen) {
    // One place per kind of walk: directly in the root, in a mapped level, and far below the five
    // levels that the map lists.
    const char* libraries[] = {"Pics.photoslibrary", "a/Pics.photoslibrary", "a/b/c/d/e/f/g/Pics.photoslibrary"};
    for (const char* library : libraries) {
        TempDir dir;
        dir.writeFile("root/a/b/c/d/e/f/g/h/f", 9000);
        dir.writeFile("root/a/f", 9000);
        // Counted before the library is written, so the expected total leaves out its 40,000
        // bytes.
        const int64_t measured = tavrik::test::countTree(dir / "root").bytes;
        dir.writeFile("root/" + std::string(library) + "/photo", 40'000);
        MediaLibraryAccess media(MediaAuthorization::denied, MediaAuthorization::authorized);
        DiskScanner::ScanServices services;
        services.mediaLibraryAccess = &media;
        services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
        // Taken after the setup and right before the scan, so a difference afterwards comes from
        // the scan alone.
        const size_t before = openDescriptors();
        auto outcome = DiskScanner::scan(dir / "root", ScanCancellation(), nullptr, nullptr, services);
        ASSERT_TRUE(outcome) << library;
        EXPECT_EQ(outcome->snapshot.skippedPhotosLibraries, 1) << library;
        EXPECT_EQ(outcome->snapshot.root->bytes, measured) << library;
        EXPECT_EQ(openDescriptors(), before) << library;
    }

    // Second part: 120 files, each in a folder of its own deep down, so cancelling after about ten
    // meets walks that hold a chain of open folders.
    TempDir dir;
    for (int folder = 0; folder < 6; ++folder) {
        for (int file = 0; file < 20; ++file)
            dir.writeFile("root/d" + std::to_string(folder) + "/a/b/c/d/e/f/g/s" + std::to_string(file) + "/f", 100);
    }
    TickingClock ticking;
    ScanCancellation cancellation;
    DiskScanner::ScanServices services;
    services.clock = &ticking;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    const size_t before = openDescriptors();
    auto outcome = DiskScanner::scan(
        dir / "root", cancellation,
        [&](const std::string&, int64_t, int64_t files) {
            if (files >= 10) cancellation.cancel();
        },
        nullptr, services);
    EXPECT_TRUE(outcome.isCancelled());
    EXPECT_EQ(openDescriptors(), before);
}

TEST(DiskScanner, FrozenClockGivesOneProgressReportAndOnlyTheEmptyPartial) {
    TempDir dir;
    for (int index = 0; index < 5; ++index)
        dir.writeFile("many/d" + std::to_string(index) + "/f", 9000);
    dir.writeFile("single/d/f", 9000);
    // "many" has five root entries and "single" has one, so both the parallel and the plain walk
    // are covered. When no time passes, only the first progress report and the empty root get
    // through.
    for (const std::string& path : {dir / "many", dir / "single"}) {
        tavrik::test::FakeClock frozen;
        Recorder recorder;
        auto outcome = scanWith(path, recorder, &frozen);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(recorder.progress.size(), 1u) << path;
        EXPECT_EQ(recorder.partials.size(), 1u) << path;
    }
}

TEST(DiskScanner, SlowConsumerOnlySkipsFrames) {
    TempDir dir;
    for (int folder = 0; folder < 4; ++folder) {
        for (int file = 0; file < 25; ++file) {
            dir.writeFile("root/d" + std::to_string(folder) + "/f" + std::to_string(file), 5000);
        }
    }
    TickingClock ticking;
    // Set on entry and cleared on exit of the callback. The exchange returns the old value, so
    // finding it already set means that two deliveries overlapped.
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    std::vector<int64_t> bytes;
    DiskScanner::ScanServices services;
    services.clock = &ticking;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    ScanCancellation cancellation;
    auto outcome = DiskScanner::scan(
        dir / "root", cancellation, nullptr,
        [&](const DiskNodePtr& node, const VolumeSpace&, const std::vector<LargeFile>&) {
            if (inside.exchange(true)) overlapped = true;
            // The vector has no lock of its own and relies on deliveries coming one at a time,
            // which the flags check.
            bytes.push_back(node->bytes);
            // Makes the consumer much slower than the walk over 100 small files, so newer partial
            // trees are ready before an older one has been handled.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            inside = false;
        },
        services);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(overlapped);
    EXPECT_GE(bytes.size(), 2u);    // the empty root, then at least one partial root
    EXPECT_LT(bytes.size(), 100u);  // far fewer than the partial roots built (one per file)
    // Frames may be dropped but not reordered: what is delivered only grows and does not exceed
    // the final total.
    for (size_t index = 1; index < bytes.size(); ++index)
        EXPECT_GE(bytes[index], bytes[index - 1]);
    EXPECT_LE(bytes.back(), outcome->snapshot.root->bytes);
}

TEST(DiskScanner, LinkedRootKeepsItsPathAndSkipsRootLinksAndPipes) {
    TempDir dir;
    dir.writeFile("real/a/f", 9000);
    dir.writeFile("real/b", 9000);
    dir.symlink(dir / "real/a", "real/link-to-a");
    ASSERT_EQ(::mkfifo((dir / "real/pipe").c_str(), 0644), 0);
    // The scan starts at this link. A link chosen as the root is followed, while the link inside
    // the folder is not.
    dir.symlink(dir / "real", "alias");
    Recorder recorder;
    auto outcome = scanWith(dir / "alias", recorder);
    ASSERT_TRUE(outcome);
    const DiskNode& root = *outcome->snapshot.root;
    EXPECT_EQ(root.path, dir / "alias");
    // Of the four entries only "a" and "b" remain; the link and the pipe are left out of the map.
    ASSERT_EQ(root.children.size(), 2u);
    // Children carry the path the user chose, not the one the link leads to, so paths in the map
    // keep matching the chosen root.
    EXPECT_EQ(root.children[0]->path.rfind(dir / "alias/", 0), 0u);
    EXPECT_EQ(outcome->snapshot.visitedFileCount, 2);
    ASSERT_TRUE(DiskScanner::allowedDevices(dir / "alias", dir.path()));
    EXPECT_EQ(DiskScanner::allowedDevices(dir / "alias", dir.path())->size(), 1u);
    // A missing folder gives no set of devices at all, which a caller can tell from an empty one.
    EXPECT_FALSE(DiskScanner::allowedDevices(dir / "missing", dir.path()));
}

// A root that is missing when the scan opens it (gone for a moment) is not walked by path once a
// folder stands there again: the scan fails, and nothing of the folder swapped in is read.
TEST(DiskScanner, ARootThatIsGoneIsNeverWalkedByPath) {
    TempDir dir;
    dir.writeFile("swapped-in/secret/x", 9000);
    dir.writeFile("swapped-in/y", 9000);
    // Not created here: the name is free until the callback below moves a readable folder to it.
    const std::string root = dir / "chosen";
    Recorder recorder;
    DiskScanner::ScanServices services;
    services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
    bool swapped = false;
    // Hung on both callbacks that a scan calls as it goes on. If either runs, a folder appears
    // under the chosen path and could be read by mistake. The flag keeps the move to one attempt
    // at a time and records that it happened.
    const auto swapIn = [&] {
        if (!swapped) swapped = ::rename((dir / "swapped-in").c_str(), root.c_str()) == 0;
    };
    services.walkChosen = [&](int) { swapIn(); };
    static const ScanCancellation never;
    auto outcome = DiskScanner::scan(
        root, never, recorder.progressCallback(),
        [&](const DiskNodePtr&, const VolumeSpace&, const std::vector<LargeFile>&) { swapIn(); }, services);
    EXPECT_TRUE(outcome.isFailed());
    // Still false only when neither callback ran, so the scan gave up before choosing a walk or
    // sending a partial tree.
    EXPECT_FALSE(swapped) << "the scan went on after the root could not be opened";
}

// A folder this user may not open (another user's, mode 0700), chosen as it is or through a link:
// its map is the empty folder with one "Access denied" item, one visited folder, and the identity
// of the folder the path leads to; nothing of it is walked. Run as an unprivileged user, since
// root opens any folder.
TEST(DiskScanner, ARootThisUserMayNotOpenMapsEmptyWithOneAccessDeniedItem) {
    TempDir dir;
    dir.writeFile("locked/inside/x", 9000);
    dir.writeFile("locked/y", 9000);
    dir.symlink(dir / "locked", "link");
    // Root's own 0700 folder is closed to the unprivileged user; a user's own folder only at 0.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), tavrik::test::runningAsRoot() ? 0700 : 0), 0);
    // Read with stat, which follows links, and the folder itself is not a link, so this one
    // identity is expected for both ways of choosing it.
    struct stat locked {};
    ASSERT_EQ(::stat((dir / "locked").c_str(), &locked), 0);
    for (const char* chosen : {"locked", "link"}) {
        SCOPED_TRACE(chosen);
        const std::string root = dir / chosen;
        // Each check has its own status, 1 to 8, and 0 means that all passed.
        EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                      Recorder recorder;
                      const auto outcome = scanWith(root, recorder);
                      if (!outcome) return 1;
                      const ScanSnapshot& snapshot = outcome->snapshot;
                      // The root node keeps the chosen path, also when that is the link, and still
                      // counts as a directory although nothing in it was read.
                      if (!snapshot.root || snapshot.root->path != root || snapshot.root->bytes != 0 ||
                          !snapshot.root->children.empty() || !snapshot.root->isDirectory)
                          return 2;
                      // The one unreadable item is the root itself, listed under the same path
                      // that is used to look up the reason.
                      if (snapshot.unreadableItems != 1 ||
                          snapshot.unreadablePaths != std::vector<std::string>{root})
                          return 3;
                      if (!snapshot.unreadableReasons ||
                          snapshot.unreadableReasons->at(root) != ScanIssueReason::accessDenied)
                          return 4;
                      if (snapshot.visitedFolderCount != 1 || snapshot.visitedFileCount != 0) return 5;
                      // The identity is known even though the folder could not be opened.
                      if (outcome->walkedRoot != FileKey::of(locked)) return 6;
                      if (recorder.walk != -1) return 7;  // no walk was chosen
                      // Only the empty root was delivered as a partial tree.
                      return recorder.partials.size() == 1 && recorder.partials[0]->children.empty() ? 0 : 8;
                  }),
                  0);
    }
    ::chmod((dir / "locked").c_str(), 0755);
}

// The user's Trash and the volume Trash folders hold real space: a scan measures them like any
// folder, on every walk (the parallel root, a mapped level, the deep measurement).
TEST(DiskScanner, TrashFoldersAreMeasured) {
    TempDir dir;
    dir.writeFile("home/keep", 9000);
    dir.writeFile("home/data/Trash/files/old", 20'000);
    dir.writeFile("home/data/Trash/info/old.trashinfo", 100);
    dir.writeFile("home/deep/a/b/c/d/e/data/Trash/files/x", 30'000);
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied into a string, because the pointer from getenv may no longer hold after setenv
    // changes the variable.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", (dir / "home/data").c_str(), 1);
    Recorder recorder;
    auto outcome = scanWith(dir / "home", recorder);
    // Restored before the first assertion: a failing ASSERT leaves the test at once and would hand
    // the changed variable on to later tests.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->snapshot.root->bytes, tavrik::test::countTree(dir / "home").bytes);
    // The files are "keep", "old", "old.trashinfo" and the deep "x", so the small info file counts
    // like the others.
    EXPECT_EQ(outcome->snapshot.visitedFileCount, 4);

    dir.writeFile("volume-content/keep", 9000);
    dir.writeFile("volume-content/.Trash/1000/files/a", 20'000);
    dir.writeFile("volume-content/.Trash-1000/files/b", 30'000);
    const std::string volume = dir.mkdirs("volume");
    // The mount is made in a private namespace, so it is not seen by the rest of the system. Codes
    // from 10 upwards tell which step failed.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // Mounting a tmpfs makes this folder the top of a volume, the place where the two volume
        // Trash folders belong.
        if (::mount("tavrik-test", volume.c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        // The trailing "/." copies the contents, including names that begin with a dot, and not
        // the folder itself.
        if (std::system(("cp -a " + dir / "volume-content/." + " " + volume).c_str()) != 0) return 11;
        Recorder inside;
        auto scanned = scanWith(volume, inside);
        if (!scanned) return 12;
        if (scanned->snapshot.visitedFileCount != 3) return 13;
        if (scanned->snapshot.root->bytes != tavrik::test::countTree(volume).bytes) return 14;
        return 0;
    });
    // Where such a namespace is not available the test is skipped, as nothing was checked.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A folder reached twice through bind mounts is measured once, however the walks meet it: a
// sibling bound twice under different root children, the root bound inside itself, a folder
// bound below its own parent level.
TEST(DiskScanner, BindMountsNeverCountAFolderTwice) {
    struct Case {
        const char* name;
        // An empty source stands for the root itself.
        std::vector<std::pair<std::string, std::string>> binds;  // source, target below the root
    };
    const std::vector<Case> cases = {
        {"sibling bound twice", {{"shared", "one"}, {"shared", "two"}}},
        {"root bound inside a child", {{"", "other/loop"}}},
        {"root bound at the top", {{"", "again"}}},
        {"folder bound deep inside another", {{"shared", "other/x/y/z/w/v/u/inner"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string root = tavrik::test::writeSharedTree(dir);
        // Counted before the binds exist, so it gives each folder's content once, the result
        // expected afterwards.
        const tavrik::test::IndependentCount once = tavrik::test::countTree(root);
        // A bind mount needs an existing folder as its target, so these are made first. They are
        // empty and do not change the expected bytes or files.
        for (const auto& [source, target] : c.binds)
            dir.mkdirs("root/" + target);
        const int status = tavrik::test::runWithPrivateMounts([&] {
            for (const auto& [source, target] : c.binds) {
                const std::string from = source.empty() ? root : root + "/" + source;
                if (::mount(from.c_str(), (root + "/" + target).c_str(), nullptr, MS_BIND, nullptr) != 0)
                    return 10;
            }
            // Reading ahead, too, ends on a folder bound inside itself.
            for (const DiskScanner::ReadAhead readAhead :
                 {DiskScanner::ReadAhead::never, DiskScanner::ReadAhead::always}) {
                Recorder recorder;
                auto outcome = scanWith(root, recorder, nullptr, nullptr, readAhead);
                if (!outcome) return 11;
                if (outcome->snapshot.root->bytes != once.bytes) return 12;
                if (outcome->snapshot.visitedFileCount != once.files) return 13;
            }
            return 0;
        });
        if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(status, 0) << c.name;
    }
}

// Which path of a folder reached twice carries it depends on nothing but the tree: ten scans of
// an unchanged tree give the same map, however the parallel walks happen to meet it. A root
// child is always measured at its own place.
TEST(DiskScanner, BindMountedFoldersGoToTheSamePathOnEveryScan) {
    struct Case {
        const char* name;
        // Relative to the root, as is the carrier below.
        std::string source;           // bound at "c/mirror"
        std::string expectedCarrier;  // the path that carries it; empty: only the same every time
    };
    const Case cases[] = {
        {"root child bound inside a sibling", "a", "a"},
        {"deep folder bound inside a sibling", "a/x/y", ""},
    };
    // Writes a tree as one string, with children in their listed order, such as "/r=5{/r/a=5{},}".
    // Equal strings mean equal paths, sizes and order. The lambda receives itself as an argument,
    // since it cannot name itself.
    const auto describe = [](const DiskNode& node, const auto& self) -> std::string {
        std::string text = node.path + "=" + std::to_string(node.bytes) + "{";
        for (const DiskNodePtr& child : node.children)
            text += self(*child, self) + ",";
        return text + "}";
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string root = dir / "root";
        // The bound content holds 12 files of 40,000 bytes. The many small folders beside it leave
        // the parallel walks room to meet the two paths in different orders.
        for (int i = 0; i < 12; ++i) {
            dir.writeFile("root/a/x/y/file" + std::to_string(i), 40'000);
            dir.writeFile("root/a/other" + std::to_string(i) + "/file", 8000);
            dir.writeFile("root/c/before" + std::to_string(i) + "/file", 8000);
            dir.writeFile("root/sibling" + std::to_string(i) + "/file", 8000);
        }
        dir.mkdirs("root/c/mirror");
        // Counted before the bind, so the shared folder is in it once.
        const int64_t total = tavrik::test::countTree(root).bytes;
        const int status = tavrik::test::runWithPrivateMounts([&] {
            const std::string from = root + "/" + c.source;
            if (::mount(from.c_str(), (root + "/c/mirror").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 10;
            std::string first;
            for (int scan = 0; scan < 10; ++scan) {
                Recorder recorder;
                auto outcome = scanWith(root, recorder);
                // With fewer than two workers there is no race between walks and equal maps would
                // prove nothing, so that counts as a failure too.
                if (!outcome || recorder.walk < 2) return 11;
                if (outcome->snapshot.root->bytes != total) return 12;
                const std::string map = describe(*outcome->snapshot.root, describe);
                if (scan == 0) first = map;
                // The status names the scan that differed: 23 means the fourth, as counting starts
                // at 0.
                if (map != first) return 20 + scan;
                if (!c.expectedCarrier.empty()) {
                    const DiskNode* carrier = tavrik::test::child(*outcome->snapshot.root, c.expectedCarrier);
                    // The folder itself must hold the 12 * 40,000 = 480,000 bytes. Its other files
                    // come to about 96,000, so it falls short if the mirror under "c" took them.
                    if (!carrier || carrier->bytes < 12 * 40'000) return 13;
                }
            }
            return 0;
        });
        if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
        EXPECT_EQ(status, 0) << c.name;
    }
}

// The exact numbers are fixed here, so a change in how state and flags are combined into a key
// does not pass unnoticed.
TEST(DiskScanner, AccessKeys) {
    EXPECT_EQ(DiskScanner::accessKey(FullDiskAccessState::verified, false, false), 1);
    EXPECT_EQ(DiskScanner::accessKey(FullDiskAccessState::unavailable, true, true), 15);
    EXPECT_EQ(DiskScanner::accessKey(FullDiskAccessState::notVerified, true, false), 6);
}
