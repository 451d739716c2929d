// The daily check of the startup disk and the refresh of the recent downloads, with the
// check's scan held at gates or standing in for a scanner that fails.

#include "DiskMap/DiskMapModelTestSupport.h"

#include <QSignalSpy>

namespace tavrik::test {
namespace {

using namespace std::chrono_literals;

// Runs the model's daily check of the startup disk against a tracker that keeps what it is handed:
// check records, download lists and changes of its checking flag. A test asks for a check through
// the freshness timer or directly, may hold the scan at a gate while something else happens, then
// opens the gate and settles before reading the results. Checks of refusal and of stopping come
// before the gate opens, because the flag must change during the call itself.
class DailyCheck : public DiskMapModelTest {
protected:
    // Daily scans from now on wait at the returned gate, then give a map of "/"; `cancelled`
    // tells afterwards whether the scan's token was set by the time the gate opened.
    std::shared_ptr<Gate> holdDailyScansAtGate() {
        std::shared_ptr<Gate> gate = makeGate();
        dailyScanStandIn = [this, gate](const std::string& path, const ScanCancellation& cancellation,
                                        const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            gate->wait();
            cancelled = cancellation.isCancelled();
            return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
        };
        return gate;
    }

    // Atomic because the scan sets it on its own thread while the test's thread goes on.
    std::atomic<bool> cancelled{false};
};

TEST_F(DailyCheck, TheTimerStartsADueCheckAndCheckNowSkipsTheDueTest) {
    DiskMapModel& m = makeModel();
    fireFreshnessTimer(m);
    settle();
    EXPECT_EQ(dailyScans, 0) << "not due";
    // No change at all was recorded, so the flag was not even raised and lowered again while the
    // timer found nothing due.
    EXPECT_TRUE(tracker.checkingChanges.empty());

    m.runDailyTrackingNow(true);
    EXPECT_TRUE(tracker.checking);
    settle();
    EXPECT_EQ(dailyScans, 1);
    EXPECT_FALSE(tracker.checking);
    ASSERT_EQ(tracker.records.size(), 1u);
    EXPECT_EQ(tracker.records[0].rootPath, "/");
    const std::vector<TrackedDownload> collected{TrackedDownload{.path = home + "/Downloads/a.zip", .bytes = 10}};
    EXPECT_EQ(tracker.records[0].downloads, collected);
    EXPECT_EQ(scanned(), std::vector<std::string>{}) << "never through the map's scanner";

    // Only the tracker's answer changes here: the same timer call that started nothing above now
    // brings the count of scans from 1 to 2.
    tracker.due = true;
    fireFreshnessTimer(m);
    settle();
    EXPECT_EQ(dailyScans, 2);
    EXPECT_EQ(tracker.records.size(), 2u);
}

// Each refusal is read right after the call, while the obstacle is still held. The count of daily
// scans after settling shows that a refused check is dropped, not kept for later.
TEST_F(DailyCheck, NeverStartsWhileAScanACleanupOrAnotherCheckRuns) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeModel();

    const std::shared_ptr<Gate> scanGate = holdScansAtGate();
    requestScan(m, folder);
    m.runDailyTrackingNow(true);
    EXPECT_EQ(dailyScans, 0) << "a scan runs";
    EXPECT_FALSE(tracker.checking);
    scanStandIn = nullptr;
    scanGate->open();
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));

    const std::shared_ptr<Gate> cleanupGate = startHeldCleanup(m, folder);
    // Taken before the cleanup's gate opens, so that the wait below can tell the scan that follows
    // the cleanup from the one that made the current map. Waiting only for both activities to be
    // idle could end between the cleanup and that scan.
    const int64_t generation = m.map().scanGeneration;
    m.runDailyTrackingNow(true);
    EXPECT_FALSE(tracker.checking) << "a cleanup runs";
    cleanupGate->open();
    // The cleanup scans the folder again when it ends.
    ASSERT_TRUE(eventually([&] {
        return !m.cleanup().isCleaning && m.map().scanGeneration > generation && !m.scanActivity().isScanning;
    }));
    settle();
    EXPECT_EQ(dailyScans, 0);

    const std::shared_ptr<Gate> checkGate = holdDailyScansAtGate();
    m.runDailyTrackingNow(true);
    // Waits until the first check is in its scan, so that the second request meets a running
    // check.
    ASSERT_TRUE(eventually([&] { return dailyScans == 1; }));
    m.runDailyTrackingNow(true);
    checkGate->open();
    settle();
    EXPECT_EQ(dailyScans, 1) << "the running check continues alone";
    EXPECT_EQ(tracker.records.size(), 1u);
}

// The two settings make the new model begin with a restore. The check is requested before anything
// settles, since the restore would be over afterwards and would no longer stand in the way.
TEST_F(DailyCheck, NeverStartsWhileASavedMapIsRestored) {
    const std::string folder = makeProjectTree();
    settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, true);
    settings.setValue(DiskMapModel::kLastScanPathKey, QString::fromStdString(folder));
    DiskMapModel& m = makeModel();
    ASSERT_TRUE(m.scanActivity().isRestoringScan);
    m.runDailyTrackingNow(true);
    EXPECT_FALSE(tracker.checking);
    settle();
    EXPECT_EQ(dailyScans, 0);
}

TEST_F(DailyCheck, AScanOrACleanupStopsItAndItsLateResultIsDropped) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeModel();
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && m.map().snapshot; }));

    struct Case {
        const char* name;
        std::function<void()> start;
    };
    // Filled by the second case and null during the first, which is why the loop tests it before
    // opening it.
    std::shared_ptr<Gate> cleanupGate;
    const Case cases[] = {
        {"a scan", [&] { requestScan(m, folder); }},
        {"a cleanup", [&] {
             cleanupGate = makeGate();
             holdAt(*trash, cleanupGate);
             m.cleanSelectedSafeItems();
             EXPECT_TRUE(m.cleanup().isCleaning);
         }},
    };
    for (const Case& c : cases) {
        tracker.checkingChanges.clear();
        const std::shared_ptr<Gate> gate = holdDailyScansAtGate();
        m.runDailyTrackingNow(true);
        c.start();
        // The flag is already lowered while the daily scan still waits at its gate: whatever stops
        // the check does not wait for its scan to return.
        EXPECT_EQ(tracker.checkingChanges, (std::vector<bool>{true, false})) << c.name;
        gate->open();
        if (cleanupGate) cleanupGate->open();
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && !m.cleanup().isCleaning; }));
        settle();
        EXPECT_TRUE(cancelled) << c.name;
        EXPECT_TRUE(tracker.records.empty()) << c.name;
        EXPECT_TRUE(tracker.replacedDownloads.empty()) << c.name;
    }
}

// The two results of a check are independent. A failed scan leaves nothing to record, yet the
// downloads are collected once and handed over on their own.
TEST_F(DailyCheck, WithoutAMapOfTheDiskItStillReplacesTheDownloadsButRecordsNoCheck) {
    DiskMapModel& m = makeModel();
    dailyScanStandIn = [](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                          const DiskScanner::PartialCallback&) {
        return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
    };
    m.runDailyTrackingNow(true);
    settle();
    EXPECT_TRUE(tracker.records.empty());
    EXPECT_EQ(tracker.replacedDownloads.size(), 1u);
    EXPECT_EQ(downloadsCollected, 1);
    EXPECT_FALSE(tracker.checking);
}

TEST_F(DailyCheck, RecordsTheTimeItCompletesNotTheTimeItStarted) {
    DiskMapModel& m = makeModel();
    const std::shared_ptr<Gate> gate = holdDailyScansAtGate();
    m.runDailyTrackingNow(true);
    // The clock moves while the scan is held. A time taken at the start would be fixedNow(), and
    // one taken at completion is five minutes later.
    clockOffset = 5min;
    gate->open();
    settle();
    ASSERT_EQ(tracker.records.size(), 1u);
    EXPECT_EQ(tracker.records[0].checkedAt, fixedNow() + 5min);
}

TEST_F(DailyCheck, LeavesTheMapOnScreenAndItsFreshnessAlone) {
    const std::string folder = makeProjectTree();
    DiskMapModel& m = makeModel();
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && m.map().snapshot; }));
    // Lets the work that follows the scan finish before the baselines are taken. A late save would
    // otherwise be counted against the check.
    settle();
    const DiskMapState::Map map = m.map();
    const DiskMapState::Selection selection = m.selection();
    const std::optional<WidgetDigest> digest = storedDigest();
    const size_t saves = stores.saves.size();
    QSignalSpy changes(&m, &DiskMapModel::stateChanged);

    m.runDailyTrackingNow(true);
    settle();
    ASSERT_EQ(tracker.records.size(), 1u);
    EXPECT_EQ(changes.count(), 0) << "no field of the model changed";
    EXPECT_EQ(m.map(), map);
    EXPECT_EQ(m.selection(), selection);
    EXPECT_EQ(storedDigest(), digest);
    EXPECT_EQ(stores.saves.size(), saves);

    // The check's scan leaves the session watcher on the mapped folder.
    m.refreshMapFreshness();
    settle();
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_EQ(scanned(), std::vector<std::string>{folder});
}

// The flag is raised by hand and no check exists in the model, so cancelling must clear it without
// relying on a check to stop.
TEST_F(DailyCheck, CancellingWithNoCheckRunningStillClearsTheTrackerFlag) {
    DiskMapModel& m = makeModel();
    tracker.checking = true;
    m.cancelDailyTracking();
    EXPECT_FALSE(tracker.checking);
}

// The two requests are not merged: each collects a list and hands it over. Neither counts as a
// check, so no record appears.
TEST_F(DailyCheck, RefreshingTheDownloadsHandsAFreshListToTheTracker) {
    DiskMapModel& m = makeModel();
    m.refreshRecentDownloads();
    m.refreshRecentDownloads();
    settle();
    EXPECT_EQ(downloadsCollected, 2);
    ASSERT_EQ(tracker.replacedDownloads.size(), 2u);
    EXPECT_EQ(tracker.replacedDownloads[0].size(), 1u);
    EXPECT_TRUE(tracker.records.empty());
}

}  // namespace
}  // namespace tavrik::test
