/*
 * Checks when a URL scheme counts as registered, using a table of small folder layouts. Each row
 * fills a fresh temporary directory with association lists and desktop files, then isRegistered is
 * asked about "panes" with folders that point into that directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "Platform/UrlSchemeHandlers.h"
#include "Support/TempDir.h"

using tavrik::test::TempDir;

TEST(UrlSchemeHandlers, AnAssociationCountsOnlyWithItsDesktopFile) {
    struct Row {
        const char* name;
        // Returns void because the ASSERT macros need that; a failed one leaves only the lambda,
        // and the row is still checked.
        std::function<void(const TempDir&)> make;
        bool registered;
    };
    const char* app = "[Desktop Entry]\nType=Application\n";
    const Row rows[] = {
        {"nothing", [](const TempDir&) {}, false},
        {"default in the user's list",
         [&](const TempDir& d) {
             d.writeFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/panes=panes.desktop\n");
             d.writeFile("data/applications/panes.desktop", app);
         },
         true},
        {"desktop file missing",
         [](const TempDir& d) {
             d.writeFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/panes=panes.desktop\n");
         },
         false},
        {"removed only",
         [&](const TempDir& d) {
             d.writeFile("config/mimeapps.list", "[Removed Associations]\nx-scheme-handler/panes=panes.desktop\n");
             d.writeFile("data/applications/panes.desktop", app);
         },
         false},
        {"another scheme",
         [&](const TempDir& d) {
             // The key "panes2" begins with "panes", so this row fails if keys are matched by
             // prefix.
             d.writeFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/panes2=panes.desktop\n");
             d.writeFile("data/applications/panes.desktop", app);
         },
         false},
        {"added in a system folder, vendor file in a subfolder",
         [&](const TempDir& d) {
             // The first id has no desktop file, so the search must go on to the second. A dash in
             // an id can stand for a subfolder: kde-panes.desktop is found as kde/panes.desktop.
             d.writeFile("sys/applications/mimeapps.list",
                         "# comment\n[Added Associations]\n x-scheme-handler/panes = gone.desktop; kde-panes.desktop;\n");
             d.writeFile("sys/applications/kde/panes.desktop", app);
         },
         true},
        {"claimed in the cache",
         [&](const TempDir& d) {
             d.writeFile("sys/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/panes=panes.desktop;\n");
             d.writeFile("sys/applications/panes.desktop", app);
         },
         true},
        {"list of the current desktop",
         [&](const TempDir& d) {
             d.writeFile("config/gnome-mimeapps.list", "[Default Applications]\nx-scheme-handler/panes=panes.desktop\n");
             d.writeFile("data/applications/panes.desktop", app);
         },
         true},
        {"list of another desktop",
         [&](const TempDir& d) {
             d.writeFile("config/kde-mimeapps.list", "[Default Applications]\nx-scheme-handler/panes=panes.desktop\n");
             d.writeFile("data/applications/panes.desktop", app);
         },
         false},
        {"an id whose dashes climb out of the applications folder",
         [&](const TempDir& d) {
             // With its dash read as a separator the id becomes ../panes.desktop, which from
             // data/applications reaches the existing data/panes.desktop. The row is false
             // although that file is there.
             d.writeFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/panes=..-panes.desktop\n");
             d.writeFile("data/panes.desktop", app);
         },
         false},
        {"an id that a NUL would cut short",
         [&](const TempDir& d) {
             // The explicit lengths keep the NUL in the content: 23 bytes of group line, 23 of key
             // and "=", and 13 of panes.desktop make 59. Cut at the NUL, the id would name the
             // file written below.
             d.writeFile("config/mimeapps.list",
                         std::string("[Default Applications]\nx-scheme-handler/panes=panes.desktop", 59) +
                             std::string("\0.off\n", 6));
             d.writeFile("data/applications/panes.desktop", app);
         },
         false},
        {"a pipe where the list should be",
         [](const TempDir& d) {
             d.mkdirs("config");
             // Opening a pipe for reading normally blocks until a writer appears, so a plain open
             // of the list would hang here.
             ASSERT_EQ(::mkfifo((d / "config/mimeapps.list").c_str(), 0600), 0);
         },
         false},
    };
    for (const Row& row : rows) {
        TempDir dir;
        row.make(dir);
        UrlSchemeHandlers::Folders folders;
        folders.configHome = dir / "config";
        // No row creates "etc", so every lookup also meets a missing folder.
        folders.configDirs = {dir / "etc"};
        folders.dataHome = dir / "data";
        folders.dataDirs = {dir / "sys"};
        // Makes gnome-mimeapps.list count and leaves kde-mimeapps.list ignored.
        folders.desktops = {"gnome"};
        EXPECT_EQ(UrlSchemeHandlers::isRegistered("panes", folders), row.registered) << row.name;
    }
}
