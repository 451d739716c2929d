/*
 * Tests how many bytes a file is charged when it shares blocks with clones, how a set of tree
 * entries is condensed into a comparable fingerprint, and how block counts become byte counts. A
 * fake sharing source supplies chosen numbers and counts its queries. The last test joins the
 * parts: one metadata record, read relative to an open folder, gives both the plain allocation and
 * the clone-adjusted charge.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Scanning/ClonedFileSpace.h"
#include "Scanning/FileTreeFingerprint.h"
#include "Scanning/ItemMeasurement.h"
#include "Support/TempDir.h"

namespace {

class FakeClones final : public ClonedFileSpace::Source {
public:
    std::optional<ClonedFileSpace::Sharing> answer;
    // Mutable because sharing() is const; it lets a test tell a skipped query from an answered
    // one.
    mutable int asked = 0;
    std::optional<ClonedFileSpace::Sharing> sharing(std::string_view) const override {
        ++asked;
        return answer;
    }
};

ClonedFileSpace::Sharing shared(int64_t privateBytes, uint32_t count) {
    return {privateBytes, 42, count};
}

}  // namespace

TEST(ClonedFileSpace, DiskShareArithmetic) {
    struct Case {
        int64_t allocated;
        std::optional<ClonedFileSpace::Sharing> sharing;
        int64_t charged;
    };
    // The charge is the private bytes plus an equal part of the rest, rounded down: 100'000 +
    // 900'000 / 3 = 400'000, and 65'537 / 2 gives 32'768. A count below 2, private bytes that are
    // negative or reach the allocation, and an absent answer each charge the full allocation.
    const std::vector<Case> cases = {
        {1'000'000, shared(100'000, 3), 400'000},
        {100'000, shared(0, 3), 33'333},
        {65'536, shared(0, 2), 32'768},
        {65'537, shared(0, 2), 32'768},
        {10'000'000, shared(0, 2), 5'000'000},
        {1'000'000, shared(0, 1), 1'000'000},
        {1'000'000, shared(0, 0), 1'000'000},
        {1'000'000, shared(1'000'000, 3), 1'000'000},
        {1'000'000, shared(2'000'000, 3), 1'000'000},
        {1'000'000, shared(-1, 3), 1'000'000},
        {1'000'000, std::nullopt, 1'000'000},
    };
    for (const Case& c : cases) {
        FakeClones clones;
        clones.answer = c.sharing;
        EXPECT_EQ(ClonedFileSpace::diskShare("/f", c.allocated, clones), c.charged) << c.allocated;
    }
}

TEST(ClonedFileSpace, SmallFilesAreNeverAskedAndLinuxHasNoSource) {
    FakeClones clones;
    clones.answer = shared(0, 2);
    // One byte below 65'536, the smallest size the table above sees shared. The fake would have
    // halved it, had it been asked.
    EXPECT_EQ(ClonedFileSpace::diskShare("/f", 65'535, clones), 65'535);
    EXPECT_EQ(clones.asked, 0);

    tavrik::test::TempDir dir;
    const std::string file = dir.writeFile("big", 200'000);
    EXPECT_EQ(ClonedFileSpace::sharing(file), std::nullopt);
    EXPECT_EQ(ClonedFileSpace::diskShare(file, 200'704), 200'704);
    EXPECT_FALSE(ClonedFileSpace::systemSource().hasCloneAccounting());
}

namespace {

FileTreeFingerprint fingerprintOf(const std::string& root, const std::vector<std::string>& relatives) {
    FileTreeFingerprint fingerprint;
    for (const std::string& relative : relatives) {
        const std::string path = root + "/" + relative;
        auto metadata = FileTreeEntryMetadata::read(AT_FDCWD, path.c_str());
        // An entry that cannot be read is left out silently, so a wrong name shows only in the
        // count.
        if (metadata) fingerprint.add(path, *metadata);
    }
    return fingerprint;
}

}  // namespace

TEST(FileTreeFingerprint, ChangesWithNamesMetadataAndEntriesButNotOrder) {
    tavrik::test::TempDir dir;
    dir.writeFile("t/a", "one");
    dir.writeFile("t/sub/b", "two");
    const std::string root = dir / "t";
    const std::vector<std::string> entries = {"", "a", "sub", "sub/b"};
    const FileTreeFingerprint first = fingerprintOf(root, entries);
    EXPECT_EQ(first.count, 4u);
    EXPECT_EQ(fingerprintOf(root, entries), first);
    EXPECT_EQ(fingerprintOf(root, {"sub/b", "a", "", "sub"}), first);

    ::rename((root + "/a").c_str(), (root + "/renamed").c_str());
    // The rename also changes the root folder's own times, so `first` stops being a usable
    // baseline even after the name is restored. The checks below take fresh fingerprints instead.
    EXPECT_NE(fingerprintOf(root, {"", "renamed", "sub", "sub/b"}), first);
    ::rename((root + "/renamed").c_str(), (root + "/a").c_str());

    dir.writeFile("t/empty", "");
    // Both sides are read after the file was made, so the root folder's new times are equal in
    // each and only the extra zero-byte entry can make the difference.
    EXPECT_NE(fingerprintOf(root, {"", "a", "sub", "sub/b", "empty"}), fingerprintOf(root, entries));

    const FileTreeFingerprint before = fingerprintOf(root, entries);
    // UTIME_OMIT leaves the access time alone; only the modification time moves, while name and
    // size stay as they were.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ::utimensat(AT_FDCWD, (root + "/sub/b").c_str(), times, 0);
    EXPECT_NE(fingerprintOf(root, entries), before);
}

TEST(FileTreeFingerprint, HashCoversEveryValue) {
    FileTreeEntryMetadata base;
    const uint64_t hash = FileTreeFingerprint::entryHash("/p", base);
    EXPECT_EQ(FileTreeFingerprint::entryHash("/p", base), hash);
    EXPECT_NE(FileTreeFingerprint::entryHash("/q", base), hash);
    // Pointers to members let one loop change one field at a time in a copy of the base record. A
    // field absent from this list goes untested, so a new one needs a line here.
    uint64_t FileTreeEntryMetadata::*fields[] = {&FileTreeEntryMetadata::device,
                                                 &FileTreeEntryMetadata::inode,
                                                 &FileTreeEntryMetadata::mode,
                                                 &FileTreeEntryMetadata::linkCount,
                                                 &FileTreeEntryMetadata::userID,
                                                 &FileTreeEntryMetadata::groupID,
                                                 &FileTreeEntryMetadata::size,
                                                 &FileTreeEntryMetadata::blocks,
                                                 &FileTreeEntryMetadata::modifiedSeconds,
                                                 &FileTreeEntryMetadata::modifiedNanoseconds,
                                                 &FileTreeEntryMetadata::changedSeconds,
                                                 &FileTreeEntryMetadata::changedNanoseconds,
                                                 &FileTreeEntryMetadata::birthSeconds,
                                                 &FileTreeEntryMetadata::birthNanoseconds};
    for (auto field : fields) {
        FileTreeEntryMetadata changed = base;
        changed.*field = 1;
        EXPECT_NE(FileTreeFingerprint::entryHash("/p", changed), hash);
    }
}

TEST(ItemMeasurement, AllocationGuardAgreesForLstatAndStatxRecords) {
    struct Case {
        int64_t blocks;
        std::optional<int64_t> bytes;
    };
    // 2^54 - 1 blocks of 512 bytes make 2^63 - 512 bytes, which still fits int64_t. One block more
    // makes 2^63 and overflows, so there is no value to return.
    const int64_t largest = (int64_t{1} << 54) - 1;
    const std::vector<Case> cases = {
        {0, 0}, {8, 4096}, {largest, largest * 512}, {int64_t{1} << 54, std::nullopt}, {-8, 0}};
    for (const Case& c : cases) {
        struct stat info {};
        info.st_blocks = c.blocks;
        EXPECT_EQ(DiskScanner::allocation(info), c.bytes) << c.blocks;
        if (c.blocks < 0) continue;  // a statx block count is unsigned
        FileTreeEntryMetadata metadata;
        metadata.blocks = static_cast<uint64_t>(c.blocks);
        EXPECT_EQ(DiskScanner::allocation(metadata), c.bytes) << c.blocks;
    }
    FileTreeEntryMetadata huge;
    // Cast to a signed type, this count would be -1 and could pass for the negative case that
    // gives 0. It must be refused as too large instead.
    huge.blocks = ~uint64_t{0};
    EXPECT_EQ(DiskScanner::allocation(huge), std::nullopt);

    // One statx per entry, relative to its folder, is enough for the charge as well.
    tavrik::test::TempDir dir;
    dir.writeFile("t/big", 200'000);
    const int folder = ::open((dir / "t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::optional<FileTreeEntryMetadata> metadata = FileTreeEntryMetadata::read(folder, "big");
    ::close(folder);
    ASSERT_TRUE(metadata.has_value());
    FakeClones clones;
    clones.answer = shared(65'536, 2);
    int pathsBuilt = 0;
    const auto path = [&] {
        ++pathsBuilt;
        return dir / "t/big";
    };
    const int64_t allocated = tavrik::test::allocatedBytesOf(dir / "t/big");
    EXPECT_EQ(DiskScanner::allocatedBytes(*metadata, path), allocated);
    EXPECT_EQ(pathsBuilt, 0);
    // For an allocation of 200'704 this is 65'536 + 135'168 / 2 = 133'120. The source is asked by
    // path, so this call has to build one, unlike the one above.
    EXPECT_EQ(DiskScanner::allocatedBytes(*metadata, path, clones), 65'536 + (allocated - 65'536) / 2);
    EXPECT_EQ(pathsBuilt, 1);
}
