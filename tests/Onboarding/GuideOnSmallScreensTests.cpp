// The first-run guide and the welcome sheet on the smallest screens they serve: a 1366 by 768
// laptop at 150 % (910 by 512 points) and a 1280 by 720 screen. On every page the card lies
// inside the window, the page's title stands whole at first view with a way on (the forward
// button, the review page's choices or a Continue that brings them), the wheel reaches the page's
// last item, and the artwork's mascot keeps clear of its brand row and its tagline.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "App/ShellWindow.h"
#include "Onboarding/OnboardingAccessCard.h"
#include "Onboarding/OnboardingArtwork.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingScanChoices.h"
#include "Onboarding/OnboardingTestSupport.h"
#include "Onboarding/OnboardingView.h"
#include "Support/OffscreenScreens.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

using tavrik::test::OnboardingHarness;
using Presentation = OnboardingModel::Presentation;

namespace {

const tavrik::test::TestScreen kSmallScreens[] = {
    {"laptop150", 910, 512, 1.5},
    {"hd720", 1280, 720, 1.0},
};

QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

std::string text(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

std::string text(const QRectF& rect) {
    return text(rect.toAlignedRect());
}

// The page's last item: the last highlight, the access card, the last scan choice.
QRect lastItem(const OnboardingView& view, QWidget* within) {
    auto* page = qobject_cast<QScrollArea*>(view.pageWidget());
    if (auto* list = page->findChild<OnboardingHighlightList*>()) {
        const std::vector<AccessibleItem> items = list->accessibleItems();
        if (items.empty()) return {};
        return items.back().rect.toAlignedRect().translated(list->mapTo(within, QPoint(0, 0)));
    }
    if (OnboardingAccessCard* card = view.accessCard()) return rectIn(card, within);
    if (OnboardingScanChoiceList* choices = view.scanChoices()) return rectIn(choices, within);
    return {};
}

// Turns the wheel down over the page until it moves no further.
void wheelToTheEnd(QScrollArea* page) {
    QWidget* viewport = page->viewport();
    const QPointF centre = QRectF(viewport->rect()).center();
    for (int turn = 0; turn < 60; ++turn) {
        const int before = page->verticalScrollBar()->value();
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QApplication::processEvents();
        if (page->verticalScrollBar()->value() == before) return;
    }
}

void checkEveryPage(OnboardingView& view, QWidget* window, OnboardingHarness& harness, ManualTimeline& timeline) {
    const QRect inWindow = rectIn(&view, window);
    EXPECT_TRUE(window->rect().contains(inWindow)) << "the guide " << text(inWindow) << " leaves its window "
                                                   << text(window->rect());
    for (const OnboardingPage page : OnboardingRules::kPages) {
        SCOPED_TRACE(OnboardingRules::title(page));
        view.model().showPage(page);
        harness.runJobs();
        timeline.advance(0);
        timeline.advance(1);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();

        const QRect card = rectIn(view.card(), &view);
        EXPECT_TRUE(view.rect().contains(card)) << "the card " << text(card) << " leaves the guide " << text(view.rect());
        for (QWidget* part : {static_cast<QWidget*>(view.header()), static_cast<QWidget*>(view.footer()),
                              view.pageWidget(), static_cast<QWidget*>(view.artwork())}) {
            EXPECT_TRUE(card.contains(rectIn(part, &view)))
                << part->metaObject()->className() << " " << text(rectIn(part, &view)) << " leaves the card " << text(card);
        }
        auto* scroll = qobject_cast<QScrollArea*>(view.pageWidget());
        ASSERT_NE(scroll, nullptr) << "the page scrolls";
        QWidget* viewport = scroll->viewport();
        ASSERT_EQ(scroll->verticalScrollBar()->value(), 0);

        // The title whole, at first view.
        auto* title = scroll->findChild<OnboardingText*>(QStringLiteral("pageTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "a line of the title is cut";
        const QRect titleShown = rectIn(title, viewport);
        EXPECT_TRUE(viewport->rect().contains(titleShown))
            << "the title " << text(titleShown) << " in a page of " << text(viewport->rect());
        for (auto* words : scroll->findChildren<OnboardingText*>()) {
            if (!words->isVisibleTo(scroll)) continue;
            EXPECT_GE(words->height(), words->heightForWidth(words->width())) << words->text().toStdString();
        }

        // The way on at first view: the footer's forward button, or on the review page its
        // choices; where those do not show whole under the title, "Continue", which brings them
        // whole into view with the keys on them (and gives way to the badge).
        QPushButton* forward = view.footer()->forwardButton();
        if (OnboardingScanChoiceList* choices = view.scanChoices()) {
            if (viewport->rect().contains(rectIn(choices, viewport))) {
                EXPECT_FALSE(forward->isVisible());
            } else {
                ASSERT_TRUE(forward->isVisible()) << "the choices are out of view, and nothing leads there";
                EXPECT_TRUE(card.contains(rectIn(forward, &view))) << "Continue leaves the card";
                QTest::mouseClick(forward, Qt::LeftButton);
                QApplication::processEvents();
                EXPECT_TRUE(viewport->rect().contains(rectIn(choices, viewport)))
                    << "the choices " << text(rectIn(choices, viewport)) << " in a page of " << text(viewport->rect());
                EXPECT_TRUE(choices->hasFocus());
                EXPECT_FALSE(forward->isVisible()) << "Continue stays once the choices show";
                scroll->verticalScrollBar()->setValue(0);
                QApplication::processEvents();
                EXPECT_TRUE(forward->isVisible()) << "Continue comes back with the title";
            }
        } else {
            ASSERT_TRUE(forward->isVisible());
            EXPECT_TRUE(card.contains(rectIn(forward, &view))) << "the forward button leaves the card";
        }

        // The wheel reaches the page's last item: whole, or its end where it is taller than the page.
        wheelToTheEnd(scroll);
        const QRect last = lastItem(view, viewport);
        ASSERT_FALSE(last.isEmpty());
        const QRect shown = viewport->rect();
        if (last.height() <= shown.height()) {
            EXPECT_TRUE(shown.contains(last)) << "the last item " << text(last) << " stays out of the page " << text(shown);
        } else {
            EXPECT_LE(last.bottom(), shown.bottom()) << "the end of " << text(last) << " stays below the page " << text(shown);
        }
        scroll->verticalScrollBar()->setValue(0);

        // The artwork's texts keep clear of the mascot.
        OnboardingArtworkPanel* artwork = view.artwork();
        const OnboardingArtworkPanel::Parts parts = artwork->partsAt(page, QSizeF(artwork->size()));
        const QRectF panel(artwork->rect());
        EXPECT_FALSE(parts.mascot.intersects(parts.tagline))
            << "the mascot " << text(parts.mascot) << " under the tagline " << text(parts.tagline);
        EXPECT_FALSE(parts.mascot.intersects(parts.brand))
            << "the mascot " << text(parts.mascot) << " under the brand " << text(parts.brand);
        EXPECT_FALSE(parts.tagline.intersects(parts.closing));
        for (const QRectF& part : {parts.brand, parts.mascot, parts.tagline, parts.closing})
            EXPECT_TRUE(panel.contains(part)) << text(part) << " leaves the panel " << text(panel);
        EXPECT_GT(parts.mascot.height(), 0.2 * panel.height()) << "the mascot still shows";
    }
}

}  // namespace

TEST(GuideOnSmallScreens, EveryPageFitsOrScrollsInTheWindowAndTheSheet) {
    tavrik::test::expectPassesOnScreens(kSmallScreens, "GuideOnSmallScreens.DISABLED_OnTheseScreens");
}

TEST(GuideOnSmallScreens, DISABLED_OnTheseScreens) {
    ViewFonts::registerBundled();  // the guide's texts in the application's own fonts
    for (const tavrik::test::TestScreen& screen : kSmallScreens) {
        for (const Presentation presentation : {Presentation::firstRun, Presentation::welcomeGuide}) {
            SCOPED_TRACE(std::string(screen.name) +
                         (presentation == Presentation::firstRun ? ", first-run window" : ", welcome sheet"));
            OnboardingHarness harness;
            // Every step open in the first-run guide too.
            harness.settings.setValue(QString::fromLatin1(OnboardingModel::kStepKey), int(OnboardingPage::review));
            MemorySettingsStore motionSettings;
            MotionPreferences motion(motionSettings, nullptr, true);
            ManualTimeline timeline;
            const ViewEnvironment environment{&motion, &timeline, nullptr, nullptr, nullptr};
            ShellWindow window;
            window.menuBar()->addMenu(QStringLiteral("File"));
            ASSERT_TRUE(tavrik::test::placeOn(&window, screen.name));
            auto* view = new OnboardingView(harness.make(presentation), environment);
            if (presentation == Presentation::firstRun) {
                window.setContent(view, true);
            } else {
                window.setContent(new QWidget, false);
            }
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.height() <= screen.height && window.width() <= screen.width; }));
            if (presentation == Presentation::firstRun) {
                checkEveryPage(*view, &window, harness, timeline);
                continue;
            }
            // The welcome sheet as the application presents it.
            window.sheets().present(QStringLiteral("welcome"), view, [] {},
                                    QSize(ShellWindow::kMinimumWidth, ShellWindow::kOnboardingMinimumHeight));
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.sheets().isShown(QStringLiteral("welcome")); }));
            QDialog* sheet = window.sheets().sheet(QStringLiteral("welcome"));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            EXPECT_LE(sheet->height(), screen.height);
            checkEveryPage(*view, sheet, harness, timeline);
            window.sheets().dismiss(QStringLiteral("welcome"));
        }
    }
}
