// Saved maps and recent folders: the start-up restore, the recent list, the stale mark and the
// tokens that let the newest request win. Saved maps live in a real saved-scan store in a
// temporary folder; scans run against a stand-in scanner that only records the request.

#include <cstdio>

#include "DiskMapModelTestSupport.h"
#include "Platform/Paths.h"
#include "Platform/DisplayText.h"
#include "Persistence/ScanCache.h"

using namespace tavrik::test;

namespace {

class SavedMapsTest : public DiskMapModelTest {
protected:
    SavedMapsTest() {
        environment = ScanCache::Environment{[this] { return temp / "support"; },
                                             [] { return fixedNow() + std::chrono::hours(1); }, &settings};
        stores.load = [this](const std::string& folder) { return ScanCache::load(folder, environment); };
        stores.needsRefresh = [this](const ScanSnapshot& snapshot, const std::string& folder) {
            return ScanCache::needsRefresh(snapshot, folder, environment);
        };
        scanStandIn = [](const std::string& path, const ScanCancellation&,
                         const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            return JobOutcome(scannedAs(snapshotOf(path, 100), std::nullopt));
        };
        settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, true);
    }

    // Saves a map of `folder` whose root is 8192 bytes.
    void saveMap(const std::string& folder) {
        ScanCache::save(snapshotOf(folder), folder, environment);
        ScanCache::finishPendingWrites();
        ASSERT_TRUE(ScanCache::load(folder, environment));
    }

    DiskMapModel& startWithLastScan(const std::string& path) {
        settings.setValue(DiskMapModel::kLastScanPathKey, QString::fromStdString(path));
        return makeModel();
    }

    static std::string rootPath(const DiskMapModel& m) {
        return m.map().snapshot && m.map().snapshot->root ? m.map().snapshot->root->path : std::string();
    }

    ScanCache::Environment environment;
};

TEST_F(SavedMapsTest, StartUpShowsTheSavedMapOfTheLastFolderWithoutScanning) {
    const std::string folder = temp.mkdirs("Photos");
    saveMap(folder);
    settings.setValue(DiskMapModel::kRecentFoldersKey, QStringList{"/older"});

    DiskMapModel& m = startWithLastScan(folder);
    ChangeRecord<bool> shown(m, &DiskMapModel::mapChanged, [&] { return m.map().isShowingCachedScan; });
    EXPECT_TRUE(m.scanActivity().isRestoringScan);
    EXPECT_EQ(m.map().selectedURL, folder);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    settle();

    EXPECT_TRUE(scanned().empty());
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_EQ(rootPath(m), folder);
    EXPECT_EQ(m.map().snapshotCategoryBytes, m.map().snapshot->root->categoryTotals());
    EXPECT_EQ(m.map().scanGeneration, 1);
    EXPECT_EQ(m.map().mapRevision, 1u);
    EXPECT_EQ(m.scanActivity().scanProgress, (DiskMapModel::ScanProgressState{std::nullopt, 3, 4}));
    EXPECT_EQ(m.environment().recentFolders, (std::vector<std::string>{folder, "/older"}));
    EXPECT_EQ(settings.value(DiskMapModel::kLastScanPathKey).toString().toStdString(), folder);
    EXPECT_EQ(m.map().mappedSessionGeneration, std::nullopt);
    EXPECT_EQ(m.notices().locationNotice, std::nullopt);
    ASSERT_TRUE(storedDigest());
    EXPECT_EQ(storedDigest()->isSavedMap, true);
    EXPECT_NE(storedDigest()->needsRefresh, true);

    const std::optional<std::string> report = m.summaryText();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find(DiskMapModel::kSavedMapReportStatus), std::string::npos);
}

// A folder whose name is not UTF-8 is remembered byte for byte, so the next launch finds its
// saved map instead of a folder of replacement characters.
TEST_F(SavedMapsTest, AFolderNamedInOtherBytesIsRestoredByTheNextLaunch) {
    const std::string folder = temp.mkdirs("Fotos \xe9t\xe9 \xff");
    const std::string other = temp.mkdirs("Plain");
    saveMap(folder);
    settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, false);
    {
        DiskMapModel& first = makeModel();
        requestScan(first, other);
        requestScan(first, folder);
        ASSERT_TRUE(eventually([&] { return !first.scanActivity().isScanning; }));
        model.reset();
        settle();
    }
    settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, true);
    {
        std::lock_guard lock(scanMutex);
        scannedFolders.clear();
    }

    DiskMapModel& next = makeModel();
    EXPECT_EQ(next.environment().recentFolders, (std::vector<std::string>{folder, other}));
    EXPECT_EQ(next.map().selectedURL, folder);
    ASSERT_TRUE(eventually([&] { return next.map().isShowingCachedScan; }));
    EXPECT_EQ(rootPath(next), folder);
    EXPECT_TRUE(scanned().empty());
}

TEST_F(SavedMapsTest, ASavedMapMarkedStaleAfterItWasMadeNeedsARefreshAtOnce) {
    const std::string folder = temp.mkdirs("Photos");
    saveMap(folder);
    ScanCache::markStale(folder, environment);

    DiskMapModel& m = startWithLastScan(folder);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    EXPECT_TRUE(m.map().mapNeedsRefresh);
    EXPECT_EQ(storedDigest()->needsRefresh, true);
    EXPECT_EQ(storedDigest()->isSavedMap, true);
    // Stale wins over saved in the report's status line.
    const std::optional<std::string> report = m.summaryText();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find(DiskMapModel::kStaleReportStatus), std::string::npos);
}

TEST_F(SavedMapsTest, TheSavedMapOfAReplacedFolderIsNotShownAndTheFolderIsScanned) {
    const std::string folder = temp.mkdirs("Photos");
    saveMap(folder);
    // The old folder stays around, so the new one cannot reuse its inode.
    ASSERT_EQ(std::rename(folder.c_str(), (folder + ".old").c_str()), 0);
    temp.mkdirs("Photos");

    DiskMapModel& m = startWithLastScan(folder);
    ASSERT_TRUE(eventually([&] {
        return !m.scanActivity().isRestoringScan && !m.scanActivity().isScanning && m.map().snapshot;
    }));
    EXPECT_FALSE(m.map().isShowingCachedScan);
    EXPECT_EQ(scanned(), std::vector<std::string>{folder});
    EXPECT_EQ(m.map().snapshot->root->bytes, 100) << "the scanned map, not the saved one";
}

TEST_F(SavedMapsTest, AMissingLastFolderFallsBackToTheStartupDiskWithANotice) {
    saveMap("/");
    const std::string file = temp.writeFile("notes.txt", "x");
    for (const std::string& missing : {temp / "gone", file}) {
        SCOPED_TRACE(missing);
        DiskMapModel& m = startWithLastScan(missing);
        EXPECT_EQ(m.map().selectedURL, missing) << "until the result arrives";
        ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
        EXPECT_EQ(m.map().selectedURL, "/");
        EXPECT_EQ(rootPath(m), "/");
        EXPECT_EQ(m.notices().locationNotice,
                  QString::fromUtf8("Your last scan folder isn\u2019t available: ") +
                      DisplayText::name(missing) + ". Showing the startup disk instead.");
        EXPECT_TRUE(m.environment().recentFolders.empty()) << "the startup disk is never listed";
        EXPECT_EQ(settings.value(DiskMapModel::kLastScanPathKey).toString(), "/");
        EXPECT_TRUE(scanned().empty());
    }
}

TEST_F(SavedMapsTest, AVanishedRecentFolderLeavesANoticeAndChangesNothingElse) {
    const std::string folder = temp.mkdirs("Photos");
    const std::string gone = temp / "Gone";
    saveMap(folder);
    settings.setValue(DiskMapModel::kRecentFoldersKey, QStringList{QString::fromStdString(gone)});
    DiskMapModel& m = startWithLastScan(folder);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    const DiskMapModel::SnapshotPtr shown = m.map().snapshot;
    const std::vector<std::string> recent = m.environment().recentFolders;
    const int64_t generation = m.map().scanGeneration;

    ChangeRecord<std::optional<QString>> notices(m, &DiskMapModel::noticesChanged,
                                                 [&] { return m.notices().locationNotice; });
    m.scanRecent(gone);
    EXPECT_TRUE(m.scanActivity().isRestoringScan);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isRestoringScan; }));
    EXPECT_EQ(
        m.notices().locationNotice,
        QString::fromUtf8("This recent folder isn\u2019t available. Reconnect its disk, then try again: ") +
            DisplayText::name(gone));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(m.map().snapshot, shown);
    EXPECT_EQ(m.map().selectedURL, folder);
    EXPECT_EQ(m.map().scanGeneration, generation);
    EXPECT_EQ(m.environment().recentFolders, recent);
    EXPECT_TRUE(scanned().empty());
}

TEST_F(SavedMapsTest, OnlyTheNewestRecentChoiceIsOpened) {
    const std::string first = temp.mkdirs("A");
    const std::string second = temp.mkdirs("B");
    saveMap(first);
    saveMap(second);
    settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, false);
    DiskMapModel& m = makeModel();

    m.scanRecent(first);
    m.scanRecent(second);
    ASSERT_TRUE(eventually([&] { return m.map().isShowingCachedScan; }));
    settle();
    EXPECT_EQ(m.map().selectedURL, second);
    EXPECT_EQ(rootPath(m), second);
    EXPECT_EQ(m.environment().recentFolders, std::vector<std::string>{second});
    EXPECT_EQ(m.map().scanGeneration, 2) << "cleared for the recent folder, then shown";
}

TEST_F(SavedMapsTest, ARecentFolderWithoutASavedMapIsScannedAndStopsTheRunningScan) {
    const std::string running = temp.mkdirs("Running");
    const std::string recent = temp.mkdirs("Recent");
    settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, false);
    const auto gate = makeGate();
    std::atomic<const ScanCancellation*> first{nullptr};
    scanStandIn = [&, gate, running](const std::string& path, const ScanCancellation& cancellation,
                                     const DiskScanner::ProgressCallback&,
                                     const DiskScanner::PartialCallback&) {
        if (path == running) {
            first = &cancellation;
            gate->wait();
        }
        return JobOutcome(scannedAs(snapshotOf(path, 100), std::nullopt));
    };
    DiskMapModel& m = makeModel();
    requestScan(m, running);
    ASSERT_TRUE(eventually([&] { return first.load() != nullptr; }));

    m.scanRecent(recent);
    ASSERT_TRUE(eventually([&] { return rootPath(m) == recent && !m.scanActivity().isScanning; }));
    EXPECT_TRUE(first.load()->isCancelled());
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
    EXPECT_FALSE(m.map().isShowingCachedScan);
    EXPECT_EQ(scanned(), (std::vector<std::string>{running, recent}));
}

TEST_F(SavedMapsTest, AScanStartedWhileARestoreLoadsWins) {
    const std::string saved = temp.mkdirs("Saved");
    const std::string other = temp.mkdirs("Other");
    saveMap(saved);
    const auto gate = makeGate();
    stores.load = [this, gate](const std::string& folder) {
        gate->wait();
        return ScanCache::load(folder, environment);
    };
    DiskMapModel& m = startWithLastScan(saved);
    requestScan(m, other);
    ASSERT_TRUE(eventually([&] { return rootPath(m) == other && !m.scanActivity().isScanning; }));
    gate->open();
    settle();
    EXPECT_EQ(rootPath(m), other);
    EXPECT_FALSE(m.map().isShowingCachedScan);
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
    EXPECT_EQ(m.map().selectedURL, other);
}

// A scan request keeps the restore in flight until its folder is found fit to scan: a request
// refused (its folder gone) leaves the saved map to come, or, where the restore found none, the
// scan of the restored folder, also when the restore came back while the request was read.
TEST_F(SavedMapsTest, ARefusedScanRequestLeavesTheRestoreToCome) {
    const std::string saved = temp.mkdirs("Saved");
    const std::string unsaved = temp.mkdirs("Unsaved");
    const std::string gone = temp / "Gone";
    saveMap(saved);
    struct Case {
        const char* name;
        std::string lastFolder;
        bool restoreBackWhileRead;  // before the request's folder is read, else after it was refused
        std::vector<std::string> scans;
    };
    const Case cases[] = {
        {"a saved map", saved, false, {}},
        {"a saved map back while the request is read", saved, true, {}},
        {"no saved map: its folder is scanned", unsaved, false, {unsaved}},
        {"no saved map, back while the request is read", unsaved, true, {unsaved}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(scanMutex);
            scannedFolders.clear();
        }
        const auto loading = makeGate();
        stores.load = [this, loading](const std::string& folder) {
            loading->wait();
            return ScanCache::load(folder, environment);
        };
        const auto reading = holdReadsOf(gone);
        DiskMapModel& m = startWithLastScan(c.lastFolder);
        ASSERT_TRUE(eventually([&] { return loading->waiting() == 1; }));
        m.scan(gone);
        if (c.restoreBackWhileRead) {
            ASSERT_TRUE(loopTurnsWhileHeld(*reading));
            loading->open();
            // Every thread but the held read's returns, the restore's once it handed its result over.
            ASSERT_TRUE(eventually([&] { return jobs.finished() == jobsStarted.load() - 1; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(reading->waiting(), 1);
            reading->open();
            ASSERT_TRUE(scanRequestSettled(m));
        } else {
            reading->open();
            ASSERT_TRUE(scanRequestSettled(m));
            EXPECT_EQ(m.notices().scanError, text("This folder is no longer available: ") + DisplayText::name(gone));
            EXPECT_FALSE(m.map().snapshot);
            loading->open();
        }
        ASSERT_TRUE(eventually([&] { return rootPath(m) == c.lastFolder && !m.scanActivity().isScanning; }));
        settle();
        EXPECT_EQ(m.map().isShowingCachedScan, c.scans.empty());
        EXPECT_EQ(m.map().selectedURL, c.lastFolder);
        EXPECT_FALSE(m.scanActivity().isRestoringScan);
        EXPECT_EQ(scanned(), c.scans);
        endJobs();
    }
}

// A recent folder on a share that stopped answering (its reads held), chosen at start-up and then
// nine times from the recent list: one thread waits on it for all of them, and a local folder
// maps meanwhile. Once the share answers, nothing of those requests lands over the local map.
TEST_F(SavedMapsTest, NineChoicesOfARecentFolderThatDoesNotAnswerHoldOneThread) {
    const std::string share = temp.mkdirs("share");
    const std::string dead = temp.mkdirs("share/Dead");
    const std::string local = temp.mkdirs("Local");
    mountPointOf = placesBy({{"0:1", "/", "/", "ext4"}, {"0:2", "/", share, "cifs"}});
    const auto answering = makeGate();
    holdFolderReads([answering, share](const std::string& path) {
        if (Paths::isSameOrInside(path, share)) answering->wait();
    });
    DiskMapModel& m = startWithLastScan(dead);
    ASSERT_TRUE(eventually([&] { return answering->waiting() == 1; }));
    const int threads = jobsStarted.load();
    for (int click = 0; click < 9; ++click) {
        m.scanRecent(dead);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(m.scanActivity().isRestoringScan);
    EXPECT_EQ(jobsStarted.load(), threads) << "the choices wait behind the read under way";
    EXPECT_EQ(answering->waiting(), 1);

    requestScan(m, local);
    ASSERT_TRUE(eventually([&] { return rootPath(m) == local && !m.scanActivity().isScanning; }));
    answering->open();
    settle();
    EXPECT_EQ(rootPath(m), local);
    EXPECT_FALSE(m.map().isShowingCachedScan);
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
    EXPECT_EQ(scanned(), std::vector<std::string>{local});
}

}  // namespace
