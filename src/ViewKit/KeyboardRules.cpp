/*
 * Answers whether a key presses or opens something, and which item an arrow key reaches, from the
 * arguments alone. The modifiers left after chosen() are compared for equality, so an extra Ctrl
 * or Alt makes a key count as another one.
 */
#include "ViewKit/KeyboardRules.h"

#include <algorithm>

namespace KeyboardRules {

namespace {

// The modifiers that matter: the keypad's own is not a choice of the user's.
Qt::KeyboardModifiers chosen(Qt::KeyboardModifiers modifiers) {
    // Qt sets this flag on the keypad's Enter and arrows; left in, the equality tests below would
    // refuse them.
    return modifiers & ~Qt::KeypadModifier;
}

}  // namespace

bool isReturn(int key, Qt::KeyboardModifiers modifiers) {
    return (key == Qt::Key_Return || key == Qt::Key_Enter) && chosen(modifiers) == Qt::NoModifier;
}

bool pressesFocused(int key, Qt::KeyboardModifiers modifiers) {
    return isReturn(key, modifiers) || (key == Qt::Key_Space && chosen(modifiers) == Qt::NoModifier);
}

bool opensMenu(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Menu) return chosen(modifiers) == Qt::NoModifier;
    return key == Qt::Key_F10 && chosen(modifiers) == Qt::ShiftModifier;
}

std::optional<int> gridStep(std::optional<int> index, int count, int columns, int key,
                            Qt::KeyboardModifiers modifiers, bool rightToLeft) {
    if (count <= 0 || chosen(modifiers) != Qt::NoModifier) return std::nullopt;
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        default:
            return std::nullopt;
    }
    // A stale index, such as 7 after the grid shrank to 5 items, counts as no item.
    if (!index || *index < 0 || *index >= count) return 0;
    const int perLine = std::max(1, columns);
    const int at = *index;
    switch (key) {
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return count - 1;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Right to left swaps the two keys: Left gives false != true, so it steps forward,
            // from 3 to 4.
            const bool forward = (key == Qt::Key_Right) != rightToLeft;
            return std::clamp(at + (forward ? 1 : -1), 0, count - 1);
        }
        case Qt::Key_Up:
            return at >= perLine ? at - perLine : at;
        default: {  // Down
            const int line = at / perLine;
            const int lastLine = (count - 1) / perLine;
            // With 10 items in lines of 4, Down from 7 gives min(11, 9) = 9, but 8 is already on
            // the last line and must stay; without this test it would slide sideways to 9.
            if (line == lastLine) return at;
            return std::min(at + perLine, count - 1);
        }
    }
}

}  // namespace KeyboardRules
