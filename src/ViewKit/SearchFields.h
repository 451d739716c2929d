#pragma once
// What the keyboard does in a search field: Escape first empties a field that holds text (as an
// edit of the user's, so the field's owner hears it as typed) and only in an empty field goes on
// to whatever Escape does around it (closing the sheet or window). GUI thread only.

class QLineEdit;

namespace SearchFields {

// Gives `field` that Escape for as long as it lives.
void clearOnEscape(QLineEdit* field);

// Makes `field` a bare line of text on the box its parent draws: no frame, no base of its own, the
// text in the Theme's ink and the placeholder in its secondary ink, in the light or dark value as
// the appearance changes. The rest of its palette (the selection's colours) follows the
// application's, as a palette set once or a style sheet would not after the desktop changes.
// A screen reader reads the field when Tab reaches it (its caret is told again after its focus).
void drawOnParent(QLineEdit* field);

}  // namespace SearchFields
