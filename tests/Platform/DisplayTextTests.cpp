#include <gtest/gtest.h>

#include <QString>

#include "Platform/DisplayText.h"

TEST(DisplayText, InvalidBytesShowAsReplacementCharacters) {
    const std::pair<std::string_view, QString> cases[] = {
        {"Caf\xC3\xA9", QStringLiteral(u"Caf\u00E9")},
        {"caf\xE9 menu", QStringLiteral(u"caf\uFFFD menu")},        // Latin-1 é
        {"\xFF\xFEz", QStringLiteral(u"\uFFFD\uFFFDz")},            // one per byte
        {"ab\xE2\x82", QStringLiteral(u"ab\uFFFD\uFFFD")},          // cut-off sequence at the end
        {"\xED\xA0\x80z", QStringLiteral(u"\uFFFD\uFFFD\uFFFDz")},  // encoded surrogate
        {"\xC0\xAF", QStringLiteral(u"\uFFFD\uFFFD")},              // overlong "/"
        {"\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx")},              // a leading BOM stays visible
        {"\xF0\x9F\x93\x81", QStringLiteral(u"\U0001F4C1")},
        {"", QString()},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(DisplayText::fromBytes(bytes), expected) << std::string(bytes);
    }
}
