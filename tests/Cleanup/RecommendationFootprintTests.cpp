#include <gtest/gtest.h>

#include "Cleanup/RecommendationFootprint.h"
#include "Support/TempDir.h"

using RecommendationBuilder::PathSizes;
using tavrik::test::TempDir;

TEST(RecommendationFootprint, NonNestedKeepsOutermostPaths) {
    struct Case {
        const char* name;
        PathSizes sizes;
        PathSizes expected;
    };
    const Case cases[] = {
        {"inner dependency tree dropped",
         {{"/p/node_modules", 50}, {"/p/node_modules/x/node_modules", 20}, {"/q/node_modules", 30}},
         {{"/p/node_modules", 50}, {"/q/node_modules", 30}}},
        {"equal-length siblings both kept", {{"/a/bb", 1}, {"/a/aa", 2}}, {{"/a/bb", 1}, {"/a/aa", 2}}},
        {"string prefix is not an ancestor",
         {{"/a/b", 1}, {"/a/bc", 2}, {"/a/b c/d", 3}},
         {{"/a/b", 1}, {"/a/bc", 2}, {"/a/b c/d", 3}}},
        {"three levels keep only the top",
         {{"/a", 1}, {"/a/b", 2}, {"/a/b/c", 3}, {"/z/a/b", 4}},
         {{"/a", 1}, {"/z/a/b", 4}}},
        {"middle level missing still nests", {{"/a", 1}, {"/a/b/c/d", 2}}, {{"/a", 1}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendationBuilder::nonNested(c.sizes), c.expected) << c.name;
    }
}

TEST(RecommendationFootprint, FootprintCountsNestedOnceAndSubtractsExclusions) {
    const PathSizes sizes{
        {"/h/Library/Caches", 1000},    {"/h/Library/Caches/ms-playwright", 300},
        {"/h/Library/Caches/pip", 200}, {"/h/Library/Caches/pip/wheels", 150},
        {"/h/.npm/_cacache", 400},      {"/h/.codex", 50},
        {"/w/p/node_modules", 700},
    };
    struct Case {
        const char* name;
        std::set<std::string> of;
        std::set<std::string> excluding;
        int64_t expected;
    };
    const Case cases[] = {
        {"outer and inner counted once", {"/h/Library/Caches", "/h/Library/Caches/ms-playwright"}, {}, 1000},
        {"sum of outermost", {"/h/Library/Caches/ms-playwright", "/h/.npm/_cacache", "/h/.codex"}, {}, 750},
        {"missing path adds nothing", {"/h/.codex", "/h/absent"}, {}, 50},
        {"nothing selected", {}, {"/h/.codex"}, 0},
        {"exclusion equal to a root removes it", {"/h/.codex", "/h/.npm/_cacache"}, {"/h/.codex"}, 400},
        {"exclusion containing a root removes it",
         {"/h/Library/Caches/ms-playwright", "/h/.codex"},
         {"/h/Library/Caches"},
         50},
        {"exclusion inside a root reduces it",
         {"/h/Library/Caches"},
         {"/h/Library/Caches/ms-playwright"},
         700},
        {"two exclusions inside one root",
         {"/h/Library/Caches"},
         {"/h/Library/Caches/ms-playwright", "/h/Library/Caches/pip"},
         500},
        {"nested exclusions subtracted once",
         {"/h/Library/Caches"},
         {"/h/Library/Caches/pip", "/h/Library/Caches/pip/wheels"},
         800},
        {"exclusion outside every root", {"/h/.npm/_cacache"}, {"/w/p/node_modules"}, 400},
        {"excluded path missing from sizes", {"/h/.npm/_cacache"}, {"/h/.npm/_cacache/x"}, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendationBuilder::footprint(c.of, c.excluding, sizes), c.expected) << c.name;
    }
}

TEST(RecommendationFootprint, FootprintNeverGoesBelowZero) {
    // Sizes that disagree (inner larger than outer) clamp the root at 0.
    const PathSizes sizes{{"/a", 100}, {"/a/b", 150}, {"/c", 5}};
    EXPECT_EQ(RecommendationBuilder::footprint({"/a", "/c"}, {"/a/b"}, sizes), 5);
}

TEST(RecommendationFootprint, GeneratedFolderCandidate) {
    struct Case {
        const char* path;
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"/w/app/.next", ".next", true},
        {"/w/app/node_modules/pkg/.next", ".next", false},
        {"/w/app/.build/x/.next", ".next", false},
        {"/w/app/.next/cache/.next", ".next", false},
        {"/w/app/.Next", ".next", false},
        {"/w/app/.next-old", ".next", false},
        {"/w/tool/.build", ".build", true},
        {"/w/node_modules_backup/.build", ".build", true},
        {"/w/tool/node_modules/dep/.build", ".build", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendationBuilder::isGeneratedFolderCandidate(c.path, c.name), c.expected) << c.path;
    }
}

TEST(RecommendationFootprint, ProjectOutputNeedsAnExistingManifestBeside) {
    TempDir dir;
    dir.mkdirs("file/.next");
    dir.writeFile("file/package.json", "{}");
    dir.mkdirs("folder/.next");
    dir.mkdirs("folder/package.json");
    dir.mkdirs("link/.next");
    dir.writeFile("elsewhere.json", "{}");
    dir.symlink(dir / "elsewhere.json", "link/package.json");
    dir.mkdirs("dangling/.next");
    dir.symlink(dir / "missing.json", "dangling/package.json");
    dir.mkdirs("absent/.next");
    dir.mkdirs("inside/node_modules/pkg/.next");
    dir.writeFile("inside/node_modules/pkg/package.json", "{}");

    struct Case {
        const char* project;
        bool expected;
    };
    const Case cases[] = {
        {"file", true},      {"folder", true},  {"link", true},
        {"dangling", false}, {"absent", false}, {"inside/node_modules/pkg", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecommendationBuilder::isProjectOutput(dir / (std::string(c.project) + "/.next"), ".next",
                                                         "package.json"),
                  c.expected)
            << c.project;
    }
}
