// The road of a scan through the model: start and refusals, previews, completion, stopping,
// superseding, failure, a folder replaced during the scan, and saving or marking stale.

#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>

#include <cstdio>
#include <filesystem>

#include "DiskMapModelTestSupport.h"
#include "Persistence/ScanCache.h"
#include "Persistence/ScanSessionCache.h"

using namespace tavrik::test;

namespace {

using ScanDiskMapModel = DiskMapModelTest;

// Everything checked right after scan() returns is set synchronously, before the event loop runs.
// The results of the background job reach the model only while eventually() runs events, so the
// two halves of this test see the start and the end of one scan.
TEST_F(ScanDiskMapModel, PublishesPreviewsWhileRunningAndTheMapWithRecommendationsAtTheEnd) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    settle();  // the start-up's Full Disk Access check
    ASSERT_EQ(activityBegins, 0);

    // The root is copied out inside the signal handler because scanPreview() shows just the latest
    // state. Reading it after the scan would yield the final null root and nothing of the partial
    // trees. The connection is made before scan() so that the first partial tree is caught too.
    std::vector<DiskNodePtr> previews;
    QObject::connect(&m, &DiskMapModel::scanPreviewChanged,
                     [&] { previews.push_back(m.scanPreview().root); });
    QSignalSpy generation(&m, &DiskMapModel::scanGenerationChanged);
    QSignalSpy scanning(&m, &DiskMapModel::isScanningChanged);
    QSignalSpy snapshots(&m, &DiskMapModel::snapshotChanged);

    m.scan(folder);
    EXPECT_EQ(m.scanGeneration(), 1);
    EXPECT_TRUE(m.isScanning());
    EXPECT_EQ(m.scanStartedAt(), fixedNow());
    EXPECT_EQ(m.selectedURL(), folder);
    EXPECT_EQ(activityBegins, 1);
    // storedDigest() flushes the digest store and reads the file back, so this checks what a
    // widget would find on disk while the scan is still running, not a value held in memory.
    std::optional<WidgetDigest> digest = storedDigest();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->scanState, WidgetScanState::scanning);
    EXPECT_EQ(digest->activeScanScopeName, "Projects");

    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.snapshot());
    EXPECT_EQ(m.snapshot()->root->path, folder);
    EXPECT_EQ(m.scanError(), std::nullopt);
    EXPECT_FALSE(m.wasScanStopped());
    EXPECT_FALSE(m.mapNeedsRefresh());
    EXPECT_FALSE(m.isShowingCachedScan());
    // The token is dropped when the run ends, as is the start time. A null token is how the later
    // failure tests also recognise a finished run.
    EXPECT_EQ(DiskMapModelTestAccess::cancellation(m), nullptr);
    EXPECT_EQ(m.scanStartedAt(), std::nullopt);

    // Previews first (the scanner's first partial tree is the empty root), then the empty
    // preview when the map is published; one map revision per partial tree and one for the map.
    ASSERT_GE(previews.size(), 2u);
    // The size assertion above has to stop the test when it fails, since front() and back() on an
    // empty vector are undefined.
    EXPECT_NE(previews.front(), nullptr);
    EXPECT_EQ(previews.back(), nullptr);
    // Null roots are left out of the count because clearing the preview raises no revision of its
    // own. With three partial trees, previews holds three nodes and one null, and the revision is
    // 3 + 1 = 4.
    const auto partials =
        std::count_if(previews.begin(), previews.end(), [](const auto& p) { return p != nullptr; });
    EXPECT_EQ(m.mapRevision(), static_cast<uint64_t>(partials) + 1);
    EXPECT_FALSE(m.scanPreview().volume.has_value());

    // The one recommendation comes from the .next folder that makeProjectTree() puts beside
    // package.json. It is safe, so it is selected without any action by the user, and it is the 1
    // in the digest's safeCount below.
    ASSERT_EQ(m.recommendations().size(), 1u);
    EXPECT_EQ(m.recommendations().front().id, "next");
    EXPECT_EQ(m.selectedIDs(), (std::set<std::string>{"next"}));
    EXPECT_EQ(m.snapshotCategoryBytes(), m.snapshot()->root->categoryTotals());
    // The folder name is cleared at the end while the counters take the snapshot's totals, so the
    // last progress report does not linger as if a folder were still being read.
    EXPECT_EQ(m.scanProgress(),
              (DiskMapModel::ScanProgressState{std::nullopt, m.snapshot()->visitedFolderCount,
                                               m.snapshot()->visitedFileCount}));

    // Each published field announced each change once.
    EXPECT_EQ(generation.count(), 1);
    // Two changes: to true at the start and back to false at the end. A higher count would mean
    // that the setter signals without a change or that the flag flickers during the run.
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(activityEnds, 1);

    // The same file is read again after the scan. The scan state written at the start has to be
    // absent now, otherwise the widget would go on showing a scan in progress.
    digest = storedDigest();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->scopeName, "Projects");
    EXPECT_EQ(digest->safeCount, 1);
    EXPECT_EQ(digest->isSavedMap, false);
    EXPECT_FALSE(digest->scanState.has_value());
    EXPECT_FALSE(digest->needsRefresh.has_value());

    EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{folder, folder}}));
    EXPECT_TRUE(stores.staleMarks.empty());
    // Activity records and the downloads list belong to scans of the startup disk. A scan of an
    // ordinary folder must leave both untouched; the test for "/" further down covers the other
    // side.
    EXPECT_TRUE(tracker.records.empty());
    EXPECT_EQ(downloadsCollected, 0);
    EXPECT_EQ(m.recentFolders(), (std::vector<std::string>{folder}));
    EXPECT_EQ(settings.value(DiskMapModel::kLastScanPathKey).toString(), QString::fromStdString(folder));
    EXPECT_EQ(settings.value(DiskMapModel::kRecentFoldersKey).toStringList(),
              QStringList{QString::fromStdString(folder)});
}

// Passing the earlier recommendations to scan() asks the model to carry a selection over to the
// new map. The ones found again stay selected, the others are dropped, and the user is told that
// something was dropped.
TEST_F(ScanDiskMapModel, ARescanKeepsThePreservedItemsThatStillMatch) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    settings.setValue(DiskMapModel::kRecentFoldersKey,
                      QStringList{"/a", QString::fromStdString(folder), "/b"});
    m.scan(folder);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    // The folder sits in the middle of the stored list and has to come out at its front after
    // being scanned.
    EXPECT_EQ(m.recentFolders().front(), folder);

    std::vector<Recommendation> preserved = m.recommendations();
    // This item points at a path outside the scanned tree, so the rescan cannot find it again. The
    // preserved list is then {next, npm}, the surviving selection is {next}, and the lost item is
    // what triggers the message.
    Recommendation phantom;
    phantom.id = "npm";
    phantom.kind = RecommendationKind::safe;
    phantom.paths = {"/nowhere/.npm"};
    preserved.push_back(phantom);

    m.scan(folder, preserved);
    EXPECT_EQ(m.scanGeneration(), 2);
    EXPECT_TRUE(m.selectedIDs().empty()) << "the old selection goes when the scan starts";
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    EXPECT_EQ(m.selectedIDs(), (std::set<std::string>{"next"}));
    EXPECT_EQ(m.scanError(), text("Some selected locations changed since the saved map. Review the updated "
                                  "recommendations before cleaning."));
    // The message about changed locations is a notice and not a failed scan: the second map is
    // saved like the first.
    EXPECT_EQ(stores.saves.size(), 2u);
}

// Refusals are tried against a running scan because that is where a wrong order of steps would
// show: a scan() that stopped the old run or raised the generation before checking its input would
// lose the first map.
TEST_F(ScanDiskMapModel, RefusalsChangeNothingButTheMessage) {
    const std::string folder = makeProjectTree("Projects");
    const std::string file = temp.writeFile("plain.txt", "x");
    DiskMapModel& m = makeModel();

    // A running scan (held at its first partial tree) must survive every refusal.
    const auto gate = makeGate();
    // Set on the job's thread and polled on the main thread, hence atomic. Waiting for it ensures
    // that the scanner has really been entered before the refusals begin.
    std::atomic<bool> started{false};
    scanStandIn = [&](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                      const DiskScanner::PartialCallback&) {
        started = true;
        gate->wait();
        return JobOutcome<DiskScanner::ScanOutcome>(DiskScanner::ScanOutcome{snapshotOf(path), std::nullopt});
    };
    m.scan(folder);
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    // The token is kept so that its identity can be compared later. An equal pointer shows that
    // the run is still the same one and was not stopped and started afresh.
    const DiskMapModel::Token running = DiskMapModelTestAccess::cancellation(m);

    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string folder;
        QString message;
        bool clearsNotice;
    };
    // The two busy cases leave the location notice alone, while the three bad paths clear it. The
    // missing path is given as "missing/../gone" and reported as "gone", which shows that the path
    // is standardized before it is checked. "Projects" is refused although a folder of that name
    // exists in the model's working directory, so a relative path is not resolved against it.
    const std::vector<Case> cases = {
        {"moving copies", [&] { DiskMapModelTestAccess::setMovingDuplicates(m, true); }, folder,
         text("Finish moving duplicate files to Trash before starting another scan."), false},
        {"cleaning", [&] { DiskMapModelTestAccess::setCleaning(m, true); }, folder,
         text("Finish the selected cleanup before starting another scan."), false},
        {"missing folder", [] {}, temp / "missing/../gone",
         text("This folder is no longer available: ") + QString::fromStdString(temp / "gone"), true},
        {"a file", [] {}, file, text("This folder is no longer available: ") + QString::fromStdString(file),
         true},
        {"a relative path", [] {}, "Projects", text("This folder is no longer available: Projects"), true},
    };
    for (const Case& c : cases) {
        c.setUp();
        // Set again for each case, because a case that clears the notice would leave nothing for
        // the next one to check.
        m.setLocationNotice(text("notice"));
        m.scan(c.folder);
        EXPECT_EQ(m.scanError(), c.message) << c.name;
        EXPECT_EQ(m.locationNotice(), c.clearsNotice ? std::nullopt : std::optional(text("notice")))
            << c.name;
        EXPECT_EQ(m.scanGeneration(), 1) << c.name;
        EXPECT_EQ(m.selectedURL(), folder) << c.name;
        EXPECT_TRUE(m.isScanning()) << c.name;
        EXPECT_EQ(DiskMapModelTestAccess::cancellation(m), running) << c.name;
        // Both busy flags are reset after each case, whichever was set. Otherwise the busy message
        // would hide the path checks of the cases that follow.
        DiskMapModelTestAccess::setMovingDuplicates(m, false);
        DiskMapModelTestAccess::setCleaning(m, false);
    }
    // The held run is let go at the end to show that it can still finish and publish its map after
    // five refusals.
    gate->open();
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.snapshot());
    EXPECT_EQ(m.snapshot()->root->path, folder);
}

// A stand-in scanner that reports once, waits at its gate, then reports again and finishes.
struct HeldScan {
    // Shared with the test, which opens it when the late reports are wanted. The tests compare
    // early and late by pointer, so a preview is recognised as this very node and not as one that
    // looks alike.
    std::shared_ptr<Gate> gate;
    std::atomic<bool> reported{false};
    DiskNodePtr early = nodeAt("early", 1);
    DiskNodePtr late = nodeAt("late", 2);

    JobOutcome<DiskScanner::ScanOutcome> operator()(const std::string& path, const ScanCancellation&,
                                                    const DiskScanner::ProgressCallback& progress,
                                                    const DiskScanner::PartialCallback& partial) {
        progress("early", 1, 2);
        partial(early, VolumeSpace{5, 10}, {});
        reported = true;
        // The result of wait() is ignored: if nobody opens the gate within ten seconds, the scan
        // goes on with its late reports.
        gate->wait();
        progress("late", 3, 4);
        partial(late, VolumeSpace{6, 10}, {});
        return DiskScanner::ScanOutcome{snapshotOf(path), std::nullopt};
    }
};

// Stopping a scan differs from losing it: the partial tree and the counters stay visible, but no
// snapshot is published and nothing is saved.
TEST_F(ScanDiskMapModel, CancelKeepsThePreviewMarksTheDigestStoppedAndDropsLateReports) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    auto held = std::make_shared<HeldScan>();
    held->gate = makeGate();
    // HeldScan holds an atomic and so cannot be copied into a std::function. The lambda holds a
    // shared pointer instead, which also keeps the object alive for a job that is still inside it.
    scanStandIn = [held](auto&&... args) { return (*held)(args...); };

    m.scan(folder);
    // Progress and preview are separate reports. Both have to have arrived before the stop, since
    // the checks below expect the early node and the early counts together.
    ASSERT_TRUE(
        eventually([&] { return m.scanPreview().root == held->early && m.scanProgress().files == 2; }));
    const uint64_t revision = m.mapRevision();

    m.cancelScan();
    EXPECT_FALSE(m.isScanning());
    EXPECT_TRUE(m.wasScanStopped());
    EXPECT_EQ(m.scanStartedAt(), std::nullopt);
    EXPECT_EQ(m.scanPreview().root, held->early);
    // The counts 1 and 2 are those of the early report. The folder name goes, because no folder is
    // being read any more.
    EXPECT_EQ(m.scanProgress(), (DiskMapModel::ScanProgressState{std::nullopt, 1, 2}));
    EXPECT_EQ(m.snapshot(), nullptr);
    EXPECT_EQ(activityEnds, 1);
    ASSERT_TRUE(storedDigest());
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::stopped);

    // A second stop, and the late reports of the stopped run, change nothing.
    ASSERT_TRUE(eventually([&] { return m.fullDiskAccess() == FullDiskAccessState::notVerified; }));
    // The spy is created after the start-up access check has delivered its answer, so the zero
    // below speaks only of the second stop and the late reports.
    QSignalSpy changes(&m, &DiskMapModel::stateChanged);
    m.cancelScan();
    held->gate->open();
    // settle() joins the job and then runs the events it queued. Without it the zero count could
    // merely mean that the late reports had not arrived yet.
    settle();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(m.scanPreview().root, held->early);
    EXPECT_EQ(m.mapRevision(), revision);
    EXPECT_EQ(m.snapshot(), nullptr);
    EXPECT_TRUE(stores.saves.empty());
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::stopped);
}

// The first scan is held open while the second runs to its end, so the first one's reports arrive
// when a finished map is already in place. This is the order in which a stale report could do the
// most damage.
TEST_F(ScanDiskMapModel, ANewerScanStopsTheRunningOneAndIgnoresItsLateReports) {
    const std::string first = makeProjectTree("First");
    const std::string second = makeProjectTree("Second");
    DiskMapModel& m = makeModel();
    auto held = std::make_shared<HeldScan>();
    held->gate = makeGate();
    scanStandIn = [&, held](const std::string& path, const ScanCancellation& cancellation,
                            const DiskScanner::ProgressCallback& progress,
                            const DiskScanner::PartialCallback& partial) {
        if (path == first) return (*held)(path, cancellation, progress, partial);
        return realScan(path, cancellation, progress, partial);
    };

    m.scan(first);
    ASSERT_TRUE(eventually([&] { return m.scanPreview().root == held->early; }));
    QSignalSpy stopped(&m, &DiskMapModel::wasScanStoppedChanged);
    m.scan(second);
    EXPECT_EQ(stopped.count(), 2) << "stopped by the new scan, then reset by it";
    EXPECT_FALSE(m.wasScanStopped());
    EXPECT_EQ(m.scanGeneration(), 2);
    // Unlike a plain stop, a new scan clears the old preview at once, so the first folder's
    // partial tree is not shown under the second folder's name.
    EXPECT_EQ(m.scanPreview().root, nullptr);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));

    held->gate->open();
    settle();
    ASSERT_TRUE(m.snapshot());
    EXPECT_EQ(m.snapshot()->root->path, second);
    EXPECT_EQ(m.scanPreview().root, nullptr);
    EXPECT_NE(m.scanProgress().folder, std::optional<std::string>("late"));
    EXPECT_EQ(stores.saves.size(), 1u);
    EXPECT_EQ(storedDigest()->scopeName, "Second");
    // The newest folder comes first. The superseded one is listed too, although it never produced
    // a map, so a folder enters the list without its scan having to complete.
    EXPECT_EQ(m.recentFolders(), (std::vector<std::string>{second, first}));
    // Stopping the first run ends its activity and the second run begins its own, so the pairs
    // stay balanced across a takeover.
    EXPECT_EQ(activityBegins, 2);
    EXPECT_EQ(activityEnds, 2);
}

TEST_F(ScanDiskMapModel, ScannerWithoutResultIsAFailure) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    scanStandIn = [](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                     const DiskScanner::PartialCallback& partial) {
        // A partial tree is sent before the failure so that there is a preview to discard. The
        // check for a null root would otherwise prove little.
        partial(nodeAt("p"), VolumeSpace{}, {});
        return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
    };
    m.scan(folder);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    // The user sees a fixed message; the scanner's own word "unreadable" is not passed on.
    EXPECT_EQ(
        m.scanError(),
        text("The scan couldn\u2019t finish. This folder may have moved or become unreadable. Scan again."));
    EXPECT_EQ(m.snapshot(), nullptr);
    EXPECT_EQ(m.scanPreview().root, nullptr);
    EXPECT_FALSE(m.wasScanStopped());
    EXPECT_EQ(DiskMapModelTestAccess::cancellation(m), nullptr);
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::attention);
    EXPECT_TRUE(stores.saves.empty());
    EXPECT_EQ(activityEnds, 1);
}

// In both cases a directory still exists at the scanned path afterwards, so a test for existence
// would not notice the swap. The map must be refused because the path now leads to a different
// folder.
TEST_F(ScanDiskMapModel, AFolderReplacedDuringTheScanIsNotShown) {
    struct Case {
        const char* name;
        bool throughLink;
    };
    for (const Case& c : {Case{"folder replaced at its path", false}, Case{"link re-pointed", true}}) {
        SCOPED_TRACE(c.name);
        // Each pass uses its own folder names, since both work in the same temporary folder and
        // the first leaves a renamed tree behind.
        const std::string name = c.throughLink ? "Linked" : "Replaced";
        const std::string target = makeProjectTree(name + "-a");
        const std::string other = makeProjectTree(name + "-b");
        const std::string folder = c.throughLink ? temp.symlink(target, name) : target;
        DiskMapModel& m = makeModel();
        stores = {};
        scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                          const DiskScanner::ProgressCallback& progress,
                          const DiskScanner::PartialCallback& partial) {
            // The swap comes after the real scan has returned and before its outcome reaches the
            // model. The outcome itself is therefore a success, and the refusal has to come from
            // the model's check of the folder at the end.
            auto outcome = realScan(path, cancellation, progress, partial);
            if (c.throughLink) {
                std::filesystem::remove(folder);
                std::filesystem::create_directory_symlink(other, folder);
            } else {
                std::filesystem::rename(folder, folder + "-old");
                std::filesystem::create_directory(folder);
            }
            return outcome;
        };
        m.scan(folder);
        ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
        EXPECT_EQ(m.scanError(),
                  text("This folder changed during the scan. Choose it again for a fresh map."));
        EXPECT_EQ(m.snapshot(), nullptr);
        EXPECT_TRUE(m.recommendations().empty());
        EXPECT_EQ(m.scanPreview().root, nullptr);
        EXPECT_EQ(DiskMapModelTestAccess::cancellation(m), nullptr);
        EXPECT_EQ(storedDigest()->scanState, WidgetScanState::attention);
        EXPECT_TRUE(stores.saves.empty());
        // No stale mark either: a refused result touches neither the saved map nor its state.
        EXPECT_TRUE(stores.staleMarks.empty());
        settle();
    }
}

TEST_F(ScanDiskMapModel, AScanThroughALinkAsksTheSessionCacheWithThePathTheScannerPrepared) {
    const std::string target = makeProjectTree("Real");
    temp.mkdirs("links");
    const std::string link = temp.symlink(target, "links/Shortcut");
    // Scanned as ".../links/./Shortcut": the model standardizes before anything else.
    const std::string requested = temp / "links/./Shortcut";

    struct Case {
        const char* name;
        std::optional<uint64_t> flushed;  // answered for the prepared path
        bool changed;
    };
    for (const Case& c : {Case{"unchanged", 7, false}, Case{"files changed", 8, true},
                          Case{"watcher gone", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        stores = {};
        std::string prepared;
        scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                          const DiskScanner::ProgressCallback& progress,
                          const DiskScanner::PartialCallback& partial) {
            prepared = DiskScanner::sessionPath(path);
            auto outcome = realScan(path, cancellation, progress, partial);
            // The real scan's generation is overwritten so that the outcome of the comparison
            // depends on the table alone and not on a live watcher.
            if (outcome) outcome->sessionGeneration = 7;
            return outcome;
        };
        // Any other path is answered with 7, "unchanged". A model that asked with the resolved
        // target or the unstandardized path would then report a fresh map, and the two changed
        // cases would fail.
        flushedGeneration = [&](const std::string& path) -> std::optional<uint64_t> {
            return path == prepared ? c.flushed : std::optional<uint64_t>(7);
        };
        DiskMapModel& m = makeModel();
        m.scan(requested);
        ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
        ASSERT_TRUE(m.snapshot());

        EXPECT_EQ(prepared, link);
        EXPECT_EQ(m.selectedURL(), link);
        EXPECT_EQ(m.recentFolders().front(), link);
        EXPECT_EQ(m.snapshot()->root->path, link);
        EXPECT_EQ(m.mapNeedsRefresh(), c.changed);
        // The model keeps the flushed answer rather than the scan's 7. In the second case it holds
        // 8, and in the third it holds nothing.
        EXPECT_EQ(DiskMapModelTestAccess::mappedSessionGeneration(m), c.flushed);
        if (c.changed) {
            // A map known to be out of date is not saved as a new one. The stored map is marked
            // stale instead, under the link's path and not under its target's.
            EXPECT_TRUE(stores.saves.empty());
            EXPECT_EQ(stores.staleMarks, std::vector<std::string>{link});
            EXPECT_EQ(storedDigest()->needsRefresh, true);
        } else {
            EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{link, link}}));
            EXPECT_TRUE(stores.staleMarks.empty());
            EXPECT_FALSE(storedDigest()->needsRefresh.has_value());
        }
        // The model goes first, then its jobs are joined, because both hooks refer to variables
        // that end with this pass.
        model.reset();
        settle();
    }
}

// The same agreement on paths as above, but with the real session cache on both sides: no hook for
// the flushed generation is set, so the fixture asks its own cache.
TEST_F(ScanDiskMapModel, TheSessionWatcherKeepsALinkedScanAndFlagsFilesChangedDuringOne) {
    const std::string target = makeProjectTree("Watched");
    const std::string link = temp.symlink(target, "Shortcut");
    // A trial run with the same path the scanner will use. Watches are a limited system resource,
    // and without one the expectations below could not hold, so the test is skipped rather than
    // failed.
    if (!sessionCache.prepare(DiskScanner::sessionPath(link), 0).ticket) {
        GTEST_SKIP() << "no scan session watcher could be made (inotify watches used up)";
    }
    DiskMapModel& m = makeModel();
    m.scan(link);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.snapshot());
    EXPECT_FALSE(m.mapNeedsRefresh());
    EXPECT_TRUE(DiskMapModelTestAccess::mappedSessionGeneration(m).has_value());
    EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{link, link}}));

    // A file written inside the linked folder while it is scanned.
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback& progress,
                      const DiskScanner::PartialCallback& partial) {
        auto outcome = realScan(path, cancellation, progress, partial);
        // Written after the walk is over but before the outcome is handed back, so the file is
        // missing from the map. Only the watcher's flushed generation can reveal the change.
        temp.writeFile("Watched/docs/new.txt", 100);
        return outcome;
    };
    m.scan(link);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
    ASSERT_TRUE(m.snapshot());
    EXPECT_TRUE(m.mapNeedsRefresh());
    // Still the one save of the first scan; the second scan added a stale mark instead.
    EXPECT_EQ(stores.saves.size(), 1u);
    EXPECT_EQ(stores.staleMarks, std::vector<std::string>{link});
}

TEST_F(ScanDiskMapModel, TheStartupDiskIsRecordedWithItsDownloadsUnlessFilesChanged) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        stores = {};
        tracker.records.clear();
        downloadsCollected = 0;
        scanStandIn = [&](const std::string& path, const ScanCancellation&,
                          const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            return JobOutcome(DiskScanner::ScanOutcome{snapshotOf(path), uint64_t{3}});
        };
        flushedGeneration = [&](const std::string&) { return std::optional<uint64_t>(changed ? 4 : 3); };
        DiskMapModel& m = makeModel();
        m.scan("/");
        ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
        ASSERT_TRUE(m.snapshot());
        // The downloads are gathered in both passes, but they reach the tracker only when the map
        // is still fresh.
        EXPECT_EQ(downloadsCollected, 1);
        // The startup disk is not entered among the recent folders, although its map is saved
        // under "/" like any other.
        EXPECT_TRUE(m.recentFolders().empty());
        EXPECT_EQ(storedDigest()->scopeName, "Startup disk");
        if (changed) {
            EXPECT_TRUE(tracker.records.empty());
            EXPECT_TRUE(stores.saves.empty());
            EXPECT_EQ(stores.staleMarks, std::vector<std::string>{"/"});
        } else {
            ASSERT_EQ(tracker.records.size(), 1u);
            EXPECT_EQ(tracker.records[0].rootPath, "/");
            ASSERT_EQ(tracker.records[0].downloads.size(), 1u);
            EXPECT_EQ(tracker.records[0].checkedAt, fixedNow());
            EXPECT_EQ(stores.saves.size(), 1u);
        }
        model.reset();
        settle();
    }
}

TEST_F(ScanDiskMapModel, TheApplicationStoresSaveTheFinishedMap) {
    const std::string folder = makeProjectTree("Projects");
    // Kept so that it can be put back. A null value means that the variable was not set at all,
    // which is restored by unsetting it and not by setting it to an empty string.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(temp / "data"));
    DiskMapModelServices s = services();
    s.mapStores = MapStores::standard();
    model = std::make_unique<DiskMapModel>(s);
    model->scan(folder);
    // The result is stored instead of asserted here, because a failed assertion would return from
    // the test before the environment is restored.
    const bool finished = eventually([&] { return !model->isScanning(); });
    // Writes have to be finished before the load, and both have to happen while the variable still
    // points into the temporary folder.
    ScanCache::finishPendingWrites();
    const std::optional<ScanSnapshot> saved = ScanCache::load(folder);
    if (dataHome.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", dataHome);
    }
    ASSERT_TRUE(finished);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(model->snapshot());
    EXPECT_EQ(saved->finishedAt, model->snapshot()->finishedAt);
    EXPECT_EQ(saved->root->bytes, model->snapshot()->root->bytes);
}

// The leftovers of earlier work are planted by hand and checked right after scan() returns, so
// they must be gone at the start of the scan and not merely once it ends.
TEST_F(ScanDiskMapModel, AScanStartStopsTheDailyCheckAndTheWorkOnTheOldMap) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    auto daily = std::make_shared<ScanCancellation>();
    DiskMapModelTestAccess::setDailyCancellation(m, daily);
    tracker.checking = true;
    m.setDuplicateScopeOverride(temp / "elsewhere");

    m.scan(folder);
    EXPECT_TRUE(daily->isCancelled());
    EXPECT_EQ(DiskMapModelTestAccess::dailyCancellation(m), nullptr);
    EXPECT_FALSE(tracker.checking);
    EXPECT_EQ(m.duplicateScopeOverride(), std::nullopt);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));
}

TEST_F(ScanDiskMapModel, ChooseFolderOpensThePanelAndScansTheChoice) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();

    // No answer stands for a panel closed without a choice, which must not start a scan.
    chooser->answer = std::nullopt;
    m.chooseFolder();
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].first, home) << "the panel starts at home while the startup disk is shown";
    EXPECT_EQ(chooser->requests[0].second, text("Scan Folder"));
    EXPECT_EQ(m.scanGeneration(), 0);

    chooser->answer = folder;
    m.chooseFolder();
    EXPECT_EQ(m.scanGeneration(), 1);
    EXPECT_EQ(m.selectedURL(), folder);
    ASSERT_TRUE(eventually([&] { return !m.isScanning(); }));

    chooser->answer = std::nullopt;
    m.chooseFolder();
    EXPECT_EQ(chooser->requests.back().first, folder);

    DiskMapModelTestAccess::setCleaning(m, true);
    // During a cleanup the panel is not opened at all: three requests came from the calls above
    // and none is added. No error is set either, whereas scan() in the same state reports one.
    m.chooseFolder();
    EXPECT_EQ(chooser->requests.size(), 3u);
    EXPECT_EQ(m.scanError(), std::nullopt);
}

// The activity is shared by all busy flags. Scanning begins it, cleaning joins without a second
// begin, and ending the scan leaves it running because cleaning is still set. It ends when the
// last flag drops.
TEST_F(ScanDiskMapModel, HoldsOneActivityWhileAnyBusyFlagIsSet) {
    DiskMapModel& m = makeModel();
    DiskMapModelTestAccess::setScanning(m, true);
    DiskMapModelTestAccess::setCleaning(m, true);
    EXPECT_EQ(activityBegins, 1);
    DiskMapModelTestAccess::setScanning(m, false);
    EXPECT_EQ(activityEnds, 0);
    EXPECT_TRUE(m.isDoingBackgroundWork());
    DiskMapModelTestAccess::setCleaning(m, false);
    EXPECT_EQ(activityEnds, 1);
    EXPECT_FALSE(m.isDoingBackgroundWork());
}

}  // namespace
