/*
 * Checks two orders for names: one meant for people, built per locale, which ignores case and
 * width and reads digit runs as numbers, and a plain one over composed code points. A Collator
 * either compares two names directly or appends a sort key for one name to the caller's string,
 * and both routes must agree on the order. The plain order takes no locale and needs no object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Platform/NameCollation.h"

namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const NameCollation::Collator& collator) {
    // Stable, so names that compare equal, such as "README" and "readme", keep their input order
    // and the result stays predictable.
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return collator.compare(a, b) < 0; });
    return names;
}

}  // namespace

TEST(NameCollation, PeopleOrderIgnoresCaseAndWidthAndReadsNumbers) {
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        const NameCollation::Collator collator(locale);
        // Byte order would put "Banana" first and "file10" before "file2"; here case is ignored
        // and 2 < 10 decides.
        EXPECT_EQ(sorted({"file10", "Banana", "file2", "apple", "file1"}, collator),
                  (std::vector<std::string>{"apple", "Banana", "file1", "file2", "file10"}))
            << locale.name().toStdString();
        EXPECT_EQ(collator.compare("README", "readme"), 0);
        EXPECT_EQ(collator.compare("\xEF\xBD\x81", "a"), 0);               // fullwidth a
        EXPECT_LT(collator.compare("resume", "r\xC3\xA9sum\xC3\xA9"), 0);  // accents count
        // Exactly -1, not just negative: the sort key test below matches this result against a
        // sign. 9 < 20 decides, although the character '9' sorts after '2'.
        EXPECT_EQ(collator.compare("v9.3.0", "v20.11.0"), -1);
    }
}

TEST(NameCollation, FollowsTheLocale) {
    // Swedish sorts ä after z; the root order puts it beside a.
    const std::string aUmlaut = "\xC3\xA4pple";
    EXPECT_LT(NameCollation::Collator(QLocale(QLocale::English)).compare(aUmlaut, "zebra"), 0);
    EXPECT_GT(NameCollation::Collator(QLocale(QLocale::Swedish, QLocale::Sweden)).compare(aUmlaut, "zebra"),
              0);
}

TEST(NameCollation, SortKeysOrderLikeTheComparison) {
    const NameCollation::Collator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<std::string> names = {"",
                                      "a",
                                      "A",
                                      "a1",
                                      "a01",
                                      "a10",
                                      "a2",
                                      "\xC3\xA9",
                                      "e\xCC\x81",
                                      "E",
                                      "file 2",
                                      "file-2",
                                      "\xFF\xFE",
                                      "\xF0\x9F\x98\x80",
                                      "z",
                                      "Zeta",
                                      std::string(300, 'x') + "long",
                                      "\xE6\x97\xA5\xE6\x9C\xAC"};
    // The keys share one growing string. Each is copied out by its start offset, since a later
    // append may move the buffer.
    std::string arena;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        const size_t before = arena.size();
        const size_t length = collator.appendSortKey(name, arena);
        ASSERT_EQ(arena.size(), before + length);
        keys.push_back(arena.substr(before));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = 0; j < names.size(); ++j) {
            // std::string::compare promises only a sign, so it is reduced to -1, 0 or 1 before the
            // match. Both loops run over the full list, which also covers each name against itself
            // and both directions of a pair.
            const int byKey = keys[i].compare(keys[j]);
            const int expected = collator.compare(names[i], names[j]);
            EXPECT_EQ((byKey > 0) - (byKey < 0), expected) << i << " " << j;
        }
    }
}

TEST(NameCollation, PlainOrderIsComposedCodePoints) {
    // U+FF5E before U+1F600 (UTF-16 code units would put the emoji first); case counts; a
    // decomposed é equals the composed one and sorts after f; invalid bytes compare as bytes.
    EXPECT_LT(NameCollation::comparePlain("\xEF\xBD\x9E", "\xF0\x9F\x98\x80"), 0);
    EXPECT_LT(NameCollation::comparePlain("B", "a"), 0);
    EXPECT_EQ(NameCollation::comparePlain("e\xCC\x81", "\xC3\xA9"), 0);
    EXPECT_GT(NameCollation::comparePlain("e\xCC\x81", "f"), 0);
    EXPECT_GT(NameCollation::comparePlain("\xFF", "\xF0\x9F\x98\x80"), 0);
    // One invalid byte keeps the whole name as it is: even the valid decomposed é before it stays
    // uncomposed.
    EXPECT_EQ(NameCollation::plainKey("e\xCC\x81\xFF"), "e\xCC\x81\xFF");
    // In valid UTF-8 the pair e + U+0301 becomes U+00E9, so six bytes shrink to five.
    EXPECT_EQ(NameCollation::plainKey("caf\x65\xCC\x81"), "caf\xC3\xA9");
    EXPECT_TRUE(NameCollation::isOwnPlainKey("plain/ascii"));
    EXPECT_TRUE(NameCollation::isOwnPlainKey("caf\xC3\xA9"));
    // An invalid name is its own key because it is never composed, as with the trailing \xFF
    // above.
    EXPECT_TRUE(NameCollation::isOwnPlainKey("caf\xFF"));
    EXPECT_FALSE(NameCollation::isOwnPlainKey("cafe\xCC\x81"));
}
