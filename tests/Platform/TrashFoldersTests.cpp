/*
 * Checks how TrashFolders separates real trash folders from folders that only resemble them. A
 * temporary tree supplies the user's trash and three lookalikes, while "/" stands for the top of a
 * volume. The first checks pass an open parent folder, its path and an entry name; the later ones
 * pass only a full path.
 */
#include "Platform/TrashFolders.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/TempDir.h"

using tavrik::test::TempDir;

TEST(TrashFolders, TellsTrashFoldersApartFromLookalikes) {
    TempDir dir;
    const std::string userTrash = dir.mkdirs("data/Trash");
    dir.mkdirs("data/Trash2");
    dir.mkdirs("project/Trash");
    dir.mkdirs("project/.Trash-1000");

    int data = ::open((dir / "data").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int project = ::open((dir / "project").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(data, 0);
    ASSERT_GE(project, 0);
    ASSERT_GE(root, 0);

    EXPECT_TRUE(TrashFolders::isTrashFolder(data, dir / "data", "Trash", userTrash));
    // Sharing the leading letters of the user's trash is not enough; the whole name has to match.
    EXPECT_FALSE(TrashFolders::isTrashFolder(data, dir / "data", "Trash2", userTrash));
    EXPECT_FALSE(TrashFolders::isTrashFolder(project, dir / "project", "Trash", userTrash));
    // Volume-top names count only at the top of a volume; "/" always is one.
    EXPECT_FALSE(TrashFolders::isTrashFolder(project, dir / "project", ".Trash-1000", userTrash));
    EXPECT_TRUE(TrashFolders::isTrashFolder(root, "/", ".Trash-1000", userTrash));
    EXPECT_TRUE(TrashFolders::isTrashFolder(root, "/", ".Trash", userTrash));
    // The part after the dash must be present and numeric, so ".Trash-" and ".Trash-10x" both
    // fail.
    EXPECT_FALSE(TrashFolders::isTrashFolder(root, "/", ".Trash-", userTrash));
    EXPECT_FALSE(TrashFolders::isTrashFolder(root, "/", ".Trash-10x", userTrash));
    ::close(data);
    ::close(project);
    ::close(root);

    EXPECT_TRUE(TrashFolders::isInTrash(userTrash, userTrash));
    EXPECT_TRUE(TrashFolders::isInTrash(userTrash + "/files/copy.txt", userTrash));
    // The text of this path starts with userTrash, so a plain prefix comparison would wrongly
    // accept it; the match must end at a path separator.
    EXPECT_FALSE(TrashFolders::isInTrash(dir / "data/Trash2/copy.txt", userTrash));
    EXPECT_FALSE(TrashFolders::isInTrash(dir / "project/.Trash-1000/copy.txt", userTrash));
    EXPECT_TRUE(TrashFolders::isInTrash("/.Trash-1000/files/copy.txt", userTrash));
}
