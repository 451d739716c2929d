#include <gtest/gtest.h>

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleNames.h"
#include "ViewKit/ScreenReader.h"
#include "ViewKit/PimmoMascot.h"
#include "ViewKit/PlainText.h"
#include "Support/AccessibilityAudit.h"

#include <QAccessibleActionInterface>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A widget that paints three slices and has one real child button.
class SliceView final : public QWidget, public AccessibleItemSource {
public:
    SliceView() {
        AccessibleItems::install();
        resize(300, 100);
        button = new QPushButton(QStringLiteral("Back"), this);
        button->setGeometry(0, 0, 10, 10);
        for (int i = 0; i < 3; ++i) {
            items.push_back({QStringLiteral("/n/%1").arg(i), QAccessible::ListItem,
                             QRectF(100 * i, 20, 100, 80), QStringLiteral("Slice %1").arg(i),
                             QStringLiteral("Opens slice %1").arg(i), QStringLiteral("%1 GB").arg(i + 1),
                             i == 1});
        }
    }
    std::vector<AccessibleItem> accessibleItems() const override { return items; }
    void activateAccessibleItem(const QString& key) override { activated.push_back(key); }

    QPushButton* button;
    std::vector<AccessibleItem> items;
    std::vector<QString> activated;
};

}  // namespace

TEST(AccessibleItems, PaintedItemsAreChildrenWithTheirTexts) {
    SliceView view;
    view.show();
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(host->childCount(), 4);  // the button, then three slices
    EXPECT_EQ(host->child(0)->object(), view.button);

    QAccessibleInterface* slice = host->child(2);
    ASSERT_NE(slice, nullptr);
    // The value is read with the name: a screen reader reads no value of a painted item.
    EXPECT_EQ(slice->text(QAccessible::Name), QStringLiteral("Slice 1, 2 GB"));
    EXPECT_EQ(slice->text(QAccessible::Description), QStringLiteral("Opens slice 1"));
    EXPECT_EQ(slice->role(), QAccessible::ListItem);
    EXPECT_TRUE(slice->state().selected);
    EXPECT_FALSE(host->child(1)->state().selected);
    EXPECT_EQ(slice->parent(), host);
    EXPECT_EQ(host->indexOfChild(slice), 2);
    EXPECT_EQ(host->child(2), slice);  // the same object while the item stays
    EXPECT_EQ(slice->rect(), QRect(view.mapToGlobal(QPoint(100, 20)), QSize(100, 80)));
    const QPoint inThird = view.mapToGlobal(QPoint(250, 50));
    EXPECT_EQ(host->childAt(inThird.x(), inThird.y()), host->child(3));

    slice->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(view.activated, std::vector<QString>{QStringLiteral("/n/1")});
}

TEST(AccessibleItems, ItemsThatLeaveLoseTheirObjects) {
    SliceView view;
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&view);
    const QAccessible::Id gone = QAccessible::uniqueId(host->child(1));
    QAccessibleInterface* staying = host->child(3);
    view.items.erase(view.items.begin());
    AccessibleItems::notifyChanged(&view);
    EXPECT_EQ(host->childCount(), 3);
    EXPECT_EQ(QAccessible::accessibleInterface(gone), nullptr);
    EXPECT_EQ(host->child(2), staying);
    EXPECT_EQ(host->child(2)->text(QAccessible::Name), QStringLiteral("Slice 2, 3 GB"));
}

TEST(AccessibleItems, TheMascotPictureIsHidden) {
    PimmoMascot mascot(38);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mascot);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(accessible->childCount(), 0);
}

// Names and descriptions are read as spoken text: no isolates around names, figures apart with a
// pause rather than a "middle dot", a disabled item's reason once and joined as a sentence.
TEST(AccessibleItems, NamesAndDescriptionsAreSpokenText) {
    SliceView view;
    AccessibleItem& item = view.items[0];
    item.label = PlainText::fromName(QStringLiteral("photo.jpg"));
    item.value = QStringLiteral("3 copies \u00B7 1 MB each");
    item.disabled = true;
    item.disabledReason = QStringLiteral("A move is running.");
    item.hint = PlainText::fromName(QStringLiteral("/home/pat/photo.jpg"));
    view.items[1].disabled = true;
    view.items[1].disabledReason = QStringLiteral("Locked");
    view.items[1].hint = QStringLiteral("/p. Locked");
    QAccessibleInterface* host = QAccessible::queryAccessibleInterface(&view);
    QAccessibleInterface* first = host->child(1);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("photo.jpg, 3 copies, 1 MB each"));
    EXPECT_EQ(first->text(QAccessible::Description), QStringLiteral("A move is running. /home/pat/photo.jpg"));
    EXPECT_EQ(host->child(2)->text(QAccessible::Description), QStringLiteral("Locked. /p")) << "the reason once, first";
    // A value the label already says is not said twice.
    view.items[2].value = QStringLiteral("Slice 2");
    EXPECT_EQ(host->child(3)->text(QAccessible::Name), QStringLiteral("Slice 2"));
}

namespace {

// The words of the notification `window` showed last (empty for none).
QString announced(QWidget& window) {
    QAccessibleInterface* notification = ScreenReader::lastSaid(&window);
    if (!notification) return {};
    EXPECT_EQ(notification->role(), QAccessible::Notification);
    return notification->text(QAccessible::Name);
}

}  // namespace

// An announcement is a notification of the window showing the words, spoken; progress is
// announced at most once an interval from one source, and not right after an announcement from
// it. (That it reaches the desktop's bridge as a notification appearing is checked over the
// accessibility bus, ToolWindowsAccessibilityBusTests.)
TEST(AccessibleItems, AnnouncementsAreNotificationsOfTheWindow) {
    QWidget window;
    auto* line = new QWidget(&window);
    auto* other = new QWidget(&window);
    ScreenReader::say(line, QStringLiteral("24 matching groups"));
    EXPECT_EQ(announced(window), QString()) << "nothing from a window not on screen";
    window.show();
    ScreenReader::say(line, QStringLiteral("1 selected \u00B7 3 MB"));
    ScreenReader::say(line, QString());
    EXPECT_EQ(announced(window), QStringLiteral("1 selected, 3 MB"));
    ScreenReader::sayProgress(line, QStringLiteral("Comparing 3 of 9"));
    EXPECT_EQ(announced(window), QStringLiteral("1 selected, 3 MB")) << "held back after an announcement";
    ScreenReader::sayProgress(other, QStringLiteral("Checking 1 of 2"));
    EXPECT_EQ(announced(window), QStringLiteral("Checking 1 of 2"));
    ScreenReader::sayProgress(other, QStringLiteral("Checking 2 of 2"));
    EXPECT_EQ(announced(window), QStringLiteral("Checking 1 of 2"));

    AnnouncedState state;
    state.follow(line, QStringLiteral("a"), QStringLiteral("first"));
    EXPECT_EQ(announced(window), QStringLiteral("Checking 1 of 2")) << "the first state is only noted";
    state.follow(line, QStringLiteral("b"), QStringLiteral("changed"));
    EXPECT_EQ(announced(window), QStringLiteral("changed"));
    state.follow(line, QStringLiteral("b"), QStringLiteral("same state"));
    EXPECT_EQ(announced(window), QStringLiteral("changed"));

    // The notification only appears: it is no entry of the window's tree, and hangs from the
    // application, so that a screen reader does not read the whole window before it.
    EXPECT_EQ(ScreenReader::lastSaid(&window)->parent()->role(), QAccessible::Application);
    QAccessibleInterface* windowObject = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; i < windowObject->childCount(); ++i)
        EXPECT_NE(windowObject->child(i)->role(), QAccessible::Notification);
}

// A tab (or a scope) chosen among its siblings: selected (checked) while chosen, pressed by its
// action, named by its title.
TEST(AccessibleItems, ChoicesReportWhetherTheyAreChosen) {
    QPushButton tab(QStringLiteral("Downloads"));
    QPushButton radio(QStringLiteral("Home && work"));
    AccessibleItems::makeChoice(&tab, QAccessible::PageTab);
    AccessibleItems::makeChoice(&radio, QAccessible::RadioButton);
    AccessibleItems::setChosen(&tab, true);
    QAccessibleInterface* tabObject = QAccessible::queryAccessibleInterface(&tab);
    QAccessibleInterface* radioObject = QAccessible::queryAccessibleInterface(&radio);
    EXPECT_EQ(tabObject->role(), QAccessible::PageTab);
    EXPECT_TRUE(tabObject->state().selected);
    EXPECT_EQ(tabObject->text(QAccessible::Name), QStringLiteral("Downloads"));
    EXPECT_EQ(radioObject->role(), QAccessible::RadioButton);
    EXPECT_TRUE(radioObject->state().checkable);
    EXPECT_FALSE(radioObject->state().checked);
    EXPECT_EQ(radioObject->text(QAccessible::Name), QStringLiteral("Home & work"));
    AccessibleItems::setChosen(&tab, false);
    AccessibleItems::setChosen(&radio, true);
    EXPECT_FALSE(tabObject->state().selected);
    EXPECT_TRUE(radioObject->state().checked);
    QSignalSpy pressed(&tab, &QPushButton::clicked);
    tabObject->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed.count(), 1);
}

// A screen reader hears each announcement as it appears, a repeat of the last one word for word
// too; a widget entered by Tab is reported focused first (by Qt), then its focused item.
TEST(AccessibleItems, RepeatsAreSaidAgainAndTabIntoAViewReportsItsItem) {
    SliceView view;
    view.setFocusPolicy(Qt::TabFocus);
    view.items[2].focused = true;
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    tavrik::test::HeardEvents heard;
    ScreenReader::say(&view, QStringLiteral("Moved 1 of 1 folder to Trash"));
    ScreenReader::say(&view, QStringLiteral("Moved 1 of 1 folder to Trash"));
    EXPECT_EQ(heard.announcements(), QStringList(2, QStringLiteral("Moved 1 of 1 folder to Trash")));

    heard.clear();
    AccessibleItems::notifyFocusEntered(&view);
    EXPECT_TRUE(heard.focused().isEmpty()) << "only after Qt reports the widget itself";
    view.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.focused().isEmpty(); }));
    EXPECT_EQ(heard.focused().back(), QStringLiteral("Slice 2, 3 GB"));
}

// A view sets its name, its description and its items again on every refresh; assistive
// technology is told of each only when what it reads changed.
TEST(AccessibleItems, ARefreshTellsOnlyWhatChanged) {
    SliceView view;
    tavrik::test::HeardEvents heard;
    struct Step {
        const char* what;
        std::function<void()> refresh;
        QAccessible::Event told;  // 0: nothing
    };
    const auto name = [&](const char* text) { return [&view, text] { AccessibleNames::setName(&view, text); }; };
    const auto description = [&](const char* text) {
        return [&view, text] { AccessibleNames::setDescription(&view, text); };
    };
    const auto items = [&](std::function<void()> change) {
        return [&view, change] {
            change();
            AccessibleItems::notifyChanged(&view);
        };
    };
    constexpr auto nothing = QAccessible::Event(0);
    const std::vector<Step> steps = {
        {"a first name", name("Slices, 3 items"), QAccessible::NameChanged},
        {"the same name", name("Slices, 3 items"), nothing},
        {"another name", name("Slices, 2 items"), QAccessible::NameChanged},
        {"a first description", description("Arrow keys move"), QAccessible::DescriptionChanged},
        {"the same description", description("Arrow keys move"), nothing},
        {"the items first told", items([] {}), QAccessible::ObjectReorder},
        {"the same items", items([] {}), nothing},
        {"the focus moved among them", items([&view] { view.items[1].focused = true; }),
         nothing},
        {"an item's size", items([&view] { view.items[0].value = QStringLiteral("4 GB"); }), QAccessible::ObjectReorder},
        {"an item's state", items([&view] { view.items[0].selected = true; }), QAccessible::ObjectReorder},
        {"an item gone", items([&view] { view.items.pop_back(); }), QAccessible::ObjectReorder},
        {"the same items again", items([] {}), nothing},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        heard.clear();
        step.refresh();
        std::vector<QAccessible::Event> told;
        for (const auto& event : heard.events) told.push_back(event.type);
        EXPECT_EQ(told, step.told == nothing ? std::vector<QAccessible::Event>{}
                                             : std::vector<QAccessible::Event>{step.told});
    }
}

// Menu items are read as spoken text: no isolates, a "·" between figures read as a pause, a name
// as it is; an item may be given a name of its own.
TEST(AccessibleItems, MenuItemsAreReadAsSpokenText) {
    AccessibleItems::install();
    QMenu menu;
    QAction* figures = menu.addAction(PlainText::forMenu(PlainText::fromName(QStringLiteral("a \u00B7 b&c")) +
                                                         QStringLiteral(" \u00B7 3 MB")));
    QAction* named = menu.addAction(PlainText::forMenu(PlainText::fromName(QStringLiteral("node_modules"))));
    AccessibleItems::setSpokenName(named, PlainText::fromName(QStringLiteral("web/node_modules")) +
                                              QStringLiteral(", 2 MB"));
    QAction* mnemonic = menu.addAction(QStringLiteral("&Open"));
    QAccessibleInterface* menuObject = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_EQ(menuObject->childCount(), 3);
    EXPECT_EQ(menuObject->child(0)->text(QAccessible::Name), QStringLiteral("a \u00B7 b&c, 3 MB"));
    EXPECT_EQ(menuObject->child(1)->text(QAccessible::Name), QStringLiteral("web/node_modules, 2 MB"));
    EXPECT_EQ(menuObject->child(2)->text(QAccessible::Name), QStringLiteral("Open"));
    EXPECT_EQ(menuObject->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(menuObject->child(0)->parent(), menuObject);
    EXPECT_EQ(menuObject->child(0)->object(), figures);
    QSignalSpy triggered(mnemonic, &QAction::triggered);
    menuObject->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(triggered.count(), 1);
    mnemonic->setEnabled(false);
    EXPECT_TRUE(menuObject->child(2)->state().disabled);
}

// A stack of pages is no "layered pane" among the ancestors of what takes the focus inside it,
// and still holds its pages: the shown page's button is found below it and finds its way up.
TEST(AccessibleItems, AStackOfPagesIsAPlainContainer) {
    AccessibleItems::install();
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    auto* hidden = new QPushButton(QStringLiteral("Elsewhere"));
    auto* page = new QWidget;
    auto* button = new QPushButton(QStringLiteral("Show in File Manager"), page);
    stack->addWidget(hidden);
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface* stackObject = QAccessible::queryAccessibleInterface(stack);
    ASSERT_NE(stackObject, nullptr);
    EXPECT_NE(stackObject->role(), QAccessible::LayeredPane);
    std::vector<QAccessible::Role> above;
    for (QAccessibleInterface* at = QAccessible::queryAccessibleInterface(button)->parent(); at; at = at->parent())
        above.push_back(at->role());
    EXPECT_EQ(std::count(above.begin(), above.end(), QAccessible::LayeredPane), 0);
    QAccessibleInterface* pageObject = QAccessible::queryAccessibleInterface(page);
    ASSERT_GE(stackObject->indexOfChild(pageObject), 0);
    EXPECT_EQ(stackObject->child(stackObject->indexOfChild(pageObject))->object(), page);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(hidden)->state().invisible);
}
