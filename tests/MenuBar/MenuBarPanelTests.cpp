/*
 * Exercises a MenuBarPanel through its public accessors: what it shows for given inputs, which
 * actions it requests, and what assistive tools read from it. Each test starts from prepared
 * inputs such as idle(), scanning() or mapped(), changes single fields and passes them to
 * makePanel; some then call setInputs again to check a transition on the live panel. Clicks and
 * menu triggers come back through the actionRequested signal, which Requests records. The default
 * locale and the application palette are process-wide state, so the fixture sets and resets the
 * locale around each test, and the contrast test puts the light palette back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MenuBar/MenuBarFixtures.h"
#include "Support/AccessibilityAudit.h"
#include "ViewKit/AccessibleTree.h"
#include "Support/TextContrast.h"
#include "ViewKit/AppearancePalette.h"
#include "ViewKit/FocusRing.h"
#include "MenuBar/MenuBarExtra.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarPanelCards.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/PlainTextWidgets.h"
#include "ViewKit/ScanProgressViews.h"
#include "ViewKit/ViewTestEnvironment.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <set>

using namespace tavrik::test::menubar;

namespace {

// The default locale is shared by the whole process. It is set before a panel exists, so texts
// formatted through it don't depend on the machine, and it goes back to the C locale afterwards
// rather than to whatever was set before.
class MenuBarPanelTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The date conventions go in before the inputs, so the first texts are already built with a
    // fixed language and UTC. The panel must be shown as well: QWidget::isVisible() is false for
    // the children of a hidden window, and many checks rely on it. The caller owns the panel,
    // which dies with the test body and so before the fixture's environment.
    std::unique_ptr<MenuBarPanel> makePanel(const MenuBarPanelInputs& inputs) {
        auto panel = std::make_unique<MenuBarPanel>(environment.view());
        panel->setDateConventions("en_US", "UTC");
        panel->setInputs(inputs);
        panel->show();
        return panel;
    }

    // Its timeline stands in for real time: an animation moves on only when a test calls
    // advance().
    ViewTestEnvironment environment;
};

// Texts of a menu's items as shown, separators as "-" and sections as "[title]".
QStringList entries(const QMenu* menu) {
    QStringList all;
    for (const QAction* action : menu->actions()) {
        // QMenu::addSection also adds a separator action, one that carries a text, so
        // isSeparator() alone can't tell a section from a plain line.
        if (action->isSeparator()) all << (action->text().isEmpty() ? QStringLiteral("-") : "[" + action->text() + "]");
        else all << action->text();
    }
    return all;
}

// Matches the raw action text, so an ampersand has to be given in its doubled form. Returns the
// first match, or null when there is none; the tests here use the result at once, so the text must
// be present in the menu.
QAction* entry(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// Every action the panel asks for, in order.
struct Requests {
    // The lambda captures this, so context is passed as the receiver: Qt drops the connection when
    // context is destroyed. As the last member it goes first, before the vector the lambda writes
    // to.
    explicit Requests(MenuBarPanel& panel) {
        QObject::connect(&panel, &MenuBarPanel::actionRequested, &context,
                         [this](const MenuBarAction& action) { all.push_back(action); });
    }
    std::vector<MenuBarAction> all;
    QObject context;
};

// Covers the kinds that need no more than a path. An action that names a tool has to be filled in
// field by field.
MenuBarAction request(MenuBarAction::Kind kind, std::string path = {}) {
    return MenuBarAction{kind, std::move(path)};
}

}  // namespace

TEST_F(MenuBarPanelTest, ButtonsMenusAndCardsFollowTheState) {
    struct Case {
        const char* name;
        MenuBarPanelInputs inputs;
        const char* main;
        const char* scanHelp;  // "" when the scan button is hidden
        bool scanEnabled;
        bool menus;
        bool locationsEnabled;
        StateCard card;
        const char* status;  // "" when the pill is hidden
    };
    // Onboarding is laid over a running scan on purpose: the row expects the welcome card and no
    // status pill, so onboarding has to win over scanning.
    MenuBarPanelInputs onboarding = scanning();
    onboarding.isOnboarding = true;
    MenuBarPanelInputs cleaning = mapped();
    cleaning.isCleaning = true;
    // With copies being moved during a scan, the scan button still reads "Stop scan" but is
    // disabled, and so is the locations button.
    MenuBarPanelInputs moving = scanning();
    moving.isMovingDuplicates = true;
    // The two stopped rows differ only in the size mapped so far. Both show "Scan stopped" and
    // offer "Scan again", but with 0 bytes there is nothing to present, so the card falls back to
    // ready.
    const Case cases[] = {
        {"first run", onboarding, "Meet Tavrik", "", true, false, true, StateCard::welcome, ""},
        {"nothing yet", idle(), "Open full map", "Start a fresh scan", true, true, true, StateCard::ready, "Ready"},
        {"scanning", scanning(), "Open full map", "Stop scan", true, true, true, StateCard::scanning, "Scanning"},
        {"restoring", restoring(), "Open full map", "Start a fresh scan", true, true, true, StateCard::restoring,
         "Opening map"},
        {"stopped with a partial map", stopped(24 * GB), "Open full map", "Scan again", true, true, true,
         StateCard::stopped, "Scan stopped"},
        {"stopped with nothing", stopped(0), "Open full map", "Scan again", true, true, true, StateCard::ready,
         "Scan stopped"},
        {"mapped", mapped(), "Open full map", "Scan again", true, true, true, StateCard::findings, "Mapped"},
        {"cleaning", cleaning, "Open full map", "Scan again", false, true, false, StateCard::findings, "Mapped"},
        {"moving copies during a scan", moving, "Open full map", "Stop scan", false, true, false, StateCard::scanning,
         "Scanning"},
    };
    for (const Case& c : cases) {
        // A fresh panel for each row, so no state carries over from the row before; c.name in the
        // messages tells which row failed.
        auto panel = makePanel(c.inputs);
        EXPECT_EQ(panel->width(), MenuBarPanelRules::kWidth) << c.name;
        EXPECT_EQ(panel->mainButton()->text(), QString::fromUtf8(c.main)) << c.name;
        EXPECT_TRUE(panel->mainButton()->isEnabled()) << c.name;
        // An empty C string has the terminator as its first character. For such a row only the
        // hiding is checked, not the help text or the enabled state.
        const bool scanShown = *c.scanHelp != '\0';
        EXPECT_EQ(panel->scanButton()->isVisible(), scanShown) << c.name;
        if (scanShown) {
            // The tool tip is expected in the form PlainText::forToolTip gives it, the accessible
            // name as the bare words.
            EXPECT_EQ(panel->scanButton()->toolTip(), PlainText::forToolTip(QString::fromUtf8(c.scanHelp))) << c.name;
            EXPECT_EQ(panel->scanButton()->accessibleName(), QString::fromUtf8(c.scanHelp)) << c.name;
            EXPECT_EQ(panel->scanButton()->isEnabled(), c.scanEnabled) << c.name;
        }
        EXPECT_EQ(panel->locationsButton()->isVisible(), c.menus) << c.name;
        EXPECT_EQ(panel->toolsButton()->isVisible(), c.menus) << c.name;
        if (c.menus) {
            EXPECT_EQ(panel->locationsButton()->isEnabled(), c.locationsEnabled) << c.name;
            EXPECT_TRUE(panel->toolsButton()->isEnabled()) << c.name << ": the tools stay available";
        }
        EXPECT_TRUE(panel->quitButton()->isVisible() && panel->quitButton()->isEnabled()) << c.name;
        EXPECT_EQ(panel->stateCard()->kind(), c.card) << c.name;
        // The remaining expectations follow from the card kind and need no column of their own:
        // welcome trades the capacity card and the location button for the tagline, and the
        // spinner shows only while restoring.
        EXPECT_EQ(panel->capacityCard()->isVisible(), c.card != StateCard::welcome) << c.name;
        EXPECT_EQ(panel->statusText(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(panel->locationButton()->isVisible(), c.card != StateCard::welcome) << c.name;
        EXPECT_EQ(panel->tagline(), c.card == StateCard::welcome ? QStringLiteral("Your little space explorer") : QString())
            << c.name;
        EXPECT_EQ(panel->stateCard()->spinner()->isVisible(), c.card == StateCard::restoring) << c.name;
    }
}

TEST_F(MenuBarPanelTest, ButtonsAskForTheirActions) {
    MenuBarPanelInputs inputs = idle();
    // The trailing slash is deliberate: the scan request must carry the path unchanged, while the
    // spoken name of the location button is just "data".
    inputs.map.selectedURL = "/srv/data/";
    auto panel = makePanel(inputs);
    Requests spy(*panel);

    QTest::mouseClick(panel->mainButton(), Qt::LeftButton);
    QTest::mouseClick(panel->scanButton(), Qt::LeftButton);
    QTest::mouseClick(panel->locationButton(), Qt::LeftButton);
    QTest::mouseClick(panel->quitButton(), Qt::LeftButton);
    // The same button on the same panel now has to ask for stopScan, without a path, so its action
    // must follow the latest inputs.
    inputs.scanActivity.isScanning = true;
    panel->setInputs(inputs);
    QTest::mouseClick(panel->scanButton(), Qt::LeftButton);

    // Comparing the whole vector checks the order too, and that no click sent a second request.
    EXPECT_EQ(spy.all, (std::vector<MenuBarAction>{request(MenuBarAction::Kind::openMainWindow),
                                                          request(MenuBarAction::Kind::scan, "/srv/data/"),
                                                          request(MenuBarAction::Kind::openLocation),
                                                          request(MenuBarAction::Kind::quit),
                                                          request(MenuBarAction::Kind::stopScan)}));
    EXPECT_EQ(panel->locationButton()->toolTip(), PlainText::forToolTip("Open scanned location in the file manager"));
    // Read without the marks that keep the name's direction apart.
    EXPECT_EQ(panel->locationButton()->accessibleName(), QStringLiteral("Open data in the file manager"));
}

TEST_F(MenuBarPanelTest, MenusListWhatCanBeChosenAndAskForIt) {
    MenuBarPanelInputs inputs = mapped();
    // The selected folder is also the first recent one. The menu is expected to leave it out, so
    // two of the three recent folders remain.
    inputs.map.selectedURL = "/home/ada";
    inputs.recentFolders = {"/home/ada", "/home/ada/Projects/app", "/srv/a&b"};
    auto panel = makePanel(inputs);
    Requests spy(*panel);

    // U+2068 and U+2069 isolate each name's text direction, so a right-to-left name can't reorder
    // the separator or its neighbour. The folder comes first, then its parent.
    const QString app = QStringLiteral("\u2068app\u2069 \u00B7 \u2068Projects\u2069");
    // In a Qt menu a single ampersand marks a shortcut letter; doubled, it is shown as one.
    const QString ampersand = QStringLiteral("\u2068a&&b\u2069 \u00B7 \u2068srv\u2069");
    EXPECT_EQ(entries(panel->locationsMenu()),
              (QStringList{"Startup Disk", "[Recent Folders]", app, ampersand, "-", QStringLiteral("Choose Folder\u2026")}));
    EXPECT_EQ(entry(panel->locationsMenu(), app)->toolTip(),
              PlainText::forToolTip(QStringLiteral("\u2068/home/ada/Projects/app\u2069")));
    EXPECT_EQ(entries(panel->toolsMenu()),
              (QStringList{"Duplicate Finder", "AI Cache && Logs", "Dev Cleanup", "Space Tracker"}));

    // trigger() fires the action without opening the menu. The startup disk asks for a plain scan
    // of "/", a recent folder for scanRecent with its full path.
    entry(panel->locationsMenu(), "Startup Disk")->trigger();
    entry(panel->locationsMenu(), app)->trigger();
    entry(panel->locationsMenu(), QStringLiteral("Choose Folder\u2026"))->trigger();
    entry(panel->toolsMenu(), "Space Tracker")->trigger();
    MenuBarAction tool;
    tool.kind = MenuBarAction::Kind::openTool;
    tool.tool = TavrikTool::activity;
    EXPECT_EQ(spy.all, (std::vector<MenuBarAction>{request(MenuBarAction::Kind::scan, "/"),
                                                          request(MenuBarAction::Kind::scanRecent, "/home/ada/Projects/app"),
                                                          request(MenuBarAction::Kind::chooseFolder), tool}));

    // The startup disk selected: "Home Folder" instead, and no section when only it was recent.
    inputs.map.selectedURL = "/";
    inputs.recentFolders = {};
    panel->setInputs(inputs);
    EXPECT_EQ(entries(panel->locationsMenu()), (QStringList{"Home Folder", "-", QStringLiteral("Choose Folder\u2026")}));

    // A folder with long names: its entry is cut in the middle, so the menu keeps a sensible
    // width (and on screen, where it opens); the tool tip still holds the whole path.
    const std::string longFolder = "/srv/" + std::string(240, 'p') + "/" + std::string(240, 'a');
    // 5 + 240 + 1 + 240 characters, 486 in all, with both the folder and its parent far too long
    // for an entry.
    inputs.recentFolders = {longFolder};
    panel->setInputs(inputs);
    // With "/" still selected, "Home Folder" is at 0 and the section title at 1, so the first
    // recent folder is at 2.
    QAction* cut = panel->locationsMenu()->actions().at(2);
    EXPECT_TRUE(cut->text().contains(QChar(0x2026))) << cut->text().toStdString();
    // The limit is in pixels, so the text is measured in the menu's own font rather than counted
    // in characters.
    EXPECT_LE(QFontMetrics(panel->locationsMenu()->font()).horizontalAdvance(cut->text()), PlainText::kMenuEntryWidth);
    EXPECT_LT(panel->locationsMenu()->sizeHint().width(),
              panel->locationsMenu()->screen()->availableGeometry().width());
    EXPECT_EQ(cut->toolTip(), PlainText::forToolTip(PlainText::fromBytes(longFolder)));
}

// A new free figure counts up to its value, and only while it changes; under reduce motion it
// changes at once.
TEST_F(MenuBarPanelTest, TheFreeFigureCountsToANewValue) {
    MenuBarPanelInputs inputs = idle();
    inputs.liveVolume = VolumeSpace{412 * GB, 1000 * GB};
    auto panel = makePanel(inputs);
    // The pointer is kept across the setInputs calls below, so the panel has to update this card
    // in place and not replace it.
    MenuBarCapacityCard* card = panel->capacityCard();
    EXPECT_FALSE(card->isCounting()) << "the first figure is simply there";
    inputs.liveVolume = VolumeSpace{409 * GB, 1000 * GB};
    panel->setInputs(inputs);
    // card() holds the target figure at once, even though the count towards it is still running.
    EXPECT_EQ(card->card().freeValue, QStringLiteral("409 GB"));
    EXPECT_TRUE(card->isCounting());
    // Half the duration leaves the count running; the full duration after it makes one and a half,
    // well past the end.
    environment.timeline.advance(MenuBarCapacityCard::kCountSeconds / 2);
    EXPECT_TRUE(card->isCounting());
    environment.timeline.advance(MenuBarCapacityCard::kCountSeconds);
    EXPECT_FALSE(card->isCounting());
    panel->setInputs(inputs);
    EXPECT_FALSE(card->isCounting()) << "the same figure again";

    ViewTestEnvironment still(true);
    MenuBarCapacityCard stillCard(still.view());
    // The first card only supplies a starting figure, which would not count in any case. The
    // change to "1.0 TB" is the one that would count if motion were allowed.
    stillCard.setCard(card->card());
    stillCard.show();
    MenuBarPanelRules::CapacityCard changed = card->card();
    changed.freeValue = QStringLiteral("1.0 TB");
    stillCard.setCard(changed);
    EXPECT_FALSE(stillCard.isCounting());
}

TEST_F(MenuBarPanelTest, KeepsItsWidthAndGrowsWithItsCard) {
    MenuBarPanelInputs inputs = idle();
    inputs.map.selectedURL = "/srv/" + std::string(200, 'x');
    auto panel = makePanel(inputs);
    EXPECT_EQ(panel->width(), MenuBarPanelRules::kWidth) << "a long name is cut, the panel keeps its width";
    EXPECT_LE(panel->locationButton()->geometry().right(), MenuBarPanelRules::kWidth);
    const int ready = panel->height();

    MenuBarPanelInputs findings = mapped(mixedSuggestions());
    // 400 letters without a space offer no word boundary to wrap at, so this notice would push the
    // panel wider if it wrapped only between words.
    findings.notices.locationNotice = QString(400, QLatin1Char('n'));
    panel->setInputs(findings);
    EXPECT_EQ(panel->width(), MenuBarPanelRules::kWidth);
    EXPECT_GT(panel->height(), ready);
    // No events are processed after setInputs, so the panel must have resized itself by the time
    // the call returns. The card's height depends on its width, hence heightForWidth.
    EXPECT_EQ(panel->height(), panel->sizeHint().height());
    EXPECT_EQ(panel->stateCard()->height(), panel->stateCard()->heightForWidth(panel->stateCard()->width()));
    // The notice has to be kept whole, not shortened to fit.
    EXPECT_TRUE(panel->stateCard()->texts().contains(QString(400, QLatin1Char('n'))));
}

// What a screen reader gets of the panel in each state: every object passes the audit
// (AccessibilityAudit).
TEST_F(MenuBarPanelTest, EveryStatePassesTheAccessibilityAudit) {
    MenuBarPanelInputs onboarding = scanning();
    onboarding.isOnboarding = true;
    MenuBarPanelInputs cleaning = mapped(mixedSuggestions());
    cleaning.isCleaning = true;
    const std::pair<const char*, MenuBarPanelInputs> states[] = {
        {"first run", onboarding},
        {"nothing yet", idle()},
        {"scanning", scanning()},
        {"restoring", restoring()},
        {"stopped with a partial map", stopped(24 * GB)},
        {"mapped with findings", mapped(mixedSuggestions())},
        {"mapped with nothing to clean", mapped()},
        {"cleaning", cleaning},
    };
    for (const auto& [name, inputs] : states) {
        SCOPED_TRACE(name);
        auto panel = makePanel(inputs);
        // An ASSERT leaves the whole test, so if one window fails to appear the states after it
        // are not audited.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        const auto nodes = AccessibleTree::walk(panel.get());
        // On failure the message includes the walked tree as text, to show where the reported
        // object sits.
        EXPECT_THAT(tavrik::test::accessibilityProblems(nodes), ::testing::IsEmpty())
            << AccessibleTree::text(nodes).toStdString();
    }
}

// The caution under the findings ("Files changed since this map…") is small text on the card's
// tint: it reads at 4.5:1 in either appearance.
TEST_F(MenuBarPanelTest, TheFindingsCautionReadsOnTheCard) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        // The palette belongs to the application and must be in place before the panel is built;
        // the next check confirms that Theme has picked it up.
        QApplication::setPalette(AppearancePalette::make(appearance));
        ASSERT_EQ(Theme::appearance(), appearance);
        MenuBarPanelInputs changed = mapped(mixedSuggestions());
        changed.map.mapNeedsRefresh = true;
        auto panel = makePanel(changed);
        MenuBarStateCard* card = panel->stateCard();
        ASSERT_EQ(card->kind(), StateCard::findings);
        // The strip measured below is placed from the card's bottom edge, so the caution has to be
        // the last text or another line would be measured.
        ASSERT_EQ(card->texts().back(), QStringLiteral("Files changed since this map. Scan again to refresh it."));
        // The whole panel: the card lies on its gradient.
        const QImage picture = tavrik::test::sharpPicture(*panel);
        // The card's last line, above its bottom padding of 12.
        const int ratio = static_cast<int>(std::lround(picture.devicePixelRatio()));
        const QPoint at = card->mapTo(panel.get(), QPoint(0, 0));
        // The picture is in device pixels and the widget geometry in logical ones, hence the
        // ratio. The strip is inset by 16 on both sides, starts 28 above the card's bottom and is
        // 14 high. In a card 200 high it covers 172 to 186, just clear of the padding that starts
        // at 188; at a ratio of 2 that is 344 to 372.
        const QRect strip((at.x() + 16) * ratio, (at.y() + card->height() - 28) * ratio, (card->width() - 32) * ratio,
                          14 * ratio);
        // Measured from drawn pixels, so a result up to 0.1 under the limit still passes.
        EXPECT_GE(tavrik::test::textContrast(picture, strip), kSmallTextContrast - 0.1);
    }
    QApplication::setPalette(AppearancePalette::make(Appearance::light));
}

// Tab reaches the free space and the findings ("Safe at last scan", when the map needs a fresh
// scan) as it reaches the buttons, each named by what it shows and ringed while the keys hold it,
// so that a screen reader reads them.
TEST_F(MenuBarPanelTest, TabReachesTheFreeSpaceAndTheFindingsWithTheirTexts) {
    MenuBarPanelInputs changed = mapped(mixedSuggestions());
    changed.map.mapNeedsRefresh = true;
    auto panel = makePanel(changed);
    // Qt gives keyboard focus only within an active window, so the Tab presses must wait for
    // activation.
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    QWidget* cards[] = {panel->capacityCard(), panel->stateCard()};
    const QString spokenFree = QAccessible::queryAccessibleInterface(cards[0])->text(QAccessible::Name);
    EXPECT_TRUE(spokenFree.contains(panel->capacityCard()->card().freeValue)) << spokenFree.toStdString();
    const QString spokenState = QAccessible::queryAccessibleInterface(cards[1])->text(QAccessible::Name);
    EXPECT_TRUE(spokenState.startsWith(QStringLiteral("Safe at last scan"))) << spokenState.toStdString();

    std::set<QWidget*> reached;
    // At most 30 presses, so a card that can't be reached ends in a failed check instead of an
    // endless loop. The loop stops early once both cards are in the set, where repeat visits count
    // once.
    for (int step = 0; step < 30 && reached.size() < 2; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the widget that has the focus, as real typing would, or to the panel
        // while nothing has it yet.
        QTest::keyClick(focused ? focused : panel.get(), Qt::Key_Tab);
        for (QWidget* card : cards) {
            if (QApplication::focusWidget() != card) continue;
            reached.insert(card);
            EXPECT_TRUE(FocusRing::shows(card));
        }
    }
    EXPECT_EQ(reached.size(), 2u) << "Tab reaches both cards";
}

// The cards are read in words, as sentences: the capacity label as a phrase rather than the
// capitals it is shown in, a card's sentences one after the other with no stray comma, and one
// safe suggestion as one.
TEST_F(MenuBarPanelTest, TheCardsAreReadInWords) {
    // With a single safe suggestion of 2 GB, the total and the suggestion's own size are equal,
    // which is why "2.0 GB" occurs twice in the expected sentence.
    MenuBarPanelInputs changed =
        mapped({suggestion("pip", "pip cache", 2 * GB, RecommendationKind::safe, {"/home/ada/.cache/pip"})});
    changed.map.mapNeedsRefresh = true;
    auto panel = makePanel(changed);
    const auto spoken = [](QWidget* card) { return QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name); };
    EXPECT_EQ(spoken(panel->capacityCard()),
              QStringLiteral("Free at scan start: 412 GB of 1.0 TB. Last measured capacity for this volume"));
    // U+202F is the narrow no-break space between the time and "PM"; an ordinary space there would
    // fail the comparison.
    EXPECT_EQ(spoken(panel->stateCard()),
              QStringLiteral("Safe at last scan, 2.0 GB, pip cache, 2.0 GB, 1 safe suggestion, 0 to review, Measured at "
                             "scan; actual savings can be lower. Mapped Mar 5, 2024, 2:07\u202FPM, Files changed since "
                             "this map. Scan again to refresh it."));

    // Once a live volume is given, its figures replace those from the scan, and both the label and
    // the closing phrase change to say so.
    changed.liveVolume = VolumeSpace{1 * GB, 4 * GB};
    panel->setInputs(changed);
    EXPECT_EQ(spoken(panel->capacityCard()), QStringLiteral("Free right now: 1.0 GB of 4.0 GB. Live capacity for this volume"));
}

// The panel does not scroll: in its tallest state (findings in doubt with every line, a scan
// error and a location notice of two lines) it still fits the height of a 1366 x 768 screen at
// 1.5 x, placed against a tray at the top or the bottom.
TEST_F(MenuBarPanelTest, ItsTallestStateFitsASmallScreen) {
    MenuBarPanelInputs tallest = mapped(mixedSuggestions());
    tallest.map.mapNeedsRefresh = true;
    tallest.notices.scanError =
        QStringLiteral("Tavrik could not read some folders because the disk stopped answering. Check the disk and scan again.");
    tallest.notices.locationNotice = QString(400, QLatin1Char('n'));
    auto panel = makePanel(tallest);
    ASSERT_EQ(panel->stateCard()->kind(), StateCard::findings);
    // Integer arithmetic gives 1366 * 2 / 3 = 910 and 768 * 2 / 3 = 512, the logical size of the
    // screen at 1.5 x.
    const QRect screen(0, 0, 1366 * 2 / 3, 768 * 2 / 3);
    EXPECT_LE(panel->height(), screen.height());
    // QRect::bottom() is the last row inside, 511 here, so the lower icon starts at 490 and its 22
    // rows end exactly on the screen's edge.
    for (const QRect& icon : {QRect(800, 0, 22, 22), QRect(800, screen.bottom() - 21, 22, 22)}) {
        const QRect placed(MenuBarExtra::panelPosition(icon, icon.center(), panel->size(), screen), panel->size());
        // contains() needs the whole rectangle inside, so this also catches a panel that is short
        // enough but placed over an edge, sideways included.
        EXPECT_TRUE(screen.contains(placed)) << placed.y() << " + " << placed.height();
    }
}
