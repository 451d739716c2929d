#include <gtest/gtest.h>

#include <QString>

#include "Platform/DisplayText.h"
#include "Platform/Utf8.h"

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

// The tools that print names without Qt repair them byte for byte as a view shows them: every
// string of up to four bytes drawn from the bytes where UTF-8's rules change.
TEST(DisplayText, Utf8WithReplacementsIsTheUtf8OfTheShownText) {
    const unsigned char edges[] = {0x00, 'A',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBB, 0xBF, 0xC0, 0xC1,
                                   0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
    const std::size_t count = std::size(edges);
    std::string bytes;
    int mismatches = 0;
    for (std::size_t length = 1; length <= 4; ++length) {
        std::size_t combinations = 1;
        for (std::size_t position = 0; position < length; ++position) combinations *= count;
        for (std::size_t number = 0; number < combinations; ++number) {
            bytes.clear();
            for (std::size_t rest = number, position = 0; position < length; ++position, rest /= count)
                bytes += static_cast<char>(edges[rest % count]);
            const QByteArray shown = DisplayText::fromBytes(bytes).toUtf8();
            if (Utf8::withReplacements(bytes) != std::string_view(shown.constData(), shown.size()) &&
                ++mismatches <= 5) {
                ADD_FAILURE() << "bytes " << QByteArray::fromStdString(bytes).toHex(' ').toStdString();
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(Utf8::withReplacements("caf\xE9 \xF0\x9F\x93\x81"), "caf\uFFFD \U0001F4C1");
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

// Every character that would act on the text instead of showing in it is drawn: controls as their
// pictures, direction controls and separators as their abbreviations. A name set apart keeps its
// isolate, and a whole text keeps the isolates that set its names apart, nothing else.
TEST(DisplayText, ControlsAndDirectionControlsShowInsteadOfActing) {
    const auto shown = [](const char* abbreviation) {
        return QStringLiteral("\u2039") + QLatin1String(abbreviation) + QStringLiteral("\u203A");
    };
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("evil\u202Egpj.exe"), QStringLiteral("evil") + shown("RLO") + QStringLiteral("gpj.exe")},
        {QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De"),
         QStringLiteral("a") + shown("LRE") + "b" + shown("RLE") + "c" + shown("PDF") + "d" + shown("LRO") + "e"},
        {QStringLiteral("\u2066a\u2069\u2067b\u2069\u2068c\u2069"),
         shown("LRI") + "a" + shown("PDI") + shown("RLI") + "b" + shown("PDI") + shown("FSI") + "c" + shown("PDI")},
        {QStringLiteral("x\u200Ey\u200Fz\u061C"), "x" + shown("LRM") + "y" + shown("RLM") + "z" + shown("ALM")},
        {QStringLiteral("one\u2028two\u2029three"), "one" + shown("LSEP") + "two" + shown("PSEP") + "three"},
        {QStringLiteral("a\nb") + QChar(0x7F) + QChar(0x9B), QStringLiteral("a\u240Ab\u2421\uFFFD")},
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt"), QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt")},
    };
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    for (const auto& [name, expected] : names) {
        EXPECT_EQ(DisplayText::visible(name), expected) << name.toStdString();
        EXPECT_EQ(DisplayText::name(name), fsi + expected + pdi) << name.toStdString();
        // Shown once, a name shows the same again inside a whole text.
        const QString text = QStringLiteral("Move ") + DisplayText::name(name) + QStringLiteral(" to Trash");
        EXPECT_EQ(DisplayText::visibleInText(text), text) << name.toStdString();
    }
    EXPECT_EQ(DisplayText::name(std::string_view("caf\xE9\xE2\x80\xAE.txt")),
              fsi + QStringLiteral("caf\uFFFD") + shown("RLO") + QStringLiteral(".txt") + pdi);

    // A whole text keeps only first-strong isolates that a closer pairs with.
    const std::pair<QString, QString> texts[] = {
        {"Move " + fsi + "a" + pdi + " to Trash", "Move " + fsi + "a" + pdi + " to Trash"},
        {"Move " + fsi + "a to Trash", "Move " + shown("FSI") + "a to Trash"},
        {"Move a" + pdi + " to Trash", "Move a" + shown("PDI") + " to Trash"},
        {QStringLiteral("Move \u2067a\u2069 now"), "Move " + shown("RLI") + "a" + shown("PDI") + " now"},
        {fsi + QStringLiteral("a\u2066b") + pdi + pdi, fsi + "a" + shown("LRI") + "b" + shown("PDI") + pdi},
        {QStringLiteral("Moved evil\u202Egpj.exe"), "Moved evil" + shown("RLO") + "gpj.exe"},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(DisplayText::visibleInText(text), expected) << text.toStdString();
}
