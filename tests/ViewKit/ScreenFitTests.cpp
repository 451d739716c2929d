// Windows that fit the screen they are on: sizes limited to the room there is, and a window kept
// within it as its minimum changes.

#include <gtest/gtest.h>

#include "ViewKit/ScreenFit.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

TEST(ScreenFit, ASizeIsLimitedToTheRoomOnEachSide) {
    struct Case {
        QSize size;
        QSize room;
        QSize expected;
    };
    const Case cases[] = {
        {{1400, 850}, {1918, 1020}, {1400, 850}},  // room to spare
        {{1400, 850}, {1400, 850}, {1400, 850}},   // exactly fits
        {{1100, 720}, {1064, 636}, {1064, 636}},   // 1600 by 1000 at 150 %, less a panel and a frame
        {{1100, 660}, {1278, 660}, {1100, 660}},   // 1920 by 1080 at 150 %: only the height is short
        {{760, 640}, {1278, 630}, {760, 630}},     // a tool window's sheet
        {{1400, 850}, {}, {1400, 850}},            // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::within(c.size, c.room), c.expected) << c.room.width() << "x" << c.room.height();
}

// A window whose minimum is larger than the screen takes the room there is: its minimum and its
// size, and its frame, all lie on the screen's free area.
TEST(ScreenFit, AWindowLargerThanItsScreenTakesTheRoomThereIs) {
    QWidget window;
    QSize wanted(4000, 3000);
    const auto fitAgain = ScreenFit::follow(&window, [&wanted] { return wanted; });
    window.resize(5000, 5000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    const QSize room = ScreenFit::room(&window);
    EXPECT_FALSE(room.isEmpty());
    EXPECT_LE(room.width(), available.width());
    EXPECT_LE(room.height(), available.height());
    EXPECT_EQ(window.minimumSize(), room);
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());

    // A minimum that fits is kept as it is, once the window fits again.
    wanted = QSize(300, 200);
    fitAgain();
    EXPECT_EQ(window.minimumSize(), QSize(300, 200));
}
