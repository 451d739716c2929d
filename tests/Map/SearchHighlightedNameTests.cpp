#include <gtest/gtest.h>

#include "Map/SearchHighlightedName.h"

namespace {

// Runs written as text: [matched] and plain, e.g. "[Cache]s".
std::string written(const std::vector<HighlightRun>& runs) {
    std::string text;
    for (const HighlightRun& run : runs)
        text += run.matched ? "[" + run.text.toStdString() + "]" : run.text.toStdString();
    return text;
}

}  // namespace

TEST(SearchHighlightedName, RunsMarkEveryMatchAndJoinToTheName) {
    struct Case {
        QString name;
        QString query;
        const char* expected;
        size_t runs;
    } cases[] = {
        {"Caches", "", "Caches", 1},
        {"Caches", " \n ", "Caches", 1},
        {"Caches", "  cache ", "[Cache]s", 3},
        {"cache-cache", "cache", "[cache]-[cache]", 5},
        {QString::fromUtf8("résumé.pdf"), "RESUME", "[résumé].pdf", 3},
        {"aaa", "aa", "[aa]a", 3},
        {"aaaa", "aa", "[aa][aa]", 5},
        {"my cache", "y c", "m[y c]ache", 3},
        {"notes", "cache", "notes", 1},
        {"", "x", "", 1},
    };
    for (const Case& c : cases) {
        const auto runs = SearchHighlightedName::runs(c.name, c.query);
        EXPECT_EQ(written(runs), c.expected) << c.name.toStdString();
        EXPECT_EQ(runs.size(), c.runs) << c.name.toStdString();
        // A run list begins and ends plain (possibly empty), so the name starts and ends the same.
        EXPECT_FALSE(runs.front().matched);
        EXPECT_FALSE(runs.back().matched);
    }
    // Bytes that are not UTF-8 are shown as replacement characters and still match around them.
    EXPECT_EQ(written(SearchHighlightedName::runs(std::string_view("a\xFF"
                                                                   "cache"),
                                                  "CACHE")),
              "a\xEF\xBF\xBD[cache]");
}
