/*
 * Checks how three sources, an environment flag, a stored application setting and the desktop's
 * animation switch, combine into one reduce-motion answer, and when a change of that answer is
 * announced. A fake desktop switch and an in-memory settings store stand in for the real ones, so
 * a test can set a source and play a change through the registered handler. The last test covers
 * reading the environment variable and parsing KDE's configuration text.
 */
#include <gtest/gtest.h>

#include "Platform/DesktopAnimations.h"
#include "Platform/Settings.h"
#include "ViewKit/MotionPreferences.h"

#include <QSignalSpy>

#include <memory>

namespace {

class FakeDesktopSwitch final : public DesktopAnimationSwitch {
public:
    std::optional<bool> animationsEnabled() const override { return enabled; }
    void setChangeHandler(std::function<void()> changed) override { handler = std::move(changed); }
    void change(std::optional<bool> value) {
        // The value is stored before the handler runs, because a handler that asks
        // animationsEnabled() again has to see the new state. The handler is empty until one is
        // registered.
        enabled = value;
        if (handler) handler();
    }
    std::optional<bool> enabled;
    std::function<void()> handler;
};

}  // namespace

TEST(MotionPreferences, AnySourceAskingForReducedMotionTurnsItOn) {
    struct Row {
        bool environment;
        std::optional<bool> appSetting;
        std::optional<bool> desktopAnimations;
        bool reduce;
    };
    // The desktop column says whether animations are enabled, so false there asks for reduced
    // motion, the opposite sense of the other two. An unset source asks for nothing, and an
    // explicit false in the application setting does not overrule a desktop that has animations
    // off.
    const Row rows[] = {
        {false, std::nullopt, std::nullopt, false},
        {false, false, true, false},
        {true, false, true, true},
        {false, true, true, true},
        {false, false, false, true},
        {false, std::nullopt, false, true},
    };
    for (const Row& row : rows) {
        MemorySettingsStore settings;
        // An unset setting is left out of the store altogether, which is a different case from a
        // stored false.
        if (row.appSetting) settings.setValue(MotionPreferences::kSettingKey, *row.appSetting);
        auto desktop = std::make_shared<FakeDesktopSwitch>();
        desktop->enabled = row.desktopAnimations;
        MotionPreferences preferences(settings, desktop, row.environment);
        EXPECT_EQ(preferences.reduceMotion(), row.reduce)
            << row.environment << " " << row.appSetting.value_or(-1) << " "
            << row.desktopAnimations.value_or(-1);
    }
    MemorySettingsStore settings;
    // A null desktop switch is accepted and counts as a source that asks for nothing.
    EXPECT_FALSE(MotionPreferences(settings, nullptr, false).reduceMotion());
}

TEST(MotionPreferences, AnnouncesEachChangeOnce) {
    MemorySettingsStore settings;
    auto desktop = std::make_shared<FakeDesktopSwitch>();
    desktop->enabled = true;
    MotionPreferences preferences(settings, desktop, false);
    QSignalSpy changes(&preferences, &MotionPreferences::reduceMotionChanged);

    preferences.setAppSetting(true);
    EXPECT_TRUE(preferences.reduceMotion());
    EXPECT_EQ(settings.value(MotionPreferences::kSettingKey).toBool(), true);
    desktop->change(false);  // still on: no second announcement
    preferences.setAppSetting(false);
    EXPECT_TRUE(preferences.reduceMotion());  // the desktop still asks
    desktop->change(true);
    EXPECT_FALSE(preferences.reduceMotion());

    // Four changes of a source give two announcements: on with the application setting, then off
    // when the desktop, the last source still asking, lets go. The two steps between leave the
    // combined answer at true.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);
}

TEST(MotionPreferences, EnvironmentValueAndKdeSwitch) {
    qputenv(MotionPreferences::kEnvironmentVariable, "1");
    EXPECT_TRUE(MotionPreferences::environmentAsksForReducedMotion());
    qputenv(MotionPreferences::kEnvironmentVariable, "0");
    EXPECT_FALSE(MotionPreferences::environmentAsksForReducedMotion());
    qputenv(MotionPreferences::kEnvironmentVariable, "yes");
    EXPECT_FALSE(MotionPreferences::environmentAsksForReducedMotion());
    // Removing the variable checks the unset case and also keeps the value from leaking into later
    // tests in this process.
    qunsetenv(MotionPreferences::kEnvironmentVariable);
    EXPECT_FALSE(MotionPreferences::environmentAsksForReducedMotion());

    // The key counts only inside [KDE], spaces around the equals sign are allowed, and a factor of
    // 0 means disabled while 0.5 still means enabled. A value that is not a number gives no answer
    // instead of a guess.
    const std::pair<const char*, std::optional<bool>> kdeglobals[] = {
        {"[KDE]\nAnimationDurationFactor=0\n", false},
        {"[General]\nx=1\n[KDE]\nAnimationDurationFactor = 0.5\n", true},
        {"[KDE]\nAnimationDurationFactor=1\nAnimationDurationFactor=0\n", false},  // the last one counts
        {"[Other]\nAnimationDurationFactor=0\n", std::nullopt},
        {"[KDE]\nAnimationDurationFactor=fast\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : kdeglobals)
        EXPECT_EQ(SystemDesktopAnimationSwitch::kdeAnimationsEnabled(text), expected) << text;
}
