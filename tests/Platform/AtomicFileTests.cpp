/*
 * Checks AtomicFile in a real temporary folder, judging it by what is left on disk as well as by
 * what it returns. The write cases compare content, mode and the number of entries, since a
 * forgotten temporary would show only in the last. The sweep case plants its leftovers by hand.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "Platform/AtomicFile.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {
// Counts hidden names too, so a leftover temporary shows. Names starting with two dots are
// skipped, but "." is counted and taken off at the end: with one file, 2 - 1 = 1.
int entryCount(const std::string& folder) {
    int n = 0;
    DIR* d = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(d))
        n += e->d_name[0] != '.' || e->d_name[1] != '.' ? 1 : 0;
    ::closedir(d);
    return n - 1;  // "."
}
}  // namespace

TEST(AtomicFile, ReplacesWithModeAndLeavesNoTemporary) {
    TempDir dir;
    const std::string target = dir / "file.plist";
    // With no mask to narrow it, a file created wider than 0600 and left so would fail the mode
    // check below.
    mode_t old = ::umask(0);
    ASSERT_TRUE(AtomicFile::write(target, "first", 0600));
    // Replaces the file just written. The explicit length of 7 keeps the zero byte and what
    // follows it; without it the string would end at "sec".
    ASSERT_TRUE(AtomicFile::write(target, std::string("sec\0ond", 7), 0600));
    ::umask(old);
    EXPECT_EQ(tavrik::test::readFile(target), std::string("sec\0ond", 7));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir / "file";
    ASSERT_TRUE(AtomicFile::write(target, "old", 0644));
    std::string error;
    EXPECT_FALSE(AtomicFile::write(dir / "missing/file", "x", 0600, &error));
    EXPECT_FALSE(error.empty());
    // A folder in the target's place cannot be replaced by a file.
    dir.mkdirs("folder");
    EXPECT_FALSE(AtomicFile::write(dir / "folder", "x", 0600));
    EXPECT_EQ(tavrik::test::readFile(target), "old");
    // The old file and the folder; a temporary left by the refused replacement would make three.
    EXPECT_EQ(entryCount(dir.path()), 2);
}

TEST(AtomicFile, SweepRemovesOnlyTheTemporariesAWriteLeaves) {
    TempDir dir;
    // Each is a dot, a name that may itself hold dots, a dot, ten letters or digits, and ".tmp".
    const char* swept[] = {".file.plist.AbCdEf0123.tmp", ".Gist.plist.zzzzzzzzzz.tmp", ".x.0123456789.tmp"};
    const char* kept[] = {
        "file.plist",                    // the saved file itself
        ".file.plist.AbCdEf012.tmp",     // nine-letter suffix
        ".file.plist.AbCdEf0123.tmp~",   // another extension
        ".file.plist.AbCd-f0123.tmp",    // a suffix a write never makes
        "file.plist.AbCdEf0123.tmp",     // not hidden
        "..AbCdEf0123.tmp",              // no name
    };
    for (const char* name : swept) dir.writeFile(name, "partial");
    for (const char* name : kept) dir.writeFile(name, "keep");
    // Named like a temporary but not a regular file: a folder, and a link whose target stays.
    dir.mkdirs(".folder.AbCdEf0123.tmp");
    const std::string target = dir.writeFile("target", "keep");
    dir.symlink(target, ".link.AbCdEf0123.tmp");

    EXPECT_EQ(AtomicFile::sweepTemporaries(dir.path()), 3);
    for (const char* name : swept) EXPECT_FALSE(tavrik::test::pathExists(dir / name)) << name;
    for (const char* name : kept) EXPECT_EQ(tavrik::test::readFile(dir / name), "keep") << name;
    EXPECT_TRUE(tavrik::test::pathExists(dir / ".folder.AbCdEf0123.tmp"));
    EXPECT_TRUE(tavrik::test::pathExists(dir / ".link.AbCdEf0123.tmp"));
    EXPECT_EQ(tavrik::test::readFile(target), "keep");
    EXPECT_EQ(AtomicFile::sweepTemporaries(dir / "missing"), 0);
}
