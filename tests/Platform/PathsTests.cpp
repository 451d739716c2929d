/*
 * Checks path handling at three levels: pure text rules, paths resolved through links on disk, and
 * the user's base folders taken from environment variables. The text rules come first because the
 * later results rest on them, such as a variable's value being standardized before use. Disk tests
 * build their trees in a temporary folder. Tests that change the environment or the umask change
 * it for the whole process, so they save the old value first and put it back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include "Platform/ChosenFolder.h"
#include "Platform/Paths.h"
#include "Platform/UserFolders.h"
#include "Support/TempDir.h"
#include "Support/Variables.h"

using tavrik::test::TempDir;

TEST(Paths, StandardizedIsLexical) {
    // Nothing is looked up on disk, so "/missing/x/.." works. A ".." at the root is dropped, but a
    // relative path keeps one it cannot cancel: in "a/../../b" the first removes "a" and the
    // second stays, giving "../b". Empty stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},           {"/a/b/", "/a/b"},        {"/a//b", "/a/b"},     {"/a/./b", "/a/b"},
        {"/a/../b", "/b"},    {"/../a", "/a"},          {"/a/b/..", "/a"},     {"/a/b/../..", "/"},
        {"a/../../b", "../b"}, {"/missing/x/..", "/missing"}, {"", ""},
    };
    for (auto [input, expected] : cases) EXPECT_EQ(Paths::standardized(input), expected) << input;
}

TEST(Paths, ComponentHelpers) {
    EXPECT_EQ(Paths::lastComponent("/a/b"), "b");
    EXPECT_EQ(Paths::lastComponent("/a/b/"), "b");
    // The root has no last component, yet it is its own parent, so a loop that climbs upwards must
    // stop at "/" and not wait for an empty path.
    EXPECT_EQ(Paths::lastComponent("/"), "");
    EXPECT_EQ(Paths::deletingLastComponent("/a/b"), "/a");
    EXPECT_EQ(Paths::deletingLastComponent("/a"), "/");
    EXPECT_EQ(Paths::deletingLastComponent("/"), "/");
    EXPECT_EQ(Paths::appending("/", "a"), "/a");
    EXPECT_EQ(Paths::appending("/a", "b"), "/a/b");
    EXPECT_EQ(Paths::extension("/x/Photos Library.photoslibrary"), "photoslibrary");
    // A dot that starts the name marks a hidden file and does not begin an extension.
    EXPECT_EQ(Paths::extension("/x/.bashrc"), "");
    EXPECT_EQ(Paths::components("/a/b"), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(Paths::components("/"), (std::vector<std::string>{"/"}));
}

TEST(Paths, InsideUsesThePrefixRule) {
    // The folder plus a slash must begin the path: "/a/b/" begins "/a/b/c" but not "/a/bc". The
    // slash is what keeps siblings with a common beginning apart.
    EXPECT_TRUE(Paths::isInside("/a/b/c", "/a/b"));
    EXPECT_FALSE(Paths::isInside("/a/bc", "/a/b"));
    EXPECT_FALSE(Paths::isInside("/a/b", "/a/b"));
    EXPECT_TRUE(Paths::isSameOrInside("/a/b", "/a/b"));
    EXPECT_TRUE(Paths::isInside("/x", "/"));
    EXPECT_FALSE(Paths::isInside("/", "/"));
    EXPECT_FALSE(Paths::isInside("/a", "/a/b"));
    // A folder spelled with a trailing slash or empty is taken as written, slash added.
    EXPECT_TRUE(Paths::isInside("/a//b", "/a/"));
    // The added slash makes the prefix "/a//", which begins "/a//b" but not "/a/b". Callers should
    // standardize a folder first. An empty folder becomes "/", so it holds absolute paths only.
    EXPECT_FALSE(Paths::isInside("/a/b", "/a/"));
    EXPECT_TRUE(Paths::isInside("/x", ""));
    EXPECT_FALSE(Paths::isInside("x", ""));
}

TEST(Paths, ResolvingSymlinksHandlesMissingTails) {
    TempDir dir;
    dir.mkdirs("real/sub");
    dir.symlink(dir / "real", "link");
    EXPECT_EQ(Paths::resolvingSymlinks(dir / "link/sub"), dir / "real/sub");
    // The tail no longer exists (moved to the Trash, say): resolved prefix + lexical rest.
    EXPECT_EQ(Paths::resolvingSymlinks(dir / "link/gone/deeper/../x"), dir / "real/gone/x");
    EXPECT_EQ(Paths::resolvingSymlinks(dir / "link/"), dir / "real");
}

// Links at or above a folder the user chose are the user's choice; a link below it is not, and
// neither is a chosen folder that leads elsewhere since it was read.
TEST(Paths, ADirectPathMayPassThroughLinksAboveTheChosenFolderOnly) {
    TempDir dir;
    dir.mkdirs("disk/home/pat/Projects/app");
    dir.mkdirs("disk/home/pat/Elsewhere/app");
    dir.mkdirs("other/home/pat");
    dir.symlink(dir / "disk/home", "home");                               // "/home" itself a link
    dir.symlink(dir / "disk/home/pat/Elsewhere", "disk/home/pat/Shortcut");  // a link inside the home
    // Reading a chosen folder records where it leads at that moment; the checks below compare
    // against this record.
    const ChosenFolder home = ChosenFolder::read(dir / "home/pat");
    ASSERT_EQ(home.resolved, dir / "disk/home/pat");
    const ChosenFolder projects = ChosenFolder::read(dir / "home/pat/Projects");
    struct Case {
        std::string path;
        std::vector<ChosenFolder> chosen;
        bool direct;
    };
    // The path may use the chosen spelling or the resolved one, and its tail need not exist.
    // "Shortcut" fails under both spellings because the link lies below the home, "patrick" merely
    // begins like "pat", and with no chosen folder nothing is direct.
    const std::vector<Case> cases = {
        {dir / "home/pat/Projects/app", {home}, true},
        {dir / "home/pat/Projects/app", {projects}, true},
        {dir / "home/pat/Projects/app", {home, projects}, true},
        {dir / "home/pat", {home}, true},
        {dir / "home/pat/Projects/gone/../app", {home}, true},
        {dir / "home/pat/Projects/app/not-yet", {home}, true},
        {dir / "home/pat/Shortcut/app", {home}, false},
        {dir / "home/pat/Projects/app", {}, false},
        {dir / "home/patrick/x", {home}, false},
        {dir / "disk/home/pat/Projects/app", {home}, true},
        {dir / "disk/home/pat/Shortcut/app", {home}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDirectBelowChosen(c.path, c.chosen), c.direct) << c.path << " with " << c.chosen.size();
    }

    // The link above the home now leads to another disk: nothing below the home as read is direct.
    ASSERT_EQ(::unlink((dir / "home").c_str()), 0);
    dir.symlink(dir / "other/home", "home");
    // The old record still says "disk/home/pat" while the same path now leads to "other/home/pat",
    // so the two disagree. Reading the folder again makes them match.
    EXPECT_FALSE(isDirectBelowChosen(dir / "home/pat", {home}));
    EXPECT_TRUE(isDirectBelowChosen(dir / "home/pat", {ChosenFolder::read(dir / "home/pat")}));
}

// One process may stand several homes in turn (the tests do): the home and the base folders below
// it follow $HOME as it is when asked; a relative $HOME is not a home.
TEST(Paths, TheHomeFolderFollowsHomeAsItIsNow) {
    const char* saved = std::getenv("HOME");
    // Copied because a later setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer serves only to tell whether the variable was set.
    const std::string restore = saved ? saved : "";
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string restoreState = savedState ? savedState : "";
    // With this variable set, the state folder would not depend on the home and the loop below
    // would prove nothing.
    unsetenv("XDG_STATE_HOME");
    setenv("HOME", "relative/home", 1);
    // With no usable $HOME the answer is still an absolute path. It is kept to show further down
    // that an empty $HOME gives the same one.
    const std::string recorded = Paths::homeDirectory();
    EXPECT_TRUE(recorded.starts_with("/")) << recorded;
    const std::pair<const char*, const char*> cases[] = {{"/home/first/", "/home/first"}, {"/srv/second", "/srv/second"}};
    for (auto [home, expected] : cases) {
        setenv("HOME", home, 1);
        EXPECT_EQ(Paths::homeDirectory(), expected) << home;
        EXPECT_EQ(Paths::stateDirectory(), std::string(expected) + "/.local/state") << home;
    }
    setenv("HOME", "", 1);
    EXPECT_EQ(Paths::homeDirectory(), recorded);
    setenv("HOME", restore.c_str(), 1);
    if (!saved) unsetenv("HOME");
    // No unset is needed otherwise, since the variable was already removed at the start.
    if (savedState) setenv("XDG_STATE_HOME", restoreState.c_str(), 1);
}

TEST(Paths, ApplicationSupportFollowsXdg) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-data/", 1);
    EXPECT_EQ(Paths::applicationSupportDirectory(), "/tmp/xdg-data");
    // A relative value counts as unset, so the default below the home applies.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Paths::applicationSupportDirectory(), Paths::appending(Paths::standardized(std::getenv("HOME")),
                                                                     ".local/share"));
    if (saved) {
        setenv("XDG_DATA_HOME", restore.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(UserFolders, BaseFoldersTakeAbsoluteValuesOnly) {
    // The variables are passed in, so the process environment plays no part here. Absolute values
    // are standardized, "/srv/state/../kim" becoming "/srv/kim"; the relative and the empty one
    // fall back to the defaults below the home.
    const UserFolders folders = UserFolders::of("/home/kim/", tavrik::test::variables({{"XDG_CACHE_HOME", "/fast//cache/"},
                                                                                   {"XDG_CONFIG_HOME", "relative/config"},
                                                                                   {"XDG_DATA_HOME", ""},
                                                                                   {"XDG_STATE_HOME", "/srv/state/../kim"}}));
    EXPECT_EQ(folders.home, "/home/kim");
    EXPECT_EQ(folders.cache, "/fast/cache");
    EXPECT_EQ(folders.config, "/home/kim/.config");
    EXPECT_EQ(folders.data, "/home/kim/.local/share");
    EXPECT_EQ(folders.state, "/srv/kim");
    EXPECT_EQ(UserFolders::of("/h", {}).state, "/h/.local/state");

    // The process's variables are the folders of its own user only: another home gets the defaults.
    const char* saved = std::getenv("XDG_CACHE_HOME");
    const std::string restore = saved ? saved : "";
    // The variable stays the same for both calls, so the home asked for is all that decides
    // whether it is used.
    setenv("XDG_CACHE_HOME", "/elsewhere/cache", 1);
    EXPECT_EQ(UserFolders::forHome("/home/someone-else").cache, "/home/someone-else/.cache");
    EXPECT_EQ(UserFolders::forHome(Paths::homeDirectory()).cache, "/elsewhere/cache");
    if (saved) {
        setenv("XDG_CACHE_HOME", restore.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
}

TEST(Paths, MakeDirectoriesSetsTheModeDespiteUmask) {
    TempDir dir;
    // Under this umask a plain mkdir with 0755 would yield 0700, so the mode only comes out right
    // if it is set apart from creation.
    mode_t old = ::umask(077);
    ASSERT_TRUE(Paths::makeDirectories(dir / "a/b/c", 0755));
    ::umask(old);
    struct stat st;
    // The folders made on the way get the mode too, not just the last one.
    for (const char* made : {"a", "a/b", "a/b/c"}) {
        ASSERT_EQ(::stat((dir / made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0755u) << made;
    }
    // A linked parent is followed; a file in the way fails.
    dir.symlink(dir / "a", "link");
    EXPECT_TRUE(Paths::makeDirectories(dir / "link/new", 0700));
    // The new folder shows up under "a", which proves that the link was followed and not replaced.
    EXPECT_EQ(::stat((dir / "a/new").c_str(), &st), 0);
    dir.writeFile("file", 1);
    EXPECT_FALSE(Paths::makeDirectories(dir / "file/sub", 0700));
}
