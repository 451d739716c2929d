#pragma once
// The one conversion from the bytes of a file name or path to the text a view shows. Linux names
// need not be UTF-8: each byte that is not part of a valid UTF-8 sequence is shown as U+FFFD.
// Unlike QFile::decodeName, a leading byte-order mark is kept as a character, so every byte of
// the name has a place in the text. The text is for display and search only; going back to the
// item always uses the original bytes, never a re-encoding of this text. Thread-safe.

#include <QString>

#include <string_view>

namespace DisplayText {

QString fromBytes(std::string_view bytes);

// The bytes of a text document (a report, a log) as text: each maximal ill-formed part of the
// UTF-8 (a stray byte, or the start of a character that breaks off, also at the very end) becomes
// one U+FFFD, as a text reader shows it. A leading byte-order mark is kept as a character.
QString fromDocumentBytes(std::string_view bytes);

// A name or path as it is shown: every character that would act on the text rather than show in
// it is drawn instead. C0 controls and DEL become their Control Pictures (U+2400…, a line break
// shows as "␊"), C1 controls U+FFFD; the bidirectional formatting characters (the embeddings and
// overrides U+202A–U+202E, the isolates U+2066–U+2069, the marks U+200E, U+200F and U+061C) and
// the line and paragraph separators show as their abbreviations between single guillemets
// ("evil‹RLO›gpj.exe"). So a name can neither reorder itself nor the text around it, nor start a
// line of its own.
QString visible(const QString& text);
// The same for a whole text made of fixed words and names set apart by `isolated` (a label, a
// tool tip, a message): a first-strong isolate and the pop-directional-isolate that closes it are
// kept, since they are what sets each name apart; every other control shows as in `visible`.
QString visibleInText(const QString& text);
// A name or path to place into a text: `visible`, then `isolated`, so that its own direction
// (a name in Hebrew, say) stays inside it.
QString name(const QString& text);
// The same from the bytes of a name or path, as fromBytes shows them.
QString name(std::string_view bytes);

// `text` set apart in a first-strong isolate (U+2068 … U+2069), so that its own direction marks
// end with it and cannot reorder the text around it. A pop-directional-isolate of `text` that
// closes no isolate `text` opened itself would end the isolate early: it is dropped.
QString isolated(const QString& text);

}  // namespace DisplayText
