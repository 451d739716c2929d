#pragma once
// Holds a window while a sheet over it is up: nothing in the window acts, whatever reaches it.
// A sheet keeps the pointer and the keyboard from the window behind it (SheetHost), but not
// assistive technology, which presses the controls of any window it can walk, nor a program that
// clicks a button. Held, the window's content is disabled: its buttons, fields and menus take no
// action, its painted items (AccessibleItems) offer none, and assistive technology reads them as
// unavailable when it asks. It is not told of each control in turn as the hold disables them (and
// enables them again): a window's worth of such changes would drown the sheet the screen reader
// is about to read. While the hold lasts, what the window changes is told as it stands when the
// hold ends (ScreenReader::Rebuild). The sheets the window stacks on itself (its child windows)
// stay live, and are heard as they change.
//
// The hold lasts exactly as long as `sheet` is on screen: it starts when the sheet is shown and
// ends when the sheet is hidden or deleted, whichever way it goes (a button, Escape, its presenter
// taking it down, the window closing under it); it starts again if the sheet is shown again
// (the window hidden and shown with it). When it ends, the window's content is enabled as it was
// (a part the window had disabled itself stays so) and the keyboard focus goes back to the
// control that had it, so the keyboard takes up where it left off.
//
//     auto* content = new MoveConfirmationFrame(…);
//     WindowHold::whileShown(content, window);
//     sheets.present(key, content, …);
//
// GUI thread only.

class QWidget;

namespace WindowHold {

// Holds `window` whenever `sheet` is on screen, for the sheet's life.
void whileShown(QWidget* sheet, QWidget* window);

}  // namespace WindowHold
