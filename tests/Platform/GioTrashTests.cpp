// GLib reads $HOME and $XDG_DATA_HOME once per process, so these tests point both at one
// temporary folder before the first GIO call and keep it for the whole process.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Platform/GioTrash.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::TempDir;

TEST(GioTrash, MovesAFolderIntoTheHomeTrashWithItsInfoFile) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    TempDir work;
    std::string folder = work.mkdirs("project/.next");
    work.writeFile("project/.next/cache/page.js", 100);

    GioTrash trash;
    EXPECT_EQ(trash.moveToTrash(folder), std::nullopt);

    EXPECT_FALSE(tavrik::test::pathExists(folder));
    EXPECT_TRUE(tavrik::test::pathExists(base / "data/Trash/files/.next/cache/page.js"));
    const std::string info = tavrik::test::readFile(base / "data/Trash/info/.next.trashinfo");
    EXPECT_NE(info.find("Path=" + folder + "\n"), std::string::npos) << info;
}

TEST(GioTrash, HoldsWhatLiesDirectlyInATrashFilesFolder) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    GioTrash trash;
    const std::string uid = std::to_string(::getuid());
    const std::pair<std::string, bool> cases[] = {
        {base / "data/Trash/files/.next", true},
        {base / "data/Trash/files/.next.2/", true},
        {base / "data/Trash/files/.next/cache", false},
        {base / "data/Trash/info/.next.trashinfo", false},
        {base / "data/Trash/files", false},
        {base / "elsewhere/Trash/files/.next", false},
        // A volume's own trash counts only at the top of the volume; "/" always is one.
        {"/.Trash-" + uid + "/files/.build", true},
        {"/.Trash/" + uid + "/files/.build", true},
        {"/.Trash-" + uid + "0/files/.build", false},
        {"/.Trash/" + uid + "/info/.build", false},
        {base / "volume/.Trash-" + uid + "/files/.build", false},
    };
    for (const auto& [path, held] : cases) {
        EXPECT_EQ(trash.holds(path), held) << path;
    }
}

TEST(GioTrash, MissingItemFailsWithTheLibraryMessage) {
    tavrik::test::isolatedTrashHome();
    TempDir work;
    std::optional<std::string> error = GioTrash().moveToTrash(work / "gone");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("No such file or directory"), std::string::npos) << *error;
}

TEST(GioTrash, FolderNoTrashCanTakeStaysWhereItIs) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    // /dev/shm is a separate system mount: GIO offers no trash there, and must not copy the
    // folder into the home trash and delete it instead.
    struct stat shm;
    struct stat here;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(base.path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no separate writable /dev/shm";
    }
    char pattern[] = "/dev/shm/tavrik-trash-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string folder = std::string(pattern) + "/stays";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);

    std::optional<std::string> error = GioTrash().moveToTrash(folder);
    EXPECT_TRUE(error);
    EXPECT_TRUE(tavrik::test::pathExists(folder));
    EXPECT_FALSE(tavrik::test::pathExists(base / "data/Trash/files/stays"));
    ::rmdir(folder.c_str());
    ::rmdir(pattern);
}

}  // namespace
