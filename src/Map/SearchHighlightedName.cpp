/*
 * Cuts a name at its match ranges into alternating runs; bytes are decoded first, so the ranges
 * index the decoded text.
 */
#include "Map/SearchHighlightedName.h"

#include "Platform/DisplayText.h"
#include "Scanning/DiskSearch.h"

namespace SearchHighlightedName {

std::vector<HighlightRun> runs(const QString& name, const QString& query) {
    const std::vector<TextRange> ranges = DiskSearch::matchRanges(name, query);
    if (ranges.empty()) return {{name, false}};
    std::vector<HighlightRun> result;
    result.reserve(2 * ranges.size() + 1);
    qsizetype cursor = 0;
    for (const TextRange& range : ranges) {
        // Pushed even when empty, which keeps the alternation: a match of 2 characters opening a
        // 5-character name gives runs of 0, 2 and 3.
        result.push_back({name.mid(cursor, range.start - cursor), false});
        result.push_back({name.mid(range.start, range.length), true});
        cursor = range.end();
    }
    result.push_back({name.mid(cursor), false});
    return result;
}

std::vector<HighlightRun> runs(std::string_view nameBytes, const QString& query) {
    return runs(DisplayText::fromBytes(nameBytes), query);
}

}  // namespace SearchHighlightedName
