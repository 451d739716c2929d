// The duplicate finder's model, as the disk map model that owns it runs it: the folder a search
// covers, the search's progress, failure and stop, the choice of copies under the current-group
// rule, and the move of copies with the result pruned afterwards. Engines are stand-ins except
// in the last test.

#include "DiskMap/DiskMapModelTestSupport.h"
#include "Tools/Duplicates/DuplicateTestSupport.h"

using namespace tavrik::test;

namespace {

using Paths = std::set<std::string>;

class DuplicatesModelTest : public DiskMapModelTest {
protected:
    // Each call takes a new inode, so two calls with the same path give two different records.
    // Keep the record, or the group it went into, and compare against that; a rebuilt copy would
    // not be equal.
    DuplicateFile copyAt(const std::string& relative, int64_t bytes = 2'000'000) const {
        return DuplicateFile{.path = home + "/" + relative, .bytes = bytes, .inode = nextInode()};
    }

    // The counter is raised before it is returned, so the first inode is 101. It is never reset
    // and runs on across the tests of one process, so no test may count on a particular value.
    static uint64_t nextInode() {
        static uint64_t inode = 100;
        return ++inode;
    }

    // The full qualification is needed: inside the class the plain name finds this member first,
    // and the call would recurse into itself.
    static DuplicateGroup groupOf(std::vector<DuplicateFile> files, char digestByte) {
        return duplicates::test::groupOf(std::move(files), digestByte);
    }

    // Builds what a finished search would hand back. Each call draws a new revision, so a test
    // that compares revisions must keep the result it published. The totals are derived only once
    // the groups are in place, and the figures 50 and 1 are there to be found again after a move
    // has pruned the groups.
    DuplicateScanResult resultOf(std::vector<DuplicateGroup> groups) const {
        DuplicateScanResult result;
        result.revision = QUuid::createUuid();
        result.scope = home;
        result.filesVisited = 50;
        result.unreadableFiles = 1;
        result.groups = std::move(groups);
        sortDuplicateGroups(result.groups);
        result.deriveTotals();
        return result;
    }

    // Publishes `result` as the outcome of a search.
    void publish(DuplicatesModel& m, const DuplicateScanResult& result) {
        findDuplicatesStandIn = [result](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
            return JobOutcome<DuplicateScanResult>(result);
        };
        m.findDuplicates();
        settle();
        // A fatal assertion leaves only this helper, not the test that called it, so a test goes
        // on after a failed publish.
        ASSERT_TRUE(m.state().duplicateResult);
    }

    // Searches from now on wait at the returned gate after handing out their progress operation.
    std::shared_ptr<Gate> holdSearchesAtGate(JobOutcome<DuplicateScanResult> outcome = JobOutcome<DuplicateScanResult>::cancelled()) {
        std::shared_ptr<Gate> gate = makeGate();
        // The gate is captured as a shared pointer, so it lives as long as either the waiting
        // search or the test still holds it. The outcome is fixed here, before the search starts,
        // and is handed back whatever the model did in the meantime.
        findDuplicatesStandIn = [this, gate, outcome](const std::string&, const ScanCancellation&,
                                                     const DuplicateScanProgress& progress) {
            {
                // The inner block releases the lock before the wait. Held across the wait, it
                // would block progressOfHeldSearch(), which takes the same mutex, and the test
                // would never get as far as opening the gate.
                std::lock_guard lock(scanMutex);
                heldProgress = progress;
            }
            gate->wait();
            return outcome;
        };
        return gate;
    }

    // Polls until a held search has left its callback, taking the lock anew for each look so that
    // the search can get in between. If none arrives in time the expectation fails and an empty
    // callback is returned.
    DuplicateScanProgress progressOfHeldSearch() {
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(scanMutex);
            return static_cast<bool>(heldProgress);
        }));
        std::lock_guard lock(scanMutex);
        // Taking the callback also empties the slot. In a test that holds several searches in
        // turn, the next call then waits for the new search instead of returning the callback of
        // the one before.
        return std::exchange(heldProgress, nullptr);
    }

    // The finder of a model made for the test.
    DuplicatesModel& makeFinder() { return makeModel().duplicateFinder(); }
    const Paths& selected() const { return model->duplicateFinder().selection().selectedDuplicatePaths; }

    // Written by the held search and taken by the test, both under scanMutex.
    DuplicateScanProgress heldProgress;
};

TEST_F(DuplicatesModelTest, ScopeIsTheHomeFolderForAMapOfTheStartupDiskUnlessChosen) {
    DuplicatesModel& m = makeFinder();
    ASSERT_EQ(model->map().selectedURL, "/");
    EXPECT_EQ(m.duplicateScope(), home);
    findDuplicatesStandIn = [](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
        return JobOutcome<DuplicateScanResult>::cancelled();
    };
    m.findDuplicates();
    settle();

    // A chosen startup disk is kept as chosen. Only the unchosen scope of a map of "/" is replaced
    // by the home folder.
    m.chooseDuplicateScope("/");
    EXPECT_EQ(m.duplicateScope(), "/");
    m.findDuplicates();
    settle();
    // The list of searched folders is shared with the searches, so it is read under their mutex.
    // It shows that each search got the scope in force when it was started.
    std::lock_guard lock(scanMutex);
    EXPECT_EQ(duplicateSearches, (std::vector<std::string>{home, "/"}));
}

TEST_F(DuplicatesModelTest, ProgressNeverGoesBack) {
    using Report = std::tuple<DuplicateScanPhase, int64_t, int64_t>;
    using enum DuplicateScanPhase;
    struct Case {
        Report first;
        Report second;
        Report shown;
    };
    // The phases run collecting, sampling, verifying. An earlier phase is dropped even with a
    // higher count (900 against 5), and so is a lower count within the phase (3 after 5). An equal
    // count with a new total is taken (5 of 12), and a later phase may start again from 0, as 0 of
    // 4 does after 5 of 10.
    const std::vector<Case> cases = {
        {{sampling, 5, 10}, {collecting, 900, 0}, {sampling, 5, 10}},
        {{sampling, 5, 10}, {sampling, 3, 10}, {sampling, 5, 10}},
        {{sampling, 5, 10}, {sampling, 5, 12}, {sampling, 5, 12}},
        {{sampling, 5, 10}, {verifying, 0, 4}, {verifying, 0, 4}},
    };
    DuplicatesModel& m = makeFinder();
    for (const Case& c : cases) {
        const std::shared_ptr<Gate> gate = holdSearchesAtGate();
        m.findDuplicates();
        // The held search has reported nothing by itself, so this phase is set by the model when
        // it starts the search.
        EXPECT_EQ(m.state().duplicatePhase, collecting);
        const DuplicateScanProgress progress = progressOfHeldSearch();
        std::apply(progress, c.first);
        std::apply(progress, c.second);
        // Lets whatever the two reports queued for this thread run before the state is read.
        QCoreApplication::processEvents();
        const DuplicatesModelState::Search& d = m.state();
        EXPECT_EQ(Report(*d.duplicatePhase, d.duplicateProgress, d.duplicateProgressTotal), c.shown);

        // A stopped search's late reports are dropped.
        m.cancelDuplicateScan();
        // By the order of phases and counts this report would be taken: it is in the last phase
        // and ahead of every count above. Only the stop can keep it out.
        progress(verifying, 99, 99);
        gate->open();
        settle();
        EXPECT_EQ(m.state().duplicatePhase, std::nullopt);
    }
}

TEST_F(DuplicatesModelTest, AFailedSearchSaysSoAStoppedOneDoesNot) {
    DuplicatesModel& m = makeFinder();
    findDuplicatesStandIn = [](const std::string&, const ScanCancellation&, const DuplicateScanProgress&) {
        return JobOutcome<DuplicateScanResult>::failed("gone");
    };
    m.findDuplicates();
    EXPECT_TRUE(m.state().isFindingDuplicates);
    EXPECT_EQ(activityBegins, 1);
    settle();
    EXPECT_EQ(m.state().duplicateScanError,
              text("Tavrik couldn’t read this folder. Check access or choose another location."));
    EXPECT_FALSE(m.state().isFindingDuplicates);
    EXPECT_EQ(m.state().duplicatePhase, std::nullopt);
    EXPECT_EQ(activityEnds, 1);

    // A new search clears the message; stopping it leaves neither a message nor a result, also
    // when the stopped search hands back a result later.
    const std::shared_ptr<Gate> gate = holdSearchesAtGate(resultOf({groupOf({copyAt("a"), copyAt("b")}, 'a')}));
    m.findDuplicates();
    // Checked while the gate is still shut, so it is the start of the search that clears the
    // message, not its outcome.
    EXPECT_EQ(m.state().duplicateScanError, std::nullopt);
    m.cancelDuplicateScan();
    gate->open();
    settle();
    EXPECT_FALSE(m.state().isFindingDuplicates);
    EXPECT_EQ(m.state().duplicatePhase, std::nullopt);
    EXPECT_EQ(m.state().duplicateScanError, std::nullopt);
    EXPECT_EQ(m.state().duplicateResult, nullptr);
}

TEST_F(DuplicatesModelTest, TogglingNeverSelectsEveryCopyNorAFinderOnlyOne) {
    const DuplicateGroup pair = groupOf({copyAt("A.bin"), copyAt("B.bin")}, 'p');
    const DuplicateGroup triple = groupOf({copyAt("x/1.bin", 3'000'000), copyAt("x/2.bin", 3'000'000), copyAt("x/3.bin", 3'000'000)}, 't');
    // The copy below .cache is the Finder-only one. It belongs to the group and can be the copy
    // that is kept, but it cannot be selected for a move.
    const DuplicateGroup hidden = groupOf({copyAt("h.bin", 4'000'000), copyAt(".cache/h.bin", 4'000'000)}, 'h');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({pair, triple, hidden}));
    ChangeRecord<Paths> changes(m, &DuplicatesModel::selectionChanged, [&] { return selected(); });

    const DuplicateFile& a = pair.files[0];
    const DuplicateFile& b = pair.files[1];
    m.toggleDuplicate(a, pair);
    EXPECT_EQ(selected(), Paths{a.path});
    m.toggleDuplicate(b, pair);
    EXPECT_EQ(selected(), Paths{a.path}) << "the last unselected copy stays";
    m.toggleDuplicate(a, pair);
    EXPECT_EQ(selected(), Paths{});

    // The first two toggles select; the third would leave no unselected copy and is refused. That
    // makes 2 × 3'000'000 bytes, as the pair's copy was unselected again above.
    for (const DuplicateFile& copy : triple.files) m.toggleDuplicate(copy, triple);
    EXPECT_EQ(selected(), (Paths{triple.files[0].path, triple.files[1].path}));
    EXPECT_EQ(m.selectedDuplicateBytes(), 6'000'000);

    m.toggleDuplicate(hidden.files[1], hidden);
    EXPECT_FALSE(selected().contains(hidden.files[1].path)) << "a Finder-only copy is never selected";
    // Keeping the Finder-only copy selects the movable one.
    m.keepDuplicate(hidden.files[1], hidden);
    EXPECT_TRUE(selected().contains(hidden.files[0].path));
    // A copy that is not the group's (a changed record) is not toggled.
    DuplicateFile changed = triple.files[2];
    changed.modifiedSeconds = 1;
    m.toggleDuplicate(changed, triple);
    EXPECT_FALSE(selected().contains(changed.path));
    // Each operation that changed anything is one change of the published selection.
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(DuplicatesModelTest, SelectionThroughAnOutdatedGroupChangesNothing) {
    const DuplicateGroup group = groupOf({copyAt("Downloads/a.bin"), copyAt("Documents/a.bin"), copyAt("c.bin")}, 'g');
    const DuplicateGroup other = groupOf({copyAt("o1.bin", 5'000'000), copyAt("Documents/o2.bin", 5'000'000)}, 'o');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({group, other}));

    m.smartSelectDuplicates();
    // In both groups the copy in Documents is the one kept, and every other copy is selected.
    const Paths smart{group.files[0].path, group.files[2].path, other.files[0].path};
    EXPECT_EQ(selected(), smart);
    EXPECT_EQ(m.selectedDuplicateBytes(), 2 * 2'000'000 + 5'000'000);

    // The window still shows the group as it was before the copy's record changed.
    DuplicateGroup outdated = group;
    // Only the second file's record differs, while the operations below name the first, which is
    // still current. They must therefore be refused because of the group as a whole, not because
    // of the copy they were given.
    outdated.files[1].inode += 1000;
    const std::vector<std::function<void()>> operations = {
        [&] { m.toggleDuplicate(outdated.files[0], outdated); },
        [&] { m.keepDuplicate(outdated.files[0], outdated); },
        [&] { m.clearDuplicateSelection(outdated); },
        [&] { m.smartSelectDuplicates(outdated); },
        [&] { m.smartSelectDuplicates(std::vector<DuplicateGroup>{outdated}); },
        [&] { m.smartSelectDuplicates(std::vector<DuplicateGroup>{}); },
    };
    // An accepted outdated group would show: toggling would drop the first file, keeping it would
    // also add the second, and clearing would drop both selected copies. As each operation must
    // leave the selection alone, the next one starts from the same state.
    for (size_t i = 0; i < operations.size(); ++i) {
        operations[i]();
        EXPECT_EQ(selected(), smart) << "operation " << i;
    }

    // Current groups: keeping one copy, clearing one group, choosing again within listed groups.
    m.keepDuplicate(group.files[2], group);
    EXPECT_EQ(selected(), (Paths{group.files[0].path, group.files[1].path, other.files[0].path}));
    m.clearDuplicateSelection(group);
    EXPECT_EQ(selected(), Paths{other.files[0].path});
    // The outdated group in the list is skipped without spoiling the current one beside it. The
    // other group is not listed, so its selected copy stays, which brings the selection back to
    // the first smart choice.
    m.smartSelectDuplicates(std::vector<DuplicateGroup>{group, outdated});
    EXPECT_EQ(selected(), smart);
    m.clearDuplicateSelection();
    EXPECT_EQ(selected(), Paths{});
    m.smartSelectDuplicates(other);
    EXPECT_EQ(selected(), Paths{other.files[0].path});
}

TEST_F(DuplicatesModelTest, AMovePrunesTheResultAndReportsLast) {
    const DuplicateGroup a = groupOf({copyAt("a1"), copyAt("a2"), copyAt("a3")}, 'a');
    const DuplicateGroup b = groupOf({copyAt("b1", 3'000'000), copyAt("b2", 3'000'000), copyAt("b3", 3'000'000)}, 'b');
    const DuplicateGroup c = groupOf({copyAt("c1", 7'000'000), copyAt("c2", 7'000'000)}, 'c');
    DuplicatesModel& m = makeFinder();
    const DuplicateScanResult before = resultOf({a, b, c});
    publish(m, before);
    m.toggleDuplicate(a.files[1], a);
    m.toggleDuplicate(a.files[2], a);
    m.toggleDuplicate(b.files[0], b);
    m.toggleDuplicate(c.files[1], c);
    ASSERT_EQ(selected().size(), 4u);
    tracker.checking = true;

    const std::shared_ptr<Gate> gate = makeGate();
    std::set<std::string> handedOver;
    moveDuplicatesStandIn = [&, gate](const DuplicateScanResult& result, const std::set<std::string>& paths,
                                      const DuplicateTrashExecutor::Progress& progress) {
        EXPECT_EQ(result.revision, before.revision);
        handedOver = paths;
        gate->wait();
        progress(3, 4);
        progress(1, 4);  // a late hop of an earlier report
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        report.outcomes = {{a.files[1].path, true, "Moved to Trash"},
                           {a.files[2].path, true, "Moved to Trash"},
                           {b.files[0].path, true, "Moved to Trash"},
                           {c.files[1].path, false, "This file changed or can no longer be read. Scan again."}};
        report.logicalBytesMoved = 2 * 2'000'000 + 3'000'000;
        return report;
    };
    // Records the count as the state publishes it. Of the reports 3 and then 1 only the 3 may
    // appear, since a lower count after a higher one is dropped.
    ChangeRecord<int64_t> progressRecord(m, &DuplicatesModel::searchChanged,
                                         [&] { return m.state().duplicateTrashProgress; });

    m.moveSelectedDuplicatesToTrash();
    EXPECT_TRUE(m.state().isMovingDuplicates);
    EXPECT_FALSE(tracker.checking) << "the daily check stops";
    EXPECT_EQ(m.state().duplicateTrashTotal, 4);
    // While the move runs, every selection operation and a second move refuse.
    m.clearDuplicateSelection();
    m.smartSelectDuplicates();
    EXPECT_EQ(selected().size(), 4u);
    // A search is refused as well while a move runs, as it would replace the result that the move
    // is going to prune.
    m.findDuplicates();
    EXPECT_FALSE(m.state().isFindingDuplicates);

    gate->open();
    settle();
    EXPECT_EQ(handedOver.size(), 4u);
    EXPECT_EQ(progressRecord.values, (std::vector<int64_t>{3}));
    const DuplicatesModelState::Search& d = m.state();
    EXPECT_FALSE(d.isMovingDuplicates);
    ASSERT_TRUE(d.duplicateResult);
    EXPECT_NE(d.duplicateResult->revision, before.revision);
    // A is down to one copy and leaves; C's copy that was not moved keeps C whole.
    ASSERT_EQ(d.duplicateResult->groups.size(), 2u);
    // The groups were sorted with c first, with 7'000'000 extra bytes against 6'000'000 for b and
    // 4'000'000 for a. With a gone, c and b keep their places.
    EXPECT_EQ(d.duplicateResult->groups[0].files, c.files);
    EXPECT_EQ(d.duplicateResult->groups[1].id, b.id);
    EXPECT_EQ(d.duplicateResult->groups[1].files, (std::vector<DuplicateFile>{b.files[1], b.files[2]}));
    // c still has one extra copy of 7'000'000; b went from three copies to two, which leaves one
    // extra of 3'000'000.
    EXPECT_EQ(d.duplicateResult->extraBytes, 7'000'000 + 3'000'000);
    EXPECT_EQ(d.duplicateResult->fileBytesByPath.size(), 4u);
    EXPECT_EQ(d.duplicateResult->filesVisited, 50);
    EXPECT_EQ(d.duplicateResult->unreadableFiles, 1);
    EXPECT_EQ(d.duplicateScanError,
              text("Some copies changed or could not be moved. Scan again to review those groups."));
    EXPECT_TRUE(d.duplicateNeedsRefresh);
    // The whole selection goes, including the copy of c that was refused and is still listed.
    EXPECT_TRUE(selected().empty());
    ASSERT_TRUE(d.duplicateTrashReport);
    EXPECT_EQ(d.duplicateTrashReport->movedCount(), 3);
    ASSERT_EQ(tracker.trashRecords.size(), 1u);
    EXPECT_EQ(tracker.trashRecords[0].title, "Duplicate files");
    // This is the report's 2 × 2'000'000 + 3'000'000. The refused copy of c has the same size by
    // coincidence and is not counted.
    EXPECT_EQ(tracker.trashRecords[0].bytes, 7'000'000);
    EXPECT_EQ(tracker.trashRecords[0].count, 3);
    EXPECT_EQ(activityBegins, activityEnds);

    m.dismissDuplicateTrashReport();
    EXPECT_EQ(m.state().duplicateTrashReport, std::nullopt);
}

// Failures keep the copies that stayed: a group of three with one copy moved and one refused
// keeps the two that are still there; only a group left with one copy leaves.
TEST_F(DuplicatesModelTest, APartlyFailedMoveKeepsTheCopiesThatStayed) {
    const DuplicateGroup kept = groupOf({copyAt("r1"), copyAt("r2"), copyAt("r3")}, 'r');
    const DuplicateGroup refused = groupOf({copyAt("s1", 3'000'000), copyAt("s2", 3'000'000)}, 's');
    const DuplicateGroup emptied = groupOf({copyAt("t1", 4'000'000), copyAt("t2", 4'000'000)}, 't');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({kept, refused, emptied}));
    m.toggleDuplicate(kept.files[0], kept);
    m.toggleDuplicate(kept.files[1], kept);
    m.toggleDuplicate(refused.files[0], refused);
    m.toggleDuplicate(emptied.files[1], emptied);
    moveDuplicatesStandIn = [&](const DuplicateScanResult&, const std::set<std::string>&,
                                const DuplicateTrashExecutor::Progress&) {
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        report.outcomes = {{kept.files[0].path, true, "Moved to Trash"},
                           {kept.files[1].path, false, "Error removing file: Permission denied"},
                           {refused.files[0].path, false, "Error removing file: Permission denied"},
                           {emptied.files[1].path, true, "Moved to Trash"}};
        return report;
    };
    m.moveSelectedDuplicatesToTrash();
    settle();

    const std::shared_ptr<const DuplicateScanResult> after = m.state().duplicateResult;
    ASSERT_TRUE(after);
    ASSERT_EQ(after->groups.size(), 2u);
    // This group stays first although it now has 2'000'000 extra bytes against 3'000'000 in the
    // next: pruning keeps the order of the groups and does not sort them again.
    EXPECT_EQ(after->groups[0].files, (std::vector<DuplicateFile>{kept.files[1], kept.files[2]}));
    EXPECT_EQ(after->groups[1].files, refused.files);
    EXPECT_EQ(after->extraBytes, 3'000'000 + 2'000'000);
    EXPECT_TRUE(m.state().duplicateNeedsRefresh);
}

TEST_F(DuplicatesModelTest, AMoveCompletesEvenAfterTheResultWasDroppedMeanwhile) {
    const DuplicateGroup group = groupOf({copyAt("a"), copyAt("b"), copyAt("c")}, 'a');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({group}));
    m.smartSelectDuplicates();
    ASSERT_EQ(selected().size(), 2u);
    const std::shared_ptr<Gate> gate = makeGate();
    moveDuplicatesStandIn = [gate](const DuplicateScanResult&, const std::set<std::string>& paths,
                                   const DuplicateTrashExecutor::Progress&) {
        gate->wait();
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        for (const std::string& path : paths) report.outcomes.push_back({path, true, "Moved to Trash"});
        report.logicalBytesMoved = 4'000'000;
        return report;
    };
    m.moveSelectedDuplicatesToTrash();
    // Another tool moved files while the copies were moving.
    m.invalidateDuplicateResultsAfterExternalChanges();
    EXPECT_EQ(m.state().duplicateResult, nullptr);
    gate->open();
    settle();
    // The move's report names only paths, so the groups come from the result the move started
    // with. It returns in pruned form although the model had let go of it in between.
    ASSERT_TRUE(m.state().duplicateResult);
    EXPECT_TRUE(m.state().duplicateResult->groups.empty()) << "one copy left: the group leaves";
    EXPECT_EQ(m.state().duplicateResult->extraBytes, 0);
    EXPECT_EQ(m.state().duplicateScanError, std::nullopt);
    EXPECT_FALSE(m.state().duplicateNeedsRefresh);
    EXPECT_FALSE(m.state().isMovingDuplicates);
}

// An open confirmation binds the copies it lists: the model starts nothing else and keeps the
// result it listed from until it is confirmed or cancelled, the confirmed move takes exactly those
// copies whatever the selection became meanwhile, and files changed by another tool close it with
// the result it listed from.
TEST_F(DuplicatesModelTest, AConfirmationBindsTheCopiesItListsAndHoldsTheModel) {
    const DuplicateGroup a = groupOf({copyAt("a1"), copyAt("a2"), copyAt("a3")}, 'a');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({a}));
    m.toggleDuplicate(a.files[1], a);
    std::vector<std::set<std::string>> handedOver;
    moveDuplicatesStandIn = [&](const DuplicateScanResult&, const std::set<std::string>& paths,
                                const DuplicateTrashExecutor::Progress&) {
        handedOver.push_back(paths);
        DuplicateTrashReport report;
        report.id = QUuid::createUuid();
        for (const std::string& path : paths) report.outcomes.push_back({path, true, "Moved to Trash"});
        return report;
    };
    m.askToMoveSelected();
    ASSERT_TRUE(m.state().confirmation);
    // The confirmation holds the copy's record from the moment of asking; the changes to the
    // selection below must not reach it.
    EXPECT_EQ(m.state().confirmation->items, std::vector<DuplicateFile>{a.files[1]});
    // Behind the confirmation nothing changes the scope or the result; the selection is free,
    // and changing it changes nothing of what moves.
    m.findDuplicates();
    m.chooseDuplicateScope(home + "/elsewhere");
    EXPECT_FALSE(m.state().isFindingDuplicates);
    EXPECT_EQ(m.state().duplicateScopeOverride, std::nullopt);
    m.smartSelectDuplicates();
    m.clearDuplicateSelection();
    m.toggleDuplicate(a.files[2], a);
    EXPECT_EQ(selected(), Paths{a.files[2].path});
    m.askToMoveSelected();
    EXPECT_EQ(m.confirmation()->items, std::vector<DuplicateFile>{a.files[1]}) << "asking again rebinds nothing";
    m.confirmMove();
    settle();
    // The selection holds the third file by now, but the move gets the second, the one the
    // confirmation listed.
    EXPECT_EQ(handedOver, std::vector<std::set<std::string>>{Paths{a.files[1].path}});
    EXPECT_FALSE(m.state().confirmation);

    // Cancelled, it moves nothing; let go by a change elsewhere, confirming moves nothing.
    m.dismissDuplicateTrashReport();
    ASSERT_TRUE(m.state().duplicateResult && m.state().duplicateResult->groups.size() == 1u);
    // The group has lost a file, so the record in a is outdated and a toggle through it would do
    // nothing. The rest of the test uses the group as the model holds it now.
    const DuplicateGroup left = m.state().duplicateResult->groups[0];
    ASSERT_EQ(left.files, (std::vector<DuplicateFile>{a.files[0], a.files[2]}));
    // This selects the file, because the move emptied the selection even though this copy was not
    // part of it. Had it stayed selected, the toggle would have removed it.
    m.toggleDuplicate(a.files[2], left);
    m.askToMoveSelected();
    ASSERT_TRUE(m.state().confirmation);
    m.cancelMove();
    EXPECT_FALSE(m.state().confirmation);
    EXPECT_EQ(selected(), Paths{a.files[2].path});
    m.askToMoveSelected();
    ASSERT_TRUE(m.state().confirmation);
    m.invalidateDuplicateResultsAfterExternalChanges();
    EXPECT_FALSE(m.state().confirmation);
    m.confirmMove();
    settle();
    // Still the one move from before: neither the cancelled confirmation nor the one closed by the
    // outside change handed anything over.
    EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(DuplicatesModelTest, AMoveOfNothingRunsNothing) {
    DuplicatesModel& m = makeFinder();
    bool ran = false;
    moveDuplicatesStandIn = [&](const DuplicateScanResult&, const std::set<std::string>&,
                                const DuplicateTrashExecutor::Progress&) {
        ran = true;
        return DuplicateTrashReport{};
    };
    m.moveSelectedDuplicatesToTrash();  // no result
    publish(m, resultOf({groupOf({copyAt("a"), copyAt("b")}, 'a')}));
    m.moveSelectedDuplicatesToTrash();  // no selection
    settle();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(m.state().isMovingDuplicates);
}

TEST_F(DuplicatesModelTest, WorkThatCannotGetAThreadIsRefusedWithASentenceAndLeavesTheResult) {
    const DuplicateGroup group = groupOf({copyAt("a1"), copyAt("a2"), copyAt("a3")}, 'a');
    DuplicatesModel& m = makeFinder();
    publish(m, resultOf({group}));
    const std::shared_ptr<const DuplicateScanResult> shown = m.state().duplicateResult;
    m.toggleDuplicate(group.files[1], group);
    // A copy of the set, so that it still shows the earlier choice should the model's selection
    // change.
    const Paths chosen = selected();
    bool moved = false;
    moveDuplicatesStandIn = [&](const DuplicateScanResult&, const std::set<std::string>&,
                                const DuplicateTrashExecutor::Progress&) {
        moved = true;
        return DuplicateTrashReport{};
    };

    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"a search", [&] { m.findDuplicates(); }},
        {"a move", [&] { m.moveSelectedDuplicatesToTrash(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refuseThread = [] { return true; };
        c.ask();
        settle();
        const DuplicatesModelState::Search& d = m.state();
        EXPECT_EQ(d.duplicateScanError, text("Tavrik can\u2019t start this now: the system allows it no more tasks. "
                                             "Close some apps and try again."));
        EXPECT_FALSE(d.isFindingDuplicates);
        EXPECT_FALSE(d.isMovingDuplicates);
        EXPECT_EQ(d.duplicatePhase, std::nullopt);
        // Compares the pointers: the model must still hold the very same result object, not an
        // equal one.
        EXPECT_EQ(d.duplicateResult, shown);
        EXPECT_EQ(selected(), chosen);
        EXPECT_FALSE(d.duplicateTrashReport);
        EXPECT_EQ(activityBegins, activityEnds) << "nothing is left running";
    }
    EXPECT_FALSE(moved);

    // With threads again, the same move runs.
    refuseThread = nullptr;
    m.moveSelectedDuplicatesToTrash();
    settle();
    EXPECT_TRUE(moved);
}

TEST_F(DuplicatesModelTest, SearchesSelectsAndMovesWithTheRealEngines) {
    const std::string folder = temp.mkdirs("home/Photos");
    for (const char* name : {"Photos/a.jpg", "Photos/b.jpg", "Photos/c copy.jpg"}) {
        std::string contents(1'100'000, 'x');
        contents[0] = 'y';
        temp.writeFile(std::string("home/") + name, contents);
    }
    // The same size as the three photos, but it must not join them: the group below has exactly
    // three files, so size alone does not make a duplicate.
    temp.writeFile("home/Photos/other.bin", 1'100'000);
    DuplicatesModel& m = makeFinder();
    m.chooseDuplicateScope(folder);
    m.findDuplicates();
    ASSERT_TRUE(eventually([&] { return !m.state().isFindingDuplicates; }));
    ASSERT_TRUE(m.state().duplicateResult);
    ASSERT_EQ(m.state().duplicateResult->groups.size(), 1u);
    EXPECT_EQ(m.state().duplicateResult->groups[0].files.size(), 3u);

    m.smartSelectDuplicates();
    // Of three copies in one folder a.jpg is kept, and the other two make up the 2 × 1'100'000
    // bytes checked next.
    EXPECT_EQ(selected(), (Paths{folder + "/b.jpg", folder + "/c copy.jpg"}));
    EXPECT_EQ(m.selectedDuplicateBytes(), 2'200'000);
    m.moveSelectedDuplicatesToTrash();
    ASSERT_TRUE(eventually([&] { return !m.state().isMovingDuplicates; }));
    EXPECT_EQ(trash->moved(), (std::vector<std::string>{folder + "/b.jpg", folder + "/c copy.jpg"}));
    EXPECT_TRUE(pathExists(folder + "/a.jpg"));
    // Only a.jpg is left of the group, and a single copy is no duplicate, so the result ends up
    // with no groups and no extra bytes.
    EXPECT_TRUE(m.state().duplicateResult->groups.empty());
    EXPECT_EQ(m.state().duplicateResult->extraBytes, 0);
    EXPECT_EQ(m.state().duplicateScanError, std::nullopt);
    EXPECT_FALSE(m.state().duplicateNeedsRefresh);
    ASSERT_TRUE(m.state().duplicateTrashReport);
    EXPECT_EQ(m.state().duplicateTrashReport->logicalBytesMoved, 2'200'000);
}

}  // namespace
