// The activity tracker store: what each record does to its state and its archive, the daily due
// test, the download move on its background job, and the rule that an older downloads list
// never replaces a newer one.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

#include "Platform/GioTrash.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trash.h"
#include "Support/LinkedTrashFiles.h"
#include "Support/ScriptedTrash.h"
#include "Support/TempDir.h"
#include "Tools/Activity/ActivityArchiveFile.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/AfterMove.h"

namespace {

using namespace std::chrono_literals;
using tavrik::test::TempDir;

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();

// 2024-03-05 14:07:00 UTC.
Timestamp referenceNow() {
    return Timestamp(std::chrono::seconds(1'709'647'620));
}

ScanSnapshot scanOf(const std::string& root, int64_t freeBytes, int64_t mappedBytes = 5'000) {
    ScanSnapshot snapshot;
    DiskNode node;
    node.path = root;
    node.name = root;
    node.bytes = mappedBytes;
    node.isDirectory = true;
    snapshot.root = makeNode(std::move(node));
    snapshot.volume = VolumeSpace{freeBytes, 9'000'000};
    snapshot.unreadableItems = 4;
    return snapshot;
}

class ActivityTrackerStoreTest : public ::testing::Test {
protected:
    ~ActivityTrackerStoreTest() override {
        trash->release();
        for (std::thread& thread : threads)
            thread.join();
        ActivityTrackerStore::finishPendingWrites();
    }

    ActivityTrackerStore::Environment environment() {
        ActivityTrackerStore::Environment e;
        e.archivePath = archivePath;
        e.settings = &settings;
        e.now = [this] { return now; };
        e.homeDirectory = home.path();
        e.trash = trash;
        e.runInBackground = [this](std::function<void()> job) { threads.emplace_back(std::move(job)); };
        e.updateMovedToTrashBytes = [this](int64_t bytes) { digestTotals.push_back(bytes); };
        e.pathsChanged = afterMove.stepOf(AfterMove::Mover::downloads);
        return e;
    }

    ActivityTrackerStore& makeStore() {
        store = std::make_unique<ActivityTrackerStore>(environment());
        return *store;
    }

    std::optional<ActivityArchive> savedArchive() {
        ActivityTrackerStore::finishPendingWrites();
        return ActivityArchiveFile::read(archivePath);
    }

    // Replaces the archive once the writes already queued have landed.
    void writeArchive(const ActivityArchive& archive) {
        ActivityTrackerStore::finishPendingWrites();
        ASSERT_TRUE(ActivityArchiveFile::write(archivePath, ActivityArchiveFile::encode(archive)));
    }

    // A download of the temporary home's Downloads folder, listed as the inventory lists it.
    TrackedDownload listedDownload(const std::string& name, size_t size = 4096) {
        home.writeFile("Downloads/" + name, size);
        for (const TrackedDownload& download : DownloadInventory::collect(nowTimestamp() + 1h, home.path())) {
            if (Paths::lastComponent(download.path) == name) return download;
        }
        ADD_FAILURE() << name << " is not listed";
        return {};
    }

    TempDir temp;
    TempDir home;
    std::string archivePath = temp / "data/Tavrik/Activity.plist";
    MemorySettingsStore settings;
    Timestamp now = referenceNow();
    std::shared_ptr<tavrik::test::ScriptedTrash> trash = std::make_shared<tavrik::test::ScriptedTrash>(temp.mkdirs("bin"));
    std::vector<std::thread> threads;
    std::vector<int64_t> digestTotals;
    std::atomic<int> digestRefreshFlags = 0;
    std::mutex mutex;
    std::vector<std::vector<std::string>> invalidated;
    // What follows a move, as the application makes it; the store is handed the downloads' step.
    AfterMove afterMove{[this](const std::vector<std::string>& paths) {
                            std::lock_guard lock(mutex);
                            invalidated.push_back(paths);
                        },
                        [this] { ++digestRefreshFlags; }};
    std::unique_ptr<ActivityTrackerStore> store;
};

TEST_F(ActivityTrackerStoreTest, StartsFromTheArchiveAndTheSwitchInTheUserDefaults) {
    ActivityArchive archive;
    archive.snapshots = {{referenceNow() - 24h, 100, 200, 1}};
    archive.downloads = {{home / "Downloads/a.zip", 10, referenceNow(), referenceNow(), 1, 2}};
    archive.activities = {{QUuid::createUuid(), referenceNow(), "AI storage", CleanupActivity::Kind::movedToTrash, 5, 1}};
    archive.lastDailyCheckAt = referenceNow() - 24h;
    archive.totalMovedToTrashBytes = 5;
    archive.totalMovedToTrashItems = 1;
    archive.totalToolCleanups = 3;
    writeArchive(archive);
    settings.setValue(ActivityTrackerStore::kDailyEnabledKey, true);

    const ActivityTrackerState& state = makeStore().state();
    EXPECT_EQ(state.snapshots, archive.snapshots);
    EXPECT_EQ(state.downloads, archive.downloads);
    EXPECT_EQ(state.activities, archive.activities);
    EXPECT_EQ(state.lastDailyCheckAt, archive.lastDailyCheckAt);
    EXPECT_EQ(state.totalMovedToTrashBytes, 5);
    EXPECT_EQ(state.totalMovedToTrashItems, 1);
    EXPECT_EQ(state.totalToolCleanups, 3);
    EXPECT_TRUE(state.dailyEnabled);
    EXPECT_FALSE(state.isChecking);

    store->setDailyEnabled(false);
    EXPECT_EQ(settings.value(ActivityTrackerStore::kDailyEnabledKey), QVariant(false));
}

TEST_F(ActivityTrackerStoreTest, IgnoresAnArchiveOfAnotherVersionAndRewritesItAsVersionOne) {
    ActivityArchive archive;
    archive.version = 2;
    archive.totalToolCleanups = 9;
    writeArchive(archive);
    ActivityTrackerStore& tracker = makeStore();
    EXPECT_EQ(tracker.state(), ActivityTrackerState{});

    tracker.recordToolCleanup("Package caches", 1);
    const std::optional<ActivityArchive> saved = savedArchive();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->version, 1);
    EXPECT_EQ(saved->totalToolCleanups, 1);
    struct stat info {};
    ASSERT_EQ(::stat(archivePath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ActivityTrackerStoreTest, KeepsOneSnapshotPerLocalDayOfScansOfTheStartupDisk) {
    const char* const previousZone = std::getenv("TZ");
    const std::string restore = previousZone ? previousZone : "";
    ::setenv("TZ", "America/New_York", 1);
    // New York is five hours behind UTC in March before the change: 04:59 UTC is 23:59 there.
    const Timestamp day = Timestamp(std::chrono::sys_days(std::chrono::year{2024} / 3 / 5));
    struct Case {
        const char* name;
        Timestamp first;
        Timestamp second;
        size_t snapshots;
    };
    const Case cases[] = {
        {"same local day", day + 14h, day + 20h, 1},
        {"23:59 and 00:01 local, one UTC day", day + 4h + 59min, day + 5h + 1min, 2},
        {"one local day, two UTC days", day + 23h, day + 24h + 1h, 1},
    };
    for (const Case& c : cases) {
        ActivityTrackerStore tracker(environment());
        tracker.recordScan(scanOf("/", 1'000), {}, c.first);
        tracker.recordScan(scanOf("/", 2'000), {}, c.second);
        ASSERT_EQ(tracker.state().snapshots.size(), c.snapshots) << c.name;
        EXPECT_EQ(tracker.state().snapshots.front(), (ActivitySnapshot{c.second, 2'000, 5'000, 4})) << c.name;
        ActivityTrackerStore::finishPendingWrites();
        ::unlink(archivePath.c_str());
    }
    if (previousZone) {
        ::setenv("TZ", restore.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
}

TEST_F(ActivityTrackerStoreTest, KeepsSixtyDaysAndAHundredHistoryEntries) {
    ActivityTrackerStore& tracker = makeStore();
    for (int i = 0; i < 61; ++i)
        tracker.recordScan(scanOf("/", i), {}, referenceNow() + std::chrono::days(i));
    for (int i = 0; i < 101; ++i)
        tracker.recordTrash("entry " + std::to_string(i), 1, 1);

    ASSERT_EQ(tracker.state().snapshots.size(), 60u);
    EXPECT_EQ(tracker.state().snapshots.front().freeBytes, 60);
    EXPECT_EQ(tracker.state().snapshots.back().freeBytes, 1) << "the first day is dropped";
    ASSERT_EQ(tracker.state().activities.size(), 100u);
    EXPECT_EQ(tracker.state().activities.front().title, "entry 100");
    EXPECT_EQ(tracker.state().activities.back().title, "entry 1");
    EXPECT_EQ(tracker.state().totalMovedToTrashItems, 101) << "the totals keep every entry";

    const std::optional<ActivityArchive> saved = savedArchive();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->snapshots, tracker.state().snapshots);
    EXPECT_EQ(saved->activities, tracker.state().activities) << "quitting drains every queued write";
}

TEST_F(ActivityTrackerStoreTest, RecordsAScanOfAnotherFolderWithoutASnapshot) {
    ActivityTrackerStore& tracker = makeStore();
    const std::vector<TrackedDownload> downloads{{home / "Downloads/a.zip", 10, now, now, 1, 2}};
    tracker.recordScan(scanOf(home.path(), 1'000), {downloads, DownloadInventory::takeListingSequence()}, now);
    EXPECT_TRUE(tracker.state().snapshots.empty());
    EXPECT_EQ(tracker.state().downloads, downloads);
    EXPECT_EQ(tracker.state().lastDailyCheckAt, now);
    const std::optional<ActivityArchive> saved = savedArchive();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->downloads, downloads);
}

TEST_F(ActivityTrackerStoreTest, RecordsMovesAndToolCleanupsAndIgnoresEmptyOnes) {
    ActivityTrackerStore& tracker = makeStore();
    tracker.recordTrash("Duplicate files", 100, 0);
    tracker.recordTrash("Duplicate files", 100, -3);
    tracker.recordToolCleanup("Package caches", 0);
    EXPECT_EQ(tracker.state(), ActivityTrackerState{});
    EXPECT_FALSE(savedArchive()) << "nothing written";
    EXPECT_TRUE(digestTotals.empty());

    QSignalSpy changes(&tracker, &ActivityTrackerStore::stateChanged);
    tracker.recordTrash("Generated folders", 700, 3);
    tracker.recordTrash("Developer folders", -5, 2);
    tracker.recordToolCleanup("Package caches", 2);
    EXPECT_EQ(changes.count(), 3) << "one announcement per record";

    const ActivityTrackerState& state = tracker.state();
    EXPECT_EQ(state.totalMovedToTrashBytes, 700) << "negative bytes count as 0";
    EXPECT_EQ(state.totalMovedToTrashItems, 5);
    EXPECT_EQ(state.totalToolCleanups, 2);
    EXPECT_EQ(digestTotals, (std::vector<int64_t>{700, 700})) << "told after each move, not after a tool cleanup";
    ASSERT_EQ(state.activities.size(), 3u);
    EXPECT_EQ(state.activities[0].kind, CleanupActivity::Kind::toolCleanup);
    EXPECT_EQ(state.activities[0].bytes, 0);
    EXPECT_EQ(state.activities[0].count, 2);
    EXPECT_EQ(state.activities[1].title, "Developer folders");
    EXPECT_EQ(state.activities[1].bytes, 0);
    EXPECT_EQ(state.activities[1].count, 2);
    EXPECT_EQ(state.activities[1].date, now);
    EXPECT_NE(state.activities[1].id, state.activities[2].id);
    EXPECT_FALSE(state.activities[2].id.isNull());
}

TEST_F(ActivityTrackerStoreTest, TotalsStopAtTheLargestValueInsteadOfWrapping) {
    ActivityArchive archive;
    archive.totalMovedToTrashBytes = kLargest - 1'000;
    archive.totalMovedToTrashItems = kLargest - 1;
    archive.totalToolCleanups = kLargest - 1;
    writeArchive(archive);
    ActivityTrackerStore& tracker = makeStore();

    tracker.recordTrash("AI storage", 2'000, 5);
    tracker.recordToolCleanup("Package caches", 5);
    EXPECT_EQ(tracker.state().totalMovedToTrashBytes, kLargest);
    EXPECT_EQ(tracker.state().totalMovedToTrashItems, kLargest);
    EXPECT_EQ(tracker.state().totalToolCleanups, kLargest);
    tracker.recordTrash("AI storage", kLargest, kLargest);
    EXPECT_EQ(tracker.state().totalMovedToTrashBytes, kLargest);
    EXPECT_EQ(tracker.state().totalMovedToTrashItems, kLargest);
    EXPECT_EQ(digestTotals.back(), kLargest);
}

TEST_F(ActivityTrackerStoreTest, IsDueOnceADayHasPassedWhileSwitchedOnAndIdle) {
    ActivityTrackerStore& tracker = makeStore();
    EXPECT_FALSE(tracker.isDailyCheckDue()) << "switched off";
    tracker.setDailyEnabled(true);
    EXPECT_TRUE(tracker.isDailyCheckDue()) << "never checked";
    tracker.setChecking(true);
    EXPECT_FALSE(tracker.isDailyCheckDue()) << "a check runs";
    tracker.setChecking(false);

    const Timestamp checked = referenceNow();
    tracker.recordScan(scanOf("/", 1), {}, checked);
    const std::pair<std::chrono::seconds, bool> cases[] = {
        {0s, false}, {86'399s, false}, {86'400s, true}, {200'000s, true},
        {-1s, true},  // a last check in the future: the clock was set ahead then
    };
    for (const auto& [elapsed, due] : cases) {
        now = checked + elapsed;
        EXPECT_EQ(tracker.isDailyCheckDue(), due) << elapsed.count();
    }
}

TEST_F(ActivityTrackerStoreTest, TellsTheLatestChangeInFreeSpace) {
    ActivityTrackerStore& tracker = makeStore();
    EXPECT_EQ(tracker.latestChangeInFreeSpace(), std::nullopt);
    tracker.recordScan(scanOf("/", 5'000), {}, referenceNow());
    EXPECT_EQ(tracker.latestChangeInFreeSpace(), std::nullopt);
    tracker.recordScan(scanOf("/", 3'500), {}, referenceNow() + std::chrono::days(1));
    EXPECT_EQ(tracker.latestChangeInFreeSpace(), -1'500);

    ActivityArchive archive;
    archive.snapshots = {{referenceNow(), kLargest, 0, 0}, {referenceNow() - 24h, -10, 0, 0}};
    writeArchive(archive);
    EXPECT_EQ(makeStore().latestChangeInFreeSpace(), kLargest) << "an edited archive does not wrap";
}

TEST_F(ActivityTrackerStoreTest, DropsADownloadsListOlderThanTheOneHeld) {
    ActivityTrackerStore& tracker = makeStore();
    const std::vector<TrackedDownload> older{{home / "Downloads/old.zip", 1, now, now, 1, 1}};
    const std::vector<TrackedDownload> newer{{home / "Downloads/new.zip", 1, now, now, 1, 2}};
    const uint64_t olderSequence = DownloadInventory::takeListingSequence();
    const uint64_t newerSequence = DownloadInventory::takeListingSequence();

    tracker.replaceDownloads({newer, newerSequence});
    tracker.replaceDownloads({older, olderSequence});
    EXPECT_EQ(tracker.state().downloads, newer);
    tracker.recordScan(scanOf("/", 1), {older, olderSequence}, now);
    EXPECT_EQ(tracker.state().downloads, newer) << "the scan itself is still recorded";
    EXPECT_EQ(tracker.state().snapshots.size(), 1u);

    tracker.replaceDownloads({{}, DownloadInventory::takeListingSequence()});
    EXPECT_TRUE(tracker.state().downloads.empty()) << "an empty list, as of an unlistable folder, replaces it";
}

TEST_F(ActivityTrackerStoreTest, MovesADownloadToTheTrashAndRecordsIt) {
    const TrackedDownload download = listedDownload("setup.run");
    const TrackedDownload other = listedDownload("notes.txt");
    ActivityTrackerStore& tracker = makeStore();
    // Listed before the move starts: arriving after it, it must not bring the file back.
    const CollectedDownloads lateList = DownloadInventory::collectWithSequence(nowTimestamp() + 1h, home.path());
    ASSERT_EQ(lateList.downloads.size(), 2u);
    tracker.replaceDownloads(lateList);

    trash->hold();
    tracker.moveDownloadToTrash(download);
    EXPECT_TRUE(tracker.state().isMovingDownload);
    tracker.moveDownloadToTrash(other);  // ignored while the first runs
    trash->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tracker.state().isMovingDownload; }, 10'000));

    const ActivityTrackerState& state = tracker.state();
    EXPECT_EQ(state.moveError, std::nullopt);
    EXPECT_EQ(state.downloads, std::vector<TrackedDownload>{other});
    ASSERT_EQ(state.activities.size(), 1u);
    EXPECT_EQ(state.activities[0].title, "setup.run");
    EXPECT_EQ(state.activities[0].kind, CleanupActivity::Kind::movedToTrash);
    EXPECT_EQ(state.activities[0].bytes, download.bytes);
    EXPECT_EQ(state.activities[0].count, 1);
    EXPECT_EQ(state.totalMovedToTrashBytes, download.bytes);
    EXPECT_EQ(state.totalMovedToTrashItems, 1);
    EXPECT_EQ(digestRefreshFlags, 1);
    EXPECT_EQ(digestTotals, std::vector<int64_t>{download.bytes});
    EXPECT_FALSE(tavrik::test::pathExists(download.path));
    EXPECT_TRUE(tavrik::test::pathExists(other.path)) << "the second call moved nothing";
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(invalidated, std::vector<std::vector<std::string>>{{download.path}});
    }
    const std::optional<ActivityArchive> saved = savedArchive();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->downloads, state.downloads) << "the removal is saved with the record";

    tracker.replaceDownloads(lateList);
    EXPECT_EQ(tracker.state().downloads, std::vector<TrackedDownload>{other}) << "a list begun before the move";
    tracker.replaceDownloads(DownloadInventory::collectWithSequence(nowTimestamp() + 1h, home.path()));
    EXPECT_EQ(tracker.state().downloads, std::vector<TrackedDownload>{other}) << "a list begun after it";
}

// The real Trash, its "files" folder a link to another folder of the same volume: the download
// that went there counts as moved, and the tracker records it.
TEST_F(ActivityTrackerStoreTest, RecordsADownloadMovedIntoATrashWhoseFilesFolderIsALink) {
    const TempDir& trashHome = tavrik::test::isolatedTrashHome();
    trashHome.mkdirs("data/Trash/info");
    const std::string elsewhere = trashHome.mkdirs("data/trash-files-elsewhere");
    tavrik::test::LinkedTrashFiles link(trashHome / "data/Trash/files", elsewhere);
    ASSERT_TRUE(link.linked());
    const TrackedDownload download = listedDownload("linked.run");
    ActivityTrackerStore::Environment e = environment();
    e.trash = std::make_shared<GioTrash>();
    store = std::make_unique<ActivityTrackerStore>(e);

    store->moveDownloadToTrash(download);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->state().isMovingDownload; }, 10'000));

    EXPECT_EQ(store->state().moveError, std::nullopt);
    EXPECT_EQ(store->state().totalMovedToTrashItems, 1);
    EXPECT_EQ(store->state().totalMovedToTrashBytes, download.bytes);
    EXPECT_TRUE(tavrik::test::pathExists(elsewhere + "/linked.run"));
}

TEST_F(ActivityTrackerStoreTest, KeepsEverythingAndTellsWhyWhenADownloadMoveFails) {
    TrackedDownload download = listedDownload("setup.run");
    ActivityTrackerStore& tracker = makeStore();
    tracker.replaceDownloads({{download}, DownloadInventory::takeListingSequence()});
    const ActivityTrackerState before = tracker.state();
    ::rename(download.path.c_str(), (home / "Downloads/renamed.run").c_str());

    tracker.moveDownloadToTrash(download);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tracker.state().isMovingDownload; }, 10'000));
    ActivityTrackerState expected = before;
    expected.moveError = "This download changed. Refresh the list before moving it.";
    EXPECT_EQ(tracker.state(), expected);
    // What follows a move is told the path all the same, and flags the widget's map: something
    // happened at it.
    EXPECT_EQ(digestRefreshFlags, 1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(invalidated, std::vector<std::vector<std::string>>{{download.path}});

    tracker.clearMoveError();
    EXPECT_EQ(tracker.state().moveError, std::nullopt);
}

TEST_F(ActivityTrackerStoreTest, WritesNothingWithoutAnArchiveLocation) {
    archivePath.clear();
    ActivityTrackerStore& tracker = makeStore();
    tracker.recordTrash("AI storage", 10, 1);
    ActivityTrackerStore::finishPendingWrites();
    EXPECT_FALSE(tavrik::test::pathExists(temp / "data"));
    EXPECT_EQ(tracker.state().totalMovedToTrashBytes, 10);
}

}  // namespace
