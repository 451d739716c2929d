#include "Platform/TrashInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Where an info file says its item was: decoded, standardized, and on the volume for a path
// written relative to its top; nothing for a file that does not say.
TEST(TrashInfo, OriginalPathIsDecodedAndStaysOnItsVolume) {
    const std::string base = "/media/stick";
    const struct {
        const char* info;
        std::optional<std::string> path;
    } rows[] = {
        {"[Trash Info]\nPath=/home/ann/caf%C3%A9%20x.txt\nDeletionDate=2024-01-02T03:04:05\n",
         "/home/ann/caf\xC3\xA9 x.txt"},
        {"[Trash Info]\nPath=/home/ann/./a//b/\n", "/home/ann/a/b"},
        {"[Trash Info]\nPath=photos/a%2Fb\n", "/media/stick/photos/a/b"},
        {"[Trash Info]\nPath=photos/../notes\n", "/media/stick/notes"},
        {"[Trash Info]\nPath=%zz%2\n", "/media/stick/%zz%2"},
        {"[Trash Info]\nPath=../home/ann/x\n", std::nullopt},
        {"[Trash Info]\nPath=%2E%2E/x\n", std::nullopt},
        {"[Trash Info]\nPath=a/../../x\n", std::nullopt},
        {"[Trash Info]\nPath=.\n", std::nullopt},
        {"[Trash Info]\nPath=\n", std::nullopt},
        {"[Trash Info]\nDeletionDate=2024-01-02T03:04:05\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(TrashInfo::originalPath(row.info, base), row.path) << row.info;
}

// An info file the Trash can list and restore from: its group first, a Path and a well-formed
// DeletionDate.
TEST(TrashInfo, RecordsOriginOnlyWithGroupPathAndDate) {
    const struct {
        const char* info;
        bool records;
    } rows[] = {
        {"[Trash Info]\nPath=/home/ann/a\nDeletionDate=2024-01-02T03:04:05\n", true},
        {"[Trash Info]\nDeletionDate=2024-01-02T03:04:05\nPath=a%20b", true},
        {"[Trash Info]\nPath=/home/ann/a\n", false},
        {"[Trash Info]\nPath=\nDeletionDate=2024-01-02T03:04:05\n", false},
        {"[Trash Info]\nPath=/a\nDeletionDate=2024-1-02T03:04:05\n", false},
        {"[Trash Info]\nPath=/a\nDeletionDate=\n", false},
        {"Path=/a\n[Trash Info]\nDeletionDate=2024-01-02T03:04:05\n", false},
        {"[Trash Info]", false},
        {"", false},
    };
    for (const auto& row : rows) EXPECT_EQ(TrashInfo::recordsOrigin(row.info), row.records) << row.info;
}

// A Path line written for any name reads back as that name: line breaks, "%", spaces and bytes
// that are not UTF-8 are escaped, so a name cannot add a line or change the key.
TEST(TrashInfo, AnEncodedPathReadsBackAsWritten) {
    const std::string names[] = {"/home/ann/a b%20c", "/home/ann/x\nDeletionDate=1999-01-01T00:00:00",
                                 std::string("/home/ann/\xff\xfe-\x01~_."), "/home/ann/caf\xC3\xA9"};
    for (const std::string& name : names) {
        const std::string encoded = TrashInfo::encodedPath(name);
        EXPECT_EQ(encoded.find_first_of("\n\r "), std::string::npos) << encoded;
        EXPECT_EQ(TrashInfo::originalPath("[Trash Info]\nPath=" + encoded + "\n", "/"), name) << encoded;
    }
    EXPECT_EQ(TrashInfo::encodedPath("/a b/c%"), "/a%20b/c%25");
}
