// The one way a widget keeps up with a change of appearance: palette roles given as theme
// colours, and what a widget makes from theme colours made again, for as long as it lives; and no
// part of the application listens to the appearance in a way of its own.

#include <gtest/gtest.h>

#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ThemeBinding.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// Sets the application palette of `appearance`, as the look does.
void switchTo(Appearance appearance) {
    QApplication::setPalette(AppearancePalette::make(appearance));
    ASSERT_EQ(Theme::appearance(), appearance);
}

class ThemeBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::instance();
        switchTo(Appearance::light);
    }
    void TearDown() override { switchTo(Appearance::light); }
};

}  // namespace

TEST_F(ThemeBindingTest, PaletteRolesFollowTheAppearanceInTheirGroups) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Check again"), &window);
    ThemeBinding::setColor(button, {QPalette::ButtonText, QPalette::WindowText}, Theme::accent(),
                           ThemeBinding::Groups::enabled);
    ThemeBinding::setColor(button, {QPalette::ButtonText}, Theme::secondary().withOpacity(0.5),
                           ThemeBinding::Groups::disabled);
    // A later colour for a role replaces the earlier one.
    ThemeBinding::setColor(button, {QPalette::WindowText}, Theme::review(), ThemeBinding::Groups::enabled);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        switchTo(appearance);
        // A window takes the application's palette on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        const QPalette palette = button->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(palette.color(group, QPalette::ButtonText), Theme::accent().resolved(appearance));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::WindowText), Theme::review().resolved(appearance));
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
        EXPECT_EQ(disabled.rgb(), Theme::secondary().resolved(appearance).rgb());
        EXPECT_NEAR(disabled.alphaF(), 0.5, 0.01);
        // Roles it was not given still come from the application palette.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), Theme::background().resolved(appearance));
    }
}

TEST_F(ThemeBindingTest, WhatAWidgetMakesIsMadeAgainWhileItLives) {
    auto label = std::make_unique<QLabel>();
    int made = 0;
    ThemeBinding::follow(label.get(), [&] {
        ++made;
        label->setText(Theme::accent().resolved().name());
    });
    EXPECT_EQ(made, 1) << "made at once";
    EXPECT_EQ(label->text(), Theme::accent().resolved(Appearance::light).name());
    switchTo(Appearance::dark);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(label->text(), Theme::accent().resolved(Appearance::dark).name());
    label.reset();
    switchTo(Appearance::light);
    EXPECT_EQ(made, 2) << "not after its owner is gone";
}

TEST(ThemeColor, ATranslucentColourKeepsItsOpacityInBothAppearances) {
    const ThemeColor soft = Theme::accent().withOpacity(0.5).withOpacity(0.5);
    EXPECT_DOUBLE_EQ(soft.opacity(), 0.25);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        EXPECT_EQ(soft.resolved(appearance).rgb(), Theme::accent().resolved(appearance).rgb());
        EXPECT_NEAR(soft.resolved(appearance).alphaF(), 0.25, 0.01);
    }
}

// Widgets follow the appearance through ThemeBinding alone: nothing else listens to it.
TEST(ThemeBinding, IsTheOneListenerOfTheAppearance) {
    QDirIterator files(QStringLiteral(TAVRIK_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("/ViewKit/Theme.h")) || path.endsWith(QStringLiteral("/ViewKit/Theme.cpp")) ||
            path.endsWith(QStringLiteral("/ViewKit/ThemeBinding.cpp")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++read;
        EXPECT_FALSE(file.readAll().contains("appearanceChanged")) << path.toStdString() << " listens to the appearance";
    }
    EXPECT_GT(read, 100);
}
