#pragma once
// What the keyboard does in a search field: Escape first empties a field that holds text (as an
// edit of the user's, so the field's owner hears it as typed) and only in an empty field goes on
// to whatever Escape does around it (closing the sheet or window). GUI thread only.

class QLineEdit;

namespace SearchFields {

// Gives `field` that Escape for as long as it lives.
void clearOnEscape(QLineEdit* field);

}  // namespace SearchFields
