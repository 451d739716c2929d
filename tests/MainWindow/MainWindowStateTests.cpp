// The main window's state driven against a real disk map model on fixture folders: layout flags,
// the reset when a new scan begins, folder, query and mode changes, folder navigation and
// exploration, sidebar hovers and derived totals, and the sheets' arguments and callbacks.

#include <sys/stat.h>
#include <utime.h>

#include "MainWindow/MainWindowStateTestSupport.h"

using namespace tavrik::test;

namespace {

// Paths in the order of the nodes, so comparisons against a literal vector also check the order.
// Every pointer is followed without a null test, so callers pass lists that hold no empty node.
std::vector<std::string> pathsOf(const std::vector<DiskNodePtr>& nodes) {
    std::vector<std::string> paths;
    for (const DiskNodePtr& node : nodes) paths.push_back(node->path);
    return paths;
}

}  // namespace

// Adds nothing to the shared fixture. It gives this suite its own name and is the base that
// ExploreMainWindowState extends with a held measurement.
class MainWindowStateTests : public MainWindowStateTest {};

// Three windows follow one another on the same settings object, so a flag that a later window
// shows can only have come through the settings.
TEST_F(MainWindowStateTests, LayoutFlagsStartFromTheSettingsAndAreKeptThere) {
    MainWindowState& first = makeWindow();
    EXPECT_EQ(first.layoutState().layoutMode(), MainWindowRules::LayoutMode::orbit);
    EXPECT_TRUE(first.layout().recommendationsVisible);

    first.layoutState().setLayoutFlags(true, false);
    first.layoutState().setRecommendationsVisible(false);
    EXPECT_EQ(first.layoutState().layoutMode(), MainWindowRules::LayoutMode::list);
    // Destroys the first window before the next is built. Without this, makeWindow would construct
    // the new one while the old was still alive, because the assignment to `window` comes last.
    // The reference `first` dangles from here on.
    window.reset();
    MainWindowState& second = makeWindow();
    EXPECT_EQ(second.layoutState().layoutMode(), MainWindowRules::LayoutMode::list);
    EXPECT_FALSE(second.layout().recommendationsVisible);

    // "See results in List" from the treemap sets only the list flag; with both set, the list wins.
    second.layoutState().setLayoutFlags(false, true);
    // Starts from list off and orbit on. The call turns the list flag on and leaves the orbit flag
    // alone, so both are true, and the third window must read that pair back as list mode.
    second.layoutState().showResultsInList();
    EXPECT_TRUE(second.layout().listMode);
    EXPECT_TRUE(second.layout().orbitMode);
    window.reset();
    EXPECT_EQ(makeWindow().layoutState().layoutMode(), MainWindowRules::LayoutMode::list);
}

// Fills nearly every field of the window's slices with a value other than its default, starts a
// scan that cannot finish, then checks two groups: fields that must be back at their default and
// fields that must have survived. A new field belongs in one of the two groups, set before the
// scan and checked after it.
TEST_F(MainWindowStateTests, ANewScanGenerationResetsTheTransientStateAndKeepsTheRest) {
    const std::string root = mapProjects();
    // Has to come before makeWindow: the capacity read started by the window looks the path up in
    // this table, and a path that is absent answers with no volume, which would fail the assertion
    // on liveVolume.
    setVolume(root, VolumeSpace{5, 10});
    MainWindowState& w = makeWindow();
    ASSERT_TRUE(w.feedback().liveVolume);

    // Two folders deep, then one back: both trails hold a folder and the direction is outward.
    w.explorerState().explore(childAt(root + "/app"));
    // childAt searches just the children of the folder on screen, so node_modules can be found
    // only after app has been entered. Swapping the two calls would hand explore a null node.
    w.explorerState().explore(childAt(root + "/app/node_modules"));
    // Keeps one folder of the trail: {app, node_modules} becomes {app}, and node_modules moves to
    // the forward trail. App is now the shown folder, which is what lets childAt find node_modules
    // for the map hover further down.
    w.explorerState().navigateToFolder(1);
    ASSERT_EQ(w.explorer().focusTrail.size(), 1u);
    ASSERT_EQ(w.explorer().forwardTrail.size(), 1u);

    const Recommendation item = model->map().recommendations.front();
    w.explorerState().setExplorerSearch("left");
    // Called for its side effect. It fills the search cache, so that the empty key expected after
    // the reset shows a clearing and not a cache that was never used.
    w.explorerState().searchResults();
    w.pointerState().setHoveredSearchNodeID("x");
    w.explorerState().setSelectedCategory(DiskCategory::build);
    w.pointerState().setHoveredCategory(DiskCategory::files);
    w.mapHover().setNode(childAt(root + "/app/node_modules"));
    w.openNode(fileNode(root + "/docs/readme.txt", 5'000));
    w.sheetsState().inspectRecommendation(item);
    w.explorerState().previewRecommendation(item, true);
    w.layoutState().setCleanupMode(true);
    w.sheetsState().setShowingScanIssues(true);
    w.sheetsState().setShowingUnmappedExplanation(true);
    w.sheetsState().setShowingScriptPreview(true);
    w.sheetsState().setShowingCleanupConfirmation(true);
    w.layoutState().setSectionsExpanded(false, false, false);
    w.feedbackState().noteSummaryCopied();
    // This and the next call drop their results as well. They fill the focused category totals and
    // the recommendation totals, whose keys must be gone after the reset.
    w.explorerState().displayedCategoryBytes();
    w.sidebarState().recommendationTotals();
    // Kept across the reset.
    model->setSelectedIDs({});  // the scan's own selection change must not touch the copy feedback
    w.feedbackState().noteScriptCopied();
    w.layoutState().jumpToRecommendation("review");
    w.pointerState().setHoveringScanRoot(true);
    w.pointerState().setSearchFocused(true);
    w.feedbackState().setDropTargeted(true);
    w.layoutState().setLayoutFlags(true, false);
    navigation.setPendingTool(TavrikTool::activity);
    // A copy, not a reference: the ids in it are compared with the live slice after the reset, and
    // a reference would compare the slice with itself.
    const MainWindowSlices::Feedback feedbackBefore = w.feedback();

    // Keeps the new scan from delivering anything, so the expectations see the state right after
    // the scan began and not the state a finished scan leaves behind.
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, root);
    ASSERT_TRUE(model->scanActivity().isScanning);

    // A reference to the live slice. It was bound after the scan began, but it would follow later
    // changes too, unlike the feedback copy above.
    const MainWindowSlices::Explorer& explorer = w.explorer();
    EXPECT_TRUE(explorer.explorerSearch.isEmpty());
    EXPECT_EQ(w.pointer().hoveredSearchNodeID, std::nullopt);
    EXPECT_EQ(w.mapHover().node(), nullptr);
    EXPECT_TRUE(explorer.focusTrail.empty());
    EXPECT_TRUE(explorer.forwardTrail.empty());
    EXPECT_EQ(w.sheets().inspectedNode, nullptr);
    EXPECT_EQ(w.sheets().inspectedRecommendation, std::nullopt);
    EXPECT_EQ(explorer.hoveredRecommendation, std::nullopt);
    EXPECT_EQ(explorer.hoveredLargeFile, std::nullopt);
    EXPECT_FALSE(w.layout().cleanupMode);
    EXPECT_EQ(explorer.selectedCategory, std::nullopt);
    EXPECT_EQ(w.pointer().hoveredCategory, std::nullopt);
    EXPECT_FALSE(w.feedback().summaryCopied);
    EXPECT_FALSE(w.sheets().showingScanIssues);
    EXPECT_FALSE(w.sheets().showingUnmappedExplanation);
    EXPECT_FALSE(w.sheets().showingScriptPreview);
    EXPECT_FALSE(w.sheets().showingCleanupConfirmation);
    EXPECT_TRUE(w.layout().safeRecommendationsExpanded);
    EXPECT_TRUE(w.layout().reviewRecommendationsExpanded);
    EXPECT_TRUE(w.layout().largestFilesExpanded);
    EXPECT_EQ(w.explorerState().searchCache().key(), std::nullopt);
    EXPECT_EQ(w.explorerState().searchCache().cachedQuery(), std::nullopt);
    EXPECT_EQ(w.explorerState().focusedCategoryTotalsCache().key(), std::nullopt);
    EXPECT_EQ(w.sidebarState().recommendationTotalsCache().key(), std::nullopt);
    // The completion id has to change although no completion is showing. The two copy ids checked
    // further down must stay as they were, so the reset may not renew every id in the slice.
    EXPECT_NE(w.feedback().scanCompletionID, feedbackBefore.scanCompletionID);
    EXPECT_FALSE(w.feedback().showingScanCompletion);

    // The tool set as pending on the navigation before the scan has become the active tool of the
    // sheets, and a new scan does not close it.
    EXPECT_EQ(w.sheets().activeTool, TavrikTool::activity);
    EXPECT_TRUE(w.feedback().copied);
    EXPECT_EQ(w.feedback().scriptCopyID, feedbackBefore.scriptCopyID);
    EXPECT_EQ(w.feedback().summaryCopyID, feedbackBefore.summaryCopyID);
    EXPECT_TRUE(w.feedback().isDropTargeted);
    EXPECT_EQ(w.layout().recommendationJumpTarget, "review");
    EXPECT_TRUE(w.pointer().hoveringScanRoot);
    EXPECT_TRUE(w.pointer().searchFocused);
    // The trails were emptied, yet the direction is still the outward one left by
    // navigateToFolder(1). Resetting the trails must not count as a navigation of its own.
    EXPECT_EQ(explorer.folderNavigationDirection, FolderNavigationDirection::outward);
    EXPECT_TRUE(w.layout().listMode);
    EXPECT_FALSE(w.layout().orbitMode);
    EXPECT_TRUE(w.layout().recommendationsVisible);
    // The folder is the same, so the live reading stays.
    EXPECT_EQ(w.feedback().liveVolume.has_value(), true);
    gate->open();
}

// Covers both ways of changing the shown folder: entering docs with explore, then returning to the
// scan root with navigateToFolder(0).
TEST_F(MainWindowStateTests, EnteringOrLeavingAFolderClearsSearchHoversAndCategoriesButNotTheSidebarHover) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    const Recommendation item = model->map().recommendations.front();
    w.explorerState().setExplorerSearch("read");
    ASSERT_EQ(pathsOf(w.explorerState().searchResults()),
              std::vector<std::string>{root + "/docs/readme.txt"});
    w.pointerState().setHoveredSearchNodeID(root + "/docs/readme.txt");
    w.explorerState().setSelectedCategory(DiskCategory::files);
    w.pointerState().setHoveredCategory(DiskCategory::build);
    // The sidebar previews replace one another: large file, recommendation, large file, and at
    // last the recommendation again. What is hovered when docs is entered is therefore the
    // recommendation, with no large file beside it.
    w.explorerState().previewLargeFile(LargeFile{root + "/docs/readme.txt", 5'000}, true);
    w.explorerState().previewRecommendation(item, true);
    w.explorerState().previewLargeFile(LargeFile{root + "/x", 1}, true);
    w.mapHover().setNode(childAt(root + "/docs"));
    w.explorerState().previewRecommendation(item, true);

    w.explorerState().explore(childAt(root + "/docs"));
    EXPECT_TRUE(w.explorer().explorerSearch.isEmpty());
    EXPECT_EQ(w.pointer().hoveredSearchNodeID, std::nullopt);
    EXPECT_EQ(w.explorer().selectedCategory, std::nullopt);
    EXPECT_EQ(w.pointer().hoveredCategory, std::nullopt);
    EXPECT_EQ(w.mapHover().node(), nullptr);
    EXPECT_EQ(w.explorerState().searchCache().key(), std::nullopt);
    // The hovered recommendation is a sidebar row, not an item of the folder that was left, so it
    // outlives the step into docs that cleared the map hover and the search hover.
    ASSERT_TRUE(w.explorer().hoveredRecommendation);
    EXPECT_EQ(w.explorer().hoveredRecommendation->id, item.id);

    w.explorerState().setSelectedCategory(DiskCategory::files);
    // Replaces the recommendation hover that survived the step into docs. Going back to the scan
    // root then has to clear this large file hover along with the category.
    w.explorerState().previewLargeFile(LargeFile{root + "/docs/readme.txt", 5'000}, true);
    w.explorerState().navigateToFolder(0);
    EXPECT_EQ(w.explorer().selectedCategory, std::nullopt);
    EXPECT_EQ(w.explorer().hoveredLargeFile, std::nullopt);
}

TEST_F(MainWindowStateTests, AQueryChangeClearsItsHoversAndAnEmptyQueryEmptiesTheSearchCache) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    // The upper-case query finds readme.txt, so matching ignores case. The search also gives the
    // cache a key, which the next query must leave in place.
    w.explorerState().setExplorerSearch("READ");
    ASSERT_EQ(w.explorerState().searchResults().size(), 1u);
    ASSERT_TRUE(w.explorerState().searchCache().key());
    w.pointerState().setHoveredSearchNodeID(root + "/docs/readme.txt");
    w.pointerState().setHoveredCategory(DiskCategory::files);
    w.explorerState().setSelectedCategory(DiskCategory::build);

    w.explorerState().setExplorerSearch("READM");
    EXPECT_EQ(w.pointer().hoveredSearchNodeID, std::nullopt);
    EXPECT_EQ(w.pointer().hoveredCategory, std::nullopt);
    EXPECT_EQ(w.explorer().selectedCategory, DiskCategory::build);
    EXPECT_TRUE(w.explorerState().searchCache().key());  // a new query only filters the same folder again

    // A query of spaces, tabs and line breaks counts as empty. Each round first searches for a
    // real word to fill the cache again, since otherwise the second and third blanks would find it
    // already emptied by the first.
    for (const char* blank : {"", "   ", " \n\t "}) {
        w.explorerState().setExplorerSearch("read");
        w.explorerState().searchResults();
        w.explorerState().setExplorerSearch(blank);
        EXPECT_EQ(w.explorerState().searchCache().key(), std::nullopt) << '"' << blank << '"';
        EXPECT_TRUE(w.explorerState().searchResults().empty());
    }
}

// The shown folder is indexed for the search off the main thread, so that a search typed once
// the map is on screen walks nothing; an empty query empties the cache but not the index;
// entering a folder indexes that folder; while a scan runs nothing is indexed.
TEST_F(MainWindowStateTests, TheShownFolderIsIndexedForSearchOffTheMainThread) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    // The index is built on a background thread and is missing at first, so the test has to wait
    // for it. Searching earlier could make the cache walk the tree itself and spoil the count of
    // zero walks below.
    ASSERT_TRUE(eventually([&] { return w.explorerState().preparedSearchIndex() != nullptr; }));
    EXPECT_EQ(w.explorerState().preparedSearchIndex()->key().path, w.explorerState().displayedRoot()->path);
    w.explorerState().setExplorerSearch("READ");
    EXPECT_EQ(pathsOf(w.explorerState().searchResults()),
              std::vector<std::string>{root + "/docs/readme.txt"});
    w.explorerState().setExplorerSearch("");
    EXPECT_EQ(w.explorerState().searchCache().key(), std::nullopt);
    ASSERT_TRUE(w.explorerState().preparedSearchIndex());
    w.explorerState().setExplorerSearch("read");
    EXPECT_EQ(pathsOf(w.explorerState().searchResults()),
              std::vector<std::string>{root + "/docs/readme.txt"});
    // Both searches were answered from the prepared index, including the one made after the empty
    // query had emptied the cache.
    EXPECT_EQ(w.explorerState().searchCache().treeWalkCount(), 0);

    w.explorerState().explore(childAt(root + "/docs"));
    // Checks the path as well as the pointer, because an index that is merely present could still
    // be the one of the scan root.
    ASSERT_TRUE(eventually([&] {
        return w.explorerState().preparedSearchIndex() &&
               w.explorerState().preparedSearchIndex()->key().path == root + "/docs";
    }));

    requestScan(*model, root);
    ASSERT_TRUE(model->scanActivity().isScanning);
    // The index of docs must be gone as soon as the scan runs, without waiting for an event: its
    // nodes belong to the map that is being replaced.
    EXPECT_EQ(w.explorerState().preparedSearchIndex(), nullptr);
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    // Waits for an index that carries the current scan generation. The path alone would not do,
    // since the same folder is scanned twice and an index of the earlier map could have the same
    // path.
    ASSERT_TRUE(eventually([&] {
        return w.explorerState().preparedSearchIndex() &&
               w.explorerState().preparedSearchIndex()->key().scanGeneration == model->map().scanGeneration;
    }));
}

TEST_F(MainWindowStateTests, ChangingTheLayoutClearsOnlyTheMapHover) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    w.explorerState().setExplorerSearch("read");
    w.explorerState().setSelectedCategory(DiskCategory::files);
    w.mapHover().setNode(childAt(root + "/docs"));
    // A copy of the whole explorer slice, so the comparison below covers the query, the selected
    // category, both trails and the sidebar hovers at once, whatever fields the slice holds.
    const MainWindowSlices::Explorer before = w.explorer();

    w.layoutState().setLayoutFlags(false, false);  // only the orbit flag changes
    EXPECT_EQ(w.mapHover().node(), nullptr);
    EXPECT_TRUE(w.explorer() == before);

    w.mapHover().setNode(childAt(root + "/docs"));
    // Passing the values already in force must leave the hover alone. It is the change of layout
    // that clears it, not the call.
    w.layoutState().setLayoutFlags(false, false);  // the same layout again
    EXPECT_NE(w.mapHover().node(), nullptr);
}

// The trails are two lists around the shown folder: the focus trail runs from the scan root
// inward, and the forward trail holds what was left, nearest folder first. With a, b, c, d
// entered, navigateToFolder(3) gives {a, b, c} and {d}, and navigateToFolder(1) from there gives
// {a} and {b, c, d}.
TEST_F(MainWindowStateTests, BackCrumbsAndForwardWalkTheTrailsWithoutMeasuring) {
    const std::string root = temp.mkdirs("Deep");
    temp.writeFile("Deep/a/b/c/d/file.bin", 10'000);
    temp.writeFile("Deep/a/b/c/d/e/f.bin", 10'000);
    makeModel();
    settle();
    mapFolder(root);
    MainWindowState& w = makeWindow();
    for (const char* path : {"/a", "/a/b", "/a/b/c", "/a/b/c/d"})
        w.explorerState().explore(childAt(root + path));
    ASSERT_EQ(w.explorer().focusTrail.size(), 4u);
    w.explorerState().navigateToFolder(3);  // trail A B C, forward D
    // Number of measurements so far. The folders walked here come from the scan with their
    // children, so the number must be the same after all the navigation below.
    const size_t measuredBefore = measured().size();

    using Trails = std::pair<std::vector<std::string>, std::vector<std::string>>;
    // Turns both trails into names so a case can state them as literals. It leaves out the
    // identity of the nodes, which the comparisons with `start` check separately.
    const auto names = [&](const MainWindowState& s) {
        Trails trails;
        for (const DiskNodePtr& node : s.explorer().focusTrail) trails.first.push_back(node->name);
        for (const DiskNodePtr& node : s.explorer().forwardTrail) trails.second.push_back(node->name);
        return trails;
    };
    // Keeps the node pointers of the first walk. Comparing trails with it later shows that going
    // forward puts back the very same nodes and not equal ones looked up or measured again.
    const MainWindowSlices::Explorer start = w.explorer();
    struct Case {
        const char* name;
        std::function<void(MainWindowState&)> act;
        Trails expected;
        FolderNavigationDirection direction;
    };
    const FolderNavigationDirection in = FolderNavigationDirection::inward;
    const FolderNavigationDirection out = FolderNavigationDirection::outward;
    for (const Case& c : std::vector<Case>{
             {"back",
              [](MainWindowState& s) { s.explorerState().navigateToFolder(2); },
              {{"a", "b"}, {"c", "d"}},
              out},
             {"scan-root crumb",
              [](MainWindowState& s) { s.explorerState().navigateToFolder(0); },
              {{}, {"a", "b", "c", "d"}},
              out},
             {"crumb of a",
              [](MainWindowState& s) { s.explorerState().navigateToFolder(1); },
              {{"a"}, {"b", "c", "d"}},
              out},
             {"index = count",
              [](MainWindowState& s) { s.explorerState().navigateToFolder(3); },
              {{"a", "b", "c"}, {"d"}},
              in},
             {"negative index",
              [](MainWindowState& s) { s.explorerState().navigateToFolder(-1); },
              {{"a", "b", "c"}, {"d"}},
              in},
             {"forward",
              [](MainWindowState& s) { s.explorerState().navigateForward(); },
              {{"a", "b", "c", "d"}, {}},
              in},
             {"back twice, forward",
              [](MainWindowState& s) {
                  // From {a, b, c} and {d}: index 2 gives {a, b} and {c, d}, index 1 gives {a} and
                  // {b, c, d}, and forward takes b back, giving {a, b} and {c, d}. The last step
                  // decides the direction, so it is inward.
                  s.explorerState().navigateToFolder(2);
                  s.explorerState().navigateToFolder(1);
                  s.explorerState().navigateForward();
              },
              {{"a", "b"}, {"c", "d"}},
              in},
             {"back, then enter another folder",
              [&](MainWindowState& s) {
                  // After this step c is first on the forward trail, yet entering it with explore
                  // drops the whole forward trail instead of taking c from it, so d is lost. This
                  // case has to stay last, because the common start of every case needs d to be
                  // reachable by going forward.
                  s.explorerState().navigateToFolder(2);
                  s.explorerState().explore(childAt(root + "/a/b/c"));
              },
              {{"a", "b", "c"}, {}},
              in},
         }) {
        // Each case starts from trail A B C with forward D, reached going forward (inward).
        w.explorerState().navigateToFolder(0);
        // Index 0 moved the whole focus trail to the forward trail, so three steps forward restore
        // {a, b, c} with d left over. This works after any case that keeps all four folders in the
        // two trails together.
        for (int i = 0; i < 3; ++i)
            w.explorerState().navigateForward();
        ASSERT_EQ(names(w), (Trails{{"a", "b", "c"}, {"d"}})) << c.name;
        ASSERT_EQ(w.explorer().focusTrail, start.focusTrail);
        c.act(w);
        EXPECT_EQ(names(w), c.expected) << c.name;
        EXPECT_EQ(w.explorer().folderNavigationDirection, c.direction) << c.name;
    }
    // Forward re-enters the stored nodes themselves and measures nothing.
    w.explorerState().navigateToFolder(0);
    w.explorerState().navigateForward();
    EXPECT_EQ(w.explorer().focusTrail.front(), start.focusTrail.front());
    EXPECT_EQ(measured().size(), measuredBefore);

    // An index outside the trail changes nothing, not even the direction.
    const MainWindowSlices::Explorer inward = w.explorer();
    ASSERT_EQ(inward.folderNavigationDirection, in);
    // The trail holds one folder, so index 1 equals its length and changes nothing, just like the
    // negative index after it. The valid range is from 0 to one less than the length.
    w.explorerState().navigateToFolder(1);
    w.explorerState().navigateToFolder(-3);
    EXPECT_TRUE(w.explorer() == inward);
    w.explorerState().navigateToFolder(0);
    // The trail is already empty here, so index 0 equals its length and this second call is
    // ignored. The direction stays the outward one set by the first.
    w.explorerState().navigateToFolder(0);
    EXPECT_EQ(w.explorer().folderNavigationDirection, out);
    // The last case above dropped d, so a, b and c are what is left to re-enter. Three calls use
    // them up and the fourth already finds an empty forward trail, which makes `atEnd` a state
    // that one more call must not alter.
    w.explorerState().navigateForward();
    w.explorerState().navigateForward();
    w.explorerState().navigateForward();
    w.explorerState().navigateForward();
    const MainWindowSlices::Explorer atEnd = w.explorer();
    w.explorerState().navigateForward();  // nothing left to re-enter
    EXPECT_TRUE(w.explorer() == atEnd);
}

// A map whose folder "A" lists a folder "X" the scan measured as a whole (bytes, no children),
// so opening X measures it in the background, held until the returned gate opens.
class ExploreMainWindowState : public MainWindowStateTests {
protected:
    std::shared_ptr<Gate> mapWithHeldMeasurement() {
        root = temp.mkdirs("Held");
        temp.writeFile("Held/A/X/inside.bin", 10'000);
        // The sizes add up at each level: X has 12,000 bytes and f.bin 8,000, which makes A
        // 20,000, and with g.bin at 10,000 the root has 30,000. Keep the sums consistent when
        // changing one of them.
        scanStandIn = [this](const std::string& folder, const ScanCancellation&,
                             const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            ScanSnapshot snapshot = snapshotOf(folder, 30'000);
            const DiskNodePtr x = folderNode(root + "/A/X", 12'000);
            const DiskNodePtr a = folderNode(root + "/A", 20'000, {x, fileNode(root + "/A/f.bin", 8'000)});
            snapshot.root = folderNode(folder, 30'000, {a, fileNode(root + "/g.bin", 10'000)});
            return JobOutcome(scannedAs(snapshot, std::nullopt));
        };
        const std::shared_ptr<Gate> gate = makeGate();
        measureStandIn = [gate](const std::string& path, const ScanCancellation& cancellation,
                                const DiskScanner::ProgressCallback&) {
            gate->wait();
            // Asked after the wait, not before it, so a measurement that was stopped while it was
            // held ends as cancelled instead of delivering a node.
            if (cancellation.isCancelled()) return JobOutcome<DiskScanner::ExplorationResult>::cancelled();
            DiskScanner::ExplorationResult result;
            result.node = folderNode(path, 12'000, {fileNode(path + "/inside.bin", 12'000)});
            return JobOutcome(result);
        };
        makeModel();
        settle();
        mapFolder(root);
        return gate;
    }
    std::string root;
};

TEST_F(ExploreMainWindowState, AMeasuredFolderIsEnteredWhenItsMeasurementArrives) {
    const std::shared_ptr<Gate> gate = mapWithHeldMeasurement();
    MainWindowState& w = makeWindow();
    w.explorerState().explore(childAt(root + "/A"));
    w.explorerState().navigateToFolder(0);
    ASSERT_EQ(w.explorer().forwardTrail.size(), 1u);
    w.explorerState().navigateForward();
    // The query and the two calls after it fill the search cache and the category totals for A.
    // Their empty keys at the end then show that entering X cleared them.
    w.explorerState().setExplorerSearch("inside");
    w.explorerState().searchResults();
    w.explorerState().displayedCategoryBytes();

    w.openNode(childAt(root + "/A/X"));
    EXPECT_EQ(model->exploration().exploringPath, root + "/A/X");
    // Opening X starts its measurement but does not enter it yet: A stays the shown folder until
    // the answer arrives.
    EXPECT_EQ(w.explorer().focusTrail.size(), 1u);
    gate->open();
    ASSERT_TRUE(eventually([&] { return w.explorer().focusTrail.size() == 2; }));
    const DiskNodePtr entered = w.explorerState().focusedNode();
    EXPECT_EQ(entered->path, root + "/A/X");
    EXPECT_EQ(entered->children.size(), 1u);  // the measured node, not the one opened
    EXPECT_TRUE(w.explorer().forwardTrail.empty());
    EXPECT_EQ(w.explorer().folderNavigationDirection, FolderNavigationDirection::inward);
    EXPECT_EQ(w.explorerState().searchCache().key(), std::nullopt);
    EXPECT_EQ(w.explorerState().focusedCategoryTotalsCache().key(), std::nullopt);
}

TEST_F(ExploreMainWindowState, GoingElsewhereWhileAFolderIsMeasuredStopsTheMeasurementAndDropsItsAnswer) {
    const std::shared_ptr<Gate> gate = mapWithHeldMeasurement();
    MainWindowState& w = makeWindow();
    struct Case {
        const char* name;
        std::function<void(MainWindowState&)> goElsewhere;
        // Length of the focus trail right after leaving. It must still be the same once the gate
        // has been opened and the late answer has had its chance to arrive.
        size_t trailAfter;
    };
    for (const Case& c : std::vector<Case>{
             {"back", [](MainWindowState& s) { s.explorerState().navigateToFolder(0); }, 0},
             {"forward",
              [](MainWindowState& s) {
                  // Goes out to the scan root and forward into A again, so the trail ends where it
                  // began. The measurement must be stopped all the same: being back in the folder
                  // from which X was opened does not revive the request.
                  s.explorerState().navigateToFolder(0);
                  s.explorerState().navigateForward();
              },
              1},
         }) {
        w.explorerState().navigateToFolder(0);
        w.explorerState().explore(model->map().snapshot->root->children.front());  // into A
        ASSERT_EQ(w.explorer().focusTrail.size(), 1u) << c.name;
        w.openNode(childAt(root + "/A/X"));
        ASSERT_EQ(model->exploration().exploringPath, root + "/A/X") << c.name;
        c.goElsewhere(w);
        EXPECT_EQ(model->exploration().exploringPath, std::nullopt) << c.name;
        // A copy taken before the gate opens. Comparing whole trails afterwards catches X being
        // entered late, and also one folder being swapped for another at the same length.
        const std::vector<DiskNodePtr> trail = w.explorer().focusTrail;
        EXPECT_EQ(trail.size(), c.trailAfter) << c.name;
        gate->open();
        settle();
        EXPECT_EQ(w.explorer().focusTrail, trail) << c.name;
    }
}

TEST_F(ExploreMainWindowState, FilesOpenTheInspectorAndFoldersWaitWhileAScanRuns) {
    mapWithHeldMeasurement();
    MainWindowState& w = makeWindow();
    // Both nodes are fetched before the scan starts. Once it runs without a tree there is no
    // displayed root, and childAt would return null.
    const DiskNodePtr file = childAt(root + "/g.bin");
    const DiskNodePtr folder = childAt(root + "/A");
    const std::shared_ptr<Gate> scanGate = holdScansAtGate();
    requestScan(*model, root);
    ASSERT_TRUE(model->scanActivity().isScanning);

    w.openNode(folder);
    EXPECT_TRUE(w.explorer().focusTrail.empty());
    w.openNode(file);
    EXPECT_EQ(w.sheets().inspectedNode, file);
    const std::optional<MainWindowState::NodeInspectorArguments> arguments = w.nodeInspectorArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(arguments->viewBytes, 0);  // nothing on screen while the new scan has no tree
    EXPECT_TRUE(arguments->isScanning);
    scanGate->open();
}

TEST_F(MainWindowStateTests, TheMapHoverGoesWhenTheShownTreeIsReplaced) {
    const std::string root = temp.mkdirs("Growing");
    const std::shared_ptr<Gate> gate = makeGate();
    scanStandIn = [&, gate](const std::string& folder, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                            const DiskScanner::PartialCallback& partial) {
        // Delivers a partial tree first and then waits, which gives the test time to hover
        // early.bin. The final snapshot is a new tree, so the hovered node is no longer part of
        // what is shown.
        partial(folderNode(folder, 10, {fileNode(folder + "/early.bin", 10)}), VolumeSpace{1, 2}, {});
        gate->wait();
        return JobOutcome(scannedAs(snapshotOf(folder), std::nullopt));
    };
    makeModel();
    MainWindowState& w = makeWindow();
    requestScan(*model, root);
    ASSERT_TRUE(eventually([&] { return model->scanActivity().scanPreview.root != nullptr; }));
    // A hover the list reported for an item of the partial tree.
    w.mapHover().setNode(w.explorerState().displayedRoot()->children.front());
    gate->open();
    ASSERT_TRUE(eventually([&] { return model->map().snapshot != nullptr; }));
    EXPECT_EQ(w.explorerState().displayedRoot(), model->map().snapshot->root);
    EXPECT_EQ(w.mapHover().node(), nullptr);
}

TEST_F(MainWindowStateTests, SidebarHoversSpotlightOneThingAndALeaveClearsOnlyItsOwnRow) {
    mapProjects();
    MainWindowState& w = makeWindow();
    ASSERT_GE(model->map().recommendations.size(), 2u);
    const Recommendation a = model->map().recommendations[0];
    const Recommendation b = model->map().recommendations[1];
    const LargeFile file{"/big.iso", 1};
    const std::set<std::string> aPaths(a.paths.begin(), a.paths.end());
    const std::set<std::string> bPaths(b.paths.begin(), b.paths.end());
    // One hover event and the paths that must be lit after it. The steps share one window and
    // build on each other, so their order matters: the second, for example, expects the first
    // recommendation to be still lit because the first step hovered it.
    struct Step {
        std::function<void()> act;
        std::set<std::string> spotlight;
    };
    const std::vector<Step> steps{
        {[&] { w.explorerState().previewRecommendation(a, true); }, aPaths},
        {[&] { w.explorerState().previewRecommendation(b, false); }, aPaths},  // leaving another row
        {[&] { w.explorerState().previewRecommendation(b, true); }, bPaths},
        {[&] { w.explorerState().previewLargeFile(file, true); }, {"/big.iso"}},
        {[&] { w.explorerState().previewRecommendation(b, false); },
         {"/big.iso"}},  // its row is no longer hovered
        {[&] {
             w.explorerState().previewLargeFile(LargeFile{"/other", 1}, false);
         },
         {"/big.iso"}},
        {[&] { w.explorerState().previewRecommendation(a, true); }, aPaths},  // clears the large file
        {[&] { w.explorerState().previewRecommendation(a, false); }, {}},
        {[&] { w.explorerState().previewLargeFile(file, true); }, {"/big.iso"}},
        {[&] { w.explorerState().previewLargeFile(file, false); }, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(w.explorerState().spotlightPaths(), steps[i].spotlight) << "step " << i;
        // At no step may both kinds of hover be set, which is why each new hover has to clear the
        // other kind.
        EXPECT_FALSE(w.explorer().hoveredRecommendation && w.explorer().hoveredLargeFile) << "step " << i;
    }
}

TEST_F(MainWindowStateTests, SafeSelectionFlagsAndTheCountRelatedToTheShownFolder) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    ASSERT_EQ(w.sidebarState().safe().size(), 1u);
    ASSERT_EQ(w.sidebarState().review().size(), 1u);
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;
    ASSERT_EQ(w.sidebarState().safe().front().paths, std::vector<std::string>{root + "/app/.next"});

    struct Case {
        std::set<std::string> selected;
        std::vector<const char*> trail;  // folders entered from the scan root
        bool allSafe;
        int64_t visible;
    };
    // The safe item lies at app/.next, so one selected safe item is counted from the scan root,
    // inside app and inside .next itself, but not from docs. The review item never adds to the
    // count, and whether all safe items are selected does not depend on the shown folder.
    for (const Case& c : std::vector<Case>{
             {{}, {}, false, 0},
             {{reviewID}, {}, false, 0},
             {{safeID}, {}, true, 1},
             {{safeID, reviewID}, {}, true, 1},
             {{safeID}, {"/app"}, true, 1},                 // the location lies inside
             {{safeID}, {"/app", "/app/.next"}, true, 1},   // the location itself
             {{safeID}, {"/docs"}, true, 0},                // elsewhere
             {{reviewID}, {"/app"}, false, 0},
         }) {
        // Returns to the scan root first, because the paths in `trail` are looked up from there
        // and childAt sees one level at a time.
        w.explorerState().navigateToFolder(0);
        model->setSelectedIDs(c.selected);
        for (const char* path : c.trail)
            w.explorerState().explore(childAt(root + path));
        ASSERT_EQ(w.explorer().focusTrail.size(), c.trail.size());
        EXPECT_EQ(w.sidebarState().allSafeSelected(), c.allSafe)
            << c.selected.size() << " " << c.trail.size();
        EXPECT_EQ(w.sidebarState().visibleSelectedSafeCount(), c.visible)
            << c.selected.size() << " " << c.trail.size();
    }

    // A map without a safe item: never "all selected", also with nothing selected.
    temp.writeFile("Plain/notes.txt", 100);
    mapFolder(temp / "Plain");
    EXPECT_TRUE(w.sidebarState().safe().empty());
    model->setSelectedIDs({});
    // Without a safe item, "every safe item is selected" would hold trivially, so the empty list
    // has to be answered with false explicitly.
    EXPECT_FALSE(w.sidebarState().allSafeSelected());
}

TEST_F(MainWindowStateTests, TheScanRootIsLabelledByWhatWasScanned) {
    MainWindowState& w = makeWindow();
    // No scan has been made yet, and the label falls back to the startup disk. The next two scans
    // give the other outcomes: the folder passed to the window as its home directory, then an
    // ordinary folder shown by its own name.
    EXPECT_EQ(w.scanRootLabel(), "Startup disk");
    temp.writeFile("home/notes.txt", 100);
    mapFolder(home);
    EXPECT_EQ(w.scanRootLabel(), "~ Home");
    mapFolder(makeProjectTree("Work Stuff"));
    EXPECT_EQ(w.scanRootLabel(), "Work Stuff");
}

// The model has started but nothing was scanned, so each derived value has to cope with a null
// root. The search is given a real query, since an empty one would return no results for a
// different reason.
TEST_F(MainWindowStateTests, DerivedValuesWithoutAMapAreEmpty) {
    MainWindowState& w = makeWindow();
    EXPECT_EQ(w.explorerState().displayedRoot(), nullptr);
    EXPECT_TRUE(w.explorerState().displayedCategoryBytes().empty());
    w.explorerState().setExplorerSearch("a");
    EXPECT_TRUE(w.explorerState().searchResults().empty());
    EXPECT_EQ(w.sidebarState().visibleSelectedSafeCount(), 0);
    EXPECT_EQ(w.sidebarState().recommendationTotals(), RecommendationTotalsCache::Totals::empty);
    EXPECT_EQ(w.displayedVolume().has_value(), false);
    EXPECT_EQ(w.explorerState().opaqueFolderKind(), std::nullopt);
}

TEST_F(MainWindowStateTests, ScanningADependencyFolderShowsItsBlockCardOnceTheScanHasFinished) {
    temp.writeFile("Proj/node_modules/pkg/index.js", 4'000);
    const std::string folder = temp / "Proj/node_modules";
    makeModel();
    MainWindowState& w = makeWindow();
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, folder);
    // The requested path already ends in node_modules, but the kind must stay unset while the scan
    // is held. It appears only with the finished snapshot.
    EXPECT_EQ(w.explorerState().opaqueFolderKind(), std::nullopt);
    gate->open();
    ASSERT_TRUE(eventually([&] { return model->map().snapshot != nullptr; }));
    EXPECT_EQ(w.explorerState().opaqueFolderKind(), OpaqueFolderKind::nodeModules);
}

TEST_F(MainWindowStateTests, ShownValuesFollowTheShownFolderAndTheMapNeverTheLiveReading) {
    const std::string root = mapProjects();
    setVolume(root, VolumeSpace{1, 3});
    MainWindowState& w = makeWindow();
    ASSERT_TRUE(w.feedback().liveVolume);

    // At the scan root the totals come from the map itself. Inside app they are those of the app
    // node, so the two sources are checked one after the other.
    EXPECT_EQ(w.explorerState().displayedCategoryBytes(), model->map().snapshotCategoryBytes);
    const DiskNodePtr app = childAt(root + "/app");
    w.explorerState().explore(app);
    EXPECT_EQ(w.explorerState().displayedCategoryBytes(), app->categoryTotals());
    w.explorerState().displayedCategoryBytes();
    // Inside app the totals were asked for twice and computed once, and the earlier request at the
    // scan root did not count as a computation.
    EXPECT_EQ(w.explorerState().focusedCategoryTotalsCache().recomputeCount(), 1);

    const VolumeSpace scanned = model->map().snapshot->volume;
    ASSERT_TRUE(w.displayedVolume());
    EXPECT_EQ(w.displayedVolume()->free, scanned.free);
    // The live reading is 1 free of 3 from the table, while displayedVolume keeps the free space
    // recorded by the scan. The two accessors must not be exchanged.
    EXPECT_EQ(w.freeMetricVolume()->free, 1);

    // Rows above the explorer: the capacity row needs a volume with a total and a tree on screen.
    EXPECT_EQ(w.columnRows().capacityRow, scanned.total > 0);
    EXPECT_FALSE(w.columnRows().scanGapBanner);
    EXPECT_FALSE(w.columnRows().noticeBanner);
    model->setScanError(text("Something went wrong."));
    EXPECT_TRUE(w.columnRows().noticeBanner);
    // Clears the error before the notice is set, so the second expectation depends on the location
    // notice alone.
    model->setScanError(std::nullopt);
    model->setLocationNotice(text("Somewhere else."));
    EXPECT_TRUE(w.columnRows().noticeBanner);
}

TEST_F(MainWindowStateTests, AJumpOpensOnlyItsSectionAndShowsTheSidebar) {
    MainWindowState& w = makeWindow();
    w.layoutState().setSectionsExpanded(false, false, false);
    w.layoutState().setRecommendationsVisible(false);

    w.layoutState().jumpToRecommendation("review");
    EXPECT_FALSE(w.layout().safeRecommendationsExpanded);
    EXPECT_TRUE(w.layout().reviewRecommendationsExpanded);
    EXPECT_FALSE(w.layout().largestFilesExpanded);
    EXPECT_TRUE(w.layout().recommendationsVisible);
    // Taking the target returns it and empties it, so a jump is carried out once.
    EXPECT_EQ(w.layoutState().takeRecommendationJumpTarget(), "review");
    EXPECT_EQ(w.layout().recommendationJumpTarget, std::nullopt);

    w.layoutState().setSectionsExpanded(false, false, std::nullopt);
    // An unknown section name opens nothing, yet it is still stored as the target. The following
    // jump to "safe" replaces it and opens its own section, leaving review closed.
    w.layoutState().jumpToRecommendation("elsewhere");
    EXPECT_FALSE(w.layout().safeRecommendationsExpanded);
    EXPECT_FALSE(w.layout().reviewRecommendationsExpanded);
    EXPECT_EQ(w.layout().recommendationJumpTarget, "elsewhere");
    w.layoutState().jumpToRecommendation("safe");
    EXPECT_TRUE(w.layout().safeRecommendationsExpanded);
    EXPECT_FALSE(w.layout().reviewRecommendationsExpanded);
}
