/*
 * Drives the explorer's row list as a user would, with clicks, hover, keys, menus, sorting and
 * searches, and checks what it shows and asks for. A harness shows an ExplorerListView in a test
 * environment, keeps one set of inputs that tests alter and hand over again, and logs the signals
 * that come back. Animations are moved on by advancing the environment's timeline, so a check made
 * before that sees a change on its way, and one made after settling sees its end. Rows go by
 * index, largest first unless sorted by name, which puts the common fixture's folder at 0.
 */
#include <gtest/gtest.h>

#include "ViewKit/ScanProgressViews.h"
#include "Support/TextContrast.h"
#include "ViewKit/AppearancePalette.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/MapFixtures.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tavrik::test;

namespace {

// /r with `count` files of falling sizes and names in reverse order, so the list scrolls and the
// two sort orders differ; "d0" is a folder.
DiskNodePtr manyRows(int count) {
    // The folder's 5000 bytes beat the largest file and "d" sorts before "f", so d0 leads in both
    // orders. It is one of the `count` rows: 5 gives d0, f999, f998, f997 and f996, each file with
    // as many bytes as its number.
    std::vector<DiskNodePtr> children;
    children.push_back(folder("/r/d0", {file("/r/d0/inner", 5000)}));
    for (int i = 1; i < count; ++i)
        children.push_back(file("/r/f" + std::to_string(1000 - i), 1000 - i));
    return folder("/r", std::move(children));
}

// One shown list with its inputs and a log of what it asked for. The signal handlers write to the
// members through `this`, so a harness has to stay where it was built.
struct ListHarness {
    explicit ListHarness(DiskNodePtr root, bool reduceMotion = false)
        : environment(reduceMotion), view(environment.view()) {
        view.resize(600, 500);
        inputs.root = std::move(root);
        view.setInputs(inputs);
        view.show();
        // Runs out whatever the first showing set moving, so that a test starts from a list at
        // rest. The handlers are connected after it, so the logs begin with the test's own
        // actions.
        settle();
        QObject::connect(&view, &ExplorerListView::openRequested,
                         [this](const DiskNodePtr& node) { opened.push_back(node->name); });
        QObject::connect(&view, &ExplorerListView::exploreRequested,
                         [this](const DiskNodePtr& node) { explored.push_back(node->name); });
        QObject::connect(&view, &ExplorerListView::clearSearchRequested, [this] { ++clears; });
    }

    // Far past the 0.05 that a test below uses to catch a number in the middle of its roll.
    void settle() { environment.timeline.advance(2); }
    // Changes add up: the harness keeps its inputs between calls, so a scan or a search set in one
    // call still holds in the next until a call undoes it.
    void set(const std::function<void(ExplorerListInputs&)>& change) {
        change(inputs);
        view.setInputs(inputs);
    }
    PaintedRowList& list() const { return *view.listWidget(); }
    // Jumps without animation, so the offset holds at once. The check fails when the list is too
    // short to scroll that far, which is why callers use 40 rows. A failed ASSERT leaves this
    // helper only; the test itself goes on.
    void scrollDown() {
        list().scrollToOffset(800, Animation::none());
        ASSERT_EQ(list().currentScrollOffset(), 800);
    }
    // A click on row `index`: its body, or its chevron.
    void clickRow(int index, bool chevron = false) {
        const QRectF row = list().rowRect(index);
        // The chevron is aimed at 28 points in from the row's right edge and the body at 40 from
        // its left, both at mid height. A change to the row's margins has to be matched here.
        const QPointF point = chevron ? QPointF(row.right() - 14 - 14, row.center().y())
                                      : QPointF(row.left() + 40, row.center().y());
        // The pointer is put on the spot before the press, as a real click would have come there
        // first.
        list().pointerAt(point);
        QTest::mouseClick(&list(), Qt::LeftButton, {}, point.toPoint());
    }

    // Declared before the view because the view is built from environment.view(). Members are
    // destroyed in reverse order, so the environment also outlives the view.
    ViewTestEnvironment environment;
    ExplorerListView view;
    ExplorerListInputs inputs;
    std::vector<std::string> opened, explored;
    int clears = 0;
};

using Names = std::vector<std::string>;

}  // namespace

TEST(ExplorerListView, RowClicksOpenAndExploreAndScanningBlocksFolders) {
    ListHarness h(manyRows(5));
    ASSERT_EQ(h.view.rows()[0]->name, "d0");
    // The two body clicks open and the chevron click explores without opening, so d0 stands once
    // in either log.
    h.clickRow(0);
    h.clickRow(0, true);
    h.clickRow(1);
    EXPECT_EQ(h.opened, (Names{"d0", "f999"}));
    EXPECT_EQ(h.explored, Names{"d0"});

    // While scanning a folder's row neither opens nor explores; a file's row still opens.
    h.opened.clear();
    // The logs go on growing through a test, so without emptying them the earlier d0 would hide
    // whether the scan blocked the folder's row.
    h.explored.clear();
    h.set([](ExplorerListInputs& in) { in.isScanning = true; });
    h.clickRow(0);
    h.clickRow(0, true);
    h.clickRow(1);
    EXPECT_EQ(h.opened, Names{"f999"});
    EXPECT_TRUE(h.explored.empty());
    EXPECT_EQ(h.view.rowLook(0).chevronToolTip, QStringLiteral("Finish or stop the scan to explore"));
}

// A folder row's explore button is a button of its own to assistive technology.
TEST(ExplorerListView, ExploreButtonsAreAccessibleButtons) {
    ListHarness h(manyRows(3));
    // The list reports its painted buttons as items rather than as child widgets, so the button is
    // looked up by its label.
    const std::vector<AccessibleItem> items = h.list().accessibleItems();
    const auto explore = std::find_if(items.begin(), items.end(), [](const AccessibleItem& item) {
        // The name is set apart, so that a screen reader reads it as it is.
        return item.label == QStringLiteral("Explore inside \u2068d0\u2069");
    });
    ASSERT_NE(explore, items.end());
    EXPECT_EQ(explore->role, QAccessible::Button);
    // Ties the item to row 0 by place as well as by name; both rectangles are in the list's
    // coordinates.
    EXPECT_TRUE(h.list().rowRect(0).contains(explore->rect.center()));
    // Activation goes by the key and part that the item carries, with no pointer involved, and has
    // to end in the same signal as a click on the chevron.
    h.list().activateAccessiblePart(explore->key, explore->part);
    EXPECT_EQ(h.explored, Names{"d0"});
    EXPECT_TRUE(h.opened.empty());
}

TEST(ExplorerListView, AScanStartingClearsTheHoverAndPointingThenDoesNothing) {
    ListHarness h(manyRows(5));
    h.view.hoverRow(1);
    EXPECT_EQ(h.view.hoveredID(), "/r/f999");
    EXPECT_TRUE(h.view.rowLook(1).hovered);
    h.set([](ExplorerListInputs& in) { in.isScanning = true; });
    // The hover goes with the change of inputs itself, without any movement of the pointer. Row 2,
    // hovered afterwards, is refused while the scan is on.
    EXPECT_FALSE(h.view.hoveredID());
    h.view.hoverRow(2);
    EXPECT_FALSE(h.view.hoveredID());
}

TEST(ExplorerListView, ChangingTheSortScrollsToTheTopAndTheSelectedButtonDoesNothing) {
    ListHarness h(manyRows(40));
    h.scrollDown();
    // A press on the selected button ("Largest") changes nothing.
    QTest::mouseClick(&h.view, Qt::LeftButton, {}, h.view.sortButtonRect(false).center().toPoint());
    EXPECT_FALSE(h.view.sortByName());
    EXPECT_EQ(h.list().scrollOffset(), 800);

    // The flag of sortButtonRect() means "by name": false gives the button pressed above, true the
    // other one.
    QTest::mouseClick(&h.view, Qt::LeftButton, {}, h.view.sortButtonRect(true).center().toPoint());
    EXPECT_TRUE(h.view.sortByName());
    // scrollOffset() tells where the list is heading and currentScrollOffset() where it stands.
    // Straight after the click they are 0 and something above 0, and they meet once the timeline
    // has run.
    EXPECT_EQ(h.list().scrollOffset(), 0);
    EXPECT_GT(h.list().currentScrollOffset(), 0);  // on its way up
    h.settle();
    EXPECT_EQ(h.list().currentScrollOffset(), 0);
    EXPECT_EQ(h.view.rows().front()->name, "d0");
    // f961 is the last file made (1000 - 39), with the lowest name and the smallest size. Finding
    // it second proves that the order turned round, which d0, first either way, cannot.
    EXPECT_EQ(h.view.rows()[1]->name, "f961");
}

TEST(ExplorerListView, AQueryChangeJumpsToTheTopAndASpaceAtEitherEndDoesNothing) {
    ListHarness h(manyRows(40));
    h.scrollDown();
    h.set([](ExplorerListInputs& in) {
        in.searchText = QStringLiteral("f9");
        // The view is handed its matches along with the query. rfind() from position 0 tests the
        // start of the name alone, which takes in the 39 files f999 to f961 and leaves out d0, so
        // the results are still long enough to scroll to 800.
        for (const DiskNodePtr& child : in.root->children)
            if (child->name.rfind("f9", 0) == 0) in.searchResults.push_back(child);
    });
    EXPECT_EQ(h.list().currentScrollOffset(), 0);  // at once, no animation
    EXPECT_EQ(h.view.header().title, QStringLiteral("Matches in view"));

    h.scrollDown();
    // Trimmed, this is the query already in force, so the reader's place in the list is kept.
    h.set([](ExplorerListInputs& in) { in.searchText = QStringLiteral(" f9 "); });
    EXPECT_EQ(h.list().currentScrollOffset(), 800);
    h.set([](ExplorerListInputs& in) {
        in.searchText.clear();
        in.searchResults.clear();
    });
    // Ending a search is a change of query too, so the list jumps up as it did when the search
    // began.
    EXPECT_EQ(h.list().currentScrollOffset(), 0);
}

TEST(ExplorerListView, InspectingAListedRowFromElsewhereCentresIt) {
    ListHarness h(manyRows(40));
    const auto centreOf = [&](int index) { return h.list().rowRect(index).center().y(); };

    // Not listed (a deeper node): no scroll.
    h.set([](ExplorerListInputs& in) { in.emphasis.inspectedNodeID = "/r/d0/inner"; });
    // This is the offset being headed for, so 0 also rules out a scroll that has been started but
    // has not moved yet.
    EXPECT_EQ(h.list().scrollOffset(), 0);

    h.set([](ExplorerListInputs& in) { in.emphasis.inspectedNodeID = "/r/f975"; });
    h.settle();
    const int index = h.list().indexOf("/r/f975");
    // f975 is row 25 of 40, counting d0 as 0, far enough from both ends for its middle to reach
    // the middle of the list, give or take a point.
    EXPECT_NEAR(centreOf(index), h.list().height() / 2.0, 1);

    // The row under the pointer does not scroll when it becomes the inspected one.
    h.list().scrollToOffset(0, Animation::none());
    h.view.hoverRow(3);
    const std::string hovered = *h.view.hoveredID();
    h.set([&](ExplorerListInputs& in) { in.emphasis.inspectedNodeID = hovered; });
    EXPECT_EQ(h.list().scrollOffset(), 0);
}

TEST(ExplorerListView, ANewFolderStartsAtTheTopAndFadesIn) {
    ListHarness h(manyRows(40));
    h.scrollDown();
    DiskNodePtr other = manyRows(40);
    // The new root holds the same child nodes, still with their /r paths. The rows are therefore
    // the same as before, and the root alone tells the view that this is another folder.
    other = folder("/s", std::vector<DiskNodePtr>(other->children));
    h.set([&](ExplorerListInputs& in) { in.root = other; });
    EXPECT_EQ(h.list().currentScrollOffset(), 0);
    EXPECT_LT(h.view.listEntry(), 0.5);  // and fades in, growing from 0.965
    EXPECT_GE(h.view.listEntryScale(), 0.965);
    // Nothing has been settled yet, so the entry has barely begun: 0.98 is still short of halfway
    // from 0.965 to 1.
    EXPECT_LT(h.view.listEntryScale(), 0.98);
    h.settle();
    EXPECT_EQ(h.view.listEntry(), 1);
    EXPECT_EQ(h.view.listEntryScale(), 1);
    // The next frame notices that nothing moves any more (frames may come late on a busy machine).
    for (int wait = 0; wait < 100 && h.view.isTicking(); ++wait)
        QTest::qWait(20);
    // The loop above allows up to 100 waits of 20 ms, two seconds of real time. A view that went
    // on ticking would keep asking for frames with nothing left to move.
    EXPECT_FALSE(h.view.isTicking());

    // With reduced motion nothing is settled before the checks: the list has to be fully in place
    // as soon as the inputs are set.
    ListHarness reduced(manyRows(40), true);
    reduced.set([&](ExplorerListInputs& in) { in.root = other; });
    EXPECT_EQ(reduced.view.listEntry(), 1);
    EXPECT_EQ(reduced.view.listEntryScale(), 1);
    EXPECT_FALSE(reduced.view.isTicking());
}

// The keys go on to an opened folder's first row, and back in the parent folder to the folder they
// left, scrolled into view, rather than to whichever row stands where their row stood.
TEST(ExplorerListView, BackInAParentFolderTheKeysAreOnTheFolderLeft) {
    std::vector<DiskNodePtr> children;
    for (int i = 1; i < 30; ++i)
        children.push_back(file("/r/f" + std::to_string(1000 - i), 1000 - i));
    // With 20 and 10 bytes inside, it ranks below the 29 files of 971 bytes and more, so on the
    // way back its row is far down and has to be scrolled to. Inside it, the larger file, a, is
    // the first row.
    const DiskNodePtr sub = folder("/r/sub", {file("/r/sub/a", 20), file("/r/sub/b", 10)});
    children.push_back(sub);
    const DiskNodePtr root = folder("/r", std::move(children));
    ListHarness h(root);
    h.view.activateWindow();
    // A widget gets the keyboard focus only once its window is active, so the steps below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.view));
    // Tab brings the keys to the list (the window gave it the focus unseen as it came up).
    h.list().clearFocus();
    h.list().setFocus(Qt::TabFocusReason);
    // The focus is named by the row's path and a region of the row rather than by an index, so it
    // can be checked by path after the rows have changed.
    ASSERT_TRUE(h.list().focusControl("/r/sub", PaintedRowDelegate::kBodyRegion));
    ASSERT_TRUE(h.list().showsFocusRing());

    // Goes into the folder and back out by changing nothing but the root, so the view has to work
    // out for itself which folder was left.
    h.set([&](ExplorerListInputs& in) { in.root = sub; });
    h.settle();
    ASSERT_TRUE(h.list().focusedControl());
    EXPECT_EQ(h.list().focusedControl()->first, "/r/sub/a");
    h.set([&](ExplorerListInputs& in) { in.root = root; });
    h.settle();
    ASSERT_TRUE(h.list().focusedControl());
    EXPECT_EQ(h.list().focusedControl()->first, "/r/sub");
    EXPECT_TRUE(h.list().showsFocusRing());
    // The whole control has to lie within the list's rectangle; one cut off at the edge fails.
    EXPECT_TRUE(QRectF(h.list().rect()).contains(h.list().focusedControlRect())) << "scrolled into view";
}

TEST(ExplorerListView, EmptyStatesWordTheReasonAndOfferClearSearchDuringASearch) {
    // Each case gives the scan, the query and whether the folder is partial, then the words
    // expected. The lone space trims to no query, so it gets the measuring text and no button to
    // clear a search, unlike "x".
    const struct {
        bool scanning;
        const char* search;
        bool partial;
        const char* title;
        const char* detail;
    } cases[] = {
        {true, "x", false, "Still looking for matches",
         "More matching names may appear as the scan continues."},
        {true, " ", false, "Measuring this folder", "Contents appear as they are measured."},
        {false, "x", true, "No matches in measured areas", "Scan again for complete results."},
        {false, "x", false, "No matching items", "Try another name or clear the search in this folder."},
        {false, "", true, "Scan stopped before contents appeared", "Scan again for complete results."},
        {false, "", false, "Nothing to show here", "Explore another folder to keep looking."},
    };
    for (const auto& c : cases) {
        // Built field by field so that isPartial can differ from case to case.
        DiskNode root;
        root.path = "/r";
        root.isDirectory = true;
        root.isPartial = c.partial;
        // The folder is not without children, but a file of zero bytes gives the list nothing to
        // show.
        root.children = {file("/r/empty", 0)};
        // A harness for each case, so `clears` starts at 0 and one click has to make it 1.
        ListHarness h(makeNode(std::move(root)));
        h.set([&](ExplorerListInputs& in) {
            in.isScanning = c.scanning;
            in.searchText = QString::fromUtf8(c.search);
        });
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(h.view.showsEmptyState());
        EXPECT_FALSE(h.list().isVisible());
        EXPECT_EQ(h.view.emptyState().title, QString::fromUtf8(c.title));
        EXPECT_EQ(h.view.emptyState().detail, QString::fromUtf8(c.detail));
        const bool searching = QString::fromUtf8(c.search).trimmed().size() > 0;
        EXPECT_EQ(h.view.clearSearchButton()->isVisible(), searching);
        if (searching) {
            QTest::mouseClick(h.view.clearSearchButton(), Qt::LeftButton);
            EXPECT_EQ(h.clears, 1);
        }
        // The pill and the indicator follow the scan alone, with a query or without one.
        EXPECT_EQ(h.view.scanPillRect().has_value(), c.scanning);
        EXPECT_EQ(h.view.scanIndicator()->isVisible(), c.scanning);
    }
}

TEST(ExplorerListView, RowMenuInspectsAndExploresAndStaysUsefulWhileScanning) {
    ListHarness h(manyRows(5));
    std::vector<std::string> inspected;
    QObject::connect(&h.view, &ExplorerListView::inspectRequested,
                     [&](const DiskNodePtr& node) { inspected.push_back(node->name); });
    // Opens the row's menu as a right click would and triggers the action with this text if it is
    // enabled. A missing text fails the test, so an action disabled by the scan still has to be
    // listed.
    const auto choose = [&](int index, const QString& title) {
        const QPoint at = h.list().rowRect(index).center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, h.list().mapToGlobal(at));
        // The lookup that follows relies on the handler returning with the menu still alive as a
        // child of the list.
        QApplication::sendEvent(&h.list(), &event);
        QMenu* menu = h.list().findChildren<QMenu*>().constLast();
        ASSERT_NE(menu, nullptr);
        bool found = false;
        for (QAction* action : menu->actions()) {
            if (action->text() != title) continue;
            found = true;
            if (action->isEnabled()) action->trigger();
        }
        EXPECT_TRUE(found) << title.toStdString();
        menu->close();
        // Deleted at once, so that the next call's lookup cannot come upon this menu.
        delete menu;
    };
    choose(0, QStringLiteral("Explore inside"));
    choose(1, QStringLiteral("Copy path"));
    h.set([](ExplorerListInputs& in) { in.isScanning = true; });
    choose(0, QStringLiteral("Explore inside"));  // disabled during a scan
    choose(0, QStringLiteral("Inspect"));
    // The one d0 dates from before the scan, as the second "Explore inside" was disabled. The
    // inspection went through during the scan.
    EXPECT_EQ(h.explored, Names{"d0"});
    EXPECT_EQ(inspected, Names{"d0"});
    EXPECT_EQ(h.environment.clipboard.texts, std::vector<std::string>{"/r/f999"});
    EXPECT_EQ(h.view.menuItems(1).size(), 3u);  // a file: no "Explore inside"
}

TEST(ExplorerListView, AnInspectionFadesInUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        ListHarness h(manyRows(5), reduce);
        h.set([](ExplorerListInputs& in) { in.emphasis.inspectedNodeID = "/r/f999"; });
        EXPECT_EQ(h.list().isAnimating(), !reduce) << reduce;
        // The row counts as inspected at once in both runs; the fade towards that look is what
        // differs.
        EXPECT_TRUE(h.view.rowLook(1).inspected);
        h.settle();
        EXPECT_FALSE(h.list().isAnimating());
    }
}

TEST(ExplorerListView, SizesAndSharesRollToNewByteCountsUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        ListHarness h(manyRows(5), reduce);
        EXPECT_EQ(h.view.numberRoll("/r/f999"), 1);
        // The same folder measured further: f999 grows (its size and share change).
        std::vector<DiskNodePtr> children = h.inputs.root->children;
        // Index 1 is f999 in the order manyRows() made them. At 4000 bytes it stays under d0's
        // 5000, so no row changes place, while its part of the folder's bytes goes from 999 of
        // 8990 to 4000 of 11991.
        children[1] = file("/r/f999", 4000);
        h.set([&](ExplorerListInputs& in) { in.root = folder("/r", std::move(children)); });
        // Just enough to catch the roll under way; settling here would give 1 in both runs.
        h.environment.timeline.advance(0.05);
        if (reduce) {
            EXPECT_EQ(h.view.numberRoll("/r/f999"), 1);
        } else {
            EXPECT_GT(h.view.numberRoll("/r/f999"), 0);
            EXPECT_LT(h.view.numberRoll("/r/f999"), 1);
            EXPECT_TRUE(h.list().isAnimating());
        }
        h.settle();
        EXPECT_EQ(h.view.numberRoll("/r/f999"), 1);
        EXPECT_FALSE(h.list().isAnimating());
    }
}

// In the cleanup lens the rows outside the selection are dimmed, but their names, sizes and paths
// are small text and still read at 4.5:1 on the row, in either appearance; they stay dimmer than
// the rows in the selection.
TEST(ExplorerListView, DimmedRowsInTheCleanupLensStillRead) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        // Set before the harness is built, so that the view is made and painted in this
        // appearance.
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        // The sizes fall in this order, so row 0 is the cache, the one folder in the selection,
        // and rows 1 and 2 are the dimmed ones.
        ListHarness h(folder("/r", {folder("/r/cache", {file("/r/cache/a", 9000)}),
                                    folder("/r/photos", {file("/r/photos/b", 7000)}),
                                    folder("/r/music", {file("/r/music/c", 5000)})}));
        h.set([](ExplorerListInputs& in) {
            in.emphasis.cleanupMode = true;
            in.emphasis.safePaths = {"/r/cache"};
        });
        h.settle();
        ASSERT_FALSE(h.view.rowLook(0).dimmed);
        ASSERT_TRUE(h.view.rowLook(1).dimmed);
        // The whole view: the list lies on its card.
        const QImage picture = tavrik::test::sharpPicture(h.view);
        const double ratio = picture.devicePixelRatio();
        // The name over the path, left of the share bar; the size and share at the trailing edge.
        const auto strips = [&](int row) {
            // The picture is of the whole view, so the row's rectangle is moved from the list's
            // coordinates to the view's.
            const QRectF rect = h.list().rowRect(row).translated(h.list().mapTo(&h.view, QPoint(0, 0)));
            // From points to the picture's pixels: at a ratio of 2, an x of 52 becomes 104.
            const auto scaled = [ratio](const QRectF& area) {
                return QRect(QPointF(area.topLeft() * ratio).toPoint(), QPointF(area.bottomRight() * ratio).toPoint());
            };
            // Two strips, 120 points wide: the name's runs from 14 to 1 above the row's middle,
            // the path's from 2 to 14 below it.
            return std::vector<QRect>{
                scaled(QRectF(rect.left() + 52, rect.center().y() - 14, 120, 13)),
                scaled(QRectF(rect.left() + 52, rect.center().y() + 2, 120, 12)),
            };
        };
        for (const int row : {1, 2}) {
            // A tenth below the limit is let through, as the contrast is measured on drawn pixels.
            for (const QRect& strip : strips(row))
                EXPECT_GE(tavrik::test::textContrast(picture, strip), kSmallTextContrast - 0.1) << "row " << row;
        }
        const QRect selected = strips(0).front();
        const QRect dimmed = strips(1).front();
        // Asks for a clear gap and not just a greater value: with a dimmed name at 4.6, the
        // selected one has to read above 5.6.
        EXPECT_GT(tavrik::test::textContrast(picture, selected), tavrik::test::textContrast(picture, dimmed) + 1)
            << "dimmed all the same";
    }
    // The palette belongs to the whole application and would otherwise carry over into later
    // tests.
    QApplication::setPalette(AppearancePalette::make(Appearance::light));
}
