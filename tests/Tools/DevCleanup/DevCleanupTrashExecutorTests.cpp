// The verified move with the real Trash. GLib reads $HOME and $XDG_DATA_HOME once per process,
// so both point at this process's temporary folder before the first GIO call.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "DevCleanupTestSupport.h"
#include "Platform/GioTrash.h"
#include "Platform/CheckedMove.h"
#include "Support/ScriptedTrash.h"
#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"

namespace {

using tavrik::test::ScriptedTrash;

using devcleanup::test::makeProject;
using devcleanup::test::scanned;
using tavrik::test::pathExists;
using tavrik::test::TempDir;
namespace Executor = DevCleanupTrashExecutor;

struct Told {
    std::vector<std::vector<std::string>> calls;
};

DevCleanupServices trashServices(Told& told, std::shared_ptr<Trash> trash = std::make_shared<GioTrash>()) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    DevCleanupServices services = devcleanup::test::servicesFor(base / "home");
    services.trash = std::move(trash);
    services.pathsChanged = [&told](const std::vector<std::string>& paths) { told.calls.push_back(paths); };
    return services;
}

// A scanned project in its own search folder below the isolated home.
struct Project {
    std::string scope;
    std::string folder;
    DevCleanupItem item;
};

Project scannedProject(const std::string& name) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    Project project;
    project.scope = base.mkdirs("home/" + name);
    project.folder = makeProject(base, "home/" + name + "/web", "node_modules", "package.json", 8192);
    base.writeFile("home/" + name + "/web/node_modules/a/b/c/deep.js", 100);
    base.mkdirs("home/" + name + "/web/src");  // the target of a swapped-in link
    Told ignored;
    const DevCleanupResult result = scanned(project.scope, trashServices(ignored));
    EXPECT_EQ(result.items.size(), 1u) << name;
    if (!result.items.empty()) project.item = result.items[0];
    return project;
}

TEST(DevCleanupTrashExecutor, VerifiedFolderMovesIntoTheTrash) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const Project project = scannedProject("moved");
    Told told;
    std::vector<std::tuple<int64_t, int64_t, DevCleanupMovePhase>> reports;
    const DevCleanupReport report = Executor::run(
        {project.item}, project.scope,
        [&](int64_t done, int64_t requested, const DevCleanupMovePhase& phase) { reports.emplace_back(done, requested, phase); },
        trashServices(told));
    ASSERT_EQ(report.moves.size(), 1u);
    EXPECT_EQ(report.moves[0], (DevCleanupMove{project.folder, true, "Moved to Trash"}));
    EXPECT_FALSE(report.id.isNull());
    EXPECT_FALSE(pathExists(project.folder));
    EXPECT_TRUE(pathExists(project.scope + "/web/package.json"));
    EXPECT_TRUE(pathExists(base / "data/Trash/files/node_modules/a/b/c/deep.js"));
    EXPECT_EQ(told.calls, std::vector<std::vector<std::string>>{{project.folder}});

    using Step = DevCleanupMovePhase::Step;
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_tuple(int64_t{0}, int64_t{1}, DevCleanupMovePhase{Step::checking, project.folder, 0}));
    EXPECT_EQ(reports[reports.size() - 2], std::make_tuple(int64_t{0}, int64_t{1}, DevCleanupMovePhase{Step::moving, project.folder, 0}));
    EXPECT_EQ(reports.back(), std::make_tuple(int64_t{1}, int64_t{1}, DevCleanupMovePhase{Step::finished, "", 0}));
}

void touch(const std::string& path) {
    const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

TEST(DevCleanupTrashExecutor, ChangesAfterTheScanRefuseTheFolderAndLeaveItInPlace) {
    struct Case {
        const char* name;
        std::function<void(Project&)> beforeRun;           // between the scan and the move
        std::function<void(const Project&)> duringContents;  // while the contents are checked
        std::function<std::shared_ptr<Trash>(const Project&)> trash;  // GIO's when not given
        std::string detail;
        std::string remains;  // what must still exist afterwards (relative to the scope)
    };
    const std::vector<Case> cases = {
        {"deep file touched", [](Project& p) { touch(p.folder + "/a/b/c/deep.js"); }, {}, {}, Executor::kContentsChanged,
         "web/node_modules/a/b/c/deep.js"},
        {"deep file added", [](Project& p) { ::close(::creat((p.folder + "/a/b/new").c_str(), 0644)); },
         {}, {}, Executor::kContentsChanged, "web/node_modules/a/b/new"},
        {"folder touched", [](Project& p) { touch(p.folder); }, {}, {}, Executor::kChanged, "web/node_modules/sub/file"},
        {"manifest gone", [](Project& p) { ::unlink((p.scope + "/web/package.json").c_str()); }, {}, {}, Executor::kChanged,
         "web/node_modules/sub/file"},
        {"parent swapped for a link",
         [](Project& p) {
             ::rename((p.scope + "/web").c_str(), (p.scope + "/web-real").c_str());
             ::symlink((p.scope + "/web-real").c_str(), (p.scope + "/web").c_str());
         },
         {}, {}, Executor::kPointsElsewhere, "web-real/node_modules/sub/file"},
        {"folder swapped for a link to itself",
         [](Project& p) {
             ::rename(p.folder.c_str(), (p.scope + "/web/modules-real").c_str());
             ::symlink((p.scope + "/web/modules-real").c_str(), p.folder.c_str());
         },
         {}, {}, Executor::kPointsElsewhere, "web/modules-real/sub/file"},
        {"not measured completely", [](Project& p) { p.item.unreadableItems = 1; }, {}, {},
         Executor::kNotMeasuredCompletely, "web/node_modules/sub/file"},
        {"folder changed during the contents check", {}, [](const Project& p) { touch(p.folder); }, {},
         Executor::kChangedDuringVerification, "web/node_modules/sub/file"},
        {"manifest gone during the contents check", {},
         [](const Project& p) { ::unlink((p.scope + "/web/package.json").c_str()); }, {},
         Executor::kChangedDuringVerification, "web/node_modules/sub/file"},
        {"folder swapped for a link during the Trash call", {}, {},
         [](const Project& p) { return ScriptedTrash::overGio(ScriptedTrash::swapForLinkTo(p.scope + "/web/src")); },
         Executor::kChangedDuringVerification, "web/node_modules-kept/sub/file"},
        {"Trash refuses", {}, {}, [](const Project&) {
             auto trash = ScriptedTrash::overGio();
             trash->refusal = "No trash here.";
             return trash;
         },
         "No trash here.", "web/node_modules/sub/file"},
    };
    int index = 0;
    for (const Case& c : cases) {
        Project project = scannedProject("refused-" + std::to_string(index++));
        if (c.beforeRun) c.beforeRun(project);
        const std::shared_ptr<Trash> trash = c.trash ? c.trash(project) : std::make_shared<GioTrash>();
        Told told;
        bool changed = false;
        const DevCleanupReport report = Executor::run(
            {project.item}, project.scope,
            [&](int64_t, int64_t, const DevCleanupMovePhase& phase) {
                if (phase.step == DevCleanupMovePhase::Step::checking && phase.entries > 0 && c.duringContents && !changed) {
                    changed = true;
                    c.duringContents(project);
                }
            },
            trashServices(told, trash));
        ASSERT_EQ(report.moves.size(), 1u) << c.name;
        EXPECT_EQ(report.moves[0], (DevCleanupMove{project.folder, false, c.detail})) << c.name;
        EXPECT_TRUE(pathExists(project.scope + "/" + c.remains)) << c.name;
        EXPECT_EQ(told.calls, std::vector<std::vector<std::string>>{{project.item.path}}) << c.name;
    }
}

TEST(DevCleanupTrashExecutor, OnlyFoldersStrictlyInsideTheSearchFolderPass) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string home = base / "home";
    const std::string scope = base.mkdirs("home/S");
    struct Case {
        std::string scope;
        std::string path;
        std::string detail;
    };
    // An incomplete item stops at the completeness check once it is inside.
    const std::vector<Case> cases = {
        {scope, scope, Executor::kOutsideScope},
        {scope, scope + "/", Executor::kOutsideScope},
        {scope, base / "home/S-other/node_modules", Executor::kOutsideScope},
        {scope, base / "home/elsewhere/node_modules", Executor::kOutsideScope},
        {scope, scope + "/../S-other/node_modules", Executor::kOutsideScope},
        {base / "home/..", home, Executor::kOutsideScope},
        {"/", "/", Executor::kOutsideScope},
        {"/", home, Executor::kOutsideScope},
        {scope, scope + "/a/node_modules", Executor::kNotMeasuredCompletely},
        {scope + "/", scope + "//a/./node_modules", Executor::kNotMeasuredCompletely},
        {"/", base / "home/S/a/node_modules", Executor::kNotMeasuredCompletely},
    };
    for (const Case& c : cases) {
        DevCleanupItem item;
        item.path = c.path;
        item.unreadableItems = 1;
        Told told;
        const DevCleanupReport report = Executor::run({item}, c.scope, {}, trashServices(told));
        ASSERT_EQ(report.moves.size(), 1u);
        EXPECT_EQ(report.moves[0].detail, c.detail) << c.scope << " " << c.path;
        EXPECT_FALSE(report.moves[0].moved);
        EXPECT_EQ(told.calls, std::vector<std::vector<std::string>>{{c.path}});  // as given
    }
}

TEST(DevCleanupTrashExecutor, EveryRequestedPathIsToldOnceAndAnEmptyRequestTellsNothing) {
    Project touched = scannedProject("told");
    touch(touched.folder);
    DevCleanupItem outside = touched.item;
    outside.path = "/elsewhere/node_modules";
    Told told;
    const DevCleanupReport report = Executor::run({outside, touched.item, outside}, touched.scope, {}, trashServices(told));
    ASSERT_EQ(report.moves.size(), 3u);
    EXPECT_EQ(report.moves[0].path, "/elsewhere/node_modules");
    EXPECT_EQ(report.moves[1].detail, Executor::kChanged);
    EXPECT_EQ(report.movedCount(), 0);
    EXPECT_EQ(told.calls, (std::vector<std::vector<std::string>>{
                              {"/elsewhere/node_modules", touched.item.path, "/elsewhere/node_modules"}}));

    Told none;
    int reports = 0;
    const DevCleanupReport empty =
        Executor::run({}, touched.scope, [&](int64_t, int64_t, const DevCleanupMovePhase&) { ++reports; }, trashServices(none));
    EXPECT_TRUE(empty.moves.empty());
    EXPECT_TRUE(none.calls.empty());
    EXPECT_EQ(reports, 0);
}

}  // namespace

namespace {

DevCleanupReport moved(const Project& project, std::shared_ptr<Trash> trash = std::make_shared<GioTrash>()) {
    Told told;
    return Executor::run({project.item}, project.scope, {}, trashServices(told, std::move(trash)));
}

// A folder on a disk without a Trash is found and listed, but it is not movable: it cannot be
// selected, and a move of it leaves it in place with the plain reason.
TEST(DevCleanupTrashExecutor, AFolderOnADiskWithoutATrashIsListedButNotMovable) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const std::string scope = base.mkdirs("home/ram");
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfs(scope)) return 10;
        const Project project = scannedProject("ram");
        if (!project.item.noTrash || project.item.isMovable()) return 11;
        const DevCleanupReport report = moved(project);
        if (report.moves.size() != 1 || report.moves[0].moved || report.moves[0].detail != Trash::kNoTrashReason)
            return 12;
        return pathExists(project.folder) ? 0 : 13;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

// A full home disk sends the folder back (its info file stayed empty); so does a disk mounted
// inside the folder as the Trash takes it.
TEST(DevCleanupTrashExecutor, AFullHomeDiskOrAMountInsideLeavesTheFolderWhereItWas) {
    const TempDir& base = tavrik::test::isolatedTrashHome();
    const int status = tavrik::test::runWithPrivateMounts([&] {
        if (!tavrik::test::mountTmpfsHome()) return 10;
        const Project mounting = scannedProject("mounting");
        const DevCleanupReport mountReport = moved(mounting, ScriptedTrash::overGio(ScriptedTrash::mountInside("a")));
        if (mountReport.moves.size() != 1 || mountReport.moves[0].moved) return 11;
        if (mountReport.moves[0].detail != kMountInsideReason || !pathExists(mounting.folder + "/a")) return 12;
        const Project full = scannedProject("full");
        if (!tavrik::test::fillFileSystem(base.path())) return 13;
        const DevCleanupReport fullReport = moved(full);
        if (fullReport.moves.size() != 1 || fullReport.moves[0].moved) return 14;
        if (fullReport.moves[0].detail != GioTrash::kUnrecordedMove) return 15;
        return pathExists(full.folder + "/a/b/c/deep.js") ? 0 : 16;
    });
    if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(status, 0);
}

}  // namespace
