#include <gtest/gtest.h>

#include "Support/TestPointer.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewTestEnvironment.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Rows with a body and, in their last 20 points, a button (region 1) that can be disabled.
class TestDelegate final : public PaintedRowDelegate {
public:
    void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState&) override {
        painted.push_back(index);
        opacities[index] = painter.opacity();
        painter.fillRect(rect, Qt::gray);
    }
    int regionAt(int, const QPointF& point, const QSizeF& size) const override {
        return point.x() >= size.width() - 20 ? 1 : kBodyRegion;
    }
    bool isRegionEnabled(int index, int region) const override {
        return !(region == 1 && disabledButtons.count(index));
    }

    std::vector<int> painted;
    std::map<int, double> opacities;  // of each row's last paint
    std::set<int> disabledButtons;
};

std::vector<std::string> numbered(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back("row" + std::to_string(i));
    return ids;
}

struct ListHarness {
    explicit ListHarness(int rows, QSize size = {300, 400}) : list(delegate, environment.view()) {
        list.setRowHeight(40);
        list.setRowSpacing(4);
        list.resize(size);
        list.setRows(numbered(rows));
        list.show();
        QObject::connect(&list, &PaintedRowList::rowHovered,
                         [this](const std::string& id, bool on) { hovers.emplace_back(id, on); });
        QObject::connect(&list, &PaintedRowList::rowClicked,
                         [this](const std::string& id, int region) { clicks.emplace_back(id, region); });
    }

    double centreOf(const std::string& id) const { return list.rowRect(list.indexOf(id)).center().y(); }

    ViewTestEnvironment environment;
    TestDelegate delegate;
    PaintedRowList list;
    std::vector<std::pair<std::string, bool>> hovers;
    std::vector<std::pair<std::string, int>> clicks;
};

}  // namespace

TEST(PaintedRowList, PaintsOnlyTheRowsOnScreen) {
    ListHarness h(100000);
    h.list.grab();
    // 400 points show rows 0 to 9 (each 44 points apart).
    EXPECT_EQ(h.list.lastPaintedRowCount(), 10);
    h.list.scrollToOffset(44 * 5000 + 22, Animation::none());
    h.delegate.painted.clear();
    h.list.grab();
    ASSERT_FALSE(h.delegate.painted.empty());
    EXPECT_EQ(h.delegate.painted.front(), 5000);
    EXPECT_LE(h.delegate.painted.size(), 11u);
}

TEST(PaintedRowList, ScrollsARowToTheMiddleOrTopWithinTheContent) {
    ListHarness h(100);
    const double middle = h.list.height() / 2.0;
    h.list.scrollTo("row50", PaintedRowList::Alignment::centre, Animation::none());
    EXPECT_NEAR(h.centreOf("row50"), middle, 0.5);
    h.list.scrollTo("row50", PaintedRowList::Alignment::top, Animation::none());
    EXPECT_NEAR(h.list.rowRect(50).top(), 0, 0.5);
    // The first and last rows cannot reach the middle: the content is not scrolled past its ends.
    h.list.scrollTo("row0", PaintedRowList::Alignment::centre, Animation::none());
    EXPECT_EQ(h.list.scrollOffset(), 0);
    h.list.scrollTo("row99", PaintedRowList::Alignment::centre, Animation::none());
    EXPECT_EQ(h.list.scrollOffset(), h.list.maximumScrollOffset());
    // An unknown row changes nothing.
    h.list.scrollTo("missing", PaintedRowList::Alignment::top, Animation::none());
    EXPECT_EQ(h.list.scrollOffset(), h.list.maximumScrollOffset());

    // Animated: the target is set at once, the rows get there over the animation's time.
    h.list.scrollToOffset(0, Animation::none());
    h.list.scrollTo("row50", PaintedRowList::Alignment::centre, Animation::easeOut(0.32));
    EXPECT_EQ(h.list.currentScrollOffset(), 0);
    EXPECT_TRUE(h.list.isAnimating());
    h.environment.timeline.advance(0.16);
    EXPECT_GT(h.list.currentScrollOffset(), 0);
    EXPECT_LT(h.list.currentScrollOffset(), h.list.scrollOffset());
    h.environment.timeline.advance(0.2);
    EXPECT_NEAR(h.centreOf("row50"), middle, 0.5);
    EXPECT_FALSE(h.list.isAnimating());
}

TEST(PaintedRowList, RowsSlideToTheirNewPlaceByIdentifier) {
    ListHarness h(5);
    const QRectF firstBefore = h.list.rowRect(0);
    const QRectF lastBefore = h.list.rowRect(4);
    h.list.setRows({"row4", "row1", "row2", "row3", "row0", "new"}, Animation::easeOut(0.22));
    // row4 is now first but is still drawn where it was; row0 likewise.
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row4")), lastBefore);
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row0")), firstBefore);
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row1")).top(), 44);  // unmoved rows stay put
    h.environment.timeline.advance(0.11);
    const double halfway = h.list.rowRect(h.list.indexOf("row4")).top();
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, lastBefore.top());
    h.environment.timeline.advance(0.2);
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row4")), firstBefore);
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row0")), lastBefore);

    // Without an animation the rows jump.
    h.list.setRows({"row0", "row1", "row2", "row3", "row4", "new"});
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row0")), firstBefore);

    // Rows looked up since (their index made) slide the same way.
    const QRectF newBefore = h.list.rowRect(5);
    h.list.setRows({"new", "row1", "row2", "row3", "row4", "row0"}, Animation::easeOut(0.22));
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("row0")), firstBefore);
    EXPECT_EQ(h.list.rowRect(h.list.indexOf("new")), newBefore);
}

// Two rows that trade places pass one over the other: where they overlap, what shows is the row
// rising to the earlier place alone, drawn as it would be with the other row not there at all,
// never the two drawn through each other.
TEST(PaintedRowList, RowsThatTradePlacesPassOneOverTheOther) {
    // Each row draws a bar at its own height within the row, as a line of text would.
    class BarDelegate final : public PaintedRowDelegate {
    public:
        void paintRow(QPainter& painter, int index, const QRectF& rect, const PaintedRowState&) override {
            if (hidden.count(index)) return;
            painter.fillRect(QRectF(rect.left() + 10, rect.top() + 6 + 8 * index, 200, 4), Qt::black);
        }
        std::set<int> hidden;
    };
    ViewTestEnvironment environment;
    BarDelegate delegate;
    PaintedRowList list(delegate, environment.view());
    list.setRowHeight(40);
    list.setRowSpacing(4);
    list.resize(300, 200);
    list.setRows({"a", "b", "c"});
    list.show();
    list.setRows({"a", "c", "b"}, Animation::easeOut(0.22));
    environment.timeline.advance(0.03);
    const QRectF rising = list.rowRect(list.indexOf("c"));
    const QRectF sinking = list.rowRect(list.indexOf("b"));
    const QRect overlap = rising.intersected(sinking).toAlignedRect().adjusted(0, 1, 0, -1);
    ASSERT_GT(overlap.height(), 10) << "the rows overlap at this moment";
    const QImage both = list.grab().toImage().copy(overlap);
    delegate.hidden = {list.indexOf("b")};
    const QImage risingAlone = list.grab().toImage().copy(overlap);
    EXPECT_EQ(both, risingAlone);
}

// With an animation, a new row fades in and a row that leaves fades out where it stood (from the
// picture its owner had taken); without one both happen at once.
TEST(PaintedRowList, RowsThatComeAndGoFade) {
    ListHarness h(5);
    const QPoint leavingPlace = h.list.rowRect(4).center().toPoint();
    const auto pixel = [&] { return h.list.grab().toImage().pixel(leavingPlace); };
    const QRgb shown = pixel();
    h.list.holdLeavingRows();
    h.list.setRows({"row0", "row1", "row2", "row3", "new"}, Animation::house(0.24));
    EXPECT_TRUE(h.list.isAnimating());
    h.environment.timeline.advance(0.08);
    const QRgb midway = pixel();  // "row4" fading out over "new" fading in
    EXPECT_GT(h.delegate.opacities.at(4), 0.0);
    EXPECT_LT(h.delegate.opacities.at(4), 1.0);
    h.environment.timeline.advance(0.3);
    EXPECT_FALSE(h.list.isAnimating());
    h.list.grab();
    EXPECT_EQ(h.delegate.opacities.at(4), 1.0);

    h.list.setRows({"row0", "row1", "row2", "row3"});
    const QRgb gone = pixel();
    EXPECT_NE(gone, shown);
    EXPECT_FALSE(h.list.isAnimating());
    EXPECT_NE(midway, gone);
    h.list.holdLeavingRows();
    h.list.setRows({"row0", "row1", "row2"});  // no animation: nothing lingers
    EXPECT_FALSE(h.list.isAnimating());
}

// A row that left fades only where no row that stays is drawn in that frame: a row sliding up
// through its place, or settled over part of it, is never written over by the fading picture.
TEST(PaintedRowList, ARowThatLeftFadesOnlyWhereNoRowThatStaysIsDrawn) {
    const QRectF place(0, 88, 300, 40);
    const struct {
        const char* name;
        std::vector<QRectF> solid;
        std::vector<QPointF> shows;
        std::vector<QPointF> hidden;
    } cases[] = {
        {"nothing else there", {QRectF(0, 0, 300, 40), QRectF(0, 176, 300, 40)},
         {{10, 89}, {150, 108}, {290, 127}}, {}},
        {"a row sliding through its top half", {QRectF(0, 70.5, 300, 40)},
         {{150, 111}, {10, 127}}, {{150, 89}, {10, 110}}},
        {"two rows meeting across it", {QRectF(0, 60, 300, 40), QRectF(0, 118, 300, 40)},
         {{150, 108}}, {{150, 95}, {150, 125}}},
        {"a row drawn right over it", {QRectF(0, 88, 300, 40)}, {}, {{10, 89}, {150, 108}, {290, 127}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const QPainterPath area = PaintedRowList::leavingRowArea(place, each.solid);
        EXPECT_TRUE(area.isEmpty() || place.contains(area.boundingRect())) << "never outside its own place";
        for (const QPointF& point : each.shows) EXPECT_TRUE(area.contains(point)) << point.x() << "," << point.y();
        for (const QPointF& point : each.hidden) EXPECT_FALSE(area.contains(point)) << point.x() << "," << point.y();
    }
}

TEST(PaintedRowList, HoverReportsLeaveFirstAndFollowsScrolling) {
    ListHarness h(100);
    h.list.pointerAt({50, 10});
    h.list.pointerAt({50, 30});  // the same row: no report
    h.list.pointerAt({50, 41});  // the spacing between rows belongs to none
    h.list.pointerAt({50, 50});
    using Reports = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(h.hovers, (Reports{{"row0", true}, {"row0", false}, {"row1", true}}));
    // The pointer stays while the rows scroll under it.
    h.hovers.clear();
    h.list.scrollToOffset(44, Animation::none());
    EXPECT_EQ(h.hovers, (Reports{{"row1", false}, {"row2", true}}));
    h.list.pointerGone();
    EXPECT_EQ(h.hovers.back(), (std::pair<std::string, bool>{"row2", false}));
    EXPECT_FALSE(h.list.hoveredRow());
}

// Past a menu no Leave comes: once it has closed, the list hovers the row the pointer is over
// then, and none when the pointer is off the list.
TEST(PaintedRowList, AfterAMenuTheHoverIsWhereThePointerIsThen) {
    using tavrik::test::TestPointer;
    ListHarness h(20);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.list));
    using Reports = std::vector<std::pair<std::string, bool>>;
    const auto rowCentre = [&](int index) { return h.list.mapToGlobal(h.list.rowRect(index).center().toPoint()); };
    QTest::mouseMove(&h.list, h.list.mapFromGlobal(rowCentre(0)));
    ASSERT_EQ(h.hovers, (Reports{{"row0", true}}));

    for (const auto& [place, after] : {std::pair{rowCentre(3), Reports{{"row0", false}, {"row3", true}}},
                                       std::pair{TestPointer::kNowhere, Reports{{"row3", false}}}}) {
        h.hovers.clear();
        QMenu menu;
        menu.addAction(QStringLiteral("Inspect"));
        menu.popup(QPoint(1500, 900));
        TestPointer::place(place);
        menu.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return h.hovers == after; })) << h.hovers.size();
    }
}

TEST(PaintedRowList, ClicksLandOnTheRegionPressedAndReleasedWhenEnabled) {
    ListHarness h(3);
    h.delegate.disabledButtons = {1};
    const int button = static_cast<int>(h.list.rowRect(0).right()) - 5;
    QTest::mouseClick(&h.list, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseClick(&h.list, Qt::LeftButton, {}, QPoint(button, 20));
    QTest::mouseClick(&h.list, Qt::LeftButton, {}, QPoint(button, 64));  // disabled button
    QTest::mouseClick(&h.list, Qt::LeftButton, {}, QPoint(40, 64));
    // A press on one row released over another is no click.
    QTest::mousePress(&h.list, Qt::LeftButton, {}, QPoint(40, 20));
    QTest::mouseRelease(&h.list, Qt::LeftButton, {}, QPoint(40, 108));
    using Clicks = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(h.clicks, (Clicks{{"row0", 0}, {"row0", 1}, {"row1", 0}}));
}

TEST(PaintedRowList, RowsOfTheirOwnHeightsStackPaintAndTakeThePointerWhereTheyAre) {
    ListHarness h(0);
    // Heights 20, 100, 30, … (every third row 100 high), 4 points apart.
    std::vector<double> heights;
    for (int i = 0; i < 3000; ++i)
        heights.push_back(i % 3 == 1 ? 100 : (i % 3 == 0 ? 20 : 30));
    h.list.setRows(numbered(3000), heights);
    EXPECT_EQ(h.list.rowRect(1), QRectF(0, 24, h.list.rowRect(1).width(), 100));
    EXPECT_EQ(h.list.rowRect(3).top(), 20 + 100 + 30 + 3 * 4);
    EXPECT_DOUBLE_EQ(h.list.contentHeight(), 1000 * 150 + 2999 * 4);

    // Rows 0 to 998 take 333 × 150 + 999 × 4 points: row 999 (20 high) opens the screen, the
    // tall row 1000 follows 4 points below it.
    h.list.scrollToOffset(333 * 150 + 999 * 4, Animation::none());
    h.delegate.painted.clear();
    h.list.grab();
    ASSERT_FALSE(h.delegate.painted.empty());
    EXPECT_EQ(h.delegate.painted.front(), 999);
    EXPECT_LE(h.delegate.painted.size(), 12u);

    // The tall row under the pointer, also well below its top; the gap between rows is no row.
    QTest::mouseMove(&h.list, QPoint(50, 24 + 90));
    ASSERT_TRUE(h.list.hoveredRow());
    EXPECT_EQ(*h.list.hoveredRow(), "row1000");
    QTest::mouseMove(&h.list, QPoint(50, 22));
    EXPECT_FALSE(h.list.hoveredRow());

    // Centred by its own height.
    h.list.scrollTo("row1000", PaintedRowList::Alignment::centre, Animation::none());
    EXPECT_DOUBLE_EQ(h.list.scrollOffset(), 333 * 150 + 20 + 1000 * 4 + 50 - h.list.height() / 2.0);
}

namespace {

// Cards of two lines each: line 0 a checkable toggle and a button, line 1 a button that can be
// disabled; plus a read-only title assistive technology sees and the keyboard passes by. Rows
// listed in `gaps` have no controls at all.
class ControlsDelegate final : public PaintedRowDelegate {
public:
    static constexpr int kToggle = 1;
    static constexpr int kReveal = 2;
    static constexpr int kMore = 3;
    static constexpr int kTitle = 4;

    void paintRow(QPainter& painter, int, const QRectF& rect, const PaintedRowState&) override {
        painter.fillRect(rect, Qt::gray);
    }
    int regionAt(int, const QPointF& point, const QSizeF&) const override {
        if (point.y() >= 40) return kMore;
        return point.x() < 100 ? kToggle : kReveal;
    }
    bool isRegionEnabled(int index, int region) const override {
        if (region != kMore) return !disabledFirstLine.count(index);
        return !disabledMore.count(index);
    }
    std::vector<PaintedControl> controls(int index, const QSizeF&) const override {
        if (gaps.count(index)) return {};
        const auto control = &PaintedControl::of;
        PaintedControl title = control(kTitle, 0, QRectF(0, 0, 300, 10), QAccessible::StaticText, "Title");
        title.focusable = false;
        title.item.pressable = false;
        PaintedControl toggle = control(kToggle, 0, QRectF(0, 0, 100, 40), QAccessible::CheckBox, "Toggle");
        toggle.item.checkable = true;
        toggle.item.checked = checked.count(index) != 0;
        toggle.item.hasMenu = true;
        PaintedControl more = control(kMore, 1, QRectF(0, 40, 100, 30), QAccessible::Button, "More");
        more.item.disabled = disabledMore.count(index) != 0;
        if (more.item.disabled) more.item.disabledReason = "Busy";
        PaintedControl reveal = control(kReveal, 0, QRectF(100, 0, 100, 40), QAccessible::Button, "Reveal");
        toggle.item.disabled = reveal.item.disabled = disabledFirstLine.count(index) != 0;
        return {title, toggle, reveal, more};
    }

    std::set<int> gaps;
    std::set<int> checked;
    std::set<int> disabledMore;
    std::set<int> disabledFirstLine;
};

struct KeyboardHarness {
    explicit KeyboardHarness(std::vector<std::string> ids) : list(delegate, environment.view(), &window) {
        auto* layout = new QVBoxLayout(&window);
        before = new QPushButton("Before");
        after = new QPushButton("After");
        layout->addWidget(before);
        layout->addWidget(&list);
        layout->addWidget(after);
        list.setKeyboardNavigable(true);
        QWidget::setTabOrder(before, &list);
        QWidget::setTabOrder(&list, after);
        list.setRowHeight(70);
        list.setRowSpacing(4);
        list.setRows(std::move(ids));
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        QObject::connect(&list, &PaintedRowList::rowClicked,
                         [this](const std::string& id, int region) { clicks.emplace_back(id, region); });
        QObject::connect(&list, &PaintedRowList::regionMenuRequested,
                         [this](const std::string& id, int region, const QPoint&) { menus.emplace_back(id, region); });
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }
    std::pair<std::string, int> focused() const { return list.focusedControl().value_or(std::make_pair("", -1)); }

    ViewTestEnvironment environment;
    ControlsDelegate delegate;
    QWidget window;
    PaintedRowList list;
    QPushButton* before;
    QPushButton* after;
    std::vector<std::pair<std::string, int>> clicks;
    std::vector<std::pair<std::string, int>> menus;
    bool active = false;
};

}  // namespace

TEST(PaintedRowListKeys, TabEntersAndLeavesAsOneStopAndArrowsWalkLinesAndControls) {
    KeyboardHarness h(numbered(40));
    h.delegate.gaps = {2};
    ASSERT_TRUE(h.active);
    h.before->setFocus(Qt::TabFocusReason);
    h.key(Qt::Key_Tab);
    ASSERT_TRUE(h.list.hasFocus());
    using Focus = std::pair<std::string, int>;
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kToggle})) << "the first line in view, its first control";
    EXPECT_FALSE(h.list.focusedControlRect().isEmpty());

    h.key(Qt::Key_Right);
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kReveal}));
    h.key(Qt::Key_Right);  // the end of the line: stays
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kReveal}));
    h.key(Qt::Key_Down);   // the next line holds one control
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kMore}));
    h.key(Qt::Key_Down);   // the next row's first line, back at the place in the line it came from
    EXPECT_EQ(h.focused(), (Focus{"row1", ControlsDelegate::kToggle}));
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Down);   // a row without controls is passed by
    EXPECT_EQ(h.focused(), (Focus{"row3", ControlsDelegate::kToggle}));
    h.key(Qt::Key_Up);
    EXPECT_EQ(h.focused(), (Focus{"row1", ControlsDelegate::kMore}));

    // End and Home, and Page Down scrolling the focus into view.
    h.key(Qt::Key_End);
    EXPECT_EQ(h.focused(), (Focus{"row39", ControlsDelegate::kMore}));
    EXPECT_EQ(h.list.scrollOffset(), h.list.maximumScrollOffset());
    EXPECT_TRUE(QRectF(h.list.rect()).contains(h.list.focusedControlRect()));
    h.key(Qt::Key_Home);
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kToggle}));
    EXPECT_EQ(h.list.scrollOffset(), 0);
    h.key(Qt::Key_PageDown);
    const int paged = h.list.indexOf(h.focused().first);
    EXPECT_GE(paged, 4);
    EXPECT_TRUE(QRectF(h.list.rect()).contains(h.list.focusedControlRect()));
    h.key(Qt::Key_PageUp);
    EXPECT_LT(h.list.indexOf(h.focused().first), paged);

    // Tab leaves the list in one step; Shift+Tab comes back to the control it left.
    h.key(Qt::Key_Home);
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Tab);
    EXPECT_TRUE(h.after->hasFocus());
    h.key(Qt::Key_Backtab);
    ASSERT_TRUE(h.list.hasFocus());
    EXPECT_EQ(h.focused(), (Focus{"row0", ControlsDelegate::kReveal}));
}

// The keys entering the list (Tab, or given back by the window as a sheet goes) land on the
// first control in view they can use: a line whose controls are all disabled (a group's header
// whose button is locked) is passed over, unless nothing in view can be used.
TEST(PaintedRowListKeys, EnteringLandsOnTheFirstControlInViewTheKeysCanUse) {
    using Focus = std::pair<std::string, int>;
    const struct Case {
        const char* name;
        std::set<int> disabledFirstLine;
        std::set<int> disabledMore;
        Focus lands;
    } cases[] = {
        {"a first line disabled", {0}, {}, {"row0", ControlsDelegate::kMore}},
        {"a whole row disabled", {0}, {0}, {"row1", ControlsDelegate::kToggle}},
        {"nothing in view usable", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, {"row0", ControlsDelegate::kToggle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardHarness h(numbered(6));
        ASSERT_TRUE(h.active);
        h.delegate.disabledFirstLine = c.disabledFirstLine;
        h.delegate.disabledMore = c.disabledMore;
        for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
            h.before->setFocus(Qt::TabFocusReason);
            h.list.setRows(numbered(6));  // the focus it had is forgotten with rows made anew
            h.list.setFocus(reason);
            EXPECT_EQ(h.focused(), c.lands);
        }
    }
}

TEST(PaintedRowListKeys, SpaceAndReturnPressTheFocusedControlAndTheMenuKeyAsksForItsMenu) {
    KeyboardHarness h(numbered(3));
    h.delegate.disabledMore = {0};
    h.list.setFocus(Qt::TabFocusReason);
    h.key(Qt::Key_Space);
    h.key(Qt::Key_Right);
    h.key(Qt::Key_Return);
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Space);  // disabled: no click
    h.key(Qt::Key_Down);
    h.key(Qt::Key_Enter);
    using Clicks = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(h.clicks, (Clicks{{"row0", ControlsDelegate::kToggle},
                                {"row0", ControlsDelegate::kReveal},
                                {"row1", ControlsDelegate::kToggle}}));

    h.key(Qt::Key_Menu);
    h.key(Qt::Key_F10, Qt::ShiftModifier);
    h.key(Qt::Key_F10);  // F10 alone is no menu key
    EXPECT_EQ(h.menus, (Clicks{{"row1", ControlsDelegate::kToggle}, {"row1", ControlsDelegate::kToggle}}));
}

TEST(PaintedRowListKeys, TheFocusFollowsItsControlThroughNewRowsAndFallsBackWhenItLeaves) {
    KeyboardHarness h({"a", "b", "c"});
    h.list.setFocus(Qt::TabFocusReason);
    h.list.focusControl("b", ControlsDelegate::kReveal);
    h.list.setRows({"c", "b", "a"});
    using Focus = std::pair<std::string, int>;
    EXPECT_EQ(h.focused(), (Focus{"b", ControlsDelegate::kReveal})) << "by identifier, not place";
    h.list.setRows({"c", "a"});
    EXPECT_EQ(h.focused().first, "a") << "its row left: the row now at its place";
    h.delegate.gaps = {0, 1};
    h.list.rowsChanged();
    EXPECT_FALSE(h.list.focusedControl()) << "no control left to stand on";
    h.list.setRows({});
    EXPECT_FALSE(h.list.focusedControl());
}

// Assistive technology: the list is a list of its rows, and each control an item inside its row,
// known by its row and region, so an identifier holding "|" or a NUL still activates its row;
// toggles report checked, and a disabled control its reason.
TEST(PaintedRowListKeys, ControlsAreAccessibleItemsInsideTheirRowsWhateverTheIdentifierHolds) {
    const std::string odd = std::string("/home/pat/a|b\0c", 15);
    KeyboardHarness h({odd, "plain"});
    h.delegate.checked = {0};
    h.delegate.disabledMore = {1};
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&h.list);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->role(), QAccessible::List);
    std::vector<QAccessibleInterface*> rows;
    for (int i = 0; i < host->childCount(); ++i) {
        if (!host->child(i)->object()) rows.push_back(host->child(i));  // not the scroll bar
    }
    ASSERT_EQ(rows.size(), 2u);
    // A row of controls opening with a title is a group named by it; the title is no item of
    // its own.
    EXPECT_EQ(rows[0]->role(), QAccessible::Grouping);
    EXPECT_EQ(rows[0]->text(QAccessible::Name), "Title");
    EXPECT_TRUE(rows[0]->actionInterface()->actionNames().isEmpty()) << "a card does nothing itself";
    ASSERT_EQ(rows[0]->childCount(), 3) << "toggle, reveal and more";
    std::vector<QAccessibleInterface*> items;
    for (QAccessibleInterface* row : rows) {
        for (int i = 0; i < row->childCount(); ++i) {
            items.push_back(row->child(i));
            EXPECT_EQ(row->child(i)->parent(), row);
            EXPECT_EQ(row->indexOfChild(row->child(i)), i);
        }
    }
    QAccessibleInterface* toggle = items[0];
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_EQ(toggle->text(QAccessible::Name), "Toggle");
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_TRUE(toggle->state().checked);
    EXPECT_FALSE(toggle->state().selected);
    EXPECT_EQ(toggle->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::showMenuAction()}));
    EXPECT_FALSE(items[3]->state().checked);
    EXPECT_TRUE(items[5]->state().disabled);
    EXPECT_EQ(items[5]->text(QAccessible::Description), "Busy");

    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    items[1]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    items[5]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // disabled
    toggle->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    using Clicks = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(h.clicks, (Clicks{{odd, ControlsDelegate::kToggle}, {odd, ControlsDelegate::kReveal}}));
    EXPECT_EQ(h.menus, (Clicks{{odd, ControlsDelegate::kToggle}}));

    // The focused control is the focused item.
    h.list.setFocus(Qt::TabFocusReason);
    h.list.focusControl("plain", ControlsDelegate::kReveal);
    EXPECT_EQ(host->focusChild()->text(QAccessible::Name), "Reveal");
    EXPECT_TRUE(host->focusChild()->state().focused);
}

// The row's menu, opened by the menu key and closed again, hands the keyboard back with the ring
// still on the control it was opened for.
TEST(PaintedRowListKeys, TheRingStaysOnTheControlAfterItsMenuCloses) {
    KeyboardHarness h(numbered(3));
    ASSERT_TRUE(h.active);
    QMenu menu;
    menu.addAction(QStringLiteral("Copy path"));
    QObject::connect(&h.list, &PaintedRowList::regionMenuRequested,
                     [&menu](const std::string&, int, const QPoint& at) { menu.popup(at); });
    h.before->setFocus(Qt::TabFocusReason);
    h.key(Qt::Key_Tab);
    h.key(Qt::Key_Down);
    ASSERT_TRUE(h.list.showsFocusRing());
    h.key(Qt::Key_Menu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }, 5'000));
    menu.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.list.hasFocus(); }, 5'000));
    EXPECT_TRUE(h.list.showsFocusRing());
    EXPECT_EQ(h.focused(), (std::pair<std::string, int>{"row0", ControlsDelegate::kMore}));
}

// Every row is an entry of the list, scrolled into view or not (out of view it is listed but
// not showing), each telling its place; a gap between cards is no entry.
TEST(PaintedRowListKeys, EveryRowIsAnEntryOfTheListAndRowsOutOfViewAreOffScreen) {
    KeyboardHarness h(numbered(40));
    h.delegate.gaps = {2};
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&h.list);
    ASSERT_NE(host, nullptr);
    const int widgets = host->childCount() - h.list.accessibleRowCount();
    EXPECT_EQ(h.list.accessibleRowCount(), 39) << "forty rows, one a gap";
    EXPECT_EQ(h.list.accessibleRowIndex("row3"), 2);
    EXPECT_EQ(h.list.accessibleRowIndex("row2"), -1) << "the gap";
    QAccessibleInterface* first = host->child(widgets);
    QAccessibleInterface* last = host->child(widgets + 38);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(host->indexOfChild(last), widgets + 38);
    EXPECT_FALSE(first->state().offscreen);
    EXPECT_TRUE(last->state().offscreen) << "row39 lies far below the 400 points shown";
    EXPECT_FALSE(last->state().invisible);
    EXPECT_TRUE(last->child(0)->state().offscreen);
    // Scrolled to the end, the first row is the one out of view.
    h.list.scrollTo("row39", PaintedRowList::Alignment::centre, Animation::none());
    EXPECT_TRUE(first->state().offscreen);
    EXPECT_FALSE(last->state().offscreen);
    // Pressing a control of a row out of view presses it there.
    last->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    using Clicks = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(h.clicks, (Clicks{{"row39", ControlsDelegate::kReveal}}));
}
