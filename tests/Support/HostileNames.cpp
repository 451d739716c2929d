/*
 * Supplies awkward file names together with the text each should be displayed as, and two checks
 * for displayed text. actsOnNothing() rejects characters that control text instead of showing,
 * apart from properly closed U+2068 and U+2069 pairs. showsName() runs that check first and then
 * looks for the expected text with those pairs taken out. The list is built at the first call and
 * shared by all later ones.
 */
#include "Support/HostileNames.h"

namespace tavrik::test {

const std::vector<HostileName>& hostileNames() {
    // Some literals are split because a hex escape takes in every hex digit after it: "\xAA"
    // followed directly by b would be read as the single escape \xAAb.
    static const std::vector<HostileName> names = {
        {"a right-to-left override", "evil\xE2\x80\xAEgpj.exe", QStringLiteral(u"evil\u2039RLO\u203Agpj.exe")},
        {"embeddings and overrides", "a\xE2\x80\xAA" "b\xE2\x80\xAB" "c\xE2\x80\xAC" "d\xE2\x80\xAD" "e.txt", QStringLiteral(u"a\u2039LRE\u203Ab\u2039RLE\u203Ac\u2039PDF\u203Ad\u2039LRO\u203Ae.txt")},
        {"isolates, each closed", "\xE2\x81\xA6left\xE2\x81\xA9 \xE2\x81\xA7right\xE2\x81\xA9 \xE2\x81\xA8" "first\xE2\x81\xA9.txt", QStringLiteral(u"\u2039LRI\u203Aleft\u2039PDI\u203A \u2039RLI\u203Aright\u2039PDI\u203A \u2039FSI\u203Afirst\u2039PDI\u203A.txt")},
        {"isolates left open or closing nothing", "end\xE2\x81\xA9here\xE2\x81\xA7.txt", QStringLiteral(u"end\u2039PDI\u203Ahere\u2039RLI\u203A.txt")},
        {"direction marks", "\xE2\x80\x8Fm\xE2\x80\x8Ek\xD8\x9C.txt", QStringLiteral(u"\u2039RLM\u203Am\u2039LRM\u203Ak\u2039ALM\u203A.txt")},
        {"control characters", "a\x0A" "b\x09" "c\x7F\xC2\x85.txt", QStringLiteral(u"a\u240Ab\u2409c\u2421\uFFFD.txt")},
        {"bytes that are not UTF-8", "caf\xE9 \xFF.txt", QStringLiteral(u"caf\uFFFD \uFFFD.txt")},
        {"everything at once", "\xE2\x80\xAE" "a\n\xE2\x81\xA8" "b\xE2\x81\xA9\xFF.exe", QStringLiteral(u"\u2039RLO\u203Aa\u240A\u2039FSI\u203Ab\u2039PDI\u203A\uFFFD.exe")},
    };
    return names;
}

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

// Newline and tab count as acting too, so text of several lines fails. Visible symbols such as
// U+240A lie outside these ranges.
bool actsOnText(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

testing::AssertionResult actsOnNothing(const QString& displayed) {
    int open = 0;
    for (qsizetype i = 0; i < displayed.size(); ++i) {
        const char16_t c = displayed.at(i).unicode();
        // Looked at before actsOnText(), which would reject this character as well. The isolates
        // U+2066 and U+2067 have no such exception and fail even when closed.
        if (c == kFirstStrongIsolate) {
            ++open;
        } else if (c == kPopDirectionalIsolate && open > 0) {
            // Reached only with an isolate open; a closing character with none open falls through
            // to the next test and fails there.
            --open;
        } else if (actsOnText(c)) {
            return testing::AssertionFailure() << "U+" << QString::number(c, 16).toUpper().toStdString()
                                               << " acts at " << i << " in \"" << displayed.toStdString() << "\"";
        }
    }
    // An isolate left open would go on affecting whatever text is put after this one.
    if (open > 0)
        return testing::AssertionFailure() << open << " isolate(s) left open in \"" << displayed.toStdString() << "\"";
    return testing::AssertionSuccess();
}

testing::AssertionResult showsName(const QString& displayed, const HostileName& name) {
    if (testing::AssertionResult clean = actsOnNothing(displayed); !clean) return clean << " (" << name.label << ")";
    QString words = displayed;
    // Isolates may stand around the name or inside it, and would break up the match. The expected
    // text spells its marks in visible letters, so nothing it needs is removed.
    words.remove(QChar(kFirstStrongIsolate));
    words.remove(QChar(kPopDirectionalIsolate));
    // The name may be part of a longer sentence, so it only has to occur somewhere.
    if (!words.contains(name.shown))
        return testing::AssertionFailure() << "\"" << displayed.toStdString() << "\" does not show "
                                           << name.label << " as \"" << name.shown.toStdString() << "\"";
    return testing::AssertionSuccess();
}

}  // namespace tavrik::test
