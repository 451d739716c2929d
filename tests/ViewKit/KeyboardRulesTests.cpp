// Which key does what on the application's controls, and what the windows, sheets and alerts
// are called: plain rules, without a display.

#include <gtest/gtest.h>

#include "ViewKit/KeyboardRules.h"
#include "ViewKit/WindowTitles.h"

#include <optional>

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

}  // namespace

TEST(KeyboardRules, ReturnEnterAndSpacePressTheFocusedControlAloneOnly) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool isReturn;
        bool presses;
    };
    const Case cases[] = {
        {Qt::Key_Return, kNone, true, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true, true},  // the keypad's Enter
        {Qt::Key_Space, kNone, false, true},
        {Qt::Key_Space, Qt::KeypadModifier, false, true},
        {Qt::Key_Return, Qt::ControlModifier, false, false},
        {Qt::Key_Return, Qt::ShiftModifier, false, false},
        {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, false, false},
        {Qt::Key_Space, Qt::ControlModifier, false, false},
        {Qt::Key_Tab, kNone, false, false},
        {Qt::Key_A, kNone, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.modifiers.toInt());
        EXPECT_EQ(KeyboardRules::isReturn(c.key, c.modifiers), c.isReturn);
        EXPECT_EQ(KeyboardRules::pressesFocused(c.key, c.modifiers), c.presses);
    }
}

TEST(KeyboardRules, TheMenuKeyOrShiftF10OpensTheFocusedItemsMenu) {
    EXPECT_TRUE(KeyboardRules::opensMenu(Qt::Key_Menu, kNone));
    EXPECT_TRUE(KeyboardRules::opensMenu(Qt::Key_F10, Qt::ShiftModifier));
    EXPECT_FALSE(KeyboardRules::opensMenu(Qt::Key_F10, kNone));  // the menu bar's
    EXPECT_FALSE(KeyboardRules::opensMenu(Qt::Key_Menu, Qt::ControlModifier));
    EXPECT_FALSE(KeyboardRules::opensMenu(Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier));
}

// A grid of 7 items, 3 to a line:
//   0 1 2
//   3 4 5
//   6
TEST(KeyboardRules, ArrowKeysMoveThroughAGridAndStopAtItsEdges) {
    struct Case {
        std::optional<int> from;
        int key;
        std::optional<int> to;
        bool rightToLeft = false;
    };
    const Case cases[] = {
        {std::nullopt, Qt::Key_Down, 0},  // entering lands on the first
        {std::nullopt, Qt::Key_End, 0},
        {0, Qt::Key_Right, 1},
        {2, Qt::Key_Right, 3},  // reading order goes on to the next line
        {6, Qt::Key_Right, 6},  // and stops at the end
        {0, Qt::Key_Left, 0},
        {1, Qt::Key_Down, 4},
        {4, Qt::Key_Down, 6},  // the short last line takes its last item
        {6, Qt::Key_Down, 6},
        {5, Qt::Key_Up, 2},
        {2, Qt::Key_Up, 2},
        {4, Qt::Key_Home, 0},
        {1, Qt::Key_End, 6},
        {1, Qt::Key_Right, 0, true},  // right to left: Right goes back in reading order
        {1, Qt::Key_Left, 2, true},
        {1, Qt::Key_Return, std::nullopt},
        {9, Qt::Key_Down, 0},  // a place no longer in the grid is none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.value_or(-1) << " key " << c.key);
        EXPECT_EQ(KeyboardRules::gridStep(c.from, 7, 3, c.key, kNone, c.rightToLeft), c.to);
    }
    EXPECT_EQ(KeyboardRules::gridStep(0, 0, 3, Qt::Key_Down, kNone), std::nullopt);  // an empty grid
    EXPECT_EQ(KeyboardRules::gridStep(0, 7, 3, Qt::Key_Down, Qt::ShiftModifier), std::nullopt);
    // One column: Up and Down step by one, as in a list.
    EXPECT_EQ(KeyboardRules::gridStep(3, 5, 1, Qt::Key_Down, kNone), 4);
    EXPECT_EQ(KeyboardRules::gridStep(3, 5, 1, Qt::Key_Up, kNone), 2);
}

TEST(WindowTitles, AWindowIsCalledByItsOwnNameThenTheApplications) {
    EXPECT_EQ(WindowTitles::named(QStringLiteral("Duplicate Finder")), QString::fromUtf8("Duplicate Finder \u2014 Tavrik"));
    EXPECT_EQ(WindowTitles::named(QStringLiteral("Scan Issues")), QString::fromUtf8("Scan Issues \u2014 Tavrik"));
    EXPECT_EQ(WindowTitles::named(QString()), QStringLiteral("Tavrik"));
}
