#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include "Platform/AtomicFile.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {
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
    mode_t old = ::umask(0);
    ASSERT_TRUE(AtomicFile::write(target, "first", 0600));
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
    EXPECT_EQ(entryCount(dir.path()), 2);
}
