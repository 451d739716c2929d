#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/CleanupExecutorSteps.h"
#include "CleanupTestSupport.h"
#include "Platform/Paths.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::makeRecommendation;
using tavrik::test::RecordedServices;
using tavrik::test::TempDir;

const char* const kAllMoved = " Empty Trash when you're ready to reclaim their space.";

// A Next.js project with its manifest and a ".next" folder; returns the ".next" path.
std::string makeNextProject(const TempDir& dir, const std::string& project) {
    dir.writeFile(project + "/package.json", "{}");
    dir.writeFile(project + "/.next/cache/page.js", 64);
    return dir / (project + "/.next");
}

CleanupReport runAll(const std::vector<Recommendation>& items, const CleanupServices& services) {
    return CleanupExecutor::run(items, {}, services);
}

TEST(CleanupExecutorTrash, MovesEveryUnchangedFolderAndTellsTheSessionCache) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    std::vector<std::string> paths = {makeNextProject(dir, "a"), makeNextProject(dir, "b")};

    CleanupReport report = runAll({makeRecommendation("next", paths)}, recorded.services);

    ASSERT_EQ(report.results.size(), 1u);
    const CleanupItemResult& result = report.results[0];
    EXPECT_EQ(result.id, "next");
    EXPECT_EQ(result.title, "Title of next");
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.detail, std::string("Moved 2 of 2 folder(s) to Trash.") + kAllMoved);
    EXPECT_EQ(result.movedFolders, 2);
    EXPECT_EQ(result.totalFolders, 2);
    EXPECT_TRUE(result.failedFolders.empty());
    EXPECT_EQ(result.movedPaths, paths);
    EXPECT_EQ(recorded.trash->moved(), paths);
    EXPECT_EQ(*recorded.invalidated, std::vector<std::vector<std::string>>{paths});
    EXPECT_EQ(report.succeededCount(), 1);
    EXPECT_EQ(report.completedToolCount(), 0);
    EXPECT_EQ(report.movedPaths(), paths);
}

// Each row damages one project after its recommendation was built.
struct RefusalCase {
    const char* name;
    const char* reason;
    // Returns the path offered to the executor; the recommendation is built before `change`.
    std::string (*prepare)(const TempDir&);
    void (*change)(const TempDir&);
};

const RefusalCase kRefusals[] = {
    {"wrong name", "Unexpected folder",
     [](const TempDir& d) {
         d.writeFile("p/package.json", "{}");
         return d.mkdirs("p/build");
     },
     [](const TempDir&) {}},
    {"symbolic link in a parent", "Unexpected folder",
     [](const TempDir& d) {
         makeNextProject(d, "real/p");
         d.symlink(d / "real", "linked");
         return d / "linked/p/.next";
     },
     [](const TempDir&) {}},
    {"folder replaced by a link", "Unexpected folder",
     [](const TempDir& d) { return makeNextProject(d, "p"); },
     [](const TempDir& d) {
         ::rename((d / "p/.next").c_str(), (d / "p/next-real").c_str());
         d.symlink("next-real", "p/.next");
     }},
    {"manifest deleted", "Project manifest is missing",
     [](const TempDir& d) { return makeNextProject(d, "p"); },
     [](const TempDir& d) { ::unlink((d / "p/package.json").c_str()); }},
    {"recreated after the scan", "Changed since the scan",
     [](const TempDir& d) { return makeNextProject(d, "p"); },
     [](const TempDir& d) {
         ::rename((d / "p/.next").c_str(), (d / "old-next").c_str());
         d.mkdirs("p/.next");
     }},
    {"contents changed", "Changed since the scan", [](const TempDir& d) { return makeNextProject(d, "p"); },
     [](const TempDir& d) { d.writeFile("p/.next/new-file", 1); }},
    {"deleted", "Changed since the scan", [](const TempDir& d) { return makeNextProject(d, "p"); },
     [](const TempDir& d) {
         ::unlink((d / "p/.next/cache/page.js").c_str());
         ::rmdir((d / "p/.next/cache").c_str());
         ::rmdir((d / "p/.next").c_str());
     }},
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class CleanupExecutorRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CleanupExecutorRefusal, RecordsTheReasonMovesNothingAndStillTellsTheSessionCache) {
    const RefusalCase& row = GetParam();
    TempDir dir;
    RecordedServices recorded(dir / "home");
    const std::string path = row.prepare(dir);
    Recommendation next = makeRecommendation("next", {path});
    row.change(dir);

    CleanupReport report = runAll({next}, recorded.services);

    ASSERT_EQ(report.results.size(), 1u);
    const CleanupItemResult& result = report.results[0];
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.detail, "No folders moved to Trash.");
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].path, path);
    EXPECT_EQ(result.failedFolders[0].reason, row.reason);
    EXPECT_EQ(result.totalFolders, 1);
    EXPECT_TRUE(recorded.trash->moved().empty());
    EXPECT_EQ(*recorded.invalidated, std::vector<std::vector<std::string>>{{path}});
    EXPECT_EQ(report.succeededCount(), 0);
    EXPECT_EQ(report.partialCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Checks, CleanupExecutorRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(CleanupExecutorTrash, FolderWithoutStoredIdentityIsRefused) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    Recommendation next = makeRecommendation("next", {makeNextProject(dir, "p")});
    next.folderIdentities.clear();
    CleanupItemResult result = runAll({next}, recorded.services).results.at(0);
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].reason, "Changed since the scan");
}

TEST(CleanupExecutorTrash, OneChangedProjectOfThreeIsAPartialResult) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    std::vector<std::string> paths = {makeNextProject(dir, "a"), makeNextProject(dir, "b"),
                                      makeNextProject(dir, "c")};
    Recommendation next = makeRecommendation("next", paths);
    dir.writeFile("b/.next/rebuilt", 1);

    CleanupReport report = runAll({next}, recorded.services);

    const CleanupItemResult& result = report.results.at(0);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.detail, "Moved 2 of 3 folder(s) to Trash.");
    EXPECT_EQ(result.movedFolders, 2);
    EXPECT_EQ(result.totalFolders, 3);
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].path, paths[1]);
    EXPECT_EQ(result.failedFolders[0].reason, "Changed since the scan");
    EXPECT_EQ(result.movedPaths, (std::vector<std::string>{paths[0], paths[2]}));
    EXPECT_EQ(report.partialCount(), 1);
    EXPECT_EQ(report.succeededCount(), 0);
    EXPECT_EQ(*recorded.invalidated, std::vector<std::vector<std::string>>{paths});
}

TEST(CleanupExecutorTrash, TrashRefusalIsRecordedWithItsMessage) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    recorded.trash->refusal = "Trashing on system internal mounts is not supported";
    const std::string path = makeNextProject(dir, "p");
    CleanupItemResult result = runAll({makeRecommendation("next", {path})}, recorded.services).results.at(0);
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].reason, "Trashing on system internal mounts is not supported");
    EXPECT_EQ(result.detail, "No folders moved to Trash.");
}

// Something mounted inside a generated folder is not the folder's to give away: moved with it,
// it would leave with the Trash when that is emptied.
TEST(CleanupExecutorTrash, FolderWithAVolumeMountedInsideIsNotMoved) {
    struct Mount {
        const char* name;
        const char* source;  // null: a new tmpfs
    };
    const Mount mounts[] = {{"tmpfs", nullptr}, {"bind mount", "outside"}};
    for (const Mount& m : mounts) {
        SCOPED_TRACE(m.name);
        TempDir dir;
        RecordedServices recorded(dir / "home");
        const std::string path = makeNextProject(dir, "my project");
        const std::string outside = dir.mkdirs("outside");
        dir.writeFile("outside/precious", 8);
        Recommendation next = makeRecommendation("next", {path});

        const int status = tavrik::test::runWithPrivateMounts([&] {
            const std::string target = path + "/cache";
            const int mounted = m.source ? ::mount(outside.c_str(), target.c_str(), nullptr, MS_BIND, nullptr)
                                         : ::mount("tavrik-test", target.c_str(), "tmpfs", 0, nullptr);
            if (mounted != 0) return 10;
            const CleanupItemResult result = runAll({next}, recorded.services).results.at(0);
            std::string text =
                std::to_string(result.movedFolders) + "|" + std::to_string(recorded.trash->moved().size());
            for (const CleanupFolderFailure& failure : result.failedFolders)
                text += "|" + failure.reason;
            dir.writeFile("outcome", text);
            return 0;
        });
        if (status == tavrik::test::kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace here";
        ASSERT_EQ(status, 0);
        EXPECT_EQ(tavrik::test::readFile(dir / "outcome"),
                  "0|0|Another volume is mounted inside this folder");
        EXPECT_TRUE(tavrik::test::pathExists(dir / "outside/precious"));
    }
}

TEST(CleanupExecutorTrash, FolderSwappedDuringTheMoveIsReportedNotCounted) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    const std::string path = makeNextProject(dir, "p");
    // The folder is swapped for a link to another one inside the Trash call itself.
    recorded.trash->beforeMove = tavrik::test::ScriptedTrash::swapForLinkTo(dir.mkdirs("victim"));

    CleanupReport report = runAll({makeRecommendation("next", {path})}, recorded.services);

    const CleanupItemResult& result = report.results.at(0);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.movedFolders, 0);
    EXPECT_TRUE(result.movedPaths.empty());
    EXPECT_EQ(result.detail, "No folders moved to Trash.");
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].reason, "Changed during cleanup preparation");
    EXPECT_TRUE(report.movedPaths().empty());
    EXPECT_EQ(*recorded.invalidated, std::vector<std::vector<std::string>>{{path}});
    EXPECT_EQ(Paths::resolvingSymlinks(path), dir / "victim") << "what went instead is back at the path";
}

TEST(CleanupExecutorTrash, HomeFolderIsNeverMoved) {
    TempDir dir;
    const std::string home = dir.mkdirs("ms-playwright");
    RecordedServices recorded(home);
    CleanupItemResult result =
        runAll({makeRecommendation("playwright", {home})}, recorded.services).results.at(0);
    ASSERT_EQ(result.failedFolders.size(), 1u);
    EXPECT_EQ(result.failedFolders[0].reason, "Unexpected folder");
    EXPECT_TRUE(recorded.trash->moved().empty());
}

TEST(CleanupExecutorTrash, ItemsThatFailAsAWholeTellNoOne) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const std::string other = dir.mkdirs("elsewhere/DerivedData");
    RecordedServices recorded(home);
    CleanupReport report = runAll({makeRecommendation("next", {}), makeRecommendation("xcode", {other}),
                                   makeRecommendation("modules", {dir.mkdirs("p/node_modules")})},
                                  recorded.services);
    ASSERT_EQ(report.results.size(), 3u);
    const std::tuple<const char*, const char*> expected[] = {
        {"next", "No scanned folders are available."},
        {"xcode", "This is not Xcode’s standard DerivedData folder. Review it in the file manager."},
        {"modules", "This recommendation cannot be cleaned in Tavrik."},
    };
    for (size_t i = 0; i < 3; ++i) {
        const CleanupItemResult& result = report.results[i];
        EXPECT_EQ(result.id, std::get<0>(expected[i]));
        EXPECT_FALSE(result.succeeded);
        EXPECT_EQ(result.detail, std::get<1>(expected[i]));
        EXPECT_EQ(result.totalFolders, 0);
        EXPECT_TRUE(result.failedFolders.empty());
    }
    EXPECT_TRUE(recorded.trash->moved().empty());
    EXPECT_TRUE(recorded.invalidated->empty());
}

TEST(CleanupExecutorTrash, StandardDerivedDataFolderMoves) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    const std::string derived = dir.mkdirs("home/Library/Developer/Xcode/DerivedData");
    RecordedServices recorded(home);
    CleanupItemResult result =
        runAll({makeRecommendation("xcode", {derived})}, recorded.services).results.at(0);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(recorded.trash->moved(), std::vector<std::string>{derived});
}

TEST(CleanupExecutorRun, ReviewItemsOnlyRunNothing) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    int progressCalls = 0;
    CleanupReport report = CleanupExecutor::run(
        {makeRecommendation("next", {makeNextProject(dir, "p")}, RecommendationKind::review),
         makeRecommendation("npm", {dir.mkdirs("home/.npm")}, RecommendationKind::review)},
        [&](const std::string&, int, int) { ++progressCalls; }, recorded.services);
    EXPECT_TRUE(report.results.empty());
    EXPECT_EQ(progressCalls, 0);
    EXPECT_TRUE(recorded.trash->moved().empty());
    EXPECT_TRUE(recorded.invalidated->empty());
}

TEST(CleanupExecutorRun, ReportsProgressBeforeAndAfterEachSafeItemInOrder) {
    TempDir dir;
    RecordedServices recorded(dir / "home");
    Recommendation first = makeRecommendation("next", {makeNextProject(dir, "p")});
    first.title = "First";
    Recommendation skipped = makeRecommendation("docker", {}, RecommendationKind::review);
    Recommendation second = makeRecommendation("modules", {});
    second.title = "Second";

    std::vector<std::tuple<std::string, int, int>> calls;
    CleanupReport report = CleanupExecutor::run(
        {first, skipped, second},
        [&](const std::string& title, int done, int total) { calls.emplace_back(title, done, total); },
        recorded.services);

    using Call = std::tuple<std::string, int, int>;
    EXPECT_EQ(calls,
              (std::vector<Call>{{"First", 0, 2}, {"First", 1, 2}, {"Second", 1, 2}, {"Second", 2, 2}}));
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].id, "next");
    EXPECT_EQ(report.results[1].id, "modules");
    EXPECT_NE(report.id, CleanupExecutor::run({}, {}, recorded.services).id);
}

TEST(CleanupExecutor, ActionDescriptions) {
    const std::pair<const char*, const char*> rows[] = {
        {"playwright", "Move generated folders to Trash"},
        {"next", "Move generated folders to Trash"},
        {"swiftpm", "Move generated folders to Trash"},
        {"xcode", "Move generated folders to Trash"},
        {"npm", "Run the tool's own cache cleanup"},
        {"uv", "Run the tool's own cache cleanup"},
        {"go", "Run the tool's own cache cleanup"},
        {"pnpm", "Run the tool's own cache cleanup"},
        {"next-unverified", "Review manually"},
        {"docker", "Review manually"},
    };
    for (const auto& [id, text] : rows) {
        EXPECT_EQ(CleanupExecutor::actionDescription(makeRecommendation(id, {})), text) << id;
    }
}

TEST(CleanupPathChecks, ScannedCacheCheck) {
    TempDir dir;
    const std::string cache = dir.mkdirs("home/.npm/_cacache");
    const std::string message =
        "The measured cache folder changed since the scan: " + cache + ". Scan again before cleaning.";

    EXPECT_NO_THROW(CleanupExecutor::validateScannedCachePaths(makeRecommendation("npm", {})));
    EXPECT_NO_THROW(CleanupExecutor::validateScannedCachePaths(makeRecommendation("npm", {cache})));

    Recommendation withoutIdentities = makeRecommendation("npm", {cache});
    withoutIdentities.folderIdentities.clear();
    try {
        CleanupExecutor::validateScannedCachePaths(withoutIdentities);
        ADD_FAILURE() << "accepted a path without identity";
    } catch (const CleanupError& error) {
        EXPECT_EQ(error.message(), message);
    }

    // Replaced by a link to an identical folder: refused at the link, whatever the target holds.
    Recommendation measured = makeRecommendation("npm", {cache});
    ::rename(cache.c_str(), (dir / "home/.npm/real").c_str());
    dir.symlink(dir / "home/.npm/real", "home/.npm/_cacache");
    EXPECT_THROW(CleanupExecutor::validateScannedCachePaths(measured), CleanupError);
}

TEST(CleanupPathChecks, DirectPath) {
    TempDir dir;
    dir.mkdirs("real/inner");
    dir.symlink(dir / "real", "link");
    EXPECT_TRUE(CleanupExecutor::isDirectPath(dir / "real/inner"));
    EXPECT_TRUE(CleanupExecutor::isDirectPath(dir / "real/not-yet/there/"));
    EXPECT_FALSE(CleanupExecutor::isDirectPath(dir / "link/inner"));
    EXPECT_FALSE(CleanupExecutor::isDirectPath(dir / "link"));
}

TEST(CleanupReport, CountsOutcomes) {
    CleanupItemResult tool{"npm", "npm", true, "done", 0, 0, {}, {}};
    CleanupItemResult moved{"next", "next", true, "done", 2, 2, {}, {"/a/.next", "/b/.next"}};
    CleanupItemResult partial{"swiftpm",
                              "swift",
                              false,
                              "",
                              2,
                              3,
                              {{"/x/.build", "Unexpected folder"}},
                              {"/c/.build", "/d/.build"}};
    CleanupItemResult nothing{"xcode", "xcode", false, "", 0, 1, {{"/y", "Changed since the scan"}}, {}};
    CleanupItemResult failedTool{"uv", "uv", false, "uv is unavailable.", 0, 0, {}, {}};
    CleanupReport report{QUuid::createUuid(), {tool, moved, partial, nothing, failedTool}};

    EXPECT_EQ(report.succeededCount(), 2);
    EXPECT_EQ(report.partialCount(), 1);
    EXPECT_EQ(report.completedToolCount(), 1);
    EXPECT_EQ(report.movedPaths(),
              (std::vector<std::string>{"/a/.next", "/b/.next", "/c/.build", "/d/.build"}));
}

}  // namespace
