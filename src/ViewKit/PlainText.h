#pragma once
// Text that arrives as data (file names, paths, messages) shown exactly as it is. A name may
// hold "<b>", "&", "%1", line breaks or bidirectional controls; none of them may turn into
// markup, a mnemonic, a substituted argument, a second line or a reordering of the text around
// the name. So names are never passed through rich text, tr() or QString::arg(), and every place
// that shows text takes it through one of these helpers:
//
// - `fromName` / `fromBytes` for each name or path placed into a text (alone or next to fixed
//   words): control characters become their visible Control Pictures (U+2400…, a line break
//   shows as "␊") and the name is wrapped in a first-strong isolate, so its own direction marks
//   end with it.
// - `forLabel`, `forToolTip`, `forMenu` for the whole text of a label (shown as plain text),
//   a tool tip (escaped for Qt's rich-text guess) and a menu item (ampersands doubled).
//
// The widget setters of ViewKit/PlainTextWidgets.h apply these. Pure functions, thread-safe.

#include <QString>

#include <string_view>

namespace PlainText {

inline constexpr QChar kFirstStrongIsolate = QChar(0x2068);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// C0 and C1 control characters and DEL shown as visible pictures.
QString withVisibleControls(const QString& text);
// A name or path to place into a text.
QString fromName(const QString& name);
// The bytes of a path or file name (any encoding), as DisplayText shows them, then fromName.
QString fromBytes(std::string_view bytes);

// The whole text of a plain-text label: controls made visible (one line).
QString forLabel(const QString& text);
// The whole text of a tool tip: fixed line breaks of `text` are kept, and the rest is escaped
// so that Qt shows it literally even where it looks like markup.
QString forToolTip(const QString& text);
// The whole text of a menu item or button: controls made visible, "&" doubled, so no mnemonic
// and no shortcut column arise from a name.
QString forMenu(const QString& text);

}  // namespace PlainText
