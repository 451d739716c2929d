// File identities: read with lstat (a link is itself), the same file across changes, and the
// same state only while nothing changed.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "Platform/FileIdentity.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

TEST(FileIdentity, ReadsThePathItselfWithLstat) {
    TempDir dir;
    const std::string file = dir.writeFile("file", 10);
    const std::string link = dir.symlink(file, "link");
    struct stat own {};
    ASSERT_EQ(::lstat(link.c_str(), &own), 0);

    const std::optional<FileIdentity> identity = FileIdentity::read(link);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->key(), FileKey::of(own));
    EXPECT_EQ(identity->changedNanoseconds, own.st_ctim.tv_nsec);
    EXPECT_FALSE(identity->sameFile(*FileIdentity::read(file))) << "a link is not its target";
    EXPECT_FALSE(FileIdentity::read(dir / "missing"));
    EXPECT_FALSE(FileIdentity::read(dir.symlink("gone", "dangling") + "/inside"));
}

TEST(FileIdentity, AChangedFileIsTheSameFileButNotTheSameState) {
    TempDir dir;
    const std::string file = dir.writeFile("file", 10);
    const FileIdentity before = *FileIdentity::read(file);
    EXPECT_TRUE(before.sameAs(*FileIdentity::read(file)));

    const timespec past[2] = {{1'000'000, 5}, {1'000'000, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    const FileIdentity touched = *FileIdentity::read(file);
    EXPECT_TRUE(touched.sameFile(before));
    EXPECT_FALSE(touched.sameAs(before));

    // Another file at the same path is another file.
    ASSERT_EQ(std::rename(file.c_str(), (file + ".old").c_str()), 0);
    dir.writeFile("file", 10);
    EXPECT_FALSE(FileIdentity::read(file)->sameFile(before));
}

}  // namespace
