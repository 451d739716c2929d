/*
 * Checks the saved form of a scan by encoding an Archive to a binary property list and decoding it
 * back, without the store's file handling. Several tests parse the encoded fixture into a
 * property-list tree, change it there and write it out again for decodeArchive() to accept or
 * refuse. That route yields records the encoder itself would not write, such as one with a wrong
 * type or an unknown key. Other tests feed the decoder broken bytes, or small inputs that nest or
 * multiply without end. The last one reads a RootIdentity from real links and folders.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <set>

#include "Persistence/ScanCacheArchive.h"
#include "Persistence/SnapshotFixtures.h"
#include "Platform/PropertyList.h"
#include "Scanning/ScanSnapshotCoding.h"
#include "Support/TempDir.h"

namespace {

using namespace ScanCache;
using tavrik::test::fixtureSnapshot;
using tavrik::test::fixtureTime;
using tavrik::test::sameSnapshot;
using tavrik::test::TempDir;

// The version stays at the Archive's own default, which the round trip expects to read back as 2.
// The snapshot is built for the same scopePath, so the record agrees with itself.
Archive fixtureArchive(Timestamp finishedAt = fixtureTime()) {
    Archive archive;
    archive.scopePath = "/home/user/project";
    // Device and inode numbers above 2^63 must come back unchanged.
    archive.rootIdentity =
        RootIdentity{{0xFFFF'FFFF'FFFF'FFF0ULL, 0x8000'0000'0000'0001ULL}, "/data/project", {42, 7}};
    archive.snapshot = fixtureSnapshot(archive.scopePath, finishedAt);
    return archive;
}

std::set<std::string> keysOf(plist_t dict) {
    std::set<std::string> keys;
    PropertyList::forEachEntry(dict, [&](const std::string& key, plist_t) { keys.insert(key); });
    return keys;
}

// Encodes the fixture archive, lets `edit` change the property-list tree, and returns the
// binary form.
std::string editedArchive(const std::function<void(plist_t)>& edit) {
    // The edited tree is written by PropertyList::toBinary, not by encodeArchive, so it may hold
    // what no Archive could express. Each call encodes afresh, so edits do not add up.
    std::string bytes = encodeArchive(fixtureArchive());
    PropertyList::Node root = PropertyList::parse(bytes);
    edit(root.get());
    return PropertyList::toBinary(root.get());
}

// Goes down `depth` levels from the snapshot's root node, taking the child at index 1, the second,
// at each: depth 0 is the root itself, depth 2 is root.children[1].children[1]. The node returned
// still belongs to the tree, so it must not be freed and is gone once the tree is.
plist_t firstChild(plist_t archive, int depth) {
    plist_t node = plist_dict_get_item(plist_dict_get_item(archive, "snapshot"), "root");
    for (int i = 0; i < depth; ++i)
        node = plist_array_get_item(plist_dict_get_item(node, "children"), 1);
    return node;
}

TEST(ScanCacheArchiveTest, RoundTripKeepsEveryFieldAndTheExactFinishTime) {
    // The second time lies before the epoch from which property lists count their dates, so it is
    // stored as a negative number. The third ends in a single microsecond, which rounding to
    // milliseconds would lose.
    for (Timestamp finishedAt : {fixtureTime(), fixtureTime(-800'000'000),  // before 2001
                                 Timestamp(std::chrono::microseconds(978'307'200'000'001))}) {
        Archive archive = fixtureArchive(finishedAt);
        std::string bytes = encodeArchive(archive);
        ASSERT_TRUE(bytes.starts_with("bplist00"));
        std::optional<Archive> back = decodeArchive(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->version, 2);
        EXPECT_EQ(back->scopePath, archive.scopePath);
        EXPECT_EQ(back->rootIdentity, archive.rootIdentity);
        EXPECT_TRUE(sameSnapshot(archive.snapshot, back->snapshot));
    }
}

TEST(ScanCacheArchiveTest, KeysAreTheFieldNames) {
    PropertyList::Node root = PropertyList::parse(encodeArchive(fixtureArchive()));
    ASSERT_TRUE(root);
    // These names are the stored format. Renaming one in the encoder and decoder together would
    // pass the round trip, yet no longer match records saved earlier.
    EXPECT_EQ(keysOf(root.get()),
              (std::set<std::string>{"version", "scopePath", "rootIdentity", "snapshot"}));
    // The two nested pairs of RootIdentity are stored flat, the second under names that begin with
    // `resolved`.
    EXPECT_EQ(keysOf(plist_dict_get_item(root.get(), "rootIdentity")),
              (std::set<std::string>{"device", "inode", "resolvedPath", "resolvedDevice", "resolvedInode"}));
    EXPECT_EQ(PropertyList::intAt(root.get(), "version"), 2);
}

TEST(ScanCacheArchiveTest, XmlWithUnknownKeysReadsLikeTheBinaryForm) {
    // XML property lists hold dates to the whole second.
    const Timestamp wholeSecond = std::chrono::floor<std::chrono::seconds>(fixtureTime());
    // `bytes` stays as encoded while the edits go to the parsed tree, so fromBinary is the record
    // without the extra keys. They are added at three levels: the record, its snapshot and a node
    // two levels down.
    std::string bytes = encodeArchive(fixtureArchive(wholeSecond));
    PropertyList::Node root = PropertyList::parse(bytes);
    PropertyList::set(root.get(), "comment", PropertyList::makeString("written by hand"));
    PropertyList::set(plist_dict_get_item(root.get(), "snapshot"), "futureField", PropertyList::makeInt(1));
    PropertyList::set(firstChild(root.get(), 2), "color", PropertyList::makeString("red"));
    std::string xml = PropertyList::toXml(root.get());
    ASSERT_TRUE(xml.starts_with("<?xml"));
    std::optional<Archive> fromXml = decodeArchive(xml);
    std::optional<Archive> fromBinary = decodeArchive(bytes);
    ASSERT_TRUE(fromXml);
    ASSERT_TRUE(fromBinary);
    EXPECT_EQ(fromXml->rootIdentity, fromBinary->rootIdentity);
    EXPECT_TRUE(sameSnapshot(fromBinary->snapshot, fromXml->snapshot));
}

TEST(ScanCacheArchiveTest, OptionalKeysMayBeAbsent) {
    Archive archive = fixtureArchive();
    archive.rootIdentity.reset();
    archive.snapshot.unreadableReasons.reset();
    std::string bytes = encodeArchive(archive);
    PropertyList::Node root = PropertyList::parse(bytes);
    EXPECT_EQ(plist_dict_get_item(root.get(), "rootIdentity"), nullptr);
    EXPECT_EQ(plist_dict_get_item(plist_dict_get_item(root.get(), "snapshot"), "unreadableReasons"), nullptr);
    std::optional<Archive> back = decodeArchive(bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->rootIdentity);
    EXPECT_FALSE(back->snapshot.unreadableReasons);  // absent, not empty
}

// decodeArchive hands back a record of another version as it is, here 3, and leaves the comparison
// to its caller; ScanCacheTest covers the refusal.
TEST(ScanCacheArchiveTest, OtherVersionsStillDecodeForTheStoreToRefuse) {
    std::string bytes =
        editedArchive([](plist_t root) { PropertyList::set(root, "version", PropertyList::makeInt(3)); });
    std::optional<Archive> back = decodeArchive(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->version, 3);
}

TEST(ScanCacheArchiveTest, AnyMissingOrMistypedRequiredValueFailsTheWholeRecord) {
    using PropertyList::makeString;
    // The helpers return edits to run later, so they capture by value: the std::function passed in
    // no longer exists when the loop below calls the result. The key is kept as a bare pointer,
    // which works for string literals.
    auto remove = [](const char* key) { return [key](plist_t root) { plist_dict_remove_item(root, key); }; };
    auto inIdentity = [](std::function<void(plist_t)> edit) {
        return [edit](plist_t root) { edit(plist_dict_get_item(root, "rootIdentity")); };
    };
    auto inSnapshot = [](std::function<void(plist_t)> edit) {
        return [edit](plist_t root) { edit(plist_dict_get_item(root, "snapshot")); };
    };
    // rootIdentity may be absent, but one that is present must be complete and of the right types.
    // The deep-node cases show that a defect two levels down discards the whole record, not just
    // that node, and isPartial as 1 that an integer does not pass for a boolean.
    const std::vector<std::pair<const char*, std::function<void(plist_t)>>> cases = {
        {"no version", remove("version")},
        {"no scopePath", remove("scopePath")},
        {"no snapshot", remove("snapshot")},
        {"version as text", [](plist_t r) { PropertyList::set(r, "version", makeString("2")); }},
        {"scopePath as integer",
         [](plist_t r) { PropertyList::set(r, "scopePath", PropertyList::makeInt(1)); }},
        {"rootIdentity as array",
         [](plist_t r) { PropertyList::set(r, "rootIdentity", PropertyList::makeArray()); }},
        {"identity without inode", inIdentity([](plist_t d) { plist_dict_remove_item(d, "inode"); })},
        {"identity without resolvedPath",
         inIdentity([](plist_t d) { plist_dict_remove_item(d, "resolvedPath"); })},
        {"identity device as text",
         inIdentity([](plist_t d) { PropertyList::set(d, "device", makeString("1")); })},
        {"snapshot without finishedAt",
         inSnapshot([](plist_t d) { plist_dict_remove_item(d, "finishedAt"); })},
        {"finishedAt as integer",
         inSnapshot([](plist_t d) { PropertyList::set(d, "finishedAt", PropertyList::makeInt(0)); })},
        {"volume without total",
         inSnapshot([](plist_t d) { plist_dict_remove_item(plist_dict_get_item(d, "volume"), "total"); })},
        {"deep node with unknown category",
         [](plist_t r) { PropertyList::set(firstChild(r, 2), "category", makeString("Your Files")); }},
        {"deep node without excludedPaths",
         [](plist_t r) { plist_dict_remove_item(firstChild(r, 2), "excludedPaths"); }},
        {"isPartial as integer",
         [](plist_t r) { PropertyList::set(firstChild(r, 1), "isPartial", PropertyList::makeInt(1)); }},
    };
    for (const auto& [name, edit] : cases) {
        EXPECT_FALSE(decodeArchive(editedArchive(edit))) << name;
    }
}

TEST(ScanCacheArchiveTest, DamagedBytesAreRefusedWithoutCrashing) {
    Archive archive = fixtureArchive();
    const std::string bytes = encodeArchive(archive);
    ASSERT_TRUE(decodeArchive(bytes));
    EXPECT_FALSE(decodeArchive(""));
    EXPECT_FALSE(decodeArchive("not a property list at all"));
    EXPECT_FALSE(decodeArchive(std::string(4096, '\xff')));
    // The trailer that locates a binary property list's contents is its last 32 bytes, so dropping
    // even one byte at the end spoils it and no proper prefix may decode.
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(decodeArchive(std::string_view(bytes).substr(0, length))) << "prefix of " << length;
    }
    // A flipped byte anywhere may still decode (a changed number), but must never crash.
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string damaged = bytes;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
        (void)decodeArchive(damaged);
    }
}

// A binary property list of `count` arrays, each holding the next one twice, ending in an
// integer: tiny on disk, 2^count nodes once every reference is copied.
std::string sharedReferenceBomb(int count) {
    // Array i takes three bytes at offset 8 + 3 * i, and the integer is object number `count`. For
    // count 2 the arrays lie at 8 and 11, the integer at 14 and the offset table at 16, and the
    // copied tree has 1 + 2 + 4 = 7 nodes. For 60 the file has 344 bytes but would unfold to more
    // than 2^60 nodes.
    std::string out = "bplist00";
    std::vector<uint16_t> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.push_back(static_cast<uint16_t>(out.size()));
        // Both references name the next object, so the graph has no cycle and a check for cycles
        // alone would not refuse it.
        out += {static_cast<char>(0xA2), static_cast<char>(i + 1), static_cast<char>(i + 1)};
    }
    offsets.push_back(static_cast<uint16_t>(out.size()));
    out += {static_cast<char>(0x10), 0};
    const size_t table = out.size();
    for (uint16_t offset : offsets)
        out += {static_cast<char>(offset >> 8), static_cast<char>(offset & 0xFF)};
    std::string trailer(32, '\0');
    trailer[6] = 2;  // offset size
    trailer[7] = 1;  // reference size
    // The trailer's numbers are big-endian. Setting just the low bytes is enough while there are
    // fewer than 256 objects and the table starts below 65536. The index of the top object stays
    // 0, the outermost array.
    trailer[15] = static_cast<char>(offsets.size());
    trailer[30] = static_cast<char>(table >> 8);
    trailer[31] = static_cast<char>(table & 0xFF);
    return out + trailer;
}

TEST(ScanCacheArchiveTest, CraftedNestingAndSharingAreRefused) {
    std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 5000; ++i)
        deepXml += "<array>";
    for (int i = 0; i < 5000; ++i)
        deepXml += "</array>";
    deepXml += "</plist>";
    EXPECT_FALSE(decodeArchive(deepXml));

    PropertyList::Node deep(PropertyList::makeDict());
    plist_t inner = deep.get();
    for (int i = 0; i < 300; ++i) {
        plist_t next = PropertyList::makeDict();
        PropertyList::set(inner, "snapshot", next);
        inner = next;
    }
    EXPECT_FALSE(decodeArchive(PropertyList::toBinary(deep.get())));

    EXPECT_FALSE(decodeArchive(sharedReferenceBomb(60)));
    // The same shape that stays small is still an ordinary property list.
    EXPECT_TRUE(PropertyList::parse(sharedReferenceBomb(2)));
}

TEST(ScanCacheArchiveTest, RootIdentityOfALinkNamesBothTheLinkAndItsTarget) {
    TempDir temp;
    const std::string target = temp.mkdirs("target");
    const std::string link = temp.symlink("target", "link");
    std::optional<RootIdentity> identity = RootIdentity::read(link);
    ASSERT_TRUE(identity);
    struct stat own, real;
    // lstat describes the link itself where stat would follow it, so `own` and `real` hold two
    // different inodes.
    ASSERT_EQ(::lstat(link.c_str(), &own), 0);
    ASSERT_EQ(::lstat(target.c_str(), &real), 0);
    EXPECT_EQ(identity->own.device, static_cast<uint64_t>(own.st_dev));
    EXPECT_EQ(identity->own.inode, static_cast<uint64_t>(own.st_ino));
    EXPECT_EQ(identity->resolvedPath, target);
    EXPECT_EQ(identity->resolved.device, static_cast<uint64_t>(real.st_dev));
    EXPECT_EQ(identity->resolved.inode, static_cast<uint64_t>(real.st_ino));
    EXPECT_NE(identity->own.inode, identity->resolved.inode);

    std::optional<RootIdentity> plain = RootIdentity::read(target);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->own.inode, plain->resolved.inode);
    EXPECT_EQ(plain->resolvedPath, target);

    EXPECT_FALSE(RootIdentity::read(temp / "missing"));
    EXPECT_FALSE(RootIdentity::read(temp.symlink("gone", "dangling") + "/inside"));
}

}  // namespace
