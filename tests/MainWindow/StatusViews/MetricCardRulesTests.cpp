#include "MainWindow/StatusViews/MetricCardRules.h"

#include <gtest/gtest.h>

namespace {

TEST(MetricCardRules, PercentText) {
    struct Case {
        double fraction;
        const char* text;
    };
    for (const Case& c : {Case{0.0, "0%"}, Case{-0.0, "0%"}, Case{0.004, "<1%"}, Case{-0.2, "<1%"},
                          Case{0.005, "<1%"}, Case{0.01, "1%"}, Case{0.125, "13%"}, Case{0.42, "42%"},
                          Case{0.995, "100%"}, Case{1.5, "150%"}}) {
        EXPECT_EQ(MetricCardRules::percentText(c.fraction), c.text) << c.fraction;
    }
}

TEST(MetricCardRules, BadgeOrbitAndSatellite) {
    EXPECT_DOUBLE_EQ(MetricCardRules::badgeScale(true, QStringLiteral("\u2014")), 0.88);
    EXPECT_DOUBLE_EQ(MetricCardRules::badgeScale(true, QStringLiteral("12 GB")), 1.0);
    EXPECT_DOUBLE_EQ(MetricCardRules::badgeScale(false, QStringLiteral("\u2014")), 1.0);

    EXPECT_FALSE(MetricCardRules::showsOrbit(284));
    EXPECT_TRUE(MetricCardRules::showsOrbit(285));

    EXPECT_DOUBLE_EQ(MetricCardRules::orbitAngle(true, false), 26);
    EXPECT_DOUBLE_EQ(MetricCardRules::orbitAngle(true, true), -24);
    EXPECT_DOUBLE_EQ(MetricCardRules::orbitAngle(false, false), -24);

    EXPECT_DOUBLE_EQ(MetricCardRules::satelliteOpacity(std::nullopt), 0);
    EXPECT_DOUBLE_EQ(MetricCardRules::satelliteOpacity(0.0), 0);
    EXPECT_DOUBLE_EQ(MetricCardRules::satelliteOpacity(0.005), 1);
}

}  // namespace
