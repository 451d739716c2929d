#pragma once
// Holds a window while a sheet over it is up, as a modal sheet holds its window on every desktop:
// nothing in the window acts, however it is reached, and the keys go to the sheet whenever the
// window is activated. SheetHost holds the window of every sheet it puts up; the window is the
// one the host presents over (the main window, or the content of a sheet whose own sheets stack
// on it).
//
// While the hold lasts:
// - Input: no key, press, pointer move, wheel, enter or leave, hover, touch or tablet, drag or
//   drop, context menu, tool tip or shortcut of the window's reaches it, and the window cannot be
//   closed but by the application quitting (a sheet a sheet stacks on is closed by its own
//   presenter as it sees fit; only the user's close is held there). Left out are the window's menu
//   bar, whose menus offer what their owner says (SheetHost::holdsWholeWindow), and the keys that
//   quit (ApplicationQuit), so that Quit works over every sheet with the keys and the pointer. The
//   sheets stacked on the window are windows of their own and stay live.
// - Hover: what the pointer hovered in the window as the hold begins is left (its hover ends as
//   if the pointer had gone), and what the pointer rests on as the hold ends is entered, so the
//   window's hover is where the pointer is then.
// - Assistive technology and a program's click, which reach controls without an event: the
//   window's content (everything but its menu bar) is disabled. Its buttons, fields and menus take
//   no action, its painted items (AccessibleItems) offer none, and assistive technology reads them
//   as unavailable when it asks. It is not told of each control in turn as the hold disables them
//   (and enables them again): a window's worth of such changes would drown the sheet the screen
//   reader is about to read. While the hold lasts, what the window changes is told as it stands
//   when the hold ends (ScreenReader::Rebuild).
// - Activation: the sheet is marked modal to its window for the window manager
//   (WindowManagerHints), which then hands the activation to the sheet whenever the window is
//   activated (a click beside the sheet, Alt+Tab, a taskbar). Where the window is activated all
//   the same, the hold raises the frontmost sheet over it and activates that, once the window's
//   activation has been delivered; the keys then go there.
//
// The hold lasts exactly as long as `sheet` is on screen: it starts when the sheet is shown and
// ends when the sheet is hidden or deleted, whichever way it goes (a button, Escape, its presenter
// taking it down, the window closing under it); it starts again if the sheet is shown again
// (the window hidden and shown with it). When it ends, the window's content is enabled as it was
// (a part the window had disabled itself stays so) and the keyboard focus goes back to the
// control that had it, so the keyboard takes up where it left off.
//
// GUI thread only.

class QWidget;

namespace WindowHold {

// Holds `window` whenever `sheet` (a sheet's window, or a widget in it) is on screen, for the
// sheet's life.
void whileShown(QWidget* sheet, QWidget* window);

// Where the keys of `window`'s window are: the control they go back to as the hold on it ends,
// while one holds it (its own focus is gone with its disabled parts meanwhile); else its focus.
QWidget* keysUnder(const QWidget* window);

}  // namespace WindowHold
