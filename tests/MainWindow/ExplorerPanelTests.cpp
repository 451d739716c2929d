// The explorer panel on the offscreen platform, driven by a real window state and disk map
// model: the canvas page follows the state (rebuilt once on the turn after a change), the
// shortcuts act only while their action is enabled, keystrokes in the search field update the
// matches in one rebuild, and the trail and menus show names as plain text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

#include "MainWindow/ExplorerPanel.h"
#include "MainWindow/ExplorerPanelParts.h"
#include "MainWindowStateTestSupport.h"
#include "Support/KeyboardAccess.h"
#include "Support/TestPointer.h"
#include "Support/TimerWakeUps.h"
#include "Support/AccessibilityAudit.h"
#include "ViewKit/AnimationTicker.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/ControlStyle.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/PaintedRowList.h"
#include "ViewKit/Theme.h"
#include "ViewKit/ViewTestEnvironment.h"
#include "Map/ExplorerList/ExplorerListView.h"
#include "Map/OrbitMap/OrbitMapView.h"
#include "Map/Treemap/TreemapView.h"

using namespace tavrik::test;
using ExplorerRules::CanvasState;

namespace {

class ExplorerPanelTest : public MainWindowStateTest {
protected:
    ~ExplorerPanelTest() override { panel.reset(); }

    ExplorerPanel& makePanel() {
        if (!window) makeWindow();
        panel = std::make_unique<ExplorerPanel>(*window, *model, views.view());
        panel->resize(1000, 760);
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        return *panel;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(panel.get(), static_cast<Qt::Key>(key), modifiers);
        flush();
    }
    // The rebuild the last change asked for, now rather than on the next turn.
    void flush() { panel->flushRebuild(); }

    // Enters the child folder at `path` of the shown folder and waits until it is shown.
    void enter(const std::string& path) {
        const DiskNodePtr child = childAt(path);
        ASSERT_TRUE(child) << path;
        window->openNode(child);
        ASSERT_TRUE(eventually([&] {
            settle();
            return window->explorerState().displayedRoot() &&
                   window->explorerState().displayedRoot()->path == path;
        })) << path;
    }

    ViewTestEnvironment views;  // reduce motion off, a manual clock
    std::unique_ptr<ExplorerPanel> panel;
};

}  // namespace

TEST_F(ExplorerPanelTest, CanvasPageFollowsTheMapAndTheLayout) {
    makeModel();
    ExplorerPanel& p = makePanel();
    EXPECT_EQ(p.canvasState(), CanvasState::noMap);

    const std::shared_ptr<Gate> gate = holdScansAtGate();
    requestScan(*model, temp.mkdirs("Elsewhere"));
    flush();
    EXPECT_EQ(p.canvasState(), CanvasState::scanning);
    gate->open();
    ASSERT_TRUE(eventually([&] {
        settle();
        return !model->scanActivity().isScanning;
    }));
    scanStandIn = nullptr;
    mapProjects();
    flush();
    EXPECT_EQ(p.canvasState(), CanvasState::orbit);
    EXPECT_EQ(p.currentCanvasPage(), p.orbitView());
    EXPECT_EQ(p.orbitView()->inputs().root, window->explorerState().displayedRoot());

    struct Case {
        int key;
        CanvasState state;
    };
    for (const Case& c : {Case{Qt::Key_3, CanvasState::treemap}, Case{Qt::Key_4, CanvasState::list},
                          Case{Qt::Key_5, CanvasState::orbit}}) {
        press(c.key);
        EXPECT_EQ(p.canvasState(), c.state) << c.key;
        // The keyboard goes to the map the key shows: the rows of the list, on one of them.
        QWidget* map = c.state == CanvasState::list    ? static_cast<QWidget*>(p.listView()->listWidget())
                       : c.state == CanvasState::orbit ? p.orbitView()->ringWidget()
                                                       : static_cast<QWidget*>(p.treemapView());
        EXPECT_TRUE(map->hasFocus()) << c.key;
        if (c.state == CanvasState::list) {
            EXPECT_TRUE(p.listView()->listWidget()->focusedControl().has_value());
        }
    }
    press(Qt::Key_4);
    EXPECT_EQ(p.currentCanvasPage(), static_cast<QWidget*>(p.listView()));
    press(Qt::Key_3);
    EXPECT_EQ(p.currentCanvasPage(), static_cast<QWidget*>(p.treemapView()));
    EXPECT_EQ(p.treemapView()->inputs().root, window->explorerState().displayedRoot());
    emit p.treemapView()->showListRequested();  // "See results in List"
    flush();
    EXPECT_EQ(p.canvasState(), CanvasState::list);
    press(Qt::Key_5);
    emit p.orbitView()->backRequested();  // at the scan root: nothing to leave
    EXPECT_TRUE(window->explorer().forwardTrail.empty());
}

TEST_F(ExplorerPanelTest, BackAndForwardShortcutsActOnlyWhileTheirButtonsAreEnabled) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    EXPECT_FALSE(p.backButton()->isEnabled());
    EXPECT_FALSE(p.forwardButton()->isEnabled());
    press(Qt::Key_BracketLeft);
    press(Qt::Key_BracketRight);
    EXPECT_TRUE(window->explorer().focusTrail.empty());
    EXPECT_EQ(window->explorer().folderNavigationDirection, FolderNavigationDirection::inward);

    const QString mappedAtRoot = p.statusInputs().mappedText;
    enter(root + "/app");
    // The status line's size follows the folder entered.
    EXPECT_NE(p.statusInputs().mappedText, mappedAtRoot);
    EXPECT_TRUE(p.statusInputs().mappedText.endsWith(QStringLiteral(" mapped")));
    EXPECT_TRUE(p.backButton()->isEnabled());
    EXPECT_FALSE(p.forwardButton()->isEnabled());
    press(Qt::Key_BracketRight);  // nothing to re-enter
    EXPECT_EQ(window->explorer().focusTrail.size(), 1u);

    press(Qt::Key_BracketLeft);
    EXPECT_TRUE(window->explorer().focusTrail.empty());
    EXPECT_TRUE(p.forwardButton()->isEnabled());
    press(Qt::Key_BracketRight);
    ASSERT_EQ(window->explorer().focusTrail.size(), 1u);
    EXPECT_EQ(window->explorer().focusTrail.back()->path, root + "/app");

    // The desktop's Alt+Left and Alt+Right do the same.
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(window->explorer().focusTrail.empty());
    press(Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(window->explorer().focusTrail.size(), 1u);
    press(Qt::Key_Right, Qt::AltModifier);  // nothing to re-enter
    EXPECT_EQ(window->explorer().focusTrail.size(), 1u);
}

TEST_F(ExplorerPanelTest, ModeShortcutsWriteTheStateAndCleanupDropsTheCategoryFocus) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    window->explorerState().setSelectedCategory(DiskCategory::build);
    window->pointerState().setHoveredCategory(DiskCategory::files);
    press(Qt::Key_2);
    EXPECT_TRUE(window->layout().cleanupMode);
    EXPECT_FALSE(window->explorer().selectedCategory);
    EXPECT_FALSE(window->pointer().hoveredCategory);
    press(Qt::Key_1);
    EXPECT_FALSE(window->layout().cleanupMode);
    EXPECT_FALSE(window->explorer().selectedCategory);  // not restored

    const bool visible = window->layout().recommendationsVisible;
    press(Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_NE(window->layout().recommendationsVisible, visible);
    (void)p;
}

TEST_F(ExplorerPanelTest, KeystrokesUpdateTheMatchesInOneRebuildAndReturnOpensTheLargest) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    QLineEdit* field = p.searchField();
    field->setFocus();
    QCoreApplication::processEvents();
    const int before = p.rebuildCount();
    QTest::keyClicks(field, "readme");  // six steps within one turn of the event loop
    EXPECT_EQ(p.rebuildCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.rebuildCount(), before + 1);
    EXPECT_EQ(window->explorer().explorerSearch, "readme");
    ASSERT_EQ(window->explorerState().searchResults().size(), 1u);
    EXPECT_EQ(p.matchCountText(), "1 match");
    EXPECT_EQ(p.matchLine().kind, ExplorerRules::MatchLineKind::row);
    EXPECT_EQ(p.matchLine().chips, 1);

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(window->sheets().inspectedNode);
    EXPECT_EQ(window->sheets().inspectedNode->name, "readme.txt");
    EXPECT_EQ(window->explorer().explorerSearch, "readme");  // a file leaves the query
    // The keyboard goes on to the map that shows it, its ring in sight, not nowhere.
    ASSERT_NE(p.mapKeyboardTarget(), nullptr);
    EXPECT_TRUE(p.mapKeyboardTarget()->hasFocus());
    EXPECT_FALSE(window->pointer().searchFocused);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    flush();
    EXPECT_EQ(window->explorer().explorerSearch, "");
    EXPECT_EQ(p.matchLine().kind, ExplorerRules::MatchLineKind::hidden);
    EXPECT_EQ(p.matchCountText(), "");

    QTest::keyClicks(field, "zzz");
    flush();
    EXPECT_EQ(p.matchCountText(), "0 matches");
    EXPECT_EQ(p.matchLine().kind, ExplorerRules::MatchLineKind::noMatches);
    press(Qt::Key_4);  // the list shows matches itself
    EXPECT_EQ(p.matchLine().kind, ExplorerRules::MatchLineKind::hidden);
    EXPECT_FALSE(p.matchesRow()->isVisible());
}

TEST_F(ExplorerPanelTest, ANarrowPanelOffersTheMatchesInOneMenuWithNamesAsPlainText) {
    const std::string root = temp.mkdirs("Names");
    for (int i = 0; i < 20; ++i)
        temp.writeFile("Names/R&D report " + std::to_string(i) + ".txt", 100'000 + i * 4096);
    makeModel();
    settle();
    mapFolder(root);
    ExplorerPanel& p = makePanel();
    window->explorerState().setExplorerSearch(QStringLiteral("report"));
    flush();
    // The scanner may group the smallest files; every mapped one matches.
    const int n = static_cast<int>(window->explorerState().searchResults().size());
    ASSERT_GT(n, 15);
    p.matchesRow()->resize(200, 24);  // narrower than one chip and its More menu
    ASSERT_EQ(p.matchLine().kind, ExplorerRules::MatchLineKind::compactMenu);
    auto* menuButton = p.matchesRow()->findChildren<QToolButton*>().at(1);
    const QList<QAction*> actions = menuButton->menu()->actions();
    ASSERT_EQ(actions.size(), 17);  // 15 matches, a divider, the refine line
    EXPECT_TRUE(actions.front()->text().startsWith(QStringLiteral(u"\u2068R&&D report 19.txt\u2069")));
    EXPECT_EQ(actions.back()->text(), ExplorerRules::refineText(n - 15));
    EXPECT_FALSE(actions.back()->isEnabled());

    p.matchesRow()->resize(1400, 24);
    EXPECT_EQ(p.matchLine().chips, 3);
    EXPECT_EQ(p.matchLine().moreCount, n - 3);
}

TEST_F(ExplorerPanelTest, EnteringAFolderOrTheListRunsTheFolderTransitionButOrbitToMapDoesNotAndReduceMotionOnlyFades) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    auto* transition = p.findChild<QWidget*>(QStringLiteral("folderTransition"));
    ASSERT_TRUE(transition);
    const auto runs = [&] {
        const bool running = transition->isVisible();
        transition->hide();  // as at the end of its run
        return running;
    };
    EXPECT_FALSE(runs());
    press(Qt::Key_3);  // Orbit to Map: replaced at once
    EXPECT_FALSE(runs());
    press(Qt::Key_4);  // to the List
    EXPECT_TRUE(runs());
    press(Qt::Key_5);
    EXPECT_TRUE(runs());
    auto* folder = dynamic_cast<ExplorerParts::FolderTransition*>(transition);
    ASSERT_TRUE(folder);
    enter(root + "/app");
    EXPECT_EQ(p.currentCanvasPage()->x(), 24);  // inward: the new page slides in from the right
    views.timeline.advance(0.05);                // and grows from 0.975
    EXPECT_TRUE(folder->arrivingScale() > 0.975 && folder->arrivingScale() < 1) << folder->arrivingScale();
    EXPECT_TRUE(runs());
    views.motion.setAppSetting(true);  // reduce motion: a plain fade, the new page in place
    press(Qt::Key_4);
    EXPECT_EQ(p.currentCanvasPage()->x(), 0);
    EXPECT_EQ(folder->arrivingScale(), 1.0);
    EXPECT_TRUE(runs());
}

// Entering a folder in the orbit shows the new ring's opening sweep inside the folder change:
// halfway through the change the ring is drawn as far round as the sweep has come (told apart by
// the page's own pictures without any slice and whole, taken in the same run), not as it was
// before any slice showed.
TEST_F(ExplorerPanelTest, EnteringAFolderInTheOrbitShowsTheOpeningSweepDuringTheChange) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    ASSERT_EQ(p.canvasState(), CanvasState::orbit);
    auto* transition = dynamic_cast<ExplorerParts::FolderTransition*>(
        p.findChild<QWidget*>(QStringLiteral("folderTransition")));
    ASSERT_TRUE(transition);
    QWidget* canvas = transition->parentWidget();
    OrbitMapView* orbit = p.orbitView();
    enter(root + "/app");
    ASSERT_TRUE(transition->isVisible());
    ASSERT_EQ(orbit->revealProgress(), 0.0);
    const QImage bare = orbit->grab().toImage();

    views.timeline.advance(0.11);
    ASSERT_TRUE(transition->isVisible());
    const double reveal = orbit->revealProgress();
    ASSERT_GT(reveal, 0.2);
    ASSERT_LT(reveal, 0.97);
    const QTransform shown = transition->arrivingTransform();
    const QImage halfway = canvas->grab().toImage();
    views.timeline.advance(1);
    ASSERT_FALSE(transition->isAnimating());
    ASSERT_EQ(orbit->revealProgress(), 1.0);
    const QImage whole = orbit->grab().toImage();

    // Round the middle of the slices' band, from twelve o'clock clockwise.
    const QRectF square = orbit->ringSquare();
    const double radius = 0.76 * (square.width() / 2 - 8);
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    int told = 0;
    int drawn = 0;
    for (int step = 0; step < 360; ++step) {
        const double turn = 2 * M_PI * step / 360;
        const QPointF point = square.center() + radius * QPointF(std::sin(turn), -std::cos(turn));
        const QPoint own = point.toPoint();
        const QRgb without = bare.pixel(own);
        const QRgb with = whole.pixel(own);
        if (distance(without, with) < 40) continue;  // a slice that looks like the empty band
        const QPoint there = shown.map(point + QPointF(0, orbit->y())).toPoint();
        ASSERT_TRUE(halfway.rect().contains(there));
        const QRgb now = halfway.pixel(there);
        ++told;
        if (distance(now, with) < distance(now, without)) ++drawn;
    }
    ASSERT_GT(told, 120);
    EXPECT_NEAR(static_cast<double>(drawn) / told, reveal, 0.12) << drawn << " of " << told;
}

TEST_F(ExplorerPanelTest, FiveFoldersDeepTheTrailKeepsTheLastTwoAndTheMenuTheRestNearestTheRootFirst) {
    const std::string root = temp.mkdirs("Deep");
    temp.writeFile("Deep/a & b/c/d/e/f/data.bin", 300'000);
    makeModel();
    settle();
    mapFolder(root);
    ExplorerPanel& p = makePanel();
    std::string path = root;
    for (const char* name : {"a & b", "c", "d", "e", "f"}) {
        path += std::string("/") + name;
        enter(path);
    }
    auto* trail = p.findChild<QWidget*>(QStringLiteral("trail"));
    ASSERT_TRUE(trail);
    QToolButton* earlier = nullptr;
    for (QToolButton* button : trail->findChildren<QToolButton*>())
        if (button->isVisible() && button->accessibleName() == "Earlier folders") earlier = button;
    ASSERT_TRUE(earlier);
    const QList<QAction*> items = earlier->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromStdString(root + "/a && b"));
    EXPECT_EQ(items[2]->text(), QString::fromStdString(root + "/a && b/c/d"));

    items[0]->trigger();
    flush();
    ASSERT_EQ(window->explorer().focusTrail.size(), 1u);
    EXPECT_EQ(window->explorer().forwardTrail.size(), 4u);
    EXPECT_EQ(window->explorer().folderNavigationDirection, FolderNavigationDirection::outward);
    press(Qt::Key_BracketRight);
    EXPECT_EQ(window->explorer().focusTrail.back()->name, "c");
}

TEST_F(ExplorerPanelTest, LegendRowsAreButtonsToAssistiveTechnologyAndPressingTogglesTheFocus) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    auto* legend = dynamic_cast<AccessibleItemSource*>(p.findChild<QWidget*>(QStringLiteral("legend")));
    ASSERT_TRUE(legend);
    std::vector<AccessibleItem> items = legend->accessibleItems();
    ASSERT_EQ(items.size(), 7u);
    const auto usable = std::find_if(items.begin(), items.end(), [](const AccessibleItem& i) { return !i.disabled; });
    ASSERT_NE(usable, items.end());
    const QString key = usable->key;
    EXPECT_TRUE(usable->label.endsWith(" of this view"));
    legend->activateAccessibleItem(key);
    flush();
    ASSERT_TRUE(window->explorer().selectedCategory);
    items = legend->accessibleItems();
    const auto selected = std::find_if(items.begin(), items.end(), [&](const AccessibleItem& i) { return i.key == key; });
    EXPECT_TRUE(selected->selected);
    EXPECT_EQ(selected->hint, "Show all categories");
    legend->activateAccessibleItem(key);
    flush();
    EXPECT_FALSE(window->explorer().selectedCategory);

    press(Qt::Key_2);  // Cleanup colouring: no row can be used
    for (const AccessibleItem& item : legend->accessibleItems())
        EXPECT_TRUE(item.disabled);
}

// The keys go only to legend rows that can be chosen: an empty category is passed over and never
// ringed, and while no row can be chosen the legend is no stop of the Tab chain.
TEST_F(ExplorerPanelTest, TheLegendsKeysPassOverRowsThatCannotBeChosen) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    auto* legend = static_cast<ExplorerParts::CategoryLegend*>(p.findChild<QWidget*>(QStringLiteral("legend")));
    ASSERT_TRUE(legend);
    auto* source = dynamic_cast<AccessibleItemSource*>(static_cast<QWidget*>(legend));
    const auto usable = [&] {
        std::vector<size_t> rows;
        const std::vector<AccessibleItem> items = source->accessibleItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (!items[i].disabled) rows.push_back(i);
        return rows;
    };
    const std::vector<size_t> enabled = usable();
    ASSERT_GE(enabled.size(), 2u);
    ASSERT_LT(enabled.size(), source->accessibleItems().size()) << "the fixture has an empty category";
    ASSERT_TRUE(tabTo(legend, 60));
    ASSERT_TRUE(legend->keyboardRow());
    std::vector<size_t> reached{*legend->keyboardRow()};
    for (size_t step = 0; step < source->accessibleItems().size(); ++step) {
        QTest::keyClick(legend, Qt::Key_Right);
        if (*legend->keyboardRow() != reached.back()) reached.push_back(*legend->keyboardRow());
    }
    EXPECT_EQ(reached, enabled);
    QTest::keyClick(legend, Qt::Key_Home);
    EXPECT_EQ(legend->keyboardRow(), enabled.front());
    QTest::keyClick(legend, Qt::Key_End);
    EXPECT_EQ(legend->keyboardRow(), enabled.back());

    p.searchField()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_2);  // Cleanup colouring: no row can be chosen
    EXPECT_FALSE(legend->keyboardRow());
    EXPECT_EQ(legend->focusPolicy(), Qt::NoFocus);
}

// A legend row's preview is where the pointer is: past a menu no Leave comes, and once it has
// closed with the pointer off the legend, the preview has gone.
TEST_F(ExplorerPanelTest, TheLegendsPreviewEndsWhenAMenuClosesWithThePointerElsewhere) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    auto* legend = dynamic_cast<ExplorerParts::CategoryLegend*>(p.findChild<QWidget*>(QStringLiteral("legend")));
    ASSERT_TRUE(legend);
    QTest::mouseMove(legend, legend->rowRect(1).center().toPoint());
    ASSERT_TRUE(window->pointer().hoveredCategory);

    tavrik::test::PointerUnheard unheard(&p);
    QMenu menu;
    menu.addAction(QStringLiteral("Copy path"));
    menu.popup(legend->mapToGlobal(legend->rowRect(1).center().toPoint()));
    tavrik::test::TestPointer::place(tavrik::test::TestPointer::kNowhere);
    menu.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->pointer().hoveredCategory; }));
}

TEST_F(ExplorerPanelTest, HeaderSearchAndLegendMoveMidwayThenRestWithTheTickerIdleAndJumpUnderReduceMotion) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    auto* colouring = dynamic_cast<ExplorerParts::SwitchFrame*>(p.findChild<QWidget*>(QStringLiteral("colouringSwitch")));
    auto* search = dynamic_cast<ExplorerParts::SearchFrame*>(p.findChild<QWidget*>(QStringLiteral("searchFrame")));
    auto* legend = dynamic_cast<ExplorerParts::CategoryLegend*>(p.findChild<QWidget*>(QStringLiteral("legend")));
    ASSERT_TRUE(colouring && search && legend);
    AnimationTicker& ticker = AnimationTicker::shared();
    const auto rest = [&] {
        views.timeline.advance(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ticker.isRunning(); }, 2000));
    };
    const auto now = [&] { return views.timeline.now(); };

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        views.motion.setAppSetting(reduce);
        window->pointerState().setSearchFocused(
            false);  // the shown window may have put the focus in the field
        rest();
        EXPECT_FALSE(ticker.isRunning());

        // Category ↔ Cleanup: the highlight leaves one segment for the other.
        const QRectF from = colouring->highlightAt(now());
        press(window->layout().cleanupMode ? Qt::Key_1 : Qt::Key_2);
        views.timeline.advance(0.06);
        const QRectF midway = colouring->highlightAt(now());
        views.timeline.advance(1);
        const QRectF to = colouring->highlightAt(now());
        ASSERT_NE(from.x(), to.x());
        if (reduce) {
            EXPECT_EQ(midway, to);
        } else {
            EXPECT_GT(std::abs(midway.x() - from.x()), 0);
            EXPECT_GT(std::abs(to.x() - midway.x()), 0);
        }

        // Focus eases the search field's fill in, and out again.
        for (const bool focused : {true, false}) {
            window->pointerState().setSearchFocused(focused);
            views.timeline.advance(0.05);
            const double amount = search->focusAmount();
            if (reduce) {
                EXPECT_EQ(amount, focused ? 1.0 : 0.0);
            } else {
                EXPECT_TRUE(amount > 0 && amount < 1) << amount;
            }
            views.timeline.advance(1);
            EXPECT_EQ(search->focusAmount(), focused ? 1.0 : 0.0);
        }

        // Choosing Orbit springs its glyph's dot along the ring to near the bottom, and back.
        auto* layouts = dynamic_cast<ExplorerParts::SwitchFrame*>(p.findChild<QWidget*>(QStringLiteral("layoutSwitch")));
        ASSERT_TRUE(layouts);
        const bool wasOrbit = window->layout().orbitMode;
        for (const bool orbit : {!wasOrbit, wasOrbit}) {
            press(orbit ? Qt::Key_5 : Qt::Key_3);
            const double target = orbit ? 165.0 : 0.0;
            views.timeline.advance(0.05);
            const double turn = layouts->glyphTurn();
            if (reduce) {
                EXPECT_EQ(turn, target);
            } else {
                EXPECT_TRUE(turn > 0 && turn < 165) << turn;
            }
            views.timeline.advance(2);
            EXPECT_NEAR(layouts->glyphTurn(), target, 1e-6);
        }

        // Hiding the sidebar fades the toggle's "Map focus" text in; showing it fades it out.
        for (int turn = 0; turn < 2; ++turn) {
            window->toggleRecommendations();
            flush();
            const double target = window->layout().recommendationsVisible ? 0.0 : 1.0;
            views.timeline.advance(0.05);
            const double opacity = p.mapFocusTextOpacity();
            if (reduce) {
                EXPECT_EQ(opacity, target);
            } else {
                EXPECT_TRUE(opacity > 0 && opacity < 1) << opacity;
            }
            views.timeline.advance(1);
            EXPECT_EQ(p.mapFocusTextOpacity(), target);
        }

        // A new folder makes the legend's sizes count to theirs and its share bars ease.
        const auto shares = [&] {
            std::vector<double> all;
            for (size_t i = 0; i < 7; ++i) all.push_back(legend->shownShare(i));
            return all;
        };
        const std::vector<double> before = shares();
        if (window->explorer().focusTrail.empty()) {
            enter(root + "/app");
        } else {
            press(Qt::Key_BracketLeft);
        }
        EXPECT_EQ(legend->isCounting(), !reduce);
        EXPECT_EQ(legend->isEasing(), !reduce);
        EXPECT_TRUE(reduce || ticker.isRunning());
        views.timeline.advance(0.08);
        const std::vector<double> sharesMidway = shares();

        // At rest nothing takes frames.
        rest();
        const std::vector<double> after = shares();
        int moved = 0;
        for (size_t i = 0; i < 7; ++i) {
            if (before[i] == after[i]) continue;
            ++moved;
            if (reduce) {
                EXPECT_EQ(sharesMidway[i], after[i]);
            } else {
                EXPECT_GT(std::abs(sharesMidway[i] - before[i]), 0);
                EXPECT_GT(std::abs(after[i] - sharesMidway[i]), 0);
            }
        }
        EXPECT_GT(moved, 0);
        EXPECT_FALSE(legend->isCounting());
        EXPECT_FALSE(legend->isEasing());
        EXPECT_FALSE(ticker.isRunning());
        // Nothing is left that could take a frame: the ticker holds no timer (the search field's
        // cursor blinks on a timer of its own, which takes no frames).
        EXPECT_EQ(tavrik::test::timersBelow({&ticker}), std::vector<std::string>{});
    }
}

TEST(ExplorerSwitchFrame, ABadgeComingSpringsTheSegmentWiderAndScalesTheBadgeInAtOnceUnderReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        ViewTestEnvironment views(reduce);
        QWidget window;
        auto* frame = new ExplorerParts::SwitchFrame(&window, views.view());
        auto* cleanup = new ExplorerParts::Button({}, frame);
        frame->layout()->addWidget(cleanup);
        frame->setSegment(0, 68, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(cleanup->minimumWidth(), 68);
        EXPECT_EQ(frame->badgeShown(0), 0);

        frame->setSegment(0, 83, 3);
        views.timeline.advance(0.06);
        frame->repaint();  // a frame: the width follows after it
        QCoreApplication::processEvents();
        const double appearance = frame->badgeAppearance(0);
        EXPECT_EQ(frame->badgeShown(0), 3);
        if (reduce) {
            EXPECT_EQ(appearance, 1.0);
            EXPECT_EQ(cleanup->minimumWidth(), 83);
        } else {
            EXPECT_TRUE(appearance > 0 && appearance < 1) << appearance;
            EXPECT_GT(cleanup->minimumWidth(), 68);
            EXPECT_LT(cleanup->minimumWidth(), 83);
        }

        // Going back to none: the last count fades out with the narrowing segment.
        views.timeline.advance(1);
        frame->setSegment(0, 68, 0);
        views.timeline.advance(0.04);
        EXPECT_EQ(frame->badgeShown(0), reduce ? 0 : 3);
        views.timeline.advance(1);
        frame->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(cleanup->minimumWidth(), 68);
        EXPECT_EQ(frame->badgeShown(0), 0);
        EXPECT_FALSE(frame->isTravelling());
        EXPECT_TRUE(QTest::qWaitFor([] { return !AnimationTicker::shared().isRunning(); }, 2000));
    }
}

// The card of a folder measured as one block shows every line of its explanation and its emblem
// at every size, the emblem never over the texts.
TEST_F(ExplorerPanelTest, TheOpaqueFolderCardKeepsItsExplanationWholeAndNothingOverlaps) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    enter(root + "/app");
    enter(root + "/app/node_modules");
    ASSERT_EQ(p.canvasState(), CanvasState::opaqueFolder);
    // The emblem stands above the texts where the card is tall enough, and beside them where it
    // is not (as at the main window's first size, 1400 by 850).
    for (const QSize size : {QSize(956, 760), QSize(956, 536), QSize(956, 512), QSize(956, 430), QSize(700, 420)}) {
        p.resize(size);
        QCoreApplication::processEvents();
        QWidget* card = p.currentCanvasPage();
        const auto* explanation = card->findChild<QLabel*>(QStringLiteral("explanation"));
        const auto* title = card->findChild<QLabel*>(QStringLiteral("title"));
        const auto* emblem = card->findChild<QWidget*>(QStringLiteral("emblem"));
        ASSERT_TRUE(explanation && title && emblem);
        SCOPED_TRACE(size.height());
        EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
        EXPECT_GE(explanation->heightForWidth(explanation->width()), 2 * explanation->fontMetrics().lineSpacing());
        EXPECT_TRUE(emblem->isVisible());
        const auto inCard = [card](const QWidget* widget) {
            return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size());
        };
        EXPECT_TRUE(card->rect().contains(inCard(emblem)));
        for (const QWidget* text : {static_cast<const QWidget*>(title), static_cast<const QWidget*>(explanation)}) {
            EXPECT_FALSE(inCard(emblem).intersects(inCard(text)));
            EXPECT_TRUE(card->rect().contains(inCard(text)));
        }
    }
}

// The card's button is bordered and tinted in the accent: its title in the accent's hue, read at
// 4.5:1 or more on the button's fill, in both appearances and after a live switch.
TEST_F(ExplorerPanelTest, TheOpaqueFolderCardsButtonIsTintedInTheAccent) {
    const std::string root = mapProjects();
    ExplorerPanel& p = makePanel();
    enter(root + "/app");
    enter(root + "/app/node_modules");
    ASSERT_EQ(p.canvasState(), CanvasState::opaqueFolder);
    const auto* button = p.currentCanvasPage()->findChild<QPushButton*>(QStringLiteral("reveal"));
    ASSERT_NE(button, nullptr);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(AppearancePalette::make(appearance));
        QCoreApplication::processEvents();
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QColor title = button->palette().color(QPalette::Active, QPalette::ButtonText);
        const QColor accent = Theme::accent().resolved();
        EXPECT_GT(title.hslSaturationF(), 0.3) << title.name().toStdString();
        EXPECT_LT(std::abs(title.hslHueF() - accent.hslHueF()), 0.04) << title.name().toStdString();
        for (const bool hovered : {false, true})
            EXPECT_GE(Theme::contrastRatio(title, ControlStyle::buttonFill(hovered).resolved()), 4.5);
    }
}

// The search field's text lies on the panel's own painted frame: after the desktop turns dark it
// takes the same colours as a field made in dark, not the light ones (or the toolkit's defaults)
// it was made with, so no light box or black text shows behind the caret.
TEST_F(ExplorerPanelTest, TheSearchFieldTakesTheNewAppearanceLikeAFieldMadeInIt) {
    const QPalette before = QApplication::palette();
    ExplorerPanel& p = makePanel();
    QLineEdit* field = p.searchField();
    field->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());
    QApplication::setPalette(AppearancePalette::make(Appearance::dark));
    ASSERT_EQ(Theme::appearance(), Appearance::dark);
    QCoreApplication::processEvents();

    ExplorerPanel madeDark(*window, *model, views.view());
    madeDark.searchField()->ensurePolished();
    const QPalette switched = field->palette();
    const QPalette fresh = madeDark.searchField()->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::PlaceholderText, QPalette::Highlight,
                                     QPalette::HighlightedText}) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(switched.color(group, role), fresh.color(group, role)) << "role " << role << " group " << group;
    }
    EXPECT_EQ(switched.color(QPalette::Active, QPalette::Base).alpha(), 0);
    EXPECT_EQ(switched.color(QPalette::Active, QPalette::Text), Theme::ink().resolved());
    QApplication::setPalette(before);
}

// "See results in List" clicked in the treemap the keyboard had reached: the list takes the focus
// as the treemap goes, without the ring a click does not show; the keyboard's next key shows it.
TEST_F(ExplorerPanelTest, AClickOnSeeResultsInListLeavesTheListWithoutTheRing) {
    mapProjects();
    ExplorerPanel& p = makePanel();
    press(Qt::Key_3);
    TreemapView* treemap = p.treemapView();
    ASSERT_TRUE(tabTo(treemap, 60));
    ASSERT_TRUE(FocusRing::shows(treemap));

    // The pointer pressed on the treemap and its button asking for the list (which needs matches
    // too small to be tiles).
    QTest::mouseClick(treemap, Qt::MiddleButton, {}, QPoint(4, 4));
    emit treemap->showListRequested();
    flush();
    ASSERT_EQ(p.canvasState(), CanvasState::list);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(FocusRing::shows(focus)) << focus->metaObject()->className();
    EXPECT_FALSE(p.listView()->listWidget()->showsFocusRing());
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_TRUE(FocusRing::shows(QApplication::focusWidget()));
}

// The match count is said as keystrokes change it; matches of one name are told apart by their
// path below the map's folder, with their size.
TEST_F(ExplorerPanelTest, AScreenReaderHearsTheMatchCountAndEachMatchByItsPath) {
    temp.writeFile("Projects/web/node_modules/x/index.js", 30'000);
    mapProjects();
    ExplorerPanel& p = makePanel();
    QLineEdit* field = p.searchField();
    field->setFocus();
    QCoreApplication::processEvents();
    HeardEvents heard;
    QTest::keyClicks(field, "node_m");
    flush();
    // Said once the typing pauses, not under the echo of the keys typed.
    EXPECT_TRUE(heard.announcements().isEmpty()) << heard.announcements().join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.announcements().isEmpty(); }));
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("2 matches found")});
    QStringList chips;
    for (QWidget* control : static_cast<ExplorerParts::MatchesRow*>(p.matchesRow())->controls())
        if (control->isVisible()) chips << control->accessibleName();
    chips.sort();
    ASSERT_EQ(chips.size(), 2) << chips.join(" | ").toStdString();
    EXPECT_TRUE(chips[0].startsWith(QStringLiteral("app/node_modules, "))) << chips[0].toStdString();
    EXPECT_TRUE(chips[1].startsWith(QStringLiteral("web/node_modules, "))) << chips[1].toStdString();
    EXPECT_TRUE(chips[0].endsWith(QStringLiteral(" KB"))) << "with its size";

    QTest::keyClicks(field, "zz");
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.announcements().size() == 2; }));
    EXPECT_EQ(heard.announcements().back(), QStringLiteral("0 matches found"));
}

// A narrow card (below the width a 1100-point window gives it; a 1366 by 768 screen at 150 % leaves
// it 465 points beside the sidebar, a 1280 by 720 one 405) narrows its header's switches rather
// than squeezing them, down to symbols alone, a
// count badge on Cleanup included: every segment takes the width it is given at once and keeps
// it, inside its switch and clear of the next, the selection's highlight stays in
// its switch, and the title, the two switches and the sidebar toggle stand side by side inside
// the card. At the window's minimum width nothing changes.
TEST_F(ExplorerPanelTest, TheHeaderFitsItsSwitchesInANarrowCard) {
    makeModel();
    makeWindow();
    mapProjects();
    ViewTestEnvironment still;  // motion on, on a clock that stands still
    // Inside the window the card is given its width by the row it stands in, which may be less
    // than its parts ask for.
    QWidget host;
    host.resize(700, 800);
    const auto dropPanel = qScopeGuard([&] { panel.reset(); });  // before its surroundings go
    panel = std::make_unique<ExplorerPanel>(*window, *model, still.view(), &host);
    panel->setGeometry(0, 0, 656, 760);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    flush();
    const auto inPanel = [&](const QWidget* widget) { return QRect(widget->mapTo(panel.get(), QPoint(0, 0)), widget->size()); };
    const auto text = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    QLabel* title = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Explorer")) title = label;
    ASSERT_NE(title, nullptr);
    for (const bool sidebarShown : {true, false}) {
        if (window->layout().recommendationsVisible != sidebarShown) window->toggleRecommendations();
        // Beside the sidebar, from the window's minimum width down to a 1366 by 768 and a 1280 by 720
        // screen at 150 %; without it, the card is as wide as that window's column.
        for (const int width : sidebarShown ? std::vector<int>{656, 560, 500, 465, 405} : std::vector<int>{868, 656}) {
            SCOPED_TRACE(std::to_string(width) + (sidebarShown ? " beside the sidebar" : " without the sidebar"));
            panel->setGeometry(0, 0, width, 760);
            ASSERT_EQ(panel->width(), width);
            settle();
            flush();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            if (width == 656 && sidebarShown) {
                EXPECT_EQ(panel->headerForm(), ExplorerRules::HeaderForm::full);
            }

            std::vector<QRect> row{inPanel(title)};
            EXPECT_GE(title->width(), title->sizeHint().width()) << "the title is cut";
            for (const char* name : {"colouringSwitch", "layoutSwitch"}) {
                auto* frame = panel->findChild<ExplorerParts::SwitchFrame*>(QString::fromLatin1(name));
                ASSERT_NE(frame, nullptr) << name;
                row.push_back(inPanel(frame));
                QRect previous;
                for (auto* segment : frame->findChildren<ExplorerParts::Button*>()) {
                    const QRect box = segment->geometry();
                    EXPECT_EQ(segment->width(), segment->minimumWidth())
                        << segment->accessibleName().toStdString() << " squeezed to " << segment->width();
                    EXPECT_TRUE(frame->rect().contains(box)) << segment->accessibleName().toStdString() << " "
                                                             << text(box) << " leaves its switch " << text(frame->rect());
                    if (!previous.isNull()) {
                        EXPECT_FALSE(previous.intersects(box)) << segment->accessibleName().toStdString();
                    }
                    previous = box;
                }
                EXPECT_FALSE(frame->isTravelling()) << name << " still moves to the width the card gives it";
                const QRectF highlight = frame->highlightAt(still.timeline.now());
                EXPECT_TRUE(QRectF(frame->rect()).contains(highlight)) << name << "'s selection leaves it";
            }
            ExplorerParts::Button* toggle = nullptr;
            for (auto* button : panel->findChildren<ExplorerParts::Button*>())
                if (button->accessibleName().endsWith(QStringLiteral("recommendations"))) toggle = button;
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->width(), toggle->minimumWidth());
            row.push_back(inPanel(toggle));
            for (size_t i = 0; i < row.size(); ++i) {
                EXPECT_TRUE(panel->rect().contains(row[i])) << "part " << i << " " << text(row[i]) << " leaves the card";
                if (i > 0) {
                    EXPECT_GE(row[i].left(), row[i - 1].right() + 1) << "part " << i << " overlaps the one before";
                }
            }
        }
    }
}

// A search in a card as narrow as small screens leave it: the count and the focus button give way
// before the field does, nothing in the row lies over anything else, a click on the clear button
// clears the search, and Ctrl+F still puts the keys in the field.
TEST_F(ExplorerPanelTest, TheSearchRowGivesWayInANarrowCardAndClearsWithAClick) {
    temp.writeFile("Projects/alpha/report-a.bin", 500'000);
    temp.writeFile("Projects/beta/report-b.txt", 300'000);
    mapProjects();
    makeWindow();
    // Inside the window the card is given its width by the row it stands in.
    QWidget host;
    host.resize(700, 800);
    const auto dropPanel = qScopeGuard([&] { panel.reset(); });  // before its surroundings go
    panel = std::make_unique<ExplorerPanel>(*window, *model, views.view(), &host);
    ExplorerPanel& p = *panel;
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const auto find = [&p](const QString& name) {
        for (auto* button : p.findChildren<QAbstractButton*>())
            if (button->accessibleName() == name) return button;
        return static_cast<QAbstractButton*>(nullptr);
    };
    QAbstractButton* clear = find(QStringLiteral("Clear search"));
    QAbstractButton* focus = find(QStringLiteral("Focus explorer search"));
    ASSERT_TRUE(clear && focus);
    QWidget* field = p.searchField()->parentWidget();
    QWidget* row = field->parentWidget();
    // The widths beside the sidebar at the window's minimum, on a 1366 by 768 screen at 150 % and
    // on a 1280 by 720 one.
    for (const int width : {656, 465, 405}) {
        SCOPED_TRACE(width);
        p.setGeometry(0, 0, width, 760);
        p.searchField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(p.searchField(), "report");
        flush();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(clear->isVisible());
        std::vector<QRect> parts;
        for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().top() < field->geometry().bottom() &&
                child->geometry().bottom() > field->geometry().top())
                parts.push_back(child->geometry());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(p.rect().contains(parts[i])) << "a part leaves the card";
            for (size_t j = i + 1; j < parts.size(); ++j) EXPECT_FALSE(parts[i].intersects(parts[j])) << "parts overlap";
        }
        if (width == 656) {
            EXPECT_TRUE(focus->isVisible());
            EXPECT_FALSE(p.matchCountText().isEmpty());
        }
        // What lies under the clear button's middle is the clear button.
        const QPoint middle = clear->mapTo(&p, clear->rect().center());
        EXPECT_EQ(p.childAt(middle), clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        flush();
        EXPECT_TRUE(window->explorer().explorerSearch.isEmpty());
        EXPECT_TRUE(p.searchField()->text().isEmpty());
        // Ctrl+F from elsewhere puts the keys in the field, with or without the button.
        host.setFocus();
        QTest::keyClick(&host, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(p.searchField()->hasFocus());
    }
}

// Ctrl+5 while a search is active: the orbit takes the keys on an item, the first of the list
// beside the ring (a slice holding matches), and Down goes on to the next row of that list, not
// to the ring's first slice wherever the list shows it.
TEST_F(ExplorerPanelTest, CtrlFiveWithASearchPutsTheKeysOnTheListsFirstRowAndDownOnItsNext) {
    temp.writeFile("Projects/alpha/a.bin", 500'000);
    temp.writeFile("Projects/beta/report-b.txt", 300'000);
    temp.writeFile("Projects/zeta/report-z.txt", 100'000);
    mapProjects();
    ExplorerPanel& p = makePanel();
    press(Qt::Key_4);
    p.searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(p.searchField(), "report-");
    flush();
    press(Qt::Key_5);
    OrbitMapView* orbit = p.orbitView();
    ASSERT_TRUE(orbit->ringWidget()->hasFocus());
    const auto ids = [](const std::vector<OrbitItem>& items) {
        std::vector<std::string> all;
        for (const OrbitItem& item : items) all.push_back(item.id());
        return all;
    };
    const std::vector<std::string> listed = ids(orbit->listedItems());
    ASSERT_GE(listed.size(), 3u);
    ASSERT_NE(listed, ids(orbit->items())) << "the search orders the list otherwise than the ring";
    const auto keys = [&]() -> std::string {
        const DiskNodePtr node = orbit->keyboardNode();
        return node ? node->id() : std::string("none");
    };
    EXPECT_EQ(keys(), listed[0]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(keys(), listed[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(keys(), listed[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(keys(), listed[1]);
}

// "See results in List" under a pointer that stays where it is: the row under it is hovered as the
// list shows, and again after the rows are rebuilt under it (the search narrowed), with no move of
// the pointer.
TEST_F(ExplorerPanelTest, SeeResultsInListHoversTheRowUnderAStillPointer) {
    using tavrik::test::TestPointer;
    temp.writeFile("Projects/alpha/report-a.txt", 500'000);
    temp.writeFile("Projects/beta/report-b.txt", 300'000);
    temp.writeFile("Projects/zeta/report-z.txt", 100'000);
    mapProjects();
    ExplorerPanel& p = makePanel();
    p.searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(p.searchField(), "report-");
    flush();
    // Where the list's second row stands: the pointer is put there while the treemap shows.
    press(Qt::Key_4);
    PaintedRowList* rows = p.listView()->listWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->isVisible() && rows->rows().size() >= 3; }));
    const std::string second = rows->rows()[1];
    const QPoint over = rows->mapToGlobal(rows->rowRect(1).center().toPoint());
    press(Qt::Key_3);
    ASSERT_FALSE(rows->isVisible());
    TestPointer::place(over);

    emit p.treemapView()->showListRequested();  // "See results in List"
    flush();
    ASSERT_EQ(p.canvasState(), CanvasState::list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows->hoveredRow() == second; }, 5000))
        << "hovered: " << rows->hoveredRow().value_or("nothing");

    // The search narrowed to one match: the rows are rebuilt, and nothing is under the pointer.
    p.searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(p.searchField(), Qt::Key_End);
    QTest::keyClicks(p.searchField(), "z");
    flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows->rows().size() == 1; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows->hoveredRow(); }, 5000))
        << "hovered: " << rows->hoveredRow().value_or("nothing");
}

// The explorer's menu buttons that a style sheet dresses (the categories pull-down, the match
// menus beside the chips and in their place on a narrow row) show the ring as the keyboard comes
// to them, like every other control, and none before.
TEST_F(ExplorerPanelTest, TheExplorersDressedMenuButtonsShowTheRingWhereTheKeyboardIs) {
    const std::string root = temp.mkdirs("Reports");
    for (int i = 0; i < 20; ++i) temp.writeFile("Reports/report " + std::to_string(i) + ".txt", 100'000 + i * 4096);
    makeModel();
    settle();
    mapFolder(root);
    ExplorerPanel& p = makePanel();
    p.setCompactLegend(true);
    window->explorerState().setExplorerSearch(QStringLiteral("report"));
    flush();
    const QColor ring = FocusRing::colour();
    const auto ringAtTheLeftEdge = [&](QWidget* button) {
        const QImage image = button->grab().toImage();
        const QColor pixel = image.pixelColor(QPoint(1, image.height() / 2));
        return std::abs(pixel.red() - ring.red()) < 24 && std::abs(pixel.green() - ring.green()) < 24 &&
               std::abs(pixel.blue() - ring.blue()) < 24;
    };
    QToolButton* categories = nullptr;
    for (QToolButton* button : p.findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("All categories")) categories = button;
    ASSERT_NE(categories, nullptr);
    const QList<QToolButton*> matchMenus = p.matchesRow()->findChildren<QToolButton*>();
    ASSERT_EQ(matchMenus.size(), 2);
    struct Case {
        const char* name;
        QToolButton* button;
        int matchesRowWidth;  // 0: as the panel lays it out
    };
    for (const Case& c : {Case{"categories", categories, 0}, Case{"more matches", matchMenus.at(0), 0},
                          Case{"matches menu on a narrow row", matchMenus.at(1), 200}}) {
        SCOPED_TRACE(c.name);
        if (c.matchesRowWidth) p.matchesRow()->resize(c.matchesRowWidth, p.matchesRow()->height());
        ASSERT_TRUE(c.button->isVisible());
        p.findChild<QLineEdit*>()->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(ringAtTheLeftEdge(c.button));
        ASSERT_TRUE(tabTo(c.button, 60));
        ASSERT_TRUE(FocusRing::shows(c.button));
        EXPECT_TRUE(ringAtTheLeftEdge(c.button));
    }
}
