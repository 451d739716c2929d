/*
 * Compares a folder's identity with what lstat reports, and checks the space read for a volume;
 * both reads yield nothing for a path that is missing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Scanning/ScanFolderIdentity.h"
#include "Scanning/VolumeSpace.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

TEST(ScanFolderIdentity, OnlyFoldersHaveOne) {
    TempDir dir;
    const std::string folder = dir.mkdirs("folder");
    dir.writeFile("file", 10);
    dir.symlink(folder, "link");
    EXPECT_FALSE(ScanFolderIdentity::read(dir / "file"));
    EXPECT_FALSE(ScanFolderIdentity::read(dir / "missing"));
    // The link points at a real folder and still has no identity: the path itself is judged, not
    // its target.
    EXPECT_FALSE(ScanFolderIdentity::read(dir / "link"));

    auto identity = ScanFolderIdentity::read(folder);
    ASSERT_TRUE(identity);
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(identity->device, static_cast<uint64_t>(st.st_dev));
    EXPECT_EQ(identity->inode, static_cast<uint64_t>(st.st_ino));
    // The modification time is compared by its nanosecond part, the change time by its whole
    // seconds.
    EXPECT_EQ(identity->modifiedNanoseconds, st.st_mtim.tv_nsec);
    EXPECT_EQ(identity->changedSeconds, st.st_ctim.tv_sec);
    EXPECT_TRUE(identity->sameAs(*ScanFolderIdentity::read(folder)));
}

TEST(VolumeSpace, ReadsTheVolumeOfAnExistingPath) {
    TempDir dir;
    auto space = VolumeSpace::read(dir.path());
    ASSERT_TRUE(space);
    EXPECT_GT(space->total, 0);
    EXPECT_GE(space->total, space->free);
    EXPECT_FALSE(VolumeSpace::read(dir / "missing/path"));
}
