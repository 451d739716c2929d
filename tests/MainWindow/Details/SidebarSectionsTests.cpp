/*
 * Drives the two sidebar sections as widgets and checks what they report and draw. Records go in
 * through setInputs, rows are then looked up by id or path, and clicks or emitted row signals come
 * back as section signals, which spies or event lists capture in order. The order is part of the
 * contract: a hover ends before the inspect, reveal or collapse that follows it. Animated values
 * are read after moving the test environment's timeline by hand, once with motion and once with
 * reduced motion. Row pointers must be looked up again after a collapse, while a new list may
 * reuse them.
 */
#include "MainWindow/Details/SidebarSections.h"

#include "Platform/FileManagerHandOff.h"
#include "MotionExpectations.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The title differs from the id, so a check can tell which of the two a row uses. At 1,000,000
// bytes each, two records match the group total of 2,000,000 passed in below.
Recommendation recommendation(const std::string& id, RecommendationKind kind) {
    Recommendation item;
    item.id = id;
    item.title = id + " title";
    item.bytes = 1'000'000;
    item.kind = kind;
    return item;
}

// Records what a section reports, in order, as short texts.
struct Events {
    std::vector<std::string> list;
    // The connected lambdas capture this, so the Events object must stay at the same address for
    // as long as the section can still emit.
    void watch(RecommendationSection& section) {
        QObject::connect(&section, &RecommendationSection::hoverChanged,
                         [this](const Recommendation& item, bool on) {
                             list.push_back("hover " + item.id + (on ? " on" : " off"));
                         });
        QObject::connect(&section, &RecommendationSection::inspectRequested,
                         [this](const Recommendation& item) { list.push_back("inspect " + item.id); });
        QObject::connect(&section, &RecommendationSection::expandedChanged,
                         [this](bool expanded) { list.push_back(expanded ? "expanded" : "collapsed"); });
    }
};

// npm comes before pip, and tests that reuse or drop rows rely on this order.
const std::vector<Recommendation> kSafe{recommendation("npm", RecommendationKind::safe),
                                        recommendation("pip", RecommendationKind::safe)};
const std::vector<Recommendation> kReview{recommendation("downloads", RecommendationKind::review)};

TEST(RecommendationSection, CheckBoxesChangeOnlyTheirOwnIdInTheSharedSelection) {
    RecommendationSection safe;
    // One id belongs to the other group and one to no record at all; both must survive a click in
    // this section.
    const std::set<std::string> shared{"downloads", "stale-id"};
    safe.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, shared, true);
    QSignalSpy spy(&safe, &RecommendationSection::selectedIDsChanged);
    safe.checkBox("pip")->click();
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the whole new selection, not just the changed id, so an owner can store
    // it as it is.
    EXPECT_EQ(spy.takeFirst().at(0).value<std::set<std::string>>(),
              (std::set<std::string>{"downloads", "pip", "stale-id"}));
    // The text and the ring already follow the click although nobody has called setInputs again: 1
    // of 2 rows gives 0.5.
    EXPECT_EQ(safe.selectionText(), QStringLiteral("1/2 selected"));
    EXPECT_DOUBLE_EQ(safe.ringFraction(), 0.5);

    // A review row is switched on and off the same way; ids of the other group stay.
    RecommendationSection review;
    review.setInputs(QStringLiteral("Review first"), 1'000'000, RecommendationKind::review, kReview, {"npm"}, true);
    QSignalSpy reviewSpy(&review, &RecommendationSection::selectedIDsChanged);
    review.checkBox("downloads")->click();
    review.checkBox("downloads")->click();
    ASSERT_EQ(reviewSpy.count(), 2);
    // The first click adds downloads to npm, and the second takes it out again and leaves npm
    // alone.
    EXPECT_EQ(reviewSpy.at(0).at(0).value<std::set<std::string>>(), (std::set<std::string>{"downloads", "npm"}));
    EXPECT_EQ(reviewSpy.at(1).at(0).value<std::set<std::string>>(), (std::set<std::string>{"npm"}));

    // An owner that writes the selection back keeps the boxes in step.
    safe.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {"npm", "pip"}, true);
    EXPECT_TRUE(safe.checkBox("npm")->isChecked());
    EXPECT_EQ(safe.selectionText(), QStringLiteral("2/2 selected"));
    EXPECT_DOUBLE_EQ(safe.ringFraction(), 1.0);

    // A selected row carries the 3 by 29 point bar at its leading edge, centred; others none.
    const auto bar = [](HoverRow* row) -> QWidget* {
        // The bar is recognised by its size among the row's direct children, so a change to that
        // size makes this lookup return null.
        for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->size() == QSize(3, 29)) return child;
        }
        return nullptr;
    };
    ASSERT_NE(bar(safe.row("npm")), nullptr);
    // The section is never shown here, so isVisible would be false for each child; isHidden tells
    // whether the bar itself was hidden.
    EXPECT_FALSE(bar(safe.row("npm"))->isHidden());
    // The top edge uses integer division: a row 44 high would put the bar at y = 7.
    EXPECT_EQ(bar(safe.row("npm"))->geometry(), QRect(0, (safe.row("npm")->height() - 29) / 2, 3, 29));
    safe.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {"pip"}, true);
    // Deselecting hides the bar but keeps the widget, which is why the lookup still finds it.
    EXPECT_TRUE(bar(safe.row("npm"))->isHidden());
    EXPECT_FALSE(bar(safe.row("pip"))->isHidden());
}

TEST(RecommendationSection, HoverEndsBeforeInspectAndBeforeCollapse) {
    RecommendationSection section;
    section.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {}, true);
    section.resize(320, 200);
    Events events;
    events.watch(section);
    QSignalSpy selection(&section, &RecommendationSection::selectedIDsChanged);

    // Emitting the row's signal stands for the pointer entering, so the test does not depend on
    // where the real pointer is.
    emit section.row("npm")->entered();
    EXPECT_EQ(section.hoveredID(), "npm");
    // The point lies on the row's body, away from the check box, so the click asks to inspect.
    QTest::mouseClick(section.row("npm"), Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_FALSE(section.hoveredID());
    EXPECT_EQ(selection.count(), 0);  // a click on the row's body never selects

    emit section.row("pip")->entered();
    // A header click collapses the group, after which its rows can no longer be looked up.
    QTest::mouseClick(section.header(), Qt::LeftButton);
    EXPECT_FALSE(section.hoveredID());
    EXPECT_EQ(section.row("pip"), nullptr);
    // One list for all three signals shows their relative order, which separate spies would not.
    // Each "off" must come before the inspect or the collapse that caused it.
    EXPECT_EQ(events.list, (std::vector<std::string>{"hover npm on", "hover npm off", "inspect npm", "hover pip on",
                                                     "hover pip off", "collapsed"}));
}

TEST(RecommendationSection, ARowThatGoesAwayWhileHoveredEndsItsHover) {
    RecommendationSection section;
    section.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {}, true);
    Events events;
    events.watch(section);
    emit section.row("pip")->entered();
    // The new list holds npm alone, so the hovered pip row goes and its hover must end here.
    section.setInputs(QStringLiteral("Safe to remove"), 1'000'000, RecommendationKind::safe, {kSafe[0]}, {}, true);
    // Emptying the group removes the remaining row, but no hover is open any more, so no second
    // "off" may follow.
    section.setInputs(QStringLiteral("Safe to remove"), 1'000'000, RecommendationKind::safe, {}, {}, true);
    EXPECT_EQ(events.list, (std::vector<std::string>{"hover pip on", "hover pip off"}));
    EXPECT_FALSE(section.hoveredID());
    EXPECT_TRUE(section.isHidden());  // an empty group draws nothing
}

TEST(LargeFileSection, ClickEndsHoverThenRevealsAndTheMenuCopiesThePath) {
    // The environment supplies the clipboard that is read back below, so the system clipboard
    // plays no part in the check.
    ViewTestEnvironment environment;
    RecordingFileManager fileManager;
    LargeFileSection section(fileManager, environment.view());
    // The paths are meant not to exist, which sends the reveal to a folder instead of a file. The
    // sizes give shares of 4/4 = 1.0 and 2/4 = 0.5.
    const std::vector<LargeFile> files{{"/gone/big.mov", 4'000'000'000}, {"/gone/half.iso", 2'000'000'000}};
    // The first flag marks a list that is still growing during a scan and selects the "so far"
    // title; the second opens the group.
    section.setInputs(files, true, true);
    section.resize(320, 200);
    EXPECT_EQ(section.titleText(), QStringLiteral("Largest files so far"));
    EXPECT_DOUBLE_EQ(section.share("/gone/big.mov"), 1.0);
    EXPECT_DOUBLE_EQ(section.share("/gone/half.iso"), 0.5);

    std::vector<std::string> events;
    // Each event also notes how many reveals were recorded by then, so "off reveals=0" proves that
    // the hover ended before the file manager was called.
    QObject::connect(&section, &LargeFileSection::hoverChanged, [&](const LargeFile& file, bool on) {
        events.push_back(file.path + (on ? " on" : " off") + " reveals=" +
                         std::to_string(fileManager.shownItems.size() + fileManager.openedFolders.size()));
    });
    emit section.row("/gone/half.iso")->entered();
    QTest::mouseClick(section.row("/gone/half.iso"), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(events, (std::vector<std::string>{"/gone/half.iso on reveals=0", "/gone/half.iso off reveals=0"}));
    // The file is gone: the nearest existing folder opens.
    EXPECT_EQ(fileManager.openedFolders, std::vector<std::string>{"/"});

    section.copyPath("/gone/big.mov");
    EXPECT_EQ(environment.clipboard.texts, std::vector<std::string>{"/gone/big.mov"});

    // The hovered row disappearing reports the end of its hover; a row that was not hovered does not.
    events.clear();
    emit section.row("/gone/big.mov")->entered();
    // The list keeps half.iso and drops the hovered big.mov, which ends the hover. The next call
    // drops half.iso, which was not hovered and stays silent.
    section.setInputs({files[1]}, false, true);
    section.setInputs({}, false, true);
    EXPECT_EQ(events.size(), 2u);
    // The first 18 characters cover the path (13) and " off " (5). The rest is the reveal count,
    // which the earlier click has already raised.
    EXPECT_EQ(events.back().substr(0, 18), "/gone/big.mov off ");
}

TEST(SidebarSections, TakeTheirRowsFromTheModelSlices) {
    DiskMapState::Map map;
    // The kinds are mixed on purpose: the section has to pick out its own kind from the full list.
    map.recommendations = {kSafe[0], kReview[0], kSafe[1]};
    DiskMapState::Selection selection;
    selection.selectedIDs = {"downloads", "npm"};
    RecommendationSection review;
    review.setInputs(RecommendationKind::review, 5, map, selection, true);
    EXPECT_NE(review.row("downloads"), nullptr);
    EXPECT_EQ(review.row("npm"), nullptr);
    // Two ids are selected in the model, but npm is of the other kind, so the count is 1 of 1.
    EXPECT_EQ(review.selectionText(), QStringLiteral("1/1 selected"));

    RecordingFileManager fileManager;
    LargeFileSection files(fileManager);
    DiskMapState::ScanActivity activity;
    // With no snapshot in the map, the rows come from the scan preview and the title says "so
    // far".
    activity.scanPreview.largestFiles = {{"/live.iso", 300'000'000}};
    files.setInputs(map, activity, true);
    EXPECT_EQ(files.titleText(), QStringLiteral("Largest files so far"));
    EXPECT_NE(files.row("/live.iso"), nullptr);
    auto snapshot = std::make_shared<ScanSnapshot>();
    snapshot->largestFiles = {{"/done.iso", 200'000'000}};
    // Once a snapshot is present it wins, although the activity passed in next still carries the
    // preview with /live.iso.
    map.snapshot = snapshot;
    files.setInputs(map, activity, true);
    EXPECT_EQ(files.titleText(), QStringLiteral("Largest files"));
    EXPECT_EQ(files.row("/live.iso"), nullptr);
    EXPECT_NE(files.row("/done.iso"), nullptr);
}

TEST(LargeFileSection, CollapsingWhileHoveredReportsOnce) {
    RecordingFileManager fileManager;
    LargeFileSection section(fileManager);
    section.setInputs({{"/a/x.zip", 200'000'000}}, false, true);
    QSignalSpy hover(&section, &LargeFileSection::hoverChanged);
    QSignalSpy expanded(&section, &LargeFileSection::expandedChanged);
    emit section.row("/a/x.zip")->entered();
    section.toggleExpanded();
    // One signal for the hover starting and one for its end; the collapse must not report the end
    // twice.
    ASSERT_EQ(hover.count(), 2);
    EXPECT_FALSE(hover.at(1).at(1).toBool());
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_FALSE(section.hoveredPath());
    // Opening the group again must not revive the old hover, so the count stays at 2.
    section.toggleExpanded();
    EXPECT_EQ(hover.count(), 2);
}

}  // namespace

namespace {

TEST(RecommendationSection, RowTintFollowsSelectionAndHoverUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        ViewTestEnvironment environment(reduceMotion);
        RecommendationSection section(environment.view());
        section.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {}, true);
        section.checkBox("npm")->click();
        HoverRow* row = section.row("npm");
        // The timeline has not moved since the click. With reduced motion the tint is already at
        // its target of 0.1; otherwise it is still on the way there.
        if (reduceMotion)
            EXPECT_DOUBLE_EQ(row->tintOpacity(), 0.1);
        else
            EXPECT_LT(row->tintOpacity(), 0.1);
        // A step of 0.2 seconds is enough to finish the tint change, so both modes agree from here
        // on.
        environment.timeline.advance(0.2);
        EXPECT_NEAR(row->tintOpacity(), 0.1, 1e-9);
        emit row->entered();
        environment.timeline.advance(0.2);
        // The row is selected and hovered now, which gives the stronger tint of 0.15.
        EXPECT_NEAR(row->tintOpacity(), 0.15, 1e-9);
    }
}

}  // namespace

namespace {

TEST(RecommendationSection, RingAndGroupOpeningMoveUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced" : "animated");
        ViewTestEnvironment environment(reduceMotion);
        RecommendationSection section(environment.view());
        section.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {}, true);
        section.resize(320, 200);
        section.show();
        // Both pointers are kept through the collapse and reopening below, so the section must
        // keep these two widgets and not rebuild them.
        auto* ring = section.findChild<SelectionRing*>();
        auto* rows = section.findChild<RowStack*>();
        ASSERT_TRUE(ring && rows);
        EXPECT_DOUBLE_EQ(rows->openness(), 1);

        section.checkBox("npm")->click();
        // fraction is the target and jumps to 1 of 2 at once, while shownFraction is what is drawn
        // and follows the timeline.
        EXPECT_DOUBLE_EQ(ring->fraction(), 0.5);
        environment.timeline.advance(0.05);
        EXPECT_TRUE(movingUnlessReduced(ring->shownFraction(), 0, 0.5, reduceMotion));

        // Collapsing: the rows stop answering at once, the stack shrinks over 0.2 s.
        section.toggleExpanded();
        EXPECT_EQ(section.row("npm"), nullptr);
        environment.timeline.advance(0.05);
        EXPECT_TRUE(movingUnlessReduced(rows->openness(), 1, 0, reduceMotion));
        EXPECT_TRUE(movingUnlessReduced(section.findChild<DisclosureChevron*>()->turn(), 0, 90, reduceMotion));
        // The height limit drives the shrinking: part way through it is still above 0, but with
        // reduced motion it is 0 straight away.
        EXPECT_EQ(rows->maximumHeight() > 0, !reduceMotion);
        // A full second is far longer than the animations need, so the values read next are final
        // ones.
        environment.timeline.advance(1);
        EXPECT_TRUE(tickerSettles());
        EXPECT_DOUBLE_EQ(ring->shownFraction(), 0.5);
        EXPECT_EQ(rows->maximumHeight(), 0);

        // Opening again grows the new rows back to their full height.
        section.toggleExpanded();
        // The rows answer again as soon as the group opens, before the growth has finished.
        ASSERT_NE(section.row("npm"), nullptr);
        environment.timeline.advance(1);
        EXPECT_TRUE(tickerSettles());
        // QWIDGETSIZE_MAX is Qt's value for no maximum. The limit must be lifted at the end, or
        // later changes in content would be clipped to an old height.
        EXPECT_EQ(rows->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_DOUBLE_EQ(section.findChild<DisclosureChevron*>()->turn(), 0);
    }
}

TEST(LargeFileSection, ShareBarAndArrowMoveUnlessMotionIsReduced) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduced" : "animated");
        ViewTestEnvironment environment(reduceMotion);
        LargeFileSection section(environment.fileManager, environment.view());
        section.setInputs({{"/a.iso", 400'000'000}, {"/b.iso", 200'000'000}}, false, true);
        section.resize(320, 200);
        section.show();
        // The pointer stays in use after the next setInputs, which works because the row for an
        // unchanged path keeps its bar.
        auto* bar = section.row("/b.iso")->findChild<ShareBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_DOUBLE_EQ(bar->shownShare(), 0.5);  // a new row starts at its share

        emit section.row("/a.iso")->entered();
        // b.iso grows against the same largest file, so its share goes from 200/400 = 0.5 to
        // 300/400 = 0.75. The bar moves because the row still shows the same file.
        section.setInputs({{"/a.iso", 400'000'000}, {"/b.iso", 300'000'000}}, false, true);
        environment.timeline.advance(0.05);
        EXPECT_TRUE(movingUnlessReduced(bar->shownShare(), 0.5, 0.75, reduceMotion));
        if (reduceMotion)
            EXPECT_DOUBLE_EQ(section.arrowNudge("/a.iso"), 0);  // the arrow never moves
        else
            EXPECT_TRUE(movingUnlessReduced(section.arrowNudge("/a.iso"), 0, 2, false));
        environment.timeline.advance(1);
        EXPECT_DOUBLE_EQ(bar->shownShare(), 0.75);
        // At rest under the pointer the arrow sits 2 to the side, or at 0 with reduced motion.
        EXPECT_DOUBLE_EQ(section.arrowNudge("/a.iso"), reduceMotion ? 0 : 2);
        // Leaving sends the arrow back to 0, and the ticker must then come to rest.
        emit section.row("/a.iso")->left();
        environment.timeline.advance(1);
        EXPECT_DOUBLE_EQ(section.arrowNudge("/a.iso"), 0);
        EXPECT_TRUE(tickerSettles());
    }
}

}  // namespace

namespace {

// A new list shows its records in the rows already there: each row then answers for the record it
// shows now (check box, hover, click, accessibility), and the rows past the list's end go.
TEST(RecommendationSection, ANewListReusesTheRowsForItsOwnRecords) {
    RecommendationSection section;
    section.setInputs(QStringLiteral("Safe to remove"), 2'000'000, RecommendationKind::safe, kSafe, {"npm"}, true);
    // These pointers are compared after the list changes, to prove that the widgets were reused
    // and not rebuilt.
    HoverRow* first = section.row("npm");
    QCheckBox* firstCheck = section.checkBox("npm");
    const std::vector<Recommendation> next{recommendation("cargo", RecommendationKind::safe)};
    // npm stays selected although the list no longer has it, so a reused check box that kept its
    // old state would show up as wrongly checked.
    section.setInputs(QStringLiteral("Safe to remove"), 1'000'000, RecommendationKind::safe, next, {"npm"}, true);
    ASSERT_EQ(section.row("cargo"), first);
    EXPECT_EQ(section.checkBox("cargo"), firstCheck);
    EXPECT_EQ(section.row("npm"), nullptr);
    EXPECT_EQ(section.row("pip"), nullptr);
    EXPECT_FALSE(firstCheck->isChecked()) << "the old record's selection stays with it";
    EXPECT_TRUE(first->accessibleName().contains(QStringLiteral("cargo title")));

    Events events;
    events.watch(section);
    QSignalSpy selected(&section, &RecommendationSection::selectedIDsChanged);
    firstCheck->click();
    ASSERT_EQ(selected.count(), 1);
    // The click adds the record shown now. An old connection would have toggled npm and removed it
    // from the set instead.
    EXPECT_EQ(selected.at(0).at(0).value<std::set<std::string>>(), (std::set<std::string>{"cargo", "npm"}));
    emit first->entered();
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(200, 20));
    EXPECT_EQ(events.list, (std::vector<std::string>{"hover cargo on", "hover cargo off", "inspect cargo"}));
}

TEST(LargeFileSection, ANewListReusesTheRowsAndStartsThemAtTheirShares) {
    ViewTestEnvironment environment;
    LargeFileSection section(environment.fileManager, environment.view());
    section.setInputs({{"/a.iso", 400'000'000}, {"/b.iso", 200'000'000}}, false, true);
    HoverRow* second = section.row("/b.iso");
    // Both new files have the same size, so the second row's share jumps from 0.5 to 1.0.
    section.setInputs({{"/c.mov", 400'000'000}, {"/d.zip", 400'000'000}}, false, true);
    ASSERT_EQ(section.row("/d.zip"), second);
    EXPECT_EQ(second->objectName(), QStringLiteral("/d.zip"));
    // The timeline has not been advanced, so the bar must have been set to 1.0 directly. It moves
    // when a file changes its size, not when the row takes on another file.
    EXPECT_DOUBLE_EQ(second->findChild<ShareBar*>()->shownShare(), 1.0) << "no move from the old file's share";

    QSignalSpy hover(&section, &LargeFileSection::hoverChanged);
    emit second->entered();
    ASSERT_EQ(hover.count(), 1);
    // The signal must carry the file now in the row, not the one it was built for.
    EXPECT_EQ(hover.at(0).at(0).value<LargeFile>().path, "/d.zip");
    EXPECT_EQ(section.hoveredPath(), std::optional<std::string>("/d.zip"));
}

}  // namespace
