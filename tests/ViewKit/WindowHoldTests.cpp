// A window held behind a sheet (every sheet its host puts up): while the sheet is up nothing in
// the window acts, whatever reaches it (a program's click, assistive technology on a button or on
// a painted item, the pointer), while the sheet itself stays live; activating the window hands
// the keys to the sheet; however the sheet goes, the window works again as it was, with the focus
// where it was and the hover where the pointer is.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>

#include "Support/AccessibilityAudit.h"
#include "Support/DesktopChild.h"
#include "ViewKit/AccessibleItems.h"
#include "ViewKit/ApplicationQuit.h"
#include "ViewKit/SheetHost.h"

namespace {

constexpr const char* kChildVariable = "TAVRIK_HOLD_BUS_CHILD";
const QString kKey = QStringLiteral("confirmation");

// A list that paints one item and counts its presses.
class PaintedItem final : public QWidget, public AccessibleItemSource {
public:
    PaintedItem() {
        AccessibleItems::install();
        setFixedSize(200, 40);
    }
    std::vector<AccessibleItem> accessibleItems() const override {
        AccessibleItem item;
        item.key = QStringLiteral("row");
        item.role = QAccessible::Button;
        item.rect = QRectF(0, 0, 200, 40);
        item.label = QStringLiteral("Row");
        return {item};
    }
    void activateAccessibleItem(const QString&) override { ++presses; }

    int presses = 0;
};

// A window with a button of its own, one inside a part of it, a painted item and a button it
// disabled itself; and a sheet with a button of its own, held over it.
struct Fixture {
    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        own = new QPushButton(QStringLiteral("Select all"));
        layout->addWidget(own);
        auto* part = new QWidget;
        nested = new QPushButton(QStringLiteral("Scan again"), part);
        layout->addWidget(part);
        painted = new PaintedItem;
        layout->addWidget(painted);
        refused = new QPushButton(QStringLiteral("Move"));
        refused->setEnabled(false);
        layout->addWidget(refused);
        // Pressed, not clicked: assistive technology's press lets go of the button a moment later.
        for (QPushButton* button : {own, nested, refused})
            QObject::connect(button, &QPushButton::pressed, [this] { ++presses; });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        host = new SheetHost(&window);
    }

    QPointer<QWidget> present(const QString& subject = {}) {
        auto* content = new QWidget;
        if (!subject.isEmpty()) SheetHost::setSubject(content, subject);
        content->resize(200, 100);
        sheetButton = new QPushButton(QStringLiteral("Cancel"), content);
        QObject::connect(sheetButton, &QPushButton::clicked, [this] { ++sheetPresses; });
        host->present(kKey, content, nullptr);
        return content;
    }

    // Clicks and presses through assistive technology every control of the window; how many acted.
    int actOnTheWindow() {
        const int before = presses + painted->presses;
        for (QPushButton* button : {own, nested, refused}) {
            button->click();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        if (QAccessibleActionInterface* actions = paintedRow()->actionInterface())
            actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !own->isDown() && !nested->isDown(); }));
        return presses + painted->presses - before;
    }

    QAccessibleInterface* paintedRow() const {
        return QAccessible::queryAccessibleInterface(painted)->child(0);
    }

    QWidget window;
    QPushButton* own = nullptr;
    QPushButton* nested = nullptr;
    QPushButton* refused = nullptr;
    PaintedItem* painted = nullptr;
    QPushButton* sheetButton = nullptr;
    SheetHost* host = nullptr;
    int presses = 0;
    int sheetPresses = 0;
};

}  // namespace

TEST(WindowHold, NothingBehindTheSheetActsUntilItGoesHoweverItGoes) {
    const struct Way {
        const char* name;
        std::function<void(Fixture&, QWidget* content)> go;
    } ways[] = {
        {"its presenter takes it down", [](Fixture& f, QWidget*) { f.host->dismiss(kKey); }},
        {"Escape", [](Fixture& f, QWidget*) { QTest::keyClick(f.host->sheet(kKey), Qt::Key_Escape); }},
        {"deleted with what showed it", [](Fixture&, QWidget* content) { delete content->window(); }},
    };
    for (const Way& way : ways) {
        Fixture f;
        f.own->setFocus(Qt::TabFocusReason);
        const QPointer<QWidget> content = f.present();
        ASSERT_TRUE(f.host->isShown(kKey)) << way.name;

        EXPECT_EQ(f.actOnTheWindow(), 0) << way.name;
        EXPECT_TRUE(f.paintedRow()->state().disabled) << way.name;
        EXPECT_TRUE(f.paintedRow()->actionInterface()->actionNames().isEmpty()) << way.name;
        // The sheet is not the window's: it stays live.
        f.sheetButton->click();
        EXPECT_EQ(f.sheetPresses, 1) << way.name;

        way.go(f, content);
        EXPECT_FALSE(f.host->isShown(kKey)) << way.name;
        // Every control acts again but the one the window disabled itself, twice each.
        EXPECT_EQ(f.actOnTheWindow(), 5) << way.name;
        EXPECT_FALSE(f.refused->isEnabled()) << way.name;
        EXPECT_FALSE(f.paintedRow()->state().disabled) << way.name;
        EXPECT_EQ(f.window.focusWidget(), f.own) << way.name << ": the keyboard takes up where it left off";
    }
}

// Hidden with its window and shown again (the main window hidden to the tray and back), the
// sheet holds the window again, and lets it go as it goes.
TEST(WindowHold, ASheetShownAgainHoldsItsWindowAgain) {
    Fixture f;
    f.present();
    ASSERT_TRUE(f.host->isShown(kKey));
    QDialog* sheet = f.host->sheet(kKey);
    sheet->hide();
    EXPECT_EQ(f.actOnTheWindow(), 5);
    sheet->show();
    EXPECT_EQ(f.actOnTheWindow(), 0);
    f.host->dismiss(kKey);
    EXPECT_EQ(f.actOnTheWindow(), 5);
}

// A window deleted while its sheet is up (a tool window closing under its confirmation) takes the
// sheet and the hold with it, whichever of its parts goes first.
TEST(WindowHold, AWindowDeletedUnderItsSheetTakesTheHoldWithIt) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    for (int i = 0; i < 3; ++i) layout->addWidget(new QPushButton(QStringLiteral("Part %1").arg(i)));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* host = new SheetHost(window.get());
    auto* content = new QWidget;
    const QPointer<QWidget> sheet(content);
    host->present(kKey, content, nullptr);
    ASSERT_TRUE(host->isShown(kKey));
    window.reset();
    EXPECT_FALSE(sheet);
}

namespace {

// A part that notes the pointer as the toolkit tells it, as a card that lifts under it does.
class HoverPart final : public QWidget {
public:
    HoverPart() { setFixedSize(120, 40); }
    bool hovered = false;

protected:
    void enterEvent(QEnterEvent*) override { hovered = true; }
    void leaveEvent(QEvent*) override { hovered = false; }
};

}  // namespace

// The pointer does nothing under a sheet: what it hovered as the sheet came is let go, what it
// crosses meanwhile neither lifts nor reads as under the pointer (WA_UnderMouse, which painters
// and styles read), and as the sheet goes what it rests on is hovered again.
TEST(WindowHold, ThePointerHoversNothingUnderTheSheetAndRestsWhereItIsAsTheSheetGoes) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new HoverPart;
    auto* second = new HoverPart;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto pointAt = [&](QWidget* part) {
        QTest::mouseMove(window.windowHandle(), part->mapTo(&window, part->rect().center()));
        QCoreApplication::processEvents();
    };
    pointAt(first);
    ASSERT_TRUE(first->hovered);
    auto* host = new SheetHost(&window);
    host->present(kKey, new QPushButton(QStringLiteral("Cancel")), nullptr);
    ASSERT_TRUE(host->isShown(kKey));
    EXPECT_FALSE(first->hovered) << "the hover ends as the sheet comes";

    pointAt(second);
    pointAt(first);
    pointAt(second);
    EXPECT_FALSE(first->hovered);
    EXPECT_FALSE(second->hovered);
    EXPECT_FALSE(second->underMouse()) << "painted as under the pointer";

    host->dismiss(kKey);
    EXPECT_FALSE(first->hovered);
    EXPECT_TRUE(second->hovered) << "the hover is where the pointer rests";
    EXPECT_TRUE(second->underMouse());
    pointAt(first);
    EXPECT_TRUE(first->hovered);
    EXPECT_FALSE(second->hovered) << "and goes with it as before";
}

// Activated under its sheets (a click beside them, Alt+Tab, a taskbar, where the window manager
// lets it), the window hands the keyboard to the sheet in front: a tool's confirmation over the
// tool over the window.
TEST(WindowHold, ActivatingTheWindowHandsTheKeysToTheSheetInFront) {
    Fixture f;
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    auto* tool = new QWidget;
    tool->setMinimumSize(300, 200);
    f.host->present(QStringLiteral("tool"), tool, nullptr);
    ASSERT_TRUE(f.host->isShown(QStringLiteral("tool")));
    SheetHost& own = SheetHost::over(tool);
    own.present(kKey, new QPushButton(QStringLiteral("Move to Trash")), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.isShown(kKey); })) << "once the tool is on screen";
    QDialog* front = own.sheet(kKey);
    front->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(front));

    for (QWidget* beneath : {static_cast<QWidget*>(&f.window), static_cast<QWidget*>(tool->window())}) {
        beneath->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == front; }))
            << (beneath == &f.window ? "the window" : "the tool");
    }
    own.dismiss(kKey);
    f.host->dismiss(QStringLiteral("tool"));
    f.window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window)) << "with no sheet up, the window keeps it";
}

// A sheet leaves its window's menu bar live, and the keys that quit, wherever they are typed.
TEST(WindowHold, TheMenuBarAndTheKeysThatQuitStayLive) {
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"));
    auto* content = new QPushButton(QStringLiteral("Scan"));
    window.setCentralWidget(content);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ApplicationQuit::setKeys(QKeySequence(QStringLiteral("Ctrl+Q")));
    const auto forget = qScopeGuard([] { ApplicationQuit::setKeys(QKeySequence()); });
    // Where the application takes them, as its menus do: after the hold has seen them.
    struct KeysSeen : QObject {
        QStringList keys;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress)
                keys << QKeySequence(static_cast<QKeyEvent*>(event)->keyCombination()).toString();
            return false;
        }
    } seen;
    qApp->installEventFilter(&seen);
    const auto stop = qScopeGuard([&] { qApp->removeEventFilter(&seen); });
    auto* host = new SheetHost(&window);
    host->present(kKey, new QWidget, nullptr);
    ASSERT_TRUE(host->isShown(kKey));

    EXPECT_TRUE(window.menuBar()->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(seen.keys, QStringList{QStringLiteral("Ctrl+Q")});
}

// Where no one had asked to hear of changes, no one is left listening after a hold.
TEST(WindowHold, NoOneListensAfterAHoldWhereNoOneDidBefore) {
    ASSERT_EQ(QAccessible::installUpdateHandler(nullptr), nullptr);
    Fixture f;
    f.present();
    ASSERT_TRUE(f.host->isShown(kKey));
    f.host->dismiss(kKey);
    EXPECT_EQ(QAccessible::installUpdateHandler(nullptr), nullptr);
}

// Held and let go, a window full of controls tells assistive technology nothing of each one's
// state turning: a screen reader swamped by a window's worth of them drops the sheet it was
// about to read. The sheet's own news still comes through, and so does every change after.
// Qt tells of a control's state only while the desktop's bridge serves the application, which it
// offers on a desktop platform alone: the test runs again in a child process on xcb under Xvfb,
// with a session bus and an accessibility bus of its own.
TEST(WindowHold, TheWindowsControlsAreNotToldOfOneByOne) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus("DISABLED_WindowHoldOnTheAccessibilityBus.*", kChildVariable, 120'000);
}

// Run by the test above only, in its child process.
TEST(DISABLED_WindowHoldOnTheAccessibilityBus, TheWindowsControlsAreNotToldOfOneByOne) {
    ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
    Fixture f;
    auto* many = new QWidget;
    auto* rows = new QVBoxLayout(many);
    for (int i = 0; i < 60; ++i) rows->addWidget(new QPushButton(QStringLiteral("Row %1").arg(i)));
    f.window.layout()->addWidget(many);
    f.own->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20'000)) << "the bridge is not serving";
    // Every control of the window's own, by the id assistive technology knows it by.
    std::set<QAccessible::Id> controls;
    for (QWidget* widget : f.window.findChildren<QWidget*>())
        if (widget->window() == &f.window)
            controls.insert(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
    tavrik::test::HeardEvents heard;
    const auto statesOfTheWindow = [&] {
        return std::count_if(heard.events.begin(), heard.events.end(), [&](const auto& event) {
            return event.type == QAccessible::StateChanged && controls.count(event.object) > 0;
        });
    };

    f.present(QStringLiteral("Move 3 items to the Trash?"));
    ASSERT_TRUE(f.host->isShown(kKey));
    ASSERT_FALSE(f.own->isEnabled());
    EXPECT_EQ(statesOfTheWindow(), 0) << "held";
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("Move 3 items to the Trash?")});
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.own)->state().disabled) << "asked, a held control says so";

    heard.clear();
    f.host->dismiss(kKey);
    ASSERT_TRUE(f.own->isEnabled());
    EXPECT_EQ(statesOfTheWindow(), 0) << "let go";

    // The handler that listened before the hold listens again.
    f.refused->setEnabled(true);
    EXPECT_EQ(statesOfTheWindow(), 1) << "a change the window makes itself after the hold";
}
