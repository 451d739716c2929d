// The one sheet host of a window: sheets come up one at a time in the order they were asked
// for, whoever asks; a waiting sheet can be taken back; a sheet may refuse the user's close.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "Support/AccessibilityAudit.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/ScreenFit.h"
#include "ViewKit/SheetButtons.h"
#include "ViewKit/SheetHost.h"

#include <QVBoxLayout>

namespace {

struct Fixture {
    QWidget window;
    SheetHost* host = new SheetHost(&window);
    std::vector<QString> closedByUser;

    QPointer<QWidget> ask(const QString& key, std::function<bool()> mayClose = {}) {
        auto* content = new QWidget;
        QPointer<QWidget> guard(content);
        host->present(
            key, content, [this, key] { closedByUser.push_back(key); }, std::nullopt, std::move(mayClose));
        return guard;
    }
};

// A field that takes the focus as its sheet shows, as a sheet asking for a name does.
class FocusedField final : public QLineEdit {
protected:
    void showEvent(QShowEvent* event) override {
        QLineEdit::showEvent(event);
        setFocus();
    }
};

}  // namespace

// At launch a sheet is asked for while its window is on its way to the screen: it comes up once
// the window is exposed, centred on it, so that the window manager stacks it over the window it
// knows. A hidden window's sheet comes up at once.
TEST(SheetHost, ASheetWaitsForItsWindowToBeExposed) {
    Fixture f;
    f.window.setGeometry(200, 150, 1000, 700);
    f.window.show();
    ASSERT_FALSE(f.window.windowHandle()->isExposed()) << "the window is already on screen";
    const QPointer<QWidget> content = f.ask("crashReport");
    EXPECT_TRUE(f.host->isPresented("crashReport"));
    EXPECT_FALSE(f.host->isShown("crashReport"));
    EXPECT_FALSE(content->isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->isShown("crashReport"); }, 10'000));
    EXPECT_TRUE(f.window.windowHandle()->isExposed());
    QDialog* sheet = f.host->sheet("crashReport");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    const QPoint offset = sheet->frameGeometry().center() - f.window.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 4) << "the sheet is not centred on its window";

    Fixture hidden;
    hidden.ask("welcome");
    EXPECT_TRUE(hidden.host->isShown("welcome"));
}

TEST(SheetHost, SheetsComeUpOneAtATimeInTheOrderAsked) {
    Fixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    std::vector<QString> shown;
    QObject::connect(f.host, &SheetHost::sheetShown, [&](const QString& key) { shown.push_back(key); });

    f.ask("tool");
    const QPointer<QWidget> result = f.ask("cleanupResult");
    f.ask("scanIssues");
    EXPECT_EQ(f.host->shownKey(), "tool");
    EXPECT_EQ(f.host->waitingKeys(), (QStringList{"cleanupResult", "scanIssues"}));
    EXPECT_TRUE(f.host->isPresented("cleanupResult"));
    EXPECT_FALSE(f.host->isShown("cleanupResult"));
    EXPECT_EQ(f.host->sheet("cleanupResult"), nullptr);
    EXPECT_FALSE(result->isVisible());

    // Asking again for a sheet up or waiting changes nothing.
    const QPointer<QWidget> again = f.ask("cleanupResult");
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(f.host->waitingKeys(), (QStringList{"cleanupResult", "scanIssues"}));

    // The user closes the first: its owner hears of it, then the next comes up.
    f.host->sheet("tool")->reject();
    EXPECT_EQ(f.closedByUser, std::vector<QString>{"tool"});
    EXPECT_EQ(f.host->shownKey(), "cleanupResult");
    EXPECT_TRUE(result->isVisible());

    // Its owner takes it down: the last one comes up, without a user-close report.
    f.host->dismiss("cleanupResult");
    EXPECT_EQ(f.closedByUser, std::vector<QString>{"tool"});
    EXPECT_EQ(f.host->shownKey(), "scanIssues");
    EXPECT_EQ(shown, (std::vector<QString>{"tool", "cleanupResult", "scanIssues"}));
    f.host->dismiss("scanIssues");
    EXPECT_EQ(f.host->shownKey(), QString());
}

TEST(SheetHost, AWaitingSheetTakenBackNeverComesUp) {
    Fixture f;
    f.ask("nodeInspector");
    const QPointer<QWidget> waiting = f.ask("tool");
    f.host->dismiss("tool");
    EXPECT_TRUE(waiting.isNull()) << "its content goes with it";
    EXPECT_FALSE(f.host->isPresented("tool"));
    f.host->dismiss("nodeInspector");
    EXPECT_EQ(f.host->shownKey(), QString());
    EXPECT_TRUE(f.closedByUser.empty());

    // Asked for while its own close runs: it waits behind those asked before.
    f.ask("first");
    f.ask("second");
    QObject::connect(f.host, &SheetHost::sheetShown, [&](const QString& key) {
        if (key == "second") f.ask("third");
    });
    f.host->sheet("first")->reject();
    EXPECT_EQ(f.host->shownKey(), "second");
    EXPECT_EQ(f.host->waitingKeys(), QStringList{"third"});
}

TEST(SheetHost, ASheetMayRefuseTheUsersCloseButNotItsOwner) {
    Fixture f;
    bool moving = true;
    f.ask("tool", [&] { return !moving; });
    QDialog* dialog = f.host->sheet("tool");
    dialog->reject();  // Escape and the close button come here
    EXPECT_TRUE(f.host->isShown("tool"));
    EXPECT_TRUE(f.closedByUser.empty());

    moving = false;
    dialog->reject();
    EXPECT_FALSE(f.host->isPresented("tool"));
    EXPECT_EQ(f.closedByUser, std::vector<QString>{"tool"});

    moving = true;
    f.ask("tool", [&] { return !moving; });
    f.host->dismiss("tool");
    EXPECT_FALSE(f.host->isPresented("tool"));
}

// A sheet takes the title its content names (a tool's), else its window's.
TEST(SheetHost, ASheetIsTitledByItsContentOrElseByItsWindow) {
    Fixture f;
    f.window.setWindowTitle(QStringLiteral("Tavrik"));
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    auto* tool = new QWidget;
    tool->setWindowTitle(QStringLiteral("Dev Cleanup \u2014 Tavrik"));
    f.host->present("tool", tool, nullptr);
    EXPECT_EQ(f.host->sheet("tool")->windowTitle(), QStringLiteral("Dev Cleanup \u2014 Tavrik"));
    f.host->dismiss("tool");
    f.ask("plain");
    EXPECT_EQ(f.host->sheet("plain")->windowTitle(), QStringLiteral("Tavrik"));
}

// A sheet that stands for a window of its own (a tool's) is a window to assistive technology,
// named by its title, so that a screen reader names it when it is activated again instead of
// reading all it holds; any other sheet stays a dialog.
TEST(SheetHost, ASheetThatStandsForAWindowIsAWindowToAssistiveTechnology) {
    Fixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    auto* tool = new QWidget;
    tool->setWindowTitle(QStringLiteral("Space Tracker \u2014 Tavrik"));
    SheetHost::setStandsForWindow(tool);
    f.host->present("tool", tool, nullptr);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f.host->sheet("tool"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Space Tracker \u2014 Tavrik"));
    f.host->dismiss("tool");
    f.ask("confirmation");
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(f.host->sheet("confirmation"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
}

// A sheet opens with its default button focused; one whose Return does nothing opens on the
// button it marks first (Cancel), one that names neither on its first button (never on a list or
// scroll area that only holds the place). A sheet whose content focused a field keeps it there.
// The ring shows there, before any Tab, when the sheet was asked for from the keyboard, and not
// when it was asked for by a click.
TEST(SheetHost, ASheetOpensWithItsDefaultOrFirstButtonFocusedAndRingedWhenTheKeyboardOpenedIt) {
    enum class Focus { cancel, confirm, field };
    struct Case {
        const char* name;
        bool hasField;
        bool namesDefault;
        bool marksCancel;
        Focus focused;
    };
    const Case cases[] = {{"default named", false, true, false, Focus::confirm},
                          {"cancel marked first", false, false, true, Focus::cancel},
                          {"with a focused field", true, true, false, Focus::field},
                          {"neither", false, false, false, Focus::cancel}};
    for (const bool byKeyboard : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byKeyboard ? ", by a key" : ", by a click"));
            Fixture f;
            auto* opener = new QPushButton(QStringLiteral("Move…"), &f.window);
            f.window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
            f.window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
            auto* content = new QWidget;
            auto* layout = new QVBoxLayout(content);
            auto* field = c.hasField ? new FocusedField : nullptr;
            if (field) layout->addWidget(field);
            auto* list = new QWidget;  // a focusable list before the buttons, as a confirmation's paths
            list->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(list);
            auto* cancel = new QPushButton(QStringLiteral("Cancel"));
            auto* confirm = new QPushButton(QStringLiteral("Move to Trash"));
            layout->addWidget(cancel);
            layout->addWidget(confirm);
            if (c.namesDefault) SheetButtons::setDefault(confirm);
            if (c.marksCancel) SheetButtons::setFirstFocus(cancel);
            QObject::connect(opener, &QPushButton::clicked, f.host,
                             [&f, content] { f.host->present("confirm", content, nullptr); });
            if (byKeyboard) {
                opener->setFocus(Qt::TabFocusReason);
                QTest::keyClick(opener, Qt::Key_Space);
            } else {
                QTest::mouseClick(opener, Qt::LeftButton);
            }
            QDialog* sheet = f.host->sheet("confirm");
            ASSERT_NE(sheet, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
            const QWidget* expected = c.focused == Focus::confirm ? static_cast<QWidget*>(confirm)
                                      : c.focused == Focus::cancel ? static_cast<QWidget*>(cancel)
                                                                   : static_cast<QWidget*>(field);
            EXPECT_TRUE(QTest::qWaitFor([&] { return expected->hasFocus(); }, 5'000));
            EXPECT_EQ(FocusRing::shows(confirm), byKeyboard && c.focused == Focus::confirm);
            EXPECT_EQ(FocusRing::shows(cancel), byKeyboard && c.focused == Focus::cancel);
            f.host->dismiss("confirm");
        }
    }
}

// A sheet larger than the room on its window's screen takes that room, whether the sheet was
// asked for at a size or its content fixed its own; a sheet that fits keeps its size.
TEST(SheetHost, ASheetLargerThanTheScreenTakesTheRoomThereIs) {
    Fixture f;
    f.window.resize(800, 600);
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    const QSize screen = f.window.screen()->availableGeometry().size();
    const QSize room = ScreenFit::room(&f.window);
    ASSERT_FALSE(room.isEmpty());
    const QSize tooLarge = screen + QSize(400, 300);
    struct Case {
        const char* key;
        std::optional<QSize> asked;  // the size the sheet is asked for at
        QSize content;               // the size its content fixes
        QSize expected;
    };
    const Case cases[] = {
        {"asked", tooLarge, QSize(), room},
        {"fixedContent", std::nullopt, tooLarge, room},
        {"tallContent", std::nullopt, QSize(500, screen.height() + 100), QSize(500, room.height())},
        {"fits", QSize(600, 400), QSize(), QSize(600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* content = new QWidget;
        if (c.content.isValid()) content->setFixedSize(c.content);
        f.host->present(c.key, content, {}, c.asked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->sheet(c.key) && f.host->sheet(c.key)->isVisible(); }, 10'000));
        QDialog* sheet = f.host->sheet(c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet->size(), c.expected);
        EXPECT_LE(sheet->width(), screen.width());
        EXPECT_LE(sheet->height(), screen.height());
        f.host->dismiss(c.key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->shownKey().isEmpty(); }, 10'000));
    }
}

// What a sheet is about is said as it comes up, not while it waits behind another.
TEST(SheetHost, ASheetsSubjectIsSaidAsItComesUp) {
    Fixture f;
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.window));
    tavrik::test::HeardEvents heard;
    f.ask("tool");
    auto* inspector = new QWidget;
    SheetHost::setSubject(inspector, QStringLiteral("Downloads, 3 MB, /home/pat/Downloads"));
    f.host->present("inspector", inspector, {});
    EXPECT_TRUE(heard.announcements().isEmpty()) << "a sheet without a subject, then one waiting";
    f.host->dismiss("tool");
    EXPECT_EQ(heard.announcements(), QStringList{QStringLiteral("Downloads, 3 MB, /home/pat/Downloads")});
}
