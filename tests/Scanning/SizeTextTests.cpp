#include <gtest/gtest.h>

#include <clocale>

#include "Scanning/SizeText.h"

TEST(SizeText, StringTable) {
    struct Case {
        int64_t bytes;
        const char* full;
        const char* compact;
    };
    const Case cases[] = {
        {0, "0 GB", "0 GB"},
        {-5, "0 GB", "0 GB"},
        {1, "1 B", "1 B"},
        {999, "999 B", "999 B"},
        {1000, "1 KB", "1 KB"},
        {999'499, "999 KB", "999 KB"},
        {999'500, "1000 KB", "1000 KB"},
        {1'000'000, "1 MB", "1 MB"},
        {99'999'999, "100 MB", "100 MB"},
        {100'000'000, "0.1 GB", "0.1 GB"},
        {9'999'999'999, "10.0 GB", "10.0 GB"},
        {10'000'000'000, "10.0 GB", "10 GB"},
        {999'999'999'999, "1000.0 GB", "1000 GB"},
        {1'000'000'000'000, "1.0 TB", "1.0 TB"},
        {15'000'000'000'000, "15.0 TB", "15 TB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SizeText::string(c.bytes, false), c.full) << c.bytes;
        EXPECT_EQ(SizeText::string(c.bytes, true), c.compact) << c.bytes;
    }
}

TEST(SizeText, UsesAFullStopWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(SizeText::string(1'500'000'000), "1.5 GB");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(SizeText, ShareTable) {
    struct Case {
        int64_t part, total;
        const char* text;
    };
    const Case cases[] = {
        {0, 1000, "0%"}, {5, 0, "0%"},    {-1, 10, "0%"},    {1, 1000, "<1%"},   {5, 1000, "<1%"},
        {10, 1000, "1%"}, {15, 1000, "2%"}, {995, 1000, "100%"}, {2000, 1000, "100%"}, {500, 1000, "50%"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText::share(c.part, c.total), c.text) << c.part << "/" << c.total;
}
