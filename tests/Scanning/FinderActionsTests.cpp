#include <gtest/gtest.h>

#include "Platform/FileManagerHandOff.h"
#include "Scanning/FinderActions.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

namespace {

// dir/file, dir/sub/, a folder whose name is not UTF-8 holding a file, and a dangling link.
class FinderActionsTest : public ::testing::Test {
protected:
    FinderActionsTest() {
        tmp.writeFile("dir/file", 10);
        tmp.mkdirs("dir/sub");
        tmp.writeFile("caf\xE9/notes\xFF.txt", 10);
        tmp.symlink(tmp / "nowhere", "dir/dangling");
    }

    TempDir tmp;
};

}  // namespace

TEST_F(FinderActionsTest, RevealSelectsAnExistingItem) {
    const std::pair<std::string, RecordingFileManager::ShownItem> cases[] = {
        {tmp / "dir/file", {tmp / "dir/file", tmp / "dir"}},
        {tmp / "dir/sub/", {tmp / "dir/sub", tmp / "dir"}},
        {tmp / "dir/sub/../file", {tmp / "dir/file", tmp / "dir"}},
        {tmp / "caf\xE9/notes\xFF.txt", {tmp / "caf\xE9/notes\xFF.txt", tmp / "caf\xE9"}},
        {"/", {"/", "/"}},
    };
    for (const auto& [path, expected] : cases) {
        RecordingFileManager recorder;
        FinderActions::reveal(path, recorder);
        EXPECT_EQ(recorder.shownItems, std::vector<RecordingFileManager::ShownItem>{expected}) << path;
        EXPECT_TRUE(recorder.openedFolders.empty()) << path;
    }
}

TEST_F(FinderActionsTest, RevealOfAMissingItemOpensTheNearestExistingFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "dir/deleted.txt", tmp / "dir"},
        {tmp / "dir/gone/and/deeper/file", tmp / "dir"},
        {tmp / "dir/dangling", tmp / "dir"},
        {tmp / "dir/file/child", tmp / "dir"},  // a file in the middle is not a folder to open
        {"/tavrik-missing-root/a/b", "/"},
    };
    for (const auto& [path, expected] : cases) {
        RecordingFileManager recorder;
        FinderActions::reveal(path, recorder);
        EXPECT_TRUE(recorder.shownItems.empty()) << path;
        EXPECT_EQ(recorder.openedFolders, std::vector<std::string>{expected}) << path;
    }
}

TEST_F(FinderActionsTest, OpenFolderOpensTheFolderAtOrAboveThePath) {
    const std::pair<std::string, std::string> cases[] = {
        {tmp / "dir/file", tmp / "dir"},
        {tmp / "dir/sub", tmp / "dir/sub"},
        {tmp / "dir", tmp / "dir"},
        {tmp / "caf\xE9/notes\xFF.txt", tmp / "caf\xE9"},
        {tmp / "dir/sub/gone/x", tmp / "dir/sub"},
        {"/tavrik-missing-root", "/"},
        {"/", "/"},
    };
    for (const auto& [path, expected] : cases) {
        RecordingFileManager recorder;
        FinderActions::openFolder(path, recorder);
        EXPECT_TRUE(recorder.shownItems.empty()) << path;
        EXPECT_EQ(recorder.openedFolders, std::vector<std::string>{expected}) << path;
    }
}
