// The verified move of duplicate copies, on scanned fixtures, with the real Trash. GLib reads
// $HOME and $XDG_DATA_HOME once per process, so both point at this process's temporary folder
// before the first GIO call.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "Platform/CheckedMove.h"
#include "Platform/GioTrash.h"
#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Tools/Duplicates/DuplicateSelection.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"
#include "Tools/Duplicates/DuplicateTrashExecutor.h"

namespace {

using duplicates::test::flipByte;
using duplicates::test::searched;
using duplicates::test::touchOld;
using duplicates::test::writeSeeded;
using tavrik::test::pathExists;
using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;
namespace Executor = DuplicateTrashExecutor;

// Every copy has this size, so the byte totals expected below are multiples of it: two moved
// copies make 2,400,000.
constexpr size_t kSize = 1'200'000;

// Copies of one content below a search folder of their own in the isolated home, searched.
struct Fixture {
    // Absolute path of the searched folder. Joining a relative name to it must give the very
    // string the search reports, because selections and outcomes are compared by path.
    std::string scope;
    DuplicateScanResult result;

    std::string operator/(const std::string& relative) const { return scope + "/" + relative; }
};

// All copies are written with the default seed, so they are identical and must form exactly one
// group. The isolated home is shared by the tests of this process, so each caller needs a name of
// its own, or leftover files would join its group.
Fixture searchedFixture(const std::string& name, const std::vector<std::string>& copies) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    Fixture fixture;
    fixture.scope = base.mkdirs("home/" + name);
    for (const std::string& copy : copies) writeSeeded(base, "home/" + name + "/" + copy, kSize);
    fixture.result = searched(fixture.scope);
    EXPECT_EQ(fixture.result.groups.size(), 1u) << name;
    return fixture;
}

// A run's services over `trash`, counting the full reads of every path and recording the
// session notices.
struct Harness {
    // Read when a run builds its services, so a test may replace it or set its refusal at any time
    // before calling run.
    std::shared_ptr<ScriptedTrash> trash = ScriptedTrash::overGio();
    std::map<std::string, int> reads;
    std::vector<std::vector<std::string>> told;
    // Told between the checked move's steps while a run goes.
    std::function<void(CheckedMoveStep step, const std::string& path)> steps;

    // Builds the services afresh for each run, with recording wrappers around the digest and the
    // path notices. The wrappers hold a pointer to this harness, which therefore has to stay alive
    // while the services are in use.
    DuplicateTrashServices services() {
        DuplicateTrashServices services;
        services.home = Paths::homeDirectory();
        services.userTrash = TrashFolders::userTrash();
        services.trash = trash;
        services.pathsChanged = [this](const std::vector<std::string>& paths) { told.push_back(paths); };
        // The original digest function is copied out before the member is replaced; a wrapper that
        // called the member itself would recurse without end.
        const auto real = services.fullDigest;
        services.fullDigest = [this, real](const DuplicateFile& file) {
            ++reads[file.path];
            return real(file);
        };
        return services;
    }

    DuplicateTrashReport run(const DuplicateScanResult& result, const std::set<std::string>& selected,
                             std::vector<std::pair<int64_t, int64_t>>* progress = nullptr) {
        // A local that lives until run returns, so the step hook covers the whole move. The hook
        // has to be set in steps beforehand; tests that leave it empty pass an empty function.
        const tavrik::test::CheckedMoveStepWatch watch(steps);
        return Executor::run(
            result, selected,
            [progress](int64_t done, int64_t total) {
                if (progress) progress->emplace_back(done, total);
            },
            services());
    }
};

// Pairs each outcome's path with its detail in report order, so one comparison checks which copies
// were handled, in what order and with what message.
std::vector<std::pair<std::string, std::string>> detailsOf(const DuplicateTrashReport& report) {
    std::vector<std::pair<std::string, std::string>> details;
    for (const DuplicateTrashOutcome& outcome : report.outcomes) details.emplace_back(outcome.path, outcome.detail);
    return details;
}

TEST(DuplicateTrashExecutor, MovesVerifiedCopiesAndReadsTheKeeperOnce) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const Fixture f = searchedFixture("happy", {"a.bin", "b.bin", "c.bin"});
    Harness harness;
    std::vector<std::pair<int64_t, int64_t>> progress;
    // The unselected a.bin is the copy that stays. The path under /nowhere belongs to no group: it
    // gets no outcome and does not count towards the progress total, but still appears in the
    // notice.
    const DuplicateTrashReport report = harness.run(f.result, {f / "b.bin", f / "c.bin", "/nowhere/x.bin"}, &progress);

    EXPECT_FALSE(report.id.isNull());
    EXPECT_EQ(detailsOf(report), (std::vector<std::pair<std::string, std::string>>{
                                     {f / "b.bin", "Moved to Trash"}, {f / "c.bin", "Moved to Trash"}}));
    EXPECT_EQ(report.movedCount(), 2);
    EXPECT_EQ(report.movedPaths(), (std::set<std::string>{f / "b.bin", f / "c.bin"}));
    EXPECT_EQ(report.logicalBytesMoved, 2 * static_cast<int64_t>(kSize));
    EXPECT_TRUE(pathExists(f / "a.bin"));
    EXPECT_FALSE(pathExists(f / "b.bin"));
    EXPECT_TRUE(pathExists(base / "data/Trash/files/b.bin"));
    EXPECT_TRUE(pathExists(base / "data/Trash/files/c.bin"));
    // Progress is reported after each selected copy that was found, with the total fixed at 2;
    // there is no opening report of 0 out of 2.
    EXPECT_EQ(progress, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {2, 2}}));
    // The kept copy is read in full once; the second copy only re-checks its metadata.
    EXPECT_EQ(harness.reads, (std::map<std::string, int>{{f / "a.bin", 1}, {f / "b.bin", 1}, {f / "c.bin", 1}}));
    // Every selected path, found or not, is told once.
    EXPECT_EQ(harness.told,
              (std::vector<std::vector<std::string>>{{"/nowhere/x.bin", f / "b.bin", f / "c.bin"}}));
}

// Runs a table of situations in which a selected copy must stay, each with the exact detail
// expected. A case is searched first and then changed, so the executor works from a scan result
// that no longer matches the disk.
TEST(DuplicateTrashExecutor, RefusesEveryCopyThatIsNotProven) {
    // The selected and details lists run in parallel: details[i] is the message for selected[i],
    // so both need the same length. An empty change leaves the fixture as it was searched.
    struct Case {
        std::string name;
        std::vector<std::string> copies;
        std::vector<std::string> selected;
        std::function<void(const Fixture&, Harness&)> change;
        std::vector<std::string> details;  // per selected copy, in group order
    };
    const std::vector<Case> cases = {
        {"allselected", {"a.bin", "b.bin"}, {"a.bin", "b.bin"}, {}, {std::string(Executor::kKeepOne), std::string(Executor::kKeepOne)}},
        {"hidden", {"a.bin", ".cache/a.bin"}, {".cache/a.bin"}, {}, {std::string(Executor::kOutsideSafeScope)}},
        {"edited", {"a.bin", "b.bin"}, {"b.bin"},
         [](const Fixture& f, Harness&) { flipByte(f / "b.bin", 10); },
         {std::string(Executor::kChangedOrUnreadable)}},
        {"deleted", {"a.bin", "b.bin"}, {"b.bin"},
         [](const Fixture& f, Harness&) { ::unlink((f / "b.bin").c_str()); },
         {std::string(Executor::kChangedOrUnreadable)}},
        {"keptedited", {"a.bin", "b.bin", "c.bin", "d.bin"}, {"c.bin", "d.bin"},
         [](const Fixture& f, Harness&) {
             // Both unselected copies stop being usable, one by different contents and one by
             // deletion. The selected c.bin and d.bin are untouched and still equal, yet neither
             // may vouch for the other, since both were chosen to go.
             flipByte(f / "a.bin", 10);
             ::unlink((f / "b.bin").c_str());
         },
         {std::string(Executor::kNoVerifiedCopy), std::string(Executor::kNoVerifiedCopy)}},
        {"parentlink", {"keep/a.bin", "sub/a.bin"}, {"sub/a.bin"},
         [](const Fixture& f, Harness&) {
             // The file keeps its contents and can still be opened by the old path, but that path
             // now runs through a symbolic link. This shows that a changed parent folder alone is
             // enough for a refusal.
             ASSERT_EQ(::rename((f / "sub").c_str(), (f / "real").c_str()), 0);
             ASSERT_EQ(::symlink((f / "real").c_str(), (f / "sub").c_str()), 0);
         },
         {std::string(Executor::kPointsElsewhere)}},
        {"touched", {"a.bin", "b.bin"}, {"b.bin"},
         [](const Fixture&, Harness& harness) {
             // Touched once its kept copy is verified, before the copy is held for the move.
             harness.steps = [](CheckedMoveStep step, const std::string& path) {
                 // Only the timestamps change here, not the bytes, so the refusal must come from
                 // comparing metadata again after the contents were checked.
                 if (step == CheckedMoveStep::ownChecks) touchOld(path);
             };
         },
         {std::string(Executor::kChangedWhileChecked)}},
        {"swapped", {"a.bin", "b.bin"}, {"b.bin"},
         [](const Fixture& f, Harness& harness) {
             // Replaces the harness's Trash with one that swaps the file for a link to the kept
             // copy. The swap happens beyond the executor's own checks, which is why this case is
             // exempt from the check below that the Trash was never asked.
             harness.trash = ScriptedTrash::overGio(ScriptedTrash::swapForLinkTo(f / "a.bin"));
         },
         {std::string(Executor::kChangedWhileChecked)}},
        {"refused", {"a.bin", "b.bin"}, {"b.bin"},
         [](const Fixture&, Harness& harness) { harness.trash->refusal = "Unable to trash file: boom"; },
         {"Unable to trash file: boom"}},
    };
    for (const Case& c : cases) {
        const Fixture f = searchedFixture("refusal-" + c.name, c.copies);
        Harness harness;
        // Must come after the search and before the run: earlier, the scan would already see the
        // change; later, the move would be over.
        if (c.change) c.change(f, harness);
        std::set<std::string> selected;
        std::vector<std::pair<std::string, std::string>> expected;
        for (size_t i = 0; i < c.selected.size(); ++i) {
            selected.insert(f / c.selected[i]);
            expected.emplace_back(f / c.selected[i], c.details[i]);
        }
        const DuplicateTrashReport report = harness.run(f.result, selected);
        // Both sides are sorted because this test is about the reason given for each path, not the
        // order of the outcomes.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::string, std::string>> details = detailsOf(report);
        std::sort(details.begin(), details.end());
        EXPECT_EQ(details, expected) << c.name;
        EXPECT_EQ(report.movedCount(), 0) << c.name;
        EXPECT_EQ(report.logicalBytesMoved, 0) << c.name;
        EXPECT_TRUE(report.movedPaths().empty()) << c.name;
        // Refused before the Trash was asked, unless the Trash itself refused or was raced.
        if (c.name != "swapped" && c.name != "refused") {
            EXPECT_TRUE(harness.trash->asked().empty()) << c.name;
        }
        // One notice goes out per run even when nothing was moved.
        EXPECT_EQ(harness.told.size(), 1u) << c.name;
    }
}

// A copy that already lies in the Trash must not count as the one that is kept, or moving the last
// copy outside it would leave the user with none in place.
TEST(DuplicateTrashExecutor, NeverKeepsACopyInATrashFolder) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const Fixture f = searchedFixture("keeperintrash", {"a.bin", "b.bin"});
    // The unselected copy is moved into the user's trash folder behind the search's back.
    DuplicateScanResult result = f.result;
    const std::string trashed = base.mkdirs("data/Trash/files") + "/keeper-a.bin";
    ASSERT_EQ(::rename((f / "a.bin").c_str(), trashed.c_str()), 0);
    // The entry is rebuilt from fresh metadata at the new path, so it describes the trashed file
    // correctly. Its location is then the only ground for rejecting it, rather than a missing file
    // or a stale timestamp.
    for (DuplicateFile& file : result.groups[0].files) {
        if (file.path == f / "a.bin")
            file = DuplicateScanner::fileFrom(trashed, *FileTreeEntryMetadata::read(AT_FDCWD, trashed.c_str()));
    }
    Harness harness;
    const DuplicateTrashReport report = harness.run(result, {f / "b.bin"});
    EXPECT_EQ(detailsOf(report), (std::vector<std::pair<std::string, std::string>>{
                                     {f / "b.bin", std::string(Executor::kNoVerifiedCopy)}}));
    EXPECT_TRUE(pathExists(f / "b.bin"));
    // The trashed copy is ruled out by its path before any of its contents are read.
    EXPECT_EQ(harness.reads.count(trashed), 0u);
}

// With nothing selected the run must have no side effects at all: no progress, no notice, no
// digest and no question to the Trash.
TEST(DuplicateTrashExecutor, EmptySelectionCallsNothing) {
    const Fixture f = searchedFixture("empty", {"a.bin", "b.bin"});
    Harness harness;
    std::vector<std::pair<int64_t, int64_t>> progress;
    const DuplicateTrashReport report = harness.run(f.result, {}, &progress);
    EXPECT_TRUE(report.outcomes.empty());
    EXPECT_EQ(report.movedCount(), 0);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(harness.told.empty());
    EXPECT_TRUE(harness.reads.empty());
    EXPECT_TRUE(harness.trash->asked().empty());
}

}  // namespace

namespace {

// Copies on a disk without a Trash (a tmpfs) are found, shown as staying with the plain reason,
// never smart-selected, and a move of them moves nothing.
TEST(DuplicateTrashExecutor, CopiesOnADiskWithoutATrashStayAndSaySo) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string scope = base.mkdirs("home/ram");
    // The body reports through its return value: 0 means success, and each step has its own code
    // from 10 up, so the final comparison shows which one failed. A system that does not allow
    // private mounts skips the test instead of failing it.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // Mounted before the copies are written; files created earlier would lie hidden under the
        // mount and the search would find nothing.
        if (!tavrik::test::mountTmpfs(scope)) return 10;
        writeSeeded(base, "home/ram/a.bin", kSize);
        writeSeeded(base, "home/ram/b.bin", kSize);
        DuplicateScanServices search = duplicates::test::fixtureServices();
        search.trash = std::make_shared<GioTrash>();
        const DuplicateScanResult result = searched(scope, search);
        if (result.groups.size() != 1) return 11;
        const DuplicateGroup& group = result.groups[0];
        for (const DuplicateFile& file : group.files) {
            if (!file.noTrash || DuplicateSelection::finderOnlyReason(file, scope) != DuplicateSelection::kNoTrash)
                return 12;
        }
        if (!DuplicateSelection::smartSelect(group, scope).empty()) return 13;
        Harness harness;
        // One copy is selected and the other left, so the refusal cannot come from the rule that
        // one copy must remain.
        const DuplicateTrashReport report = harness.run(result, {group.files[1].path});
        if (report.outcomes.size() != 1 || report.outcomes[0].moved) return 14;
        return pathExists(group.files[1].path) ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// On a full home file system the Trash takes the copy but cannot record where it came from: the
// copy is put back and reported as not moved.
TEST(DuplicateTrashExecutor, AFullHomeDiskLeavesTheCopyWhereItWas) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // The mount covers the home first and the folders are created afterwards, so the copies
        // and the Trash share the small file system that is filled below.
        if (!tavrik::test::mountTmpfsHome()) return 10;
        const std::string scope = base.mkdirs("home/full");
        writeSeeded(base, "home/full/a.bin", kSize);
        writeSeeded(base, "home/full/b.bin", kSize);
        const DuplicateScanResult result = searched(scope);
        if (result.groups.size() != 1) return 11;
        // Filled only after the copies are written and searched, since the fixture itself needs
        // the room.
        if (!tavrik::test::fillFileSystem(base.path())) return 12;
        Harness harness;
        const std::string copy = result.groups[0].files[1].path;
        const DuplicateTrashReport report = harness.run(result, {copy});
        if (report.outcomes.size() != 1 || report.outcomes[0].moved) return 13;
        if (report.outcomes[0].detail != GioTrash::kUnrecordedMove) return 14;
        // Both halves matter: the copy must be back at its old path, and no b.bin may be left
        // behind among the trashed files.
        return pathExists(copy) && !pathExists(base / "data/Trash/files/b.bin") ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}


// The Trash is asked about every copy, not once per disk: a folder bound read-only on the home
// disk holds copies the Trash cannot take while the folder beside it does not, and the move of a
// sealed copy says the one sentence every tool says for a disk without a Trash.
TEST(DuplicateTrashExecutor, EveryCopyIsAskedOnItsOwnNotOncePerDisk) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string scope = base.mkdirs("home/sealing");
    const std::string sealed = base.mkdirs("home/sealing/sealed");
    base.mkdirs("home/sealing/open");
    // All three copies are written before the folder is sealed, as the read-only mount would
    // reject the writes.
    writeSeeded(base, "home/sealing/open/a.bin", kSize);
    writeSeeded(base, "home/sealing/sealed/b.bin", kSize);
    writeSeeded(base, "home/sealing/sealed/c.bin", kSize);
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // Binding the folder onto itself turns it into a mount point of its own while its files
        // stay on the same disk. The read-only flag has no effect in the first bind call on Linux,
        // so a second call remounts the bind with it.
        if (::mount(sealed.c_str(), sealed.c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        if (::mount(nullptr, sealed.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) return 10;
        DuplicateScanServices search = duplicates::test::fixtureServices();
        search.trash = std::make_shared<GioTrash>();
        const DuplicateScanResult result = searched(scope, search);
        if (result.groups.size() != 1 || result.groups[0].files.size() != 3) return 11;
        for (const DuplicateFile& file : result.groups[0].files) {
            const bool inSealed = Paths::isInside(file.path, sealed);
            // The expected answer differs within one group: a.bin in the open folder has an empty
            // refusal, while b.bin and c.bin carry the one for a missing Trash. An answer
            // remembered per disk would give all three the same value.
            if (file.noTrash != (inSealed ? TrashRefusal::noTrash() : TrashRefusal())) return 12;
        }
        Harness harness;
        // Leaves a.bin and b.bin unselected, so there are copies to keep and the refusal must come
        // from the Trash.
        const DuplicateTrashReport report = harness.run(result, {sealed + "/c.bin"});
        if (report.outcomes.size() != 1 || report.outcomes[0].moved) return 13;
        if (report.outcomes[0].detail != Trash::kNoTrashReason) return 14;
        return pathExists(sealed + "/c.bin") ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
