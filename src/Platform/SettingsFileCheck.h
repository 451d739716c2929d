#pragma once
// A check of the settings file's text before the toolkit reads it.
//
// The toolkit's settings reader turns a stored "@Variant(…)" or "@DateTime(…)" item back into a
// value from a binary stream of any type, and it parses every item of a section on the first read
// of any key. A crafted stream of a few hundred bytes then makes it reserve gigabytes, or loop for
// minutes adding points it cannot read (a polygon that declares 825 million of them), and
// start-up would hang on the first setting it reads. The application stores only texts, byte arrays, numbers, booleans, lists of
// those and dates, so a file is accepted when every such item is a date in the exact form the
// toolkit writes one, with every length inside the item.

#include <string_view>

namespace SettingsFileCheck {

// True when no item of `text` (an INI file as the toolkit writes it) is a binary stream other
// than a date. A value the toolkit's writer never produces (a line continued with a backslash, an
// escape it never writes, an escaped code beyond one byte) is refused too, as its items cannot be
// told apart.
bool holdsOnlyKnownKinds(std::string_view text);

}  // namespace SettingsFileCheck
