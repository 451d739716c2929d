#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/PropertyList.h"

namespace {

using namespace PropertyList;

// Binary output read back by libplist gives the same tree (compared in XML form).
void expectRoundTrip(plist_t root) {
    const std::string bytes = toBinary(root);
    ASSERT_TRUE(bytes.starts_with("bplist00"));
    Node back = parse(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(toXml(back.get()), toXml(root));
}

TEST(PropertyListWriterTest, EveryValueTypeAndWidthReadsBack) {
    Node root(makeDict());
    plist_t numbers = makeArray();
    for (int64_t value : {int64_t{0}, int64_t{1}, int64_t{255}, int64_t{256}, int64_t{65535}, int64_t{65536},
                          int64_t{4294967295}, int64_t{4294967296}, INT64_MAX, int64_t{-1}, INT64_MIN}) {
        append(numbers, makeInt(value));
    }
    set(root.get(), "numbers", numbers);
    set(root.get(), "yes", makeBool(true));
    set(root.get(), "no", makeBool(false));
    set(root.get(), "real", plist_new_real(-2.5));
    set(root.get(), "data", plist_new_data("\0\1\2", 3));
    set(root.get(), "short", makeString("abc"));
    set(root.get(), "long ascii key of more than fifteen bytes", makeString(std::string(300, 'a')));
    set(root.get(), "unicode", makeString("caf\xc3\xa9 \xf0\x9f\x98\x80 \xe6\x97\xa5"));
    set(root.get(), "not utf-8", makeString("bad\xff\xfe name"));
    set(root.get(), "empty", makeString(""));
    set(root.get(), "emptyArray", makeArray());
    set(root.get(), "emptyDict", makeDict());
    expectRoundTrip(root.get());

    Node back = parse(toBinary(root.get()));
    plist_t numbersBack = requireKey(back.get(), "numbers");
    EXPECT_EQ(readInt(arrayItem(numbersBack, 8)), INT64_MAX);
    EXPECT_EQ(readInt(arrayItem(numbersBack, 9)), -1);
    EXPECT_EQ(readInt(arrayItem(numbersBack, 10)), INT64_MIN);
    EXPECT_EQ(stringAt(back.get(), "not utf-8"), "bad\xff\xfe name");
    EXPECT_EQ(stringAt(back.get(), "unicode"), "caf\xc3\xa9 \xf0\x9f\x98\x80 \xe6\x97\xa5");
}

TEST(PropertyListWriterTest, DatesReadBackToTheMicrosecond) {
    Node dates(makeArray());
    std::vector<Timestamp> values;
    for (int64_t micros :
         {int64_t{1714566896789012}, int64_t{978307200000001}, int64_t{978307199999999} - 3'000'000,
          int64_t{0}, int64_t{-123456789012345}, int64_t{3124137600999999},
          // Beyond 32-bit seconds from 2001: 1900 and 2100 to the microsecond; 1800 and 2200 in
          // whole seconds (further out a double's seconds hold no single microseconds).
          int64_t{-2208988800000001}, int64_t{4102444800654321}, int64_t{-5364662400000000},
          int64_t{7258118400000000}}) {
        values.emplace_back(std::chrono::microseconds(micros));
    }
    for (int i = 0; i < 1000; ++i)
        values.emplace_back(std::chrono::microseconds(1700000000000000 + i * 7919));
    for (Timestamp value : values)
        append(dates.get(), makeDate(value));
    Node back = parse(toBinary(dates.get()));
    ASSERT_TRUE(back);
    for (uint32_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(readDate(arrayItem(back.get(), i)), values[i]) << values[i].time_since_epoch().count();
    }
}

TEST(PropertyListWriterTest, DatesBeyondATimestampAreRefused) {
    // A lone date object: the header, the marker and the big-endian double, the offset table
    // and the trailer.
    const auto dateList = [](double seconds) {
        std::string bytes = "bplist00";
        bytes.push_back(static_cast<char>(0x33));
        uint64_t raw = 0;
        std::memcpy(&raw, &seconds, 8);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(raw >> (56 - 8 * i)));
        bytes.push_back(8);
        std::string trailer(32, '\0');
        trailer[6] = 1;
        trailer[7] = 1;
        trailer[15] = 1;
        trailer[31] = 17;
        return bytes + trailer;
    };
    EXPECT_EQ(readDate(parse(dateList(-3'155'760'000.0)).get()),
              Timestamp(std::chrono::seconds(978'307'200 - 3'155'760'000LL)));
    for (double seconds : {std::nan(""), double(INFINITY), 1e300, -1e300}) {
        Node back = parse(dateList(seconds));
        ASSERT_TRUE(back);
        EXPECT_THROW(readDate(back.get()), DecodeError) << seconds;
    }
}

TEST(PropertyListWriterTest, ManyObjectsNeedWiderReferencesAndEqualValuesAreStoredOnce) {
    // Three new objects per item, so references take one, two and three bytes.
    for (int count : {100, 300, 23'000}) {
        Node root(makeArray());
        for (int i = 0; i < count; ++i) {
            plist_t item = makeDict();
            set(item, "path", makeString("/folder/item-" + std::to_string(i)));
            set(item, "category", makeString("Your files"));
            set(item, "bytes", makeInt(1'000'000 + i));
            append(root.get(), item);
        }
        Node back = parse(toBinary(root.get()));
        ASSERT_TRUE(back) << count;
        ASSERT_EQ(arraySize(back.get()), static_cast<uint32_t>(count));
        for (int i : {0, count / 2, count - 1}) {
            plist_t item = arrayItem(back.get(), static_cast<uint32_t>(i));
            EXPECT_EQ(stringAt(item, "path"), "/folder/item-" + std::to_string(i));
            EXPECT_EQ(stringAt(item, "category"), "Your files");
            EXPECT_EQ(intAt(item, "bytes"), 1'000'000 + i);
        }
    }
    Node repeated(makeArray());
    for (int i = 0; i < 1000; ++i)
        append(repeated.get(), makeString(std::string(100, 'r')));
    EXPECT_LT(toBinary(repeated.get()).size(), 3000u);
}

TEST(PropertyListWriterTest, AStreamWritesByteStringsAndSharesEqualValues) {
    const std::vector<std::string> names = {"plain", std::string("bad\xff\xfe name"), std::string("nul\0inside", 10),
                                            "caf\xc3\xa9 \xf4\x8f\xbf\xbf private", "", "plain"};
    BinaryStream::Ref first = 0, last = 1;
    const std::string bytes = writeBinary([&](BinaryStream& out) {
        std::vector<BinaryStream::Ref> items;
        for (const std::string& name : names) items.push_back(out.string(name));
        first = items.front();
        last = items.back();
        DictEntries dict(out);
        dict.add("names", out.array(items)).add("size", out.integer(-5)).add("when", out.date(Timestamp{}));
        return dict.add("flag", out.boolean(true)).done();
    });
    EXPECT_EQ(first, last);
    Node back = parse(bytes);
    ASSERT_TRUE(back);
    plist_t read = requireKey(back.get(), "names");
    ASSERT_EQ(arraySize(read), names.size());
    for (uint32_t i = 0; i < names.size(); ++i) EXPECT_EQ(readString(arrayItem(read, i)), names[i]) << i;
    EXPECT_EQ(intAt(back.get(), "size"), -5);
    EXPECT_EQ(dateAt(back.get(), "when"), Timestamp{});
    EXPECT_TRUE(boolAt(back.get(), "flag"));
}

TEST(PropertyListWriterTest, PeekingReadsANestedDateInPlaceOrNothing) {
    const Timestamp when(std::chrono::microseconds(1714566896789012));
    const std::string bytes = writeBinary([&](BinaryStream& out) {
        DictEntries inner(out);
        inner.add("finishedAt", out.date(when)).add("name", out.string("finishedAt"));
        const BinaryStream::Ref innerRef = inner.done();
        return DictEntries(out).add("version", out.integer(2)).add("snapshot", innerRef).done();
    });
    EXPECT_EQ(peekDate(bytes, {"snapshot", "finishedAt"}), when);
    const struct {
        const char* what;
        std::string bytes;
        std::initializer_list<std::string_view> keys;
    } misses[] = {
        {"missing key", bytes, {"snapshot", "startedAt"}},
        {"not a date", bytes, {"snapshot", "name"}},
        {"not a dict on the way", bytes, {"version", "finishedAt"}},
        {"XML", toXml(parse(bytes).get()), {"snapshot", "finishedAt"}},
        {"cut short", bytes.substr(0, bytes.size() - 10), {"snapshot", "finishedAt"}},
        {"empty", "", {"snapshot", "finishedAt"}},
    };
    for (const auto& miss : misses) EXPECT_EQ(peekDate(miss.bytes, miss.keys), std::nullopt) << miss.what;
}

}  // namespace
