#pragma once
// Text that arrives as data (file names, paths, messages) shown exactly as it is. A name may
// hold "<b>", "&", "%1", line breaks or bidirectional controls; none of them may turn into
// markup, a mnemonic, a substituted argument, a second line or a reordering of the text around
// the name. So names are never passed through rich text, tr() or QString::arg(), and every place
// that shows text takes it through one of these helpers:
//
// - `fromName` / `fromBytes` for each name or path placed into a text (alone or next to fixed
//   words): control characters become their visible Control Pictures (U+2400…, a line break
//   shows as "␊"), direction controls their visible abbreviations ("evil‹RLO›gpj.exe",
//   DisplayText::visible), and the name is wrapped in a first-strong isolate, so that its own
//   direction (a name in Hebrew) stays inside it.
// - `visibleName` for a name that is a text of its own, never laid out beside others (the runs of
//   a highlighted name, an accessible name): the same without the isolate.
// - `forLabel`, `forToolTip`, `forMenu` for the whole text of a label (shown as plain text),
//   a tool tip (escaped for Qt's rich-text guess) and a menu item (ampersands doubled). These
//   show any control the text still holds, keeping only the isolates that set names apart.
//
// The widget setters of ViewKit/PlainTextWidgets.h apply these. Pure functions, thread-safe.

#include <QString>

#include <string_view>

namespace PlainText {

inline constexpr QChar kFirstStrongIsolate = QChar(0x2068);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// A whole text with its control and direction characters shown (DisplayText::visibleInText): the
// isolates that set names apart stay.
QString withVisibleControls(const QString& text);
// A name or path shown as a text of its own: every control and direction character visible.
QString visibleName(const QString& name);
// The same from the bytes of a name or path, as DisplayText shows them.
QString visibleBytes(std::string_view bytes);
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
// A shown text as assistive technology reads it (an accessible name or description, an
// announcement): plain, without the isolates around names (they only order the text on screen);
// in the app's own words between names, the " · " between figures is read as a pause (", ")
// rather than as "middle dot", and a trailing "…" (read as "dot dot dot") goes. A name placed
// with fromName is read exactly as it is shown, controls as their visible pictures.
QString spoken(const QString& text);
// A name or path that is the whole text read (an item's accessible name): as it is shown, every
// control and direction character visible, nothing rewritten.
QString spokenName(const QString& name);
// The same without the isolates only: the words exactly as shown.
QString withoutIsolates(QString text);

}  // namespace PlainText
