#include <gtest/gtest.h>

#include <string>

#include "Platform/PropertyList.h"
#include "Support/CraftedPropertyLists.h"

using namespace PropertyList;

namespace {

Node roundTrip(plist_t root) {
    Node owned(root);
    std::string bytes = toBinary(owned.get());
    EXPECT_EQ(bytes.substr(0, 8), "bplist00");
    return parse(bytes);
}

}  // namespace

TEST(PropertyList, ScalarsRoundTripThroughBinary) {
    plist_t dict = makeDict();
    set(dict, "min", makeInt(INT64_MIN));
    set(dict, "negative", makeInt(-5));
    set(dict, "max", makeInt(INT64_MAX));
    set(dict, "yes", makeBool(true));
    set(dict, "text", makeString("caf\xC3\xA9"));
    Node back = roundTrip(dict);
    ASSERT_TRUE(back);
    EXPECT_EQ(intAt(back.get(), "min"), INT64_MIN);
    EXPECT_EQ(intAt(back.get(), "negative"), -5);
    EXPECT_EQ(intAt(back.get(), "max"), INT64_MAX);
    EXPECT_TRUE(boolAt(back.get(), "yes"));
    EXPECT_EQ(stringAt(back.get(), "text"), "caf\xC3\xA9");
}

TEST(PropertyList, DatesRoundTripToTheMicrosecond) {
    // Each of these lost a microsecond when read back through the plain double.
    const int64_t base = 1'765'000'000'000'000;  // 2025, in microseconds since 1970
    for (int64_t offset : {0LL, 1LL, 636'915LL, 760'492LL, 999'999LL, 123'456'789LL}) {
        Timestamp when{std::chrono::microseconds(base + offset)};
        plist_t dict = makeDict();
        set(dict, "when", makeDate(when));
        Node back = roundTrip(dict);
        ASSERT_TRUE(back);
        EXPECT_EQ(dateAt(back.get(), "when"), when) << offset;
    }
    Timestamp epoch2001{std::chrono::seconds(978307200)};
    plist_t dict = makeDict();
    set(dict, "when", makeDate(epoch2001));
    EXPECT_EQ(dateAt(roundTrip(dict).get(), "when"), epoch2001);
}

TEST(PropertyList, ByteStringsThatAreNotUtf8RoundTrip) {
    const std::string cases[] = {
        std::string("bad\xFF\xFE name"),
        std::string("lone \xED\xB2\x80 surrogate"),
        std::string("overlong \xC0\xAF"),
        std::string("escape range itself \xF4\x8F\xBC\x81 stays"),
        std::string("truncated \xE2\x82"),
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(unescapeBytes(escapeBytes(text)), text);
        plist_t dict = makeDict();
        set(dict, text, makeString(text));
        Node back = roundTrip(dict);
        ASSERT_TRUE(back);
        int keys = 0;
        forEachEntry(back.get(), [&](const std::string& key, plist_t value) {
            ++keys;
            EXPECT_EQ(key, text);
            EXPECT_EQ(readString(value), text);
        });
        EXPECT_EQ(keys, 1);
    }
    EXPECT_EQ(escapeBytes("plain/ascii and caf\xC3\xA9"), "plain/ascii and caf\xC3\xA9");
}

TEST(PropertyList, StrictReadsRefuseMissingKeysAndWrongTypes) {
    Node dict(makeDict());
    set(dict.get(), "number", makeInt(3));
    set(dict.get(), "text", makeString("x"));
    EXPECT_THROW(stringAt(dict.get(), "absent"), DecodeError);
    EXPECT_THROW(stringAt(dict.get(), "number"), DecodeError);
    EXPECT_THROW(intAt(dict.get(), "text"), DecodeError);
    EXPECT_THROW(boolAt(dict.get(), "number"), DecodeError);
    EXPECT_THROW(dateAt(dict.get(), "number"), DecodeError);
    EXPECT_THROW(arraySize(requireKey(dict.get(), "text")), DecodeError);
    EXPECT_THROW(requireKey(requireKey(dict.get(), "text"), "x"), DecodeError);
    EXPECT_EQ(optionalKey(dict.get(), "absent"), nullptr);
}

TEST(PropertyList, ReadsXmlToo) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>n</key><integer>-7</integer><key>s</key><string>hi</string>"
        "<key>unknown</key><array><true/></array></dict></plist>";
    Node back = parse(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(intAt(back.get(), "n"), -7);
    EXPECT_EQ(stringAt(back.get(), "s"), "hi");
}

namespace {

// A binary property list of `depth` nested one-element arrays.
std::string nestedBinary(int depth) {
    std::string objects;
    std::vector<uint32_t> offsets;
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string data = "bplist00";
    for (int i = 0; i < depth; ++i) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data += char(0xA1);
        data += be32(static_cast<uint32_t>(i + 1));
    }
    offsets.push_back(static_cast<uint32_t>(data.size()));
    data += char(0xA0);
    uint64_t table = data.size();
    for (uint32_t o : offsets) data += be32(o);
    std::string trailer(6, '\0');
    trailer += char(4);
    trailer += char(4);
    auto be64 = [](uint64_t v) {
        std::string s;
        for (int k = 7; k >= 0; --k) s += char(v >> (8 * k));
        return s;
    };
    trailer += be64(offsets.size()) + be64(0) + be64(table);
    return data + trailer;
}

}  // namespace

TEST(PropertyList, RefusesDeepNestingAndGarbageWithoutCrashing) {
    EXPECT_TRUE(parse(nestedBinary(20)));
    std::string error;
    EXPECT_FALSE(parse(nestedBinary(200'000), &error));
    EXPECT_EQ(error, "property list nested too deeply");
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 100'000; ++i) xml += "<array>";
    EXPECT_FALSE(parse(xml));
    EXPECT_FALSE(parse(""));
    EXPECT_FALSE(parse("not a plist at all"));
    std::string truncated = nestedBinary(3);
    truncated.resize(truncated.size() - 5);
    EXPECT_FALSE(parse(truncated));
}

TEST(PropertyList, StringsAndKeysHoldingANulAreRefusedBeforeTheParserReadsThem) {
    using namespace tavrik::test;
    const std::string xmlKey =
        std::string("<plist version=\"1.0\"><dict><key>a\0b</key><string>x</string></dict></plist>", 74);
    const std::pair<const char*, std::string> refused[] = {
        {"XML string", xmlWithNulInString()},
        {"XML key", xmlKey},
        {"ASCII string", binaryDictionary(asciiObject("k"), asciiObject(std::string("a\0b", 3)))},
        {"ASCII key", binaryDictionary(asciiObject(std::string("k\0", 2)), asciiObject("x"))},
        {"UTF-16 string", binaryDictionary(asciiObject("k"), utf16Object({0x00E9, 0x0000, 0x0062}))},
        {"UTF-16 key", binaryDictionary(utf16Object({0x00E9, 0x0000}), asciiObject("x"))},
    };
    for (const auto& [name, bytes] : refused) {
        std::string error;
        EXPECT_FALSE(parse(bytes, &error)) << name;
        EXPECT_EQ(error, "property list holds a NUL character") << name;
    }

    // A zero byte that is half of a UTF-16 character is not a NUL.
    Node wide = parse(binaryDictionary(utf16Object({0x0100, 0x4E00}), utf16Object({0x0100, 0x0062})));
    ASSERT_TRUE(wide);
    EXPECT_EQ(stringAt(wide.get(), "\xc4\x80\xe4\xb8\x80"), "\xc4\x80" "b");
}
