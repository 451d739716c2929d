#include <gtest/gtest.h>

#include <unistd.h>

#include "Scanning/OpaqueFolderPolicy.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

TEST(OpaqueFolderPolicy, KindsByNameMarkerAndPlace) {
    TempDir dir;
    const std::string home = dir.mkdirs("home");
    dir.writeFile("proj/Package.swift", "x");
    dir.writeFile("rust/Cargo.toml", "x");
    dir.writeFile("py/venv/pyvenv.cfg", "x");
    dir.writeFile("py/.venv2/.venv/pyvenv.cfg", "x");
    dir.mkdirs("py/bare/.venv");

    using K = OpaqueFolderKind;
    struct Case {
        std::string path;
        std::optional<K> kind;
    };
    const std::vector<Case> cases = {
        {dir / "a/node_modules", K::nodeModules},
        {dir / "a/Node_Modules", std::nullopt},
        {dir / "a/.next", K::nextBuild},
        {dir / "proj/.build", K::swiftBuild},
        {dir / "other/.build", std::nullopt},
        {dir / "rust/target", K::cargoTarget},
        {dir / "rust/target/", K::cargoTarget},
        {dir / "proj/target", std::nullopt},
        {dir / "py/venv", K::pythonEnvironment},
        {dir / "py/.venv2/.venv", K::pythonEnvironment},
        {dir / "py/bare/.venv", std::nullopt},
        {dir / "a/__pycache__", K::pythonCache},
        {dir / "repo/.git", K::gitRepository},
        {home + "/.npm/_cacache", K::packageCache},
        {dir / "a/_cacache", std::nullopt},
        {home + "/.cache/uv", K::packageCache},
        {home + "/Library/Caches/ms-playwright", K::packageCache},
        {home + "/go/pkg/mod", K::packageCache},
        {dir / "elsewhere/mod", std::nullopt},
        {home + "/Library/pnpm/store", K::packageCache},
        {home + "/.local/share/pnpm/store", K::packageCache},
        {dir / "shop/store", std::nullopt},
        {home + "/Library/Developer/Xcode/DerivedData", K::xcodeDerivedData},
        {home + "/Library/Developer/./Xcode/../Xcode/DerivedData", K::xcodeDerivedData},
        {dir / "x/DerivedData", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OpaqueFolderPolicy::kind(c.path, home), c.kind) << c.path;
    }
}

TEST(OpaqueFolderPolicy, MarkerFileDecidesWhileItExists) {
    TempDir dir;
    const std::string marker = dir.writeFile("proj/Cargo.toml", "x");
    EXPECT_EQ(OpaqueFolderPolicy::kind(dir / "proj/target", dir.path()), OpaqueFolderKind::cargoTarget);
    ::unlink(marker.c_str());
    EXPECT_EQ(OpaqueFolderPolicy::kind(dir / "proj/target", dir.path()), std::nullopt);
}
