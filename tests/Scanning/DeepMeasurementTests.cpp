/*
 * Runs folder walks over small trees built on disk and compares the resulting node, counters,
 * issues and discovered folders with values the tests work out themselves. A walk claims folders
 * and adds to its state as it goes, so each walk here gets a new harness, or a new state and
 * visited-folder set, to keep earlier claims and totals out of its result. Checks that depend on
 * permissions or mounts run inside a helper and report a number: 0 for success, another value for
 * the check that failed.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Scanning/DeepMeasurement.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/ScannerTestSupport.h"
#include "Support/TempDir.h"

using tavrik::test::allocatedBytesOf;
using tavrik::test::keyOf;
using tavrik::test::TempDir;
using tavrik::test::TickingClock;
using tavrik::test::WalkHarness;

namespace {

// The names of `folder`'s entries in the order its listing gives them.
std::vector<std::string> listingOrder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* stream = ::opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (!stream) return names;
    while (const struct dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
    return names;
}

// Walks `path` with the harness's own environment and state, and keeps the partial nodes in the
// harness. Counters and issues stay in `harness.state` after the return, which is where the tests
// read them.
DiskNodePtr measure(WalkHarness& harness, const std::string& path) {
    FolderTarget target = FolderTarget::start(path, harness.environment);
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

    // Nineteen larger files, /f10 to /f28, join /exact and fill the list to its limit of 20. The
    // largest is /f28 with 200'000'018 bytes, and /exact is last at the threshold itself.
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

    // Below the limit the same order holds: larger files first, and equal sizes by path, whatever
    // the order of recording.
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
    // A second name for the same inode. It raises the count of visited files, but its blocks are
    // charged once and it takes only one place among the largest files.
    ASSERT_EQ(::link(big.c_str(), (dir / "root/two/big-link.iso").c_str()), 0);
    const std::string sparse = tavrik::test::sparseFile(dir / "root/two/sparse.img", 50'000'000);
    dir.writeFile("root/two/empty", "");
    dir.writeFile("root/two/Songs.musiclibrary", 3000);
    ASSERT_EQ(::mkfifo((dir / "root/two/pipe").c_str(), 0644), 0);
    dir.writeFile("elsewhere/huge", 300'000);
    // Neither link may be followed: this one would add 300'000 bytes from outside the root, and
    // the next one leads back to the root itself.
    dir.symlink(dir / "elsewhere", "root/two/link-to-folder");
    dir.symlink(dir / "root", "root/one/loop");

    WalkHarness harness(dir / "home");
    DiskNodePtr node = measure(harness, root);
    // The hard-linked file appears once in the sum, and the sparse file counts with the blocks it
    // really occupies. The pipe, the symbolic links and the empty file add nothing.
    const int64_t expected = allocatedBytesOf(a) + allocatedBytesOf(big) + allocatedBytesOf(sparse) +
                             allocatedBytesOf(dir / "root/two/Songs.musiclibrary");
    EXPECT_EQ(node->bytes, expected);
    EXPECT_LT(allocatedBytesOf(sparse), 50'000'000);
    EXPECT_TRUE(node->children.empty());
    EXPECT_TRUE(node->isDirectory);
    EXPECT_FALSE(node->isPartial);
    EXPECT_EQ(node->name, "root");
    EXPECT_EQ(harness.state.visitedFileCount, 6);  // a, big, link, sparse, empty, musiclibrary file
    // The root, `one` and `two`; the targets of the symbolic links are not among them.
    EXPECT_EQ(harness.state.visitedFolderCount, 3);
    EXPECT_EQ(harness.state.issues.count, 0);
    ASSERT_EQ(harness.largest.files().size(), 1u);
    EXPECT_GE(harness.largest.files()[0].bytes, 100'000'000);
}

// A file linked twice, once in a folder and once in a subfolder of it, is charged to whichever
// of the two the folder's listing gives first, as a walk in listing order meets them, although
// the folder's files are read before its subfolders are entered.
TEST(DeepMeasurement, AFileLinkedTwiceIsChargedWhereTheListingMeetsItFirst) {
    TempDir dir;
    const std::string root = dir.mkdirs("root");
    constexpr int kFolders = 16;
    for (int index = 0; index < kFolders; ++index) {
        // Made in either order, so that listings that keep the order of making give both too.
        const std::string folder = "root/f" + std::to_string(index);
        const std::string file = dir / (folder + "/linked");
        if (index % 2 == 0) dir.writeFile(folder + "/linked", 30'000);
        dir.writeFile(folder + "/.next/page", 1000);
        if (index % 2 == 1) dir.writeFile(folder + "/linked", 30'000);
        dir.writeFile(folder + "/plain", 2000);
        // Both names now lead to one inode, so the file's bytes can be charged to the folder
        // itself or to .next, but not to both.
        ASSERT_EQ(::link(file.c_str(), (dir / (folder + "/.next/linked")).c_str()), 0);
    }
    WalkHarness harness(dir / "home");
    const DiskNodePtr node = measure(harness, root);
    // The total does not depend on which name is charged; only the amount recorded for .next below
    // does.
    EXPECT_EQ(node->bytes, tavrik::test::countTree(root).bytes);
    // Counts the folders whose listing gives .next first. Those are the demanding ones, because
    // the file is read before .next is entered and its charge must still go to .next.
    int subfolderFirst = 0;
    for (int index = 0; index < kFolders; ++index) {
        const std::string folder = dir / ("root/f" + std::to_string(index));
        const std::vector<std::string> order = listingOrder(folder);
        const bool nextFirst = std::find(order.begin(), order.end(), ".next") <
                               std::find(order.begin(), order.end(), "linked");
        subfolderFirst += nextFirst;
        // With .next listed first, it holds its own page and the linked file; otherwise the
        // parent's name has taken the charge and only the page is left.
        const int64_t expected = allocatedBytesOf(folder + "/.next/page") +
                                 (nextFirst ? allocatedBytesOf(folder + "/linked") : 0);
        EXPECT_EQ(harness.state.discoveredDirectories.at(folder + "/.next"), expected) << folder;
    }
    // Each folder's listing put the subfolder first at least once.
    EXPECT_GT(subfolderFirst, 0);
}

// Entries that cannot be read are recorded, and become samples, in the order of their folder's
// listing, files and folders alike.
TEST(DeepMeasurement, UnreadableEntriesAreRecordedInListingOrder) {
    TempDir dir;
    const std::string folder = dir / "root/closed";
    for (int index = 0; index < 6; ++index) {
        dir.writeFile("root/closed/file" + std::to_string(index), 3000);
        dir.mkdirs("root/closed/folder" + std::to_string(index));
    }
    std::vector<std::string> expected;
    for (const std::string& name : listingOrder(folder))
        expected.push_back(folder + "/" + name);
    // Listed, but no entry of it can be read.
    ASSERT_EQ(::chmod(folder.c_str(), 0444), 0);
    const std::string root = dir / "root";
    // Run without privileges because root passes permission checks, and the entries would then be
    // readable.
    const int status = tavrik::test::runUnprivileged([&] {
        WalkHarness harness(dir / "home");
        measure(harness, root);
        // Six files and six folders, each recorded once. The comparison that follows is of whole
        // lists, so it covers the order as well as the paths.
        if (harness.state.issues.count != 12) return 1;
        if (harness.state.issues.paths != expected) return 2;
        for (const std::string& path : expected) {
            if (harness.state.issues.reasons.at(path) != ScanIssueReason::accessDenied) return 3;
        }
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(status, 0);
}

// A call per level would put 10'000 frames on the stack. Even with one-letter names the deepest
// path is about 20'000 characters long, far beyond the 4096 bytes Linux accepts in one path, so
// the walk cannot open folders by their full path either.
TEST(DeepMeasurement, TenThousandLevelsWithoutRecursion) {
    tavrik::test::ChainDir chain;
    const std::string& root = chain.path();
    tavrik::test::deepChain(root, 10'000, 5000);
    WalkHarness harness(root + "/home");
    DiskNodePtr node = measure(harness, root);
    EXPECT_GT(node->bytes, 0);
    // The exact size is not compared; the total only has to be positive and made of whole
    // 4096-byte units.
    EXPECT_EQ(node->bytes % 4096, 0);
    // The root and the 10'000 levels below it.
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
    // The start folder is recorded itself and hides what lies inside: the second node_modules,
    // under x, gets no record of its own, though its file is part of the total.
    EXPECT_EQ(harness.state.discoveredDirectories.size(), 1u);
    EXPECT_EQ(harness.state.discoveredDirectories.at(dir / "p/node_modules"), opaque->bytes);

    WalkHarness deep(home);
    DiskNodePtr folder = measure(deep, dir / "deep");
    // An ordinary start folder is not recorded, but .next is, and so is the node_modules inside
    // it. Their amounts overlap, since .next includes the nested folder, so adding them up would
    // count that file twice.
    EXPECT_EQ(deep.state.discoveredDirectories.size(), 2u);
    EXPECT_EQ(deep.state.discoveredDirectories.at(dir / "deep/.next"), folder->bytes);
    EXPECT_EQ(deep.state.discoveredDirectories.at(dir / "deep/.next/node_modules"),
              allocatedBytesOf(dir / "deep/.next/node_modules/f"));

    // The home folder is `dir` here, which puts .codex directly inside it.
    WalkHarness codex(dir.path());
    measure(codex, dir / ".codex");
    EXPECT_EQ(codex.state.discoveredDirectories.count(dir / ".codex"), 1u);
}

TEST(DeepMeasurement, SkipsWithoutRecordOrWithSkippedLibraries) {
    TempDir dir;
    dir.writeFile("root/keep", 10'000);
    dir.writeFile("root/Pics.photoslibrary/photo", 10'000);

    WalkHarness harness(dir / "home");
    // With photo libraries switched off, the package is not entered: its bytes are missing from
    // the total, and one issue gives the reason.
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
    // The only allowed device is one the root is not on, so the start folder itself is passed
    // over. Unlike the photo library, this leaves no issue, and the folder is not counted as
    // visited.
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
        // The failure stays local: the readable file beside the locked folder is still measured.
        if (node->bytes != okBytes) return 1;
        if (harness.state.issues.count != 1) return 2;
        if (harness.state.issues.reasons.at(root + "/locked") != ScanIssueReason::accessDenied) return 3;
        // The root and `locked`. A folder counts as visited even when its listing then fails.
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
    // The first argument turns partial nodes on; the walk further down passes false and must
    // produce none. This state is separate from the harness's own, which this test leaves unused.
    WalkState state(true, nullptr, ticking);
    std::vector<DiskNodePtr> partials;
    PartialNodeCallback partial = [&](const DiskNodePtr& node) { partials.push_back(node); };
    FolderTarget start = FolderTarget::start(dir / "root", harness.environment);
    DiskNodePtr node = DiskScanner::scanDeepDirectory(start, harness.environment, state, partial);
    ASSERT_GE(partials.size(), 4u);
    // Starts at 1 because each node is compared with the one before it. The running total may
    // stand still between two reports, but it must not fall.
    for (size_t index = 1; index < partials.size(); ++index) {
        EXPECT_GE(partials[index]->bytes, partials[index - 1]->bytes);
        EXPECT_TRUE(partials[index]->isPartial);
        EXPECT_TRUE(partials[index]->children.empty());
        EXPECT_EQ(partials[index]->path, dir / "root");
    }
    // The last report already carries the final sum, so no bytes are added after it.
    EXPECT_EQ(partials.back()->bytes, node->bytes);

    // Each further walk is a job of its own, with its own visited folders.
    SharedFileKeySet secondJob;
    // With the first walk's set, the root would already be claimed and the walk could end at zero
    // bytes without any cancellation, hiding what is tested here.
    harness.environment.visitedFolders = &secondJob;
    WalkState cancelling(true, nullptr, ticking);
    std::vector<DiskNodePtr> afterCancel;
    PartialNodeCallback cancelOnFirst = [&](const DiskNodePtr& partialNode) {
        afterCancel.push_back(partialNode);
        // Cancels from inside the callback, while the walk is running. The walk must notice before
        // its next report, so exactly one node arrives.
        harness.cancellation.cancel();
    };
    FolderTarget again = FolderTarget::start(dir / "root", harness.environment);
    DiskNodePtr cancelled = DiskScanner::scanDeepDirectory(again, harness.environment, cancelling, cancelOnFirst);
    // A cancelled walk still returns a node, but with zero bytes instead of the sum so far. Zero
    // alone therefore does not mean that the folder is empty.
    EXPECT_EQ(cancelled->bytes, 0);
    EXPECT_EQ(afterCancel.size(), 1u);
    EXPECT_TRUE(cancelling.discoveredDirectories.empty());

    WalkState quiet(false, nullptr, ticking);
    std::vector<DiskNodePtr> none;
    PartialNodeCallback record = [&](const DiskNodePtr& partialNode) { none.push_back(partialNode); };
    ScanCancellation fresh;
    SharedFileKeySet thirdJob;
    // A copy of the environment with its own cancellation, because the harness's one has already
    // been triggered. Reusing that would silence the callback for the wrong reason. Both objects
    // are held by pointer and must outlive the walk.
    WalkEnvironment environment = harness.environment;
    environment.cancellation = &fresh;
    environment.visitedFolders = &thirdJob;
    FolderTarget third = FolderTarget::start(dir / "root", environment);
    DiskScanner::scanDeepDirectory(third, environment, quiet, record);
    EXPECT_TRUE(none.empty());
}

// A folder whose identity came from its parent's listing keeps it when its own listing agrees;
// otherwise it is the folder the descriptor shows, entered only when no walk entered it yet.
TEST(DeepMeasurement, AListedIdentityIsConfirmedByTheFoldersOwnListing) {
    TempDir dir;
    dir.writeFile("parent/folder/file", 10);
    const FileKey parent = keyOf(dir / "parent");
    const FileKey actual = keyOf(dir / "parent/folder");
    // An identity on the same device that differs from the folder's real one, as if another folder
    // had been listed under this name.
    const FileKey other{actual.device, actual.inode + 100'000};
    struct Case {
        const char* name;
        FileKey listed;
        uint64_t parentInode;
        bool enteredBefore;  // the folder's real identity was claimed by then
        bool kept;
    };
    const Case cases[] = {
        {"agrees", actual, parent.inode, false, true},
        {"listed under another parent", actual, parent.inode + 1, false, true},
        {"another folder in its place", other, parent.inode, false, true},
        {"in its place, a folder entered before", other, parent.inode, true, false},
    };
    for (const Case& c : cases) {
        WalkHarness harness(dir / "home");
        // Claimed directly in the shared set, as if another walk had been here, so this state's
        // count of visited folders is not touched.
        if (c.enteredBefore) harness.visitedFolders.claim(actual);
        FileKey identity = c.listed;
        // Claims the listed identity first, as a walk does before it opens the folder. The
        // confirmation below may have to replace that claim.
        ASSERT_TRUE(ScanWalk::claimFolder(identity, harness.environment, harness.state)) << c.name;
        const int fd = ::open((dir / "parent/folder").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Must come before the confirmation, which compares the folder's own \".\" and \"..\"
        // entries with the listed identity and the parent's inode.
        ASSERT_EQ(harness.state.listing.append(fd), 0);
        EXPECT_EQ(
            ScanWalk::confirmListedIdentity(fd, identity, c.parentInode, harness.environment, harness.state),
            c.kept)
            << c.name;
        ::close(fd);
        // A corrected identity is not counted a second time, and a folder that turns out to have
        // been entered before is taken off the count again.
        EXPECT_EQ(harness.state.visitedFolderCount, c.kept ? 1 : 0) << c.name;
        if (c.kept) {
            // The identity is passed by reference and corrected in place: in the third case it
            // goes in as `other` and comes out as `actual`.
            EXPECT_EQ(identity, actual) << c.name;
        }
    }
}

// Mounted after a walk started, so among no mount points it knows: a folder bound onto another
// is walked once and a file system of another device not at all, in the mapped walk and the
// deep measurement alike, whether folders take their identity from the listings or read it.
TEST(DeepMeasurement, FoldersMountedDuringTheWalkAreMeasuredOnceOrNotAtAll) {
    TempDir dir;
    const std::string root = tavrik::test::writeSharedTree(dir);
    // Counted before the mounts exist, so it holds each file once. The two folders made next
    // contain no files and leave the expected bytes and files unchanged.
    const tavrik::test::IndependentCount once = tavrik::test::countTree(root);
    dir.mkdirs("root/other/bound");
    dir.mkdirs("root/volume");
    const uint64_t device = keyOf(root).device;
    const int status = tavrik::test::runWithPrivateMounts([&] {
        const std::string bound = root + "/other/bound";
        // The bound folder shows the same device and inode as `shared`, so a device check cannot
        // stop a second walk of it; only its identity can. The parent's listing still gives the
        // inode of the covered folder, which is why a listed identity has to be confirmed.
        if (::mount((root + "/shared").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (!tavrik::test::mountTmpfs(root + "/volume")) return 11;
        // Lies on the tmpfs, whose device is not allowed. If the walk entered that volume, these
        // bytes and this file would show in the totals.
        dir.writeFile("root/volume/elsewhere", 30'000);
        for (const bool deep : {false, true}) {
            int64_t foldersReadingIdentities = -1;
            // The order matters: the first pass reads identities from the folders and stores its
            // folder count, and the second pass, with listed identities, is compared with it.
            for (const bool listed : {false, true}) {
                WalkHarness harness(dir / "home");
                harness.environment.allowedDevices = std::vector<uint64_t>{device};
                // Makes the table present but empty, so the walk has mount points to consult and
                // finds neither of the new ones there.
                harness.environment.mountPoints.emplace();
                if (listed) harness.environment.listedIdentityDevices = {device};
                PartialNodeCallback none = [](const DiskNodePtr&) {};
                FolderTarget start = FolderTarget::start(root, harness.environment);
                const DiskNodePtr node =
                    deep ? measure(harness, root)
                         : DiskScanner::scanDirectory(start, 0, {}, harness.environment, harness.state, none);
                // `deep` adds 0 or 1, so the status also tells the walk: 20 is the mapped one and
                // 21 the deep one.
                if (node->bytes != once.bytes) return 20 + deep;
                if (harness.state.visitedFileCount != once.files) return 30 + deep;
                if (!listed) foldersReadingIdentities = harness.state.visitedFolderCount;
                if (listed && harness.state.visitedFolderCount != foldersReadingIdentities) return 40 + deep;
            }
        }
        return 0;
    });
    // Being unable to make private mounts has a status of its own, so such a machine skips the
    // test instead of failing it.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

TEST(DeepMeasurement, ListedIdentitiesOnlyOnFileSystemsWhoseListingsMatchTheirFolders) {
    // The optional fields before the lone dash vary: most lines have none, others have shared:1 or
    // master:2. The file system type therefore has to be found from the dash, not at a fixed
    // column.
    const std::vector<MountTable::Mount> mounts = MountTable::parseMounts(
        "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
        "23 22 254:0 /srv /srv2 rw shared:1 - ext4 /dev/vda rw\n"
        "24 22 0:50 /@ /data rw - btrfs /dev/sdb rw\n"
        "25 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
        "26 22 0:61 / /merged rw - overlay overlay rw\n"
        "27 22 8:17 / /big rw master:2 - xfs /dev/sdb1 rw\n"
        "28 22 0:70 / /net rw - nfs4 server:/ rw\n"
        "29 22 bad / /odd rw - ext4 /dev/odd rw\n");
    // Device 254:0 is mounted twice but listed once, and the order is that of first appearance.
    // The btrfs, overlay and nfs4 mounts are left out, and so is the ext4 line whose device number
    // cannot be parsed.
    EXPECT_EQ(ScanWalk::devicesListingIdentities(mounts),
              (std::vector<uint64_t>{makedev(254, 0), makedev(0, 30), makedev(8, 17)}));
}
