// The keyboard's share of the toolkit: the one focus ring stands out against every background a
// control sits on, in both appearances, a search field empties on Escape before Escape reaches
// its window, Return presses the focused button, and a menu the keyboard opens starts on an item.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Support/AccessibilityAudit.h"
#include "ViewKit/ButtonKeys.h"
#include "ViewKit/FocusRing.h"
#include "ViewKit/MenuKeys.h"
#include "ViewKit/SearchFields.h"
#include "ViewKit/SheetParts.h"
#include "ViewKit/Theme.h"

TEST(FocusRing, StandsAtLeastThreeToOneAgainstEveryBackgroundInBothAppearances) {
    EXPECT_GE(FocusRing::kWidth, 2.0);
    EXPECT_NEAR(FocusRing::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(FocusRing::contrast(Qt::white, Qt::white), 1.0, 0.01);
    struct Background {
        const char* name;
        ThemeColor colour;
    };
    const Background backgrounds[] = {{"background", Theme::background()},
                                      {"surface", Theme::surface()},
                                      {"soft accent", Theme::accentSoft()}};
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor ring = FocusRing::colour(appearance);
        for (const Background& background : backgrounds) {
            EXPECT_GE(FocusRing::contrast(ring, background.colour.resolved(appearance)), 3.0)
                << background.name << (appearance == Appearance::dark ? " (dark)" : " (light)");
        }
    }
    // A filled control draws in clear of the ring: a gap as wide as the ring lies between them.
    EXPECT_GE(FocusRing::kGap, FocusRing::kWidth);
    EXPECT_EQ(FocusRing::kInset, FocusRing::kWidth + FocusRing::kGap);
}

TEST(SearchFields, EscapeEmptiesAFieldWithTextFirstAndThenClosesTheWindow) {
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    SearchFields::clearOnEscape(field);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    field->setFocus();
    QSignalSpy edits(field, &QLineEdit::textEdited);
    QTest::keyClicks(field, "cache");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(sheet.isVisible()) << "the first Escape only empties the field";
    EXPECT_EQ(edits.count(), 6) << "five letters typed, then emptied as an edit of the user's";
    field->undo();
    EXPECT_EQ(field->text(), QStringLiteral("cache")) << "and it can be undone";
    field->clear();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible()) << "an empty field lets Escape close the sheet";
}

namespace {

// A window with a shortcut on Return (as the guide has for its forward button), a push button, a
// check box and a menu button.
struct ReturnWindow {
    QWidget window;
    QPushButton* back = new QPushButton(QStringLiteral("Back"));
    QCheckBox* daily = new QCheckBox(QStringLiteral("Daily tracking"));
    QToolButton* menuButton = new QToolButton;
    QMenu* menu = new QMenu(menuButton);
    int shortcuts = 0;

    ReturnWindow() {
        ButtonKeys::install();  // once for the process: a second call changes nothing
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget : std::initializer_list<QWidget*>{back, daily, menuButton}) layout->addWidget(widget);
        menu->addAction(QStringLiteral("Home"));
        menuButton->setText(QStringLiteral("Locations"));
        menuButton->setMenu(menu);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setFocusPolicy(Qt::StrongFocus);
        auto* forward = new QShortcut(QKeySequence(Qt::Key_Return), &window);
        QObject::connect(forward, &QShortcut::activated, [this] { ++shortcuts; });
        window.show();
        window.activateWindow();
    }
};

}  // namespace

// Return presses the focused button as Space does, before the window's shortcut on Return, which
// still answers where no button holds the focus; a button without the focus takes no Return.
TEST(ButtonKeys, ReturnPressesTheFocusedButtonBeforeTheWindowsShortcut) {
    ReturnWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QSignalSpy backs(w.back, &QPushButton::clicked);

    w.back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.back, Qt::Key_Return);
    EXPECT_EQ(backs.count(), 1);
    QTest::keyClick(w.back, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(backs.count(), 2);
    EXPECT_EQ(w.shortcuts, 0) << "the focused button took Return, not the window";

    w.daily->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.daily, Qt::Key_Return);
    EXPECT_TRUE(w.daily->isChecked());
    QTest::keyClick(w.daily, Qt::Key_Return);
    EXPECT_FALSE(w.daily->isChecked());

    // Where no button holds the focus, Return is the window's.
    w.window.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&w.window, Qt::Key_Return);
    EXPECT_EQ(w.shortcuts, 1);
    EXPECT_EQ(backs.count(), 2);

    w.menuButton->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, w.menu, [&w] { w.menu->close(); });
    QSignalSpy shown(w.menu, &QMenu::aboutToShow);
    QTest::keyClick(w.menuButton, Qt::Key_Return);
    EXPECT_EQ(shown.count(), 1) << "a menu button opens its menu";
    EXPECT_EQ(w.shortcuts, 1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));

    // A modified Return is nobody's press.
    w.back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.back, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(backs.count(), 2);
    // A disabled button takes no key.
    w.back->setEnabled(false);
    QTest::keyClick(&w.window, Qt::Key_Return);
    EXPECT_EQ(backs.count(), 2);
}

// A scroll area is no stop of the Tab chain of its own while what it shows has controls (the
// keyboard reaches them, and the area follows) or fits; only text taller than the area makes it
// one, named, so the arrow keys can scroll it.
TEST(SheetParts, AScrollAreaIsAStopOnlyForTextTallerThanItself) {
    struct Case {
        const char* name;
        int lines;
        bool withButton;
        bool stop;
    };
    for (const Case& c : {Case{"short text", 2, false, false}, Case{"tall text", 60, false, true},
                          Case{"tall text with a button", 60, true, false}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int i = 0; i < c.lines; ++i) column->addWidget(new QLabel(QStringLiteral("A line of the list")));
        if (c.withButton) column->addWidget(new QPushButton(QStringLiteral("Show")));
        QWidget* area = SheetParts::scrolling(content, false, QStringLiteral("Results"));
        layout->addWidget(area);
        window.resize(300, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        EXPECT_EQ(area->focusPolicy() != Qt::NoFocus, c.stop);
        EXPECT_EQ(area->accessibleName(), QStringLiteral("Results"));
    }
}

// A search field reached by Tab selects its text before Qt reports its focus; Orca would take
// that caret move for the focus and never read the field. The caret is told once more after the
// focus, which Orca then reads first.
TEST(SearchFields, TheCaretIsToldAgainAfterTheFocusOfAFieldReachedByTab) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* field = new QLineEdit;
    field->setText(QStringLiteral("node"));
    SearchFields::drawOnParent(field);
    layout->addWidget(before);
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    tavrik::test::HeardEvents heard;
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_FALSE(heard.has(QAccessible::TextCaretMoved)) << "not before the focus is reported";
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.has(QAccessible::TextCaretMoved); }));
    EXPECT_EQ(field->selectedText(), QStringLiteral("node")) << "Tab still selects the text";
}

namespace {

// A widget that opens its menu as the lists and maps do: on the Menu key, or on a press of the
// pointer, without waiting for the menu to close.
class MenuOwner final : public QWidget {
public:
    QMenu* menu = new QMenu(this);

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Menu) menu->popup(mapToGlobal(QPoint(4, 4)));
    }
    void mousePressEvent(QMouseEvent*) override { menu->popup(mapToGlobal(QPoint(4, 4))); }
};

}  // namespace

// A menu the keyboard opens starts on its first item a user can take, so a screen reader reads
// the menu and that item at once; one the pointer opens starts on none, and an item that holds a
// submenu is not made current (that would open the submenu unasked).
TEST(MenuKeys, AMenuTheKeyboardOpensStartsOnItsFirstItem) {
    MenuKeys::install();
    struct Case {
        const char* name;
        std::vector<std::pair<QString, bool>> items;  // text, enabled; "›" opens a submenu
        bool byKeyboard;
        QString current;  // empty: none
    };
    const std::vector<Case> cases = {
        {"keyboard", {{"Open", true}, {"Inspect", true}}, true, "Open"},
        {"keyboard, a title first", {{"node_modules", false}, {"Open", true}}, true, "Open"},
        {"keyboard, a submenu first", {{"Tools ›", true}, {"Open", true}}, true, ""},
        {"pointer", {{"Open", true}, {"Inspect", true}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuOwner owner;
        owner.setFocusPolicy(Qt::StrongFocus);
        for (const auto& [text, enabled] : c.items) {
            if (text.endsWith(QStringLiteral("›"))) {
                owner.menu->addMenu(text)->addAction(QStringLiteral("Inside"));
                continue;
            }
            owner.menu->addAction(text)->setEnabled(enabled);
        }
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        owner.setFocus(Qt::TabFocusReason);
        if (c.byKeyboard) QTest::keyClick(&owner, Qt::Key_Menu);
        else QTest::mousePress(&owner, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return owner.menu->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.menu->activeAction() ? owner.menu->activeAction()->text() : QString(), c.current);
        EXPECT_EQ(QApplication::activePopupWidget(), owner.menu) << "no submenu opened";
        owner.menu->close();
    }

    // A menu button opened with Space (its menu runs until closed): the first item is current
    // once the menu is up and what its showing queued has run.
    ReturnWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.menu->addAction(QStringLiteral("Startup Disk"));
    w.menuButton->setFocus(Qt::TabFocusReason);
    QString current = QStringLiteral("(not shown)");
    QObject::connect(w.menu, &QMenu::aboutToShow, w.menu, [&] {
        QMetaObject::invokeMethod(w.menu, [&] {
            QMetaObject::invokeMethod(w.menu, [&] {
                current = w.menu->activeAction() ? w.menu->activeAction()->text() : QString();
                w.menu->close();
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
    });
    QTest::keyClick(w.menuButton, Qt::Key_Space);
    EXPECT_EQ(current, QStringLiteral("Home"));
}
