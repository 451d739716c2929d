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

// `text` set apart in a first-strong isolate (U+2068 … U+2069), so that its own direction marks
// end with it and cannot reorder the text around it. A pop-directional-isolate of `text` that
// closes no isolate `text` opened itself would end the isolate early: it is dropped.
QString isolated(const QString& text);

}  // namespace DisplayText
