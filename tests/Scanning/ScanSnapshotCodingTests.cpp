/*
 * Writes scan snapshots as binary property lists, reads them back and checks what the decoder
 * accepts. One sample snapshot is the source for every test: some encode it and compare, others
 * first change its property list or its contents. Decoding is all or nothing, so one bad node or a
 * missing required key makes fromBytes return no snapshot, and it can also give a message saying
 * why. unreadableReasons may be absent, and an unknown key is ignored.
 */
#include <gtest/gtest.h>

#include "Scanning/ScanSnapshotCoding.h"
#include "Support/DiskNodeAssertions.h"

using namespace PropertyList;
using tavrik::test::sameTree;

namespace {

// Several values would expose a careless coding: the byte 0xFF, which is not valid UTF-8, in names
// and paths, a time down to single microseconds, and a summary node with excluded paths. Tests
// below rely on the summary being child 1 of the root.
ScanSnapshot sampleSnapshot() {
    DiskNode file;
    // The hex escape ends at the dot; a hex digit straight after it would be read as part of the
    // escape.
    file.path = "/r/big\xFF.bin";
    file.name = "big\xFF.bin";
    file.bytes = 200'000'000;
    DiskNode other;
    other.path = "/r/__other";
    other.name = "Other";
    other.bytes = 5;
    other.isSummary = true;
    other.excludedPaths = {"/r/big\xFF.bin", "/r/cache"};
    DiskNode root;
    root.path = "/r";
    root.name = "r";
    root.bytes = 200'000'005;
    root.isDirectory = true;
    root.category = DiskCategory::build;
    root.children = {makeNode(file), makeNode(other)};

    ScanSnapshot s;
    s.root = makeNode(root);
    s.volume = {123, 456};
    s.discoveredDirectories = {{"/r/node_modules", 42}};
    s.largestFiles = {{"/r/big\xFF.bin", 200'000'000}};
    s.visitedFolderCount = 3;
    s.visitedFileCount = 7;
    s.unreadableItems = 1;
    s.unreadablePaths = {"/r/secret"};
    s.unreadableReasons = std::map<std::string, std::string>{{"/r/secret", "Access denied"}};
    s.skippedPhotosLibraries = 0;
    s.skippedMusicLibraries = 1;
    s.finishedAt = Timestamp(std::chrono::microseconds(1'765'432'109'876'543));
    return s;
}

// Re-encodes `snapshot` after `edit` changes its coded form.
std::optional<ScanSnapshot> decodeEdited(const std::function<void(plist_t)>& edit) {
    // Each call encodes a fresh sample, so edits do not add up, and the edited list passes through
    // the binary form as a saved one does.
    Node dict(ScanSnapshotCoding::encode(sampleSnapshot()));
    edit(dict.get());
    return ScanSnapshotCoding::fromBytes(PropertyList::toBinary(dict.get()));
}

}  // namespace

TEST(ScanSnapshotCoding, RoundTripsEveryFieldExactly) {
    const ScanSnapshot original = sampleSnapshot();
    auto back = ScanSnapshotCoding::fromBytes(ScanSnapshotCoding::toBinary(original));
    ASSERT_TRUE(back);
    EXPECT_TRUE(sameTree(*original.root, *back->root));
    EXPECT_EQ(back->volume.free, 123);
    EXPECT_EQ(back->volume.total, 456);
    EXPECT_EQ(back->discoveredDirectories, original.discoveredDirectories);
    ASSERT_EQ(back->largestFiles.size(), 1u);
    EXPECT_EQ(back->largestFiles[0].path, original.largestFiles[0].path);
    EXPECT_EQ(back->largestFiles[0].bytes, 200'000'000);
    EXPECT_EQ(back->visitedFolderCount, 3);
    EXPECT_EQ(back->visitedFileCount, 7);
    EXPECT_EQ(back->unreadableItems, 1);
    EXPECT_EQ(back->unreadablePaths, original.unreadablePaths);
    EXPECT_EQ(back->unreadableReasons, original.unreadableReasons);
    EXPECT_EQ(back->skippedMusicLibraries, 1);
    // Equality here needs every microsecond of the sample's time to survive the coding.
    EXPECT_EQ(back->finishedAt, original.finishedAt);
}

TEST(ScanSnapshotCoding, UnreadableReasonsAreOptional) {
    // A missing key decodes to an empty optional instead of a refusal; the second half checks that
    // an empty optional survives a round trip too.
    auto back = decodeEdited([](plist_t dict) { plist_dict_remove_item(dict, "unreadableReasons"); });
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->unreadableReasons);
    ScanSnapshot none = sampleSnapshot();
    none.unreadableReasons.reset();
    auto again = ScanSnapshotCoding::fromBytes(ScanSnapshotCoding::toBinary(none));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->unreadableReasons);
}

TEST(ScanSnapshotCoding, RefusesUnknownCategoryMissingKeysAndWrongTypes) {
    auto child = [](plist_t dict) {
        // Child 1 is the summary node, one level below the root, so these edits show that a fault
        // in a nested node refuses the whole snapshot.
        return plist_array_get_item(plist_dict_get_item(plist_dict_get_item(dict, "root"), "children"), 1);
    };
    const std::pair<const char*, std::function<void(plist_t)>> edits[] = {
        {"unknown category", [&](plist_t d) { set(child(d), "category", makeString("agent history")); }},
        {"node without isPartial", [&](plist_t d) { plist_dict_remove_item(child(d), "isPartial"); }},
        {"node without excludedPaths", [&](plist_t d) { plist_dict_remove_item(child(d), "excludedPaths"); }},
        {"snapshot without finishedAt", [](plist_t d) { plist_dict_remove_item(d, "finishedAt"); }},
        {"snapshot without skippedPhotosLibraries",
         [](plist_t d) { plist_dict_remove_item(d, "skippedPhotosLibraries"); }},
        {"volume without total",
         [](plist_t d) { plist_dict_remove_item(plist_dict_get_item(d, "volume"), "total"); }},
        {"bytes as string", [&](plist_t d) { set(child(d), "bytes", makeString("5")); }},
        {"children as dict", [&](plist_t d) { set(child(d), "children", makeDict()); }},
        {"date as integer", [](plist_t d) { set(d, "finishedAt", makeInt(0)); }},
        {"discovered value as string",
         [](plist_t d) { set(plist_dict_get_item(d, "discoveredDirectories"), "/x", makeString("1")); }},
    };
    for (const auto& [what, edit] : edits) EXPECT_FALSE(decodeEdited(edit)) << what;
    // The counterpart to the refusals: a key the decoder does not know leaves the rest readable.
    EXPECT_TRUE(decodeEdited([](plist_t d) { set(d, "somethingNew", makeBool(true)); }));
}

TEST(ScanSnapshotCoding, AFolderWithMoreChildrenThanAScanKeepsIsRefused) {
    // The sample with a root of `count` whole children, written as a scan's snapshot is saved.
    auto withChildren = [](size_t count) {
        ScanSnapshot snapshot = sampleSnapshot();
        // root is a copy that keeps its 200,000,005 bytes, although the new children hold 1 byte
        // each; decoding does not compare the two.
        DiskNode root = *snapshot.root;
        root.children.clear();
        for (size_t i = 0; i < count; ++i) {
            DiskNode leaf;
            leaf.path = "/r/f" + std::to_string(i);
            leaf.name = "f" + std::to_string(i);
            leaf.bytes = 1;
            root.children.push_back(makeNode(std::move(leaf)));
        }
        snapshot.root = makeNode(std::move(root));
        return ScanSnapshotCoding::fromBytes(ScanSnapshotCoding::toBinary(snapshot));
    };
    std::optional<ScanSnapshot> full = withChildren(ScanSnapshotCoding::kMaxChildren);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->root->children.size(), ScanSnapshotCoding::kMaxChildren);
    // Names start at f0, so f17 as the last one means a limit of 18, which matches 17 visible
    // children plus the summary in a parallel root.
    EXPECT_EQ(full->root->children.back()->name, "f17");
    EXPECT_FALSE(withChildren(ScanSnapshotCoding::kMaxChildren + 1));

    // A list far longer is refused by its length before any child is read: its items are not
    // even nodes, and the refusal names the count, not a bad child.
    std::string error;
    Node dict(ScanSnapshotCoding::encode(sampleSnapshot()));
    plist_t children = makeArray();
    for (int i = 0; i < 100'001; ++i) append(children, makeBool(true));
    set(plist_dict_get_item(dict.get(), "root"), "children", children);
    EXPECT_FALSE(ScanSnapshotCoding::fromBytes(PropertyList::toBinary(dict.get()), &error));
    EXPECT_EQ(error, "more children than a scan keeps");
}

TEST(ScanSnapshotCoding, LongListsDecodeWholeAndInOrder) {
    ScanSnapshot snapshot = sampleSnapshot();
    snapshot.unreadablePaths.clear();
    // The limit on children does not apply to this list, and unreadableItems may stay at 1 beside
    // 100,001 paths. Comparing the vectors checks length and order at once.
    for (int i = 0; i < 100'001; ++i) snapshot.unreadablePaths.push_back("/r/locked/" + std::to_string(i));
    std::optional<ScanSnapshot> back = ScanSnapshotCoding::fromBytes(ScanSnapshotCoding::toBinary(snapshot));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->unreadablePaths, snapshot.unreadablePaths);
}
