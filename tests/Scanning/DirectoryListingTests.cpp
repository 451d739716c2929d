#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Scanning/DirectoryListing.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

uint64_t inodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Appends the folder at `path`; fails the test when it cannot.
void appendFolder(DirectoryListing& listing, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(listing.append(fd), 0) << path;
    ::close(fd);
}

using Listed = std::map<std::string, std::pair<uint64_t, unsigned char>>;  // name: inode, type

Listed entriesBetween(const DirectoryListing& listing, size_t from, size_t to) {
    Listed listed;
    for (size_t offset = from; offset < to;) {
        const DirectoryListing::Entry entry = listing.entry(offset);
        EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
        listed[std::string(entry.name)] = {entry.inode, entry.type};
        offset = entry.next;
    }
    return listed;
}

}  // namespace

// A listing names each entry with its inode number and keeps the folder's own "." and "..".
TEST(DirectoryListing, EntriesCarryTheirInodeAndTheFolderItsOwn) {
    TempDir dir;
    dir.writeFile("parent/folder/file", 10);
    dir.mkdirs("parent/folder/inner");
    DirectoryListing listing;
    appendFolder(listing, dir / "parent/folder");
    const Listed expected = {{"file", {inodeOf(dir / "parent/folder/file"), DT_REG}},
                             {"inner", {inodeOf(dir / "parent/folder/inner"), DT_DIR}}};
    EXPECT_EQ(entriesBetween(listing, 0, listing.end()), expected);
    EXPECT_EQ(listing.lastOwnEntries().self, inodeOf(dir / "parent/folder"));
    EXPECT_EQ(listing.lastOwnEntries().parent, inodeOf(dir / "parent"));
}

// Names of every length a file system allows, names that only start like "." and "..", and
// bytes that are not UTF-8 come back whole, over more reads than one; a folder listed after
// another keeps the first one's entries, and truncating to the second one's start drops just its.
TEST(DirectoryListing, EveryNameLengthOverSeveralReadsAndNestedFolders) {
    TempDir dir;
    Listed expected;
    for (size_t length = 1; length <= 255; ++length) {
        for (char fill : {'a', 'b', 'c', 'd'}) {
            const std::string name(length, fill);
            expected[name] = {inodeOf(dir.writeFile("big/" + name, 0)), DT_REG};
        }
    }
    for (const char* name : {".a", "..a", "...", ".hidden", "x.", "\xff\xfe", "caf\xc3\xa9"}) {
        expected[name] = {inodeOf(dir.writeFile(std::string("big/") + name, 0)), DT_REG};
    }
    expected["sub"] = {inodeOf(dir.mkdirs("big/sub")), DT_DIR};
    const std::string other = dir.writeFile("big/sub/other", 0);

    DirectoryListing listing;
    appendFolder(listing, dir / "big");
    const size_t bigEnd = listing.end();
    EXPECT_GT(bigEnd, size_t{32 * 1024});  // more than one read
    EXPECT_EQ(entriesBetween(listing, 0, bigEnd), expected);
    EXPECT_EQ(listing.lastOwnEntries().self, inodeOf(dir / "big"));

    appendFolder(listing, dir / "big/sub");
    EXPECT_EQ(entriesBetween(listing, bigEnd, listing.end()), (Listed{{"other", {inodeOf(other), DT_REG}}}));
    EXPECT_EQ(listing.lastOwnEntries().self, inodeOf(dir / "big/sub"));
    EXPECT_EQ(listing.lastOwnEntries().parent, inodeOf(dir / "big"));
    EXPECT_EQ(entriesBetween(listing, 0, bigEnd), expected);
    listing.truncate(bigEnd);
    EXPECT_EQ(listing.end(), bigEnd);
    EXPECT_EQ(entriesBetween(listing, 0, listing.end()), expected);

    // Read over the long names, short ones end where their own NUL is, whatever follows it.
    Listed shortNames;
    for (size_t length = 1; length <= 40; ++length) {
        const std::string name(length, 'z');
        shortNames[name] = {inodeOf(dir.writeFile("short/" + name, 0)), DT_REG};
    }
    listing.truncate(0);
    appendFolder(listing, dir / "short");
    EXPECT_EQ(entriesBetween(listing, 0, listing.end()), shortNames);
}

// "." and ".." come out wherever a read puts them; the other records keep their order.
TEST(DirectoryListing, OwnEntriesAreTakenOutWhereverTheyLie) {
    struct Record {
        std::string name;
        uint64_t inode;
    };
    // Records as getdents64 writes them, with their padding left as garbage.
    const auto recordsOf = [](const std::vector<Record>& records) {
        std::string bytes;
        for (const Record& record : records) {
            const size_t length = (offsetof(dirent64, d_name) + record.name.size() + 1 + 7) / 8 * 8;
            std::string out(length, '\xa5');
            dirent64 head{};
            head.d_ino = record.inode;
            head.d_reclen = static_cast<unsigned short>(length);
            head.d_type = DT_REG;
            std::memcpy(out.data(), &head, offsetof(dirent64, d_name));
            std::memcpy(out.data() + offsetof(dirent64, d_name), record.name.c_str(), record.name.size() + 1);
            bytes += out;
        }
        return bytes;
    };
    const auto namesIn = [](const char* bytes, size_t size) {
        std::vector<std::string> names;
        for (size_t offset = 0; offset < size;) {
            const auto* record = reinterpret_cast<const dirent64*>(bytes + offset);
            names.emplace_back(record->d_name);
            offset += record->d_reclen;
        }
        return names;
    };
    struct Case {
        std::vector<Record> records;
        std::vector<std::string> kept;
        DirectoryListing::OwnEntries own;
    };
    const Case cases[] = {
        {{{".", 1}, {"..", 2}, {"a", 3}, {"b", 4}}, {"a", "b"}, {1, 2}},
        {{{"a", 3}, {".", 1}, {"bb", 4}, {"..", 2}, {"ccccccccc", 5}}, {"a", "bb", "ccccccccc"}, {1, 2}},
        {{{"a", 3}, {"b", 4}, {"..", 2}, {".", 1}}, {"a", "b"}, {1, 2}},
        {{{"..", 2}}, {}, {0, 2}},
        {{{"...", 6}, {".a", 7}, {"..a", 8}}, {"...", ".a", "..a"}, {0, 0}},
        {{}, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        std::string bytes = recordsOf(c.records);
        DirectoryListing::OwnEntries own;
        const size_t left = DirectoryListing::dropOwnEntries(bytes.data(), bytes.size(), own);
        EXPECT_EQ(namesIn(bytes.data(), left), c.kept);
        EXPECT_EQ(own.self, c.own.self);
        EXPECT_EQ(own.parent, c.own.parent);
    }
}

// A descriptor that is not a folder fails with the kernel's error and leaves what was listed.
TEST(DirectoryListing, AFailedReadLeavesTheListingAsItWas) {
    TempDir dir;
    dir.writeFile("folder/file", 1);
    DirectoryListing listing;
    appendFolder(listing, dir / "folder");
    const size_t before = listing.end();
    const int fd = ::open((dir / "folder/file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(listing.append(fd), ENOTDIR);
    ::close(fd);
    EXPECT_EQ(listing.end(), before);
    EXPECT_EQ(entriesBetween(listing, 0, before).count("file"), 1u);
}

#ifndef NDEBUG
// An entry is read only at an entry boundary below the end; a debug build stops at any other
// offset rather than read a name that is not there.
TEST(DirectoryListingDeathTest, AnEntryIsReadOnlyAtAnEntryBoundaryBelowTheEnd) {
    TempDir dir;
    dir.writeFile("folder/one", "1");
    dir.writeFile("folder/a name of some length", "2");
    DirectoryListing listing;
    appendFolder(listing, dir / "folder");
    const size_t second = listing.entry(0).next;
    ASSERT_LT(second, listing.end());
    ASSERT_EQ(listing.entry(second).next, listing.end());
    EXPECT_DEATH(listing.entry(listing.end()), "entry boundary");
    EXPECT_DEATH(listing.entry(second + 4), "entry boundary");
    EXPECT_DEATH(listing.entry(second + 8), "entry boundary");
    listing.truncate(second);
    EXPECT_DEATH(listing.entry(second), "entry boundary");
}
#endif
