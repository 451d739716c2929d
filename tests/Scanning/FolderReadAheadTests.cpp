#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Scanning/FolderReadAhead.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

uint64_t deviceOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return static_cast<uint64_t>(info.st_dev);
}

}  // namespace

TEST(FolderReadAhead, ReadsEveryFolderBelowItsRootsOnceAndFollowsNoLink) {
    TempDir dir;
    dir.writeFile("a/b/c/file", 10);
    dir.writeFile("a/d/file", 10);
    dir.writeFile("e/file", 10);
    dir.mkdirs("outside/never");
    dir.symlink(dir.path(), "a/loop");
    dir.symlink(dir / "outside", "e/elsewhere");

    // A root named twice, and one inside another, is read once.
    FolderReadAhead readAhead({dir / "a", dir / "e", dir / "a", dir / "a/b"},
                              std::vector<uint64_t>{deviceOf(dir.path())}, 3);
    EXPECT_FALSE(readAhead.isStarted());
    readAhead.start();
    readAhead.waitUntilDone();
    EXPECT_EQ(readAhead.foldersRead(), 5u);  // a, a/b, a/b/c, a/d, e
}

TEST(FolderReadAhead, ReadsNothingOnADeviceTheScanDoesNotMeasure) {
    TempDir dir;
    dir.writeFile("a/b/file", 10);
    FolderReadAhead readAhead({dir / "a"}, std::vector<uint64_t>{deviceOf(dir.path()) + 1});
    readAhead.start();
    readAhead.waitUntilDone();
    EXPECT_EQ(readAhead.foldersRead(), 0u);
}

TEST(FolderReadAhead, WalksThatReadNothingFromTheDiskNeverStartIt) {
    FolderReadAhead readAhead({"/"}, std::nullopt);
    FolderReadAhead::Probe probe;
    for (int folder = 0; folder < 10'000; ++folder)
        readAhead.noteFolder(probe);
    EXPECT_FALSE(readAhead.isStarted());
    EXPECT_EQ(readAhead.foldersRead(), 0u);
}
