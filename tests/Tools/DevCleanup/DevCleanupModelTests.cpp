// The developer cleanup model over a fake search and a fake move (DevCleanupModelHarness).

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Tools/DevCleanup/DevCleanupModelHarness.h"

using devcleanup::test::fourFolders;
using devcleanup::test::item;
using devcleanup::test::ScanCall;
using tavrik::test::RecordingActivityTracker;

namespace {

using Phase = DevCleanupScanPhase;
using Harness = devcleanup::test::ModelHarness;

// Keeps the order of the items, because several tests check that order and not just which paths
// are present.
std::vector<std::string> pathsOf(const std::vector<DevCleanupItem>& items) {
    std::vector<std::string> paths;
    for (const DevCleanupItem& i : items)
        paths.push_back(i.path);
    return paths;
}

// --- Searching

TEST(DevCleanupModelScan, StartsIdleOnTheHomeFolderAndASearchResetsEverythingOfTheLastOne) {
    Harness h;
    auto model = h.make();
    // The harness gives the home folder as /home/pat/, so the closing slash has been dropped by
    // the time it becomes the scope.
    EXPECT_EQ(model->scanState().scope, "/home/pat");
    EXPECT_FALSE(model->scanState().isScanning);
    EXPECT_TRUE(h.jobs.empty());

    // Without a result the fake search returns a failure, which the model turns into its own
    // sentence; the raw text "cannot list" is not shown.
    h.nextResult = std::nullopt;
    model->scan();
    h.runNext();
    ASSERT_TRUE(model->scanState().scanError);
    EXPECT_EQ(*model->scanState().scanError,
              "Tavrik couldn’t read this folder. Check access or choose another folder.");
    EXPECT_FALSE(model->scanState().isScanning);
    EXPECT_EQ(model->scanState().result, nullptr);
    model->invalidateAfterExternalChanges();  // keeps the message
    EXPECT_TRUE(model->scanState().scanError);

    // The stop sets wasStopped next to the error left by the failed search, so the following
    // search has both to clear.
    model->stop();
    model->scan();
    // The job of this search is still held, so the values below are those that scan() sets itself
    // before any background work runs.
    const DevCleanupModelState::Scan& state = model->scanState();
    EXPECT_TRUE(state.isScanning);
    EXPECT_FALSE(state.wasStopped);
    EXPECT_FALSE(state.scanError);
    EXPECT_EQ(state.currentFolder, "/home/pat");
    EXPECT_EQ(state.scanPhase, Phase::discovering);
    // The second job has not run, so the last recorded call is still that of the first search.
    EXPECT_EQ(h.scanCalls.back().scope, "/home/pat");
}

TEST(DevCleanupModelScan, SecondSearchSupersedesTheFirstWhoseProgressAndOutcomeAreDropped) {
    Harness h;
    auto model = h.make();
    model->scan();
    // Nothing refuses a second search while one is waiting. It gets a job of its own, and the
    // first is cancelled but stays in the queue.
    model->scan();
    ASSERT_EQ(h.jobs.size(), 2u);

    h.nextResult = DevCleanupResult::assembled("/first", {item("/first/a", 1)}, 0);
    // The fake search reports 40 folders before it looks at the cancellation, as a real one could
    // while the cancel is on its way. The model has to drop that report by itself.
    h.duringScan = [](ScanCall& call) { call.progress(Phase::discovering, "/first/x", 40, 0); };
    h.runNext();
    EXPECT_TRUE(h.scanCalls[0].cancellation->isCancelled());
    EXPECT_TRUE(model->scanState().isScanning);
    // A new search starts its count at 1, so 1 here means that the 40 never got through.
    EXPECT_EQ(model->scanState().visitedFolders, 1) << "the second search's own folder, and nothing of the first";
    EXPECT_EQ(model->scanState().result, nullptr);

    h.nextResult = fourFolders();
    h.duringScan = [](ScanCall& call) { call.progress(Phase::measuring, "/p/a", 4, 4); };
    h.runNext();
    EXPECT_FALSE(model->scanState().isScanning);
    ASSERT_NE(model->scanState().result, nullptr);
    // The revision is compared because pruning gives a result a new one: an equal revision means
    // that the model shows the result just as the search returned it.
    EXPECT_EQ(model->scanState().result->revision, h.nextResult->revision);
    EXPECT_EQ(model->scanState().measuredFolders, 4);
}

TEST(DevCleanupModelScan, StopDropsTheStoppedSearchAndKeepsTheResult) {
    Harness h;
    auto model = h.scannedModel();
    const auto kept = model->scanState().result;
    model->stop();  // no search runs: still marks the search stopped, result stays
    EXPECT_TRUE(model->scanState().wasStopped);
    EXPECT_EQ(model->scanState().result, kept);

    // Starting a search clears the old result, so the stop that follows has nothing left to keep.
    // It does not bring the earlier result back.
    model->scan();
    model->stop();
    EXPECT_FALSE(model->scanState().isScanning);
    EXPECT_TRUE(model->scanState().wasStopped);
    h.nextResult = DevCleanupResult::assembled("/late", {item("/late/a", 1)}, 0);
    h.duringScan = [](ScanCall& call) { call.progress(Phase::discovering, "/late", 9, 0); };
    h.runNext();
    EXPECT_EQ(model->scanState().result, nullptr);
    EXPECT_EQ(model->scanState().visitedFolders, 1);
    // A cancelled search ends without a result, as a failed one does, but it must not show the
    // message for an unreadable folder.
    EXPECT_FALSE(model->scanState().scanError);
}

TEST(DevCleanupModelScan, LateReportsNeverMoveTheShownProgressBack) {
    // The two numbers depend on the phase. While discovering, first is the count of visited
    // folders; while measuring, first is the count of measured folders and second is how many
    // there are to measure.
    struct Report {
        Phase phase;
        std::string text;
        int64_t first;
        int64_t second;
    };
    struct Case {
        const char* name;
        std::vector<Report> reports;
        Phase phase;
        std::string current;
        int64_t visited;
        int64_t measured;
        int64_t toMeasure;
    };
    // A report is taken when its count is equal or higher, and dropped when it is lower or belongs
    // to an earlier phase. After 5 visited folders and the start of measuring, a late discovery
    // report of 9 changes nothing and visited stays 5. The last two cases send no discovery
    // report, so visited keeps its starting value of 1.
    const std::vector<Case> cases = {
        {"fewer visited folders",
         {{Phase::discovering, "/s/a", 5, 0}, {Phase::discovering, "/s/b", 3, 0}},
         Phase::discovering,
         "/s/a",
         5,
         0,
         0},
        {"equal count replaces the folder",
         {{Phase::discovering, "/s/a", 5, 0}, {Phase::discovering, "/s/b", 5, 0}},
         Phase::discovering,
         "/s/b",
         5,
         0,
         0},
        {"discovery after measuring began",
         {{Phase::discovering, "/s/a", 5, 0},
          {Phase::measuring, "Checking generated folders", 0, 4},
          {Phase::discovering, "/s/z", 9, 0}},
         Phase::measuring,
         "Checking generated folders",
         5,
         0,
         4},
        {"fewer measured folders",
         {{Phase::measuring, "/s/n", 2, 4}, {Phase::measuring, "/s/m", 1, 4}},
         Phase::measuring,
         "/s/n",
         1,
         2,
         4},
        {"equal measured count",
         {{Phase::measuring, "/s/n", 2, 4}, {Phase::measuring, "/s/m", 2, 4}},
         Phase::measuring,
         "/s/m",
         1,
         2,
         4},
    };
    for (const Case& c : cases) {
        Harness h;
        auto model = h.make();
        model->scan();
        // What the model shows once the reports are in, read while the search still runs.
        std::optional<DevCleanupModelState::Scan> shown;
        // The events are handled inside the fake search, so the reports reach the model while the
        // search still counts as running. The state is copied there, before the outcome can change
        // it.
        h.duringScan = [&](ScanCall& call) {
            for (const Report& r : c.reports)
                call.progress(r.phase, r.text, r.first, r.second);
            QCoreApplication::processEvents();
            shown = model->scanState();
        };
        h.runNext();
        // An empty value would mean that the fake search never ran, and the comparison below would
        // then read nothing.
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(std::tie(shown->scanPhase, shown->currentFolder, shown->visitedFolders, shown->measuredFolders,
                           shown->foldersToMeasure),
                  std::tie(c.phase, c.current, c.visited, c.measured, c.toMeasure))
            << c.name;
    }
}

TEST(DevCleanupModelScan, SetScopeStandardizesAndSearchesAgainEvenTheSameFolder) {
    Harness h;
    auto model = h.scannedModel();
    // Puts something in the selection, so that the check after the change of scope shows it being
    // cleared.
    model->toggle("/p/a");
    model->setScope("/p/./code/");
    EXPECT_EQ(model->scanState().scope, "/p/code");
    EXPECT_EQ(model->scanState().result, nullptr);
    EXPECT_TRUE(model->selection().selectedPaths.empty());
    EXPECT_TRUE(model->scanState().isScanning);
    // The path equals the current scope, yet it queues another search, which is how a user can
    // refresh the same folder.
    model->setScope("/p/code");
    EXPECT_EQ(h.scanCalls.size(), 1u);  // the jobs queue: the first search ran, two more wait
    EXPECT_EQ(h.jobs.size(), 2u);
    // The first of the two waiting jobs belongs to the superseded search; the second is the one
    // whose result counts.
    h.runNext();
    h.runNext();
    EXPECT_EQ(h.scanCalls.back().scope, "/p/code");
}

// --- Selection

TEST(DevCleanupModelSelection, OnlyCompletelyMeasuredFoldersAreSelectedAndGroupsToggleAsAWhole) {
    Harness h;
    auto model = h.scannedModel();
    const auto selected = [&] { return model->selection().selectedPaths; };

    // /p/bad has two unreadable entries and /p/nowhere is not in the result. Both are passed over
    // in silence, so the selection stays empty.
    model->selectPaths({"/p/bad", "/p/nowhere"});
    EXPECT_TRUE(selected().empty());
    model->selectPaths({"/p/c", "/p/bad"});
    EXPECT_EQ(selected(), (std::set<std::string>{"/p/c"}));

    // Half of the group selected: the group is selected; again: deselected. "/p/b" is outside.
    model->toggle("/p/b");
    // Only the selectable members decide what the toggle does. /p/c is selected and /p/a is not,
    // so the group is completed. If /p/bad counted too, the group could never be full and the next
    // toggle would not deselect it.
    model->togglePaths({"/p/a", "/p/c", "/p/bad"});
    EXPECT_EQ(selected(), (std::set<std::string>{"/p/a", "/p/b", "/p/c"}));
    model->togglePaths({"/p/a", "/p/c", "/p/bad"});
    EXPECT_EQ(selected(), (std::set<std::string>{"/p/b"}));
    model->togglePaths({"/p/bad"});  // nothing selectable in it
    EXPECT_EQ(selected(), (std::set<std::string>{"/p/b"}));

    model->toggle("/p/bad");
    model->toggle("/p/nowhere");
    EXPECT_EQ(selected(), (std::set<std::string>{"/p/b"}));

    // The result's order, not the order of selection; bytes from the result.
    model->toggle("/p/c");
    model->toggle("/p/a");
    // The folders were selected as b, c, a, and the list follows the result instead. The move uses
    // this order as well.
    EXPECT_EQ(pathsOf(model->selectedItems()), (std::vector<std::string>{"/p/a", "/p/b", "/p/c"}));
    // 300 + 200 + 100, with the 50 of /p/bad left out.
    EXPECT_EQ(model->selectedBytes(), 600);
    model->clearSelection();
    EXPECT_TRUE(model->selectedItems().empty());
    // A new model has no result to look sizes up in, and must answer 0.
    EXPECT_EQ(h.make()->selectedBytes(), 0);
}

// A folder on a disk without a Trash is listed but never selected, alone or with its group.
TEST(DevCleanupModelSelection, AFolderNoTrashCanTakeIsNeverSelected) {
    Harness h;
    DevCleanupResult result = fourFolders();
    // Marks just /p/a as refused by the Trash. It is completely measured, so the refusal alone is
    // what keeps it from being selected.
    for (DevCleanupItem& item : result.items)
        item.noTrash = item.path == "/p/a" ? TrashRefusal::noTrash() : TrashRefusal();
    auto model = h.scannedModel(result);
    model->selectPaths({"/p/a", "/p/b"});
    EXPECT_EQ(model->selection().selectedPaths, (std::set<std::string>{"/p/b"}));
    model->toggle("/p/a");
    // /p/a is passed over and /p/c is the only member left to decide, so the group toggle selects
    // /p/c.
    model->togglePaths({"/p/a", "/p/c"});
    EXPECT_EQ(model->selection().selectedPaths, (std::set<std::string>{"/p/b", "/p/c"}));
    // 200 for /p/b and 100 for /p/c.
    EXPECT_EQ(model->selectedBytes(), 300);
}

TEST(DevCleanupModelSelection, SelectingAndMovingAreRefusedWhileSearchingMovingOrAwaitingARescan) {
    enum class Busy { searching, moving, awaitingRescan };
    // Each state gets its own harness and is reached through the model's public calls, not by
    // setting flags.
    for (const Busy busy : {Busy::searching, Busy::moving, Busy::awaitingRescan}) {
        Harness h;
        auto model = h.scannedModel();
        model->toggle("/p/a");
        if (busy == Busy::searching) {
            model->scan();
        } else {
            model->moveSelectedToTrash();
            // Running the held job finishes the move, and the model then waits for a new search.
            // Left in the queue, the job keeps the model in the moving state.
            if (busy == Busy::awaitingRescan) h.runNext();
        }
        // Taken once the state is reached, since a finished move has already emptied the
        // selection.
        const std::set<std::string> before = model->selection().selectedPaths;
        const size_t jobs = h.jobs.size();
        model->selectPaths({"/p/b", "/p/c"});
        model->togglePaths({"/p/b", "/p/c"});
        model->toggle("/p/b");
        // The other calls try to add folders. This one would take /p/a out again if the selection
        // were not locked during a move.
        model->toggle("/p/a");
        model->moveSelectedToTrash();
        EXPECT_EQ(model->selection().selectedPaths, before) << static_cast<int>(busy);
        // An unchanged number of jobs shows that the second move was refused and not merely queued
        // behind the first.
        EXPECT_EQ(h.jobs.size(), jobs) << static_cast<int>(busy);
    }
}

// --- The move

TEST(DevCleanupModelMove, PrunesTheMovedFoldersRecordsOnceAndWaitsForARescan) {
    struct Case {
        std::set<std::string> failing;
        std::vector<std::string> left;
        std::vector<RecordingActivityTracker::TrashRecord> history;
    };
    // In the first case /p/a and /p/c move, so one record holds 300 + 100 = 400 bytes for 2
    // folders. In the second nothing moves, so there is no record, not even one with zeros.
    const std::vector<Case> cases = {
        {{"/p/b"}, {"/p/b", "/p/bad"}, {{"Developer folders", 400, 2}}},
        {{"/p/a", "/p/b", "/p/c"}, {"/p/a", "/p/b", "/p/c", "/p/bad"}, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.failing = c.failing;
        auto model = h.scannedModel();
        const auto before = model->scanState().result;
        // Chosen out of order on purpose, so the checks below show that the move follows the
        // result's order.
        model->selectPaths({"/p/c", "/p/a", "/p/b"});
        QSignalSpy moving(model.get(), &FileMovingTool::movingChanged);

        model->moveSelectedToTrash();
        EXPECT_TRUE(model->isMoving());
        EXPECT_TRUE(h.moves.isMoving(DevCleanupModel::kToolName));
        // The first phase is set by the call itself, before the held job runs, so the sheet has a
        // folder to show at once.
        EXPECT_EQ(model->move().movePhase,
                  (DevCleanupMovePhase{DevCleanupMovePhase::Step::checking, "/p/a", 0}));
        model->invalidateAfterExternalChanges();  // ignored while moving
        EXPECT_EQ(model->scanState().result, before);
        h.runNext();

        EXPECT_EQ(pathsOf(h.movedItems), (std::vector<std::string>{"/p/a", "/p/b", "/p/c"}));
        // The scope handed to the move comes from the result, which was assembled for /p, and not
        // from the model's current scope of /home/pat.
        EXPECT_EQ(h.moveScope, "/p");
        EXPECT_FALSE(model->isMoving());
        EXPECT_FALSE(h.moves.isAnyMoving());
        EXPECT_EQ(model->move().movePhase.step, DevCleanupMovePhase::Step::finished);
        // This reference is read only before the invalidation further down, which clears the
        // result it points into.
        const DevCleanupResult& pruned = *model->scanState().result;
        EXPECT_EQ(pathsOf(pruned.items), c.left);
        // The revision changes even in the second case, where no folder left the list, so anything
        // that remembers the old revision sees a new result.
        EXPECT_NE(pruned.revision, before->revision);
        EXPECT_EQ(pruned.scannedAt, before->scannedAt);
        // The 7 unreadable entries belong to the whole search, so removing folders does not lower
        // the count.
        EXPECT_EQ(pruned.unreadableItems, 7);
        // The total and the sizes by path are kept apart from the items and must be brought along
        // when folders go: 200 + 50 = 250 in the first case, 650 in the second.
        int64_t bytes = 0;
        for (const DevCleanupItem& i : pruned.items) {
            bytes += i.bytes;
            EXPECT_EQ(pruned.itemBytesByPath.at(i.path), i.bytes);
        }
        EXPECT_EQ(pruned.bytes, bytes);
        EXPECT_EQ(pruned.itemBytesByPath.size(), pruned.items.size());
        EXPECT_TRUE(model->selection().selectedPaths.empty());
        // This holds in the second case too: a move that ran asks for a new search even when every
        // folder failed.
        EXPECT_TRUE(model->move().needsRescanAfterMove);
        ASSERT_TRUE(model->move().report);
        EXPECT_EQ(model->move().report->moves.size(), 3u);
        std::vector<std::string> reported;
        for (const DevCleanupMove& move : model->move().report->moves) reported.push_back(move.path);
        EXPECT_EQ(reported, (std::vector<std::string>{"/p/a", "/p/b", "/p/c"}));
        ASSERT_EQ(h.tracker.trashRecords.size(), c.history.size());
        for (size_t i = 0; i < c.history.size(); ++i) {
            EXPECT_EQ(h.tracker.trashRecords[i].title, c.history[i].title);
            EXPECT_EQ(h.tracker.trashRecords[i].bytes, c.history[i].bytes);
            EXPECT_EQ(h.tracker.trashRecords[i].count, c.history[i].count);
        }
        // One signal for the start and one for the end. The ignored invalidation and the pruning
        // must not add any.
        EXPECT_EQ(moving.count(), 2);

        // After the move an invalidation clears the result and the wait, keeps the report and
        // starts nothing; dismissing the report is announced too.
        model->invalidateAfterExternalChanges();
        EXPECT_EQ(model->scanState().result, nullptr);
        EXPECT_FALSE(model->move().needsRescanAfterMove);
        EXPECT_TRUE(model->move().report);
        EXPECT_TRUE(h.jobs.empty());
        model->dismissReport();
        EXPECT_FALSE(model->move().report);
    }
}

TEST(DevCleanupModelMove, ProgressNeverGoesBackAndScopeAndSearchWaitForTheMove) {
    Harness h;
    auto model = h.scannedModel();
    model->selectPaths({"/p/a", "/p/b"});
    model->moveSelectedToTrash();
    using Step = DevCleanupMovePhase::Step;
    // This can be set after the move has been started, because the held job calls it only when
    // runNext() runs.
    h.duringMove = [&](const DevCleanupTrashExecutor::Progress& progress) {
        progress(1, 2, {Step::moving, "/p/b", 0});
        // It arrives after the report for step 1 but belongs to step 0. Neither the number nor the
        // folder shown may go back to it.
        progress(0, 2, {Step::checking, "/p/a", 300});  // late
        QCoreApplication::processEvents();
        EXPECT_EQ(model->move().moveProgress, 1);
        EXPECT_EQ(model->move().movePhase, (DevCleanupMovePhase{Step::moving, "/p/b", 0}));
    };
    // Both calls are refused outright while the move is pending, not saved for later: the scope is
    // still the old one after the move, and the only job is the move's own.
    model->setScope("/elsewhere");
    model->scan();
    EXPECT_EQ(model->scanState().scope, "/home/pat");
    EXPECT_EQ(h.jobs.size(), 1u);
    h.runNext();
    EXPECT_EQ(model->move().moveProgress, 1);
    EXPECT_EQ(model->scanState().scope, "/home/pat");

    model->scan();  // a new search ends the wait
    EXPECT_FALSE(model->move().needsRescanAfterMove);
    // The report outlives the start of a new search, so its outcome can still be read until it is
    // dismissed.
    EXPECT_TRUE(model->move().report);
}

TEST(DevCleanupModelMove, QuitStopsASearchButLetsAMoveFinish) {
    Harness h;
    auto model = h.scannedModel();
    model->toggle("/p/a");
    model->moveSelectedToTrash();
    // The move is still held at this point, so stopping here shows that a pending move is neither
    // dropped nor marked as ended.
    model->stopBackgroundWork();
    EXPECT_TRUE(model->isMoving());
    h.runNext();
    EXPECT_TRUE(model->move().report);

    // A search is possible again only because the move has finished and left its report.
    model->scan();
    model->stopBackgroundWork();
    EXPECT_FALSE(model->scanState().isScanning);
    h.runNext();
    // The stopped job is still in the queue and runs. It must find its cancellation set, so that a
    // real search would end early.
    EXPECT_TRUE(h.scanCalls.back().cancellation->isCancelled());
}

TEST(DevCleanupModelMove, AMoveThatEndsAfterTheModelIsGoneChangesNothingAndClearsItsFlag) {
    Harness h;
    auto model = h.scannedModel();
    model->toggle("/p/a");
    model->moveSelectedToTrash();
    EXPECT_TRUE(h.moves.isAnyMoving());
    // Destroying the model clears its entry in the shared list of moves at once. Otherwise the
    // other tools would see a move that nobody is left to end.
    model.reset();
    EXPECT_FALSE(h.moves.isAnyMoving());
    // The job outlives the model, so what it does on completion must not touch the model. The
    // harness owns the queue and the tracker and is still there.
    h.runNext();
    EXPECT_TRUE(h.tracker.trashRecords.empty());
}

TEST(DevCleanupModelMove, WorkThatCannotGetAThreadIsRefusedWithASentence) {
    // The move and the search below share this one sentence, so it is compared in full in both
    // places.
    const std::string refusal =
        "Tavrik can\u2019t start this now: the system allows it no more tasks. Close some apps and try again.";
    Harness h;
    auto model = h.scannedModel();
    const auto before = model->scanState().result;
    model->selectPaths({"/p/c", "/p/a"});
    // From here on the runner turns work away instead of holding it, so the model learns of the
    // refusal inside its own call.
    h.jobs.refuseThreads(true);

    // A move: nothing moves, and the report says why for each folder.
    model->moveSelectedToTrash();
    // The moving state has to be taken back on refusal, both in the model and in the shared list,
    // since no job will come to end it.
    EXPECT_FALSE(model->isMoving());
    EXPECT_FALSE(h.moves.isAnyMoving());
    EXPECT_TRUE(h.jobs.empty());
    ASSERT_TRUE(model->move().report);
    std::vector<std::string> reported;
    // A refused move still gives one entry for each selected folder, in the result's order, just
    // as a finished one does.
    for (const DevCleanupMove& move : model->move().report->moves) {
        reported.push_back(move.path);
        EXPECT_FALSE(move.moved);
        EXPECT_EQ(move.detail, refusal);
    }
    EXPECT_EQ(reported, (std::vector<std::string>{"/p/a", "/p/c"}));
    EXPECT_EQ(model->scanState().result, before);
    EXPECT_FALSE(model->move().needsRescanAfterMove) << "nothing changed on disk";
    EXPECT_TRUE(h.movedItems.empty());
    EXPECT_TRUE(h.tracker.trashRecords.empty());

    // A search: it says so where a failed search does, and nothing is left searching.
    model->scan();
    EXPECT_FALSE(model->scanState().isScanning);
    // The refusal replaces the usual message about an unreadable folder, because the folder was
    // never looked at.
    EXPECT_EQ(model->scanState().scanError, refusal);
    EXPECT_TRUE(h.jobs.empty());

    // Once threads can be had again, an ordinary search works and removes the message, so a
    // refusal leaves nothing behind in the model.
    h.jobs.refuseThreads(false);
    model->scan();
    h.runNext();
    EXPECT_EQ(model->scanState().scanError, std::nullopt);
    EXPECT_TRUE(model->scanState().result);
}

}  // namespace
