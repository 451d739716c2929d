/*
 * Pins the rules that turn a path into a DiskCategory, largely as tables of paths and expected
 * results. DiskScanner::category looks at a whole path, while a CategoryScope is carried down from
 * folder to child; one test drives both along the same paths and requires the same answer at each
 * step. The home folder is an input to both, since it exempts the user's files from the rule for
 * system folders.
 */
#include <gtest/gtest.h>

#include "Scanning/DiskCategory.h"
#include "Scanning/DiskScanner.h"

TEST(DiskCategory, TitlesDecodeExactly) {
    // Going through kAllDiskCategories ties both directions together: two categories sharing a
    // title, or a title the decoder doesn't know, would fail here.
    for (DiskCategory c : kAllDiskCategories) EXPECT_EQ(diskCategoryFromTitle(title(c)), c);
    EXPECT_EQ(diskCategoryFromTitle("Agent history"), DiskCategory::agent);
    EXPECT_EQ(diskCategoryFromTitle("agent history"), std::nullopt);
    EXPECT_EQ(diskCategoryFromTitle("Other"), std::nullopt);
    EXPECT_EQ(title(DiskCategory::system), "System & apps");
}

TEST(DiskCategory, PathRulesInOrder) {
    // The table fixes which rule wins where several fit. In /x/.codex/models/docker the agent
    // folder beats models and docker, and in /p/node_modules/.cache/x build beats the cache rule.
    // Names match as whole components, so /p/build/out.o is build but /p/builds and /p/build.log
    // are files.
    const std::pair<const char*, DiskCategory> cases[] = {
        {"/Users/me/Library/Caches/x", DiskCategory::safe},
        {"/Users/me/Library/Application Support/x", DiskCategory::system},
        {"/Users/me/Library/pnpm/store/v3", DiskCategory::safe},
        {"/Users/me/pnpm/other", DiskCategory::files},
        {"/Users/me/Library/pnpm", DiskCategory::system},
        {"/Users/me/.claude/node_modules/x", DiskCategory::agent},
        {"/p/node_modules/.cache/x", DiskCategory::build},
        {"/Users/me/Library/Developer/Xcode/DerivedData", DiskCategory::build},
        {"/Users/me/Documents/Models", DiskCategory::models},
        {"/Users/me/MLX/x", DiskCategory::models},
        {"/Applications/Docker.app", DiskCategory::system},
        {"/Users/me/Library/Containers/com.docker.docker/Data", DiskCategory::docker},
        {"/srv/docker/volumes", DiskCategory::docker},
        {"/p/builds", DiskCategory::files},
        {"/p/build.log", DiskCategory::files},
        {"/p/build/out.o", DiskCategory::build},
        {"/", DiskCategory::files},
        {"/x/.codex/models/docker", DiskCategory::agent},
        {"/x/huggingface/.cache", DiskCategory::models},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(DiskScanner::category(path), expected) << path;
}

TEST(DiskCategory, SystemFoldersCountAsSystemOutsideTheHome) {
    const std::string_view home = "/var/home/kim";
    // The home folder lies below /var, so being inside it has to override the system rule:
    // /var/home/kim is files, its neighbour /var/home/other/a stays system. A system folder
    // matches up to a slash, which keeps /usrlocal apart from /usr.
    const std::pair<const char*, DiskCategory> cases[] = {
        {"/usr/lib/x", DiskCategory::system},
        {"/usr", DiskCategory::system},
        {"/etc/x", DiskCategory::system},
        {"/opt/app/bin/tool", DiskCategory::system},
        {"/snap/core/1", DiskCategory::system},
        {"/lib64/ld.so", DiskCategory::system},
        {"/var/home", DiskCategory::system},
        {"/var/home/other/a", DiskCategory::system},
        {"/var/home/kim", DiskCategory::files},
        {"/var/home/kim/Documents/x", DiskCategory::files},
        {"/var/home/kim/.cache/pip", DiskCategory::safe},
        {"/home/kim/Documents/x", DiskCategory::files},
        {"/usrlocal/x", DiskCategory::files},
        {"/", DiskCategory::files},
        // The earlier rules still decide first.
        {"/usr/lib/node_modules/x", DiskCategory::build},
        {"/var/lib/docker/overlay2", DiskCategory::docker},
        {"/var/cache/.cache/x", DiskCategory::safe},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(DiskScanner::category(path, home), expected) << path;
    // A home folder of "/" excepts nothing.
    EXPECT_EQ(DiskScanner::category("/etc/x", "/"), DiskCategory::system);
}

TEST(DiskCategory, AChildsCategoryFollowsFromItsFoldersAsFromItsPath) {
    // Each path is reached one name at a time from its first folder, as the walks reach it; at
    // every step the scope carried down decides as the whole path does.
    const char* paths[] = {
        "/Users/me/Library/Caches/x", "/Users/me/Library/pnpm/store/v3", "/Users/me/.claude/node_modules/x",
        "/p/node_modules/.cache/x",   "/Users/me/Documents/Models",      "/srv/docker/volumes",
        "/x/.codex/models/docker",    "/usr/lib/node_modules/x",         "/var/home/kim/Documents/x",
        "/var/home/kim/.cache/pip",   "/var/home/kimberly/x",            "/var/home/other/a",
        "/home/kim/x",                "/usrlocal/x",                     "/etc/x",
        "/VAR/LIB/DOCKER/x",          "/p/BUILD/y",
    };
    // With /var/home/kim/Documents as home, /var/home/kim is itself outside it, so the scope has
    // to change on entering Documents. The first home tests the boundary against its longer
    // neighbour kimberly.
    for (std::string_view home : {"/var/home/kim", "/", "/var/home/kim/Documents"}) {
        for (const char* path : paths) {
            for (const std::string_view start : {"/", ""}) {
                std::string folder(start);
                DiskScanner::CategoryScope scope = DiskScanner::CategoryScope::of(folder, home);
                std::string_view rest = std::string_view(path).substr(1);
                while (!rest.empty()) {
                    const std::string_view name = rest.substr(0, rest.find('/'));
                    // Steps past the name and its slash. The last name has no slash after it, so
                    // min keeps the step inside the string: for the x of "/etc/x" one character is
                    // left where two are asked for.
                    rest.remove_prefix(std::min(rest.size(), name.size() + 1));
                    // child takes the path of the parent, so folder may be extended only after
                    // this call.
                    scope = scope.child(folder, name, home);
                    folder = (folder.empty() || folder.back() != '/' ? folder + "/" : folder) + std::string(name);
                    EXPECT_EQ(scope.category(), DiskScanner::category(folder, home)) << folder << " home " << home;
                    EXPECT_EQ(DiskScanner::CategoryScope::of(folder, home).category(), scope.category()) << folder;
                }
            }
        }
    }
    // A folder spelled with a trailing slash joins its child without another.
    const auto below = DiskScanner::CategoryScope::of("/usr/", "/var/home/kim").child("/usr/", "x", "/var/home/kim");
    EXPECT_EQ(below.category(), DiskCategory::system);
    // The joined path is exactly the home folder, so this single step leads from a system folder
    // to the user's files.
    EXPECT_EQ(DiskScanner::CategoryScope::of("/var/home/", "/var/home/kim")
                  .child("/var/home/", "kim", "/var/home/kim")
                  .category(),
              DiskCategory::files);
}

TEST(DiskCategory, EveryCategoryHasPaletteEntries) {
    // Samples one channel from each of three categories, spread over fill and ink and over light
    // and dark, so mixing these up can show as a wrong number.
    EXPECT_DOUBLE_EQ(categoryColors(DiskCategory::agent).fill.light.red, 0.86);
    EXPECT_DOUBLE_EQ(categoryColors(DiskCategory::models).ink.dark.blue, 0.82);
    EXPECT_DOUBLE_EQ(categoryColors(DiskCategory::docker).fill.dark.green, 0.33);
}
