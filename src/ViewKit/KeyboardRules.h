#pragma once
// Which key does what wherever the keyboard works the application's controls, as plain rules:
// the keys that press the focused control or open its menu, and where the
// arrow keys move in a grid of items (the category legend). The views answer keys through these
// and nothing else decides them. Pure; any thread.

#include <Qt>

#include <optional>

namespace KeyboardRules {

// Return and Enter, alone (the keypad's Enter counts): on a focused button they do what Space
// does, before any shortcut of the window on the same key.
bool isReturn(int key, Qt::KeyboardModifiers modifiers);
// Space, Return or Enter alone: what presses (or toggles) the focused control.
bool pressesFocused(int key, Qt::KeyboardModifiers modifiers);
// The menu key alone, or Shift+F10: the focused item's menu.
bool opensMenu(int key, Qt::KeyboardModifiers modifiers);

// An arrow key (or Home, End) alone in a grid of `count` items laid out `columns` to a line,
// left to right then top to bottom (right to left when `rightToLeft`), from the item at
// `index`: the item it moves to. Left and Right step along the reading order and stop at its
// ends; Up and Down move a line, keeping the column, and stop at the first and last line
// (a last line that is short takes its last item); Home and End go to the first and last item.
// From no item (`index` none) any of these keys lands on the first item. None for any other
// key or for an empty grid.
std::optional<int> gridStep(std::optional<int> index, int count, int columns, int key,
                            Qt::KeyboardModifiers modifiers, bool rightToLeft = false);

}  // namespace KeyboardRules
