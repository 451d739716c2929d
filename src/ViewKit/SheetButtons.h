#pragma once
// Which button of a sheet Return presses. Inside a QDialog (every sheet sits in one, SheetHost)
// Qt makes each push button "auto default": the first one becomes the dialog's default when it
// shows, and any one becomes it while it holds the focus. The rule here: a button holding the
// focus takes Return itself, as Space (ButtonKeys); elsewhere in a sheet Return presses only the
// button the sheet makes its default (`setDefault`, or QPushButton::setDefault before the sheet
// shows), or nothing when it makes none (a sheet whose actions carry no keyboard shortcut). The
// default button is drawn prominent; another prominent button is marked with ProminentButton.
//
// `settle` applies the rule to every push button below a widget, now and to buttons added there
// later (rows that appear with a report, a footer that changes with the map). SheetHost settles
// each sheet it presents, so a sheet only names its default. GUI thread only.

class QPushButton;
class QWidget;

namespace SheetButtons {

// `button` is the one Return presses in its sheet.
void setDefault(QPushButton* button);
// `button` takes the focus when its sheet opens, with its focus ring showing, where the sheet
// names no default: a confirmation whose Return does nothing starts on its Cancel.
void setFirstFocus(QPushButton* button);
// The button the sheet below `root` opens on: its default, else the one marked first, else the
// first push button of its Tab chain; only a shown, enabled one, and none when there is none.
QPushButton* openingFocus(QWidget* root);
// Every push button below `root` (and `root` itself), present or added later, stops becoming
// the default by being first or by taking the focus; a button the sheet made the default stays it.
void settle(QWidget* root);

}  // namespace SheetButtons
