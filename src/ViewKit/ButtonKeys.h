#pragma once
// Return on a focused button. On this desktop the button holding the keyboard focus answers
// Return and Enter as it answers Space: pressed as the key goes down, clicked as it comes up, a
// menu button opening its menu. The focused button takes the key before any shortcut of its
// window on the same key (the guide's Return for its forward button) and before its dialog's
// default button. Return where no button holds the focus goes where it went before: a field's
// own submission, a sheet's default button, a window's shortcut.
//
// A painted control that answers Return itself (a list's focused row, a step of the guide's bar)
// claims the key the same way from its `event` (`claimReturn`), so no shortcut of its window takes
// it first.
//
// Inside an area that asks for it (`returnFollowsTheRing`), Return goes by what the user sees: a
// focused button takes it only while it shows the focus ring (FocusRing), and a button the pointer
// gave the focus, showing none, leaves Return to what the area does with it.
//
// `install` puts the rule in place for the whole application, once; the look's start-up does it
// (ApplicationLook), and tests that drive windows by keys call it themselves. GUI thread only.

class QEvent;
class QWidget;

namespace ButtonKeys {

void install();
// True, with the event accepted, when `event` asks whether plain Return or Enter is a shortcut
// (QEvent::ShortcutOverride): the widget that got it takes the key as a key press instead.
bool claimReturn(QEvent* event);
// Within `area` (and for as long as it lives), a focused button takes Return only while it shows
// the focus ring.
void returnFollowsTheRing(QWidget* area);

}  // namespace ButtonKeys
