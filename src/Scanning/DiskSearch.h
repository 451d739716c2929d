#pragma once
// The explorer search over a scanned tree. `matchRanges` finds every occurrence of the search text
// in a displayed name, ignoring case and diacritics, for the highlighted names of the map views;
// `visibleNodes` lists the mapped nodes below a folder, the candidates the explorer search filters
// by name. Pure functions over values: they touch no shared state and may run on any thread.

#include <QString>

#include <string_view>
#include <vector>

#include "Scanning/DiskNode.h"

// A range of UTF-16 code units in a QString: [start, start + length).
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool operator==(const TextRange&) const = default;
};

namespace DiskSearch {

// Every occurrence of `query` in `text`, non-overlapping, left to right, as UTF-16 offsets into
// `text`. Whitespace and newlines around the query are ignored; a query that is empty after
// trimming, or an empty text, gives no ranges.
//
// Both sides are compared by their folded form: full case folding (Turkish and Azerbaijani rules
// for the dotted and dotless i when the default QLocale is one of those languages), canonical
// decomposition, and removal of the non-spacing marks. A match always covers whole user-perceived
// characters (grapheme clusters) of `text`: "cafe" matches all of "Cafe\u0301", accent included,
// and "s" does not match half of a "ß". Replacement characters of an undecodable name are ordinary
// characters. Never fails; an internal ICU error gives no ranges.
std::vector<TextRange> matchRanges(const QString& text, const QString& query);

// The same over a name's bytes; the ranges are offsets in DisplayText::fromBytes(nameBytes), the
// text the views draw.
std::vector<TextRange> matchRanges(std::string_view nameBytes, const QString& query);

// The nodes below `node` (never `node` itself) that a view maps, depth first with the last child
// of each folder first. A node of 0 or fewer bytes is left out together with everything below it;
// a summary node is listed but nothing below it is visited.
std::vector<DiskNodePtr> visibleNodes(const DiskNode& node);

}  // namespace DiskSearch
