/*
 * Checks how scan work is planned before anything is measured: which folders become jobs, and
 * which jobs belong together. Tracked folders and the table's locations are merged into one list,
 * where a folder that resolves to a path already taken is dropped. Grouping then joins jobs whose
 * scan paths contain one another, with inner folders ahead of the outer one. The grouping cases
 * use made-up paths, while the job list is built over real folders and links.
 */
#include <gtest/gtest.h>

#include "Support/TempDir.h"
#include "Tools/AIStorage/AIStorageTestSupport.h"

using aistorage::test::servicesFor;
using tavrik::test::TempDir;

namespace {

// Tool and source are left neutral, so the grouping can depend on nothing but the paths.
std::vector<AIStorageJob> jobsAt(const std::vector<std::string>& scanPaths) {
    std::vector<AIStorageJob> jobs;
    for (const std::string& path : scanPaths)
        jobs.push_back(AIStorageJob{0, {}, path, path});
    return jobs;
}

using Groups = std::vector<std::vector<size_t>>;

}  // namespace

TEST(AIStorageJobGroups, NestedScanPathsShareAGroupDeepestFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> scanPaths;
        Groups groups;
    };
    // The numbers are indices into scanPaths. Within a group longer paths come first, and groups
    // follow their lowest index: /x, / and /yy/z have lengths 2, 1 and 5, giving 2, 0, 1. The
    // accented name is 10 bytes long but reads as 4 characters, so /m/abc with 6 precedes it.
    const std::vector<Case> cases = {
        {"codex nest",
         {"/h/.codex/archived", "/h/.codex/cache", "/h/.codex", "/h/.ollama/models"},
         {{0, 1, 2}, {3}}},
        {"siblings alone", {"/a/b", "/a/c"}, {{0}, {1}}},
        {"siblings joined by their parent, equal lengths by index", {"/a/c", "/a/b", "/a"}, {{0, 1, 2}}},
        {"parent joins later siblings", {"/a", "/a/b", "/x", "/a/c"}, {{1, 3, 0}, {2}}},
        {"no folder prefix", {"/data/models", "/data/models-old"}, {{0}, {1}}},
        {"the root holds all", {"/x", "/", "/yy/z"}, {{2, 0, 1}}},
        {"chain through a later member", {"/a/b/c", "/q", "/a/b/d", "/a/b"}, {{0, 2, 3}, {1}}},
        {"user-perceived characters", {"/m/e\u0301\u0301\u0301", "/m/abc", "/m"}, {{1, 0, 2}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIStorageScanner::jobGroups(jobsAt(c.scanPaths)), c.groups) << c.name;
}

TEST(AIStorageJobs, TrackedFoldersFirstAndOneJobPerResolvedPath) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.mkdirs("home/.claude/cache");
    dir.mkdirs("real-models");
    dir.symlink(dir / "real-models", "home/.ollama/models");
    dir.symlink(dir / "home/.claude/cache", "home/cache-link");

    const std::vector<AIStorageTool> tools = AIStorageScanner::tools(servicesFor(home));
    const std::vector<AIStorageCustomLocation> tracked = {
        {home + "/cache-link/", AIStorageToolID::other, AIStorageKind::workspace},
        {"relative/folder", AIStorageToolID::other, AIStorageKind::appData},
        {home + "/x/../projects", AIStorageToolID::codex, AIStorageKind::conversations},
        {dir / "real-models", AIStorageToolID::ollama, AIStorageKind::models},
    };
    const std::vector<AIStorageJob> jobs = AIStorageScanner::jobs(tracked, tools);
    // Three tracked folders; the relative one has none. The table's Claude "Cache" and Ollama
    // models resolve to paths already taken.
    ASSERT_EQ(jobs.size(), 3u + 33u - 2u);

    // The path keeps the link's spelling without the trailing slash, while scanPath is resolved;
    // duplicates are judged by the latter.
    EXPECT_EQ(jobs[0].path, home + "/cache-link");
    EXPECT_EQ(jobs[0].scanPath, home + "/.claude/cache");
    EXPECT_EQ(jobs[0].toolIndex, 8u);
    EXPECT_TRUE(jobs[0].source.isCustom);
    EXPECT_FALSE(jobs[0].source.cleanable);
    EXPECT_EQ(jobs[0].source.label, "cache-link");
    EXPECT_EQ(jobs[0].source.kind, AIStorageKind::workspace);
    EXPECT_EQ(jobs[1].path, home + "/projects");
    EXPECT_EQ(jobs[1].toolIndex, 5u);
    EXPECT_EQ(jobs[2].scanPath, dir / "real-models");
    EXPECT_EQ(jobs[3].path, home + "/.ollama/logs");  // the table's models location was dropped
    for (const AIStorageJob& job : jobs)
        EXPECT_NE(job.path, home + "/.claude/cache");
}
