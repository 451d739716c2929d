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
