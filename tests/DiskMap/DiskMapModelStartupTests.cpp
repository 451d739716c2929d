// Creating the model: the interrupted-scan mark, the timer, the Full Disk Access check, the
// recent folders, and what is shown first ("--scan", the saved map, or nothing). Scans of the
// startup disk run against a stand-in scanner that only records the request.

#include "DiskMapModelTestSupport.h"
#include "Platform/DisplayText.h"

using namespace tavrik::test;

namespace {

class StartDiskMapModel : public DiskMapModelTest {
protected:
    StartDiskMapModel() {
        scanStandIn = [](const std::string& path, const ScanCancellation&,
                         const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
        };
    }

    // Scans from now on wait at the returned gate and then give nothing.
    std::shared_ptr<Gate> holdScans() {
        auto gate = makeGate();
        scanStandIn = [gate](const std::string&, const ScanCancellation&,
                             const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            gate->wait();
            return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
        };
        return gate;
    }
};

TEST_F(StartDiskMapModel, MarksAnInterruptedScanStoppedAndStartsTheTimerAndTheAccessCheck) {
    WidgetDigest interrupted = publishedDigest();
    interrupted.scanState = WidgetScanState::scanning;
    interrupted.scanStateChangedAt = fixedNow() - std::chrono::hours(30);
    RecordingWidgetCenter ignored;
    ASSERT_TRUE(WidgetDigestFile::write(interrupted, digestLocations(), ignored));
    fullDiskAccess = [] { return FullDiskAccessState::verified; };

    DiskMapModel& m = makeModel();
    EXPECT_EQ(m.environment().fullDiskAccess, FullDiskAccessState::unavailable);
    EXPECT_EQ(m.map().selectedURL, "/");
    EXPECT_EQ(m.map().scanGeneration, 0);
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_FALSE(m.scanActivity().isRestoringScan) << "first run: nothing is restored";

    ASSERT_TRUE(storedDigest());
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::stopped);

    const QTimer* timer = freshnessTimer(m);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 30'000);

    ChangeRecord<FullDiskAccessState> access(m, &DiskMapModel::environmentChanged,
                                             [&] { return m.environment().fullDiskAccess; });
    ASSERT_TRUE(eventually([&] { return m.environment().fullDiskAccess == FullDiskAccessState::verified; }));
    EXPECT_EQ(access.count(), 1);
}

TEST_F(StartDiskMapModel, TheTimerRenewsTheScanHeartbeatOnlyWhileScanning) {
    const auto gate = holdScans();
    DiskMapModel& m = makeModel();
    requestScan(m, temp.mkdirs("Projects"));
    ASSERT_EQ(storedDigest()->scanStateChangedAt, fixedNow());

    digestClockOffset = std::chrono::seconds(301);
    fireFreshnessTimer(m);
    EXPECT_EQ(storedDigest()->scanStateChangedAt, fixedNow() + std::chrono::seconds(301));

    m.cancelScan();
    const std::optional<WidgetDigest> stopped = storedDigest();
    digestClockOffset = std::chrono::seconds(1000);
    fireFreshnessTimer(m);
    EXPECT_EQ(storedDigest(), stopped);
}

// A check under way (the home folder on a mount that does not answer) is not joined by others:
// the newest request waits behind it, the ones before are dropped, and only the newest's answer
// is published.
TEST_F(StartDiskMapModel, OnlyTheLatestAccessCheckIsPublished) {
    const auto firstRelease = makeGate();
    std::atomic<int> calls{0};
    fullDiskAccess = [&] {
        const int call = ++calls;
        if (call == 1) return FullDiskAccessState::unavailable;  // the start-up's check
        if (call == 2) {
            firstRelease->wait();
            return FullDiskAccessState::verified;
        }
        return FullDiskAccessState::notVerified;
    };
    DiskMapModel& m = makeModel();
    settle();
    m.refreshFullDiskAccess();
    ASSERT_TRUE(eventually([&] { return calls.load() == 2; }));
    for (int request = 0; request < 3; ++request)
        m.refreshFullDiskAccess();
    ASSERT_TRUE(loopTurnsWhileHeld(*firstRelease));
    EXPECT_EQ(calls.load(), 2) << "the later checks wait for the one under way";
    firstRelease->open();
    settle();
    EXPECT_EQ(calls.load(), 3) << "the newest of them ran";
    EXPECT_EQ(m.environment().fullDiskAccess, FullDiskAccessState::notVerified);
}

TEST_F(StartDiskMapModel, LoadsTheRecentFolders) {
    settings.setValue(DiskMapModel::kRecentFoldersKey,
                      QStringList{"/", "relative", "/1", "/2", "/3", "/4", "/5", "/6"});
    DiskMapModel& m = makeModel();
    EXPECT_EQ(m.environment().recentFolders, (std::vector<std::string>{"/1", "/2", "/3", "/4", "/5"}));
}

TEST_F(StartDiskMapModel, ChoosesWhatToShowFirst) {
    const std::string folder = temp.mkdirs("work/Projects");
    const std::string file = temp.writeFile("work/notes.txt", "x");
    const std::string lastScan = temp.mkdirs("Last");

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool onboarded;
        std::optional<std::string> lastScanPath;
        std::optional<std::string> scanned;   // the folder scanned at start-up
        std::optional<std::string> restored;  // the folder whose saved map is asked for
        std::optional<QString> refusal;       // said in the notice, with nothing mapped
    };
    const std::vector<Case> cases = {
        {"--scan with a folder skips the restore",
         {"Tavrik", "--scan", folder},
         true,
         lastScan,
         folder,
         std::nullopt,
         std::nullopt},
        {"--scan before the first-run guide",
         {"Tavrik", "--scan", folder},
         false,
         std::nullopt,
         folder,
         std::nullopt,
         std::nullopt},
        {"--scan with a relative path",
         {"Tavrik", "--scan", "work/x/../Projects/."},
         false,
         std::nullopt,
         folder,
         std::nullopt,
         std::nullopt},
        // What is not a folder is refused, never taken for the startup disk; nothing else is
        // mapped instead.
        {"--scan with a file is refused",
         {"Tavrik", "--scan", file},
         true,
         lastScan,
         std::nullopt,
         std::nullopt,
         QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(file) + ": it is a file, not a folder."},
        {"--scan with a missing path is refused",
         {"Tavrik", "--scan", temp / "missing"},
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(temp / "missing") + ": nothing is there."},
        {"an address is refused",
         {"Tavrik", "smb://server/share"},
         true,
         lastScan,
         std::nullopt,
         std::nullopt,
         "Tavrik maps folders on this computer, not addresses like \u2068smb://server/share\u2069."},
        {"--scan the first of two",
         {"Tavrik", "--scan", folder, "--scan", file},
         false,
         std::nullopt,
         folder,
         std::nullopt,
         std::nullopt},
        {"--scan as the last argument restores",
         {"Tavrik", "--scan"},
         true,
         lastScan,
         std::nullopt,
         lastScan,
         std::nullopt},
        {"no last folder restores the startup disk", {"Tavrik"}, true, std::nullopt, std::nullopt, "/", std::nullopt},
        {"first run shows nothing", {"Tavrik"}, false, lastScan, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arguments = c.arguments;
        settings.remove(DiskMapModel::kLastScanPathKey);
        settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, c.onboarded);
        if (c.lastScanPath)
            settings.setValue(DiskMapModel::kLastScanPathKey, QString::fromStdString(*c.lastScanPath));
        {
            std::lock_guard lock(scanMutex);
            scannedFolders.clear();
        }

        DiskMapModel& m = makeModel();
        if (c.restored) {
            EXPECT_TRUE(m.scanActivity().isRestoringScan);
            EXPECT_EQ(m.map().selectedURL, *c.restored);
            EXPECT_EQ(m.map().scanGeneration, 0);
            // There is no saved map: the restore scans the folder instead.
            ASSERT_TRUE(eventually(
                [&] { return !m.scanActivity().isRestoringScan && !m.scanActivity().isScanning; }));
            EXPECT_EQ(scanned(), std::vector<std::string>{*c.restored});
        } else if (c.scanned) {
            // The folder is read off the main thread before the scan starts.
            ASSERT_TRUE(scanRequestSettled(m));
            EXPECT_EQ(m.map().scanGeneration, 1);
            EXPECT_EQ(m.map().selectedURL, *c.scanned);
            ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
            EXPECT_EQ(scanned(), std::vector<std::string>{*c.scanned});
        } else {
            // A path is read off the main thread before it is refused.
            ASSERT_TRUE(scanRequestSettled(m));
            EXPECT_EQ(m.map().scanGeneration, 0);
            EXPECT_EQ(m.map().selectedURL, "/");
            EXPECT_FALSE(m.scanActivity().isRestoringScan);
        }
        EXPECT_EQ(m.notices().scanError, c.refusal);
        // The command line as the model came to know it: refused exactly when it says why.
        EXPECT_EQ(m.commandLine().kind == CommandLineFolder::Kind::refused, c.refusal.has_value());
        EXPECT_EQ(m.commandLine().refusalText(), c.refusal.value_or(QString()));
        model.reset();
        settle();
        EXPECT_EQ(scanned().size(), c.scanned || c.restored ? 1u : 0u);
    }
}

// The teardown also cancels the daily check's job; no operation starts a daily check yet.
TEST_F(StartDiskMapModel, TeardownLeavesTheScanRunning) {
    const auto gate = makeGate();
    std::atomic<const ScanCancellation*> scan{nullptr};
    scanStandIn = [&](const std::string&, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
        scan = &cancellation;
        gate->wait();
        return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
    };
    DiskMapModel& m = makeModel();
    requestScan(m, temp.mkdirs("Projects"));
    ASSERT_TRUE(eventually([&] { return scan.load() != nullptr; }));

    model.reset();
    EXPECT_FALSE(scan.load()->isCancelled());
    // The scan's late result finds no model.
    gate->open();
    settle();
}

}  // namespace
