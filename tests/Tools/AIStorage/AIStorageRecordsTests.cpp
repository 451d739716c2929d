/*
 * Pins the names, the property-list coding and the byte totals of the AI storage records. Tools
 * are stored by raw value and kinds by their on-screen title, so a change to either text breaks
 * lists that are already saved. One folder is coded with encode and decode, and a whole list with
 * encodeList and decodeList, which reject the list if one element is bad. The stored-list pair
 * instead keeps the elements it cannot decode, so that rewriting the list does not lose them.
 */
#include <gtest/gtest.h>

#include "Platform/PropertyList.h"
#include "Tools/AIStorage/AIStorageCustomLocation.h"
#include "Tools/AIStorage/AIStorageRecords.h"

namespace {

using Coding = std::optional<AIStorageDecodeError>;

// A tracked-folder element with the given string values; a null value leaves the key out.
PropertyList::Node element(const char* path, const char* tool, const char* kind) {
    // The returned node owns its dictionary, so a caller that appends it to an array has to give
    // it up with release().
    PropertyList::Node dict(PropertyList::makeDict());
    if (path) PropertyList::set(dict.get(), "path", PropertyList::makeString(path));
    if (tool) PropertyList::set(dict.get(), "tool", PropertyList::makeString(tool));
    if (kind) PropertyList::set(dict.get(), "kind", PropertyList::makeString(kind));
    return dict;
}

}  // namespace

TEST(AIStorageRecords, CasesAndTheirTexts) {
    // Sizes and end positions are fixed here: a new tool or kind needs this test changed, and
    // other has to stay the last tool.
    ASSERT_EQ(kAllAIStorageToolIDs.size(), 9u);
    EXPECT_EQ(kAllAIStorageToolIDs.back(), AIStorageToolID::other);
    ASSERT_EQ(kAllAIStorageKinds.size(), 6u);
    EXPECT_EQ(kAllAIStorageKinds.front(), AIStorageKind::models);
    // Parsing each raw value must give back the same case, so two tools that shared a text would
    // fail here.
    for (AIStorageToolID tool : kAllAIStorageToolIDs)
        EXPECT_EQ(aiStorageToolIDFromRawValue(rawValue(tool)), tool);
    for (AIStorageKind kind : kAllAIStorageKinds)
        EXPECT_EQ(aiStorageKindFromTitle(title(kind)), kind);
    EXPECT_EQ(displayName(AIStorageToolID::lmstudio), "LM Studio");
    EXPECT_EQ(displayName(AIStorageToolID::other), "Other AI tool");
    EXPECT_EQ(title(AIStorageKind::workspace), "Workspace data");
    EXPECT_EQ(title(AIStorageKind::appData), "App data");
}

TEST(AIStorageCustomLocationCoding, DecodesOnlyExactRawValuesAndTitles) {
    struct Case {
        const char* tool;
        const char* kind;
        // An empty value means that decoding has to succeed.
        Coding error;
    };
    // The tool has to match its raw value and the kind its title, byte for byte. "claude" passes
    // while the display name "Claude Code" and "claude " with a trailing space fail; "Workspace
    // data" passes while its first word alone fails. A wrong text is dataCorrupted, an absent key
    // keyNotFound.
    const std::vector<Case> cases = {
        {"claude", "Cache", std::nullopt},
        {"huggingface", "Workspace data", std::nullopt},
        {"Claude Code", "Cache", AIStorageDecodeError::dataCorrupted},
        {"Claude", "Cache", AIStorageDecodeError::dataCorrupted},
        {"Hugging Face", "Cache", AIStorageDecodeError::dataCorrupted},
        {"claude ", "Cache", AIStorageDecodeError::dataCorrupted},
        {"claude", "cache", AIStorageDecodeError::dataCorrupted},
        {"claude", "workspace", AIStorageDecodeError::dataCorrupted},
        {"claude", "Workspace", AIStorageDecodeError::dataCorrupted},
        {nullptr, "Cache", AIStorageDecodeError::keyNotFound},
        {"claude", nullptr, AIStorageDecodeError::keyNotFound},
    };
    for (const Case& c : cases) {
        PropertyList::Node node = element("/p", c.tool, c.kind);
        // Compared only for cases that should fail, because a successful decode has no error to
        // report.
        AIStorageDecodeError error{};
        const std::optional<AIStorageCustomLocation> decoded =
            AIStorageCustomLocationCoding::decode(node.get(), &error);
        const std::string label = std::string(c.tool ? c.tool : "-") + "/" + (c.kind ? c.kind : "-");
        EXPECT_EQ(decoded.has_value(), !c.error.has_value()) << label;
        if (c.error) {
            EXPECT_EQ(error, *c.error) << label;
        }
    }
    PropertyList::Node noPath = element(nullptr, "claude", "Cache");
    AIStorageDecodeError error{};
    EXPECT_FALSE(AIStorageCustomLocationCoding::decode(noPath.get(), &error));
    EXPECT_EQ(error, AIStorageDecodeError::keyNotFound);

    // A path that is present but holds an integer gives typeMismatch, which keeps it apart from
    // the absent path above.
    PropertyList::Node wrongType = element(nullptr, "claude", "Cache");
    PropertyList::set(wrongType.get(), "path", PropertyList::makeInt(7));
    EXPECT_FALSE(AIStorageCustomLocationCoding::decode(wrongType.get(), &error));
    EXPECT_EQ(error, AIStorageDecodeError::typeMismatch);

    // Unknown keys are ignored, so a record with additional fields still decodes. The error
    // argument may also be left out.
    PropertyList::Node extra = element("/w", "huggingface", "Workspace data");
    PropertyList::set(extra.get(), "note", PropertyList::makeInt(1));
    EXPECT_EQ(AIStorageCustomLocationCoding::decode(extra.get()),
              (AIStorageCustomLocation{"/w", AIStorageToolID::huggingface, AIStorageKind::workspace}));
}

TEST(AIStorageCustomLocationCoding, WritesThreeStringKeysInOrderAndRoundTripsAList) {
    // The byte \xff is not valid UTF-8. File names on Linux are plain bytes, so the path has to
    // come back unchanged instead of being rejected or repaired.
    const AIStorageCustomLocation other{"/data/\xff-models", AIStorageToolID::other, AIStorageKind::appData};
    PropertyList::Node node(AIStorageCustomLocationCoding::encode(other));
    std::vector<std::string> keys;
    // Entries are collected in dictionary order, which makes the comparison below check the order
    // of the keys as well as their values.
    PropertyList::forEachEntry(node.get(), [&](const std::string& key, plist_t value) {
        keys.push_back(key + "=" + PropertyList::readString(value));
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"path=/data/\xff-models", "tool=other", "kind=App data"}));

    const std::vector<AIStorageCustomLocation> list = {
        other, {"/models", AIStorageToolID::ollama, AIStorageKind::models}};
    const std::string bytes = AIStorageCustomLocationCoding::encodeList(list);
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(bytes), list);

    // One bad element fails the list; damaged bytes and a non-array fail cleanly.
    PropertyList::Node array(PropertyList::makeArray());
    PropertyList::append(array.get(), AIStorageCustomLocationCoding::encode(other));
    PropertyList::append(array.get(), element("/x", "claude", "cache").release());
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(PropertyList::toBinary(array.get())), std::nullopt);
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(bytes.substr(0, bytes.size() / 2)), std::nullopt);
    PropertyList::Node single(AIStorageCustomLocationCoding::encode(other));
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(PropertyList::toBinary(single.get())), std::nullopt);
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeList(""), std::nullopt);
}

TEST(AIStorageCustomLocationCoding, StoredListKeepsElementsThatDoNotDecodeAndWritesThemBack) {
    const AIStorageCustomLocation good{"/models", AIStorageToolID::ollama, AIStorageKind::models};
    PropertyList::Node array(PropertyList::makeArray());
    // "Scratch" is no known kind, so this record cannot be decoded, but its path can still be
    // read. The plain string further down has no path, which is why two elements are kept and only
    // one path is listed.
    PropertyList::append(array.get(), element("/newer", "claude", "Scratch").release());
    PropertyList::append(array.get(), AIStorageCustomLocationCoding::encode(good));
    PropertyList::append(array.get(), PropertyList::makeString("not a folder record"));

    const std::optional<AIStorageStoredList> list =
        AIStorageCustomLocationCoding::decodeStoredList(PropertyList::toBinary(array.get()));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->locations, std::vector<AIStorageCustomLocation>{good});
    EXPECT_EQ(list->undecodedPaths, std::vector<std::string>{"/newer"});
    ASSERT_EQ(list->undecodedElements.size(), 2u);

    // Written back: the tracked folders first, then the kept elements exactly as they were.
    const std::string rewritten =
        AIStorageCustomLocationCoding::encodeStoredList(list->locations, list->undecodedElements);
    // The good folder moves from second place to first in the rewritten bytes, yet the decoded
    // list compares equal because tracked folders and kept elements are held separately.
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeStoredList(rewritten), list);
    PropertyList::Node root = PropertyList::parse(rewritten);
    ASSERT_EQ(PropertyList::arraySize(root.get()), 3u);
    EXPECT_EQ(PropertyList::stringAt(PropertyList::arrayItem(root.get(), 1), "kind"), "Scratch");

    // Elements that do not decode are tolerated, but a root that is not an array still gives no
    // list at all.
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeStoredList("not a list"), std::nullopt);
    PropertyList::Node single(AIStorageCustomLocationCoding::encode(good));
    EXPECT_EQ(AIStorageCustomLocationCoding::decodeStoredList(PropertyList::toBinary(single.get())), std::nullopt);
}

TEST(AIStorageRecords, SnapshotBytesCountEveryLocationWhateverItsStatus) {
    AIStorageLocation unreadable;
    unreadable.path = "/h/.codex/cache";
    unreadable.bytes = 4096;
    unreadable.status = AIStorageStatus::unreadable;
    AIStorageLocation missing;
    missing.path = "/tracked";
    missing.status = AIStorageStatus::missing;
    missing.isCustom = true;
    AIStorageSnapshot snapshot;
    EXPECT_EQ(snapshot.bytes(), 0);
    snapshot.groups = {{"codex", "Codex", "s", {unreadable}}, {"other", "Other AI tools", "s", {missing}}};
    EXPECT_EQ(snapshot.bytes(), 4096);

    // Adding INT64_MAX to the 4096 already counted would overflow a signed integer, so the total
    // has to stop at INT64_MAX.
    AIStorageLocation huge = unreadable;
    huge.bytes = INT64_MAX;
    snapshot.groups.push_back({"claude", "Claude Code", "s", {huge}});
    EXPECT_EQ(snapshot.bytes(), INT64_MAX);
}
