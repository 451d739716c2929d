// The main window following the model and the tools over time: what follows every move, tools
// moving files, the scan completion notice, the pending tool handshake, the live capacity loop,
// the copy feedback, and the sheets' arguments and callbacks.

#include <deque>
#include <filesystem>

#include "MainWindow/BannerRules.h"
#include "MainWindow/MainWindowStateTestSupport.h"
#include "MainWindow/ToolLinks.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModelHarness.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

using namespace tavrik::test;

namespace {

constexpr int kNotice = FeedbackState::kCompletionNoticeMilliseconds;
constexpr int kCapacity = LiveCapacity::kIntervalMilliseconds;
constexpr int kCopy = FeedbackState::kCopyFeedbackMilliseconds;

// Built by hand from the root's path instead of being taken from a snapshot, so a test can also
// open it while no map has arrived.
DiskNodePtr readmeNode(const std::string& root) {
    return fileNode(root + "/docs/readme.txt", 5'000);
}

}  // namespace

class MainWindowLifecycleTests : public MainWindowStateTest {
protected:
    // The duplicate search finds `groups` below `scope`; the move moves every copy it is asked
    // to but those of `stays`, and, as the executor does, tells its step every path it was asked
    // to move, moved or not.
    DuplicateScanResult findsDuplicates(const std::string& scope, std::vector<DuplicateGroup> groups,
                                        std::set<std::string> stays = {}) {
        // The totals are derived last, once the groups are in place. The caller gets the same
        // result back, so it can toggle files in the very groups that the model will hold after
        // its search.
        DuplicateScanResult result;
        result.revision = QUuid::createUuid();
        result.scope = scope;
        result.groups = std::move(groups);
        result.deriveTotals();
        findDuplicatesStandIn = [result](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
            return JobOutcome<DuplicateScanResult>(result);
        };
        // The set of paths that stay is copied into the lambda for the same reason as the result.
        // The report gets one outcome for each path asked for: a path in the set is listed as not
        // moved, the others as moved.
        moveDuplicatesStandIn = [this, stays](const DuplicateScanResult&, const std::set<std::string>& paths,
                                              const DuplicateTrashExecutor::Progress&) {
            DuplicateTrashReport report;
            report.id = QUuid::createUuid();
            for (const std::string& path : paths) {
                if (stays.contains(path)) {
                    report.outcomes.push_back({path, false, "This file changed or can no longer be read. Scan again."});
                } else {
                    report.outcomes.push_back({path, true, "Moved to Trash"});
                }
            }
            // The step is told before the report is returned, and it gets the full list. If p2 and
            // m2 are asked for and m2 stays, the report holds one moved and one unmoved outcome,
            // but the step still hears of both paths.
            afterMove.stepOf(AfterMove::Mover::duplicates)({paths.begin(), paths.end()});
            return report;
        };
        return result;
    }
};

// Each case reports a move by hand and then looks for four effects: the other tool is invalidated,
// the stale mark follows the paths, the volume refresh ID changes, and exactly one more capacity
// reading is made. The mover's own name is missing from the expected calls, so a tool that dropped
// its own results would fail the case.
TEST_F(MainWindowLifecycleTests, AToolsMoveDropsTheOtherToolsResultsAndMarksTheMapWhereItMoved) {
    const std::string root = mapProjects();
    struct Case {
        const char* name;
        // A reference, since the window is linked to the fixture's own tool objects and the move
        // has to be reported by one of those.
        StandInTool& mover;
        std::vector<std::string> paths;
        std::vector<std::string> calls;
        bool mapStale;
    };
    // Shown or not, the window follows every move.
    for (const bool shown : {true, false}) {
        // With false the window is built but appear() is not called, so the second pass shows that
        // following a move does not depend on the window having appeared.
        MainWindowState& w = makeWindow(shown);
        for (const Case& c : std::vector<Case>{
                 // Every path is counted, moved or not; a path outside the map leaves it fresh.
                 {"developer cleanup, elsewhere", devCleanup, {"/elsewhere/build"}, {"aiStorage.invalidate"}, false},
                 {"developer cleanup, inside the map", devCleanup, {"/elsewhere", root + "/app/.next"},
                  {"aiStorage.invalidate"}, true},
                 {"AI storage, inside the map", aiStorage, {root + "/docs"}, {"devCleanup.invalidate"}, true},
             }) {
            SCOPED_TRACE(shown ? "shown" : "not shown");
            // Mapping again gives a fresh map without the stale mark of the case before. The call
            // list is cleared and the two baselines are taken only after that, so nothing the
            // mapping itself causes is counted as an effect of the move.
            mapFolder(root);
            toolCalls.clear();
            const QUuid refreshBefore = model->environment().volumeRefreshID;
            const int readsBefore = static_cast<int>(readsSoFar().size());
            c.mover.moved(c.paths);
            settle();
            EXPECT_EQ(toolCalls, c.calls) << c.name;
            EXPECT_EQ(model->map().mapNeedsRefresh, c.mapStale) << c.name;
            EXPECT_NE(model->environment().volumeRefreshID, refreshBefore) << c.name;
            // The reading waits on the clock as a zero-delay timer, so the settle above cannot
            // have made it. Exactly one must be queued here; the settle that follows then lets the
            // reading reach readsSoFar before it is counted.
            ASSERT_EQ(clock.run(0), 1) << c.name;  // the capacity read, started after the handler
            settle();
            EXPECT_EQ(static_cast<int>(readsSoFar().size()), readsBefore + 1) << c.name;
        }
        (void)w;
        // The window of this pass goes before the next pass builds its own. Two windows answering
        // the same move would double the recorded calls.
        window.reset();
    }
}

TEST_F(MainWindowLifecycleTests, AnyNumberOfToolsPlugInTheSameWay) {
    const std::string root = mapProjects();
    // It shares the call list, the move tracking and the after-move hook with the two tools of the
    // fixture, and differs from them only in its name and in the mover it reports as.
    StandInTool third{"third", AfterMove::Mover::downloads, toolCalls, toolMoves, afterMove};
    // The expected calls below follow the order of this list: a move by devCleanup, the second
    // entry, gives aiStorage first and then third. Reordering the list means reordering the
    // expectations.
    window = std::make_unique<MainWindowState>(*model, navigation, windowServices(),
                                               std::vector<FileMovingTool*>{&aiStorage, &devCleanup, &third});
    window->appear();
    settle();
    EXPECT_EQ(window->toolCoordinator().tools().size(), 3u);

    // A move of any tool drops the results of every other tool and of the duplicate search,
    // never its own, and marks the map where it moved.
    struct Case {
        StandInTool& reporter;
        std::vector<std::string> calls;
    };
    // Each tool takes one turn as the reporter. The loop maps and searches again for each turn,
    // because the turn before has left the map stale and the duplicate result dropped.
    for (const Case& c : std::vector<Case>{{aiStorage, {"devCleanup.invalidate", "third.invalidate"}},
                                           {devCleanup, {"aiStorage.invalidate", "third.invalidate"}},
                                           {third, {"aiStorage.invalidate", "devCleanup.invalidate"}}}) {
        mapFolder(root);
        model->duplicateFinder().findDuplicates();
        // A result has to be there before the move is reported, or its absence afterwards would
        // prove nothing.
        ASSERT_TRUE(eventually([&] { return (model->duplicateFinder().state().duplicateResult != nullptr); }));
        toolCalls.clear();
        c.reporter.moved({root + "/docs"});
        settle();
        EXPECT_EQ(toolCalls, c.calls);
        EXPECT_FALSE((model->duplicateFinder().state().duplicateResult != nullptr));
        EXPECT_TRUE(model->map().mapNeedsRefresh);
    }

    // The third tool starting to move stops the daily check and the duplicate search as the
    // first two do.
    const std::shared_ptr<Gate> gate = makeGate();
    // The search blocks at the gate, so it is surely still running when the third tool starts to
    // move. Once released it ends as cancelled and brings no result.
    findDuplicatesStandIn = [gate](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
        gate->wait();
        return JobOutcome<DuplicateScanResult>::cancelled();
    };
    model->duplicateFinder().findDuplicates();
    // Set by hand in place of a running daily check, so the false expected after setMoving shows
    // that the check was told to stop.
    tracker.checking = true;
    ASSERT_TRUE(model->duplicateFinder().state().isFindingDuplicates);
    third.setMoving(true);
    EXPECT_FALSE(model->duplicateFinder().state().isFindingDuplicates);
    EXPECT_FALSE(tracker.checking);
    EXPECT_TRUE(window->toolCoordinator().isAnyToolMoving());
    third.setMoving(false);
    // The gate opens only after the checks, so the search is seen to stop while its background job
    // is still blocked. It must be opened all the same, or that job would wait for ever.
    gate->open();
    settle();
}

TEST_F(MainWindowLifecycleTests, TheMapsOwnCleanupDropsBothToolsResultsWithoutMarkingTheMap) {
    // The step has to be in place before makeModel, so that the model is built with it and its own
    // cleanup reports as the map's cleanup rather than as a tool's move.
    cleanupStep = afterMove.stepOf(AfterMove::Mover::mapCleanup);
    makeModel();
    settle();
    MainWindowState& w = makeWindow();
    // The cleanup has begun but waits at the gate. The baselines below are therefore taken after
    // its start and before its end, and what changes later comes from its completion.
    const std::shared_ptr<Gate> gate = startHeldCleanup(*model, makeProjectTree());
    const QUuid refreshBefore = model->environment().volumeRefreshID;
    toolCalls.clear();
    gate->open();
    ASSERT_TRUE(eventually([&] { return model->cleanup().cleanupReport.has_value(); }));
    EXPECT_EQ(toolCalls, (std::vector<std::string>{"aiStorage.invalidate", "devCleanup.invalidate"}));
    EXPECT_NE(model->environment().volumeRefreshID, refreshBefore);
    // The capacity reading is queued but not run here. One pending entry is enough to show that
    // the cleanup asked for it, and asked once.
    EXPECT_EQ(clock.pending(0), 1);

    // The result sheet's "Scan again": the report goes first, then a scan that keeps no selection.
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    // Emptied on purpose: a scan that kept the selection would leave it as it is here, while one
    // that chooses afresh takes the new map's safe items, which is what the last check compares
    // against.
    model->setSelectedIDs({});
    std::vector<bool> reportAtScanStart;
    std::vector<bool> refreshingAtScanStart;
    // The values are recorded inside the signal because by the time the wait below returns the
    // scan may be over, and the order of dropping the report and starting the scan could no longer
    // be seen. Signals sent while no scan runs are skipped. The one-element vectors expected below
    // also show that the signal came once during the scan by then.
    QObject::connect(model.get(), &DiskMapModel::scanActivityChanged, &w, [&] {
        if (!model->scanActivity().isScanning) return;
        reportAtScanStart.push_back(model->cleanup().cleanupReport.has_value());
        refreshingAtScanStart.push_back(w.sheetsState().cleanupResultArguments().isRefreshingMap);
    });
    EXPECT_EQ(w.sheetsState().cleanupResultArguments().hasUpdatedMap, true);
    w.sheetsState().scanAgainAfterCleanup();
    EXPECT_FALSE(model->cleanup().cleanupReport.has_value());
    ASSERT_TRUE(eventually([&] { return !reportAtScanStart.empty(); }));
    EXPECT_EQ(reportAtScanStart, std::vector<bool>{false});
    EXPECT_EQ(refreshingAtScanStart, std::vector<bool>{true});
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    EXPECT_EQ(model->selection().selectedIDs,
              w.sidebarState().safeIDs());  // a fresh selection, not the empty one
}

// The duplicate finder's move drops both tools' results and marks the map where it moved.
TEST_F(MainWindowLifecycleTests, TheDuplicateMoveDropsBothToolsResultsAndMarksTheMap) {
    const std::string root = mapProjects();
    makeWindow();
    const DuplicateScanResult result =
        findsDuplicates(root, {duplicates::test::groupOf(2'000'000, {root + "/docs/a.bin", root + "/docs/b.bin"}, 'd')});
    DuplicatesModel& finder = model->duplicateFinder();
    finder.findDuplicates();
    ASSERT_TRUE(eventually([&] { return finder.state().duplicateResult != nullptr; }));
    // One copy of the two is chosen, so the other stays behind; the check after it makes sure that
    // the toggle did select a path before the move is asked for.
    finder.toggleDuplicate(result.groups[0].files[1], result.groups[0]);
    ASSERT_EQ(finder.selection().selectedDuplicatePaths.size(), 1u);
    toolCalls.clear();
    finder.moveSelectedDuplicatesToTrash();
    ASSERT_TRUE(eventually([&] { return finder.state().duplicateTrashReport.has_value(); }));
    settle();
    EXPECT_EQ(toolCalls, (std::vector<std::string>{"aiStorage.invalidate", "devCleanup.invalidate"}));
    EXPECT_TRUE(model->map().mapNeedsRefresh);
}

// The map on screen is marked as changed when a moved copy, or one that stayed, lies in it; a
// map that holds none of them stays as it is.
TEST_F(MainWindowLifecycleTests, ADuplicateMoveMarksTheMapThatHoldsItsCopies) {
    // Both folders lie below home, so a single search of home can find copies in each of them
    // while the map shows only one.
    const std::string photos = temp.mkdirs("home/photos");
    const std::string music = temp.mkdirs("home/music");
    const DuplicateScanResult result =
        findsDuplicates(home,
                        {duplicates::test::groupOf(2'000'000, {photos + "/p1", photos + "/p2"}, 'p'),
                         duplicates::test::groupOf(3'000'000, {music + "/m1", music + "/m2"}, 'm')},
                        {music + "/m2"});
    // In each case p2 is moved and m2 is not. The step still names both paths, so a map of photos
    // and a map of music both turn stale, home turns stale because it contains both, and documents
    // contains neither.
    const struct Case {
        const char* name;
        std::string mapped;
        bool stale;
    } cases[] = {
        {"a moved copy inside", photos, true},
        {"only a copy that stayed inside", music, true},
        {"no copy inside", temp.mkdirs("home/documents"), false},
        {"the map's folder holds them all", home, true},
    };
    // The nullopt leaves the map without a generation to check its freshness against, so the stale
    // mark seen at the end of a case can only come from the move.
    scanStandIn = [](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                     const DiskScanner::PartialCallback&) {
        return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
    };
    makeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapFolder(c.mapped);
        ASSERT_FALSE(model->map().mapNeedsRefresh);
        DuplicatesModel& finder = model->duplicateFinder();
        // The search covers home in every case, whatever folder is mapped. What differs between
        // the cases is only where the map lies relative to the same two paths.
        finder.chooseDuplicateScope(home);
        finder.findDuplicates();
        ASSERT_TRUE(eventually([&] { return finder.state().duplicateResult != nullptr; }));
        finder.toggleDuplicate(result.groups[0].files[1], result.groups[0]);
        finder.toggleDuplicate(result.groups[1].files[1], result.groups[1]);
        finder.moveSelectedDuplicatesToTrash();
        ASSERT_TRUE(eventually([&] { return finder.state().duplicateTrashReport.has_value(); }));
        settle();
        EXPECT_EQ(model->map().mapNeedsRefresh, c.stale);
        // Without this the report would still be there in the next round, and the wait for a
        // report would be met at once by the old one.
        finder.dismissDuplicateTrashReport();
    }
}

TEST_F(MainWindowLifecycleTests, AToolMovingFilesStopsTheDailyCheckTheDuplicateSearchAndTheScan) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, root);
    tracker.checking = true;
    ASSERT_TRUE(model->scanActivity().isScanning);

    // Everything expected next is read with no settle in between: the scan and the daily check
    // must have stopped by the time setMoving returns, before the tool touches its first file.
    devCleanup.setMoving(true);
    EXPECT_FALSE(model->scanActivity().isScanning);
    EXPECT_TRUE(model->scanActivity().wasScanStopped);
    EXPECT_FALSE(tracker.checking);
    // The move ends before the held scan is released. The late result thus arrives when no tool is
    // moving, so it is dropped because its scan was stopped and not because a move is under way.
    devCleanup.setMoving(false);
    gate->open();
    settle();
    // The map that mapProjects made does not come back either: after a stopped scan there is no
    // snapshot until another scan finishes.
    EXPECT_EQ(model->map().snapshot, nullptr);  // the stopped scan's late result is dropped
    (void)w;
}

TEST_F(MainWindowLifecycleTests, AScanIsRefusedWhileAToolMovesFilesAndTheMapStays) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    // Kept as a raw pointer to compare identity: a new snapshot with equal contents would fail the
    // check too. The generation beside it would give away a scan that was begun and then dropped.
    const ScanSnapshot* shown = model->map().snapshot.get();
    const int64_t generation = model->map().scanGeneration;

    for (StandInTool* tool : {&aiStorage, &devCleanup}) {
        tool->setMoving(true);
        requestScan(*model, root);
        EXPECT_FALSE(model->scanActivity().isScanning);
        EXPECT_EQ(model->map().snapshot.get(), shown);
        EXPECT_EQ(model->map().scanGeneration, generation);
        EXPECT_EQ(model->notices().scanError,
                  text("Finish moving files to Trash before starting another scan."));
        tool->setMoving(false);
    }
    // Both tools at once: the scan waits until the last one is done.
    aiStorage.setMoving(true);
    // The two moves overlap. After two starts and one end, one move is still under way and the
    // request is refused; after the second end the same request is accepted.
    devCleanup.setMoving(true);
    aiStorage.setMoving(false);
    requestScan(*model, root);
    EXPECT_FALSE(model->scanActivity().isScanning);
    devCleanup.setMoving(false);
    requestScan(*model, root);
    EXPECT_TRUE(model->scanActivity().isScanning);
    // The accepted request also clears the error left by the refusals, so the message does not
    // outlive its cause.
    EXPECT_EQ(model->notices().scanError, std::nullopt);
    (void)w;
}

TEST_F(MainWindowLifecycleTests, TheAIStorageToolHoldsScansWhileItMovesAndItsReportReachesTheMapAndTheOtherTool) {
    const std::string root = mapProjects();
    const std::string cache = root + "/docs";
    MemorySettingsStore toolSettings;
    // Jobs of the real tool model wait here until runToolJob takes them. That lets the test look
    // at the model between the start of a move and its end, without threads or gates.
    std::deque<std::function<void()>> toolJobs;
    AIStorageModelServices services;
    services.settings = &toolSettings;
    services.activityTracker = &tracker;
    services.fileMoves = &toolMoves;
    services.approvedCleanupPaths = {cache};
    services.runInBackground = [&](std::function<void()> job) { toolJobs.push_back(std::move(job)); };
    services.scan = [&](const std::vector<AIStorageCustomLocation>&, const ScanCancellation& cancellation,
                        const AIStorageProgress&) {
        if (cancellation.isCancelled()) return JobOutcome<AIStorageSnapshot>::cancelled();
        AIStorageLocation location;
        location.path = cache;
        location.label = "docs";
        location.kind = AIStorageKind::cache;
        location.bytes = 5'000;
        // Marks the location as one that selectCleanableLocations may pick; the check for one
        // selected location further down relies on it.
        location.cleanable = true;
        location.fingerprint = FileTreeFingerprint{1, 2, 3};
        AIStorageSnapshot snapshot;
        snapshot.groups = {AIStorageGroup{"tool", "tool", "sparkles", {location}}};
        return JobOutcome<AIStorageSnapshot>(snapshot);
    };
    services.moveToTrash = [this](const std::vector<AIStorageLocation>& locations, const std::vector<std::string>&,
                                  const AIStorageCleanupExecutor::Progress&) {
        AIStorageCleanupReport report;
        report.id = QUuid::createUuid();
        std::vector<std::string> paths;
        for (const AIStorageLocation& l : locations) {
            report.moves.push_back({l.path, l.label, true, "Moved to Trash", l.bytes});
            paths.push_back(l.path);
        }
        // Called within the background job, before the report is returned, just as the duplicate
        // move does it. The list holds the path of each location in the request, here only the
        // docs folder.
        afterMove.stepOf(AfterMove::Mover::aiStorage)(paths);
        return report;
    };
    // Takes the oldest job out of the queue before running it, so a job that queues another one
    // leaves the queue in order. The events processed afterwards deliver what the job posted back.
    // On an empty queue the assertion leaves only this lambda, and the test goes on with the
    // failure recorded.
    const auto runToolJob = [&] {
        ASSERT_FALSE(toolJobs.empty());
        std::function<void()> job = std::move(toolJobs.front());
        toolJobs.pop_front();
        job();
        QCoreApplication::processEvents();
    };
    AIStorageModel ai(services);
    // The AI storage model takes its place in the window's tool list through this link, whereas
    // the developer cleanup model is itself a FileMovingTool and is passed directly in the next
    // test.
    AIStorageToolLink link(ai);
    window = std::make_unique<MainWindowState>(*model, navigation, windowServices(),
                                               std::vector<FileMovingTool*>{&link, &devCleanup});
    window->appear();
    ai.scan();
    runToolJob();
    ai.selectCleanableLocations();
    ASSERT_EQ(ai.selectedCleanupLocations().size(), 1u);

    const ScanSnapshot* shown = model->map().snapshot.get();
    // This only queues the move. It stays under way until the next runToolJob, so the request for
    // a scan meets a move that is really in progress.
    ai.moveSelectedToTrash();
    ASSERT_TRUE(ai.move().isMoving);
    requestScan(*model, root);
    EXPECT_FALSE(model->scanActivity().isScanning);
    EXPECT_EQ(model->map().snapshot.get(), shown);
    EXPECT_EQ(model->notices().scanError, text("Finish moving files to Trash before starting another scan."));

    toolCalls.clear();
    const QUuid refreshBefore = model->environment().volumeRefreshID;
    runToolJob();
    settle();
    ASSERT_FALSE(ai.move().isMoving);
    ASSERT_TRUE(ai.move().cleanupReport);
    EXPECT_EQ(toolCalls, std::vector<std::string>{"devCleanup.invalidate"});
    EXPECT_TRUE(model->map().mapNeedsRefresh);
    EXPECT_NE(model->environment().volumeRefreshID, refreshBefore);

    // The developer cleanup's move drops the AI storage results.
    ASSERT_TRUE(ai.scanState().snapshot);
    // The path lies outside the map and is none of the AI storage locations. The results are
    // dropped all the same: a tool's report clears the other tools whatever it moved.
    devCleanup.moved({"/elsewhere"});
    settle();
    EXPECT_EQ(ai.scanState().snapshot, nullptr);
    // The window points to the link, and the link refers to the model, both locals of this test.
    // The window belongs to the fixture and would outlive them, so it is ended here first.
    window.reset();
}

TEST_F(MainWindowLifecycleTests, TheDeveloperCleanupAndTheOtherToolsDropEachOthersResults) {
    const std::string root = mapProjects();
    devcleanup::test::ModelHarness harness;
    harness.services.fileMoves = &toolMoves;
    harness.pathsChanged = afterMove.stepOf(AfterMove::Mover::devCleanup);
    const std::string inMap = root + "/app/.next";
    // The result has one item inside the map and one outside. Only the inner one is moved, which
    // marks the map and leaves the other behind to show that the tool keeps the rest of its
    // result.
    std::unique_ptr<DevCleanupModel> dev = harness.scannedModel(DevCleanupResult::assembled(
        root, {devcleanup::test::item(inMap, 4'000, DevCleanupKind::next), devcleanup::test::item("/elsewhere/target", 9)},
        0));
    window = std::make_unique<MainWindowState>(*model, navigation, windowServices(),
                                               std::vector<FileMovingTool*>{&aiStorage, dev.get()});
    window->appear();
    settle();

    // Its move holds the map's scans back while it runs.
    dev->selectPaths({inMap});
    dev->moveSelectedToTrash();
    ASSERT_TRUE(dev->isMoving());
    EXPECT_TRUE(window->toolCoordinator().isAnyToolMoving());
    requestScan(*model, root);
    EXPECT_FALSE(model->scanActivity().isScanning);

    // Its report drops the other tool's results, never its own, and marks the map where it moved.
    toolCalls.clear();
    // Runs the queued move to its end; up to this call the model counts as moving.
    harness.runNext();
    settle();
    ASSERT_TRUE(dev->move().report);
    EXPECT_EQ(toolCalls, std::vector<std::string>{"aiStorage.invalidate"});
    ASSERT_TRUE(dev->scanState().result);
    // Two items less the moved one leaves /elsewhere/target. The tool's own result is trimmed, not
    // thrown away.
    EXPECT_EQ(dev->scanState().result->items.size(), 1u);
    EXPECT_TRUE(model->map().mapNeedsRefresh);

    // The other tool's report drops the developer cleanup's result and selection.
    harness.nextResult = DevCleanupResult::assembled(root, {devcleanup::test::item("/elsewhere/target", 9)}, 0);
    dev->scan();
    harness.runNext();
    // Something has to be selected before the other tool reports, so that the empty selection
    // afterwards is a change.
    dev->selectPaths({"/elsewhere/target"});
    ASSERT_FALSE(dev->selection().selectedPaths.empty());
    aiStorage.moved({root + "/docs"});
    settle();
    EXPECT_EQ(dev->scanState().result, nullptr);
    EXPECT_TRUE(dev->selection().selectedPaths.empty());
    // Dropping the result does not start a new search by itself.
    EXPECT_FALSE(dev->scanState().isScanning);
    window.reset();
}

TEST_F(MainWindowLifecycleTests, TheCompletionNoticeShowsForTheLatestScanOnly) {
    const std::string root = makeProjectTree();
    makeModel();
    MainWindowState& w = makeWindow();

    mapFolder(root);
    EXPECT_TRUE(w.feedback().showingScanCompletion);
    ASSERT_EQ(clock.pending(kNotice), 1);
    mapFolder(root);  // a second scan ends before the first notice's time is up
    EXPECT_TRUE(w.feedback().showingScanCompletion);
    ASSERT_EQ(clock.pending(kNotice), 2);
    // The timers are not cancelled, so both are pending. The first to run belongs to the first
    // scan's notice and must leave the second notice on screen; the second one then hides it.
    // runNext returning true means that a timer did run, so the unchanged notice is not just the
    // lack of one.
    EXPECT_TRUE(clock.runNext(kNotice));
    EXPECT_TRUE(w.feedback().showingScanCompletion);
    EXPECT_TRUE(clock.runNext(kNotice));
    EXPECT_FALSE(w.feedback().showingScanCompletion);

    // A new scan hides the notice at once; its old timer then does nothing.
    mapFolder(root);
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, root);
    // The new scan is still held at the gate, so the notice is seen to go when the scan starts and
    // not when it ends.
    EXPECT_FALSE(w.feedback().showingScanCompletion);
    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    EXPECT_TRUE(w.feedback().showingScanCompletion);
}

TEST_F(MainWindowLifecycleTests, AStoppedOrFailedScanShowsNoNotice) {
    const std::string root = makeProjectTree();
    makeModel();
    MainWindowState& w = makeWindow();
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, root);
    // Opened while the scan is running, so that the check after the stop can show that the sheet
    // was left alone.
    w.openNode(readmeNode(root));
    model->cancelScan();
    EXPECT_FALSE(w.feedback().showingScanCompletion);
    EXPECT_NE(w.sheets().inspectedNode, nullptr);  // no map came: nothing changes
    // This is stricter than the notice being hidden: the stopped scan must not have started a
    // timer at all.
    EXPECT_EQ(clock.pending(kNotice), 0);
    gate->open();
}

// The request stays in navigation until the right sheet reports back. Opening the sheet sets
// activeTool but keeps the request; toolAppeared clears it when the tool matches;
// toolSheetDismissed opens a request that is still waiting. The test makes those two calls itself,
// in the place of the sheet.
TEST_F(MainWindowLifecycleTests, ToolRequestsOpenCloseAndSwitchTheToolSheet) {
    makeModel();
    // A request made before the window is shown waits for it.
    navigation.setPendingTool(TavrikTool::duplicates);
    MainWindowState& w = makeWindow(false);
    EXPECT_EQ(w.sheets().activeTool, std::nullopt);
    w.appear();
    EXPECT_EQ(w.sheets().activeTool, TavrikTool::duplicates);
    w.sheetsState().toolAppeared(TavrikTool::duplicates);
    EXPECT_EQ(navigation.pendingTool(), std::nullopt);

    // Another tool while one is open: the open one closes, then the requested one opens; and the
    // tool already open closes and opens again.
    for (TavrikTool tool : {TavrikTool::aiStorage, TavrikTool::aiStorage}) {
        // The first round goes from duplicates to aiStorage, the second asks for aiStorage while
        // it is open. Both must pass through a moment with no active tool, and the next sheet
        // opens only once the old one has reported that it is dismissed.
        navigation.setPendingTool(tool);
        EXPECT_EQ(w.sheets().activeTool, std::nullopt);
        w.sheetsState().toolSheetDismissed();
        EXPECT_EQ(w.sheets().activeTool, tool);
        w.sheetsState().toolAppeared(tool);
        EXPECT_EQ(navigation.pendingTool(), std::nullopt);
    }

    // Closed by hand with nothing requested: it stays closed. A tool that appears does not clear
    // another tool's request.
    w.sheetsState().toolSheetDismissed();
    EXPECT_EQ(w.sheets().activeTool, std::nullopt);
    // With no sheet open there is nothing to wait for, so the request opens its tool at once.
    navigation.setPendingTool(TavrikTool::devCleanup);
    EXPECT_EQ(w.sheets().activeTool, TavrikTool::devCleanup);
    w.sheetsState().toolAppeared(TavrikTool::activity);
    EXPECT_EQ(navigation.pendingTool(), TavrikTool::devCleanup);
}

TEST_F(MainWindowLifecycleTests, LiveCapacityFollowsTheMappedFolderAndDropsLateReadings) {
    const std::string first = temp.mkdirs("First");
    const std::string second = temp.mkdirs("Second");
    // The three free figures differ, so a shown value tells which path it was read from: 1 for the
    // root volume, 10 for the first folder, 20 for the second.
    setVolume("/", VolumeSpace{1, 100});
    setVolume(first, VolumeSpace{10, 100});
    setVolume(second, VolumeSpace{20, 100});
    // Maps made while the folder is watched, so that the model checks their freshness.
    std::atomic<int> freshnessChecks{0};
    scanStandIn = [](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                     const DiskScanner::PartialCallback&) {
        return JobOutcome(scannedAs(snapshotOf(path), uint64_t{7}));
    };
    // Answers with the same 7 that the scans carry and counts how often it is asked. The counter
    // is atomic because the check runs in the background.
    flushedGeneration = [&](const std::string&) -> std::optional<uint64_t> {
        ++freshnessChecks;
        return 7;
    };
    makeModel();
    MainWindowState& w = makeWindow();
    ASSERT_TRUE(w.feedback().liveVolume);
    EXPECT_EQ(w.feedback().liveVolume->free, 1);
    EXPECT_EQ(w.freeSpaceCard().title, "Free right now");

    // The folder changes while the reading of the previous one is held: that reading is dropped
    // and nothing is shown until the new folder's first reading.
    volumeGate = makeGate();
    // The count of readings traces the changes: one was made for / when the window appeared, the
    // second is for the first folder and blocks at the gate, the third is for the second folder.
    // Waiting for each count ensures that a reading has begun before the folder changes again.
    requestScan(*model, first);
    EXPECT_EQ(w.feedback().liveVolume.has_value(), false);
    ASSERT_TRUE(eventually([&] { return readsSoFar().size() == 2; }));
    requestScan(*model, second);
    ASSERT_TRUE(eventually([&] { return readsSoFar().size() == 3; }));
    volumeGate->open();
    // Cleared so that the readings made from here on are not given a gate.
    volumeGate = nullptr;
    settle();
    ASSERT_TRUE(w.feedback().liveVolume);
    // A late reading of the first folder would have shown 10.
    EXPECT_EQ(w.feedback().liveVolume->free, 20);

    // One loop runs: the timers of the ended loops read nothing. Each later reading is followed by
    // a check of the map's freshness.
    const size_t readsBefore = readsSoFar().size();
    const int checksBefore = freshnessChecks.load();
    // Runs the timers waiting at this interval, those of the ended loops for / and the first
    // folder included. If one of those loops were still alive, the count would rise by more than
    // one.
    clock.run(kCapacity);
    settle();
    EXPECT_EQ(readsSoFar().size(), readsBefore + 1);
    EXPECT_EQ(readsSoFar().back(), second);
    settle();  // the check itself runs in the background
    EXPECT_EQ(freshnessChecks.load(), checksBefore + 1);

    // A volume that cannot be read clears the reading; the card falls back to the scan's figures.
    setVolume(second, std::nullopt);
    clock.run(kCapacity);
    settle();
    EXPECT_EQ(w.feedback().liveVolume.has_value(), false);
    EXPECT_EQ(w.freeSpaceCard().title, "Free at scan start");

    // Hidden: the loop ends.
    w.disappear();
    const size_t hiddenReads = readsSoFar().size();
    clock.run(kCapacity);
    settle();
    EXPECT_EQ(readsSoFar().size(), hiddenReads);
}

TEST_F(MainWindowLifecycleTests, CopyFeedbackLastsTwoSecondsAfterTheLatestCopyAndEndsWithTheSelection) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    w.feedbackState().noteSummaryCopied();
    w.feedbackState().noteSummaryCopied();
    // Two copies leave two timers. The first to run belongs to the first copy and must not end the
    // feedback of the second, the same rule as for the completion notice.
    EXPECT_TRUE(clock.runNext(kCopy));
    EXPECT_TRUE(w.feedback().summaryCopied);  // the second copy's two seconds are not over
    EXPECT_TRUE(clock.runNext(kCopy));
    EXPECT_FALSE(w.feedback().summaryCopied);

    w.feedbackState().noteScriptCopied();
    const QUuid token = w.feedback().scriptCopyID;
    model->setSelectedIDs({});
    EXPECT_FALSE(w.feedback().copied);
    // Ending the feedback also replaces the ID, so the token taken at the time of the copy no
    // longer names the current one.
    EXPECT_NE(w.feedback().scriptCopyID, token);
    (void)root;
}

TEST_F(MainWindowLifecycleTests, SheetArgumentsFollowTheMapTheSelectionAndTheSavedMapFlag) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    const Recommendation safe = w.sidebarState().safe().front();
    const Recommendation review = w.sidebarState().review().front();

    // A finished scan: nothing asks for a fresh scan.
    EXPECT_FALSE(w.sheetsState().recommendationNeedsFreshScan(safe));
    EXPECT_FALSE(w.sidebarState().scriptPreviewNeedsFreshScan());

    // The same map restored from disk.
    const ScanSnapshot saved = *model->map().snapshot;
    stores.load = [saved](const std::string&) { return std::optional<ScanSnapshot>(saved); };
    model->scanRecent(root);
    ASSERT_TRUE(eventually([&] { return model->map().isShowingCachedScan; }));
    EXPECT_TRUE(w.sheetsState().recommendationNeedsFreshScan(safe));
    // On a restored map only a safe item asks for a fresh scan. A review item does not, so a
    // selection of the review item alone leaves the script preview usable, and adding one safe
    // item is enough to change that.
    EXPECT_FALSE(w.sheetsState().recommendationNeedsFreshScan(review));
    model->setSelectedIDs({review.id});
    EXPECT_FALSE(w.sidebarState().scriptPreviewNeedsFreshScan());
    model->setSelectedIDs({review.id, safe.id});
    EXPECT_TRUE(w.sidebarState().scriptPreviewNeedsFreshScan());

    const SidebarState::CleanupConfirmationArguments confirmation =
        w.sidebarState().cleanupConfirmationArguments();
    // Two items are selected, but only the safe one is up for cleanup; the review item appears
    // just as a count of 1. The measured bytes are therefore those of app/.next alone.
    ASSERT_EQ(confirmation.items.size(), 1u);
    EXPECT_EQ(confirmation.items.front().id, safe.id);
    EXPECT_EQ(confirmation.reviewCount, 1);
    EXPECT_EQ(confirmation.measuredBytes, w.sidebarState().recommendationTotals().selectedSafeBytes);
    EXPECT_EQ(confirmation.measuredBytes, saved.discoveredDirectories.at(root + "/app/.next"));
    EXPECT_EQ(w.sheetsState().recommendationSizes(), saved.discoveredDirectories);

    // The node inspector measures against the shown folder.
    w.openNode(readmeNode(root));
    // The base for the inspector is the size of the folder on screen, not the 5'000 bytes of the
    // node itself.
    EXPECT_EQ(w.nodeInspectorArguments()->viewBytes, model->map().snapshot->root->bytes);
}

TEST_F(MainWindowLifecycleTests, ScanIssuesListWhatTheMapCouldNotMeasure) {
    const std::string root = temp.mkdirs("Gaps");
    ScanSnapshot gaps = snapshotOf(root);
    // Three items but only two paths, so the expected count of 3 proves that it is taken from this
    // number and not from the length of the path list.
    gaps.unreadableItems = 3;
    gaps.unreadablePaths = {root + "/a", root + "/b"};
    gaps.skippedPhotosLibraries = 1;
    gaps.skippedMusicLibraries = 2;
    scanStandIn = [&](const std::string&, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                      const DiskScanner::PartialCallback&) {
        return JobOutcome(scannedAs(gaps, std::nullopt));
    };
    makeModel();
    MainWindowState& w = makeWindow();
    EXPECT_EQ(w.sheetsState().scanIssuesArguments().has_value(), false);
    mapFolder(root);
    std::optional<SheetsState::ScanIssuesArguments> issues = w.sheetsState().scanIssuesArguments();
    ASSERT_TRUE(issues);
    EXPECT_EQ(issues->count, 3);
    EXPECT_EQ(issues->paths, gaps.unreadablePaths);
    EXPECT_TRUE(issues->reasons.empty());
    EXPECT_EQ(issues->photosSkippedCount, 1);
    EXPECT_EQ(issues->musicSkippedCount, 2);
    EXPECT_TRUE(w.columnRows().scanGapBanner);

    // The reasons are optional in the snapshot: unset, they reach the sheet as an empty map, which
    // the first round checked. Only one of the two paths gets a reason here, and the sheet must
    // pass the map on as it is.
    gaps.unreadableReasons = std::map<std::string, std::string>{{root + "/a", "Access denied"}};
    mapFolder(root);
    issues = w.sheetsState().scanIssuesArguments();
    ASSERT_TRUE(issues);
    EXPECT_EQ(issues->reasons, *gaps.unreadableReasons);
}

// A folder of another user's that this user may not open (root's own, mode 0700), mapped by the
// real scanner as the unprivileged user: an empty map with its one "Access denied" item and the
// window's access banner, not a failed scan; Scan again gives the same map.
TEST_F(MainWindowLifecycleTests, AFolderThisUserMayNotOpenMapsEmptyWithTheAccessBannerAndScanAgainToo) {
    const std::string locked = temp.mkdirs("Locked");
    // Written before the folder is locked, so the 0 bytes and missing children below come from the
    // refused access and not from an empty folder.
    temp.writeFile("Locked/secret.bin", 30'000);
    // The mode depends on who runs the test. As root, 0700 keeps the folder open to its owner
    // only, and the scan runs as another user. As an ordinary user the scan has the owner's
    // rights, so the mode must be 0 to shut the owner out as well.
    ASSERT_EQ(::chmod(locked.c_str(), tavrik::test::runningAsRoot() ? 0700 : 0), 0);
    std::atomic<int> scans{0};
    scanStandIn = [&](const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                      const DiskScanner::PartialCallback&) {
        ++scans;
        return unprivilegedScan(path);
    };
    makeModel();
    MainWindowState& w = makeWindow();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the scan" : "Scan again");
        if (round == 1) {
            mapFolder(locked);
        } else {
            w.scanAgain();
            // The request has to be settled before the wait for the scan's end. Otherwise that
            // wait could succeed at once, with the scan not yet begun.
            ASSERT_TRUE(scanRequestSettled(*model));
            ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
            settle();
        }
        // The count equals the round, so Scan again is known to have scanned the folder anew
        // rather than shown the earlier map.
        EXPECT_EQ(scans, round);
        EXPECT_EQ(model->notices().scanError, std::nullopt);
        const ScanSnapshot* snapshot = model->map().snapshot.get();
        ASSERT_NE(snapshot, nullptr);
        EXPECT_EQ(snapshot->root->path, locked);
        EXPECT_EQ(snapshot->root->bytes, 0);
        EXPECT_TRUE(snapshot->root->children.empty());
        EXPECT_TRUE(w.columnRows().scanGapBanner);
        const std::optional<SheetsState::ScanIssuesArguments> issues = w.sheetsState().scanIssuesArguments();
        ASSERT_TRUE(issues);
        EXPECT_EQ(issues->count, 1);
        EXPECT_EQ(issues->paths, std::vector<std::string>{locked});
        EXPECT_EQ(issues->reasons, (std::map<std::string, std::string>{{locked, "Access denied"}}));
        // The banner's wording is computed apart from the window, from the values of the map just
        // made, so the sentence is tested against what the scanner really reported.
        BannerRules::GapInputs gap;
        gap.hasSnapshot = true;
        gap.unreadableItems = snapshot->unreadableItems;
        gap.unreadableReasons = snapshot->unreadableReasons;
        gap.fullDiskAccess = model->environment().fullDiskAccess;
        EXPECT_EQ(BannerRules::gapSentence(BannerRules::scanGapAction(gap), gap),
                  "1 item could not be measured. Full Disk Access may help.");
    }
    ::chmod(locked.c_str(), 0755);
}

TEST_F(MainWindowLifecycleTests, TheCopyGuardNamesItsActionAndARescanClosesTheSheetFirstKeepingTheSelection) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    const Recommendation safe = w.sidebarState().safe().front();
    EXPECT_TRUE(w.sheetsState().canCopyCleanupCommands({safe}));

    // The path exists again after these two steps, but as a different directory. The guard must
    // notice that, so a check for mere existence would not be enough.
    std::filesystem::rename(root + "/app/.next", root + "/app/.next-old");
    std::filesystem::create_directory(root + "/app/.next");
    EXPECT_FALSE(w.sheetsState().canCopyCleanupCommands({safe}));
    EXPECT_EQ(model->notices().scanError,
              text("A cleanup location changed. Scan again before copying cleanup commands."));

    // Each sheet brings its own way to open, to tell whether it is open and to rescan, so the loop
    // can hold both to the same order: first close, then scan.
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> isOpen;
        std::function<void()> rescan;
    };
    for (const Case& c : std::vector<Case>{
             {"recommendation inspector", [&] { w.sheetsState().inspectRecommendation(safe); },
              [&] { return w.sheets().inspectedRecommendation.has_value(); },
              [&] { w.sheetsState().rescanFromRecommendationInspector(); }},
             {"script preview", [&] { w.sheetsState().setShowingScriptPreview(true); },
              [&] { return w.sheets().showingScriptPreview; },
              [&] { w.sheetsState().rescanFromScriptPreview(); }},
         }) {
        // An empty selection is easy to tell from a fresh one, since a scan that chose for itself
        // would pick items of the new map.
        model->setSelectedIDs({});
        c.open();
        std::vector<bool> openAtScanStart;
        // Looks at the sheet at the moment the scan starts. Afterwards it would be closed in
        // either order, and the test could not tell which came first.
        QMetaObject::Connection watch = QObject::connect(model.get(), &DiskMapModel::scanActivityChanged, &w, [&] {
            if (model->scanActivity().isScanning) openAtScanStart.push_back(c.isOpen());
        });
        c.rescan();
        ASSERT_TRUE(scanRequestSettled(*model)) << c.name;
        // The lambda refers to the vector and the case of this round, so it is disconnected before
        // they go. The single false expected next also means that one scan start was seen.
        QObject::disconnect(watch);
        EXPECT_EQ(openAtScanStart, std::vector<bool>{false}) << c.name;
        ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; })) << c.name;
        // The empty selection was kept: the new map selects nothing.
        EXPECT_TRUE(model->selection().selectedIDs.empty()) << c.name;
        EXPECT_EQ(model->map().selectedURL, root) << c.name;
    }
}

TEST_F(MainWindowLifecycleTests, ConfirmingTheCleanupClosesTheConfirmationThenCleans) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    w.sheetsState().setShowingCleanupConfirmation(true);
    std::vector<bool> confirmationAtStart;
    // Records the confirmation's state when cleaning begins. The check after confirmCleanup does
    // not wait, so the cleanup must have started, with the sheet already closed, before that call
    // returns.
    QObject::connect(model.get(), &DiskMapModel::cleanupChanged, &w, [&] {
        if (model->cleanup().isCleaning) confirmationAtStart.push_back(w.sheets().showingCleanupConfirmation);
    });
    w.sheetsState().confirmCleanup(w.sidebarState().cleanupConfirmationArguments().items);
    EXPECT_EQ(confirmationAtStart, std::vector<bool>{false});
    ASSERT_TRUE(eventually([&] { return model->cleanup().cleanupReport.has_value(); }));
    // The cleanup here acts on the disk: the folder itself must be gone from its place, not just
    // listed in the report.
    EXPECT_FALSE(std::filesystem::exists(root + "/app/.next"));
    w.sheetsState().dismissCleanupResult();
    EXPECT_FALSE(model->cleanup().cleanupReport.has_value());
    // Lets a scan that is still running end before the fixture is taken down.
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
}

TEST_F(MainWindowLifecycleTests, BecomingActiveChecksFullDiskAccessAgain) {
    makeModel();
    MainWindowState& w = makeWindow();
    ASSERT_EQ(model->environment().fullDiskAccess, FullDiskAccessState::notVerified);
    // The answer changes only after the window is up, so the new state can be seen only if
    // becoming active asks again. It may arrive in the background, hence the wait.
    fullDiskAccess = [] { return FullDiskAccessState::verified; };
    w.applicationBecameActive();
    EXPECT_TRUE(eventually([&] { return model->environment().fullDiskAccess == FullDiskAccessState::verified; }));
}
