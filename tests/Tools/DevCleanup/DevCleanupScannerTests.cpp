// The search as a whole: what is found in a fixture home, what fails, progress and cancellation.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <tuple>

#include "DevCleanupTestSupport.h"
#include "Scanning/ScannerTestSupport.h"

namespace {

using devcleanup::test::itemAt;
using devcleanup::test::makeProject;
using devcleanup::test::scanned;
using devcleanup::test::servicesFor;
using tavrik::test::TempDir;

// Keeps the order of the result, so comparing against a list checks the sorting as well as the
// contents.
std::vector<std::pair<std::string, DevCleanupKind>> pathsAndKinds(const DevCleanupResult& result) {
    std::vector<std::pair<std::string, DevCleanupKind>> found;
    for (const DevCleanupItem& item : result.items) found.emplace_back(item.path, item.kind);
    return found;
}

// Builds one home with real projects, near misses, skipped places and links, then compares the
// complete list. Anything found wrongly or twice shows up as an extra entry, and anything
// overlooked as a missing one.
TEST(DevCleanupScanner, FindsEachKindOnceAndPassesOverNearMisses) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    // One project of each kind, each a different size so the order is known.
    const std::string node = makeProject(dir, "home/code/web", "node_modules", "package.json", 90'000);
    const std::string workspace = makeProject(dir, "home/code/mono", "node_modules", "pnpm-workspace.yaml", 80'000);
    const std::string rust = makeProject(dir, "home/code/crate", "target", "Cargo.toml", 70'000);
    // The manifest name is empty because an environment's marker lies inside it; pyvenv.cfg is
    // added on the next line.
    const std::string python = makeProject(dir, "home/code/tool", ".venv", "", 60'000);
    dir.writeFile("home/code/tool/.venv/pyvenv.cfg", "");
    const std::string swift = makeProject(dir, "home/code/pkg", ".build", "Package.swift", 50'000);
    // The same project folder as the first one: its package.json qualifies both node_modules and
    // .next, and they are separate items with their own sizes.
    const std::string next = makeProject(dir, "home/code/web", ".next", "package.json", 40'000);
    // Nested node_modules below a found one are part of it.
    dir.writeFile("home/code/web/node_modules/dep/package.json", "");
    // This inner folder has a package.json beside it and would qualify alone. It must not be
    // listed, since its bytes already belong to the outer node_modules and would be counted twice.
    dir.writeFile("home/code/web/node_modules/dep/node_modules/x/index.js", 100);
    // Near misses are descended into: a project inside each is found.
    makeProject(dir, "home/plain/target/inner", "node_modules", "", 1000);  // no manifest beside target
    // Here target has no Cargo.toml beside it, so it is an ordinary folder and the walk has to go
    // through it to reach this project.
    const std::string inTarget = makeProject(dir, "home/plain/target/app", ".next", "package.json", 30'000);
    dir.writeFile("home/env/venv/lib/site.py", 100);  // a venv without pyvenv.cfg
    const std::string inVenv = makeProject(dir, "home/env/venv/app", "target", "Cargo.toml", 20'000);
    // With the manifest present, letter case is the one thing that keeps Node_Modules from being
    // an item.
    dir.writeFile("home/case/package.json", "");
    const std::string inOddCase =
        makeProject(dir, "home/case/Node_Modules/inner", "node_modules", "package.json", 10'000);
    // Skipped: never offered, never descended into.
    makeProject(dir, "home/repo/.git/hooks", "node_modules", "package.json", 1000);
    // This and the projects around it have a proper manifest, so they would be found if the walk
    // entered the folder above them. Their absence from the result proves the skip.
    makeProject(dir, "home/Thing.APP/Contents", "node_modules", "package.json", 1000);
    makeProject(dir, "home/.cache/proj", "node_modules", "package.json", 1000);
    makeProject(dir, "home/.config/Code/proj", "node_modules", "package.json", 1000);
    makeProject(dir, "home/.local/state/proj", "node_modules", "package.json", 1000);
    makeProject(dir, "home/.local/share/Trash/files/old", "node_modules", "package.json", 1000);
    // Links are never followed: a linked project and a linked generated folder.
    dir.symlink(dir / "home/code/web", "home/linked-web");
    // The manifest makes the linked node_modules below fit by name and by neighbour, so being a
    // link is what rules it out. Following it would list the mono project's folder a second time.
    dir.writeFile("home/other/package.json", "");
    dir.symlink(dir / "home/code/mono/node_modules", "home/other/node_modules");

    const DevCleanupResult result = scanned(home, servicesFor(home));
    // Largest first, from 90'000 down to 10'000, whatever the kind or the place in the tree.
    const std::vector<std::pair<std::string, DevCleanupKind>> expected = {
        {node, DevCleanupKind::node},       {workspace, DevCleanupKind::node}, {rust, DevCleanupKind::rust},
        {python, DevCleanupKind::python},   {swift, DevCleanupKind::swift},    {next, DevCleanupKind::next},
        {inTarget, DevCleanupKind::next},   {inVenv, DevCleanupKind::rust},    {inOddCase, DevCleanupKind::node},
    };
    EXPECT_EQ(pathsAndKinds(result), expected);
    EXPECT_EQ(result.scope, home);
    EXPECT_EQ(result.unreadableItems, 0);
    int64_t sum = 0;
    for (const DevCleanupItem& item : result.items) {
        // treeBytes measures the folder again independently of the scanner, so nested content such
        // as dep/node_modules must be included in the item's size.
        EXPECT_EQ(item.bytes, devcleanup::test::treeBytes(item.path)) << item.path;
        EXPECT_EQ(item.unreadableItems, 0) << item.path;
        EXPECT_EQ(result.itemBytesByPath.at(item.path), item.bytes);
        // lstat describes the entry at the path itself and does not follow a link. The identity
        // stored in the item has to match the folder that is there now.
        struct stat info {};
        ASSERT_EQ(::lstat(item.path.c_str(), &info), 0);
        EXPECT_TRUE(FileIdentity::of(info).sameAs(item.identity)) << item.path;
        sum += item.bytes;
    }
    // The total equals the sum of the listed items, so skipped and nested folders add nothing of
    // their own.
    EXPECT_EQ(result.bytes, sum);
}

// A search of the whole disk stays out of the system's own folders and out of every trash folder:
// the package manager's modules, another user's Trash, a volume's trash wherever it is mounted.
// A fixture folder stands in for "/", with the home folder kept below a system folder.
TEST(DevCleanupScanner, TheWholeDiskSkipsSystemFoldersAndEveryTrash) {
    TempDir dir;
    const std::string root = dir.mkdirs("root");
    const std::string home = dir.mkdirs("root/var/home/pat");
    // The home folder lies below var, which is otherwise skipped: var/lib/app further down is not
    // found, yet this project must be. The walk therefore cannot simply stop at var.
    const std::string own = makeProject(dir, "root/var/home/pat/code/web", "node_modules", "package.json", 4096);
    const std::string elsewhere = makeProject(dir, "root/www/app", "target", "Cargo.toml", 4096);
    makeProject(dir, "root/usr/lib/node_modules/npm", "node_modules", "package.json", 4096);
    makeProject(dir, "root/opt/tool", "node_modules", "package.json", 4096);
    makeProject(dir, "root/var/lib/app", "node_modules", "package.json", 4096);
    // This trash belongs to another user's home, so comparing with the searching user's own trash
    // path would not catch it.
    makeProject(dir, "root/home/kim/.local/share/Trash/files/web", "node_modules", "package.json", 4096);
    makeProject(dir, "root/media/disk/.Trash-1001/files/web", "node_modules", "package.json", 4096);
    makeProject(dir, "root/media/disk/.Trash/1001/web", "node_modules", "package.json", 4096);
    makeProject(dir, "root/var/home/pat/.local/share/Trash/files/old", "node_modules", "package.json", 4096);

    DevCleanupServices services = servicesFor(home);
    services.userTrash = home + "/.local/share/Trash";
    // The system folder rules apply relative to this root. With it set, usr, opt and var under the
    // fixture are treated as they would be directly below "/".
    services.fileSystemRoot = root;
    const DevCleanupResult whole = scanned(root, services);
    std::vector<std::string> found;
    for (const DevCleanupItem& item : whole.items) found.push_back(item.path);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{own, elsewhere}));

    // Choosing a folder inside a system folder searches it.
    const DevCleanupResult chosen = scanned(dir / "root/opt", services);
    // The same opt folder was passed over a moment ago when the search began at the root. As the
    // chosen scope it is searched, with the same services, so the exclusion applies to folders met
    // on the way down.
    ASSERT_EQ(chosen.items.size(), 1u);
    EXPECT_EQ(chosen.items[0].path, dir / "root/opt/tool/node_modules");
}

TEST(DevCleanupScanner, EqualSizesKeepPathOrder) {
    TempDir dir;
    // The projects are created as b, c, a with equal content, so creation order cannot produce the
    // expected a, b, c. Without a tie-break on the path, the order of equal items would be left to
    // chance.
    for (const char* project : {"b", "c", "a"}) makeProject(dir, std::string("s/") + project, "node_modules", "package.json", 8192);
    const DevCleanupResult result = scanned(dir / "s", servicesFor(dir / "home"));
    ASSERT_EQ(result.items.size(), 3u);
    EXPECT_EQ(result.items[0].path, dir / "s/a/node_modules");
    EXPECT_EQ(result.items[1].path, dir / "s/b/node_modules");
    EXPECT_EQ(result.items[2].path, dir / "s/c/node_modules");
}

TEST(DevCleanupScanner, ScopeIsResolvedAndNeverTestedItself) {
    TempDir dir;
    const std::string modules = makeProject(dir, "real/web", "node_modules", "package.json", 4096);
    // A project inside the generated folder. The first search must not list it, as it is part of
    // the outer node_modules; the second, which starts in that outer folder, must.
    makeProject(dir, "real/web/node_modules/dep", "node_modules", "package.json", 4096);
    dir.symlink(dir / "real", "link");

    // The path goes through a link and has both a "." and a ".." step. It resolves to real/web,
    // and the result's scope and item paths are given in that resolved form.
    const DevCleanupResult linked = scanned(dir / "link/./web/../web", servicesFor(dir / "home"));
    EXPECT_EQ(linked.scope, dir / "real/web");
    ASSERT_EQ(linked.items.size(), 1u);
    EXPECT_EQ(linked.items[0].path, modules);

    // Choosing a generated folder searches inside it.
    const DevCleanupResult inside = scanned(modules, servicesFor(dir / "home"));
    // The scope is itself a node_modules with a package.json beside it. Were it tested like a
    // folder met on the walk, it would be the single item and the nested one would stay hidden.
    ASSERT_EQ(inside.items.size(), 1u);
    EXPECT_EQ(inside.items[0].path, modules + "/dep/node_modules");
}

TEST(DevCleanupScanner, UnsearchableScopesFailWithoutProgress) {
    TempDir dir;
    dir.writeFile("file", "x");
    dir.symlink(dir / "file", "file-link");
    dir.symlink(dir / "gone", "dangling");
    // A path that does not exist, a plain file, a link to a file and a link to nothing: in each
    // case there is no folder to search.
    for (const char* scope : {"missing", "file", "file-link", "dangling"}) {
        int reports = 0;
        const ScanCancellation cancellation;
        const JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(
            dir / scope, cancellation, [&](DevCleanupScanPhase, const std::string&, int64_t, int64_t) { ++reports; },
            servicesFor(dir / "home"));
        EXPECT_TRUE(outcome.isFailed()) << scope;
        EXPECT_FALSE(outcome.failureReason().empty()) << scope;
        // No report at all means the scope is checked before the first discovering report, which
        // otherwise names the scope at once.
        EXPECT_EQ(reports, 0) << scope;
    }

    dir.writeFile("locked/web/package.json", "");
    ::chmod((dir / "locked").c_str(), 0);
    const std::string locked = dir / "locked";
    const std::string home = dir / "home";
    // Root may read a folder whatever its mode bits say, so the search has to run unprivileged for
    // mode 0 to matter. An unreadable scope is a failure, not an empty result; 0 stands for that
    // expected outcome.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  const ScanCancellation cancellation;
                  return DevCleanupScanner::scan(locked, cancellation, {}, servicesFor(home)).isFailed() ? 0 : 1;
              }),
              0);
}

// Finding nothing is a success: the result is complete, with zero totals, and still has a revision
// of its own.
TEST(DevCleanupScanner, EmptyScopeGivesAnEmptyResult) {
    TempDir dir;
    const DevCleanupResult result = scanned(dir.mkdirs("empty"), servicesFor(dir / "home"));
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.unreadableItems, 0);
    EXPECT_EQ(result.bytes, 0);
    EXPECT_FALSE(result.revision.isNull());
}

TEST(DevCleanupScanner, UnreadableFoldersAreCountedAndTheWalkGoesOn) {
    TempDir dir;
    const std::string found = makeProject(dir, "s/web", "node_modules", "package.json", 4096);
    makeProject(dir, "s/locked/app", "node_modules", "package.json", 4096);
    ::chmod((dir / "s/locked").c_str(), 0);
    const std::string scope = dir / "s";
    const std::string home = dir / "home";
    // Run unprivileged so that mode 0 really blocks reading. The distinct return values tell which
    // check failed: 1 for no result, 2 for wrong items, 3 for a wrong count.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  const ScanCancellation cancellation;
                  JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, {}, servicesFor(home));
                  if (!outcome) return 1;
                  if (outcome->items.size() != 1 || outcome->items[0].path != found) return 2;
                  // The locked folder counts once. The project inside it cannot be seen, so it
                  // adds neither an item nor a further count.
                  return outcome->unreadableItems == 1 ? 0 : 3;
              }),
              0);
}

using Report = std::tuple<DevCleanupScanPhase, std::string, int64_t, int64_t>;

TEST(DevCleanupScanner, ReportsBothPhases) {
    TempDir dir;
    const std::string a = makeProject(dir, "s/a", "node_modules", "package.json", 4096);
    const std::string b = makeProject(dir, "s/b", "target", "Cargo.toml", 4096);
    // Forty folders with one more inside each give discovery enough to count for its progress to
    // be visible.
    for (int index = 0; index < 40; ++index) dir.mkdirs("s/deep/" + std::to_string(index) + "/x");
    tavrik::test::TickingClock clock;  // every throttled report falls due
    DevCleanupServices services = servicesFor(dir / "home");
    services.clock = &clock;
    // Reports may arrive from worker threads, so the list is guarded while it grows. It is read
    // without the lock later, once the search has returned.
    std::mutex lock;
    std::vector<Report> reports;
    scanned(dir / "s", services, [&](DevCleanupScanPhase phase, const std::string& text, int64_t first, int64_t second) {
        std::lock_guard guard(lock);
        reports.emplace_back(phase, text, first, second);
    });
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), Report(DevCleanupScanPhase::discovering, dir / "s", 1, 0));
    // The opening report of the measuring phase, 0 of 2, divides the list: what precedes it
    // belongs to discovery and what follows it to the measured folders.
    const auto start = std::find(reports.begin(), reports.end(),
                                 Report(DevCleanupScanPhase::measuring, "Checking generated folders", 0, 2));
    ASSERT_NE(start, reports.end());
    // Discovery counted folders, and every one of its reports comes before measuring starts.
    int64_t discovered = 0;
    for (auto report = reports.begin() + 1; report != start; ++report) {
        EXPECT_EQ(std::get<0>(*report), DevCleanupScanPhase::discovering);
        discovered = std::max(discovered, std::get<2>(*report));
    }
    // A lower bound, since the exact number of folders seen at the last discovery report is not
    // fixed; the fixture holds more than 80.
    EXPECT_GE(discovered, 40);
    std::vector<Report> measuring(start + 1, reports.end());
    ASSERT_EQ(measuring.size(), 2u);
    // The two folders may finish in either order, so the reports are put in order of their count
    // before the last is checked to be 2 of 2. For the same reason the path in the first may be a
    // or b.
    std::sort(measuring.begin(), measuring.end(), [](const Report& x, const Report& y) { return std::get<2>(x) < std::get<2>(y); });
    EXPECT_EQ(std::get<2>(measuring[1]), 2);
    EXPECT_EQ(std::get<3>(measuring[1]), 2);
    EXPECT_TRUE(std::get<1>(measuring[0]) == a || std::get<1>(measuring[0]) == b);
}

TEST(DevCleanupScanner, CancellingInEitherPhaseGivesNoResult) {
    TempDir dir;
    for (int index = 0; index < 30; ++index) {
        makeProject(dir, "s/p" + std::to_string(index) + "/deep/er", "node_modules", "package.json", 4096);
    }
    tavrik::test::TickingClock clock;
    DevCleanupServices services = servicesFor(dir / "home");
    services.clock = &clock;
    struct Case {
        DevCleanupScanPhase phase;
        int64_t atCount;  // cancel at the first report of the phase whose first count reaches this
    };
    // The four points are the very first report, the middle of discovery, the start of measuring
    // with 0 done, and a moment when 3 of the 30 folders are measured.
    for (const Case& c : {Case{DevCleanupScanPhase::discovering, 1}, Case{DevCleanupScanPhase::discovering, 10},
                          Case{DevCleanupScanPhase::measuring, 0}, Case{DevCleanupScanPhase::measuring, 3}}) {
        ScanCancellation cancellation;
        std::atomic<bool> returned = false;
        // Counts reports made after scan has returned. The callback refers to locals of this loop,
        // so a worker that outlived the call would use them after their lifetime.
        std::atomic<int> lateReports = 0;
        const JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(
            dir / "s", cancellation,
            [&](DevCleanupScanPhase phase, const std::string&, int64_t first, int64_t) {
                if (returned) ++lateReports;
                // Later reports of the phase satisfy the condition too, so cancel can be called
                // several times and from different threads.
                if (phase == c.phase && first >= c.atCount) cancellation.cancel();
            },
            services);
        returned = true;
        EXPECT_TRUE(outcome.isCancelled()) << static_cast<int>(c.phase) << " " << c.atCount;
        EXPECT_EQ(lateReports, 0);  // every worker had ended
    }
}

TEST(DevCleanupScanner, FolderChangedBeforeItsMeasurementEndsIsLeftOut) {
    TempDir dir;
    const std::string kept = makeProject(dir, "s/a", "node_modules", "package.json", 4096);
    const std::string changed = makeProject(dir, "s/b", "node_modules", "package.json", 4096);
    const std::string removed = makeProject(dir, "s/c", "target", "Cargo.toml", 4096);
    const DevCleanupResult result = scanned(
        dir / "s", servicesFor(dir / "home"), [&](DevCleanupScanPhase phase, const std::string&, int64_t first, int64_t) {
            // The measuring report with count 0 comes after discovery has chosen the folders and
            // before any is finished, so both changes below fall between finding and measuring.
            // The early return keeps them from being repeated.
            if (phase != DevCleanupScanPhase::measuring || first != 0) return;
            // A new entry directly in the folder changes it while its path, name and manifest
            // still fit. Its size could no longer be relied on, so it is left out.
            dir.writeFile("s/b/node_modules/new", "x");
            std::filesystem::remove_all(removed);
        });
    // Of the three folders found, just the untouched one remains. The other two show up in the
    // unreadable count instead: 1 for the modified folder and 2 for the removed one make 3.
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].path, kept);
    // The modified folder counts one; the removed one one for its unreadable top and one more.
    EXPECT_EQ(result.unreadableItems, 3);
}

TEST(DevCleanupScanner, OtherVolumesAndTheirTrashAreNotEnteredAndMountsInsideLeaveAFolderUnmeasured) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const std::string modules = makeProject(dir, "home/web", "node_modules", "package.json", 4096);
    // A mount needs an existing folder to be mounted on, so this one is made beforehand.
    dir.mkdirs("home/web/node_modules/bound");
    dir.writeFile("home/elsewhere/data", 4096);
    const std::string volume = dir.mkdirs("home/volume");
    // Mounting happens in a private namespace, so the rest of the system does not see it. The body
    // reports through its return value: 0 for success, otherwise a number that names the step.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tavrik-test", volume.c_str(), "tmpfs", 0, nullptr) != 0) return 10;
        // A project on the other volume, and one in that volume's own trash folder.
        makeProject(dir, "home/volume/proj", "node_modules", "package.json", 4096);
        makeProject(dir, "home/volume/.Trash-0/files/old", "node_modules", "package.json", 4096);
        // The suffix 0x is not a plain number, so this is an ordinary folder despite its
        // beginning, and its project counts.
        makeProject(dir, "home/volume/.Trash-0x/files/kept", "node_modules", "package.json", 4096);
        // A bind mount from the same device below a found folder.
        if (::mount((dir / "home/elsewhere").c_str(), (modules + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 11;

        const ScanCancellation cancellation;
        JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(home, cancellation, {}, servicesFor(home));
        // One item means that the search from home did not enter the tmpfs: proj there has a
        // manifest and would have been the second.
        if (!outcome || outcome->items.size() != 1) return 12;
        const DevCleanupItem& item = outcome->items[0];
        // A bind mount from the same device keeps the device number, so comparing devices alone
        // would miss it. The folder is still listed, but a count of at least 1 shows that part of
        // it was not measured.
        if (item.path != modules || item.unreadableItems < 1) return 13;

        // Searching the volume itself passes over its trash folder only.
        JobOutcome<DevCleanupResult> onVolume = DevCleanupScanner::scan(volume, cancellation, {}, servicesFor(home));
        // As the chosen scope the volume is searched like any folder. Of its three projects, the
        // one under .Trash-0 is left out and two remain.
        if (!onVolume || onVolume->items.size() != 2) return 14;
        if (!itemAt(*onVolume, volume + "/proj/node_modules")) return 15;
        if (!itemAt(*onVolume, volume + "/.Trash-0x/files/kept/node_modules")) return 16;
        return 0;
    });
    // Where private mounts are not available the test is skipped, since the checks did not run and
    // say nothing about the scanner.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A search started inside a trash folder (the user's own, or a volume's) offers nothing of what
// lies there: moving it to the Trash again would free nothing, and a trashed project's folder
// would restore into the Trash.
TEST(DevCleanupScanner, ASearchStartedInsideATrashFindsNothing) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const DevCleanupServices services = servicesFor(home);
    makeProject(dir, "home/.local/share/Trash/files/old", "node_modules", "package.json", 4096);
    // The top of the trash, its files folder and a trashed project itself: the last has no trash
    // name of its own, so the folders above the scope must be considered too.
    for (const std::string& scope : {services.userTrash, services.userTrash + "/files", services.userTrash + "/files/old"}) {
        const ScanCancellation cancellation;
        JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, {}, services);
        ASSERT_TRUE(outcome) << scope;
        EXPECT_TRUE(outcome->items.empty()) << scope;
        EXPECT_TRUE(outcome->inTrash) << scope << ": the result says why it holds nothing";
    }
    // Beside the Trash, or above it, a search is an ordinary one.
    for (const std::string& scope : {home, home + "/.local/share"}) {
        // Both scopes contain the trash without being in it, so the flag must stay false even
        // though the walk meets that folder.
        const ScanCancellation cancellation;
        JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, {}, services);
        ASSERT_TRUE(outcome) << scope;
        EXPECT_FALSE(outcome->inTrash) << scope;
    }

    // This volume lies outside the home folder, so the user's own trash path cannot explain a
    // match; the name .Trash-1000 has to.
    const std::string volume = dir.mkdirs("volume");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(volume)) return 10;
        // Created after the mount, because mounting hides whatever was in the folder before.
        makeProject(dir, "volume/.Trash-1000/files/proj", "node_modules", "package.json", 4096);
        const ScanCancellation cancellation;
        JobOutcome<DevCleanupResult> inTrash =
            DevCleanupScanner::scan(volume + "/.Trash-1000/files", cancellation, {}, services);
        if (!inTrash || !inTrash->items.empty()) return 11;
        if (!inTrash->inTrash) return 12;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// One rule for the folder a search starts in and for the folders its walk meets: nothing inside a
// trash folder is found, whether the search starts above it, at it or inside it. A volume's trash
// names count wherever they are (a copied or unmounted volume's), as another user's Trash does.
TEST(DevCleanupScanner, NothingInATrashFolderIsFoundWhereverTheSearchStarts) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const DevCleanupServices services = servicesFor(home);
    const std::string kept = makeProject(dir, "home/code/web", "node_modules", "package.json", 4096);
    const char* const trashes[] = {
        "home/.local/share/Trash",          // the user's own
        "home/shared/kim/.local/share/Trash",  // another user's
        "home/backup/.Trash-1000",          // a volume's, not at the top of a volume here
        "home/backup/.Trash",
    };
    for (const char* trash : trashes) {
        // Each trash gets a project that would qualify anywhere else, so its location is the sole
        // reason for leaving it out.
        makeProject(dir, std::string(trash) + "/files/old", "node_modules", "package.json", 4096);
    }
    std::vector<std::string> found;
    for (const DevCleanupItem& item : scanned(home, services).items) found.push_back(item.path);
    // The one project outside the four trash folders is all that a search from the home folder may
    // find.
    EXPECT_EQ(found, std::vector<std::string>{kept}) << "from above";

    for (const char* trash : trashes) {
        // The / operator binds tighter than +, so the suffix is appended to the finished path.
        // Four trash folders with three starting points each make twelve searches.
        for (const std::string& scope : {dir / trash, dir / trash + "/files", dir / trash + "/files/old"}) {
            const ScanCancellation cancellation;
            const JobOutcome<DevCleanupResult> outcome = DevCleanupScanner::scan(scope, cancellation, {}, services);
            ASSERT_TRUE(outcome) << scope;
            EXPECT_TRUE(outcome->items.empty()) << scope;
        }
    }
    // A name that only starts like a trash folder's is searched.
    const std::string near = makeProject(dir, "home/backup/.Trash-1000x/files/old", "node_modules", "package.json", 4096);
    // The near miss is made after the searches above, as the one from the home folder would have
    // found it and failed its comparison with a single path.
    const ScanCancellation cancellation;
    const JobOutcome<DevCleanupResult> nearby =
        DevCleanupScanner::scan(dir / "home/backup/.Trash-1000x", cancellation, {}, services);
    ASSERT_TRUE(nearby);
    ASSERT_EQ(nearby->items.size(), 1u);
    EXPECT_EQ(nearby->items[0].path, near);
}

}  // namespace
