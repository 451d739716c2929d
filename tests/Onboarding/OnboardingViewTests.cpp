#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "App/ShellWindow.h"
#include "App/TavrikApp.h"
#include "MainWindow/MainWindowView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Onboarding/OnboardingAccessCard.h"
#include "Onboarding/OnboardingArtwork.h"
#include "Onboarding/OnboardingParts.h"
#include "Onboarding/OnboardingScanChoices.h"
#include "Onboarding/OnboardingTestSupport.h"
#include "Onboarding/OnboardingView.h"
#include "Platform/FileManagerHandOff.h"
#include "Support/AccessibilityAudit.h"
#include "Support/KeyboardAccess.h"
#include "Support/TempDir.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleTree.h"
#include "ViewKit/AlertBoxes.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MotionPreferences.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/SheetHost.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/ViewEnvironment.h"
#include "ViewKit/ViewFonts.h"
#include "ViewKit/ViewTimeline.h"

using tavrik::test::OnboardingHarness;
using tavrik::test::TempDir;
using P = OnboardingPage;
using Presentation = OnboardingModel::Presentation;

namespace {

// The guide in a window of its own, on screen, with a hand-driven clock.
struct GuideFixture {
    OnboardingHarness harness;
    MemorySettingsStore motionSettings;
    MotionPreferences motion;
    ManualTimeline timeline;
    RecordingFileManager fileManager;
    std::unique_ptr<OnboardingView> view;

    explicit GuideFixture(Presentation presentation = Presentation::firstRun, std::optional<int> step = {},
                          bool reduceMotion = false, std::function<void(OnboardingHarness&)> prepare = {})
        : motion(motionSettings, nullptr, reduceMotion) {
        if (step) harness.settings.setValue(QString::fromLatin1(OnboardingModel::kStepKey), *step);
        if (prepare) prepare(harness);
        view = std::make_unique<OnboardingView>(harness.make(presentation), environment());
        view->resize(1100, 720);
    }
    ViewEnvironment environment() { return {&motion, &timeline, nullptr, nullptr, &fileManager}; }
    OnboardingModel& model() { return view->model(); }

    void show() {
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
    }
    // Runs the held work, the refresh it causes and every animation to its end.
    void settle() {
        harness.runJobs();
        timeline.advance(0);
        timeline.advance(1);
        QCoreApplication::processEvents();
    }
    // Return as the user presses it: to the widget holding the focus (or the one given).
    void pressReturn(QWidget* target = nullptr) {
        if (!target) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing holds the focus";
        QTest::keyClick(target, Qt::Key_Return);
        settle();
    }
    QString counter() const { return view->header()->counter()->text(); }
};

// The pointer moving to `point` of `widget`, as the window delivers it.
void movePointer(QWidget* widget, const QPointF& point) {
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QString pageTitle(const OnboardingView& view) {
    auto* title = view.pageWidget()->findChild<OnboardingText*>(QStringLiteral("pageTitle"));
    return title ? title->text() : QString();
}

}  // namespace

// The focus stays in the footer as the pages change, so a screen reader is told each page's title
// and text: the first as the window opens (its activation only names the window and the focused
// button), each later one as it comes. The guide is the content of a window of the shell's, as in
// the application.
TEST(OnboardingView, EachPageIsAnnouncedWithItsTitleAndTextFromTheFirst) {
    GuideFixture guide;
    const auto spoken = [](OnboardingPage page) {
        return QString::fromStdString(OnboardingRules::title(page)) + QLatin1Char('\n') +
               QString::fromStdString(OnboardingRules::text(page));
    };
    QWidget shell;
    auto* column = new QVBoxLayout(&shell);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(guide.view.get());
    shell.resize(1100, 720);
    // The fixture owns the guide: it leaves the shell before the shell goes.
    const auto leave = qScopeGuard([&] { guide.view->setParent(nullptr); });
    shell.show();
    shell.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell));
    guide.settle();
    QAccessibleInterface* opening = ScreenReader::lastSaid(&shell);
    ASSERT_NE(opening, nullptr) << "the opening page is not read";
    EXPECT_EQ(opening->text(QAccessible::Name), spoken(guide.model().flow().page));
    // Read once: the window losing and getting back the activation does not read it again.
    guide.view->clearFocus();
    QApplication::setActiveWindow(nullptr);
    shell.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shell));
    guide.settle();
    EXPECT_EQ(ScreenReader::lastSaid(&shell), opening);

    guide.view->footer()->forwardButton()->click();
    guide.settle();
    const OnboardingPage page = guide.model().flow().page;
    QAccessibleInterface* announced = ScreenReader::lastSaid(&shell);
    ASSERT_NE(announced, nullptr);
    ASSERT_NE(announced, opening);
    // The title (a sentence of its own) and the text on a line of their own, never "..".
    EXPECT_EQ(announced->text(QAccessible::Name), spoken(page));
    EXPECT_FALSE(announced->text(QAccessible::Name).contains(QStringLiteral("..")));
}

// The Welcome guide comes up as a sheet, a dialog: a screen reader reads a dialog's texts as it is
// activated, the opening page among them, which is therefore not said again; a later page is.
TEST(OnboardingView, TheGuideInADialogLeavesItsOpeningPageToTheDialogsReading) {
    GuideFixture guide(Presentation::welcomeGuide);
    QDialog sheet;
    auto* column = new QVBoxLayout(&sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(guide.view.get());
    sheet.resize(1100, 720);
    const auto leave = qScopeGuard([&] { guide.view->setParent(nullptr); });
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&sheet)->role(), QAccessible::Dialog);
    for (int turn = 0; turn < 3; ++turn) guide.settle();
    EXPECT_EQ(ScreenReader::lastSaid(&sheet), nullptr) << "the opening page is read twice";
    guide.view->footer()->forwardButton()->click();
    guide.settle();
    QAccessibleInterface* announced = ScreenReader::lastSaid(&sheet);
    ASSERT_NE(announced, nullptr) << "a later page is not said";
    EXPECT_TRUE(announced->text(QAccessible::Name).startsWith(
        QString::fromStdString(OnboardingRules::title(guide.model().flow().page))));
}

// The forward button that holds the keyboard across a page change and takes another name says
// it after the page; a button that keeps its name, or one renamed away from the keyboard, does not.
TEST(OnboardingView, TheFocusedButtonRenamedByAPageChangeSaysItsNewName) {
    struct Row {
        int step;
        bool keysOnForward;  // otherwise on Back, and the forward button is clicked
        const char* lastSaid;  // null: the new page's title and text
    };
    const Row rows[] = {
        {0, true, nullptr},
        {1, true, "Choose what to scan"},
        {1, false, nullptr},
    };
    for (const Row& row : rows) {
        GuideFixture guide(Presentation::firstRun, row.step);
        guide.show();
        QAbstractButton* forward = guide.view->footer()->forwardButton();
        QAbstractButton* keys = row.keysOnForward ? forward : guide.view->footer()->backButton();
        if (!row.keysOnForward) {
            ASSERT_TRUE(keys->isVisible()) << row.step;
        }
        keys->setFocus(Qt::TabFocusReason);
        if (row.keysOnForward) {
            guide.pressReturn(forward);
        } else {
            forward->click();
            guide.settle();
        }
        ASSERT_TRUE(keys->hasFocus()) << row.step << " the keys left the button";
        const OnboardingPage page = guide.model().flow().page;
        const QString pageWords = QString::fromStdString(OnboardingRules::title(page)) + QLatin1Char('\n') +
                                  QString::fromStdString(OnboardingRules::text(page));
        QAccessibleInterface* said = ScreenReader::lastSaid(guide.view.get());
        ASSERT_NE(said, nullptr) << row.step;
        EXPECT_EQ(said->text(QAccessible::Name), row.lastSaid ? QString::fromUtf8(row.lastSaid) : pageWords)
            << row.step << " keys on forward " << row.keysOnForward;
        // Said once: nothing more once the guide has settled.
        guide.settle();
        EXPECT_EQ(ScreenReader::lastSaid(guide.view.get()), said) << row.step;
    }
}

TEST(OnboardingView, ReturnWalksThePagesAndTheFooterFollows) {
    GuideFixture guide;
    guide.show();
    OnboardingFooter* footer = guide.view->footer();
    struct Row {
        const char* counter;
        bool back;
        QString forward;  // empty: the badge
        bool status;
    };
    const Row rows[] = {
        {"01 / 04", false, QStringLiteral("Continue"), false},
        {"02 / 04", true, QStringLiteral("Continue"), false},
        {"03 / 04", true, QStringLiteral("Choose what to scan"), true},
        {"04 / 04", true, QString(), true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(guide.counter(), row.counter);
        EXPECT_EQ(footer->backButton()->isVisible(), row.back) << row.counter;
        EXPECT_EQ(footer->forwardButton()->isVisible(), !row.forward.isEmpty()) << row.counter;
        EXPECT_EQ(footer->badge()->isVisible(), row.forward.isEmpty()) << row.counter;
        if (!row.forward.isEmpty()) {
            EXPECT_EQ(footer->forwardButton()->text(), row.forward);
        }
        EXPECT_EQ(footer->statusLine()->isVisible(), row.status) << row.counter;
        EXPECT_EQ(pageTitle(*guide.view),
                  QString::fromStdString(OnboardingRules::title(guide.model().flow().page)));
        guide.pressReturn();
    }
    // The review page opens with the keyboard on the primary choice, no ring showing (the
    // forward button it had went with the page); Return there starts that choice.
    EXPECT_EQ(guide.counter(), "04 / 04");
    EXPECT_EQ(QApplication::focusWidget(), guide.view->scanChoices());
    EXPECT_FALSE(guide.view->header()->stepBar()->showsFocusRing());
    EXPECT_EQ(guide.harness.startedFolders, std::vector<std::string>{"/"});

    // Back clicked with the pointer shows no ring: Return is the page's again (forward), not
    // Back's a second time.
    QTest::mouseClick(footer->backButton(), Qt::LeftButton);
    guide.settle();
    EXPECT_EQ(guide.counter(), "03 / 04");
    EXPECT_FALSE(FocusRing::shows(QApplication::focusWidget()));
    guide.pressReturn();
    EXPECT_EQ(guide.counter(), "04 / 04");

    // Return on a button the keyboard went to presses that button: on Back it goes back.
    footer->backButton()->click();
    guide.settle();
    tavrik::test::press(Qt::Key_Tab);
    ASSERT_TRUE(tavrik::test::tabTo(footer->backButton()));
    ASSERT_TRUE(FocusRing::shows(footer->backButton()));
    guide.pressReturn();
    EXPECT_EQ(guide.counter(), "02 / 04");
}

// Return typed into the freshly opened guide, as the window delivers it to whatever took the focus
// unseen, goes forward: a control the keyboard has not been seen on takes no Return of its own.
TEST(OnboardingView, ReturnInTheFreshlyOpenedGuideGoesForward) {
    GuideFixture guide;
    guide.show();
    EXPECT_EQ(guide.counter(), "01 / 04");
    QTest::keyClick(guide.view->windowHandle(), Qt::Key_Return);
    guide.settle();
    EXPECT_EQ(guide.counter(), "02 / 04") << "focus on "
                                          << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

TEST(OnboardingView, StepBarOpensOnlyThePagesReachedAndBackKeepsThemOpen) {
    GuideFixture guide(Presentation::firstRun, 1);
    guide.show();
    OnboardingStepBar* bar = guide.view->header()->stepBar();
    const auto clickStep = [&](P step) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->indicatorRect(step).center().toPoint());
        guide.settle();
    };
    EXPECT_EQ(guide.view->header()->closeButton(), nullptr);
    clickStep(P::review);  // locked
    EXPECT_EQ(guide.counter(), "02 / 04");
    guide.view->footer()->forwardButton()->click();
    guide.settle();
    guide.view->footer()->forwardButton()->click();
    guide.settle();
    clickStep(P::welcome);
    EXPECT_EQ(guide.counter(), "01 / 04");
    for (P step : OnboardingRules::kPages) EXPECT_TRUE(bar->isIndicatorEnabled(step));
    clickStep(P::review);
    EXPECT_EQ(guide.counter(), "04 / 04");

    // Escape does nothing in the first-run guide.
    QSignalSpy closes(guide.view.get(), &OnboardingView::closeRequested);
    QTest::keyClick(guide.view.get(), Qt::Key_Escape);
    EXPECT_EQ(closes.count(), 0);
}

TEST(OnboardingView, WelcomeGuideInASheetClosesAndKeepsReturnOnTheForwardButton) {
    QWidget window;
    window.resize(1300, 900);
    window.show();
    // On screen first: a sheet asked for before that waits for it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetHost sheets(&window);
    OnboardingHarness harness;
    MemorySettingsStore motionSettings;
    MotionPreferences motion(motionSettings, nullptr, false);
    auto* view = new OnboardingView(harness.make(Presentation::welcomeGuide),
                                    ViewEnvironment{&motion, nullptr, nullptr, nullptr, nullptr});
    int closed = 0;
    QObject::connect(view, &OnboardingView::closeRequested, [&] {
        ++closed;
        sheets.dismiss(QStringLiteral("welcome"));
    });
    sheets.present(QStringLiteral("welcome"), view, {}, QSize(1100, 720));
    QDialog* dialog = sheets.sheet(QStringLiteral("welcome"));
    ASSERT_NE(dialog, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

    // Only the forward button is a default button inside the dialog.
    OnboardingFooter* footer = view->footer();
    EXPECT_TRUE(footer->forwardButton()->isDefault());
    EXPECT_FALSE(footer->backButton()->autoDefault());
    EXPECT_FALSE(footer->forwardButton()->autoDefault());
    for (P step : OnboardingRules::kPages) EXPECT_TRUE(view->header()->stepBar()->isIndicatorEnabled(step));

    const QWidget* firstPage = view->pageWidget();
    QTest::keyClick(dialog, Qt::Key_Return);
    // The next page, once it is on screen.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->model().flow().page == P::discover && view->pageWidget() != firstPage; }, 5000));
    EXPECT_EQ(harness.settings.value(QString::fromLatin1(OnboardingModel::kStepKey)), QVariant());

    ASSERT_NE(view->header()->closeButton(), nullptr);
    view->header()->closeButton()->click();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sheets.isPresented(QStringLiteral("welcome")));

    // Escape asks the same.
    auto* again = new OnboardingView(harness.make(Presentation::welcomeGuide),
                                     ViewEnvironment{&motion, nullptr, nullptr, nullptr, nullptr});
    QObject::connect(again, &OnboardingView::closeRequested, [&] {
        ++closed;
        sheets.dismiss(QStringLiteral("welcome"));
    });
    sheets.present(QStringLiteral("welcome"), again, {}, QSize(1100, 720));
    sheets.sheet(QStringLiteral("welcome"))->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheets.sheet(QStringLiteral("welcome"))));
    QTest::keyClick(sheets.sheet(QStringLiteral("welcome")), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 2; }, 5000)) << closed;
}

TEST(OnboardingView, RefusalShowsThePlainAlertUntilItIsDismissed) {
    GuideFixture guide;
    guide.show();
    guide.harness.startAnswer = QStringLiteral("<b>Projects</b> & %1 is busy.");
    guide.model().startScan("/data");
    guide.settle();
    QMessageBox* alert = guide.view->alertBox();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QString::fromUtf8(OnboardingRules::kAlertTitle));
    EXPECT_EQ(alert->informativeText(), *guide.harness.startAnswer);
    // The application's own symbol, and room for a path: a few long lines, not many short ones.
    EXPECT_EQ(alert->icon(), QMessageBox::NoIcon);
    EXPECT_FALSE(alert->iconPixmap().isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->isVisible(); }));
    int detailLabels = 0;
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (label->text() == *guide.harness.startAnswer) {
            ++detailLabels;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_GE(label->width(), AlertBoxes::kDetailWidth);
        }
    }
    EXPECT_EQ(detailLabels, 1);
    alert->button(QMessageBox::Ok)->click();
    guide.settle();
    EXPECT_FALSE(guide.model().alert().scanError.has_value());
    EXPECT_EQ(guide.view->alertBox(), nullptr);

    // A second failure shows it again; a start that succeeds takes it away.
    guide.model().startScan("/data");
    guide.settle();
    ASSERT_NE(guide.view->alertBox(), nullptr);
    guide.harness.startAnswer.reset();
    guide.model().startScan("/");
    guide.settle();
    EXPECT_EQ(guide.view->alertBox(), nullptr);
}

TEST(OnboardingView, DraggedFolderShowsTheOverlayAndMovesToAccess) {
    TempDir dir;
    GuideFixture guide;
    guide.show();
    QWidget* overlay = guide.view->dropOverlay();
    const auto overlayShown = [&] {
        // On screen, over the whole card, and stacked above it.
        const QObjectList& children = guide.view->children();
        return overlay->isVisible() && overlay->geometry() == guide.view->card()->geometry() &&
               children.indexOf(overlay) > children.indexOf(guide.view->card());
    };
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.mkdirs("Projects")))});
    const QPoint centre = guide.view->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(guide.view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(overlayShown());
    guide.settle();  // faded in, and it stays
    EXPECT_TRUE(overlayShown());

    // Leaving fades it out and takes it away.
    QDragLeaveEvent leave;
    QApplication::sendEvent(guide.view.get(), &leave);
    EXPECT_TRUE(overlay->isVisible());
    guide.settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); })) << "gone once faded out";

    QApplication::sendEvent(guide.view.get(), &enter);
    EXPECT_TRUE(overlayShown());
    QDropEvent drop(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(guide.view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    guide.settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }));
    EXPECT_EQ(guide.counter(), "03 / 04");
    EXPECT_EQ(guide.model().flow().pendingDropPath, dir / "Projects");
    delete data;
}

TEST(OnboardingView, ADragWithoutALocalLinkIsRefusedAtTheDoor) {
    TempDir dir;
    GuideFixture guide;
    guide.show();
    const QString folder = QString::fromStdString(dir.mkdirs("Projects"));
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    };
    const Case cases[] = {
        {"a web link", {QUrl(QStringLiteral("https://example.com/Projects"))}, false},
        {"text without links", {}, false},
        {"a web link before a folder", {QUrl(QStringLiteral("https://example.com")), QUrl::fromLocalFile(folder)}, true},
    };
    for (const Case& c : cases) {
        QMimeData data;
        if (c.urls.isEmpty()) {
            data.setText(QStringLiteral("Projects"));
        } else {
            data.setUrls(c.urls);
        }
        QDragEnterEvent enter(guide.view->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(guide.view.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
        EXPECT_EQ(guide.view->dropOverlay()->isVisible(), c.accepted) << c.name;
        if (c.accepted) {
            // The folder is what the drop hands on, never the web link before it.
            QDropEvent drop(guide.view->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(guide.view.get(), &drop);
            guide.settle();
            EXPECT_EQ(guide.model().flow().pendingDropPath, dir / "Projects") << c.name;
            EXPECT_EQ(guide.view->alertBox(), nullptr) << c.name;
        }
    }
}

TEST(OnboardingArtworkCache, KeepsFourPicturesAndAsksAgainForOneThatFailed) {
    std::map<QString, int> loads;
    OnboardingArtworkCache cache([&](const QString& name) -> OnboardingPicture {
        ++loads[name];
        if (name.startsWith(QStringLiteral("broken"))) return nullptr;
        return std::make_shared<QSvgRenderer>(
            QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='10' height='10'/></svg>"));
    });
    for (const char* name : {"a", "b", "c", "d", "a"}) EXPECT_NE(cache.picture(QString::fromLatin1(name)), nullptr);
    EXPECT_EQ(loads[QStringLiteral("a")], 1);  // the second time from the cache
    EXPECT_EQ(cache.count(), 4);

    EXPECT_EQ(cache.picture(QStringLiteral("broken")), nullptr);
    EXPECT_EQ(cache.picture(QStringLiteral("broken")), nullptr);
    EXPECT_EQ(loads[QStringLiteral("broken")], 2);
    EXPECT_FALSE(cache.contains(QStringLiteral("broken")));

    cache.picture(QStringLiteral("e"));  // the least recently used ("b") makes room
    EXPECT_EQ(cache.count(), 4);
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    EXPECT_TRUE(cache.contains(QStringLiteral("a")));
}

TEST(OnboardingArtworkPanel, EveryPageDrawsWithAndWithoutItsPictures) {
    OnboardingArtworkCache empty([](const QString&) { return OnboardingPicture(); });
    OnboardingArtworkPanel bare(ViewEnvironment{}, &empty);
    OnboardingArtworkPanel shipped(ViewEnvironment{});
    for (P page : OnboardingRules::kPages) {
        for (OnboardingArtworkPanel* panel : {&bare, &shipped}) {
            const QImage image = panel->render(page, QSize(414, 636), 1);
            // Drawn edge to edge: the backdrop or its gradient, never a hole.
            EXPECT_EQ(qAlpha(image.pixel(200, 5)), 255);
            EXPECT_EQ(qAlpha(image.pixel(5, 630)), 255);
        }
        shipped.setPage(page);
        EXPECT_EQ(shipped.accessibleName(), QString::fromUtf8(OnboardingRules::artwork(page).accessibleDescription));
    }
    EXPECT_EQ(shipped.accessibleName(), QStringLiteral("Tavrik holds a review card and a green checkmark."));
}

// The panel's leading corners are the card's, rounded: at pixel ratios where the panel ends inside a
// row or column of pixels, nothing of the picture shows outside the rounded corner, so no line
// runs on under the corner's curve (only the pixels the curve itself crosses are partly covered).
TEST(OnboardingArtworkPanel, NothingOfThePictureShowsOutsideItsRoundedCorners) {
    OnboardingArtworkPanel panel(ViewEnvironment{});
    const double radius = 24;
    panel.setCornerRadius(radius);
    for (const double ratio : {1.0, 1.25, 1.5, 1.75}) {
        for (const QSize size : {QSize(330, 437), QSize(341, 500)}) {
            const QImage image = panel.render(OnboardingPage::welcome, size, ratio);
            std::vector<std::string> shown;
            // Device pixels whose whole square lies outside the corners' circles.
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < static_cast<int>(std::ceil(radius * ratio)) + 1; ++x) {
                    const double left = x / ratio, right = (x + 1) / ratio, top = y / ratio, bottom = (y + 1) / ratio;
                    const QPointF centres[] = {{radius, radius}, {radius, size.height() - radius}};
                    bool outside = false;
                    for (const QPointF& centre : centres) {
                        const bool inCornerBox = (centre.y() == radius) ? bottom <= radius : top >= size.height() - radius;
                        // The square's nearest point to the centre lies beyond the radius.
                        const double nx = std::clamp(centre.x(), left, right), ny = std::clamp(centre.y(), top, bottom);
                        if (inCornerBox && std::hypot(nx - centre.x(), ny - centre.y()) > radius) outside = true;
                    }
                    if (top >= size.height()) outside = true;  // below the panel altogether
                    if (outside && qAlpha(image.pixel(x, y)) > 0)
                        shown.push_back(std::to_string(x) + "," + std::to_string(y));
                }
            }
            EXPECT_TRUE(shown.empty()) << "at " << ratio << ", " << size.width() << "x" << size.height() << ": "
                                       << shown.size() << " pixels outside the corners, first at " << shown.front();
        }
    }
}

// The backdrop covers the panel and is cut where the panel's proportions differ from its own, so a
// sparkle lands elsewhere at each size: at every size the guide gives its panel (a 1366 by 768
// laptop at 150 % up to the largest card) none lies under the brand row, the tagline or the closing
// line, nor between the tagline and the closing line; nor does any of the backdrop's small stars
// sit in a gap between two words, where it would read as a dot of the text ("what·matters").
TEST(OnboardingArtworkPanel, TheBackdropsSparklesStayClearOfTheTextsAtEverySize) {
    ViewFonts::registerBundled();  // the texts in the application's own fonts
    OnboardingArtworkPanel panel(ViewEnvironment{});
    for (P page : OnboardingRules::kPages) {
        SCOPED_TRACE(OnboardingRules::title(page));
        const OnboardingPicture backdrop = OnboardingArtworkCache::shared().picture(
            QString::fromUtf8(OnboardingRules::artwork(page).backdrop));
        ASSERT_NE(backdrop, nullptr);
        const QRectF viewBox = backdrop->viewBoxF();
        std::vector<QRectF> sparkles;  // in the picture's own units
        for (int n = 1; backdrop->elementExists(QStringLiteral("sparkle%1").arg(n)); ++n) {
            const QString id = QStringLiteral("sparkle%1").arg(n);
            sparkles.push_back(backdrop->transformForElement(id).mapRect(backdrop->boundsOnElement(id)));
        }
        ASSERT_FALSE(sparkles.empty()) << "the backdrop names its sparkles";
        // The stars: the backdrop's small discs, as its file gives them.
        std::vector<QRectF> stars;
        QFile file(QStringLiteral(":/onboarding/") + QString::fromUtf8(OnboardingRules::artwork(page).backdrop) +
                   QStringLiteral(".svg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (QXmlStreamReader xml(&file); !xml.atEnd();) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QStringLiteral("circle")) continue;
            const QXmlStreamAttributes a = xml.attributes();
            const double r = a.value(QStringLiteral("r")).toDouble();
            if (r > 3) continue;  // a ring or a glow, no star
            stars.emplace_back(a.value(QStringLiteral("cx")).toDouble() - r, a.value(QStringLiteral("cy")).toDouble() - r,
                               2 * r, 2 * r);
        }
        ASSERT_GT(stars.size(), 10u);
        std::map<std::string, std::string> faults;  // a fault, once, with the first size it shows at
        for (int width = 330; width <= 430; width += 4) {
            for (int height = 380; height <= 636; height += 8) {
                const OnboardingArtworkPanel::Parts parts = panel.partsAt(page, QSizeF(width, height));
                const double scale = parts.backdrop.width() / viewBox.width();
                ASSERT_GT(parts.wordGaps.size(), 6u) << "the tagline's and the closing line's gaps";
                for (std::size_t n = 0; n < stars.size(); ++n) {
                    const QRectF drawn(parts.backdrop.topLeft() + (stars[n].topLeft() - viewBox.topLeft()) * scale,
                                       stars[n].size() * scale);
                    for (const QRectF& gap : parts.wordGaps) {
                        if (drawn.intersects(gap))
                            faults.emplace("the star at " + std::to_string(stars[n].center().x()) + "," +
                                               std::to_string(stars[n].center().y()) + " in a gap between words",
                                           std::to_string(width) + "x" + std::to_string(height));
                    }
                }
                for (std::size_t n = 0; n < sparkles.size(); ++n) {
                    const QRectF drawn(
                        parts.backdrop.topLeft() + (sparkles[n].topLeft() - viewBox.topLeft()) * scale,
                        sparkles[n].size() * scale);
                    // The tagline and the closing line read as one block: a sparkle in the gap
                    // between them is a dot in the text, as much as one in a gap between words.
                    const QRectF texts = parts.tagline.united(parts.closing);
                    for (const auto& [name, text] : {std::pair{"brand row", parts.brand}, std::pair{"tagline", texts}}) {
                        if (drawn.intersects(text))
                            faults.emplace("sparkle" + std::to_string(n + 1) + " on the " + name,
                                           std::to_string(width) + "x" + std::to_string(height));
                    }
                }
            }
        }
        for (const auto& [fault, size] : faults)
            ADD_FAILURE() << fault << ", first at " << size;
    }
}

TEST(OnboardingView, AccessCardAndFooterFollowTheProbeOfTheHome) {
    struct Row {
        const char* name;
        std::function<void(const TempDir&)> make;
        const char* label;
        std::optional<QString> firstButton;  // none: no button row
        bool prominent;
        const char* footerStart;
    };
    const Row rows[] = {
        {"fresh home", [](const TempDir&) {}, "Couldn\u2019t verify here", QStringLiteral("Review access settings"), false,
         "Access couldn\u2019t be confirmed"},
        {"readable history", [](const TempDir& home) { home.writeFile("Library/Safari/History.db", 10); },
         "Protected location readable", std::nullopt, false, "Access checked."},
        {"dangling link",
         [](const TempDir& home) {
             home.mkdirs("Library/Safari");
             home.symlink(home / "gone", "Library/Safari/History.db");
         },
         "Protected location blocked", QStringLiteral("Open Settings"), true, "These permissions are optional."},
    };
    for (const Row& row : rows) {
        TempDir home;
        row.make(home);
        GuideFixture guide(Presentation::firstRun, 2, false,
                           [&](OnboardingHarness& harness) { harness.probedHome = home.path(); });
        guide.view->show();
        QCoreApplication::processEvents();
        guide.timeline.advance(0);
        OnboardingAccessCard* card = guide.view->accessCard();
        ASSERT_NE(card, nullptr) << row.name;
        // Before the answer: the checking texts, "Check again" off, the buttons of the value held.
        EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Checking access\u2026")) << row.name;
        EXPECT_FALSE(card->checkAgainButton()->isEnabled()) << row.name;
        guide.settle();
        EXPECT_EQ(card->statusLabel()->text(), QString::fromUtf8(row.label)) << row.name;
        EXPECT_EQ(card->buttonRow()->isVisible(), row.firstButton.has_value()) << row.name;
        if (row.firstButton) {
            EXPECT_EQ(card->settingsButton()->text(), *row.firstButton) << row.name;
            EXPECT_EQ(card->settingsButton()->isProminent(), row.prominent) << row.name;
            EXPECT_TRUE(card->checkAgainButton()->isEnabled()) << row.name;
        }
        EXPECT_TRUE(guide.view->footer()->statusLine()->text().startsWith(QString::fromUtf8(row.footerStart)))
            << row.name << ": " << guide.view->footer()->statusLine()->text().toStdString();
    }
}

TEST(OnboardingView, AccessButtonsRevealTheProgramRecheckAndExplainMissingSettings) {
    GuideFixture guide(Presentation::firstRun, 2);
    guide.harness.media.setPhotosStatus(MediaAuthorization::limited);
    guide.show();
    OnboardingAccessCard* card = guide.view->accessCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->photosRow().status->text(),
              QStringLiteral("Limited access \u00b7 the full library package stays out of the map"));
    EXPECT_TRUE(card->photosRow().button->isVisible());
    EXPECT_FALSE(card->photosRow().granted->isVisible());
    EXPECT_TRUE(card->musicRow().button->isVisible());  // not determined: "Allow Music"
    EXPECT_EQ(card->musicRow().button->text(), QStringLiteral("Allow Music"));

    card->showApplicationButton()->click();
    ASSERT_EQ(guide.fileManager.shownItems.size(), 1u);
    const std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    EXPECT_EQ(guide.fileManager.shownItems[0].itemPath, program);
    guide.settle();
    EXPECT_FALSE(card->fileManagerNote()->isVisible());

    // No file manager answers here: the card says where the program is instead of doing nothing.
    guide.fileManager.answers = false;
    card->showApplicationButton()->click();
    guide.settle();
    EXPECT_TRUE(card->fileManagerNote()->isVisible());
    EXPECT_TRUE(card->fileManagerNote()->text().contains(QString::fromStdString(program)));

    // No settings to open here: the card says what decides access instead of doing nothing.
    EXPECT_FALSE(card->note()->isVisible());
    card->settingsButton()->click();
    guide.settle();
    EXPECT_TRUE(card->note()->isVisible());
    EXPECT_TRUE(guide.harness.openedPanes.empty());

    // Answered in the system dialog: the row changes in place, the check is left alone.
    const int probes = guide.harness.probes;
    guide.harness.media.setMediaLibraryStatus(MediaAuthorization::authorized);
    card->musicRow().button->click();
    guide.settle();
    EXPECT_EQ(guide.view->accessCard(), card);
    EXPECT_TRUE(card->musicRow().granted->isVisible());
    EXPECT_EQ(card->musicRow().granted->accessibleName(), QStringLiteral("Music access granted"));
    EXPECT_EQ(guide.harness.probes, probes);

    // A new check starts the card afresh: the notes of the last tries go.
    EXPECT_TRUE(card->note()->isVisible());
    card->checkAgainButton()->click();
    EXPECT_EQ(guide.harness.jobs.size(), 1u);
    guide.settle();
    EXPECT_FALSE(card->note()->isVisible());
    EXPECT_FALSE(card->fileManagerNote()->isVisible());
}

TEST(OnboardingView, ScanChoicesAnswerPointerKeyboardAndReturn) {
    TempDir dir;
    const std::string longName(120, 'n');
    const std::string folder = dir.mkdirs("deep/" + longName);
    GuideFixture guide(Presentation::firstRun, 3);
    guide.show();
    guide.model().receiveDrop({QUrl::fromLocalFile(QString::fromStdString(folder))});
    guide.settle();
    OnboardingScanChoiceList* choices = guide.view->scanChoices();
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->choices().size(), 3u);
    EXPECT_EQ(choices->choices()[0].kind, ScanChoiceKind::droppedFolder);

    // A long name keeps its start and end on one line.
    const QString detail = choices->shownDetail(0);
    EXPECT_TRUE(detail.contains(QChar(0x2026))) << detail.toStdString();
    EXPECT_EQ(choices->accessibleName(2), QStringLiteral("Choose a folder. Start with one place you care about"));

    // The pointer grows a card over 0.16 s; only a card that is not primary strengthens its outline.
    movePointer(choices, choices->cardRect(1).center());
    EXPECT_EQ(choices->hoveredIndex(), std::optional<int>(1));
    guide.timeline.advance(0.08);
    EXPECT_GT(choices->cardScale(1), 1.0);
    EXPECT_LT(choices->cardScale(1), 1.012);
    guide.timeline.advance(0.1);
    EXPECT_DOUBLE_EQ(choices->cardScale(1), 1.012);
    EXPECT_DOUBLE_EQ(choices->cardOutline(1).opacity, 0.35);
    movePointer(choices, choices->cardRect(0).center());
    guide.timeline.advance(0.2);
    EXPECT_DOUBLE_EQ(choices->cardScale(0), 1.012);
    EXPECT_DOUBLE_EQ(choices->cardOutline(0).opacity, 0.52);
    EXPECT_DOUBLE_EQ(choices->cardScale(1), 1.0);
    EXPECT_DOUBLE_EQ(choices->cardOutline(1).opacity, 0.12);

    // The page opened with the list on the primary choice, without its outline; the keyboard
    // arriving draws it at once, Tab moves it, Space presses the focused card.
    EXPECT_TRUE(choices->hasFocus());
    EXPECT_EQ(choices->focusedIndex(), std::nullopt);
    EXPECT_EQ(choices->cardOutline(0), (OnboardingScanChoiceRules::Outline{0.52, 1}));
    choices->clearFocus();
    choices->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(choices->focusedIndex(), std::optional<int>(0));
    EXPECT_EQ(choices->cardOutline(0), (OnboardingScanChoiceRules::Outline{0.95, 2}));
    QTest::keyClick(choices, Qt::Key_Tab);
    EXPECT_EQ(choices->focusedIndex(), std::optional<int>(1));
    QTest::keyClick(choices, Qt::Key_Space);
    EXPECT_EQ(guide.harness.startedFolders, std::vector<std::string>{"/"});

    // Return presses the focused card, as Space does; with the focus elsewhere and no ring
    // showing it is the primary choice's.
    guide.pressReturn();
    EXPECT_EQ(guide.harness.startedFolders, (std::vector<std::string>{"/", "/"}));
    guide.view->header()->stepBar()->setFocus(Qt::MouseFocusReason);
    guide.pressReturn();
    EXPECT_EQ(guide.harness.startedFolders.back(), folder);
}

TEST(OnboardingView, ScanChoiceNeverGrowsUnderReduceMotion) {
    GuideFixture guide(Presentation::firstRun, 3, true);
    guide.show();
    OnboardingScanChoiceList* choices = guide.view->scanChoices();
    ASSERT_NE(choices, nullptr);
    movePointer(choices, choices->cardRect(1).center());
    // At once, without a frame of the clock.
    EXPECT_DOUBLE_EQ(choices->cardScale(1), 1.0);
    EXPECT_DOUBLE_EQ(choices->cardOutline(1).opacity, 0.35);
}

// The first run as a user meets it, in a home of its own: a folder dropped on the welcome page is
// taken, Return walks on to the review page where that folder is the primary choice, and Return
// there maps it in the main window.
TEST(OnboardingEndToEnd, DroppedFolderBecomesTheFirstMap) {
    TempDir home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        ::setenv(variable, home.mkdirs(std::string("xdg/") + variable).c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    TempDir fixture;
    fixture.writeFile("Projects/app/main.c", 120'000);
    fixture.writeFile("Projects/notes.txt", 40'000);
    const std::string projects = fixture / "Projects";

    MemorySettingsStore settings;
    TavrikApp::Environment environment;
    environment.settings = &settings;
    environment.tray.isTrayAvailable = [] { return false; };
    TavrikApp app(std::move(environment));
    app.show();
    app.mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));
    const auto waitFor = [](const auto& done) { return QTest::qWaitFor(done, 10'000); };

    auto* guide = qobject_cast<OnboardingView*>(app.mainWindow().centralWidget());
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(guide->model().flow().page, P::welcome);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(projects))});
    const QPoint centre = guide->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(guide, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(guide, &drop);
    ASSERT_TRUE(waitFor([&] { return guide->model().flow().page == P::access; }));
    EXPECT_EQ(settings.value(QString::fromLatin1(OnboardingModel::kStepKey)).toInt(), 2);

    QTest::keyClick(guide, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return guide->scanChoices() != nullptr; }));
    const auto& choices = guide->scanChoices()->choices();
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0].kind, ScanChoiceKind::droppedFolder);
    EXPECT_EQ(choices[0].detail, "Projects");
    EXPECT_TRUE(choices[0].isPrimary);
    EXPECT_FALSE(choices[1].isPrimary);

    QTest::keyClick(guide, Qt::Key_Return);
    // The scan starts once its folder was read off the main thread.
    ASSERT_TRUE(waitFor([&] { return app.didCompleteOnboarding(); }));
    EXPECT_FALSE(settings.contains(QString::fromLatin1(OnboardingModel::kStepKey)));
    auto* window = qobject_cast<MainWindowView*>(app.mainWindow().centralWidget());
    ASSERT_NE(window, nullptr);
    auto& model = app.model();
    ASSERT_TRUE(waitFor([&] { return model.map().snapshot && !model.scanActivity().isScanning; }));
    EXPECT_EQ(model.map().snapshot->root->path, projects);
    // The window refreshes once more after the scan's last step, with the finished map.
    std::set<std::string> names;
    EXPECT_TRUE(waitFor([&] {
        names.clear();
        for (const OrbitItem& item : window->orbitMap()->items()) names.insert(item.node->name);
        return names.size() == 2;
    }));
    EXPECT_EQ(names, (std::set<std::string>{"app", "notes.txt"}));
}

// The step bar by keys alone: Tab reaches it on the page shown, Left and Right move between the
// steps reached (passing over those not reached yet), Space opens a step, and a screen reader sees
// each step as a button with its name, state (the page shown selected, a step ahead disabled with
// its reason) and an action that opens it.
TEST(OnboardingView, TheStepBarTakesTheKeyboardAndAssistiveTechnology) {
    GuideFixture guide(Presentation::firstRun, 2);
    guide.show();
    OnboardingStepBar* bar = guide.view->header()->stepBar();
    guide.view->footer()->forwardButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tavrik::test::tabTo(bar)) << "the step bar is a stop of the Tab chain";
    EXPECT_EQ(bar->focusedStep(), P::access) << "on the page shown";
    EXPECT_TRUE(bar->showsFocusRing());
    tavrik::test::press(Qt::Key_Right);
    EXPECT_EQ(bar->focusedStep(), P::access) << "review is not reached yet: the focus does not go there";
    tavrik::test::press(Qt::Key_End);
    EXPECT_EQ(bar->focusedStep(), P::access);
    tavrik::test::press(Qt::Key_Space);
    guide.settle();
    EXPECT_EQ(guide.counter(), "03 / 04");
    tavrik::test::press(Qt::Key_Left);
    tavrik::test::press(Qt::Key_Left);
    tavrik::test::press(Qt::Key_Left);
    EXPECT_EQ(bar->focusedStep(), P::welcome);
    tavrik::test::press(Qt::Key_Space);
    guide.settle();
    EXPECT_EQ(guide.counter(), "01 / 04");
    ASSERT_TRUE(bar->hasFocus()) << "the focus stays on the bar";
    // Return on the bar opens the focused step, as Space does (not the guide's forward action).
    tavrik::test::press(Qt::Key_Right);
    tavrik::test::press(Qt::Key_Return);
    guide.settle();
    EXPECT_EQ(guide.counter(), "02 / 04");
    EXPECT_EQ(bar->focusedStep(), P::discover);
    tavrik::test::press(Qt::Key_Return);
    guide.settle();
    EXPECT_EQ(guide.counter(), "02 / 04") << "the focused step again, not the next page";
    tavrik::test::press(Qt::Key_End);
    EXPECT_EQ(bar->focusedStep(), P::access) << "the last step reached";
    tavrik::test::press(Qt::Key_Home);
    EXPECT_EQ(bar->focusedStep(), P::welcome);
    tavrik::test::press(Qt::Key_Right);
    tavrik::test::press(Qt::Key_Right);
    EXPECT_EQ(bar->focusedStep(), P::access);

    EXPECT_EQ(tavrik::test::expectEveryItemNamedAndEveryControlActionable(bar, "step bar"), 4);
    const std::vector<QAccessibleInterface*> steps = tavrik::test::paintedItems(bar);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[1]->state().selected) << "the page shown";
    EXPECT_FALSE(steps[0]->state().selected);
    EXPECT_TRUE(steps[2]->state().focused);
    EXPECT_FALSE(steps[3]->state().focused);
    EXPECT_TRUE(steps[3]->state().disabled);
    EXPECT_FALSE(steps[3]->text(QAccessible::Description).isEmpty()) << "why it is disabled";
    tavrik::test::invoke(steps[2]);
    guide.settle();
    EXPECT_EQ(guide.counter(), "03 / 04");
}

// "Choose what to scan" clicked after the keyboard had been at work: the review page comes up
// with no ring where the focus goes, since no key put it there.
TEST(OnboardingView, AClickOnTheForwardButtonLeavesNoRingWhereTheFocusGoes) {
    GuideFixture guide(Presentation::firstRun, 2);
    guide.show();
    QAbstractButton* forward = guide.view->footer()->forwardButton();
    guide.view->header()->stepBar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tavrik::test::tabTo(forward));
    ASSERT_TRUE(FocusRing::shows(forward));
    QTest::mouseClick(forward, Qt::LeftButton);
    guide.settle();
    ASSERT_EQ(guide.counter(), "04 / 04");
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(FocusRing::shows(focus)) << focus->metaObject()->className();
    EXPECT_FALSE(guide.view->header()->stepBar()->showsFocusRing());
}

// A page change carries the header and the footer inside the column's 0.22 s ease-out, as it
// carries the page: partway through, the step bar, the counter and the footer still blend the
// page that leaves with the one that comes; at the end they are the new page's. Under reduce
// motion they change at once.
TEST(OnboardingView, HeaderAndFooterChangeInsideTheColumnAnimation) {
    for (const bool reduceMotion : {false, true}) {
        GuideFixture guide(Presentation::firstRun, std::nullopt, reduceMotion);
        guide.show();
        ASSERT_EQ(guide.counter(), "01 / 04");
        QWidget* column = guide.view->header()->parentWidget();
        const auto picture = [&](QWidget* part) { return column->grab(part->geometry()).toImage(); };
        const QImage headerBefore = picture(guide.view->header());
        const QImage footerBefore = picture(guide.view->footer());

        QTest::mouseClick(guide.view->footer()->forwardButton(), Qt::LeftButton);
        guide.harness.runJobs();
        guide.timeline.advance(0);
        QCoreApplication::processEvents();
        guide.timeline.advance(0.08);
        const QImage headerDuring = picture(guide.view->header());
        const QImage footerDuring = picture(guide.view->footer());
        guide.settle();
        ASSERT_EQ(guide.counter(), "02 / 04");
        const QImage headerAfter = picture(guide.view->header());
        const QImage footerAfter = picture(guide.view->footer());
        ASSERT_NE(headerBefore, headerAfter);
        ASSERT_NE(footerBefore, footerAfter) << "Back appears on the discover page";
        if (reduceMotion) {
            EXPECT_EQ(headerDuring, headerAfter) << "at once under reduce motion";
            EXPECT_EQ(footerDuring, footerAfter) << "at once under reduce motion";
        } else {
            EXPECT_NE(headerDuring, headerAfter) << "the header is still changing";
            EXPECT_NE(headerDuring, headerBefore);
            EXPECT_NE(footerDuring, footerAfter) << "the footer is still changing";
            EXPECT_NE(footerDuring, footerBefore);
        }
    }
}

// Partway through a page change the column is the old and the new column blended in place: what
// the change leaves as it is (the eyebrow, the card's surface around the parts, the footer's rule
// and forward button) stays where it is, in its colour. Only the page itself grows, so it is left
// out. A second header drawn below the first, or the parts laid on the window's tint, shows here.
TEST(OnboardingView, APageChangeBlendsTheColumnInPlace) {
    struct Case {
        const char* name;
        int startStep;
        bool forward;
    };
    for (const Case& c : {Case{"welcome to discover", 0, true}, Case{"discover back to welcome", 1, false}}) {
        SCOPED_TRACE(c.name);
        GuideFixture guide(Presentation::firstRun, c.startStep);
        guide.show();
        QWidget* column = guide.view->header()->parentWidget();
        const QRect pageBefore = guide.view->pageWidget()->geometry();
        const QImage before = column->grab().toImage();

        QPushButton* button = c.forward ? guide.view->footer()->forwardButton() : guide.view->footer()->backButton();
        QTest::mouseClick(button, Qt::LeftButton);
        guide.harness.runJobs();
        guide.timeline.advance(0);
        QCoreApplication::processEvents();
        guide.timeline.advance(0.06);
        const QImage during = column->grab().toImage();
        guide.settle();
        const QImage after = column->grab().toImage();
        const QRect pageAfter = guide.view->pageWidget()->geometry();
        ASSERT_EQ(before.size(), during.size());
        ASSERT_EQ(before.size(), after.size());

        const QRegion growing = QRegion(pageBefore).united(pageAfter);
        int compared = 0;
        int moved = 0;
        QPoint first(-1, -1);
        const int ratio = static_cast<int>(std::lround(before.devicePixelRatio()));
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                if (growing.contains(QPoint(x, y) / ratio)) continue;
                const QRgb kept = before.pixel(x, y);
                if (kept != after.pixel(x, y)) continue;
                ++compared;
                const QRgb now = during.pixel(x, y);
                const int off = std::max({std::abs(qRed(now) - qRed(kept)), std::abs(qGreen(now) - qGreen(kept)),
                                          std::abs(qBlue(now) - qBlue(kept))});
                if (off > 3) {
                    if (moved++ == 0) first = QPoint(x, y);
                }
            }
        }
        EXPECT_GT(compared, before.width() * 40) << "the header, the footer and the card around them";
        EXPECT_EQ(moved, 0) << "first at " << first.x() << "," << first.y();
    }
}

// Every change between two pages of the guide in a window of `size`, as the test below checks it.
static void pageChangesIn(QSize size) {
    GuideFixture guide(Presentation::welcomeGuide);
    guide.view->resize(size);
    guide.show();
    QWidget* column = guide.view->header()->parentWidget();
    OnboardingText* eyebrow = nullptr;
    for (OnboardingText* text : guide.view->header()->findChildren<OnboardingText*>())
        if (text->text() == QString::fromUtf8(OnboardingRules::kEyebrow)) eyebrow = text;
    ASSERT_NE(eyebrow, nullptr);
    auto* rule = guide.view->footer()->findChild<OnboardingHairline*>();
    ASSERT_NE(rule, nullptr);
    // Where `part` stands in the column, in the column picture's pixels.
    const auto pixels = [&](QWidget* part, double ratio) {
        const QRect logical(part->mapTo(column, QPoint(0, 0)), part->size());
        return QRect((QRectF(logical).topLeft() * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize());
    };
    // Whether `piece` shows whole in `picture` at its own x and at some y from `top` to `bottom`.
    const auto showsWhole = [](const QImage& picture, const QImage& piece, int x, int top, int bottom) {
        for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y) {
            bool whole = true;
            for (int row = 0; row < piece.height() && whole; ++row) {
                for (int col = 0; col < piece.width(); ++col) {
                    const QRgb want = piece.pixel(col, row);
                    const QRgb got = picture.pixel(x + col, y + row);
                    if (std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                  std::abs(qBlue(want) - qBlue(got))}) > 3) {
                        whole = false;
                        break;
                    }
                }
            }
            if (whole) return true;
        }
        return false;
    };
    for (const P from : OnboardingRules::kPages) {
        for (const P to : OnboardingRules::kPages) {
            if (from == to) continue;
            SCOPED_TRACE(OnboardingRules::title(from) + " to " + OnboardingRules::title(to));
            guide.model().showPage(from);
            guide.settle();
            const QImage before = column->grab().toImage();
            const double ratio = before.devicePixelRatio();
            const QRect eyebrowBefore = pixels(eyebrow, ratio);
            // The rule's leading half: its trailing end may pass under the scroll bar of a page.
            QRect ruleBefore = pixels(rule, ratio);
            ruleBefore.setWidth(ruleBefore.width() / 2);

            guide.model().showPage(to);
            guide.harness.runJobs();
            guide.timeline.advance(0);
            QCoreApplication::processEvents();
            guide.timeline.advance(0.06);
            const QImage during = column->grab().toImage();
            // Nearly at the end of the change's 0.22 s.
            guide.timeline.advance(0.155);
            const QImage last = column->grab().toImage();
            guide.settle();
            const QRect eyebrowAfter = pixels(eyebrow, ratio);
            const QRect ruleAfter = pixels(rule, ratio);
            const QImage settled = column->grab().toImage();
            ASSERT_EQ(before.size(), during.size());
            ASSERT_EQ(last.size(), settled.size());
            int changed = 0;
            QPoint firstChange(-1, -1);
            for (int y = 0; y < last.height(); ++y) {
                for (int x = 0; x < last.width(); ++x) {
                    const QRgb a = last.pixel(x, y);
                    const QRgb b = settled.pixel(x, y);
                    if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))}) <= 24)
                        continue;
                    if (changed++ == 0) firstChange = QPoint(x, y);
                }
            }
            EXPECT_EQ(changed, 0) << "the column changes as the change ends, first at " << firstChange.x() << ","
                                  << firstChange.y() << " (the footer's rule comes to rest at " << ruleAfter.y() << ")";

            EXPECT_TRUE(showsWhole(during, before.copy(eyebrowBefore), eyebrowBefore.x(), eyebrowBefore.y(),
                                   eyebrowAfter.y()))
                << "the eyebrow moves from " << eyebrowBefore.y() << " to " << eyebrowAfter.y();
            EXPECT_TRUE(showsWhole(during, before.copy(ruleBefore), ruleBefore.x(), ruleBefore.y(), ruleAfter.y()))
                << "the footer's rule moves from " << ruleBefore.y() << " to " << ruleAfter.y();
        }
    }
}

// Partway through a change between any two pages the header and the footer are each drawn once:
// the eyebrow and the footer's rule, the same on every page, stand whole in one place between
// where they were and where they go (the access page sits closer to the card's edges, and the
// last two pages' footers are taller by their status line), not twice, apart and faded. The
// change runs to where the column comes to rest: its last frame is the column as it then stays
// (the new page's scroll bar and the wrapping it brings, the footer's new lines), with nothing
// jumping or wrapping anew as it ends.
TEST(OnboardingView, APageChangeDrawsOneHeaderAndOneFooterBetweenAnyTwoPages) {
    // At the window's full size, and as short as a small screen leaves it, where pages scroll.
    for (const QSize size : {QSize(1100, 720), QSize(900, 430)}) {
        SCOPED_TRACE(std::to_string(size.width()) + " by " + std::to_string(size.height()));
        pageChangesIn(size);
    }
}

// A step clicked while the bar holds the keyboard's focus opens its page without the keyboard's
// ring; the keys bring the ring back.
TEST(OnboardingView, AClickedStepShowsNoKeyboardRing) {
    GuideFixture guide(Presentation::firstRun, 2);
    guide.show();
    OnboardingStepBar* bar = guide.view->header()->stepBar();
    guide.view->footer()->forwardButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tavrik::test::tabTo(bar));
    ASSERT_TRUE(bar->showsFocusRing());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->indicatorRect(P::welcome).center().toPoint());
    guide.settle();
    EXPECT_EQ(guide.counter(), "01 / 04");
    EXPECT_FALSE(bar->showsFocusRing()) << "a click is not the keyboard";
    tavrik::test::press(Qt::Key_Right);
    EXPECT_TRUE(bar->showsFocusRing());
    EXPECT_EQ(bar->focusedStep(), P::discover);
}

// What a screen reader gets of each page of the guide, the access page with each answer of the
// probe and the welcome guide reopened from the menu: every object passes the audit
// (AccessibilityAudit), at the window's full size and as short as a small screen leaves it, where
// a page without controls of its own scrolls and is a stop of the keyboard itself.
TEST(OnboardingView, EveryPagePassesTheAccessibilityAudit) {
    struct Row {
        const char* name;
        int step;
        FullDiskAccessState probe = FullDiskAccessState::unavailable;
        Presentation presentation = Presentation::firstRun;
    };
    const Row rows[] = {
        {"welcome", 0},
        {"discover", 1},
        {"access, not verified", 2, FullDiskAccessState::notVerified},
        {"access, verified", 2, FullDiskAccessState::verified},
        {"access, unavailable", 2, FullDiskAccessState::unavailable},
        {"review", 3},
        {"welcome again", 0, FullDiskAccessState::unavailable, Presentation::welcomeGuide},
    };
    for (const Row& row : rows)
    for (const QSize size : {QSize(1100, 720), QSize(900, 430)}) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(size.width()) + " by " + std::to_string(size.height()));
        GuideFixture guide(row.presentation, row.step, false, [&](OnboardingHarness& harness) {
            harness.probeAnswer = row.probe;
            harness.privacySettingsAvailable = true;
        });
        guide.view->resize(size);
        guide.show();
        ASSERT_EQ(guide.model().flow().page, static_cast<OnboardingPage>(row.step));
        const auto nodes = AccessibleTree::walk(guide.view.get());
        EXPECT_THAT(tavrik::test::accessibilityProblems(nodes), ::testing::IsEmpty())
            << AccessibleTree::text(nodes).toStdString();
    }
}

// Focused by Tab, each scan choice is reported to a screen reader with its title and detail, in
// the first-run guide and in the Welcome guide alike; Tab into the step bar reports the step
// focused, not only the bar.
TEST(OnboardingView, AScreenReaderHearsTheFocusedScanChoiceAndStep) {
    for (const Presentation presentation : {Presentation::firstRun, Presentation::welcomeGuide}) {
        SCOPED_TRACE(presentation == Presentation::firstRun ? "first run" : "welcome guide");
        GuideFixture guide(presentation, 3);
        guide.show();
        if (presentation == Presentation::welcomeGuide) {
            for (int page = 0; page < 3; ++page) guide.view->footer()->forwardButton()->click();
            guide.settle();
        }
        OnboardingScanChoiceList* choices = guide.view->scanChoices();
        ASSERT_NE(choices, nullptr);
        ASSERT_GE(choices->choices().size(), 2u);
        // The page opens with the keyboard on its primary choice: Tab comes in again from the bar.
        guide.view->header()->stepBar()->setFocus(Qt::TabFocusReason);
        tavrik::test::HeardEvents heard;
        choices->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return heard.focused().contains(PlainText::spoken(choices->accessibleName(0))); }))
            << heard.focused().join(" | ").toStdString();
        heard.clear();
        QTest::keyClick(choices, Qt::Key_Tab);
        EXPECT_EQ(heard.focused(), QStringList{PlainText::spoken(choices->accessibleName(1))});
    }
    // The guide opens with the keyboard on its page's action (a push button, which Qt reports
    // itself); Tab reaching the step bar reports the step, not only the bar.
    GuideFixture guide(Presentation::firstRun, 2);
    guide.show();
    OnboardingStepBar* bar = guide.view->header()->stepBar();
    ASSERT_TRUE(guide.view->footer()->forwardButton()->hasFocus());
    tavrik::test::HeardEvents heard;
    ASSERT_TRUE(tavrik::test::tabTo(bar));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.focused().isEmpty(); }));
    EXPECT_EQ(heard.focused().back(), QStringLiteral("Step 3: See more with access.")) << "the page shown";
}
