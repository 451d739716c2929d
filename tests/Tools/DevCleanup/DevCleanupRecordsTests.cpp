/*
 * Checks the records that hold a search's findings and the naming rules the search goes by,
 * without running a search. The record tests build reports and results in memory and look at what
 * is derived from them: counts, path sets, sums and the revision. The rule tests call the
 * scanner's static checks directly. Deciding a kind depends on files on disk, so that test needs a
 * fixture folder, while the skip rule looks at a bare name.
 */
#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Support/TempDir.h"
#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"

namespace {

using tavrik::test::TempDir;

TEST(DevCleanupRecords, KindTitlesRoundTripAndNothingElseMatches) {
    std::vector<std::string> titles;
    for (DevCleanupKind kind : kAllDevCleanupKinds) {
        titles.emplace_back(title(kind));
        EXPECT_EQ(devCleanupKindFromTitle(title(kind)), kind);
    }
    // The titles are collected in the order of kAllDevCleanupKinds, so reordering or adding a kind
    // fails here as surely as rewording one.
    EXPECT_EQ(titles, (std::vector<std::string>{"Node dependencies", "Rust builds", "Python environments",
                                                "Swift builds", "Next.js builds"}));
    // Matching is exact: a different case, a trailing space, a short form or an empty string gives
    // nullopt, not a nearest kind.
    for (const char* text : {"node dependencies", "node", "Node", "", "Rust builds "}) {
        EXPECT_EQ(devCleanupKindFromTitle(text), std::nullopt) << text;
    }
}

TEST(DevCleanupRecords, ReportCountsOnlyMovedFolders) {
    DevCleanupReport report;
    EXPECT_EQ(report.movedCount(), 0);
    EXPECT_TRUE(report.movedPaths().empty());
    // One success between two failures: counting entries would give 3, and taking the first would
    // give the wrong path.
    report.moves = {{"/p/a/node_modules", false, "Outside the selected search folder."},
                    {"/p/b/node_modules", true, "Moved to Trash"},
                    {"/p/c/target", false, "Permission denied"}};
    EXPECT_EQ(report.movedCount(), 1);
    EXPECT_EQ(report.movedPaths(), std::unordered_set<std::string>{"/p/b/node_modules"});
}

TEST(DevCleanupRecords, AssembledResultSumsItemsAndIsNewEveryTime) {
    const DevCleanupResult empty = DevCleanupResult::assembled("/p", {}, 0);
    const DevCleanupResult again = DevCleanupResult::assembled("/p", {}, 0);
    EXPECT_FALSE(empty.revision.isNull());
    EXPECT_NE(empty.revision, again.revision);
    EXPECT_EQ(empty.bytes, 0);
    EXPECT_TRUE(empty.itemBytesByPath.empty());
    EXPECT_GT(empty.scannedAt.time_since_epoch().count(), 0);

    // INT64_MAX - 1 plus 4096 does not fit in a signed 64-bit integer, so plain addition would
    // overflow. The total has to stop at INT64_MAX, while the per-path map keeps the exact 4096.
    DevCleanupItem large{"/p/a/node_modules", DevCleanupKind::node, INT64_MAX - 1, {}, 0, {}};
    DevCleanupItem small{"/p/b/target", DevCleanupKind::rust, 4096, {}, 0, {}};
    const DevCleanupResult result = DevCleanupResult::assembled("/p", {large, small}, 3);
    EXPECT_EQ(result.bytes, INT64_MAX);  // capped, never wrapped
    EXPECT_EQ(result.unreadableItems, 3);
    EXPECT_EQ(result.itemBytesByPath.at("/p/b/target"), 4096);
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[0].path, "/p/a/node_modules");
}

TEST(DevCleanupScannerRules, KindNeedsTheExactNameAndItsManifest) {
    TempDir dir;
    dir.writeFile("js/package.json", "");
    dir.writeFile("ws/pnpm-workspace.yaml", "");
    dir.writeFile("rs/Cargo.toml", "");
    // A Python environment is known by a file inside the folder itself; the other kinds are known
    // by a manifest beside it.
    dir.writeFile("py/venv/pyvenv.cfg", "");
    dir.writeFile("py/.venv/pyvenv.cfg", "");
    dir.mkdirs("py/env");
    dir.writeFile("sw/Package.swift", "");
    dir.mkdirs("bare");
    dir.mkdirs("py2/venv");
    struct Case {
        std::string path;
        std::optional<DevCleanupKind> kind;
    };
    // Most of these folders are never created, as the rule looks for the manifest and not for the
    // folder. A manifest vouches just for its own kinds: package.json covers node_modules and
    // .next, but pnpm-workspace.yaml covers node_modules alone, so ws/.next has no kind.
    const std::vector<Case> cases = {
        {"js/node_modules", DevCleanupKind::node},   {"ws/node_modules", DevCleanupKind::node},
        {"js/.next", DevCleanupKind::next},          {"ws/.next", std::nullopt},
        {"rs/target", DevCleanupKind::rust},         {"js/target", std::nullopt},
        {"py/venv", DevCleanupKind::python},         {"py/.venv", DevCleanupKind::python},
        {"py2/venv", std::nullopt},                  {"py/env", std::nullopt},
        {"sw/.build", DevCleanupKind::swift},        {"js/.build", std::nullopt},
        {"js/Node_Modules", std::nullopt},           {"rs/Target", std::nullopt},
        {"bare/node_modules", std::nullopt},         {"js/build", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.path;
        EXPECT_EQ(DevCleanupScanner::kind(path, Paths::lastComponent(path)), c.kind) << c.path;
    }
}

TEST(DevCleanupScannerRules, SkippedNamesAndPackages) {
    // Package extensions match in either case, as X.APP and a.Bundle show, and the name before
    // them may contain spaces.
    for (const char* name : {".git", ".hg", ".svn", ".Trash", ".cache", ".npm", ".rustup", ".cargo", "X.APP",
                             "Photos Library.photoslibrary", "a.Bundle", "disk.sparsebundle", "Kit.framework"}) {
        EXPECT_TRUE(DevCleanupScanner::isSkippedName(name)) << name;
    }
    // An extension counts when it is whole and follows a name: .app has nothing before the dot,
    // and my.application merely begins like .app.
    for (const char* name : {".github", "git", "app", ".app", "cache", "src", "my.application", "node_modules"}) {
        EXPECT_FALSE(DevCleanupScanner::isSkippedName(name)) << name;
    }
}

}  // namespace
