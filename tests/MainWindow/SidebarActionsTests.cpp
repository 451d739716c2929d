// What the recommendations sidebar asks of the main window's state, driven against a real disk
// map model on fixture folders: the jump handshake and its deferred scroll, the jump menu, the
// footer's selection buttons, copy, clean and the confirmation, the preview button and the tool
// shortcuts.

#include <filesystem>

#include "MainWindow/MainWindowStateTestSupport.h"

using namespace tavrik::test;
using RecommendationPanelRules::Section;

// The tests drive the window's state objects directly, without widgets, and read the outcome back
// from the shared model and from the fixture's clock, clipboard and trash. Each one maps a fixture
// folder before it makes the window, so the sidebar's lists already have items when the test asks
// for them.
class SidebarActionsTests : public MainWindowStateTest {};

TEST_F(SidebarActionsTests, AJumpRequestIsTakenAtOnceAndScrollsLaterToTheGenerationCurrentThen) {
    mapProjects();
    MainWindowState& w = makeWindow();
    QObject panel;
    std::vector<std::string> scrolled;
    const auto scrollTo = [&](const std::string& anchor) { scrolled.push_back(anchor); };

    // Nothing pending: nothing scheduled.
    w.sidebarState().performRecommendationJump(&panel, scrollTo);
    // The delay given to pending() and run() picks the callbacks by their wait; 0 is the deferred
    // scroll, so this count shows whether one was queued.
    EXPECT_EQ(clock.pending(0), 0);

    const int64_t generation = model->map().scanGeneration;
    w.layoutState().jumpToRecommendation("safe");
    w.sidebarState().performRecommendationJump(&panel, scrollTo);
    EXPECT_EQ(w.layout().recommendationJumpTarget, std::nullopt) << "taken before the scroll runs";
    EXPECT_TRUE(scrolled.empty()) << "the scroll waits for the panel's layout";
    w.sidebarState().performRecommendationJump(&panel, scrollTo);  // the target's own change back to none
    // Still one: the second call found the target already taken and queued nothing. Two callbacks
    // here would scroll the panel twice for one request.
    EXPECT_EQ(clock.pending(0), 1);
    clock.run(0);
    EXPECT_EQ(scrolled, std::vector<std::string>{"safe-" + std::to_string(generation)});

    // The same section again is a new request, and the scroll reads the generation when it runs.
    w.layoutState().jumpToRecommendation("safe");
    w.sidebarState().performRecommendationJump(&panel, scrollTo);
    // Scanning between the request and the run is the point of this half. An anchor built when the
    // jump was requested would still carry the old generation and equal the first one.
    mapFolder(temp / "Projects");
    clock.run(0);
    // Fatal, because the next line indexes the second entry.
    ASSERT_EQ(scrolled.size(), 2u);
    EXPECT_EQ(scrolled[1], "safe-" + std::to_string(model->map().scanGeneration));
    EXPECT_NE(scrolled[1], scrolled[0]);
}

TEST_F(SidebarActionsTests, AJumpMenuItemOpensOnlyItsSectionAndNamesItsAnchor) {
    mapProjects();
    MainWindowState& w = makeWindow();
    const std::string g = std::to_string(model->map().scanGeneration);
    struct Case {
        Section section;
        std::string anchor;
        bool safe, review, files;
    };
    // An anchor is the section's word and the scan generation, so generation 3 gives "safe-3". The
    // largest files use the shorter word "files".
    for (const Case& c : {Case{Section::safe, "safe-" + g, true, false, false},
                          Case{Section::review, "review-" + g, false, true, false},
                          Case{Section::largestFiles, "files-" + g, false, false, true}}) {
        // With all three closed before each case, an open section afterwards can only come from
        // this call and not from the case before it.
        w.layoutState().setSectionsExpanded(false, false, false);
        EXPECT_EQ(w.sidebarState().openSectionForJump(c.section), c.anchor);
        EXPECT_EQ(w.layout().safeRecommendationsExpanded, c.safe) << c.anchor;
        EXPECT_EQ(w.layout().reviewRecommendationsExpanded, c.review) << c.anchor;
        EXPECT_EQ(w.layout().largestFilesExpanded, c.files) << c.anchor;
        // The menu gets its anchor as the return value, so no jump target is left behind for
        // performRecommendationJump to scroll to a second time.
        EXPECT_EQ(w.layout().recommendationJumpTarget, std::nullopt);
    }
}

TEST_F(SidebarActionsTests, SelectAndClearSafeKeepReviewChoicesAndClearAllEmptiesTheSelection) {
    mapProjects();
    MainWindowState& w = makeWindow();
    // front() needs at least one item in each list, which the mapped fixture folder provides.
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;

    // Only a review item is selected, so the footer sees no selected safe item and offers to
    // select them.
    model->setSelectedIDs({reviewID});
    EXPECT_EQ(RecommendationPanelRules::footer(w.sidebarState().footerInputs()).selectSafeTitle,
              "Select safe");
    // The same call works in both directions: {review} becomes {safe, review} here, and the next
    // call takes it back to {review}. The review choice must survive both.
    w.sidebarState().toggleSafeSelection();
    EXPECT_EQ(model->selection().selectedIDs, (std::set<std::string>{safeID, reviewID}));
    EXPECT_EQ(RecommendationPanelRules::footer(w.sidebarState().footerInputs()).selectSafeTitle,
              "Clear safe");
    w.sidebarState().toggleSafeSelection();
    EXPECT_EQ(model->selection().selectedIDs, std::set<std::string>{reviewID});

    // Select the safe item again, so that clearing has one item of each kind to remove.
    w.sidebarState().toggleSafeSelection();
    w.sidebarState().clearSelection();
    EXPECT_TRUE(model->selection().selectedIDs.empty());
    const RecommendationPanelRules::FooterInputs in = w.sidebarState().footerInputs();
    EXPECT_EQ(in.selectedSafeCount, 0);
    EXPECT_FALSE(in.hasSelection);
    // This flag tells what the map offers, not what is selected, so it stays true after everything
    // is cleared.
    EXPECT_TRUE(in.hasSafeItems);
}

TEST_F(SidebarActionsTests, CopyShowsCopiedOnlyWhenTheModelCopiedAndARefusalLeavesItsMessage) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    model->setSelectedIDs({w.sidebarState().safe().front().id});

    w.sidebarState().copySelectedScript();
    EXPECT_EQ(clipboard->texts.size(), 1u);
    EXPECT_TRUE(w.feedback().copied);
    EXPECT_EQ(RecommendationPanelRules::footer(w.sidebarState().footerInputs()).copyTitle, "Copied");
    // The "Copied" title goes back only when this delay has run on the test's clock; no real time
    // passes.
    clock.run(FeedbackState::kCopyFeedbackMilliseconds);
    EXPECT_FALSE(w.feedback().copied);

    // The build folder was replaced since the scan: nothing is copied and the reason stays.
    const QUuid before = w.feedback().scriptCopyID;
    // The folder is removed and then made again at the same path with other content. The path
    // exists when the copy is asked for, so a check for existence alone would not refuse it.
    std::filesystem::remove_all(root + "/app/.next");
    temp.writeFile("Projects/app/.next/cache/new", 10);
    w.sidebarState().copySelectedScript();
    // The one text is the first copy's; the refused copy added nothing to the clipboard.
    EXPECT_EQ(clipboard->texts.size(), 1u);
    EXPECT_FALSE(w.feedback().copied);
    EXPECT_EQ(w.feedback().scriptCopyID, before);
    EXPECT_EQ(model->notices().scanError,
              QStringLiteral("A cleanup location changed. Scan again before copying cleanup commands."));
}

TEST_F(SidebarActionsTests, OnASavedMapCopyCleanAndPreviewScanAgainKeepingWhatStillMatches) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    // A copy, not a reference: the scans below replace the model's snapshot, while the loader must
    // keep returning this one.
    const ScanSnapshot saved = *model->map().snapshot;
    // Whatever path is asked for, the saved map is returned, so scanRecent can show a cached map.
    stores.load = [saved](const std::string&) { return std::optional<ScanSnapshot>(saved); };
    const std::string safeID = w.sidebarState().safe().front().id;
    const std::string reviewID = w.sidebarState().review().front().id;

    using Press = void (SidebarState::*)();
    // The three buttons share one rule on a saved map, so they run through the same checks by
    // member pointer.
    for (Press press :
         {&SidebarState::copySelectedScript, &SidebarState::requestCleanup, &SidebarState::pressPreview}) {
        model->scanRecent(root);
        // The press must land on the saved map; on a fresh one the button would do its own work
        // instead of scanning.
        ASSERT_TRUE(eventually([&] { return model->map().isShowingCachedScan; }));
        model->setSelectedIDs({safeID, reviewID});
        // Read once the saved map is showing, so the step of one below counts only the scan that
        // the press started.
        const int64_t generation = model->map().scanGeneration;
        (w.sidebarState().*press)();
        ASSERT_TRUE(scanRequestSettled(*model));
        EXPECT_EQ(model->map().scanGeneration, generation + 1) << "a fresh scan started";
        // None of the three buttons went on to its own action: nothing was copied and neither
        // sheet opened.
        EXPECT_FALSE(w.feedback().copied);
        EXPECT_FALSE(w.sheets().showingCleanupConfirmation);
        EXPECT_FALSE(w.sheets().showingScriptPreview);
        // The selection is compared on the finished map, and the next round must not begin while
        // this scan is running.
        ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
        EXPECT_EQ(model->selection().selectedIDs, (std::set<std::string>{safeID, reviewID}));
    }

    // Review notes alone need no fresh map: the preview opens.
    model->scanRecent(root);
    ASSERT_TRUE(eventually([&] { return model->map().isShowingCachedScan; }));
    model->setSelectedIDs({reviewID});
    EXPECT_EQ(w.sidebarState().previewButton().title, "Preview notes");
    w.sidebarState().pressPreview();
    EXPECT_TRUE(w.sheets().showingScriptPreview);
}

TEST_F(SidebarActionsTests, CleanAsksForConfirmationAndTheConfirmedItemsAreCleaned) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    model->setSelectedIDs({w.sidebarState().safe().front().id, w.sidebarState().review().front().id});

    w.sidebarState().requestCleanup();
    EXPECT_TRUE(w.sheets().showingCleanupConfirmation);
    const std::vector<Recommendation> confirmed = w.sidebarState().cleanupConfirmationArguments().items;
    // Two items are selected but one is confirmed: the review item is left out, and the trash
    // below shows that the safe one remains.
    ASSERT_EQ(confirmed.size(), 1u);

    // The user changed the selection behind the sheet: what the sheet showed is what goes.
    model->setSelectedIDs({w.sidebarState().review().front().id});
    w.sheetsState().confirmCleanup(confirmed);
    EXPECT_FALSE(w.sheets().showingCleanupConfirmation);
    ASSERT_TRUE(eventually([&] { return model->cleanup().cleanupReport.has_value(); }));
    EXPECT_EQ(trash->moved(), std::vector<std::string>{root + "/app/.next"});
    // Cleaning is followed by a new scan; wait for it so the test does not end while it runs.
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
}

TEST_F(SidebarActionsTests, ARefusedCleanupLeavesItsReasonAfterTheConfirmationCloses) {
    mapProjects();
    MainWindowState& w = makeWindow();
    model->setSelectedIDs({w.sidebarState().safe().front().id});
    w.sidebarState().requestCleanup();
    const std::vector<Recommendation> confirmed = w.sidebarState().cleanupConfirmationArguments().items;

    // A scan started behind the sheet.
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, temp / "Projects");
    w.sheetsState().confirmCleanup(confirmed);
    EXPECT_FALSE(w.sheets().showingCleanupConfirmation);
    EXPECT_FALSE(model->cleanup().isCleaning);
    EXPECT_EQ(model->notices().scanError,
              QStringLiteral("Wait for the scan to finish before cleaning selected items."));
    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    // Checked after the scan has ended, which shows that the refused cleanup was dropped and not
    // kept to run later.
    EXPECT_TRUE(trash->moved().empty());
}

TEST_F(SidebarActionsTests, TheDuplicateFinderWaitsForTheScanAndTheOtherToolsOpen) {
    mapProjects();
    MainWindowState& w = makeWindow();
    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, temp / "Projects");
    w.sheetsState().openTool(TavrikTool::duplicates);
    EXPECT_EQ(w.sheets().activeTool, std::nullopt);
    // Opened while the same scan is still held, so the wait belongs to the duplicate finder alone.
    w.sheetsState().openTool(TavrikTool::devCleanup);
    EXPECT_EQ(w.sheets().activeTool, TavrikTool::devCleanup);
    gate->open();
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    // This replaces the tool already open, with no need to close it first.
    w.sheetsState().openTool(TavrikTool::duplicates);
    EXPECT_EQ(w.sheets().activeTool, TavrikTool::duplicates);
}

TEST_F(SidebarActionsTests, EmptyCardScanAgainScansTheFolderMappedNowWithoutKeptChoices) {
    const std::string root = mapProjects();
    MainWindowState& w = makeWindow();
    // Selecting only the review item makes the two outcomes differ: kept choices would leave it
    // selected, a new selection leaves the safe item.
    model->setSelectedIDs({w.sidebarState().review().front().id});
    w.scanAgain();
    // Settle the request first; isScanning alone could still be false because the scan had not
    // begun, and the next wait would end too early.
    ASSERT_TRUE(scanRequestSettled(*model));
    ASSERT_TRUE(eventually([&] { return !model->scanActivity().isScanning; }));
    EXPECT_EQ(model->map().selectedURL, root);
    // A new map without a kept list selects its safe items only.
    EXPECT_EQ(model->selection().selectedIDs, std::set<std::string>{w.sidebarState().safe().front().id});
}
