#include "ViewKit/PointerHover.h"

#include "Support/TestPointer.h"
#include "ViewKit/SheetParts.h"

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using tavrik::test::TestPointer;

namespace {

// A window of 400 by 300 with a panel on its left half, a button in the panel's top corner and a
// painted part of the panel that lets the pointer through.
struct Window {
    Window() {
        window.setGeometry(100, 100, 400, 300);
        panel = new QWidget(&window);
        panel->setGeometry(0, 0, 200, 300);
        child = new QWidget(panel);
        child->setGeometry(0, 0, 50, 50);
        glass = new QWidget(panel);
        glass->setGeometry(0, 200, 200, 100);
        glass->setAttribute(Qt::WA_TransparentForMouseEvents);
        beside = new QWidget(&window);
        beside->setGeometry(200, 0, 200, 300);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    QPoint global(QWidget* widget, QPoint local) const { return widget->mapToGlobal(local); }

    QWidget window;
    QWidget* panel;
    QWidget* child;
    QWidget* glass;
    QWidget* beside;
    bool exposed = false;
};

}  // namespace

// The pointer is over a widget where a mouse event would reach it or one of its children, in the
// widget's own coordinates, and nowhere while a popup is open or a modal window holds its window.
TEST(PointerHover, ThePointerIsOverAWidgetWhereTheMouseWouldReachIt) {
    Window w;
    ASSERT_TRUE(w.exposed);
    struct Case {
        const char* what;
        QPoint global;
        std::optional<QPointF> expected;
    };
    const Case cases[] = {
        {"over it", w.global(w.panel, {120, 100}), QPointF(120, 100)},
        {"over its child", w.global(w.child, {10, 10}), QPointF(10, 10)},
        {"over a part that lets the pointer through", w.global(w.glass, {20, 20}), QPointF(20, 220)},
        {"over the widget beside it", w.global(w.beside, {20, 20}), std::nullopt},
        {"off the window", QPoint(20, 20), std::nullopt},
    };
    for (const Case& c : cases) {
        TestPointer::place(c.global);
        EXPECT_EQ(PointerHover::position(w.panel), c.expected) << c.what;
    }

    TestPointer::place(w.global(w.panel, {120, 100}));
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Inspect"));
        menu.popup(QPoint(700, 700));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
        EXPECT_EQ(PointerHover::position(w.panel), std::nullopt) << "a popup is open";
        menu.close();
    }
    {
        QDialog sheet(&w.window, Qt::Sheet);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.setGeometry(700, 100, 200, 200);
        sheet.show();
        EXPECT_EQ(PointerHover::position(w.panel), std::nullopt) << "a sheet holds the window";
        // A widget of the sheet itself is not held by it, nor by a window of another window.
        auto* inside = new QWidget(&sheet);
        inside->setGeometry(0, 0, 200, 200);
        inside->show();
        QWidget other;
        other.setGeometry(1000, 100, 100, 100);
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        TestPointer::place(inside->mapToGlobal(QPoint(5, 6)));
        EXPECT_EQ(PointerHover::position(inside), QPointF(5, 6));
        TestPointer::place(other.mapToGlobal(QPoint(7, 8)));
        EXPECT_EQ(PointerHover::position(&other), QPointF(7, 8));
    }
    TestPointer::place(w.global(w.panel, {120, 100}));
    EXPECT_EQ(PointerHover::position(w.panel), QPointF(120, 100)) << "the sheet has gone";
    w.panel->hide();
    EXPECT_EQ(PointerHover::position(w.panel), std::nullopt) << "hidden";
}

// Outside tests the pointer is the desktop's.
TEST(PointerHover, ReadsTheDesktopsPointerWithoutASourceOfItsOwn) {
    Window w;
    ASSERT_TRUE(w.exposed);
    PointerHover::setPointerSource({});
    QCursor::setPos(w.global(w.panel, {30, 40}));
    const std::optional<QPointF> desktop = PointerHover::position(w.panel);
    PointerHover::setPointerSource([] { return TestPointer::at(); });
    EXPECT_EQ(desktop, QPointF(30, 40));
}

// Every PointerHover is told where the pointer is once a popup or a dialog has closed and once a
// modal one opened, on a later turn of the event loop and once for several asks; a popup opening
// tells nothing (the hover under a menu stays, the menu is about it).
TEST(PointerHover, FollowsThePointerAfterAPopupClosesAndAroundAModalWindow) {
    Window w;
    ASSERT_TRUE(w.exposed);
    std::vector<std::optional<QPointF>> told;
    new PointerHover(w.panel, [&](const std::optional<QPointF>& at) { told.push_back(at); });
    const auto settle = [] { QCoreApplication::processEvents(); };

    TestPointer::place(w.global(w.panel, {120, 100}));
    QMenu menu;
    menu.addAction(QStringLiteral("Inspect"));
    menu.popup(w.global(w.panel, {120, 100}));
    settle();
    EXPECT_TRUE(told.empty()) << "the menu opened";
    TestPointer::place(w.global(w.beside, {10, 10}));
    menu.close();
    EXPECT_TRUE(told.empty()) << "not within the closing itself";
    settle();
    EXPECT_EQ(told, (std::vector<std::optional<QPointF>>{std::nullopt}));

    // The window hearing nothing of the pointer meanwhile (the offscreen platform would tell it
    // of the sheet coming and going).
    told.clear();
    TestPointer::place(w.global(w.panel, {60, 70}));
    tavrik::test::PointerUnheard unheard(&w.window);
    QDialog sheet(&w.window, Qt::Sheet);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setGeometry(700, 100, 200, 200);
    sheet.show();
    settle();
    EXPECT_EQ(told, (std::vector<std::optional<QPointF>>{std::nullopt})) << "the sheet holds the window";
    sheet.hide();
    settle();
    EXPECT_EQ(told, (std::vector<std::optional<QPointF>>{std::nullopt, QPointF(60, 70)}));
}

// A row asked to read the pointer again after its column changed does so once the column is laid
// out anew: a row pushed away from a still pointer reports that it was left.
TEST(PointerHover, ARowReadsThePointerAgainWhereTheLayoutPutIt) {
    QWidget column;
    column.setGeometry(100, 100, 300, 200);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* above = new QWidget;
    above->setFixedHeight(0);
    layout->addWidget(above);
    auto* row = new HoverRow;
    row->setFixedHeight(40);
    layout->addWidget(row);
    layout->addStretch(1);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    std::vector<std::string> reports;
    QObject::connect(row, &HoverRow::entered, [&] { reports.push_back("entered"); });
    QObject::connect(row, &HoverRow::left, [&] { reports.push_back("left"); });

    QTest::mouseMove(row, QPoint(50, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->isHovered(); }));
    EXPECT_EQ(reports, std::vector<std::string>{"entered"});
    // What stands above it grows: the row moves down, under no event of the pointer's.
    above->setFixedHeight(60);
    row->recheckHover();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row->isHovered(); }));
    EXPECT_EQ(reports, (std::vector<std::string>{"entered", "left"}));
    EXPECT_EQ(row->y(), 60);
}

// Rows in a scrolling column that the wheel scrolls under a still pointer: the hover goes to the
// row the pointer is over now, at once, not when the pointer next moves.
TEST(PointerHover, AWheelScrollMovesTheHoverToTheRowNowUnderThePointer) {
    QScrollArea area;
    area.setGeometry(100, 100, 300, 120);
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    std::vector<HoverRow*> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(new HoverRow);
        rows.back()->setFixedHeight(40);
        layout->addWidget(rows.back());
    }
    area.setWidget(column);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTest::mouseMove(rows[0], QPoint(50, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows[0]->isHovered(); }));

    const QPoint at = area.viewport()->mapFromGlobal(rows[0]->mapToGlobal(QPoint(50, 20)));
    QWheelEvent wheel(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &wheel);
    ASSERT_GT(area.verticalScrollBar()->value(), 40) << "the wheel scrolled the column past the first row";
    HoverRow* under = nullptr;
    for (HoverRow* row : rows)
        if (row->rect().contains(row->mapFromGlobal(TestPointer::at()))) under = row;
    ASSERT_NE(under, nullptr);
    ASSERT_NE(under, rows[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return under->isHovered() && !rows[0]->isHovered(); }));
    for (HoverRow* row : rows) EXPECT_EQ(row->isHovered(), row == under);
}
