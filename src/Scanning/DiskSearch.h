#pragma once
// The explorer search over a scanned tree. `matchRanges` finds every occurrence of the search text
// in a displayed name, ignoring case and diacritics, for the highlighted names of the map views;
// `visibleNodes` lists the mapped nodes below a folder, the candidates the explorer search filters
// by name. Pure functions over values: they touch no shared state and may run on any thread.

#include <QString>

#include <cstdint>
#include <string>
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

// A search text in the folded form matches compare: trimmed, then folded as `matchRanges`
// describes. Empty when nothing is left to search for.
class FoldedQuery {
public:
    static FoldedQuery of(const QString& query);
    bool isEmpty() const { return folded_.empty(); }

private:
    friend class FoldedText;
    friend class NameMatcher;
    std::u16string folded_;
};

// A text folded once, to be searched for many queries without folding it again (the duplicate
// finder's filter keeps one per path for as long as its result lasts). `matchRanges(query)` and
// `contains(query)` answer exactly as the free `matchRanges` over the text would. Immutable.
class FoldedText {
public:
    static FoldedText of(const QString& text);

    std::vector<TextRange> matchRanges(const FoldedQuery& query) const;
    // Whether `matchRanges(query)` is not empty, without listing the ranges.
    bool contains(const FoldedQuery& query) const;

private:
    // One user-perceived character of the text: its UTF-16 range in the text and the range of its
    // folded form in the folded text. A cluster made only of non-spacing marks folds to nothing.
    struct Cluster {
        int32_t textStart = 0;
        int32_t textEnd = 0;
        int32_t foldedStart = 0;
        int32_t foldedEnd = 0;
    };
    // Whether a match may start or end at this folded offset (a cluster edge).
    bool startsCluster(int32_t offset) const;
    bool endsCluster(int32_t offset) const;

    std::u16string folded_;
    // Empty when every cluster is one code unit folding to one code unit (plain ASCII names, the
    // common case): offsets in the text and the folded text are then the same.
    std::vector<Cluster> clusters_;
    bool valid_ = false;
};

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

// Names prepared once to be tested against many queries (the explorer search keeps one list per
// shown folder): a name of printable ASCII is kept in lower case, which outside the Turkic case
// rules is its folded form, and every other name is folded once. The folding follows the case
// rules in force when the list is made. Immutable once made; any thread.
class PreparedNames {
public:
    PreparedNames();
    void reserve(size_t count);
    void add(std::string_view nameBytes);
    size_t size() const { return foldedAt_.size(); }

private:
    friend class NameMatcher;
    uint32_t caseRules_ = 0;
    std::string lowered_;             // the lower-cased ASCII names, back to back
    std::vector<uint32_t> starts_;    // where each name's lowered form starts; one more at the end
    std::vector<int32_t> foldedAt_;   // per name: its place in folded_, or -1 for a lowered name
    std::vector<FoldedText> folded_;  // the other names, folded
};

// A query prepared once for testing many names: whether a name holds it, exactly when
// `matchRanges` would find a range. Outside the Turkic case rules (where "I" is not "i") a name
// of printable ASCII is compared directly with the folded query, letter case aside: it holds the
// query only when the folded query is ASCII too ("CAFÉ" folds to "cafe"). Every other name is
// folded and searched for the query folded once.
class NameMatcher {
public:
    explicit NameMatcher(const QString& query);
    bool matches(std::string_view nameBytes) const;
    // Whether name `index` of `names` holds the query, as matches() over its bytes would say.
    // Only for names prepared under the case rules of this matcher (sameCaseRules).
    bool matches(const PreparedNames& names, size_t index) const;
    bool sameCaseRules(const PreparedNames& names) const { return names.caseRules_ == caseRules_; }

private:
    // How a name of printable ASCII is tested: by the lower-case query, never (the folded query
    // holds other characters), or folded like any other name (Turkic case rules).
    enum class AsciiNames { compare, never, fold };
    bool matchesLowered(std::string_view lowered) const;

    FoldedQuery folded_;
    uint32_t caseRules_ = 0;
    AsciiNames asciiNames_ = AsciiNames::fold;
    std::string asciiQuery_;  // the folded query in ASCII, for AsciiNames::compare
};

// The nodes below `node` (never `node` itself) that a view maps, depth first with the last child
// of each folder first. A node of 0 or fewer bytes is left out together with everything below it;
// a summary node is listed but nothing below it is visited.
std::vector<DiskNodePtr> visibleNodes(const DiskNode& node);

}  // namespace DiskSearch
