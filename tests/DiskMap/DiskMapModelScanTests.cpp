// The road of a scan through the model: start and refusals, previews, completion, stopping,
// superseding, failure, a folder replaced during the scan, and saving or marking stale.

#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>

#include <cstdio>
#include <filesystem>

#include "DiskMapModelTestSupport.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"
#include "Support/HostileNames.h"
#include "Persistence/ScanCache.h"
#include "Persistence/ScanSessionCache.h"

using namespace tavrik::test;

namespace {

using ScanDiskMapModel = DiskMapModelTest;

TEST_F(ScanDiskMapModel, PublishesPreviewsWhileRunningAndTheMapWithRecommendationsAtTheEnd) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    settle();  // the start-up's Full Disk Access check
    ASSERT_EQ(activityBegins, 0);

    ChangeRecord<DiskMapModel::ScanPreviewState> previewRecord(m, &DiskMapModel::scanActivityChanged,
                                                               [&] { return m.scanActivity().scanPreview; });
    ChangeRecord<int64_t> generation(m, &DiskMapModel::mapChanged, [&] { return m.map().scanGeneration; });
    ChangeRecord<bool> scanning(m, &DiskMapModel::scanActivityChanged,
                                [&] { return m.scanActivity().isScanning; });
    ChangeRecord<DiskMapModel::SnapshotPtr> snapshots(m, &DiskMapModel::mapChanged,
                                                      [&] { return m.map().snapshot; });

    requestScan(m, folder);
    EXPECT_EQ(m.map().scanGeneration, 1);
    EXPECT_TRUE(m.scanActivity().isScanning);
    EXPECT_EQ(m.scanActivity().scanStartedAt, fixedNow());
    EXPECT_EQ(m.map().selectedURL, folder);
    EXPECT_EQ(activityBegins, 1);
    std::optional<WidgetDigest> digest = storedDigest();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->scanState, WidgetScanState::scanning);
    EXPECT_EQ(digest->activeScanScopeName, "Projects");

    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_EQ(m.map().snapshot->root->path, folder);
    EXPECT_EQ(m.notices().scanError, std::nullopt);
    EXPECT_FALSE(m.scanActivity().wasScanStopped);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_FALSE(m.map().isShowingCachedScan);
    EXPECT_EQ(m.scanActivity().scanStartedAt, std::nullopt);

    // Previews first (the scanner's first partial tree is the empty root), then the empty
    // preview when the map is published; one map revision per partial tree and one for the map.
    std::vector<DiskNodePtr> previews;
    for (const DiskMapModel::ScanPreviewState& preview : previewRecord.values)
        previews.push_back(preview.root);
    ASSERT_GE(previews.size(), 2u);
    EXPECT_NE(previews.front(), nullptr);
    EXPECT_EQ(previews.back(), nullptr);
    const auto partials =
        std::count_if(previews.begin(), previews.end(), [](const auto& p) { return p != nullptr; });
    EXPECT_EQ(m.map().mapRevision, static_cast<uint64_t>(partials) + 1);
    EXPECT_FALSE(m.scanActivity().scanPreview.volume.has_value());

    ASSERT_EQ(m.map().recommendations.size(), 1u);
    EXPECT_EQ(m.map().recommendations.front().id, "next");
    EXPECT_EQ(m.selection().selectedIDs, (std::set<std::string>{"next"}));
    EXPECT_EQ(m.map().snapshotCategoryBytes, m.map().snapshot->root->categoryTotals());
    EXPECT_EQ(m.scanActivity().scanProgress,
              (DiskMapModel::ScanProgressState{std::nullopt, m.map().snapshot->visitedFolderCount,
                                               m.map().snapshot->visitedFileCount}));

    // Each published field changed in one step each time: the generation once, scanning on and
    // off, the map once.
    EXPECT_EQ(generation.count(), 1);
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(activityEnds, 1);
    // The finished run is no longer the model's scan: its late reports change nothing.
    EXPECT_TRUE(lateScanReportsAreDropped(m));

    digest = storedDigest();
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->scopeName, "Projects");
    EXPECT_EQ(digest->safeCount, 1);
    EXPECT_EQ(digest->isSavedMap, false);
    EXPECT_FALSE(digest->scanState.has_value());
    EXPECT_FALSE(digest->needsRefresh.has_value());

    EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{folder, folder}}));
    EXPECT_TRUE(stores.staleMarks.empty());
    EXPECT_TRUE(tracker.records.empty());
    EXPECT_EQ(downloadsCollected, 0);
    EXPECT_EQ(m.environment().recentFolders, (std::vector<std::string>{folder}));
    EXPECT_EQ(settings.value(DiskMapModel::kLastScanPathKey).toString(), QString::fromStdString(folder));
    EXPECT_EQ(settings.value(DiskMapModel::kRecentFoldersKey).toStringList(),
              QStringList{QString::fromStdString(folder)});
}

TEST_F(ScanDiskMapModel, ARescanKeepsThePreservedItemsThatStillMatch) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    settings.setValue(DiskMapModel::kRecentFoldersKey,
                      QStringList{"/a", QString::fromStdString(folder), "/b"});
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.environment().recentFolders.front(), folder);

    std::vector<Recommendation> preserved = m.map().recommendations;
    Recommendation phantom;
    phantom.id = "npm";
    phantom.kind = RecommendationKind::safe;
    phantom.paths = {"/nowhere/.npm"};
    preserved.push_back(phantom);

    requestScan(m, folder, preserved);
    EXPECT_EQ(m.map().scanGeneration, 2);
    EXPECT_TRUE(m.selection().selectedIDs.empty()) << "the old selection goes when the scan starts";
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.selection().selectedIDs, (std::set<std::string>{"next"}));
    EXPECT_EQ(m.notices().scanError,
              text("Some selected locations changed since the saved map. Review the updated "
                   "recommendations before cleaning."));
    EXPECT_EQ(stores.saves.size(), 2u);
}

TEST_F(ScanDiskMapModel, RefusalsChangeNothingButTheMessage) {
    const std::string folder = makeProjectTree("Projects");
    const std::string file = temp.writeFile("plain.txt", "x");
    DiskMapModel& m = makeModel();

    // A running scan (held at its first partial tree) must survive every refusal.
    const auto gate = makeGate();
    std::atomic<const ScanCancellation*> running{nullptr};
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
        running = &cancellation;
        gate->wait();
        return JobOutcome<DiskScanner::ScanOutcome>(scannedAs(snapshotOf(path), std::nullopt));
    };
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return running.load() != nullptr; }));

    struct Case {
        const char* name;
        std::string folder;
        QString message;
    };
    const std::vector<Case> cases = {
        {"missing folder", temp / "missing/../gone",
         text("This folder is no longer available: ") + DisplayText::name(temp / "gone")},
        {"a file", file, text("This folder is no longer available: ") + DisplayText::name(file)},
        {"a relative path", "Projects", text("This folder is no longer available: \u2068Projects\u2069")},
    };
    for (const Case& c : cases) {
        m.setLocationNotice(text("notice"));
        requestScan(m, c.folder);
        EXPECT_EQ(m.notices().scanError, c.message) << c.name;
        EXPECT_EQ(m.notices().locationNotice, std::nullopt) << c.name;
        EXPECT_EQ(m.map().scanGeneration, 1) << c.name;
        EXPECT_EQ(m.map().selectedURL, folder) << c.name;
        EXPECT_TRUE(m.scanActivity().isScanning) << c.name;
        EXPECT_FALSE(running.load()->isCancelled()) << c.name;
    }
    // A missing folder's name is given with its controls drawn, not applied.
    for (const tavrik::test::HostileName& name : tavrik::test::hostileNames()) {
        requestScan(m, temp / ("gone/" + name.bytes));
        ASSERT_TRUE(m.notices().scanError) << name.label;
        EXPECT_TRUE(tavrik::test::showsName(*m.notices().scanError, name));
        EXPECT_TRUE(m.notices().scanError->startsWith(text("This folder is no longer available: \u2068")));
    }
    gate->open();
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_EQ(m.map().snapshot->root->path, folder);

    // While a cleanup runs, a scan is refused before anything else happens. (The refusal while
    // copies are moved is the same rule; see DiskMapJobRules.)
    scanStandIn = nullptr;
    const auto cleanup = startHeldCleanup(m, folder);
    const int64_t generation = m.map().scanGeneration;
    m.setLocationNotice(text("notice"));
    requestScan(m, temp.mkdirs("Other"));
    EXPECT_EQ(m.notices().scanError, text("Finish the selected cleanup before starting another scan."));
    EXPECT_EQ(m.notices().locationNotice, text("notice"));
    EXPECT_EQ(m.map().scanGeneration, generation);
    EXPECT_EQ(m.map().selectedURL, folder);
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_TRUE(m.cleanup().isCleaning);
    cleanup->open();
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport && !m.scanActivity().isScanning; }));

    // While a tool window moves files to the Trash, a scan is refused the same way.
    toolMoves.setMoving("aiStorage", true);
    const int64_t beforeToolMove = m.map().scanGeneration;
    requestScan(m, folder);
    EXPECT_EQ(m.notices().scanError, text("Finish moving files to Trash before starting another scan."));
    EXPECT_EQ(m.map().scanGeneration, beforeToolMove);
    EXPECT_FALSE(m.scanActivity().isScanning);
    toolMoves.setMoving("aiStorage", false);
    requestScan(m, folder);
    EXPECT_TRUE(m.scanActivity().isScanning);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
}

// A stand-in scanner that reports once, waits at its gate, then reports again and finishes.
struct HeldScan {
    std::shared_ptr<Gate> gate;
    std::atomic<bool> reported{false};
    std::atomic<const ScanCancellation*> token{nullptr};  // the run's, alive until it returns
    DiskNodePtr early = nodeAt("early", 1);
    DiskNodePtr late = nodeAt("late", 2);

    JobOutcome<DiskScanner::ScanOutcome> operator()(const std::string& path,
                                                    const ScanCancellation& cancellation,
                                                    const DiskScanner::ProgressCallback& progress,
                                                    const DiskScanner::PartialCallback& partial) {
        token = &cancellation;
        progress("early", 1, 2);
        partial(early, VolumeSpace{5, 10}, {});
        reported = true;
        gate->wait();
        progress("late", 3, 4);
        partial(late, VolumeSpace{6, 10}, {});
        return scannedAs(snapshotOf(path), std::nullopt);
    }
};

TEST_F(ScanDiskMapModel, CancelKeepsThePreviewMarksTheDigestStoppedAndDropsLateReports) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    auto held = std::make_shared<HeldScan>();
    held->gate = makeGate();
    scanStandIn = [held](auto&&... args) { return (*held)(args...); };

    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] {
        return m.scanActivity().scanPreview.root == held->early && m.scanActivity().scanProgress.files == 2;
    }));
    const uint64_t revision = m.map().mapRevision;

    m.cancelScan();
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_TRUE(m.scanActivity().wasScanStopped);
    EXPECT_EQ(m.scanActivity().scanStartedAt, std::nullopt);
    EXPECT_EQ(m.scanActivity().scanPreview.root, held->early);
    EXPECT_EQ(m.scanActivity().scanProgress, (DiskMapModel::ScanProgressState{std::nullopt, 1, 2}));
    EXPECT_EQ(m.map().snapshot, nullptr);
    EXPECT_EQ(activityEnds, 1);
    ASSERT_TRUE(storedDigest());
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::stopped);

    // A second stop, and the late reports of the stopped run, change nothing.
    ASSERT_TRUE(
        eventually([&] { return m.environment().fullDiskAccess == FullDiskAccessState::notVerified; }));
    QSignalSpy changes(&m, &DiskMapModel::stateChanged);
    m.cancelScan();
    held->gate->open();
    settle();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(m.scanActivity().scanPreview.root, held->early);
    EXPECT_EQ(m.map().mapRevision, revision);
    EXPECT_EQ(m.map().snapshot, nullptr);
    EXPECT_TRUE(stores.saves.empty());
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::stopped);
}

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

    requestScan(m, first);
    ASSERT_TRUE(eventually([&] { return m.scanActivity().scanPreview.root == held->early; }));
    QSignalSpy activity(&m, &DiskMapModel::scanActivityChanged);
    requestScan(m, second);
    EXPECT_TRUE(held->token.load()->isCancelled()) << "stopped by the new scan";
    EXPECT_FALSE(m.scanActivity().wasScanStopped) << "and the mark reset by it, in the same step";
    EXPECT_EQ(activity.count(), 1);
    EXPECT_EQ(m.map().scanGeneration, 2);
    EXPECT_EQ(m.scanActivity().scanPreview.root, nullptr);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));

    held->gate->open();
    settle();
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_EQ(m.map().snapshot->root->path, second);
    EXPECT_EQ(m.scanActivity().scanPreview.root, nullptr);
    EXPECT_NE(m.scanActivity().scanProgress.folder, std::optional<std::string>("late"));
    EXPECT_EQ(stores.saves.size(), 1u);
    EXPECT_EQ(storedDigest()->scopeName, "Second");
    EXPECT_EQ(m.environment().recentFolders, (std::vector<std::string>{second, first}));
    EXPECT_EQ(activityBegins, 2);
    EXPECT_EQ(activityEnds, 2);
}

TEST_F(ScanDiskMapModel, ScannerWithoutResultIsAFailure) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    scanStandIn = [](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                     const DiskScanner::PartialCallback& partial) {
        partial(nodeAt("p"), VolumeSpace{}, {});
        return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
    };
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    EXPECT_EQ(
        m.notices().scanError,
        text("The scan couldn\u2019t finish. This folder may have moved or become unreadable. Scan again."));
    EXPECT_EQ(m.map().snapshot, nullptr);
    EXPECT_EQ(m.scanActivity().scanPreview.root, nullptr);
    EXPECT_FALSE(m.scanActivity().wasScanStopped);
    EXPECT_TRUE(lateScanReportsAreDropped(m));
    EXPECT_EQ(storedDigest()->scanState, WidgetScanState::attention);
    EXPECT_TRUE(stores.saves.empty());
    EXPECT_EQ(activityEnds, 1);
}

// A folder swapped for another after its identity was read and swapped back before the scan ends
// looks the same at both ends; the scanner's own open of the root tells: the other folder's tree
// is not shown. Swapped only after the scanner opened it, the walk stays on the folder it opened.
TEST_F(ScanDiskMapModel, AFolderSwappedAndSwappedBackAroundTheWalkIsNotShownAsIt) {
    const std::string folder = makeProjectTree("Swapped");
    const std::string other = makeProjectTree("Other");
    temp.writeFile("Other/only-in-other.bin", 50'000);
    const auto swap = [&] {
        std::filesystem::rename(folder, folder + "-aside");
        std::filesystem::rename(other, folder);
        std::filesystem::rename(folder + "-aside", other);
    };
    DiskMapModel& m = makeModel();
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback& progress, const DiskScanner::PartialCallback& partial) {
        swap();  // between the model's read of the folder and the scanner's open
        auto outcome = realScan(path, cancellation, progress, partial);
        swap();
        return outcome;
    };
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.notices().scanError, text("This folder changed during the scan. Choose it again for a fresh map."));
    EXPECT_EQ(m.map().snapshot, nullptr);
    settle();

    // Swapped after the open, before the walk (the scanner's first, empty partial tree comes in
    // between): what is walked is the folder that was asked for.
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback& progress, const DiskScanner::PartialCallback& partial) {
        int partials = 0;
        auto swapAtFirst = [&](const DiskNodePtr& root, const VolumeSpace& volume, const std::vector<LargeFile>& largest) {
            if (partials++ == 0) swap();
            if (partial) partial(root, volume, largest);
        };
        auto outcome = realScan(path, cancellation, progress, swapAtFirst);
        EXPECT_GT(partials, 0);
        swap();
        return outcome;
    };
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    ASSERT_NE(m.map().snapshot, nullptr) << m.notices().scanError.value_or(QString()).toStdString();
    const auto& children = m.map().snapshot->root->children;
    EXPECT_TRUE(std::none_of(children.begin(), children.end(),
                             [](const DiskNodePtr& child) { return child->name == "only-in-other.bin"; }));
    settle();
}

// A scan that cannot say which folder it walked (no identity of its root) proves nothing of the
// folder asked for: its tree is not shown, though the folder looks the same at both ends.
TEST_F(ScanDiskMapModel, AScanThatCannotSayWhichFolderItWalkedIsNotShown) {
    const std::string folder = makeProjectTree("Unidentified");
    DiskMapModel& m = makeModel();
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback& progress, const DiskScanner::PartialCallback& partial) {
        auto outcome = realScan(path, cancellation, progress, partial);
        if (outcome) outcome->walkedRoot.reset();
        return outcome;
    };
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.notices().scanError, text("This folder changed during the scan. Choose it again for a fresh map."));
    EXPECT_EQ(m.map().snapshot, nullptr);
    settle();
}

TEST_F(ScanDiskMapModel, AFolderReplacedDuringTheScanIsNotShown) {
    struct Case {
        const char* name;
        bool throughLink;
    };
    for (const Case& c : {Case{"folder replaced at its path", false}, Case{"link re-pointed", true}}) {
        SCOPED_TRACE(c.name);
        const std::string name = c.throughLink ? "Linked" : "Replaced";
        const std::string target = makeProjectTree(name + "-a");
        const std::string other = makeProjectTree(name + "-b");
        const std::string folder = c.throughLink ? temp.symlink(target, name) : target;
        DiskMapModel& m = makeModel();
        stores = {};
        scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                          const DiskScanner::ProgressCallback& progress,
                          const DiskScanner::PartialCallback& partial) {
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
        requestScan(m, folder);
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
        EXPECT_EQ(m.notices().scanError,
                  text("This folder changed during the scan. Choose it again for a fresh map."));
        EXPECT_EQ(m.map().snapshot, nullptr);
        EXPECT_TRUE(m.map().recommendations.empty());
        EXPECT_EQ(m.scanActivity().scanPreview.root, nullptr);
        EXPECT_TRUE(lateScanReportsAreDropped(m));
        EXPECT_EQ(storedDigest()->scanState, WidgetScanState::attention);
        EXPECT_TRUE(stores.saves.empty());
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
            if (outcome) outcome->sessionGeneration = 7;
            return outcome;
        };
        flushedGeneration = [&](const std::string& path) -> std::optional<uint64_t> {
            return path == prepared ? c.flushed : std::optional<uint64_t>(7);
        };
        DiskMapModel& m = makeModel();
        requestScan(m, requested);
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
        ASSERT_TRUE(m.map().snapshot);

        EXPECT_EQ(prepared, link);
        EXPECT_EQ(m.map().selectedURL, link);
        EXPECT_EQ(m.environment().recentFolders.front(), link);
        EXPECT_EQ(m.map().snapshot->root->path, link);
        EXPECT_EQ(m.map().mapNeedsRefresh, c.changed);
        EXPECT_EQ(m.map().mappedSessionGeneration, c.flushed);
        if (c.changed) {
            EXPECT_TRUE(stores.saves.empty());
            EXPECT_EQ(stores.staleMarks, std::vector<std::string>{link});
            EXPECT_EQ(storedDigest()->needsRefresh, true);
        } else {
            EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{link, link}}));
            EXPECT_TRUE(stores.staleMarks.empty());
            EXPECT_FALSE(storedDigest()->needsRefresh.has_value());
        }
        model.reset();
        settle();
    }
}

TEST_F(ScanDiskMapModel, TheSessionWatcherKeepsALinkedScanAndFlagsFilesChangedDuringOne) {
    const std::string target = makeProjectTree("Watched");
    const std::string link = temp.symlink(target, "Shortcut");
    if (!sessionCache.prepare(DiskScanner::sessionPath(link), 0).ticket) {
        GTEST_SKIP() << "no scan session watcher could be made (inotify watches used up)";
    }
    DiskMapModel& m = makeModel();
    requestScan(m, link);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_FALSE(m.map().mapNeedsRefresh);
    EXPECT_TRUE(m.map().mappedSessionGeneration.has_value());
    EXPECT_EQ(stores.saves, (std::vector<std::pair<std::string, std::string>>{{link, link}}));

    // A file written inside the linked folder while it is scanned.
    scanStandIn = [&](const std::string& path, const ScanCancellation& cancellation,
                      const DiskScanner::ProgressCallback& progress,
                      const DiskScanner::PartialCallback& partial) {
        auto outcome = realScan(path, cancellation, progress, partial);
        temp.writeFile("Watched/docs/new.txt", 100);
        return outcome;
    };
    requestScan(m, link);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
    ASSERT_TRUE(m.map().snapshot);
    EXPECT_TRUE(m.map().mapNeedsRefresh);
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
            return JobOutcome(scannedAs(snapshotOf(path), uint64_t{3}));
        };
        flushedGeneration = [&](const std::string&) { return std::optional<uint64_t>(changed ? 4 : 3); };
        DiskMapModel& m = makeModel();
        requestScan(m, "/");
        ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
        ASSERT_TRUE(m.map().snapshot);
        EXPECT_EQ(downloadsCollected, 1);
        EXPECT_TRUE(m.environment().recentFolders.empty());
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
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(temp / "data"));
    DiskMapModelServices s = services();
    s.mapStores = MapStores::scanCache();
    model = std::make_unique<DiskMapModel>(s);
    requestScan(*model, folder);
    const bool finished = eventually([&] { return !model->scanActivity().isScanning; });
    ScanCache::finishPendingWrites();
    const std::optional<ScanSnapshot> saved = ScanCache::load(folder);
    if (dataHome.isNull()) {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", dataHome);
    }
    ASSERT_TRUE(finished);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(model->map().snapshot);
    EXPECT_EQ(saved->finishedAt, model->map().snapshot->finishedAt);
    EXPECT_EQ(saved->root->bytes, model->map().snapshot->root->bytes);
}

// Which running work a scan start stops is the rule table's (DiskMapJobRulesTests); this is what
// the model does with it.
TEST_F(ScanDiskMapModel, AScanStartStopsTheDailyCheckAndTheWorkOnTheOldMap) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    tracker.checking = true;
    m.duplicateFinder().chooseDuplicateScope(temp / "elsewhere");

    requestScan(m, folder);
    EXPECT_FALSE(tracker.checking);
    EXPECT_EQ(m.duplicateFinder().state().duplicateScopeOverride, std::nullopt);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning; }));
}

TEST_F(ScanDiskMapModel, ChooseFolderOpensThePanelAndScansTheChoice) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();

    chooser->answer = std::nullopt;
    m.chooseFolder();
    ASSERT_EQ(chooser->requests.size(), 1u);
    EXPECT_EQ(chooser->requests[0].first, home) << "the panel starts at home while the startup disk is shown";
    EXPECT_EQ(chooser->requests[0].second, text("Scan Folder"));
    EXPECT_EQ(chooser->messages[0], text("Tavrik will map this folder without changing its contents."))
        << "the panel says what it is for, as the first-run guide's does";
    EXPECT_EQ(m.map().scanGeneration, 0);

    chooser->answer = folder;
    m.chooseFolder();
    ASSERT_TRUE(eventually([&] { return m.map().scanGeneration == 1 && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.map().selectedURL, folder);

    chooser->answer = std::nullopt;
    m.chooseFolder();
    EXPECT_EQ(chooser->requests.back().first, folder);

    const auto cleanup = startHeldCleanup(m, makeProjectTree("Cleaned"));
    m.setScanError(std::nullopt);
    m.chooseFolder();
    EXPECT_EQ(chooser->requests.size(), 3u);
    EXPECT_EQ(m.notices().scanError, std::nullopt);
    cleanup->open();
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport && !m.scanActivity().isScanning; }));
}

TEST_F(ScanDiskMapModel, HoldsOneActivityWhileAnyBusyFlagIsSet) {
    const std::string folder = makeProjectTree("Projects");
    DiskMapModel& m = makeModel();
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return !m.scanActivity().isScanning && m.map().snapshot; }));
    ASSERT_EQ(activityBegins, 1);
    ASSERT_EQ(activityEnds, 1);

    // A measurement and a cleanup, each held until its gate opens.
    const auto measuring = makeGate();
    measureStandIn = [measuring](const std::string& path, const ScanCancellation&,
                                 const DiskScanner::ProgressCallback&) {
        measuring->wait();
        return JobOutcome(DiskScanner::ExplorationResult{nodeAt(path, 4096), 0});
    };
    m.explore(nodeAt(folder + "/docs", 4096), [](const DiskNodePtr&) {});
    const auto cleaning = makeGate();
    holdAt(*trash, cleaning);
    m.cleanSelectedSafeItems();
    ASSERT_TRUE(m.exploration().exploringPath && m.cleanup().isCleaning);
    EXPECT_EQ(activityBegins, 2);

    measuring->open();
    ASSERT_TRUE(eventually([&] { return !m.exploration().exploringPath; }));
    EXPECT_EQ(activityEnds, 1);
    EXPECT_TRUE(m.isDoingBackgroundWork());

    // The cleanup's end ends the activity; the scan that follows it holds one of its own.
    const int64_t generation = m.map().scanGeneration;
    cleaning->open();
    ASSERT_TRUE(eventually([&] {
        return m.cleanup().cleanupReport && m.map().scanGeneration > generation && !m.scanActivity().isScanning;
    }));
    EXPECT_EQ(activityEnds, 3);
    EXPECT_EQ(activityBegins, 3);
    EXPECT_FALSE(m.isDoingBackgroundWork());
}

}  // namespace

namespace {

using ScanRequestDiskMapModel = DiskMapModelTest;

// The folder a scan is asked for is read off the main thread: while the reading waits (on a
// mount that does not answer), the request has returned, the event loop runs and the scan that
// runs goes on; the answer then starts the new scan.
TEST_F(ScanRequestDiskMapModel, TheFolderOfARequestIsReadOffTheMainThreadWhileTheWindowRuns) {
    const std::string first = makeProjectTree("First");
    const std::string second = makeProjectTree("Second");
    DiskMapModel& m = makeModel();
    const auto scans = holdScansAtGate();
    requestScan(m, first);
    ASSERT_TRUE(m.scanActivity().isScanning);

    const auto reading = holdReadsOf(second);
    m.scan(second);
    EXPECT_TRUE(m.isStartingScan());
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    EXPECT_TRUE(m.isStartingScan());
    EXPECT_TRUE(m.scanActivity().isScanning);
    EXPECT_EQ(m.map().selectedURL, first);
    EXPECT_EQ(m.map().scanGeneration, 1);

    reading->open();
    ASSERT_TRUE(eventually([&] { return m.map().scanGeneration == 2; }));
    EXPECT_EQ(m.map().selectedURL, second);
    EXPECT_TRUE(m.scanActivity().isScanning);
    scans->open();
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.map().snapshot->root->path, second);
    EXPECT_EQ(mainThreadFolderReads.load(), 0);
}

// A request whose folder is still being read is dropped by a newer request and by a stop; its
// late answer changes nothing.
TEST_F(ScanRequestDiskMapModel, ANewerRequestOrAStopDropsARequestStillBeingRead) {
    const std::string first = makeProjectTree("First");
    const std::string second = makeProjectTree("Second");
    const std::string third = makeProjectTree("Third");
    DiskMapModel& m = makeModel();
    settle();

    const auto firstReading = holdReadsOf(first);
    m.scan(first);
    requestScan(m, second);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    firstReading->open();
    settle();
    EXPECT_EQ(m.map().selectedURL, second);
    EXPECT_EQ(m.map().scanGeneration, 1);
    EXPECT_EQ(scanned(), std::vector<std::string>{second});

    const auto thirdReading = holdReadsOf(third);
    m.scan(third);
    m.cancelScan();
    EXPECT_FALSE(m.isStartingScan());
    thirdReading->open();
    settle();
    EXPECT_EQ(m.map().selectedURL, second);
    EXPECT_EQ(m.map().scanGeneration, 1);
    EXPECT_FALSE(m.scanActivity().isScanning);
    EXPECT_EQ(scanned(), std::vector<std::string>{second});
}

// A drop is scanned when a folder is there, found out off the main thread; anything else leaves
// the drop's notice, before any refusal of a busy model.
TEST_F(ScanRequestDiskMapModel, ADroppedFolderIsScannedAndAnythingElseLeavesTheDropNotice) {
    const std::string folder = makeProjectTree("Projects");
    const std::string file = temp.writeFile("plain.txt", "x");
    const std::string link = temp.symlink(folder, "Linked");
    const QString notice = text("Drop a folder.");
    DiskMapModel& m = makeModel();
    for (const std::string& path : {file, temp / "gone", std::string("relative")}) {
        m.setScanError(std::nullopt);
        m.scanDroppedFolder(path, notice);
        ASSERT_TRUE(scanRequestSettled(m)) << path;
        EXPECT_EQ(m.notices().scanError, notice) << path;
        EXPECT_FALSE(m.scanActivity().isScanning) << path;
    }
    const auto reading = holdReadsOf(link);
    m.scanDroppedFolder(link, notice);
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    EXPECT_FALSE(m.scanActivity().isScanning);
    reading->open();
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_EQ(m.map().selectedURL, link);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.notices().scanError, std::nullopt);

    const auto cleanup = startHeldCleanup(m, folder);
    m.scanDroppedFolder(file, notice);
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_EQ(m.notices().scanError, notice);
    m.scanDroppedFolder(folder, notice);
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_EQ(m.notices().scanError, text("Finish the selected cleanup before starting another scan."));
    EXPECT_FALSE(m.scanActivity().isScanning);
    cleanup->open();
    ASSERT_TRUE(eventually([&] { return m.cleanup().cleanupReport && !m.scanActivity().isScanning; }));
}

// The folder the command line asks for is read off the main thread, never before the model is
// made: while the reading waits (a mount that does not answer), the event loop turns, nothing is
// mapped, the request shows as waiting, and the command line still counts as a folder; the
// answer then starts the scan.
TEST_F(ScanRequestDiskMapModel, TheCommandLinesFolderIsReadOffTheMainThreadAndShownWaiting) {
    const std::string folder = makeProjectTree("Asked");
    arguments = {"Tavrik", "--scan", folder};
    const auto reading = holdReadsOf(folder);
    DiskMapModel& m = makeModel();
    ASSERT_TRUE(loopTurnsWhileHeld(*reading));
    EXPECT_TRUE(m.isStartingScan());
    EXPECT_TRUE(m.scanActivity().isRestoringScan) << "the request shows as waiting";
    EXPECT_EQ(m.commandLine().kind, CommandLineFolder::Kind::folder);
    EXPECT_EQ(m.map().scanGeneration, 0);

    reading->open();
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
    EXPECT_EQ(m.map().scanGeneration, 1);
    EXPECT_EQ(m.map().selectedURL, folder);
    EXPECT_EQ(m.commandLine().kind, CommandLineFolder::Kind::folder);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
}

// A folder handed over by a later launch, unread: a folder is scanned; anything else is refused
// with the reason the disk gave, the map on screen kept. While its reading waits the request
// shows as waiting, until the answer, a newer request or a stop.
TEST_F(ScanRequestDiskMapModel, AFolderHandedOverIsReadOffTheMainThreadAndRefusedWithItsReason) {
    const std::string mapped = makeProjectTree("Mapped");
    const std::string file = temp.writeFile("notes.txt", "x");
    const std::string fifo = temp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DiskMapModel& m = makeModel();
    requestScan(m, mapped);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    const auto cannotMap = [](const std::string& path, const char* why) {
        return QString::fromUtf8("Tavrik can\u2019t map ") + DisplayText::name(path) + ": " + why;
    };
    const std::vector<std::pair<std::string, QString>> refused = {
        {temp / "gone", cannotMap(temp / "gone", "nothing is there.")},
        {file, cannotMap(file, "it is a file, not a folder.")},
        {fifo, cannotMap(fifo, "it is not a folder.")},
        {file + "/inside", cannotMap(file + "/inside", "nothing is there.")},
    };
    for (const auto& [path, message] : refused) {
        m.scanFolderAskedFor(path);
        ASSERT_TRUE(scanRequestSettled(m)) << path;
        EXPECT_EQ(m.notices().scanError, message);
        EXPECT_FALSE(m.scanActivity().isRestoringScan) << path;
        EXPECT_EQ(m.map().selectedURL, mapped) << "the map on screen stays";
        EXPECT_EQ(m.map().scanGeneration, 1) << path;
    }
    EXPECT_EQ(m.commandLine().kind, CommandLineFolder::Kind::none) << "a handover is not the launch's";

    const std::string slow = makeProjectTree("Slow");
    const std::string other = makeProjectTree("Other");
    const auto reading = holdReadsOf(slow);
    const std::vector<std::pair<const char*, std::function<void()>>> droppers = {
        {"a stop", [&] { m.cancelScan(); }},
        {"a newer request", [&] { requestScan(m, other); }},
    };
    for (const auto& [name, drop] : droppers) {
        m.scanFolderAskedFor(slow);
        ASSERT_TRUE(loopTurnsWhileHeld(*reading)) << name;
        EXPECT_TRUE(m.scanActivity().isRestoringScan) << name;
        drop();
        EXPECT_FALSE(m.scanActivity().isRestoringScan) << name;
    }
    reading->open();
    settle();
    EXPECT_EQ(m.map().selectedURL, other) << "the late answer changes nothing";
    EXPECT_EQ(scanned(), (std::vector<std::string>{mapped, other}));
}

// Work that began while the folder was read refuses the scan when the answer comes.
TEST_F(ScanRequestDiskMapModel, WorkBegunWhileTheFolderWasReadRefusesTheScan) {
    const std::string folder = makeProjectTree("Projects");
    const std::string other = makeProjectTree("Other");
    DiskMapModel& m = makeModel();
    requestScan(m, folder);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    const auto reading = holdReadsOf(other);
    m.scan(other);
    toolMoves.setMoving("aiStorage", true);
    reading->open();
    ASSERT_TRUE(scanRequestSettled(m));
    EXPECT_EQ(m.notices().scanError, text("Finish moving files to Trash before starting another scan."));
    EXPECT_EQ(m.map().selectedURL, folder);
    EXPECT_EQ(m.map().scanGeneration, 1);
    toolMoves.setMoving("aiStorage", false);
}

// Folders on a mount that does not answer: while the read of one waits, every later request for
// a folder there waits behind it and starts no read of its own, the newest shown as waiting; a
// folder on another mount is read and mapped meanwhile. Once the mount answers, only the newest
// request's folder is read and mapped.
TEST_F(ScanRequestDiskMapModel, RequestsForFoldersOnAMountThatDoesNotAnswerWaitBehindOneRead) {
    const std::string mount = temp.mkdirs("mount");
    const std::string held = makeProjectTree("mount/Held");
    const std::string beside = makeProjectTree("mount/Beside");
    const std::string local = makeProjectTree("Local");
    mountPointOf = [mount](const std::string& folder) {
        return Paths::isSameOrInside(folder, mount) ? mount : folder;
    };
    const auto answering = makeGate();
    std::atomic<int> readsOnTheMount{0};
    holdFolderReads([&readsOnTheMount, answering, mount](const std::string& path) {
        if (!Paths::isSameOrInside(path, mount)) return;
        ++readsOnTheMount;
        answering->wait();
    });
    DiskMapModel& m = makeModel();
    m.scanFolderAskedFor(held);
    ASSERT_TRUE(loopTurnsWhileHeld(*answering));
    for (int i = 0; i < 1000; ++i)
        m.scanFolderAskedFor(i % 2 == 0 ? beside : held);
    ASSERT_TRUE(loopTurnsWhileHeld(*answering));
    EXPECT_EQ(readsOnTheMount.load(), 1);
    EXPECT_TRUE(m.scanActivity().isRestoringScan);

    requestScan(m, local);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.map().selectedURL, local);
    EXPECT_EQ(readsOnTheMount.load(), 1) << "the request for elsewhere stopped the one that waited";

    m.scanFolderAskedFor(beside);
    EXPECT_EQ(readsOnTheMount.load(), 1);
    answering->open();
    ASSERT_TRUE(eventually([&] { return m.map().selectedURL == beside && m.map().snapshot && !m.scanActivity().isScanning; }));
    settle();
    EXPECT_EQ(scanned(), (std::vector<std::string>{local, beside}));
    EXPECT_FALSE(m.scanActivity().isRestoringScan);
}

// A link handed over into a share that stopped answering (the share stood in for by a mount of
// the table whose reads are held): the share's read waits, and a local folder asked for next, by
// a request or through Choose Folder, is read and mapped at once. A folder inside the share
// asked for meanwhile waits behind the read under way, on no thread of its own.
TEST_F(ScanRequestDiskMapModel, ALinkIntoAShareThatDoesNotAnswerHoldsUpNoLocalFolder) {
    const std::string share = temp.mkdirs("share");
    const std::string held = makeProjectTree("share/Held");
    const std::string beside = makeProjectTree("share/Beside");
    const std::string link = temp.symlink(held, "links/nas");
    const std::string local = makeProjectTree("Local");
    const std::string chosen = makeProjectTree("Chosen");
    mountPointOf = placesBy({{"0:1", "/", "/", "ext4"}, {"0:2", "/", share, "nfs4"}});
    const auto answering = makeGate();
    std::atomic<int> readsOfTheShare{0};
    holdFolderReads([answering, share, &readsOfTheShare](const std::string& path) {
        if (!Paths::isSameOrInside(Paths::resolvingSymlinks(path), share)) return;
        ++readsOfTheShare;
        answering->wait();
    });
    DiskMapModel& m = makeModel();
    m.scanFolderAskedFor(link);
    ASSERT_TRUE(loopTurnsWhileHeld(*answering));

    m.scan(beside);
    ASSERT_TRUE(loopTurnsWhileHeld(*answering));
    EXPECT_EQ(readsOfTheShare.load(), 1) << "a folder of the share waits behind its read";
    requestScan(m, local);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.map().selectedURL, local);

    chooser->answer = chosen;
    m.chooseFolder();
    ASSERT_TRUE(scanRequestSettled(m));
    ASSERT_TRUE(eventually([&] { return m.map().selectedURL == chosen && m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(answering->waiting(), 1);
    EXPECT_EQ(readsOfTheShare.load(), 1);

    answering->open();
    settle();
    EXPECT_EQ(scanned(), (std::vector<std::string>{local, chosen}));
    EXPECT_EQ(m.map().selectedURL, chosen);
}

// Work that cannot get a thread (the user's task limit reached) is refused with a sentence, never
// an abort: the map on screen stays, nothing shows as waiting or running, and the next request is
// taken once threads can be had again.
TEST_F(ScanRequestDiskMapModel, WorkThatCannotGetAThreadIsRefusedWithASentence) {
    const std::string mapped = makeProjectTree("Mapped");
    const std::string asked = makeProjectTree("Asked");
    const QString refusal = text("Tavrik can\u2019t start this now: the system allows it no more tasks. "
                                 "Close some apps and try again.");
    DiskMapModel& m = makeModel();
    requestScan(m, mapped);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));

    struct Case {
        const char* name;
        int threadsGiven;  // before every further one is refused
        std::function<void()> ask;
    };
    std::optional<bool> answer;
    const Case cases[] = {
        {"a handed-over folder's read", 0, [&] { m.scanFolderAskedFor(asked); }},
        {"a scan's read", 0, [&] { m.scan(asked, std::nullopt, [&](bool started) { answer = started; }); }},
        // The Full Disk Access check and the read get theirs.
        {"the scan itself", 2, [&] { m.scanFolderAskedFor(asked); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.setScanError(std::nullopt);
        std::atomic<int> given{0};
        refuseThread = [&given, c] { return given++ >= c.threadsGiven; };
        c.ask();
        ASSERT_TRUE(eventually([&] { return m.notices().scanError.has_value(); }));
        settle();
        EXPECT_EQ(m.notices().scanError, refusal);
        EXPECT_FALSE(m.isStartingScan());
        EXPECT_FALSE(m.scanActivity().isRestoringScan);
        EXPECT_FALSE(m.scanActivity().isScanning);
        EXPECT_EQ(m.map().selectedURL, mapped);
        EXPECT_EQ(m.map().scanGeneration, 1);
        ASSERT_TRUE(m.map().snapshot);
    }
    EXPECT_EQ(answer, false) << "a scan's caller hears that it did not start";

    refuseThread = nullptr;
    requestScan(m, asked);
    ASSERT_TRUE(eventually([&] { return m.map().snapshot && !m.scanActivity().isScanning; }));
    EXPECT_EQ(m.map().selectedURL, asked);
}

}  // namespace
