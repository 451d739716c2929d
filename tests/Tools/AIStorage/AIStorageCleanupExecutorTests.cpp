// The approval rule, and the executor over a fixture home: each location is scanned for real,
// then changed (or not) before the run, so every refusal comes from what the disk shows.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/GioTrash.h"
#include "Platform/CheckedMove.h"
#include "Platform/Paths.h"
#include "Platform/Trash.h"
#include "Support/ScriptedTrash.h"
#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AIStorage/AIStorageTestSupport.h"

using aistorage::test::locationAt;
using aistorage::test::scanned;
using aistorage::test::servicesFor;
using tavrik::test::pathExists;
using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;
namespace Executor = AIStorageCleanupExecutor;

namespace {

using Phase = AIStorageCleanupPhase;

}  // namespace

// GoogleTest finds this overload by argument-dependent lookup, which does not look into unnamed
// namespaces, so it has to stand at global scope beside the type it prints. Moved into the unnamed
// namespace around it, it would be passed over and a failed comparison would no longer show the
// fields.
void PrintTo(const AIStorageCleanupMove& move, std::ostream* out) {
    *out << "{" << move.path << ", " << move.label << ", " << move.moved << ", " << move.detail << ", "
         << move.bytes << "}";
}
// The stage is written as its integer value, so a failure message shows a number that has to be
// matched against the order of the enum.
void PrintTo(const AIStorageCleanupPhase& phase, std::ostream* out) {
    *out << "{" << static_cast<int>(phase.stage) << ", " << phase.path << ", " << phase.count << "}";
}

namespace {

// A home of its own inside the isolated Trash home, with a Claude Code cache, its telemetry and
// a Hugging Face cache, scanned once.
struct Fixture {
    std::string home;
    // Read anew at each run(), so a test may swap the Trash or the storage services after
    // construction. A change to storage has to come before the scan, since the scan and the run
    // both work from it.
    AIStorageCleanupServices services;
    // One inner list per call of pathsChanged, which lets a test check how often the run told the
    // session as well as which paths it named. It is shared with the callback, so the callback
    // needs no pointer to the fixture.
    std::shared_ptr<std::vector<std::vector<std::string>>> told =
        std::make_shared<std::vector<std::vector<std::string>>>();
    // Done, total and phase of each report, in order of arrival. It keeps growing over several
    // runs until a test clears it.
    std::vector<std::tuple<int64_t, int64_t, Phase>> progress;

    // All fixtures live under one shared Trash home, so the name has to differ between fixtures or
    // their files would mix. The cache gets two files at two depths, 30,000 and 70,000 bytes, so a
    // walk has to descend to see a change in the larger one.
    explicit Fixture(const std::string& name) {
        const TempDir& base = tavrik::test::isolatedTrashHome();
        home = base.mkdirs("homes/" + name);
        write(".claude/cache/c1", 30'000);
        write(".claude/cache/sub/c2", 70'000);
        write(".claude/telemetry/t", 9'000);
        write(".cache/huggingface/hub/model.bin", 50'000);
        services.storage = servicesFor(home);
        // The default is the real GIO Trash, working inside the isolated home; tests that need to
        // refuse or record moves replace it before run().
        services.trash = std::make_shared<GioTrash>();
        // The init-capture copies the shared pointer, not the fixture's address, so copies of the
        // services keep writing to the same record.
        services.pathsChanged = [told = told](const std::vector<std::string>& paths) {
            told->push_back(paths);
        };
    }

    std::string at(const std::string& relative) const { return home + "/" + relative; }
    // A scripted Trash that renames into a folder of this home, made the run's Trash.
    std::shared_ptr<ScriptedTrash> scriptedTrash() {
        // The test and the services share ownership, so the test can still ask what was moved
        // after the run. It has to be called before run(), which takes whatever Trash is set at
        // that moment.
        auto trash = std::make_shared<ScriptedTrash>(at("bin"));
        services.trash = trash;
        return trash;
    }
    // Creates missing parent folders and truncates a file that is already there. The temporary
    // stream is closed at the end of its statement, so the bytes have left its buffer before a
    // following scan. The content is the same letter throughout: writing a path again at the same
    // size leaves identical content.
    void write(const std::string& relative, size_t size) const {
        const std::string path = at(relative);
        Paths::makeDirectories(Paths::deletingLastComponent(path), 0755);
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    }

    // Scans the whole home again on each call and returns a copy, because the snapshot ends with
    // this function. A location that is not found is recorded as a failure, and an empty location
    // is returned instead of dereferencing null.
    AIStorageLocation location(const std::string& relative) const {
        const AIStorageSnapshot snapshot = scanned(services.storage);
        const AIStorageLocation* found = locationAt(snapshot, at(relative));
        EXPECT_NE(found, nullptr) << relative;
        return found ? *found : AIStorageLocation{};
    }

    // The report is stored before onPhase is called, so a hook that changes the disk in the middle
    // of a run finds its own report already in progress. An empty onPhase is skipped.
    AIStorageCleanupReport run(const std::vector<AIStorageLocation>& locations,
                               const std::vector<std::string>& protectedPaths = {},
                               std::function<void(const Phase&)> onPhase = {}) {
        return Executor::run(
            locations, protectedPaths,
            [&](int64_t done, int64_t total, const Phase& phase) {
                progress.emplace_back(done, total, phase);
                if (onPhase) onPhase(phase);
            },
            services);
    }

    // Whether the run walked a location again (every walk of a non-empty folder reports).
    bool walkedAgain() const {
        // A checking report with count 0 only announces a location; a count above 0 comes from the
        // walk itself. The answer covers all runs since progress was last cleared, so a test with
        // several runs clears it in between.
        return std::any_of(progress.begin(), progress.end(), [](const auto& report) {
            return std::get<2>(report).stage == Phase::Stage::checking && std::get<2>(report).count > 0;
        });
    }
};

// Valid only while a test is running, since GoogleTest has no current test info outside one. The
// suite's name is not part of the result, so two suites with a test of the same name would get the
// same home.
std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(AIStorageApproval, OnlyMeasuredFingerprintedCachesAndLogsOfTheTableAreApproved) {
    Fixture fixture(testName());
    fixture.write("work/tracked/x", 4'000);
    // Declared as a cache, the same kind as the approved folder, so its refusal below cannot be
    // put down to its kind.
    const AIStorageCustomLocation tracked{fixture.at("work/tracked"), AIStorageToolID::claude,
                                          AIStorageKind::cache};
    const AIStorageSnapshot snapshot = scanned(fixture.services.storage, {tracked});
    // The set comes from the services alone, without the snapshot. A location therefore has to
    // pass on its own fields and also have its path in this set.
    const std::set<std::string> approved = AIStorageScanner::approvedCleanupPaths(fixture.services.storage);
    const auto approves = [&](const AIStorageLocation& location) {
        return AIStorageScanner::isApprovedCleanupLocation(location, approved);
    };

    const AIStorageLocation cache = *locationAt(snapshot, fixture.at(".claude/cache"));
    EXPECT_TRUE(approves(cache));
    EXPECT_TRUE(approves(*locationAt(snapshot, fixture.at(".claude/telemetry"))));  // logs
    EXPECT_FALSE(approves(*locationAt(snapshot, fixture.at(".cache/huggingface"))));
    EXPECT_FALSE(approves(*locationAt(snapshot, fixture.at("work/tracked"))));

    struct Case {
        const char* name;
        std::function<void(AIStorageLocation&)> change;
    };
    // Each change is applied to a fresh copy of the approved cache, so a refusal can come only
    // from that one field. The last case leaves all the fields but the path as they were, which
    // shows that a sound measurement does not make up for a path missing from the approved set.
    const Case cases[] = {
        {"not cleanable", [](AIStorageLocation& l) { l.cleanable = false; }},
        {"unreadable", [](AIStorageLocation& l) { l.status = AIStorageStatus::unreadable; }},
        {"no fingerprint", [](AIStorageLocation& l) { l.fingerprint.reset(); }},
        {"0 bytes", [](AIStorageLocation& l) { l.bytes = 0; }},
        {"custom", [](AIStorageLocation& l) { l.isCustom = true; }},
        {"models", [](AIStorageLocation& l) { l.kind = AIStorageKind::models; }},
        {"app data", [](AIStorageLocation& l) { l.kind = AIStorageKind::appData; }},
        {"off the list", [](AIStorageLocation& l) { l.path += "-other"; }},
    };
    for (const Case& c : cases) {
        AIStorageLocation changed = cache;
        c.change(changed);
        EXPECT_FALSE(approves(changed)) << c.name;
    }
}

TEST(AIStorageCleanupExecutor, UnchangedCacheMovesIntoTheTrashEvenAfterItsFilesWereRead) {
    Fixture fixture(testName());
    const AIStorageLocation cache = fixture.location(".claude/cache");
    // Reading may update the file's access time but changes neither content nor modification time.
    // The move must still go through, so the fingerprint cannot depend on when a file was last
    // read.
    EXPECT_EQ(tavrik::test::readFile(fixture.at(".claude/cache/c1")).size(), 30'000u);

    const AIStorageCleanupReport report = fixture.run({cache});

    ASSERT_EQ(report.moves.size(), 1u);
    // The sentence is written out here instead of taken from Executor::kMoved, so a change of the
    // wording shows up as a failure.
    EXPECT_EQ(report.moves[0], (AIStorageCleanupMove{cache.path, "Cache", true, "Moved to Trash", cache.bytes}));
    EXPECT_EQ(report.movedCount(), 1);
    EXPECT_EQ(report.logicalBytesMoved(), cache.bytes);
    EXPECT_FALSE(pathExists(cache.path));
    EXPECT_TRUE(pathExists(tavrik::test::isolatedTrashHome() / "data/Trash/files/cache/sub/c2"));
    EXPECT_EQ(*fixture.told, std::vector<std::vector<std::string>>{{cache.path}});

    // Four is the least a moved location gives: checking with count 0, at least one report from
    // the walk, moving, and finished. Done stays 0 through the moving report and becomes 1 with
    // the last one.
    ASSERT_GE(fixture.progress.size(), 4u);
    EXPECT_EQ(fixture.progress.front(), std::make_tuple(int64_t{0}, int64_t{1}, Phase::checking(cache.path, 0)));
    EXPECT_TRUE(fixture.walkedAgain());
    EXPECT_EQ(fixture.progress[fixture.progress.size() - 2],
              std::make_tuple(int64_t{0}, int64_t{1}, Phase::moving(cache.path)));
    EXPECT_EQ(fixture.progress.back(), std::make_tuple(int64_t{1}, int64_t{1}, Phase::finished()));
}

TEST(AIStorageCleanupExecutor, CacheInACacheFolderOutsideTheHomeFolderMovesToo) {
    Fixture fixture(testName());
    const std::string cacheHome = tavrik::test::isolatedTrashHome().mkdirs("caches/" + testName());
    // The storage services are replaced before the scan, because the run checks approval against
    // these same services. With the earlier ones, the list would not have been built from this
    // cache folder.
    fixture.services.storage = servicesFor(fixture.home, {{"XDG_CACHE_HOME", cacheHome}});
    Paths::makeDirectories(cacheHome + "/Cursor/Cache_Data", 0755);
    std::ofstream(cacheHome + "/Cursor/Cache_Data/entry", std::ios::binary) << std::string(20'000, 'x');
    const AIStorageSnapshot snapshot = scanned(fixture.services.storage);
    // The location is the Cursor folder itself, although the one file lies a level deeper in
    // Cache_Data; the move takes the whole folder.
    const AIStorageLocation* cache = locationAt(snapshot, cacheHome + "/Cursor");
    ASSERT_NE(cache, nullptr);
    // Asserted before the run, so a cache that was never offered is told apart from one that the
    // run refused.
    ASSERT_TRUE(cache->cleanable);

    const AIStorageCleanupReport report = fixture.run({*cache});
    ASSERT_EQ(report.moves.size(), 1u);
    EXPECT_TRUE(report.moves[0].moved) << report.moves[0].detail;
    EXPECT_FALSE(pathExists(cache->path));
}

// A cache changed before the run: whatever the checks see first, the refusal is the re-walk's
// sentence, since the re-walk is what sees such a change (a link made on the path, the folder
// gone or no longer a folder).
TEST(AIStorageCleanupExecutor, CacheThatChangedSinceTheScanStaysWhereItIs) {
    struct Case {
        const char* name;
        // Runs after the scan and before the run, so the recorded fingerprint describes the disk
        // as it was before the change.
        std::function<void(Fixture&)> change;
        const char* sentence;
        const char* stays;  // what is still on the disk afterwards, relative to the home
    };
    const Case cases[] = {
        {"file added", [](Fixture& f) { f.write(".claude/cache/sub/new", 10); },
         Executor::kChangedOrUnreadable, ".claude/cache/c1"},
        {"file rewritten at the same size",
         [](Fixture& f) {
             const std::string path = f.at(".claude/cache/sub/c2");
             // Size and content stay the same, and a quick rewrite could fall on the old timestamp
             // where the file system's clock is coarse. Setting the modification time to a fixed
             // 1,700,000,000 seconds and 5 nanoseconds makes it differ for certain; UTIME_OMIT
             // leaves the access time alone.
             const struct timespec later[2] = {{0, UTIME_OMIT}, {1'700'000'000, 5}};
             f.write(".claude/cache/sub/c2", 70'000);
             ::utimensat(AT_FDCWD, path.c_str(), later, 0);
         },
         Executor::kChangedOrUnreadable, ".claude/cache/c1"},
        {"folder swapped for a copy",
         [](Fixture& f) {
             // The new folder has the same names, sizes and contents as the scanned one. A check
             // that compared just those would let the copy go to the Trash in its place.
             ASSERT_EQ(::rename(f.at(".claude/cache").c_str(), f.at(".claude/cache-old").c_str()), 0);
             f.write(".claude/cache/c1", 30'000);
             f.write(".claude/cache/sub/c2", 70'000);
         },
         Executor::kChangedOrUnreadable, ".claude/cache/c1"},
        {"parent made a link",
         [](Fixture& f) {
             // The cache is still reachable at its recorded path and its files are untouched. What
             // has changed is that a folder above it is now a link, and that alone must stop the
             // move.
             ASSERT_EQ(::rename(f.at(".claude").c_str(), f.at(".claude-real").c_str()), 0);
             ASSERT_EQ(::symlink(f.at(".claude-real").c_str(), f.at(".claude").c_str()), 0);
         },
         Executor::kChangedOrUnreadable, ".claude-real/cache/c1"},
        {"folder gone",
         [](Fixture& f) {
             ASSERT_EQ(::rename(f.at(".claude/cache").c_str(), f.at("kept-cache").c_str()), 0);
         },
         Executor::kChangedOrUnreadable, "kept-cache/c1"},
        {"folder replaced by a file",
         [](Fixture& f) {
             // The folder has to be renamed away first, since a file cannot be created where a
             // folder stands. Something then exists at the recorded path, so a mere test for
             // existence would not notice the change.
             ASSERT_EQ(::rename(f.at(".claude/cache").c_str(), f.at("kept-cache").c_str()), 0);
             f.write(".claude/cache", 100);
         },
         Executor::kChangedOrUnreadable, ".claude/cache"},
    };
    for (const Case& c : cases) {
        // The pointer difference is the index of the case, giving homes that end in -0 to -5, so
        // what one case does to the disk cannot reach the next.
        Fixture fixture(testName() + std::string("-") + std::to_string(&c - cases));
        const AIStorageLocation cache = fixture.location(".claude/cache");
        c.change(fixture);
        auto trash = fixture.scriptedTrash();

        const AIStorageCleanupReport report = fixture.run({cache});

        ASSERT_EQ(report.moves.size(), 1u) << c.name;
        // A refused move keeps the path and label and reports 0 bytes, so it adds nothing to the
        // total of bytes moved.
        EXPECT_EQ(report.moves[0], (AIStorageCleanupMove{cache.path, "Cache", false, c.sentence, 0})) << c.name;
        EXPECT_TRUE(trash->moved().empty()) << c.name;
        EXPECT_TRUE(pathExists(fixture.at(c.stays))) << c.name;
    }
}

TEST(AIStorageCleanupExecutor, LinkMadeInThePathWhileTheCacheIsWalkedIsCaughtAfterTheWalk) {
    Fixture fixture(testName());
    const AIStorageLocation cache = fixture.location(".claude/cache");
    auto trash = fixture.scriptedTrash();
    bool linked = false;

    // The hook waits for a checking report with a count above 0, when the walk is already under
    // way. A link made before the run is refused with kChangedOrUnreadable, as the "parent made a
    // link" case shows, so acting too early would test a different check. The flag keeps the
    // rename from being tried again on later reports.
    const AIStorageCleanupReport report = fixture.run({cache}, {}, [&](const Phase& phase) {
        if (linked || phase.stage != Phase::Stage::checking || phase.count == 0) return;
        linked = true;  // the same folder, now reached through a link
        ASSERT_EQ(::rename(fixture.at(".claude").c_str(), fixture.at(".claude-real").c_str()), 0);
        ASSERT_EQ(::symlink(fixture.at(".claude-real").c_str(), fixture.at(".claude").c_str()), 0);
    });

    // An ASSERT inside the lambda leaves only the lambda, and a hook that never fired would change
    // nothing on the disk. This line makes sure that the link was attempted before the refusal is
    // judged.
    ASSERT_TRUE(linked);
    EXPECT_EQ(report.moves.at(0).detail, Executor::kPointsElsewhere);
    EXPECT_TRUE(trash->moved().empty());
}

TEST(AIStorageCleanupExecutor, TrackedFolderInsideAroundAtOrLinkedToTheCacheRefusesWithoutAWalk) {
    Fixture fixture(testName());
    const AIStorageLocation cache = fixture.location(".claude/cache");
    fixture.write("elsewhere/keep", 10);
    ASSERT_EQ(::symlink(cache.path.c_str(), fixture.at("elsewhere/link-to-cache").c_str()), 0);
    ASSERT_EQ(::symlink(fixture.at(".claude").c_str(), fixture.at("elsewhere/link-to-claude").c_str()), 0);
    auto trash = fixture.scriptedTrash();

    // Both sides have to be resolved before they are compared: elsewhere/link-to-claude/cache/sub
    // is .claude/cache/sub under another name. The last list puts a harmless folder first, so a
    // check that stopped at the first entry would miss the overlap.
    const std::vector<std::string> overlapping[] = {
        {fixture.at(".claude/cache/sub")},
        {fixture.at(".claude")},
        {cache.path},
        {fixture.at("elsewhere/link-to-cache")},
        {fixture.at("elsewhere/link-to-claude") + "/cache/sub"},
        {fixture.at("elsewhere"), fixture.at(".claude/cache")},
    };
    for (const std::vector<std::string>& tracked : overlapping) {
        // Without this, walk reports from an earlier list would still count, and walkedAgain()
        // could not speak for this run alone.
        fixture.progress.clear();
        const AIStorageCleanupReport report = fixture.run({cache}, tracked);
        EXPECT_EQ(report.moves.at(0).detail, Executor::kOverlapsTracked) << tracked.back();
        EXPECT_FALSE(fixture.walkedAgain()) << tracked.back();
    }
    // A sibling whose name starts with the cache's name is no overlap.
    EXPECT_FALSE(Executor::overlapsTrackedLocation(cache.path, {cache.path + "-other", fixture.at(".claud")}));
    // An empty list is what run() passes when a test names no protected paths, so it must not
    // count as an overlap.
    EXPECT_FALSE(Executor::overlapsTrackedLocation(cache.path, {}));
    EXPECT_TRUE(trash->moved().empty());
}

TEST(AIStorageCleanupExecutor, RunOfSeveralKeepsOrderCountsOnlyMovesAndTellsTheSessionThePathsAsGiven) {
    Fixture fixture(testName());
    const AIStorageLocation cache = fixture.location(".claude/cache");
    const AIStorageLocation telemetry = fixture.location(".claude/telemetry");
    const AIStorageLocation huggingFace = fixture.location(".cache/huggingface");
    AIStorageLocation trailing = telemetry;
    trailing.path = fixture.at(".claude/./telemetry/");
    auto trash = fixture.scriptedTrash();
    // The refusal depends on the path asked for, so telemetry is turned down and the cache after
    // it still moves. This shows that one failure does not end the run.
    trash->refusing = [path = telemetry.path](const std::string& asked) { return asked == path; };
    trash->refusal = "Unable to trash file: Operation not supported by this volume";

    const AIStorageCleanupReport report = fixture.run({huggingFace, trailing, telemetry, cache});

    ASSERT_EQ(report.moves.size(), 4u);
    EXPECT_EQ(report.moves[0], (AIStorageCleanupMove{huggingFace.path, huggingFace.label, false,
                                                     Executor::kNotApproved, 0}));
    // Approval compares the path as recorded: only the scanner's own form is on the list.
    EXPECT_EQ(report.moves[1],
              (AIStorageCleanupMove{telemetry.path, "Telemetry", false, Executor::kNotApproved, 0}));
    // The Trash's own sentence reaches the report word for word, so the user reads the actual
    // cause instead of a general one.
    EXPECT_EQ(report.moves[2], (AIStorageCleanupMove{telemetry.path, "Telemetry", false, *trash->refusal, 0}));
    EXPECT_EQ(report.moves[3], (AIStorageCleanupMove{cache.path, "Cache", true, Executor::kMoved, cache.bytes}));
    EXPECT_EQ(report.movedCount(), 1);
    EXPECT_EQ(report.movedPaths(), std::set<std::string>{cache.path});
    EXPECT_EQ(report.logicalBytesMoved(), cache.bytes);
    // One call covers the whole run and includes the refused locations. The second path keeps the
    // spelling it was given, .claude/./telemetry/, while the report above shows the same entry in
    // its cleaned form.
    EXPECT_EQ(*fixture.told,
              (std::vector<std::vector<std::string>>{
                  {huggingFace.path, trailing.path, telemetry.path, cache.path}}));
}

// The home as $HOME spells it, reached through a link: the home itself a link (moved to another
// disk and linked back), or the folder of homes a link. Its Claude Code cache is offered and moves
// to the Trash as the scan measured it. A link below the home stays out: the cache's folder a
// link leading elsewhere is never offered, and the home's link turned to a copy of the home after
// the scan is another folder.
TEST(AIStorageCleanupExecutor, AHomeReachedThroughALinkHasItsCachesMovedAsOffered) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const char* const previousHome = std::getenv("HOME");
    // Copied at once, because the setenv calls below may invalidate the pointer that getenv
    // returned.
    const std::string savedHome = previousHome ? previousHome : "";
    enum class Then { moves, notOffered, refused };
    struct Case {
        const char* name;
        std::function<std::string(const std::string& disk)> makeHome;  // the home as $HOME spells it
        std::function<void(const std::string& home)> afterScan;
        Then then;
    };
    // Creates the target as well as the link and returns the link's path, so a case can use the
    // result directly as the home's spelling.
    const auto linked = [](const std::string& target, const std::string& link) {
        Paths::makeDirectories(target, 0755);
        EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
        return link;
    };
    // Writes through the home as it is spelled, so the files land wherever the links lead. It
    // therefore has to run after makeHome.
    const auto writeCache = [](const std::string& home) {
        Paths::makeDirectories(home + "/.claude/cache/sub", 0755);
        std::ofstream(home + "/.claude/cache/c1", std::ios::binary) << std::string(30'000, 'x');
        std::ofstream(home + "/.claude/cache/sub/c2", std::ios::binary) << std::string(70'000, 'x');
    };
    const Case cases[] = {
        {"the home a link",
         [&](const std::string& disk) { return linked(disk + "/moved/pat", disk + "/pat"); },
         {},
         Then::moves},
        {"the folder of homes a link",
         [&](const std::string& disk) {
             Paths::makeDirectories(disk + "/moved/homes/max", 0755);
             // Here the home is a real folder named max and the link is one level above it, so
             // checking just the last component of the home for a link would miss this case.
             return linked(disk + "/moved/homes", disk + "/homes") + "/max";
         },
         {},
         Then::moves},
        {"the cache's folder a link leading elsewhere",
         [&](const std::string& disk) {
             // Two links are involved: the home itself, which is accepted in the first case, and
             // .claude below it, which is not. The different outcomes show that the exception ends
             // at the home.
             const std::string home = linked(disk + "/moved/pat", disk + "/pat");
             Paths::makeDirectories(disk + "/elsewhere", 0755);
             linked(disk + "/elsewhere/claude", home + "/.claude");
             return home;
         },
         {},
         Then::notOffered},
        {"the home's link turned to a copy of it after the scan",
         [&](const std::string& disk) { return linked(disk + "/moved/pat", disk + "/pat"); },
         [](const std::string& home) {
             // The link is resolved first so that the real home is copied, not the link.
             // Afterwards $HOME has the same spelling and leads to equal files, but they are not
             // the ones that were scanned.
             const std::string copy = Paths::deletingLastComponent(home) + "/copy";
             std::filesystem::copy(Paths::resolvingSymlinks(home), copy,
                                   std::filesystem::copy_options::recursive);
             ASSERT_EQ(::unlink(home.c_str()), 0);
             ASSERT_EQ(::symlink(copy.c_str(), home.c_str()), 0);
         },
         Then::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk = base.mkdirs("linked-homes/" + std::to_string(&c - cases));
        const std::string home = c.makeHome(disk);
        writeCache(home);
        ::setenv("HOME", home.c_str(), 1);
        AIStorageCleanupServices services;
        // Built after HOME is set, because the home is taken from the environment. The assertion
        // below checks that the link's spelling is kept and not replaced by the resolved path.
        services.storage = AIStorageServices::system();
        services.trash = std::make_shared<GioTrash>();
        ASSERT_EQ(services.storage.home, home);

        const AIStorageSnapshot snapshot = scanned(services.storage);
        const AIStorageLocation* cache = locationAt(snapshot, home + "/.claude/cache");
        ASSERT_NE(cache, nullptr);
        const bool offered = AIStorageScanner::isApprovedCleanupLocation(
            *cache, AIStorageScanner::approvedCleanupPaths(services.storage));
        // The refused case has to be offered at this point. Its change comes later, so its refusal
        // must come from the run's own checks.
        EXPECT_EQ(offered, c.then != Then::notOffered);
        if (c.afterScan) c.afterScan(home);

        // The location that was not offered is run as well, since the executor has to apply the
        // approval rule itself and not rely on its caller. No progress callback is given, so the
        // run must manage without one.
        const AIStorageCleanupReport report = Executor::run({*cache}, {}, {}, services);
        ASSERT_EQ(report.moves.size(), 1u);
        switch (c.then) {
            case Then::moves:
                EXPECT_EQ(report.moves[0],
                          (AIStorageCleanupMove{cache->path, "Cache", true, Executor::kMoved, cache->bytes}));
                EXPECT_FALSE(pathExists(home + "/.claude/cache"));
                break;
            case Then::notOffered:
                EXPECT_EQ(report.moves[0].detail, Executor::kNotApproved);
                EXPECT_TRUE(pathExists(home + "/.claude/cache/sub/c2"));
                break;
            case Then::refused:
                EXPECT_EQ(report.moves[0].detail, Executor::kChangedOrUnreadable);
                // The copy and the original are both checked: a refused run may take neither the
                // folder now reached through the link nor the one that was scanned.
                EXPECT_TRUE(pathExists(home + "/.claude/cache/sub/c2"));
                EXPECT_TRUE(pathExists(disk + "/moved/pat/.claude/cache/sub/c2"));
                break;
        }
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(AIStorageCleanupExecutor, EmptyListReportsNothingAndTellsNoOne) {
    Fixture fixture(testName());
    const AIStorageCleanupReport report = fixture.run({});
    // With no locations there is not even a finished report, so a caller cannot count on one to
    // learn that an empty run has ended.
    EXPECT_TRUE(report.moves.empty());
    EXPECT_TRUE(fixture.progress.empty());
    EXPECT_TRUE(fixture.told->empty());
}

TEST(AIStorageCleanupExecutor, WhatTheTrashReceivesMustBeTheCheckedFolder) {
    Fixture fixture(testName());
    const AIStorageLocation cache = fixture.location(".claude/cache");
    fixture.write("victim/keep", 10);
    // The swap happens inside the Trash call, after the executor's checks have passed. The checked
    // folder ends up beside its path with -kept added, and a link to victim takes its place, so
    // only a look at what the Trash actually received can notice it.
    fixture.services.trash = ScriptedTrash::overGio(ScriptedTrash::swapForLinkTo(fixture.at("victim")));

    const AIStorageCleanupReport report = fixture.run({cache});

    EXPECT_EQ(report.moves.at(0), (AIStorageCleanupMove{cache.path, "Cache", false,
                                                        Executor::kChangedDuringVerification, 0}));
    EXPECT_TRUE(pathExists(cache.path + "-kept/sub/c2"));
    EXPECT_TRUE(pathExists(fixture.at("victim/keep")));
    EXPECT_EQ(Paths::resolvingSymlinks(cache.path), fixture.at("victim")) << "the link is back at its path";
}

TEST(AIStorageCleanupExecutor, VolumeBoundInsideTheCacheKeepsItOutOfTheTrash) {
    Fixture fixture(testName());
    fixture.write("outside/precious", 100);
    // This file creates the folder that serves as the mount point; the bind mount then hides it.
    fixture.write(".claude/cache/mounted/.keep", 1);
    auto trash = fixture.scriptedTrash();
    // The body passed to runWithPrivateMounts hands back just an integer, so the refusal's
    // sentence and the number of moves travel through this file.
    const std::string outcome = fixture.at("outcome");

    const int status = tavrik::test::runWithPrivateMounts([&] {
        // A bind mount from the same file system keeps the same device number, so comparing device
        // numbers cannot reveal it. Exit code 10 means that the mount failed, and 11 that the scan
        // did not offer the cache.
        if (::mount(fixture.at("outside").c_str(), fixture.at(".claude/cache/mounted").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            return 10;
        }
        const AIStorageLocation cache = fixture.location(".claude/cache");
        if (!cache.cleanable) return 11;  // the same device: the scan walked through the mount
        const AIStorageCleanupReport report = fixture.run({cache});
        std::ofstream(outcome) << report.moves.at(0).detail << "|" << trash->moved().size();
        return 0;
    });
    // Checked before the status is asserted, so a machine that does not allow private mounts skips
    // the test instead of failing it.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(tavrik::test::readFile(outcome), std::string(Executor::kChangedOrUnreadable) + "|0");
    EXPECT_TRUE(pathExists(fixture.at("outside/precious")));
}

}  // namespace

namespace {

// A cache on a disk without a Trash is measured and listed, but never approved, and a move of it
// leaves it in place.
TEST(AIStorageCleanupExecutor, ACacheOnADiskWithoutATrashIsNotOfferedAndStays) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string home = base.mkdirs("homes/" + testName());
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // The path is the one that the fixture builds from the same test name. The mount has to
        // come first, or it would cover the fixture's files instead of holding them.
        if (!tavrik::test::mountTmpfs(home)) return 10;
        Fixture fixture(testName());
        // This Trash serves the scan, which needs it to learn whether the disk has one;
        // services.trash is the separate one that performs moves. The codes returned below tell
        // the failed step: 11 for the scan's verdict, 13 for the run's report, 14 for a cache that
        // is gone.
        fixture.services.storage.trash = std::make_shared<GioTrash>();
        const AIStorageLocation cache = fixture.location(".claude/cache");
        if (!cache.noTrash || AIStorageScanner::isApprovedCleanupLocation(cache)) return 11;
        const AIStorageCleanupReport report = fixture.run({cache});
        // Asked again at the move, the disk has no Trash: said in the one sentence every mover says.
        if (report.movedCount() != 0 || report.moves.at(0).detail != Trash::kNoTrashReason) return 13;
        return pathExists(cache.path) ? 0 : 14;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A full home disk: the Trash cannot record where the cache came from, so it is put back; a
// disk mounted inside the cache during the move sends it back as well.
TEST(AIStorageCleanupExecutor, AFullHomeDiskOrAMountInsideLeavesTheCacheWhereItWas) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfsHome()) return 10;
        // Both homes are written and scanned while the disk still has room, since the fixture's
        // files could not be written once it is full.
        Fixture full(testName() + "-full");
        Fixture mounted(testName() + "-mounted");
        const AIStorageLocation fullCache = full.location(".claude/cache");
        const AIStorageLocation mountedCache = mounted.location(".claude/cache");
        mounted.services.trash = ScriptedTrash::overGio(ScriptedTrash::mountInside("sub"));
        const AIStorageCleanupReport mountReport = mounted.run({mountedCache});
        if (mountReport.movedCount() != 0 || mountReport.moves.at(0).detail != kMountInsideReason) return 11;
        if (!pathExists(mountedCache.path + "/sub")) return 12;
        // Filling the disk comes last, after the mount case is finished. The second run then uses
        // the fixture's own GioTrash, whose refusal must be the unrecorded move and not the reason
        // for a mount inside.
        if (!tavrik::test::fillFileSystem(base.path())) return 13;
        const AIStorageCleanupReport fullReport = full.run({fullCache});
        if (fullReport.movedCount() != 0 || fullReport.moves.at(0).detail != GioTrash::kUnrecordedMove) return 14;
        return pathExists(fullCache.path + "/c1") ? 0 : 15;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
