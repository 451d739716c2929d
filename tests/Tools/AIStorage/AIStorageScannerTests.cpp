/*
 * Runs the AI storage scanner over fixture homes in temporary folders and checks what it charges,
 * labels and offers for cleanup. A scan turns the table locations and the tracked folders into
 * jobs, measures each job, settles files that are hard-linked between jobs, and then builds groups
 * sorted by size. The tests go through the whole scan with replaceable services such as the clock,
 * clone information and trash, except for settleHardLinks and buildGroups, which are also called
 * directly with handmade results. Expected sizes mostly come from measuring the fixture on disk,
 * since allocated bytes depend on the file system.
 */
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "Platform/GioTrash.h"
#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageTestSupport.h"

using aistorage::test::FakeClones;
using aistorage::test::groupOf;
using aistorage::test::locationAt;
using aistorage::test::ProgressLog;
using aistorage::test::Report;
using aistorage::test::scanned;
using aistorage::test::servicesFor;
using aistorage::test::SteppingClock;
using aistorage::test::treeBytes;
using tavrik::test::allocatedBytesOf;
using tavrik::test::TempDir;

namespace {

// nftw passes no context pointer to its callback, so the count has to live outside it;
// entriesUnder resets it before each walk.
thread_local int64_t countedEntries = 0;
int countEntry(const char*, const struct stat*, int, struct FTW*) {
    // Returning 0 lets nftw go on; another value would end the walk early and leave the count
    // short.
    ++countedEntries;
    return 0;
}
// Every entry under `root`, itself included.
int64_t entriesUnder(const std::string& root) {
    // FTW_PHYS makes the walk count a symbolic link as one entry instead of following it. The 32
    // limits how many directories nftw holds open at once.
    countedEntries = 0;
    ::nftw(root.c_str(), countEntry, 32, FTW_PHYS);
    return countedEntries;
}

// A fixture home with every Claude Code location and some data of its own.
std::string claudeHome(const TempDir& dir) {
    dir.writeFile("home/.claude/projects/p/chat.jsonl", 20'000);
    dir.writeFile("home/.claude/sessions/s", 5'000);
    dir.writeFile("home/.claude/cache/c1", 30'000);
    dir.writeFile("home/.claude/cache/sub/c2", 70'000);
    dir.writeFile("home/.claude/paste-cache/x", 4'000);
    dir.writeFile("home/.claude/telemetry/t", 9'000);
    dir.writeFile("home/.claude/settings.json", 3'000);
    dir.writeFile("home/.claude/todos/a", 12'000);
    return dir / "home";
}

// A job result with just the fields that hard-link settling is tested on. The path stays empty, so
// failures are named by case and index instead.
AIStorageJobResult slot(int64_t bytes, AIStorageStatus status, bool cleanable, AIStorageHardLinks links) {
    AIStorageJobResult result;
    result.location.bytes = bytes;
    result.location.status = status;
    result.location.cleanable = cleanable;
    result.hardLinks = std::move(links);
    return result;
}

}  // namespace

TEST(AIStorageScanner, EmptyHomeRunsEveryJobAndFindsNothing) {
    TempDir dir;
    ProgressLog log;
    // Without tracked folders the table gives 33 jobs. A job whose folder is absent still reports
    // its start and end, so progress reaches the total even in an empty home.
    const AIStorageSnapshot snapshot = scanned(servicesFor(dir.mkdirs("home")), {}, log.callback());
    EXPECT_TRUE(snapshot.groups.empty());
    EXPECT_EQ(snapshot.bytes(), 0);
    EXPECT_EQ(snapshot.unreadableItems, 0);
    ASSERT_EQ(log.reports.size(), 2u + 2u * 33u);  // first, last, and before and after each job
    // A report holds the label, the jobs done, the jobs in total and the entries checked so far.
    EXPECT_EQ(log.reports.front(), Report("Finding AI storage", 0, 33, 0));
    EXPECT_EQ(log.reports.back(), Report("Finished", 33, 33, 0));
}

TEST(AIStorageScanner, ClaudeNestChargesEveryByteOnceAndFingerprintsTheCaches) {
    TempDir dir;
    const std::string home = claudeHome(dir);
    // Larger than the roughly 153,000 bytes written under .claude, so the Codex group has to sort
    // ahead of it.
    dir.writeFile("home/.codex/sessions/one", 300'000);
    ProgressLog log;
    const AIStorageServices services = servicesFor(home);
    const AIStorageSnapshot snapshot = scanned(services, {}, log.callback());

    ASSERT_EQ(snapshot.groups.size(), 2u);
    EXPECT_EQ(snapshot.groups[0].id, "codex");  // the larger total first
    const AIStorageGroup& claude = snapshot.groups[1];
    EXPECT_EQ(claude.name, "Claude Code");
    EXPECT_EQ(claude.symbol, "sparkles");
    ASSERT_EQ(claude.locations.size(), 6u);
    // The six locations are nested: .claude contains the other five. Their sum equals the size of
    // the tree only if the outer walk leaves out the folders that have a location of their own.
    EXPECT_EQ(claude.totalBytes(), treeBytes(home + "/.claude"));
    for (size_t index = 1; index < claude.locations.size(); ++index)
        EXPECT_GE(claude.locations[index - 1].bytes, claude.locations[index].bytes);
    EXPECT_EQ(snapshot.unreadableItems, 0);

    for (const AIStorageLocation& location : claude.locations) {
        EXPECT_EQ(location.status, AIStorageStatus::measured) << location.path;
        EXPECT_FALSE(location.isLinkedPath);
        EXPECT_FALSE(location.isCustom);
        // Only caches and logs may be cleaned up, and the same locations carry a fingerprint.
        // Projects, sessions and the remaining data must have neither.
        const bool cache = location.kind == AIStorageKind::cache || location.kind == AIStorageKind::logs;
        EXPECT_EQ(location.cleanable, cache) << location.path;
        EXPECT_EQ(location.fingerprint.has_value(), cache) << location.path;
    }
    const AIStorageLocation* other = locationAt(snapshot, home + "/.claude");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->label, "Other Claude data");
    // Set because the walk of .claude skipped its five nested locations, so this size is less than
    // what the folder holds on disk.
    EXPECT_TRUE(other->hasExcludedLocations);
    const AIStorageLocation* cache = locationAt(snapshot, home + "/.claude/cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->bytes, treeBytes(home + "/.claude/cache"));
    EXPECT_FALSE(cache->hasExcludedLocations);

    // Entries checked: every entry once, and the nested folders a second time when the walks of
    // ~/.claude and ~/.codex meet them and skip them.
    const int64_t entries = entriesUnder(home + "/.claude") + 5 + entriesUnder(home + "/.codex") + 1;
    EXPECT_EQ(log.reports.back(), Report("Finished", 33, 33, entries));
    const auto claudeReports =
        std::count_if(log.reports.begin(), log.reports.end(),
                      [](const Report& report) { return std::get<0>(report) == "Claude Code"; });
    // Before and after each of the six jobs, and the end of each of the six walks.
    EXPECT_EQ(claudeReports, 18);

    // A fingerprint has to be the same for an unchanged folder, otherwise comparing two scans
    // would report a change that never happened.
    const AIStorageSnapshot again = scanned(services);
    ASSERT_NE(locationAt(again, home + "/.claude/cache"), nullptr);
    EXPECT_EQ(locationAt(again, home + "/.claude/cache")->fingerprint, cache->fingerprint);
}

TEST(AIStorageScanner, HardLinkedBytesStayWithTheCleanableCache) {
    TempDir dir;
    const std::string model = dir.writeFile("home/.codex/cache/model.bin", 100'000);
    // One file with a name in the cache and another beside it, so two jobs meet the same bytes.
    ASSERT_EQ(::link(model.c_str(), (dir / "home/.codex/model-copy.bin").c_str()), 0);
    const std::string twice = dir.writeFile("home/.codex/cache/twice", 50'000);
    // Both names of this file are inside the cache, so one job meets it twice and still has to
    // charge it once.
    ASSERT_EQ(::link(twice.c_str(), (dir / "home/.codex/cache/twice-again").c_str()), 0);
    dir.writeFile("home/.codex/config.toml", 2'000);
    const std::string home = dir / "home";

    const AIStorageSnapshot snapshot = scanned(servicesFor(home));
    const AIStorageLocation* cache = locationAt(snapshot, home + "/.codex/cache");
    const AIStorageLocation* other = locationAt(snapshot, home + "/.codex");
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(cache->bytes, treeBytes(home + "/.codex/cache"));
    // What is left for .codex is the whole tree less the cache, so the bytes of model.bin must not
    // appear here although model-copy.bin lies in this folder.
    EXPECT_EQ(other->bytes, treeBytes(home + "/.codex") - treeBytes(home + "/.codex/cache"));
    EXPECT_EQ(cache->status, AIStorageStatus::measured);
    EXPECT_EQ(other->status, AIStorageStatus::measured);
    EXPECT_TRUE(cache->cleanable);
    EXPECT_FALSE(other->cleanable);
    EXPECT_EQ(snapshot.unreadableItems, 0);
}

TEST(AIStorageScanner, TrackedFolderAtOrInsideTheClaudeCache) {
    TempDir dir;
    const std::string home = claudeHome(dir);
    dir.writeFile("home/.claude/cache/keep/weights", 60'000);
    const std::string cachePath = home + "/.claude/cache";

    // At the cache: the tracked folder takes the table location's place.
    const AIStorageSnapshot at =
        scanned(servicesFor(home), {{cachePath, AIStorageToolID::other, AIStorageKind::workspace}});
    const AIStorageGroup* others = groupOf(at, "other");
    ASSERT_NE(others, nullptr);
    ASSERT_EQ(others->locations.size(), 1u);
    const AIStorageLocation& tracked = others->locations[0];
    EXPECT_EQ(tracked.path, cachePath);
    // A tracked folder is labelled with the last part of its path.
    EXPECT_EQ(tracked.label, "cache");
    EXPECT_EQ(tracked.kind, AIStorageKind::workspace);
    EXPECT_TRUE(tracked.isCustom);
    EXPECT_FALSE(tracked.cleanable);
    EXPECT_FALSE(tracked.fingerprint.has_value());
    EXPECT_EQ(tracked.bytes, treeBytes(cachePath));
    // Five of the six Claude locations remain, because the cache is now listed under the other
    // group and must not be measured twice.
    EXPECT_EQ(groupOf(at, "claude")->locations.size(), 5u);

    // Inside the cache: measured first, and left out of the cache, which can no longer be
    // offered for cleanup.
    const std::string keep = cachePath + "/keep";
    const AIStorageSnapshot inside =
        scanned(servicesFor(home), {{keep, AIStorageToolID::claude, AIStorageKind::models}});
    const AIStorageLocation* kept = locationAt(inside, keep);
    const AIStorageLocation* cache = locationAt(inside, cachePath);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(kept->bytes, treeBytes(keep));
    // The tracked folder's bytes come off the cache, so the two can be added without counting the
    // weights twice.
    EXPECT_EQ(cache->bytes, treeBytes(cachePath) - treeBytes(keep));
    EXPECT_TRUE(cache->hasExcludedLocations);
    EXPECT_FALSE(cache->cleanable);
    // The tracked folder was assigned to Claude, so the group still adds up to the whole tree even
    // though one more location shares it.
    EXPECT_EQ(groupOf(inside, "claude")->totalBytes(), treeBytes(home + "/.claude"));
}

TEST(AIStorageScanner, LinksMissingFoldersAndFilesGetTheirStatus) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    // The target does not exist, so there is nothing to measure: the location is reported as
    // linked with 0 bytes.
    dir.symlink(dir / "nowhere", "home/.ollama/logs");
    // A plain file where a folder is expected. Its own location becomes unreadable with 0 bytes,
    // while the file's bytes are charged to .codex around it, as the last expected row shows.
    dir.writeFile("home/.codex/log", 6'000);
    dir.writeFile("elsewhere/cursor/data", 25'000);
    // This link leads to a real folder, so the target is measured and the location carries the
    // link mark.
    dir.symlink(dir / "elsewhere/cursor", "home/.cursor");
    // Never created. A tracked folder that is gone is still listed, as missing, whereas an absent
    // table location is dropped.
    const std::string gone = home + "/tracked-and-deleted";

    const AIStorageSnapshot snapshot =
        scanned(servicesFor(home), {{gone, AIStorageToolID::gemini, AIStorageKind::workspace}});
    struct Expected {
        std::string path;
        AIStorageStatus status;
        bool linkedPath;
        int64_t bytes;
    };
    const std::vector<Expected> expected = {
        {home + "/.ollama/logs", AIStorageStatus::linked, false, 0},
        {home + "/.codex/log", AIStorageStatus::unreadable, false, 0},
        {home + "/.cursor", AIStorageStatus::measured, true, treeBytes(dir / "elsewhere/cursor")},
        {gone, AIStorageStatus::missing, false, 0},
        {home + "/.codex", AIStorageStatus::measured, false, treeBytes(home + "/.codex")},
    };
    for (const Expected& e : expected) {
        const AIStorageLocation* location = locationAt(snapshot, e.path);
        ASSERT_NE(location, nullptr) << e.path;
        EXPECT_EQ(location->status, e.status) << e.path;
        EXPECT_EQ(location->isLinkedPath, e.linkedPath) << e.path;
        EXPECT_EQ(location->bytes, e.bytes) << e.path;
        EXPECT_FALSE(location->cleanable) << e.path;
    }
    EXPECT_EQ(snapshot.unreadableItems, 1);  // the file
    size_t locations = 0;
    for (const AIStorageGroup& group : snapshot.groups)
        locations += group.locations.size();
    EXPECT_EQ(locations, expected.size());  // absent table locations produce nothing
}

TEST(AIStorageScanner, UnreadableFoldersAreReportedNotHidden) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.writeFile("home/.claude/projects/ok", 10'000);
    dir.writeFile("home/.claude/projects/locked/secret", 10'000);
    ::chmod((dir / "home/.claude/projects/locked").c_str(), 0);
    dir.writeFile("home/.gemini/tmp/t", 10'000);
    ::chmod((dir / "home/.gemini").c_str(), 0);
    const std::string projects = home + "/.claude/projects";
    // The walk can see the locked folder itself but not what is inside it, so the 10,000-byte
    // secret is left out of the expected size.
    const int64_t readable = allocatedBytesOf(projects) + allocatedBytesOf(projects + "/ok") +
                             allocatedBytesOf(projects + "/locked");
    // Root can read folders whatever their mode, so the scan has to run without privileges for the
    // locks to work. The function returns a different number for each failed check, and 0 when all
    // of them hold.
    EXPECT_EQ(tavrik::test::runUnprivileged([&] {
                  const AIStorageSnapshot snapshot = scanned(servicesFor(home));
                  const AIStorageLocation* walked = locationAt(snapshot, projects);
                  // One closed subfolder marks the whole location unreadable, yet the bytes that
                  // could be reached are kept, so the size is a lower bound.
                  if (!walked || walked->status != AIStorageStatus::unreadable) return 1;
                  if (walked->bytes != readable) return 2;
                  // Here the parent folder is closed, so tmp cannot be examined at all. It is
                  // still listed, with 0 bytes, instead of passing for an absent folder.
                  const AIStorageLocation* gemini = locationAt(snapshot, home + "/.gemini/tmp");
                  if (!gemini || gemini->status != AIStorageStatus::unreadable || gemini->bytes != 0)
                      return 3;
                  return snapshot.unreadableItems == 2 ? 0 : 4;
              }),
              0);
}

TEST(AIStorageScanner, ClonedFilesAreChargedTheirShare) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const std::string weights = dir.writeFile("home/.codex/cache/weights", 1'048'576);
    // The expected charges below are worked out from exactly this allocation, so the test stops if
    // the file system allocates a different amount.
    ASSERT_EQ(allocatedBytesOf(weights), 1'048'576);
    // The folder itself takes up space too and is added to each expected charge.
    const int64_t folder = allocatedBytesOf(home + "/.codex/cache");
    struct Case {
        uint32_t cloneCount;
        int64_t charged;
    };
    // With two clones, the 65,536 private bytes are charged in full and the remaining 983,040 are
    // halved: 65,536 + 491,520 = 557,056. With a count of 1 nothing is shared and the full
    // 1,048,576 is charged.
    for (const Case& c : {Case{2, 557'056}, Case{1, 1'048'576}}) {
        const FakeClones clones(weights, {65'536, 42, c.cloneCount});
        AIStorageServices services = servicesFor(home);
        // The services hold a plain pointer, so the fake has to outlive the scan; both live for
        // one pass of the loop.
        services.clones = &clones;
        const AIStorageSnapshot snapshot = scanned(services);
        const AIStorageLocation* cache = locationAt(snapshot, home + "/.codex/cache");
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->bytes, folder + c.charged) << c.cloneCount;
    }
}

TEST(AIStorageScanner, CancelDuringAWalkReturnsCancelledWithoutFinishing) {
    TempDir dir;
    // Enough entries for the walk to report progress part of the way through, well before its end.
    for (int index = 0; index < 400; ++index)
        dir.writeFile(".claude/projects/f" + std::to_string(index), "");
    SteppingClock clock(1.0);
    AIStorageServices services = servicesFor(dir.path());
    services.clock = &clock;
    ScanCancellation cancellation;
    std::vector<Report> reports;
    std::mutex lock;
    const AIStorageProgress progress = [&](const std::string& label, int64_t done, int64_t total,
                                           int64_t entries) {
        // Guards the list of reports in case progress is called from more than one thread.
        std::lock_guard guard(lock);
        reports.emplace_back(label, done, total, entries);
        // Waits for a Claude report with entries counted, so that cancelling happens once a walk
        // is under way and not before the first job.
        if (label == "Claude Code" && entries > 0) cancellation.cancel();
    };
    // Calls the scanner directly because the outcome itself is under test and no snapshot is
    // expected.
    const JobOutcome<AIStorageSnapshot> outcome =
        AIStorageScanner::scan({}, cancellation, progress, services);
    EXPECT_TRUE(outcome.isCancelled());
    EXPECT_TRUE(std::none_of(reports.begin(), reports.end(),
                             [](const Report& report) { return std::get<0>(report) == "Finished"; }));
    // A report at 128 entries, out of more than 400, shows that the walk was interrupted in the
    // middle and not after its last entry.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const Report& report) {
        return std::get<0>(report) == "Claude Code" && std::get<3>(report) == 128;
    }));
}

// A home reached through a link (moved to another disk and linked back) is where the user lives:
// its caches and logs are measured as cleanable, without the link mark. A location that is itself
// a link below the home, to a folder elsewhere, is measured and marked linked, never cleanable.
TEST(AIStorageScanner, ALinkedHomeKeepsItsCachesCleanableButNotALinkBelowIt) {
    TempDir dir;
    dir.writeFile("real-home/.claude/cache/c", 30'000);
    dir.writeFile("real-home/.codex/log/l", 30'000);
    dir.writeFile("elsewhere/telemetry/t", 30'000);
    // The link sits below the home and leads out of it, unlike the link for the home itself on the
    // next line.
    dir.symlink(dir / "elsewhere/telemetry", "real-home/.claude/telemetry");
    dir.symlink(dir / "real-home", "home");
    // The scanner is given the link, not the folder behind it.
    const AIStorageSnapshot snapshot = scanned(servicesFor(dir / "home"));
    ASSERT_FALSE(snapshot.groups.empty());
    for (const AIStorageGroup& group : snapshot.groups) {
        for (const AIStorageLocation& location : group.locations) {
            // Paths keep the spelling of the home that was passed in. If they were resolved to
            // real-home, they would no longer match paths built from the home.
            EXPECT_TRUE(location.path.starts_with(dir / "home/")) << location.path;
            EXPECT_GT(location.bytes, 0) << location.path;
        }
    }
    for (const char* cleanable : {"home/.claude/cache", "home/.codex/log"}) {
        const AIStorageLocation* location = locationAt(snapshot, dir / cleanable);
        ASSERT_NE(location, nullptr) << cleanable;
        EXPECT_FALSE(location->isLinkedPath) << cleanable;
        EXPECT_TRUE(location->cleanable) << cleanable;
        EXPECT_TRUE(location->fingerprint.has_value()) << cleanable;
    }
    const AIStorageLocation* linked = locationAt(snapshot, dir / "home/.claude/telemetry");
    ASSERT_NE(linked, nullptr);
    EXPECT_TRUE(linked->isLinkedPath);
    EXPECT_FALSE(linked->cleanable);
    // A location that cannot be cleaned up gets no fingerprint, the same as in an ordinary home.
    EXPECT_FALSE(linked->fingerprint.has_value());
}

TEST(AIStorageScanner, HardLinkOwnersFollowPriorityThenJobOrder) {
    // Two different files; a slot that lists one of them includes its bytes in its own size.
    const AIStorageFileIdentity x{1, 10};
    const AIStorageFileIdentity y{1, 11};
    using S = AIStorageStatus;
    struct Case {
        const char* name;
        std::vector<std::optional<AIStorageJobResult>> slots;
        // The expected bytes and statuses line up with the slots by index. An empty slot has
        // filler values here that are not compared.
        std::vector<int64_t> bytes;
        std::vector<S> statuses;
        int64_t marked;
    };
    // One job keeps a shared file and the others subtract it. A measured cleanable job comes
    // first, then a measured one, then an unreadable one, and the earlier job wins a tie. In the
    // third case the second job drops x, 400 - 300 = 100, and keeps y because nobody else has it.
    // In the last case 250 - 300 would be negative, so x is not subtracted and the job becomes
    // unreadable, while y still comes off: 250 - 200 = 50.
    const std::vector<Case> cases = {
        {"cleanable beats measured",
         {slot(1000, S::measured, false, {{x, 300}}), slot(500, S::measured, true, {{x, 300}})},
         {700, 500},
         {S::measured, S::measured},
         0},
        {"measured beats unreadable cleanable",
         {slot(1000, S::unreadable, true, {{x, 300}}), std::nullopt,
          slot(500, S::measured, false, {{x, 300}})},
         {700, 0, 500},
         {S::unreadable, S::measured, S::measured},
         0},
        {"ties keep the earlier job",
         {slot(400, S::measured, false, {{x, 300}}), slot(400, S::measured, false, {{x, 300}, {y, 50}})},
         {400, 100},
         {S::measured, S::measured},
         0},
        {"a subtraction below zero is skipped and marked once",
         {slot(400, S::measured, true, {{x, 300}, {y, 200}}),
          slot(250, S::measured, false, {{x, 300}, {y, 200}})},
         {400, 50},
         {S::measured, S::unreadable},
         1},
    };
    for (const Case& c : cases) {
        // Settling changes the slots in place, so it works on a copy and the case stays as
        // written. The return value counts the jobs that were marked, not the subtractions that
        // were skipped.
        std::vector<std::optional<AIStorageJobResult>> slots = c.slots;
        EXPECT_EQ(AIStorageScanner::settleHardLinks(slots), c.marked) << c.name;
        for (size_t index = 0; index < slots.size(); ++index) {
            if (!slots[index]) continue;
            EXPECT_EQ(slots[index]->location.bytes, c.bytes[index]) << c.name << " " << index;
            EXPECT_EQ(slots[index]->location.status, c.statuses[index]) << c.name << " " << index;
        }
    }
}

TEST(AIStorageScanner, GroupsLeaveOutEmptyTableLocationsAndSortStably) {
    const std::vector<AIStorageTool> tools = {
        {"a", "A", "s", {}}, {"b", "B", "s", {}}, {"c", "C", "s", {}}, {"d", "D", "s", {}}};
    const auto location = [](const char* path, int64_t bytes, AIStorageStatus status, bool custom) {
        AIStorageJobResult result;
        result.location.path = path;
        result.location.bytes = bytes;
        result.location.status = status;
        result.location.isCustom = custom;
        return std::optional(result);
    };
    using S = AIStorageStatus;
    // The first number is the tool's index in the table above, so 1 is b. Jobs of different tools
    // are mixed on purpose, and each job belongs to the slot at the same position.
    const std::vector<AIStorageJob> jobs = {
        {1, {}, "/b1", "/b1"}, {0, {}, "/a1", "/a1"}, {1, {}, "/b2", "/b2"}, {0, {}, "/a2", "/a2"},
        {2, {}, "/c1", "/c1"}, {1, {}, "/b3", "/b3"}, {0, {}, "/a3", "/a3"}, {1, {}, "/b4", "/b4"},
        {3, {}, "/d1", "/d1"}, {1, {}, "/b5", "/b5"}, {1, {}, "/b6", "/b6"},
    };
    // An empty measured location is dropped unless it is tracked: /b2 goes and /b5 stays. Linked
    // /b4 and missing tracked /a2 stay with 0 bytes, and the last job has no result, so /b6 does
    // not appear.
    const std::vector<std::optional<AIStorageJobResult>> slots = {
        location("/b1", 10, S::measured, false),
        location("/a1", 20, S::measured, false),
        location("/b2", 0, S::measured, false),
        location("/a2", 0, S::missing, true),
        location("/c1", 0, S::measured, false),
        location("/b3", 30, S::measured, false),
        location("/a3", 10, S::measured, false),
        location("/b4", 0, S::linked, false),
        location("/d1", 30, S::unreadable, false),
        location("/b5", 0, S::measured, true),
        std::nullopt,
    };
    const std::vector<AIStorageGroup> groups = AIStorageScanner::buildGroups(tools, jobs, slots);
    std::vector<std::string> order;
    for (const AIStorageGroup& group : groups) {
        order.push_back(group.id + ":");
        for (const AIStorageLocation& entry : group.locations)
            order.back() += " " + entry.path;
    }
    // Group b totals 40, while a and d both total 30 and keep the table's order. Group c had only
    // an empty location, so it disappears. Inside b, /b4 and /b5 tie at 0 and stay in job order.
    EXPECT_EQ(order, (std::vector<std::string>{"b: /b3 /b1 /b4 /b5", "a: /a1 /a3 /a2", "d: /d1"}));
}

TEST(AIStorageScanner, FindsALinuxDevelopersToolsWhereTheyKeepTheirData) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.writeFile("home/.ollama/models/blobs/sha256-a", 50'000);
    dir.writeFile("home/.lmstudio/models/org/model.gguf", 40'000);
    // Outside the models folder, so it makes the location for .lmstudio itself show up next to the
    // one for its models.
    dir.writeFile("home/.lmstudio/settings.json", 3'000);
    dir.writeFile("home/.config/Cursor/logs/main.log", 8'000);
    dir.writeFile("home/.config/Cursor/User/workspaceStorage/w/state.vscdb", 7'000);
    dir.writeFile("home/.cache/Cursor/Cache_Data/entry", 6'000);
    dir.writeFile("home/.config/Code/User/globalStorage/github.copilot-chat/index", 5'000);
    dir.writeFile("home/.cache/huggingface/hub/model.safetensors", 60'000);
    dir.writeFile("home/.cache/pip/wheel", 9'000);  // no AI tool's: not measured

    const AIStorageSnapshot snapshot = scanned(servicesFor(home));
    std::set<std::string> found, cleanable;
    for (const AIStorageGroup& group : snapshot.groups) {
        for (const AIStorageLocation& location : group.locations) {
            // Keeps only locations with measured data, so the expected set lists just what the
            // fixture filled.
            if (location.status != AIStorageStatus::measured || location.bytes == 0) continue;
            // Cuts off the home and the slash after it, which leaves paths that do not depend on
            // the temporary folder.
            const std::string relative = location.path.substr(home.size() + 1);
            found.insert(group.id + " " + relative);
            if (AIStorageScanner::isApprovedCleanupLocation(location,
                                                            AIStorageScanner::approvedCleanupPaths(servicesFor(home))))
                cleanable.insert(relative);
        }
    }
    EXPECT_EQ(found, (std::set<std::string>{"ollama .ollama/models", "lmstudio .lmstudio/models",
                                            "lmstudio .lmstudio", "cursor .config/Cursor/logs",
                                            "cursor .config/Cursor/User/workspaceStorage", "cursor .cache/Cursor",
                                            "copilot .config/Code/User/globalStorage/github.copilot-chat",
                                            "huggingface .cache/huggingface"}));
    // Being below .cache is not enough: the Hugging Face folder is found there but not approved
    // for cleanup. Of everything found, only Cursor's logs and cache are.
    EXPECT_EQ(cleanable, (std::set<std::string>{".config/Cursor/logs", ".cache/Cursor"}));
}

// A cache folder that is itself a mount point cannot be renamed into any Trash: the scan shows it
// not movable, so it is never offered for the confirmation, while the cache beside it stays
// offered as before.
TEST(AIStorageScanner, ACacheThatIsAMountPointIsShownNotMovable) {
    tavrik::test::isolatedTrashHome();
    TempDir dir;
    const std::string home = claudeHome(dir);
    // The checks inside return their own codes, 10 to 14, so a failure tells which step went
    // wrong.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(home + "/.claude/cache")) return 10;
        // Written after mounting, because the mount hides the files that claudeHome put there. A
        // cache with nothing in it could be left out of the snapshot.
        dir.writeFile("home/.claude/cache/c1", 30'000);
        AIStorageServices services = servicesFor(home);
        services.trash = std::make_shared<GioTrash>();
        const std::set<std::string> approved = AIStorageScanner::approvedCleanupPaths(services);
        const AIStorageSnapshot snapshot = scanned(services);
        const AIStorageLocation* mounted = locationAt(snapshot, home + "/.claude/cache");
        const AIStorageLocation* beside = locationAt(snapshot, home + "/.claude/paste-cache");
        if (!mounted || !beside) return 11;
        // The location still counts as cleanable; the refusal to trash it is recorded separately,
        // and it is this refusal that keeps it from being approved below.
        if (!mounted->cleanable || mounted->noTrash != TrashRefusal::mountPoint()) return 12;
        if (AIStorageScanner::isApprovedCleanupLocation(*mounted, approved)) return 13;
        // Whether the neighbouring folder can go to the Trash depends on the machine, so the
        // expected answer is taken from GioTrash itself.
        if (beside->noTrash != GioTrash().refusalFor(beside->path)) return 14;
        return 0;
    });
    // Has to come before the comparison, or a system that does not allow private mounts would fail
    // the test instead of skipping it.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}
