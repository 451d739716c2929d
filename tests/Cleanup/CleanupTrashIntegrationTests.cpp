// The executor with the real Trash. GLib reads $HOME and $XDG_DATA_HOME once per process, so
// both point at this process's temporary folder before the first GIO call.

#include <gtest/gtest.h>

#include "Cleanup/CleanupExecutor.h"
#include "CleanupTestSupport.h"
#include "Platform/GioTrash.h"
#include "Platform/CheckedMove.h"
#include "Support/ScriptedTrash.h"
#include "Support/StepWatches.h"
#include "Support/TempDir.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "Platform/Paths.h"

namespace {

using tavrik::test::makeRecommendation;
using tavrik::test::ScriptedTrash;
using tavrik::test::TempDir;

// The info files of a trash that record `path` as where their item came from.
int infoFilesNaming(const std::string& infoFolder, const std::string& path) {
    // The newlines on both sides make only a whole Path line match, so "/a/.next" does not count
    // an entry for "/a/.next-kept". The path is searched for as written, so it must hold no
    // character that the trash info format percent-encodes. The iterator throws when the info
    // folder does not exist.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(infoFolder)) {
        if (tavrik::test::readFile(entry.path()).find("\nPath=" + path + "\n") != std::string::npos) ++count;
    }
    return count;
}

// Runs one folder through the real Trash and follows it to its new place. The entry is expected
// under its plain name, ".next", so no earlier move into this trash may have left an entry of that
// name; GIO would then pick another one.
TEST(CleanupTrashIntegration, NextFolderOfAProjectMovesToTheTrash) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    base.writeFile("home/site/package.json", "{}");
    base.writeFile("home/site/.next/server/app.js", 2048);
    const std::string folder = base / "home/site/.next";

    CleanupServices services;
    services.home = base / "home";
    services.trash = std::make_shared<GioTrash>();
    std::vector<std::vector<std::string>> told;
    // The callback holds `told` by reference, so the list has to outlive the run.
    services.pathsChanged = [&](const std::vector<std::string>& paths) { told.push_back(paths); };

    CleanupReport report = CleanupExecutor::run({makeRecommendation("next", {folder})}, {}, services);

    // Stops the test here on an empty report, before the index below would read past the end.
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
    // A file two levels down shows that the folder went over with its contents, while the manifest
    // beside it stayed.
    EXPECT_TRUE(tavrik::test::pathExists(base / "data/Trash/files/.next/server/app.js"));
    const std::string info = tavrik::test::readFile(base / "data/Trash/info/.next.trashinfo");
    EXPECT_NE(info.find("[Trash Info]\nPath=" + folder + "\n"), std::string::npos) << info;
    // One call carrying one path: a second call would lengthen the outer list, and a call without
    // the folder would change the inner one.
    EXPECT_EQ(told, std::vector<std::vector<std::string>>{{folder}});
}

// Swapped for a link inside the Trash call: the link went to the Trash instead of the folder.
// Nothing counts as moved; the link goes back to its path, or, when the path is taken again by
// then, stays in the Trash and the reason says where.
TEST(CleanupTrashIntegration, WhatTookAFolderPlaceDuringTheMoveGoesBackOrIsNamed) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string victim = base.mkdirs("home/victim");
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "place taken again" : "place free");
        // Each round has a project of its own. The rounds share one Trash, and the info files are
        // counted by original path, so the first round cannot alter the second one's count.
        const std::string project = taken ? "home/taken" : "home/free";
        base.writeFile(project + "/package.json", "{}");
        base.writeFile(project + "/.next/server/app.js", 2048);
        const std::string folder = base / project + "/.next";

        CleanupServices services;
        services.home = base / "home";
        // The swap sets the real folder aside as ".next-kept" and puts a link to `victim` in its
        // place, so the move that follows takes the link.
        auto trash = ScriptedTrash::overGio(ScriptedTrash::swapForLinkTo(victim));
        // A new folder at the old path, made right after the move, blocks the link's way back.
        if (taken) trash->afterMove = [](const std::string& path) { ::mkdir(path.c_str(), 0755); };
        services.trash = trash;
        services.pathsChanged = [](const std::vector<std::string>&) {};

        CleanupReport report = CleanupExecutor::run({makeRecommendation("next", {folder})}, {}, services);

        const CleanupItemResult& result = report.results.at(0);
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.movedFolders, 0);
        EXPECT_EQ(result.detail, "No folders moved to Trash.");
        EXPECT_TRUE(report.movedPaths().empty());
        // The real folder keeps its file under the other name, and the link's target is still
        // there: neither was taken in place of the link.
        EXPECT_TRUE(tavrik::test::pathExists(folder + "-kept/server/app.js"));
        EXPECT_TRUE(tavrik::test::pathExists(victim));
        ASSERT_EQ(result.failedFolders.size(), 1u);
        const std::string& reason = result.failedFolders[0].reason;
        const std::string inTrash =
            "Changed during cleanup preparation. What took its place is in the Trash at ";
        if (!taken) {
            EXPECT_EQ(reason, "Changed during cleanup preparation");
            // Only a link at this path can resolve to `victim`, so this tells the returned link
            // from a folder made anew.
            EXPECT_EQ(Paths::resolvingSymlinks(folder), victim) << "the link is back at its path";
            // Putting the link back must also take away its info file, or the Trash would list an
            // item it no longer holds.
            EXPECT_EQ(infoFilesNaming(base / "data/Trash/info", folder), 0);
        } else {
            ASSERT_TRUE(reason.starts_with(inTrash) && reason.ends_with(".")) << reason;
            // Cuts the fixed opening and the closing full stop, which leaves the bare path of the
            // entry. The assertion above makes sure both are there, so the length cannot go below
            // zero.
            const std::string entry = reason.substr(inTrash.size(), reason.size() - inTrash.size() - 1);
            EXPECT_TRUE(entry.starts_with(base / "data/Trash/files/")) << entry;
            EXPECT_EQ(Paths::resolvingSymlinks(entry), victim) << "the link stays in the Trash";
            EXPECT_EQ(infoFilesNaming(base / "data/Trash/info", folder), 1);
        }
    }
}

}  // namespace

namespace {

// Cleans a single folder and returns the report. The recommendation is built here, so the folder's
// identity is read at this moment: the folder must already be in the state the cleanup should
// accept. It carries no marks from markItemsWithoutTrash, so the move itself is tried.
CleanupReport cleanedNext(const std::string& folder, std::shared_ptr<Trash> trash) {
    CleanupServices services;
    services.home = tavrik::test::isolatedTrashHome() / "home";
    services.trash = std::move(trash);
    services.pathsChanged = [](const std::vector<std::string>&) {};
    return CleanupExecutor::run({makeRecommendation("next", {folder})}, {}, services);
}

// A ".next" folder on a disk without a Trash is marked so when the recommendations are built,
// and a move that is tried anyway says why in plain words and leaves it.
TEST(CleanupTrashIntegration, AFolderOnADiskWithoutATrashIsMarkedAndStays) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string project = base.mkdirs("home/ram");
    // The steps inside report by number: each failing check returns its own code, which arrives as
    // `status`, and 0 means that all passed.
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // The mount comes before the files, since it would hide anything already written in the
        // project folder.
        if (!tavrik::test::mountTmpfs(project)) return 10;
        base.writeFile("home/ram/package.json", "{}");
        const std::string folder = base.writeFile("home/ram/.next/app.js", 100);
        const std::string next = Paths::deletingLastComponent(folder);
        const GioTrash trash;
        // The same folder under two ids: only the "next" item is to be marked, so the mark depends
        // on the item and not just on the disk.
        std::vector<Recommendation> items = {makeRecommendation("next", {next}), makeRecommendation("npm", {next})};
        CleanupExecutor::markItemsWithoutTrash(items, trash);
        if (!items[0].noTrash || items[1].noTrash) return 11;
        const CleanupReport report = cleanedNext(next, std::make_shared<GioTrash>());
        if (report.results.size() != 1 || report.results[0].failedFolders.size() != 1) return 12;
        if (report.results[0].failedFolders[0].reason != Trash::kNoTrashReason) return 13;
        // `folder` holds the path of app.js, not of its folder, so this checks that the contents
        // stayed.
        return tavrik::test::pathExists(folder) ? 0 : 14;
    });
    // The skip has to come before the check for 0, or a machine that does not allow private mounts
    // would fail the test.
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// One folder of a recommendation is a mount point (a bound ".next" beside two plain ones): it is
// marked with its reason when the recommendations are built, while the item stays offered for
// the others; the cleanup then leaves it without trying it, and the other two move.
TEST(CleanupTrashIntegration, AMountPointAmongAnItemsFoldersIsMarkedAndLeftWhileTheOthersMove) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    std::vector<std::string> folders;
    for (const std::string project : {"home/bound/a", "home/bound/b", "home/bound/c"}) {
        base.writeFile(project + "/package.json", "{}");
        folders.push_back(Paths::deletingLastComponent(base.writeFile(project + "/.next/app.js", 100)));
    }
    const std::string source = base.mkdirs("home/bound-source/.next");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // A bind mount from the same disk keeps its device number, so comparing devices would not
        // reveal it.
        if (::mount(source.c_str(), folders[1].c_str(), nullptr, MS_BIND, nullptr) != 0) return 10;
        // Built after the mount, so the identity recorded for the middle folder is that of the
        // folder mounted there.
        std::vector<Recommendation> items = {makeRecommendation("next", folders)};
        CleanupExecutor::markItemsWithoutTrash(items, GioTrash());
        if (items[0].noTrash) return 11;
        if (items[0].refusedFolders != std::map<std::string, TrashRefusal>{{folders[1], TrashRefusal::mountPoint()}})
            return 12;

        CleanupServices services;
        services.home = base / "home";
        services.trash = std::make_shared<GioTrash>();
        services.pathsChanged = [](const std::vector<std::string>&) {};
        std::vector<std::string> tried;
        // Notes each path that reaches this step of a checked move. The watch has to live through
        // the run, and `tried` has to outlive the watch, hence their order.
        const tavrik::test::CheckedMoveStepWatch watch([&tried](CheckedMoveStep step, const std::string& path) {
            if (step == CheckedMoveStep::standardized) tried.push_back(path);
        });
        // Passes the marked items themselves; a recommendation built anew would have lost the
        // refusal.
        const CleanupReport report = CleanupExecutor::run(items, {}, services);
        const CleanupItemResult& result = report.results.at(0);
        if (result.detail != "Moved 2 of 3 folder(s) to Trash.") return 13;
        if (result.failedFolders.size() != 1 || result.failedFolders[0].path != folders[1] ||
            result.failedFolders[0].reason != Trash::kMountPointReason)
            return 14;
        // The middle folder is missing from the list, so it was left because of its mark and not
        // after a failed attempt.
        if (tried != std::vector<std::string>{folders[0], folders[2]}) return 15;
        if (!tavrik::test::pathExists(folders[1]) || tavrik::test::pathExists(folders[0] + "/app.js") ||
            tavrik::test::pathExists(folders[2] + "/app.js"))
            return 16;
        return 0;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A full home disk and a disk mounted inside the folder during the move both leave the folder
// where it was, each with its reason.
TEST(CleanupTrashIntegration, AFullHomeDiskOrAMountInsideLeavesTheFolderWhereItWas) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        // Everything below is written after this mount, because files made earlier under the
        // mounted place would be hidden.
        if (!tavrik::test::mountTmpfsHome()) return 10;
        base.writeFile("home/mounting/package.json", "{}");
        base.writeFile("home/mounting/.next/cache/a.js", 100);
        base.writeFile("home/full/package.json", "{}");
        base.writeFile("home/full/.next/server/app.js", 100);
        // The mount case runs first, while the disk still has room, so that its failure can only
        // come from the disk mounted on "cache" during the move.
        const CleanupReport mounted =
            cleanedNext(base / "home/mounting/.next", ScriptedTrash::overGio(ScriptedTrash::mountInside("cache")));
        if (mounted.results.size() != 1 || mounted.results[0].movedFolders != 0) return 11;
        if (mounted.results[0].failedFolders.at(0).reason != kMountInsideReason) return 12;
        if (!tavrik::test::pathExists(base / "home/mounting/.next/cache")) return 13;
        // Fills the disk only after both projects are written. With no room left, the move cannot
        // be recorded in the Trash, and the folder has to stay.
        if (!tavrik::test::fillFileSystem(base.path())) return 14;
        const CleanupReport full = cleanedNext(base / "home/full/.next", std::make_shared<GioTrash>());
        if (full.results.size() != 1 || full.results[0].movedFolders != 0) return 15;
        if (full.results[0].failedFolders.at(0).reason != GioTrash::kUnrecordedMove) return 16;
        return tavrik::test::pathExists(base / "home/full/.next/server/app.js") ? 0 : 17;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
