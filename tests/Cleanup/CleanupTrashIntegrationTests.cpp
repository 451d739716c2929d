// The executor with the real Trash. GLib reads $HOME and $XDG_DATA_HOME once per process, so
// both point at this process's temporary folder before the first GIO call.

#include <gtest/gtest.h>

#include "Cleanup/CleanupExecutor.h"
#include "CleanupTestSupport.h"
#include "Platform/GioTrash.h"
#include "Support/SwapThenTrash.h"
#include "Support/TempDir.h"

#include <unistd.h>

namespace {

using tavrik::test::makeRecommendation;
using tavrik::test::SwapThenTrash;
using tavrik::test::TempDir;

TEST(CleanupTrashIntegration, NextFolderOfAProjectMovesToTheTrash) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    base.writeFile("home/site/package.json", "{}");
    base.writeFile("home/site/.next/server/app.js", 2048);
    const std::string folder = base / "home/site/.next";

    CleanupServices services = CleanupServices::system();
    services.home = base / "home";
    services.trash = std::make_shared<GioTrash>();
    std::vector<std::vector<std::string>> told;
    services.invalidateScanSession = [&](const std::vector<std::string>& paths) { told.push_back(paths); };

    CleanupReport report = CleanupExecutor::run({makeRecommendation("next", {folder})}, {}, services);

    ASSERT_EQ(report.results.size(), 1u);
    const CleanupItemResult& result = report.results[0];
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.detail,
              "Moved 1 of 1 folder(s) to Trash. Empty Trash when you're ready to reclaim their space.");
    EXPECT_EQ(result.movedFolders, 1);
    EXPECT_EQ(result.totalFolders, 1);
    EXPECT_EQ(report.movedPaths(), std::vector<std::string>{folder});
    EXPECT_EQ(report.succeededCount(), 1);

    EXPECT_FALSE(tavrik::test::pathExists(folder));
    EXPECT_TRUE(tavrik::test::pathExists(base / "home/site/package.json"));
    EXPECT_TRUE(tavrik::test::pathExists(base / "data/Trash/files/.next/server/app.js"));
    const std::string info = tavrik::test::readFile(base / "data/Trash/info/.next.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + folder + "\n"), std::string::npos) << info;
    EXPECT_EQ(told, std::vector<std::vector<std::string>>{{folder}});
}

TEST(CleanupTrashIntegration, FolderSwappedForALinkDuringTheMoveIsNotCountedAsMoved) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    base.writeFile("home/swapped/package.json", "{}");
    base.writeFile("home/swapped/.next/server/app.js", 2048);
    const std::string folder = base / "home/swapped/.next";
    const std::string victim = base.mkdirs("home/victim");

    CleanupServices services = CleanupServices::system();
    services.home = base / "home";
    services.trash = std::make_shared<SwapThenTrash>(victim);
    services.invalidateScanSession = [](const std::vector<std::string>&) {};

    CleanupReport report = CleanupExecutor::run({makeRecommendation("next", {folder})}, {}, services);

    const CleanupItemResult& result = report.results.at(0);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.movedFolders, 0);
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].reason, "Changed during cleanup preparation");
    EXPECT_TRUE(tavrik::test::pathExists(folder + "-kept/server/app.js"));
    EXPECT_TRUE(tavrik::test::pathExists(victim));
}

}  // namespace
