#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <initializer_list>

#include "Scanning/DiskSearch.h"

using namespace Qt::StringLiterals;

namespace {

std::vector<TextRange> ranges(std::initializer_list<std::pair<qsizetype, qsizetype>> pairs) {
    std::vector<TextRange> result;
    for (auto [start, length] : pairs)
        result.push_back({start, length});
    return result;
}

std::string describe(const std::vector<TextRange>& found) {
    std::string text;
    for (const TextRange& range : found)
        text += "[" + std::to_string(range.start) + "," + std::to_string(range.length) + ")";
    return text;
}

struct SearchCase {
    QString text;
    QString query;
    std::vector<TextRange> expected;
};

void expectCases(std::initializer_list<SearchCase> cases) {
    for (const SearchCase& c : cases) {
        const std::vector<TextRange> found = DiskSearch::matchRanges(c.text, c.query);
        EXPECT_EQ(found, c.expected) << "text \"" << c.text.toStdString() << "\" query \""
                                     << c.query.toStdString() << "\" found " << describe(found);
        // A text folded once answers every query as the free function does.
        const DiskSearch::FoldedText folded = DiskSearch::FoldedText::of(c.text);
        const DiskSearch::FoldedQuery query = DiskSearch::FoldedQuery::of(c.query);
        EXPECT_EQ(folded.matchRanges(query), c.expected) << c.text.toStdString() << " / " << c.query.toStdString();
        EXPECT_EQ(folded.contains(query), !c.expected.empty()) << c.text.toStdString() << " / " << c.query.toStdString();
    }
}

}  // namespace

TEST(DiskSearchMatchRanges, IgnoresCaseDiacriticsAndSurroundingSpaces) {
    expectCases({
        {u"Café"_s, u"cafe"_s, ranges({{0, 4}})},
        {u"CAFE"_s, u"cafe"_s, ranges({{0, 4}})},
        {u"cafe"_s, u"CAFÉ"_s, ranges({{0, 4}})},
        {u"Mein Café"_s, u"  café\n"_s, ranges({{5, 4}})},
        {u"straße"_s, u"STRASSE"_s, ranges({{0, 6}})},
        {u"Ångström.log"_s, u"angstrom"_s, ranges({{0, 8}})},
        {u"Café"_s, u"cafes"_s, {}},
        {u"Café"_s, u"   "_s, {}},
        {u"Café"_s, u"\t\n"_s, {}},
        {u"Café"_s, QString(), {}},
        {QString(), u"cafe"_s, {}},
        {u"Cafe"_s, u"\u0301"_s, {}},  // only a mark: nothing left to look for
    });
}

TEST(DiskSearchMatchRanges, MatchesDoNotOverlap) {
    expectCases({
        {u"aaaa"_s, u"aa"_s, ranges({{0, 2}, {2, 2}})},
        {u"aaa"_s, u"aa"_s, ranges({{0, 2}})},
        {u"aAaAa"_s, u"a"_s, ranges({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}})},
        {u"cafe CAFÉ café"_s, u"café"_s, ranges({{0, 4}, {5, 4}, {10, 4}})},
    });
}

TEST(DiskSearchMatchRanges, RangesCoverWholeCharactersOfTheDisplayedText) {
    expectCases({
        // Decomposed accents belong to their letter.
        {u"Cafe\u0301"_s, u"cafe"_s, ranges({{0, 5}})},
        {u"Cafe\u0301"_s, u"é"_s, ranges({{3, 2}})},
        {u"Cafe\u0301"_s, u"e"_s, ranges({{3, 2}})},
        {u"e\u0301e"_s, u"e"_s, ranges({{0, 2}, {2, 1}})},
        {u"Cafe\u0301 Café"_s, u"CAFE\u0301"_s, ranges({{0, 5}, {6, 4}})},
        // Offsets are UTF-16 units: the folder emoji takes two.
        {u"\U0001F4C1 Photos"_s, u"photos"_s, ranges({{3, 6}})},
        // "s" does not match half of "ß"; "ss" matches all of it.
        {u"Maße"_s, u"s"_s, {}},
        {u"Maße"_s, u"ss"_s, ranges({{2, 1}})},
    });
}

TEST(DiskSearchMatchRanges, UndecodableNamesMatchOnTheirDisplayedText) {
    const std::pair<QString, std::vector<TextRange>> latin1Name[] = {
        {u"menu"_s, ranges({{5, 4}})},
        {u"caf"_s, ranges({{0, 3}})},
        {u"cafe"_s, {}},
        {u"\uFFFD"_s, ranges({{3, 1}})},
    };
    for (const auto& [query, expected] : latin1Name) {
        EXPECT_EQ(DiskSearch::matchRanges(std::string_view("caf\xE9 menu"), query), expected)
            << query.toStdString();
    }
    // Two bad bytes, then "Cafe" with a decomposed accent in UTF-8.
    const std::string mixed = std::string("\xFF\xFE") + "Cafe\xCC\x81";
    EXPECT_EQ(DiskSearch::matchRanges(mixed, u"cafe"_s), ranges({{2, 5}}));
}

TEST(DiskSearchMatchRanges, TurkishLocaleFoldsDottedAndDotlessI) {
    const QLocale previous;
    expectCases({
        {u"ISPARTA"_s, u"isparta"_s, ranges({{0, 7}})},
        {u"İstanbul"_s, u"istanbul"_s, ranges({{0, 8}})},
    });
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    expectCases({
        {u"ISPARTA"_s, u"ısparta"_s, ranges({{0, 7}})},
        {u"ISPARTA"_s, u"isparta"_s, {}},
        {u"İstanbul"_s, u"istanbul"_s, ranges({{0, 8}})},
        {u"Kitap"_s, u"KİTAP"_s, ranges({{0, 5}})},
    });
    QLocale::setDefault(previous);
}

// The prepared matcher answers exactly as the ranges do, on its direct path for plain ASCII and
// through the ranges for everything else, in both case-folding regimes, whether it is given a
// name's bytes or the name prepared once.
TEST(DiskSearchNameMatcher, AgreesWithTheRangesWhateverTheNameAndQuery) {
    const std::vector<std::string> names = {
        "Build-Output.LOG", "build output", "caf\xC3\xA9 menu", "Cafe\xCC\x81", "Stra\xC3\x9F" "e",
        "ISPARTA", "isparta", "line\r\nbreak", "bad\xFF" "byte", "", "tab\there", "Cafe bar", "profile.txt",
    };
    const std::vector<QString> queries = {
        u"output"_s, u" OUT "_s, u"cafe"_s, u"café"_s, u"CAFÉ"_s, u"ss"_s, u"ısparta"_s, u"isparta"_s,
        u"\r"_s, u"   "_s, u"e"_s, u"\uFFFD"_s, u"tab\th"_s, u"\uFB01le"_s, u"ß"_s,
    };
    const QLocale previous;
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Turkish, QLocale::Turkey)}) {
        QLocale::setDefault(locale);
        DiskSearch::PreparedNames prepared;
        for (const std::string& name : names)
            prepared.add(name);
        for (const QString& query : queries) {
            const DiskSearch::NameMatcher matcher(query);
            ASSERT_TRUE(matcher.sameCaseRules(prepared));
            for (size_t i = 0; i < names.size(); ++i) {
                const bool expected = !DiskSearch::matchRanges(names[i], query).empty();
                EXPECT_EQ(matcher.matches(names[i]), expected)
                    << locale.name().toStdString() << " " << names[i] << " / " << query.toStdString();
                EXPECT_EQ(matcher.matches(prepared, i), expected)
                    << "prepared " << locale.name().toStdString() << " " << names[i] << " / " << query.toStdString();
            }
        }
    }
    QLocale::setDefault(previous);
}

namespace {

DiskNodePtr node(std::string path, int64_t bytes, std::vector<DiskNodePtr> children = {},
                 bool summary = false) {
    DiskNode value;
    value.name = path;
    value.path = std::move(path);
    value.bytes = bytes;
    value.children = std::move(children);
    value.isDirectory = !value.children.empty();
    value.isSummary = summary;
    return makeNode(std::move(value));
}

std::vector<std::string> pathsOf(const std::vector<DiskNodePtr>& nodes) {
    std::vector<std::string> paths;
    for (const DiskNodePtr& n : nodes)
        paths.push_back(n->path);
    return paths;
}

}  // namespace

TEST(DiskSearchVisibleNodes, ListsMappedNodesDepthFirstLastChildFirst) {
    const DiskNodePtr root = node("/r", 200,
                                  {
                                      node("/r/a", 100,
                                           {
                                               node("/r/a/1", 50),
                                               node("/r/a/empty", 0, {node("/r/a/empty/x", 10)}),
                                               node("/r/a/2", 40, {node("/r/a/2/deep", 40)}),
                                           }),
                                      node("/r/zero", 0, {node("/r/zero/x", 5)}),
                                      node("/r/negative", -1),
                                      node("/r/__other", 30, {node("/r/__other/hidden", 30)}, true),
                                      node("/r/c", 20),
                                  });
    EXPECT_EQ(pathsOf(DiskSearch::visibleNodes(*root)),
              (std::vector<std::string>{"/r/c", "/r/__other", "/r/a", "/r/a/2", "/r/a/2/deep", "/r/a/1"}));
    EXPECT_TRUE(DiskSearch::visibleNodes(*node("/leaf", 10)).empty());
}
