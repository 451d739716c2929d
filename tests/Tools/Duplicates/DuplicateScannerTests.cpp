/*
 * Runs whole duplicate searches over small folder trees and checks groups, counters and progress
 * reports. A search collects files by size, samples those that share a size, then reads in full
 * those whose samples match; each pass hands on only the files that still have a possible partner.
 * Files written with the same size and seed are copies of each other, so a file handled wrongly
 * shows up as a changed group or count. Clock, Trash, clone lookup and home folder come in through
 * the services, and pass watches change files or cancel between passes. Tests that need mounts,
 * permissions or process limits run their body through a helper and get back a number, where 0
 * means success.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "Platform/Paths.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Support/SteppingClock.h"
#include "Tools/Duplicates/DuplicateScanWork.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

using duplicates::test::FakeClones;
using duplicates::test::fixtureServices;
using duplicates::test::flipByte;
using duplicates::test::pathsOf;
using duplicates::test::ProgressLog;
using duplicates::test::Report;
using duplicates::test::searched;
using duplicates::test::touchOld;
using duplicates::test::writeSeeded;
using tavrik::test::SteppingClock;
using tavrik::test::TempDir;

namespace {

constexpr auto collecting = DuplicateScanPhase::collecting;
constexpr auto sampling = DuplicateScanPhase::sampling;
constexpr auto verifying = DuplicateScanPhase::verifying;

// The last report of a phase, or none.
std::optional<Report> lastOf(const ProgressLog& log, DuplicateScanPhase phase) {
    // Reports are kept in the order they arrived, so the last one holds the final counts only if
    // the phase has finished.
    const std::vector<Report> reports = log.of(phase);
    if (reports.empty()) return std::nullopt;
    return reports.back();
}

// Takes its argument by value, so the caller's list keeps its order while two lists are compared
// without regard to order.
std::vector<std::string> sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST(DuplicateScanner, OrdersGroupsAndCopiesAndDerivesTheTotals) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Two groups with equal extra bytes by design: 1 x 3,000,000 for the pair and 3 x 1,000,000
    // for the four copies.
    writeSeeded(dir, "root/pair/a", 3'000'000, 1);
    writeSeeded(dir, "root/pair/b", 3'000'000, 1);
    for (const char* name : {"root/four/copy 10", "root/four/copy 2", "root/four/B", "root/four/a"})
        writeSeeded(dir, name, 1'000'000, 2);
    // The same size as the four copies but another seed, so it becomes a candidate and has to drop
    // out by content.
    writeSeeded(dir, "root/four/unique", 1'000'000, 3);
    writeSeeded(dir, "root/small/x", 999'999, 4);  // counted, never compared
    writeSeeded(dir, "root/small/y", 999'999, 4);
    dir.writeFile("root/small/tiny", "t");

    ProgressLog log;
    const DuplicateScanResult result = searched(dir / "root", fixtureServices(), log.callback());
    ASSERT_EQ(result.groups.size(), 2u);
    // 3,000,000 extra bytes each: the ids decide.
    EXPECT_TRUE(result.groups[0].id.starts_with("1000000-")) << result.groups[0].id;
    EXPECT_TRUE(result.groups[1].id.starts_with("3000000-")) << result.groups[1].id;
    EXPECT_EQ(result.groups[0].id.size(), std::string("1000000-").size() + 44);
    // Copies are listed in name order, not byte order: case is ignored, so "a" comes before "B",
    // and digits compare as numbers, so "copy 2" comes before "copy 10".
    EXPECT_EQ(pathsOf(result)[0], (std::vector<std::string>{dir / "root/four/a", dir / "root/four/B",
                                                            dir / "root/four/copy 2", dir / "root/four/copy 10"}));
    EXPECT_EQ(result.groups[0].bytesPerFile, 1'000'000);
    EXPECT_EQ(result.groups[0].digest.size(), 32u);
    EXPECT_EQ(result.extraBytes, 6'000'000);
    // Only copies that belong to a group have an entry: four and two, without the unique and the
    // small files.
    EXPECT_EQ(result.fileBytesByPath.size(), 6u);
    // Two in pair, five in four and three in small: files below the candidate size still count as
    // visited.
    EXPECT_EQ(result.filesVisited, 10);
    EXPECT_EQ(result.unreadableFiles, 0);
    EXPECT_EQ(result.scope, dir / "root");

    // Seven candidates: the 999,999-byte pair never is one.
    EXPECT_EQ(lastOf(log, collecting), (Report{collecting, 10, 0}));
    EXPECT_EQ(log.of(sampling).front(), (Report{sampling, 0, 7}));
    EXPECT_EQ(lastOf(log, sampling), (Report{sampling, 7, 7}));
    // One fewer than was sampled: the unique file matched no sample and is not read in full.
    EXPECT_EQ(lastOf(log, verifying), (Report{verifying, 6, 6}));
    // Only the phase is compared here. Workers report concurrently, so the counts within a phase
    // need not arrive in order, but no report of an earlier phase may follow one of a later phase.
    const std::vector<Report> reports = log.reports();
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end(),
                               [](const Report& a, const Report& b) { return std::get<0>(a) < std::get<0>(b); }));

    // A second search of the same files differs only in its revision and time.
    const DuplicateScanResult again = searched(dir / "root");
    // Each search gets a revision of its own, even when nothing on the disk has changed.
    EXPECT_NE(again.revision, result.revision);
    EXPECT_EQ(pathsOf(again), pathsOf(result));
    // The index is used on both results; the paths compared above already show that they have the
    // same number of groups.
    for (size_t index = 0; index < again.groups.size(); ++index) {
        EXPECT_EQ(again.groups[index].id, result.groups[index].id);
        EXPECT_EQ(again.groups[index].files, result.groups[index].files);
    }
    EXPECT_EQ(again.fileBytesByPath, result.fileBytesByPath);
    EXPECT_EQ(again.filesVisited, result.filesVisited);
}

TEST(DuplicateScanner, SamplesSeparateWhatTheyCanAndTheFullPassTheRest) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    writeSeeded(dir, "root/far/a", 20'000'000, 1);
    // Byte 1,000,000 of 20,000,000 lies outside the samples, so this pair looks equal until the
    // files are read in full.
    flipByte(writeSeeded(dir, "root/far/b", 20'000'000, 1), 1'000'000);
    writeSeeded(dir, "root/end/a", 2'000'000, 2);
    // The flipped byte is the last one, at index size - 1. The samples reach the end of a file, so
    // this pair never gets to the full pass.
    flipByte(writeSeeded(dir, "root/end/b", 2'000'000, 2), 1'999'999);
    writeSeeded(dir, "root/same/a", 1'500'000, 3);
    writeSeeded(dir, "root/same/b", 1'500'000, 3);

    ProgressLog log;
    const DuplicateScanResult result = searched(dir / "root", fixtureServices(), log.callback());
    // One group is left: the end pair falls at sampling, the far pair at verifying.
    EXPECT_EQ(pathsOf(result), (std::vector<std::vector<std::string>>{{dir / "root/same/a", dir / "root/same/b"}}));
    // All three pairs share a size within the pair, so all six files are sampled.
    EXPECT_EQ(lastOf(log, sampling), (Report{sampling, 6, 6}));
    EXPECT_EQ(lastOf(log, verifying), (Report{verifying, 4, 4}));  // the far pair and the true pair
    EXPECT_EQ(result.unreadableFiles, 0);
}

TEST(DuplicateScanner, EndsInTheLastPhaseThatHadWork) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    dir.mkdirs("empty");
    writeSeeded(dir, "sizes/a", 1'000'000, 1);
    // One byte longer than its neighbour. Sizes must be equal, so neither file is a candidate and
    // sampling never starts.
    writeSeeded(dir, "sizes/b", 1'000'001, 1);
    writeSeeded(dir, "samples/a", 1'000'000, 1);
    // The same size but other content: both are sampled, no match is left, and verifying must not
    // report at all.
    writeSeeded(dir, "samples/b", 1'000'000, 2);
    struct Case {
        const char* root;
        DuplicateScanPhase last;
    };
    for (const Case& c : {Case{"empty", collecting}, Case{"sizes", collecting}, Case{"samples", sampling}}) {
        ProgressLog log;
        const DuplicateScanResult result = searched(dir / c.root, fixtureServices(), log.callback());
        EXPECT_TRUE(result.groups.empty()) << c.root;
        ASSERT_FALSE(log.reports().empty()) << c.root;
        EXPECT_EQ(std::get<0>(log.reports().back()), c.last) << c.root;
    }
    ProgressLog log;
    searched(dir / "empty", fixtureServices(), log.callback());
    // An empty folder still gives one report, so a caller hears from every finished search.
    EXPECT_EQ(log.reports(), std::vector<Report>{(Report{collecting, 0, 0})});
}

TEST(DuplicateScanner, CollectionReportsAsTimePassesAndOnceAtTheEnd) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // 130 is two full rounds of 64 entries and a rest of 2, which tells the regular reports from
    // the one made when the folder is listed.
    for (int index = 0; index < 130; ++index) dir.writeFile("root/f" + std::to_string(index), "x");
    struct Case {
        double step;
        std::vector<int64_t> counts;
    };
    // A worker looks at the clock every 64 entries and once its folder is listed.
    for (const Case& c : {Case{1.0, {64, 128, 130, 130}}, Case{0.0, {130}}}) {
        SteppingClock clock(c.step);
        DuplicateScanServices services = fixtureServices();
        services.clock = &clock;
        ProgressLog log;
        searched(dir / "root", services, log.callback());
        std::vector<int64_t> counts;
        for (const Report& report : log.reports()) counts.push_back(std::get<1>(report));
        EXPECT_EQ(counts, c.counts) << "step " << c.step;
    }
}

TEST(DuplicateScanner, HashingPassesReportEveryFileOnceAsTimePassesAndAlwaysTheLast) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Without a seed argument all six files have the same content, so both passes handle all six
    // and end in one group.
    for (int index = 0; index < 6; ++index) writeSeeded(dir, "root/" + std::to_string(index), 1'000'000);
    struct Case {
        double step;
        std::vector<int64_t> counts;  // of each pass, sorted: workers report concurrently
    };
    // Each pass opens with 0 done. With time passing, each finished file adds a report, so 0 to 6
    // appear once each; with the clock standing still only the opening and the closing report
    // remain.
    for (const Case& c : {Case{1.0, {0, 1, 2, 3, 4, 5, 6}}, Case{0.0, {0, 6}}}) {
        SteppingClock clock(c.step);
        DuplicateScanServices services = fixtureServices();
        services.clock = &clock;
        ProgressLog log;
        EXPECT_EQ(searched(dir / "root", services, log.callback()).groups.size(), 1u);
        for (DuplicateScanPhase pass : {sampling, verifying}) {
            std::vector<int64_t> counts;
            for (const Report& report : log.of(pass)) {
                counts.push_back(std::get<1>(report));
                // The total is known before a pass starts, so it must be 6 in each report, also in
                // the one with 0 done.
                EXPECT_EQ(std::get<2>(report), 6);
            }
            // Two workers may deliver 4 before 3; sorting keeps the check on which counts were
            // reported, not on their order.
            std::sort(counts.begin(), counts.end());
            EXPECT_EQ(counts, c.counts) << text(pass) << ", step " << c.step;
        }
    }
}

TEST(DuplicateScanner, CountsEachFileOnceAndNeverFollowsLinks) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Two links to one file, alone in their size: one file, no candidate.
    const std::string alone = writeSeeded(dir, "alone/a", 5'000'000, 1);
    ASSERT_EQ(::link(alone.c_str(), (dir / "alone/b").c_str()), 0);
    // The same beside a different file of that size: exactly two candidates.
    const std::string third = writeSeeded(dir, "third/a", 5'000'000, 1);
    ASSERT_EQ(::link(third.c_str(), (dir / "third/b").c_str()), 0);
    writeSeeded(dir, "third/c", 5'000'000, 2);
    // Two links and a true copy: one group of one link and the copy.
    const std::string linked = writeSeeded(dir, "copy/a", 5'000'000, 3);
    ASSERT_EQ(::link(linked.c_str(), (dir / "copy/b").c_str()), 0);
    writeSeeded(dir, "copy/c", 5'000'000, 3);
    // A symbolic link to a large file is no file of the folder.
    writeSeeded(dir, "outside/big", 5'000'000, 4);
    // The same seed and size as the file outside: if either link were followed, the two would form
    // a group and the visited count would rise above 1.
    writeSeeded(dir, "symbolic/big", 5'000'000, 4);
    dir.symlink(dir / "outside/big", "symbolic/link");
    dir.symlink(dir / "outside", "symbolic/folder-link");

    struct Case {
        const char* root;
        int64_t visited;
        int64_t candidates;
        size_t copies;  // of the one group, 0 for none
    };
    // Visited counts directory entries, so both hard links count there; candidates count distinct
    // files. In "copy", three entries are visited, the two links become one candidate and the true
    // copy the other, which leaves a group of two.
    const Case cases[] = {
        {"alone", 2, 0, 0},
        {"third", 3, 2, 0},
        {"copy", 3, 2, 2},
        {"symbolic", 1, 0, 0},
    };
    for (const Case& c : cases) {
        ProgressLog log;
        const DuplicateScanResult result = searched(dir / c.root, fixtureServices(), log.callback());
        EXPECT_EQ(result.filesVisited, c.visited) << c.root;
        // A search without candidates never reports sampling, so a missing report is read as 0
        // candidates.
        const std::optional<Report> sampled = lastOf(log, sampling);
        EXPECT_EQ(sampled ? std::get<2>(*sampled) : 0, c.candidates) << c.root;
        EXPECT_EQ(result.groups.size(), c.copies ? 1u : 0u) << c.root;
        if (c.copies && !result.groups.empty()) {
            EXPECT_EQ(result.groups[0].files.size(), c.copies);
            // Which of the two links stands for the file is left open; the true copy sorts after
            // both, so it must be the last.
            EXPECT_EQ(result.groups[0].files.back().path, dir / "copy/c");
        }
    }
}

TEST(DuplicateScanner, SkipsPackagesAndTrashFoldersBelowTheRootOnly) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Folders that only resemble skipped ones: hidden but no trash, ".app" in the middle of the
    // name instead of at its end, and a plain "Trash" that is not the user's trash folder.
    const std::vector<std::string> walked = {"root/kept", "root/.hidden/copy", "root/notes.app.d/copy",
                                             "root/Trash/copy"};
    // Package endings match in any case, and a skipped folder hides everything below it, as the
    // nested "inner" shows. The last entry is skipped only because the services name
    // root/data/Trash as the user's trash.
    const std::vector<std::string> skipped = {
        "root/Tool.app/copy",   "root/Photos.PhotosLibrary/copy", "root/Disk.SPARSEBUNDLE/inner/copy",
        "root/x.framework/copy", "root/.Trash/copy",               "root/data/Trash/files/copy"};
    // All ten files have the same content, so a skipped folder that is walked by mistake adds its
    // copy to the one group.
    for (const std::string& path : walked) writeSeeded(dir, path, 1'000'000, 5);
    for (const std::string& path : skipped) writeSeeded(dir, path, 1'000'000, 5);
    DuplicateScanServices services = fixtureServices();
    services.userTrash = dir / "root/data/Trash";

    std::vector<std::string> expected;
    for (const std::string& path : walked) expected.push_back(dir / path);
    const DuplicateScanResult result = searched(dir / "root", services);
    ASSERT_EQ(result.groups.size(), 1u);
    // Sorted on both sides, since this test is about which copies are found and not about their
    // order.
    EXPECT_EQ(sorted(pathsOf(result)[0]), sorted(expected));
    EXPECT_EQ(result.filesVisited, 4);  // files in skipped folders are not even counted

    // A searched folder that is itself a package or a trash folder is walked.
    for (const char* root : {"root/Tool.app", "root/.Trash", "root/data/Trash"}) {
        writeSeeded(dir, std::string(root) + "/second", 1'000'000, 5);
        const DuplicateScanResult inside = searched(dir / root, services);
        EXPECT_EQ(inside.groups.size(), 1u) << root;
    }
}

// Whether the Trash can take a copy is asked of every copy, not once for its disk: two folders of
// one disk may differ (one read-only, or bound read-only), whichever copy is met first.
TEST(DuplicateScanner, AsksTheTrashAboutEveryCopy) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    for (const char* path : {"root/a/open.bin", "root/b/sealed.bin", "root/c/open.bin"})
        writeSeeded(dir, path, 1'000'000, 5);
    // Each folder is sealed in turn, so the refusing one is once the first, once the middle and
    // once the last. An answer kept from the first copy and reused for the others would fail in
    // each round.
    for (const std::string sealed : {"root/a", "root/b", "root/c"}) {
        DuplicateScanServices services = fixtureServices();
        const auto trash = std::make_shared<tavrik::test::ScriptedTrash>(dir / "bin");
        const std::string refused = dir / sealed;
        // The folder is captured by value, so the rule does not depend on the local variable.
        trash->takes = [refused](const std::string& path) { return !Paths::isInside(path, refused); };
        services.trash = trash;
        const DuplicateScanResult result = searched(dir / "root", services);
        ASSERT_EQ(result.groups.size(), 1u);
        ASSERT_EQ(result.groups[0].files.size(), 3u);
        // The refusal belongs to the single copy: the sealed one carries noTrash, the other two a
        // default TrashRefusal, and all three stay in the group.
        for (const DuplicateFile& file : result.groups[0].files)
            EXPECT_EQ(file.noTrash,
                      Paths::isInside(file.path, refused) ? TrashRefusal::noTrash() : TrashRefusal())
                << file.path << " with " << sealed << " sealed";
    }
}

TEST(DuplicateScanner, AWholeDiskSearchAlsoWalksTheHomeVolume) {
    TempDir home(TempDir::Location::memoryWhenAvailable);
    DuplicateScanServices services = fixtureServices();
    services.home = home.path();
    // The device numbers are read from the running system, since they differ between machines.
    struct stat rootInfo {}, homeInfo{};
    ASSERT_EQ(::lstat("/", &rootInfo), 0);
    ASSERT_EQ(::lstat(home.path().c_str(), &homeInfo), 0);

    const auto whole = DuplicateScanner::detail::setupFor("/", services);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(whole->wholeDisk);
    // The device of "/" comes first, then that of the home folder. Without the second, a home on a
    // volume of its own would be left out of a whole-disk search.
    EXPECT_EQ(whole->allowedDevices,
              (std::vector<uint64_t>{static_cast<uint64_t>(rootInfo.st_dev), static_cast<uint64_t>(homeInfo.st_dev)}));

    const auto folder = DuplicateScanner::detail::setupFor(home.path(), services);
    ASSERT_TRUE(folder.has_value());
    EXPECT_FALSE(folder->wholeDisk);
    // A search of a single folder may use only the device which that folder is on.
    EXPECT_EQ(folder->allowedDevices, std::vector<uint64_t>{static_cast<uint64_t>(homeInfo.st_dev)});
}

TEST(DuplicateScanner, SearchesTheFolderALinkedRootLeadsTo) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    writeSeeded(dir, "real/a", 1'000'000);
    writeSeeded(dir, "real/b", 1'000'000);
    dir.symlink(dir / "real", "link");
    // The root is both a symbolic link and written with a trailing slash. Scope and paths must
    // name the real folder, because later checks compare paths with the scope. Links are refused
    // below the root, not at the root itself.
    const DuplicateScanResult result = searched(dir / "link/");
    EXPECT_EQ(result.scope, dir / "real");
    EXPECT_EQ(pathsOf(result), (std::vector<std::vector<std::string>>{{dir / "real/a", dir / "real/b"}}));
}

TEST(DuplicateScanner, FailsForAFolderItCannotUseAndCountsWhatItCannotRead) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // The search below runs as another user, who must be able to pass through the temporary folder
    // to reach the ones inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string file = writeSeeded(dir, "file", 10);
    writeSeeded(dir, "open/a", 1'000'000);
    writeSeeded(dir, "open/b", 1'000'000);
    // Written while its folder is still open. It matches a and b, so a group of three would mean
    // that the closed folder was read after all.
    writeSeeded(dir, "open/closed/c", 1'000'000);
    dir.mkdirs("closed");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "open/closed").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0755), 0);

    // A missing path and a plain file fail with the same reason; neither gives an empty success.
    for (const std::string& root : {dir / "missing", file}) {
        ScanCancellation cancellation;
        const JobOutcome<DuplicateScanResult> outcome = DuplicateScanner::scan(root, cancellation, {}, fixtureServices());
        EXPECT_TRUE(outcome.isFailed()) << root;
        EXPECT_EQ(outcome.failureReason(), DuplicateScanner::kUnreadableFolder);
    }
    // Permissions hold only for an unprivileged user.
    const int status = tavrik::test::runUnprivileged([&] {
        ScanCancellation cancellation;
        // A root that cannot be opened fails the search, while an unreadable folder below the root
        // only adds to a counter.
        if (!DuplicateScanner::scan(dir / "closed", cancellation, {}, fixtureServices()).isFailed()) return 1;
        JobOutcome<DuplicateScanResult> open = DuplicateScanner::scan(dir / "open", cancellation, {}, fixtureServices());
        // The closed folder counts as 1, and the two readable copies still form their group. The
        // emptiness check comes first, because outcome members may be read only if there is a
        // result.
        if (!open || open->unreadableFiles != 1 || open->groups.size() != 1 || open->groups[0].files.size() != 2)
            return 2;
        return 0;
    });
    ::chmod((dir / "closed").c_str(), 0755);
    ::chmod((dir / "open/closed").c_str(), 0755);
    // 1 means that the closed root did not fail, 2 that the search of the open folder gave other
    // results than expected.
    EXPECT_EQ(status, 0);
}

TEST(DuplicateScanner, CopiesThatChangeAfterAPassAreLeftOutAndCounted) {
    struct Case {
        const char* what;
        int copies;
        DuplicateScanPhase afterPass;
        bool remove;  // else the modification time changes
        size_t groupCopies;
    };
    // Each case changes file 0 just after the named pass. Of three copies two remain a group; of
    // two the survivor has no partner and the group goes.
    const Case cases[] = {
        {"three, one touched after sampling", 3, sampling, false, 2},
        {"two, one touched after sampling", 2, sampling, false, 0},
        {"three, one deleted after verifying", 3, verifying, true, 2},
        {"two, one deleted after verifying", 2, verifying, true, 0},
        {"two, one touched after verifying", 2, verifying, false, 0},
    };
    for (const Case& c : cases) {
        TempDir dir(TempDir::Location::memoryWhenAvailable);
        for (int index = 0; index < c.copies; ++index) writeSeeded(dir, "root/" + std::to_string(index), 1'000'000);
        const std::string changed = dir / "root/0";
        // The watch has to exist before the search starts, since it is called from within it,
        // between one pass and the next.
        const tavrik::test::DuplicatePassWatch watch([&](DuplicateScanPhase pass) {
            if (pass != c.afterPass) return;
            if (c.remove) {
                ::unlink(changed.c_str());
            } else {
                // Only the modification time changes and the bytes still match, so the copy must
                // be dropped because of its changed metadata.
                touchOld(changed);
            }
        });
        const DuplicateScanResult result = searched(dir / "root", fixtureServices());
        // Just the changed file is counted. In the cases with two copies, the survivor that lost
        // its partner does not count as unreadable.
        EXPECT_EQ(result.unreadableFiles, 1) << c.what;
        EXPECT_EQ(result.groups.size(), c.groupCopies ? 1u : 0u) << c.what;
        if (!result.groups.empty()) {
            EXPECT_EQ(result.groups[0].files.size(), c.groupCopies) << c.what;
            // The totals come from the final groups, so a dropped copy must not keep an entry
            // there.
            EXPECT_FALSE(result.fileBytesByPath.contains(changed)) << c.what;
        }
    }
}

TEST(DuplicateScanner, StopsInEveryPhaseWhenCancelled) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Two equal files make a search go through all three phases, so there is a report to cancel
    // from in each.
    writeSeeded(dir, "root/a", 1'000'000);
    writeSeeded(dir, "root/b", 1'000'000);
    for (DuplicateScanPhase phase : kAllDuplicateScanPhases) {
        ScanCancellation cancellation;
        ProgressLog log;
        const JobOutcome<DuplicateScanResult> outcome =
            DuplicateScanner::scan(dir / "root", cancellation, log.callback(&cancellation, phase), fixtureServices());
        EXPECT_TRUE(outcome.isCancelled()) << text(phase);
        // Reports of earlier phases are expected; one of a later phase would mean that the search
        // went on after being cancelled.
        for (const Report& report : log.reports()) EXPECT_LE(std::get<0>(report), phase) << text(phase);
    }
    // Cancelled right after the whole-file pass: the last checkpoint still stops it.
    ScanCancellation cancellation;
    {
        // By now all hashing is done and a result could be built. The inner scope ends the watch
        // before the next search.
        const tavrik::test::DuplicatePassWatch watch([&](DuplicateScanPhase pass) {
            if (pass == verifying) cancellation.cancel();
        });
        EXPECT_TRUE(DuplicateScanner::scan(dir / "root", cancellation, {}, fixtureServices()).isCancelled());
    }
    // Cancelled before the start: the search has to look at the flag even if no phase has begun.
    ScanCancellation early;
    early.cancel();
    EXPECT_TRUE(DuplicateScanner::scan(dir / "root", early, {}, fixtureServices()).isCancelled());
}

TEST(DuplicateScanner, DropsGroupsOfUnchangedClonesOnly) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    writeSeeded(dir, "root/clones/a", 1'000'000, 1);
    writeSeeded(dir, "root/clones/b", 1'000'000, 1);
    writeSeeded(dir, "root/mixed/clone", 1'200'000, 2);
    writeSeeded(dir, "root/mixed/copy", 1'200'000, 2);
    // Both files in clones have equal entries, so moving one would free nothing and their group is
    // dropped. In mixed only one file has an entry, so that group stays, with both of its copies.
    const FakeClones clones({{dir / "root/clones/a", {0, 11, 2}},
                             {dir / "root/clones/b", {0, 11, 2}},
                             {dir / "root/mixed/clone", {0, 12, 2}}});
    DuplicateScanServices services = fixtureServices();
    // The services hold only a pointer, so clones must live until the search has returned.
    services.clones = &clones;
    const DuplicateScanResult result = searched(dir / "root", services);
    EXPECT_EQ(pathsOf(result),
              (std::vector<std::vector<std::string>>{{dir / "root/mixed/clone", dir / "root/mixed/copy"}}));
    // Dropping clones is a decision and not a read error, so it leaves the counter at 0.
    EXPECT_EQ(result.unreadableFiles, 0);
}

TEST(DuplicateScanner, NeverWalksIntoAnotherVolume) {
    TempDir dir;
    writeSeeded(dir, "root/a", 1'000'000);
    writeSeeded(dir, "root/b", 1'000'000);
    // The mount point has to exist beforehand; the mount then covers this empty folder.
    dir.mkdirs("root/mounted");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (::mount("tmpfs", (dir / "root/mounted").c_str(), "tmpfs", 0, "size=8m") != 0) return 3;
        // The same content as a and b: if the search crossed into the volume, the group would have
        // three copies and three files would be visited.
        writeSeeded(dir, "root/mounted/c", 1'000'000);
        const DuplicateScanResult result = searched(dir / "root");
        if (result.groups.size() != 1 || result.groups[0].files.size() != 2 || result.filesVisited != 2) return 1;
        // Searched itself, the volume is walked.
        writeSeeded(dir, "root/mounted/d", 1'000'000);
        // With d the volume holds a pair of its own. 1 means the outer search crossed the border,
        // 2 that the volume was not walked as a root.
        return searched(dir / "root/mounted").groups.size() == 1 ? 0 : 2;
    });
    // Where private mounts are not allowed there is nothing to test, so the test is skipped
    // instead of failed.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(status, 0);
}

TEST(DuplicateScanner, ALockedFolderOnAnotherVolumeIsNotUnreadable) {
    TempDir dir;
    writeSeeded(dir, "root/a", 1'000'000);
    writeSeeded(dir, "root/b", 1'000'000);
    const std::string mounted = dir.mkdirs("root/mounted");
    const std::string locked = dir.mkdirs("root/locked");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // A volume whose top the searching user cannot open, and a folder of the searched volume
        // that it cannot open either: only the second is an unreadable part of the search.
        if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) return 3;
        // Mounting and closing the folder happen before the privileges are given up; the search
        // then runs as a user whom mode 0700 keeps out of both folders.
        if (::chmod(locked.c_str(), 0700) != 0) return 4;
        return tavrik::test::runUnprivileged([&] {
            const DuplicateScanResult result = searched(dir / "root");
            if (result.groups.size() != 1) return 1;
            // Exactly 1: the locked folder counts. A count of 2 would mean that the mounted volume
            // was opened, or counted, before its device was compared.
            return result.unreadableFiles == 1 ? 0 : 2;
        });
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(status, 0);
}

TEST(DuplicateScanner, SearchesOnItsOwnThreadWhenNoOtherCanStart) {
    TempDir dir(TempDir::Location::memoryWhenAvailable);
    // Four folders give the search work it could share out, and each pair is split over two
    // folders, so both groups appear only if a single thread walks them all.
    writeSeeded(dir, "root/a/x", 1'000'000, 1);
    writeSeeded(dir, "root/b/y", 1'000'000, 1);
    writeSeeded(dir, "root/c/z", 3'000'000, 2);
    writeSeeded(dir, "root/d/w", 3'000'000, 2);
    const int status = tavrik::test::runUnprivileged([&] {
        // No process or thread more for this user: every thread start fails.
        const struct rlimit none {0, 0};
        // The limit does not bind a privileged user, which is why the body runs unprivileged.
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 3;
        try {
            // A trial start shows whether the limit works here. If the thread does start, it has
            // to be joined, since destroying a joinable std::thread ends the program.
            std::thread([] {}).join();
            return 4;  // the limit does not hold here
        } catch (const std::system_error&) {
        }
        try {
            const DuplicateScanResult result = searched(dir / "root");
            // Less speed is allowed, a smaller result is not: both groups and all four files must
            // be there.
            return result.groups.size() == 2 && result.filesVisited == 4 ? 0 : 1;
        } catch (...) {
            return 5;  // the search let a failed thread start escape
        }
    });
    if (status == 4) GTEST_SKIP() << "threads still start under a process limit of 0";
    EXPECT_EQ(status, 0);
}
