// The texts the map views build from a node: a name from disk shows every control and direction
// character it holds instead of applying it, in the ring's names and tool tip, the tiles' and
// rows' names, paths, tool tips and accessible labels.

#include <gtest/gtest.h>

#include "Map/MapFixtures.h"
#include "Map/MapTexts.h"
#include "Platform/DisplayText.h"
#include "Map/OrbitMap/OrbitRules.h"
#include "Map/Treemap/TreemapRules.h"
#include "Support/HostileNames.h"

using tavrik::test::HostileName;
using tavrik::test::showsName;

TEST(MapTexts, HostileNamesShowTheirControlsInEveryMapText) {
    for (const HostileName& name : tavrik::test::hostileNames()) {
        const DiskNodePtr child = tavrik::test::folder("/home/ada/" + name.bytes, {tavrik::test::file("/x", 30)});
        const DiskNodePtr root = tavrik::test::folder("/home/ada", {child}, 100);
        EXPECT_TRUE(showsName(MapTexts::name(*child), name));
        EXPECT_EQ(MapTexts::name(*child), name.shown);
        EXPECT_TRUE(showsName(MapTexts::path(*child), name));
        EXPECT_TRUE(MapTexts::path(*child).startsWith(QStringLiteral("/home/ada/"))) << name.label;

        const QString label = MapTexts::openAccessibilityLabel(*child, root->bytes);
        EXPECT_TRUE(showsName(label, name));
        // The name set apart, so that a screen reader reads it as it is.
        EXPECT_TRUE(label.startsWith(QStringLiteral("Open ") + DisplayText::isolated(name.shown))) << name.label;
        EXPECT_TRUE(label.endsWith(QStringLiteral(", 30 B, 30% of this view"))) << name.label;

        const QString tip = OrbitRules::ringToolTip(*root, child);
        EXPECT_TRUE(showsName(tip, name));
        EXPECT_TRUE(tip.endsWith(QStringLiteral(" \u00B7 30 B \u00B7 30% of this view"))) << name.label;
        EXPECT_TRUE(showsName(TreemapRules::exploreToolTip(*child), name));
    }
}

// What a screen reader hears as a map opens a folder or goes back: the folder's name (as it is),
// size and item count, only for a move within one map.
TEST(MapTexts, OpenedFolderIsSaidOnlyForAMoveWithinTheMap) {
    using tavrik::test::file;
    using tavrik::test::folder;
    const DiskNodePtr modules = folder("/home/ada/app/node_modules \u00B7 old\u2026", {file("/x", 40)});
    const DiskNodePtr app = folder("/home/ada/app", {modules, file("/home/ada/app/a.js", 10)});
    const DiskNodePtr home = folder("/home/ada", {app});
    const DiskNodePtr other = folder("/home/adam", {file("/home/adam/b", 5)});
    const DiskNodePtr disk = folder("/", {home});
    const DiskNode none;
    struct Case {
        const char* what;
        const DiskNode& before;
        const DiskNode& after;
        std::optional<QString> said;
    };
    const Case cases[] = {
        {"opened", *home, *app, DisplayText::isolated(QStringLiteral("app")) + QStringLiteral(", 50 B, 2 items")},
        {"gone back", *modules, *app, DisplayText::isolated(QStringLiteral("app")) + QStringLiteral(", 50 B, 2 items")},
        {"a name read as it is", *app, *modules,
         DisplayText::isolated(QStringLiteral("node_modules \u00B7 old\u2026")) + QStringLiteral(", 40 B, 1 item")},
        {"the root", *home, *disk, QStringLiteral("Startup Disk, 50 B, 1 item")},
        {"the same folder (a rescan)", *app, *app, std::nullopt},
        {"a first map", none, *home, std::nullopt},
        {"a sibling by prefix only", *home, *other, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MapTexts::openedFolderAnnouncement(c.before, c.after), c.said) << c.what;
}
