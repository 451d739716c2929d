#pragma once
// The keyboard around the menu bar. A lone Alt puts the keyboard on the menu bar as it is let go
// (ControlStyle asks for that). A key pressed while Alt was held makes an Alt chord (Alt+Left goes
// back), which is never the menu bar's: not even when its press is delivered after Alt's release,
// as an input method that takes its time over the other key delivers it. Then the bar gives the
// keyboard back to the widget it took it from, and the chord goes on to the window's shortcuts as
// if the bar had never taken it. An Alt press handed back after its chord (a screen reader's
// bridge delivers the keys it passed on again, later) is no lone Alt either. A key without Alt
// moves in the bar as before.
//
// A menu the keyboard opened (the Menu key on a list, Space on a menu button) opens with its first
// item current, as the menu bar's menus do: a screen reader reads the menu and that item at once,
// Return takes it and Down goes to the next. One the pointer opened opens with none, and a
// submenu keeps what the menu it belongs to makes current in it.
//
// `install` puts the rule in place for the whole application, once; the look's start-up does it
// (ApplicationLook), and tests that drive the menu bar by keys call it themselves. GUI thread only.

namespace MenuKeys {

void install();

// Whether `key` (a Qt::Key) only modifies the keys pressed with it (Shift, Control, Alt, Meta,
// Super, Hyper) or locks them (Caps Lock, Num Lock, Scroll Lock): pressed alone it does nothing in
// a window.
bool isModifier(int key);

}  // namespace MenuKeys
