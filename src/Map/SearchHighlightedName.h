#pragma once
// A name with every occurrence of the search query marked, as the runs of one text: plain runs
// in the caller's style and matched runs in the accent colour. The orbit list rows, the treemap
// tiles, the explorer list rows and the duplicate finder's rows show names through it. The
// matches are DiskSearch::matchRanges: the query trimmed, case and diacritics ignored, ranges in
// order and never overlapping. Pure functions; any thread.

#include <QString>

#include <string_view>
#include <vector>

struct HighlightRun {
    QString text;
    bool matched = false;

    bool operator==(const HighlightRun&) const = default;
};

namespace SearchHighlightedName {

// The whole name as one plain run when nothing matches (or the query is empty); otherwise plain
// and matched runs alternating, starting and ending with a plain run that may be empty. The runs
// joined give the name back.
std::vector<HighlightRun> runs(const QString& name, const QString& query);
// The same for a name's bytes, shown as DisplayText::fromBytes.
std::vector<HighlightRun> runs(std::string_view nameBytes, const QString& query);

}  // namespace SearchHighlightedName
