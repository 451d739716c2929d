#include <gtest/gtest.h>

#include "Map/MapPainting.h"

#include <algorithm>

TEST(MapPainting, HighlightedNamesKeepTheirMarksWhenShortened) {
    const std::vector<HighlightRun> runs = {
        {"my-", false}, {"cache", true}, {"-folder-with-a-long-tail", false}};
    const QFont font;
    const auto [full, marks] = MapPainting::highlightedLine(runs, font, 10000);
    EXPECT_EQ(full, QStringLiteral("my-cache-folder-with-a-long-tail"));
    EXPECT_EQ(std::count(marks.begin(), marks.end(), true), 5);
    EXPECT_TRUE(marks[3]);
    const auto [shortened, shortMarks] = MapPainting::highlightedLine(runs, font, 80);
    ASSERT_TRUE(shortened.contains(QChar(0x2026)));
    ASSERT_EQ(shortMarks.size(), static_cast<size_t>(shortened.size()));
    EXPECT_FALSE(shortMarks[static_cast<size_t>(shortened.indexOf(QChar(0x2026)))]);
    // The head keeps "my-c…" marked from its fourth letter on.
    EXPECT_EQ(shortened.left(3), QStringLiteral("my-"));
    EXPECT_FALSE(shortMarks[2]);
    EXPECT_TRUE(shortMarks[3]);
}
