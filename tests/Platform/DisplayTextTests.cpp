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

// A document's text shows each broken piece of UTF-8 as one replacement character, the way a
// text reader does, where a file name shows one per byte.
TEST(DisplayText, DocumentBytesReplaceEachBrokenSequenceOnce) {
    const std::pair<std::string_view, QString> cases[] = {
        {"Caf\xC3\xA9", QStringLiteral(u"Caf\u00E9")},
        {"ab\xE2\x82", QStringLiteral(u"ab\uFFFD")},                // a character cut at the end
        {"ab\xE2\x82z", QStringLiteral(u"ab\uFFFDz")},              // ... or in the middle
        {"\xF0\x9F\x93", QStringLiteral(u"\uFFFD")},                // a 4-byte character cut short
        {"\xFF\xFEz", QStringLiteral(u"\uFFFD\uFFFDz")},            // stray bytes: one each
        {"\x80\xBFz", QStringLiteral(u"\uFFFD\uFFFDz")},            // lone continuation bytes
        {"\xED\xA0\x80z", QStringLiteral(u"\uFFFD\uFFFD\uFFFDz")},  // an encoded surrogate
        {"\xE0\x80\xAF", QStringLiteral(u"\uFFFD\uFFFD\uFFFD")},    // overlong
        {"\xF4\x90\x80\x80", QStringLiteral(u"\uFFFD\uFFFD\uFFFD\uFFFD")},  // beyond U+10FFFF
        {"\xC3" "A", QStringLiteral(u"\uFFFDA")},                   // broken by an ASCII byte
        {"\xEF\xBB\xBFx", QStringLiteral(u"\uFEFFx")},
        {"\xF0\x9F\x93\x81!", QStringLiteral(u"\U0001F4C1!")},
        {std::string_view("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
        {"", QString()},
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_EQ(DisplayText::fromDocumentBytes(bytes), expected) << std::string(bytes);
    }
}

// A text set apart keeps its own direction marks inside: only a closing mark that would end the
// isolate early is dropped.
TEST(DisplayText, IsolatedTextKeepsItsDirectionMarksInside) {
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), lri(QChar(0x2066)), rlo(QChar(0x202E));
    const std::pair<QString, QString> cases[] = {
        {QString(), fsi + pdi},
        {QStringLiteral("Projects"), fsi + QStringLiteral("Projects") + pdi},
        {rlo + QStringLiteral("evil"), fsi + rlo + QStringLiteral("evil") + pdi},
        {QStringLiteral("a") + lri + QStringLiteral("b") + pdi + QStringLiteral("c"),
         fsi + QStringLiteral("a") + lri + QStringLiteral("b") + pdi + QStringLiteral("c") + pdi},
        {QStringLiteral("a") + pdi + rlo + QStringLiteral("b"), fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi},
        {pdi + fsi + QStringLiteral("x") + pdi + pdi, fsi + fsi + QStringLiteral("x") + pdi + pdi},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(DisplayText::isolated(text), shown) << text.toStdString();
}
