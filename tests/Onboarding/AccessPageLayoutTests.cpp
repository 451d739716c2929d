// The first-run guide's access page as the application shows it, with the look the application
// starts: at the window's smallest size every control lies inside its card and the card inside
// the window, and Tab reaches every button. The real-desktop test runs it again on Xvfb under a
// window manager with a platform theme whose fonts are larger (qt6ct) and with the screen scaled
// to 1.25 and 1.5; TAVRIK_THEME_FONT_PIXELS then names the theme's font size, checked to be in
// force before the look starts, so that the run is not one without the theme.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>

#include <set>

#include "App/ShellWindow.h"
#include "Onboarding/OnboardingAccessCard.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingTestSupport.h"
#include "Onboarding/OnboardingView.h"
#include "ViewKit/ApplicationLook.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewTimeline.h"

using tavrik::test::OnboardingHarness;

namespace {

// Where `widget` lies, in `ancestor`'s coordinates.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

std::string describe(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return std::string(widget->metaObject()->className()) + (button ? " \"" + button->text().toStdString() + "\"" : "");
}

}  // namespace

class AccessPageLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The desktop's own fonts, before the look replaces them.
        if (const int themed = qEnvironmentVariableIntValue("TAVRIK_THEME_FONT_PIXELS"); themed > 0) {
            const QFontInfo button(QApplication::font("QPushButton"));
            ASSERT_GE(button.pixelSize(), themed) << "the platform theme's font is not in force";
        }
        ApplicationLook::start({.appearance = Appearance::light});
    }
};

TEST_F(AccessPageLayout, EveryControlLiesInItsCardAndTabReachesEveryButton) {
    OnboardingHarness harness;
    harness.probeAnswer = FullDiskAccessState::notVerified;
    harness.privacySettingsAvailable = true;
    harness.settings.setValue(QString::fromLatin1(OnboardingModel::kStepKey), int(OnboardingPage::access));
    MemorySettingsStore motionSettings;
    MotionPreferences motion(motionSettings, nullptr, true);
    ManualTimeline timeline;
    ShellWindow window;
    auto* view = new OnboardingView(harness.make(), ViewEnvironment{&motion, &timeline, nullptr, nullptr, nullptr});
    window.setContent(view, true);
    window.resize(window.minimumSize());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    while (!harness.jobs.empty()) {
        auto job = std::move(harness.jobs.front());
        harness.jobs.pop_front();
        job();
    }
    timeline.advance(1);
    QApplication::processEvents();

    OnboardingAccessCard* card = view->accessCard();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    EXPECT_TRUE(window.rect().contains(rectIn(card, &window)))
        << "card " << rectIn(card, &window).x() << "," << rectIn(card, &window).y() << " "
        << card->width() << "x" << card->height() << " in a window of " << window.width() << "x" << window.height();

    const QList<QWidget*> parts = card->findChildren<QWidget*>();
    std::set<QAbstractButton*> buttons;
    for (QWidget* part : parts) {
        if (!part->isVisibleTo(&window)) continue;
        EXPECT_TRUE(card->rect().contains(rectIn(part, card))) << describe(part) << " leaves the card";
        // A text keeps its whole height at its width: no line cut off at the bottom.
        const int needed = part->hasHeightForWidth() ? part->heightForWidth(part->width())
                                                     : part->minimumSizeHint().height();
        EXPECT_GE(part->height(), needed) << describe(part);
        if (auto* button = qobject_cast<QAbstractButton*>(part); button && button->isEnabled()) {
            buttons.insert(button);
            // The bundled font, whatever font the platform theme gives buttons.
            EXPECT_EQ(QFontInfo(button->font()).family(), QStringLiteral("Inter")) << describe(button);
        }
    }
    ASSERT_FALSE(buttons.empty());
    EXPECT_TRUE(card->checkAgainButton()->isVisible()) << "\"Check again\" is there to reach";

    std::set<QAbstractButton*> reached;
    QWidget* first = nullptr;
    for (int press = 0; press < 60; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!focused) continue;
        if (focused == first) break;
        if (!first) first = focused;
        if (auto* button = qobject_cast<QAbstractButton*>(focused)) reached.insert(button);
    }
    for (QAbstractButton* button : buttons)
        EXPECT_TRUE(reached.count(button)) << describe(button) << " is not reached by Tab";
}

// Narrower than its three buttons, the card flows them onto further lines and grows by them.
// The card is laid out without a window on screen: a window manager would place and size a
// window of its own when it gets round to it, and a resize here must take effect at once.
TEST_F(AccessPageLayout, TheButtonRowFlowsOntoASecondLineWhenNarrow) {
    OnboardingAccessCard card;
    card.setAttribute(Qt::WA_DontShowOnScreen);
    OnboardingState::Access access;
    access.fullDiskAccess = FullDiskAccessState::notVerified;
    card.setInputs(access);
    for (const int width : {900, 420, 300}) {
        card.resize(width, card.heightForWidth(width) > 0 ? card.heightForWidth(width) : card.sizeHint().height());
        card.show();
        QApplication::processEvents();
        std::set<int> lines;
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(card.settingsButton()), static_cast<QAbstractButton*>(card.showApplicationButton()),
              static_cast<QAbstractButton*>(card.checkAgainButton())}) {
            if (!button->isVisible()) continue;
            lines.insert(button->mapTo(&card, QPoint(0, 0)).y());
            EXPECT_TRUE(card.rect().contains(rectIn(button, &card))) << describe(button) << " at width " << width;
            EXPECT_GE(button->width(), button->sizeHint().width()) << describe(button) << " at width " << width;
        }
        if (width == 900) {
            EXPECT_EQ(lines.size(), 1u);
        } else if (width == 300) {
            EXPECT_GE(lines.size(), 2u);
        }
    }
}
