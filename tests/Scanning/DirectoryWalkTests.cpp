/*
 * Builds small folder trees on disk, lets DiskScanner::scanDirectory walk them and checks both
 * results of a walk: the tree of nodes it returns and the counts, issues and discovered folders it
 * gathers in a state. The walk helper ties these together; only the test of partial trees calls
 * the scanner itself, with its own state. Expected totals are computed from the allocated size of
 * the written files, not the length asked for, since a file system hands out space in blocks.
 * Results collect in the harness, so each walk here gets a new one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "Scanning/DirectoryWalk.h"
#include "Scanning/ScannerTestSupport.h"
#include "Support/TempDir.h"

using tavrik::test::allocatedBytesOf;
using tavrik::test::child;
using tavrik::test::TempDir;
using tavrik::test::TickingClock;
using tavrik::test::WalkHarness;

namespace {

// Returns the finished root. The callback holds the harness by reference and appends each partial
// tree to harness.partials; counts and issues end up in harness.state, where the tests look after
// the call. Entries in excluded are full paths, not names relative to path.
DiskNodePtr walk(WalkHarness& harness, const std::string& path, const std::set<std::string>& excluded = {}) {
    PartialNodeCallback partial = [&](const DiskNodePtr& node) { harness.partials.push_back(node); };
    FolderTarget start = FolderTarget::start(path, harness.environment);
    return DiskScanner::scanDirectory(start, 0, excluded, harness.environment, harness.state, partial);
}

// Adds up one level only, since a folder's bytes already hold what lies below it. Compared with
// the folder's own bytes, the sum shows that folding children into "Other" neither lost nor
// doubled anything.
int64_t sumOfChildren(const DiskNode& node) {
    int64_t sum = 0;
    for (const DiskNodePtr& candidate : node.children)
        sum += candidate->bytes;
    return sum;
}

}  // namespace

TEST(DirectoryWalk, SeventeenVisibleChildrenAndOtherSortedInByBytes) {
    TempDir dir;
    // One huge file and 56 small ones of equal size: "Other" holds 39 of the small ones and
    // is sorted second, right after the huge one.
    dir.writeFile("root/huge", 4'000'000);
    std::vector<std::string> small;
    for (int index = 0; index < 56; ++index) {
        // The leading zero makes path order equal number order, which the checks on s00 and s15
        // rely on: with equal sizes the path alone decides.
        char name[16];
        std::snprintf(name, sizeof name, "s%02d", index);
        small.push_back(dir.writeFile(std::string("root/") + name, 4000));
    }
    WalkHarness harness(dir / "home");
    DiskNodePtr root = walk(harness, dir / "root");
    // 57 files give 17 visible children plus the summary. The huge file takes one place, so 16
    // small ones stay visible and 57 - 17 = 40 go into "Other". Its 40 small sizes outweigh a
    // single small file, hence index 1, with s00 to s15 at indexes 2 to 17.
    ASSERT_EQ(root->children.size(), 18u);
    EXPECT_EQ(root->children[0]->name, "huge");
    const DiskNode& other = *root->children[1];
    EXPECT_TRUE(other.isSummary);
    EXPECT_EQ(other.path, dir / "root/__other");
    EXPECT_EQ(other.name, "Other");
    EXPECT_EQ(other.bytes, 40 * allocatedBytesOf(small[0]));
    EXPECT_EQ(other.excludedPaths.size(), 17u);
    EXPECT_TRUE(other.excludedPaths.contains(dir / "root/huge"));
    // Equal sizes: the smallest paths are visible.
    EXPECT_EQ(root->children[2]->name, "s00");
    EXPECT_EQ(root->children[17]->name, "s15");
    EXPECT_EQ(sumOfChildren(*root), root->bytes);
    EXPECT_EQ(harness.state.visitedFileCount, 57);
}

TEST(DirectoryWalk, FortyFilesInOneFolderMapToSeventeenAndOther) {
    TempDir dir;
    int64_t hiddenBytes = 0;
    for (int index = 0; index < 40; ++index) {
        const std::string file = dir.writeFile("root/sub/f" + std::to_string(index), 4096 * (index + 1));
        // Sizes grow with the index, so f23 to f39 are the 17 visible files and f0 to f22 are
        // hidden. Their lengths add up to 4096 * (1 + ... + 23) = 4096 * 276, above the 4096 * 40
        // of f39, which puts "Other" first.
        if (index < 23) hiddenBytes += allocatedBytesOf(file);
    }
    WalkHarness harness(dir / "home");
    DiskNodePtr root = walk(harness, dir / "root");
    const DiskNode* sub = child(*root, "sub");
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->children.size(), 18u);
    const DiskNode* other = child(*sub, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->bytes, hiddenBytes);
    EXPECT_EQ(sub->children[0].get(), other);  // sorted in by its bytes, here the largest
    EXPECT_EQ(sub->children[1]->name, "f39");
    EXPECT_EQ(sumOfChildren(*sub), sub->bytes);
    for (size_t index = 1; index < sub->children.size(); ++index) {
        EXPECT_TRUE(DiskScanner::ranksHigher(*sub->children[index - 1], *sub->children[index]));
    }
}

TEST(DirectoryWalk, FilesAndFoldersOfEqualSizeAreShownByName) {
    TempDir dir;
    // Twelve folders holding one file each and twelve files beside them, all of one size,
    // named so that files and folders alternate: the seventeen first names are shown, whatever
    // their kind and whichever the listing met first.
    std::vector<std::string> names;
    for (int index = 0; index < 24; ++index) {
        char name[16];
        // Gives a00, b00, a01, b01 and so on up to b11. By index % 4 the pairs alternate in kind:
        // a00 and b00 are folders, a01 and b01 are files.
        std::snprintf(name, sizeof name, "%c%02d", index % 2 == 0 ? 'a' : 'b', index / 2);
        names.emplace_back(name);
        if (index % 4 < 2) {
            dir.writeFile("root/" + names.back() + "/inside", 4000);
        } else {
            dir.writeFile("root/" + names.back(), 4000);
        }
    }
    // Sorted, the first 17 names are a00 to a11 and b00 to b04. A folder weighs as much as the one
    // file in it, so favouring either kind would show a different set.
    std::sort(names.begin(), names.end());
    WalkHarness harness(dir / "home");
    DiskNodePtr root = walk(harness, dir / "root");
    ASSERT_EQ(root->children.size(), 18u);
    const DiskNode* other = child(*root, "Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->excludedPaths.size(), 17u);
    std::vector<std::string> shown;
    for (const DiskNodePtr& node : root->children) {
        if (!node->isSummary) shown.push_back(node->name);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, std::vector<std::string>(names.begin(), names.begin() + 17));
    EXPECT_EQ(sumOfChildren(*root), root->bytes);
}

TEST(DirectoryWalk, MapsFiveLevelsOpaqueFoldersAreLeavesAndLinksAreSkipped) {
    TempDir dir;
    dir.writeFile("root/1/2/3/4/5/6/7/deep.bin", 20'000);
    dir.writeFile("root/app/node_modules/pkg/index.js", 9000);
    dir.writeFile("root/seen/data", 9000);
    dir.symlink(dir / "root/seen", "root/app/link-to-seen");
    dir.writeFile("root/empty-file", "");
    dir.mkdirs("root/empty-folder");
    ASSERT_EQ(::mkfifo((dir / "root/pipe").c_str(), 0644), 0);

    WalkHarness harness(dir / "home");
    DiskNodePtr root = walk(harness, dir / "root");
    const DiskNode* level = root.get();
    // Folders 1 to 5 are mapped with their children. Folder 6 still gets a node, but is only
    // measured: its children stay empty while its bytes include deep.bin, one folder further down.
    for (const char* name : {"1", "2", "3", "4", "5"}) {
        level = child(*level, name);
        ASSERT_NE(level, nullptr) << name;
        EXPECT_FALSE(level->children.empty()) << name;
    }
    const DiskNode* six = child(*level, "6");
    ASSERT_NE(six, nullptr);
    EXPECT_TRUE(six->children.empty());
    EXPECT_EQ(six->bytes, allocatedBytesOf(dir / "root/1/2/3/4/5/6/7/deep.bin"));

    const DiskNode* modules = child(*child(*root, "app"), "node_modules");
    ASSERT_NE(modules, nullptr);
    // An opaque folder ends the mapping above the fifth level too. Its content is still measured,
    // which is why pkg and index.js appear in the counts below.
    EXPECT_TRUE(modules->children.empty());
    EXPECT_TRUE(modules->isDirectory);
    EXPECT_EQ(child(*root, "app")->children.size(), 1u);  // the link adds nothing
    // Entries without bytes get no node, but the empty file and the empty folder were visited and
    // do count.
    EXPECT_EQ(child(*root, "empty-file"), nullptr);
    EXPECT_EQ(child(*root, "empty-folder"), nullptr);
    EXPECT_EQ(child(*root, "pipe"), nullptr);
    EXPECT_EQ(harness.state.visitedFileCount, 4);
    // root, 1..7, app, node_modules, pkg, seen, empty-folder
    EXPECT_EQ(harness.state.visitedFolderCount, 13);
    EXPECT_EQ(harness.state.issues.count, 0);
}

TEST(DirectoryWalk, DiscoveredDirectories) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.writeFile("home/project/src/gen/.build/out.o", 9000);
    dir.writeFile("home/.codex/log", 9000);
    dir.writeFile("home/other/.cache/x", 9000);
    dir.writeFile("home/.cache/y", 9000);
    dir.writeFile("home/.docker/desktop/vms/0/data/Docker.raw", 9000);
    dir.writeFile("home/Library/Caches/z", 9000);
    dir.writeFile("home/web/.next/cache/node_modules/m", 9000);

    WalkHarness harness(home);
    walk(harness, home);
    // Keys are full paths, values the bytes measured below them. The checks pin down where a name
    // counts: .build is found below three ordinary folders, .cache directly in the home but not
    // inside other, and for .docker the entry is its desktop folder.
    const auto& discovered = harness.state.discoveredDirectories;
    EXPECT_EQ(discovered.count(home + "/project/src/gen/.build"), 1u);
    EXPECT_EQ(discovered.count(home + "/.codex"), 1u);
    EXPECT_EQ(discovered.count(home + "/.cache"), 1u);
    EXPECT_EQ(discovered.count(home + "/.docker/desktop"), 1u);
    EXPECT_EQ(discovered.count(home + "/other/.cache"), 0u);
    EXPECT_EQ(discovered.count(home + "/Library/Caches"), 0u);
    EXPECT_EQ(discovered.count(home + "/web/.next"), 1u);
    EXPECT_EQ(discovered.count(home + "/web/.next/cache/node_modules"), 0u);  // inside an opaque folder
    EXPECT_EQ(discovered.at(home + "/.codex"), allocatedBytesOf(home + "/.codex/log"));
}

TEST(DirectoryWalk, ExcludedRootPathsAndSkippedLibraries) {
    TempDir dir;
    for (int index = 0; index < 20; ++index)
        dir.writeFile("root/f" + std::to_string(100 + index), 4096);
    dir.writeFile("root/skip-a/x", 40'000);
    dir.writeFile("root/skip-b", 40'000);
    dir.writeFile("root/Pics.photoslibrary/p", 40'000);

    WalkHarness harness(dir / "home");
    harness.environment.scanPhotosLibraries = false;
    const std::set<std::string> excluded = {dir / "root/skip-a", dir / "root/skip-b"};
    DiskNodePtr root = walk(harness, dir / "root", excluded);
    EXPECT_EQ(child(*root, "skip-a"), nullptr);
    EXPECT_EQ(child(*root, "skip-b"), nullptr);
    EXPECT_EQ(root->bytes, 20 * allocatedBytesOf(dir / "root/f100"));
    const DiskNode* other = child(*root, "Other");
    ASSERT_NE(other, nullptr);
    // 17 visible files plus the two paths the caller excluded; without those, "Other" would seem
    // to cover them. The skipped photo library is not among the 19 and is reported as an issue
    // instead.
    EXPECT_EQ(other->excludedPaths.size(), 19u);
    EXPECT_TRUE(other->excludedPaths.contains(dir / "root/skip-a"));
    EXPECT_EQ(harness.state.visitedFileCount, 20);
    EXPECT_EQ(harness.state.issues.skippedPhotosLibraries, 1);
    EXPECT_EQ(harness.state.issues.count, 1);
}

TEST(DirectoryWalk, UnlistableFolderIsOneIssueAndOneVisitedFolder) {
    TempDir dir;
    dir.writeFile("root/ok", 9000);
    dir.writeFile("root/locked/secret", 9000);
    ::chmod((dir / "root/locked").c_str(), 0);
    const std::string root = dir / "root";
    const int64_t okBytes = allocatedBytesOf(dir / "root/ok");
    // Mode 0 does not stop root from listing a folder, so the walk has to run without privileges.
    // The callable reports through its return value: 1 for a wrong tree, 2 for wrong counts, 3 for
    // a wrong reason and 0 when all is as expected.
    EXPECT_EQ(
        tavrik::test::runUnprivileged([&] {
            WalkHarness harness(dir / "home");
            DiskNodePtr node = walk(harness, root);
            if (node->bytes != okBytes || node->children.size() != 1) return 1;
            if (harness.state.issues.count != 1 || harness.state.visitedFolderCount != 2) return 2;
            return harness.state.issues.reasons.at(root + "/locked") == ScanIssueReason::accessDenied ? 0 : 3;
        }),
        0);
}

TEST(DirectoryWalk, PartialTreesShareFinishedSubtreesAndMarkWhatIsInFlight) {
    TempDir dir;
    dir.writeFile("root/a/one", 9000);
    dir.writeFile("root/a/two", 9000);
    dir.writeFile("root/b/c/three", 9000);
    dir.writeFile("root/b/c/four", 9000);

    TickingClock ticking;
    WalkHarness harness(dir / "home", true);
    WalkState state(true, nullptr, ticking);
    std::vector<DiskNodePtr> partials;
    PartialNodeCallback partial = [&](const DiskNodePtr& node) { partials.push_back(node); };
    FolderTarget start = FolderTarget::start(dir / "root", harness.environment);
    DiskNodePtr root = DiskScanner::scanDirectory(start, 0, {}, harness.environment, state, partial);
    ASSERT_FALSE(partials.empty());
    bool sawInFlight = false;
    bool sawShared = false;
    for (const DiskNodePtr& node : partials) {
        EXPECT_TRUE(node->isPartial);
        EXPECT_EQ(node->path, dir / "root");
        EXPECT_LE(node->bytes, root->bytes);
        for (const DiskNodePtr& part : node->children) {
            if (part->isPartial) sawInFlight = true;
            for (const DiskNodePtr& finished : root->children) {
                // Compares addresses, not contents: a subtree finished before the partial tree was
                // handed out must be the very node that ends up in the final tree.
                if (finished.get() == part.get()) sawShared = true;
            }
        }
    }
    EXPECT_TRUE(sawInFlight);
    EXPECT_TRUE(sawShared);
    EXPECT_FALSE(root->isPartial);
    for (const DiskNodePtr& node : root->children)
        EXPECT_FALSE(node->isPartial);
}

// A walk opens a folder met in a listing before it reads the folder's identity. A folder it then
// passes over because a walk entered it before (as a bind mount shows a folder twice) leaves no
// descriptor open, in the mapped levels and in the deep measurement, whether its identity came
// from the listing or was read; nor does a deep chain whose folders were closed on the way down
// and opened again on the way up.
TEST(DirectoryWalk, FoldersOpenedFirstAndPassedOverLeaveNoDescriptorOpen) {
    TempDir dir;
    const std::string deep = "root/a/b/c/d/e/f";
    // Folder f is the sixth level below root, past the five mapped ones, so its seen folder is met
    // by the deep measurement, while root/mapped/seen is met in the mapped levels. The kept
    // folders beside them must still be counted.
    for (const std::string& folder : {std::string("root/mapped"), deep}) {
        dir.writeFile(folder + "/seen/file", 9000);
        dir.writeFile(folder + "/kept/file", 9000);
    }
    std::string chain = "root/chain";
    for (int level = 0; level < 40; ++level)
        chain += "/d";
    dir.writeFile(chain + "/leaf", 100);
    const int64_t unseen = tavrik::test::countTree(dir / "root").bytes -
                           allocatedBytesOf(dir / "root/mapped/seen/file") - allocatedBytesOf(dir / (deep + "/seen/file"));
    for (const bool listed : {false, true}) {
        WalkHarness harness(dir / "home");
        harness.environment.mountPoints.emplace();  // no mount point: every folder is opened first
        if (listed) harness.environment.listedIdentityDevices = {tavrik::test::keyOf(dir / "root").device};
        // Claiming both seen folders beforehand makes the walk take them for already entered, with
        // no need for a real bind mount. Their files are then missing from the total, which is why
        // unseen subtracts them.
        harness.visitedFolders.claim(tavrik::test::keyOf(dir / "root/mapped/seen"));
        harness.visitedFolders.claim(tavrik::test::keyOf(dir / (deep + "/seen")));
        const size_t before = tavrik::test::openDescriptors();
        const DiskNodePtr root = walk(harness, dir / "root");
        EXPECT_EQ(tavrik::test::openDescriptors(), before) << listed;
        EXPECT_EQ(root->bytes, unseen) << listed;
    }
}

// A walk judges what it meets by the home folder of its environment, not by the process's: a
// home folder below a system folder (as in /var/home/...) holds the user's files, whether the
// walk starts at the home folder or above it.
TEST(DirectoryWalk, CategoriesFollowTheHomeFolderOfTheWalk) {
    // mkdtemp writes the chosen name into this array, so it must be writable. The place matters:
    // /var is a system folder, which makes a home folder below it the exception under test.
    char pattern[] = "/var/tmp/tavrik-home-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string base = pattern;
    // Serves as a scope guard: the deleter removes the tree when the test returns, even early
    // through a failed ASSERT. Being declared after base, it runs while that string is still
    // alive.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removed(
        &base, [](const std::string* path) { std::filesystem::remove_all(*path); });
    const std::string home = base + "/home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((home + "/Documents").c_str(), 0755), 0);
    for (const std::string& file : {home + "/notes.txt", home + "/Documents/letter.txt", base + "/system.dat"})
        std::ofstream(file) << std::string(9000, 'x');
    const auto categories = [](const DiskNode& node) {
        std::map<std::string, DiskCategory> seen;
        for (const DiskNodePtr& shown : node.children)
            seen[shown->name] = shown->category;
        return seen;
    };
    const std::map<std::string, DiskCategory> inHome = {{"Documents", DiskCategory::files},
                                                        {"notes.txt", DiskCategory::files}};
    WalkHarness own(home);
    EXPECT_EQ(categories(*walk(own, home)), inHome);
    WalkHarness above(home);
    const DiskNodePtr walked = walk(above, base);
    EXPECT_EQ(categories(*walked), (std::map<std::string, DiskCategory>{{"home", DiskCategory::files},
                                                                         {"system.dat", DiskCategory::system}}));
    ASSERT_NE(tavrik::test::child(*walked, "home"), nullptr);
    EXPECT_EQ(categories(*tavrik::test::child(*walked, "home")), inHome);

    TempDir elsewhere;
    // The same files with the home folder elsewhere: nothing exempts them now, so lying below /var
    // decides.
    WalkHarness other(elsewhere / "home");
    EXPECT_EQ(categories(*walk(other, home)), (std::map<std::string, DiskCategory>{
                                                  {"Documents", DiskCategory::system},
                                                  {"notes.txt", DiskCategory::system}}));
}
