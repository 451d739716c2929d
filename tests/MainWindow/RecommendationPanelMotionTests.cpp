// The sidebar footer's motion on its own, on a manual clock: the selection buttons and the copy
// feedback ease their changes (numbers roll, buttons fade to their new look) while other changes
// show at once; the Clean button's activity indicator turns only while a cleanup runs on screen; under
// reduce motion nothing moves and the shared ticker stays idle.

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "MainWindow/RecommendationPanel.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/ViewTestEnvironment.h"

namespace {

class SidebarFooterMotion : public ::testing::Test {
protected:
    void show(bool reduceMotion) {
        environment = std::make_unique<ViewTestEnvironment>(reduceMotion);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        panel = new RecommendationPanel({}, environment->view());
        layout->addWidget(panel);
        inputs.footer.hasSafeItems = true;
        inputs.footer.hasSnapshot = true;
        inputs.preview = RecommendationPanelRules::previewButton(0, 0, false, false, false);
        panel->setInputs(inputs);
        // What the window's binding does: the press selects every safe item, and the panel is
        // refreshed for the model's change, for the window state's, and once more.
        QObject::connect(panel, &RecommendationPanel::selectSafePressed, panel, [this] {
            inputs.footer.selectedSafeCount = 12;
            inputs.footer.selectedSafeBytes = 1'500'000'000;
            inputs.footer.hasSelection = true;
            panel->setInputs(inputs);
            inputs.footer.allSafeSelected = true;
            panel->setInputs(inputs);
            panel->setInputs(inputs);
        });
        QObject::connect(panel, &RecommendationPanel::clearAllPressed, panel, [this] {
            inputs.footer.selectedSafeCount = 0;
            inputs.footer.selectedSafeBytes = 0;
            inputs.footer.allSafeSelected = false;
            inputs.footer.hasSelection = false;
            panel->setInputs(inputs);
        });
        window->resize(390, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        idleClients = AnimationTicker::shared().clientCount();
    }
    // The ticker has handed out a frame since the clock moved.
    void nextFrame() {
        const unsigned long long frame = AnimationTicker::shared().frameCount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return AnimationTicker::shared().frameCount() > frame; }, 1000));
    }
    QImage look(QWidget* widget) const { return widget->grab().toImage(); }

    std::unique_ptr<ViewTestEnvironment> environment;
    std::unique_ptr<QWidget> window;
    RecommendationPanel* panel = nullptr;
    RecommendationPanelInputs inputs;
    int idleClients = 0;
};

TEST_F(SidebarFooterMotion, SelectionButtonsAndCopyFeedbackEaseTheirChangesOthersShowAtOnce) {
    show(false);
    panel->selectSafeButton()->click();
    // Texts are the new ones at once (assistive technology reads them); the drawing eases.
    EXPECT_EQ(panel->safeChipText(), QStringLiteral("12 safe items"));
    EXPECT_EQ(panel->selectSafeButton()->text(), QStringLiteral("Clear safe"));
    EXPECT_TRUE(panel->isFooterAnimating());
    EXPECT_EQ(AnimationTicker::shared().clientCount(), idleClients + 1);

    environment->timeline.advance(0.03);
    nextFrame();
    EXPECT_TRUE(panel->isFooterAnimating());
    const QImage chipRolling = look(panel->safeChip());
    const QImage buttonFading = look(panel->selectSafeButton());

    environment->timeline.advance(0.15);  // 0.18 s in all
    nextFrame();
    EXPECT_FALSE(panel->isFooterAnimating());
    EXPECT_EQ(AnimationTicker::shared().clientCount(), idleClients) << "the ticker is left once at rest";
    EXPECT_NE(look(panel->safeChip()), chipRolling) << "the number was still rolling";
    EXPECT_NE(look(panel->selectSafeButton()), buttonFading) << "the old title was still fading out";

    // A selection made elsewhere (the list's check boxes) shows at once.
    inputs.footer.selectedSafeCount = 3;
    panel->setInputs(inputs);
    EXPECT_FALSE(panel->isFooterAnimating());

    // The copy feedback eases in and, later, out again.
    for (bool copied : {true, false}) {
        inputs.footer.copied = copied;
        panel->setInputs(inputs);
        EXPECT_EQ(panel->copyButton()->text(), copied ? QStringLiteral("Copied") : QStringLiteral("Copy script"));
        EXPECT_TRUE(panel->isFooterAnimating()) << copied;
        environment->timeline.advance(0.2);
        EXPECT_FALSE(panel->isFooterAnimating()) << copied;
    }

    // A hidden footer takes no frames, even in the middle of a change.
    panel->clearAllButton()->click();
    EXPECT_TRUE(panel->isFooterAnimating());
    window->hide();
    EXPECT_EQ(AnimationTicker::shared().clientCount(), idleClients);
}

TEST_F(SidebarFooterMotion, UnderReduceMotionTheFooterChangesAtOnce) {
    show(true);
    panel->selectSafeButton()->click();
    EXPECT_FALSE(panel->isFooterAnimating());
    EXPECT_EQ(panel->footprintText(), QStringLiteral("1.5 GB"));
    const QImage chip = look(panel->safeChip());
    const QImage button = look(panel->selectSafeButton());
    environment->timeline.advance(0.05);
    EXPECT_EQ(look(panel->safeChip()), chip);
    EXPECT_EQ(look(panel->selectSafeButton()), button);
    inputs.footer.copied = true;
    panel->setInputs(inputs);
    EXPECT_FALSE(panel->isFooterAnimating());
    EXPECT_EQ(AnimationTicker::shared().clientCount(), idleClients);
}

TEST_F(SidebarFooterMotion, CleanIndicatorTurnsOnlyWhileACleanupRunsOnScreen) {
    show(false);
    QWidget* indicator = panel->cleanActivityIndicator();
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(panel->isCleanIndicatorSpinning());

    inputs.footer.isCleaning = true;
    inputs.footer.cleanupCurrentTitle = "Next.js build output";
    inputs.footer.cleanupProgress = 1;
    inputs.footer.cleanupTotal = 2;
    panel->setInputs(inputs);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_TRUE(panel->isCleanIndicatorSpinning());
    EXPECT_EQ(panel->cleanButton()->text(), QStringLiteral("Next.js build output \u00B7 1/2"));
    const QImage start = look(indicator);
    environment->timeline.advance(0.3);
    EXPECT_NE(look(indicator), start) << "the spokes have turned";

    window->hide();
    EXPECT_FALSE(panel->isCleanIndicatorSpinning());
    window->show();
    EXPECT_TRUE(panel->isCleanIndicatorSpinning());

    // Reduce motion switched on mid-cleanup: the indicator stays, still.
    environment->motion.setAppSetting(true);
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_FALSE(panel->isCleanIndicatorSpinning());
    const QImage still = look(indicator);
    environment->timeline.advance(0.3);
    EXPECT_EQ(look(indicator), still);
    environment->motion.setAppSetting(false);
    EXPECT_TRUE(panel->isCleanIndicatorSpinning());

    // The cleanup ends: the symbol is back and nothing ticks.
    inputs.footer.isCleaning = false;
    panel->setInputs(inputs);
    EXPECT_FALSE(indicator->isVisible());
    EXPECT_FALSE(panel->isCleanIndicatorSpinning());
    EXPECT_EQ(AnimationTicker::shared().clientCount(), idleClients);
}

}  // namespace
