// What a screen reader hears of announcements made close together, and of a window that changes
// many of its parts at once (ScreenReader::Rebuild). A screen reader takes an event from its queue
// a while after it was sent and only then asks the object for its words: the tests read the
// objects as it does, after the turn that sent them.

#include <gtest/gtest.h>

#include "Support/AccessibilityAudit.h"
#include "Support/DesktopChild.h"
#include "ViewKit/PlainText.h"
#include "ViewKit/ScreenReader.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

using tavrik::test::HeardEvents;

namespace {

constexpr const char* kChildVariable = "TAVRIK_SCREEN_READER_BUS_CHILD";

// The words of each notification that appeared, read as a screen reader reads them: when it gets
// to them, after everything was sent.
QStringList announcementsReadLater(const HeardEvents& heard) {
    QStringList words;
    for (const HeardEvents::Event& event : heard.events) {
        if (event.type != QAccessible::ObjectShow || event.role != QAccessible::Notification) continue;
        QAccessibleInterface* object = QAccessible::accessibleInterface(event.object);
        words << (object ? object->text(QAccessible::Name) : QStringLiteral("(gone)"));
    }
    return words;
}

int count(const HeardEvents& heard, QAccessible::Event type) {
    return static_cast<int>(std::count_if(heard.events.begin(), heard.events.end(),
                                          [type](const HeardEvents::Event& event) { return event.type == type; }));
}

// A window with a top row of controls and a stack of two pages of many parts, like a map page and
// a scanning page.
struct Window {
    Window() {
        auto* column = new QVBoxLayout(&window);
        scan = new QPushButton(QStringLiteral("Scan again"));
        clear = new QPushButton(QStringLiteral("Clear safe"));
        total = new QLabel(QStringLiteral("2.0 GB mapped"));
        for (QWidget* part : {static_cast<QWidget*>(scan), static_cast<QWidget*>(clear), static_cast<QWidget*>(total)})
            column->addWidget(part);
        pages = new QStackedWidget;
        for (int page = 0; page < 2; ++page) {
            auto* content = new QWidget;
            auto* rows = new QVBoxLayout(content);
            for (int i = 0; i < 20; ++i)
                rows->addWidget(new QPushButton(QStringLiteral("Page %1 row %2").arg(page).arg(i)));
            pages->addWidget(content);
        }
        column->addWidget(pages);
        legend = new QPushButton(QStringLiteral("All categories"));
        column->addWidget(legend);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QPushButton* row(int page, int index) const {
        return static_cast<QPushButton*>(pages->widget(page)->layout()->itemAt(index)->widget());
    }

    QWidget window;
    QPushButton* scan = nullptr;
    QPushButton* clear = nullptr;
    QLabel* total = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* legend = nullptr;
};

}  // namespace

// Two announcements in one turn are both heard, each with its own words, in order; a burst
// longer than a screen reader's usual lag still keeps the newest ones.
TEST(ScreenReader, EachAnnouncementKeepsItsOwnWords) {
    QWidget window;
    auto* line = new QLabel(&window);
    window.show();
    HeardEvents heard;
    ScreenReader::say(line, QStringLiteral("Moved 3 items to the Trash"));
    ScreenReader::say(line, QStringLiteral("0 selected \u00B7 0 GB"));
    ScreenReader::say(line, QStringLiteral("13 MB in 4 folders"));
    EXPECT_EQ(announcementsReadLater(heard),
              (QStringList{QStringLiteral("Moved 3 items to the Trash"), QStringLiteral("0 selected, 0 GB"),
                           QStringLiteral("13 MB in 4 folders")}));
    EXPECT_EQ(ScreenReader::lastSaid(&window)->text(QAccessible::Name), QStringLiteral("13 MB in 4 folders"));

    heard.clear();
    for (int i = 0; i < 40; ++i)
        ScreenReader::say(line, QStringLiteral("Step %1").arg(i));
    const QStringList read = announcementsReadLater(heard);
    ASSERT_EQ(read.size(), 40);
    EXPECT_EQ(read.back(), QStringLiteral("Step 39"));
    EXPECT_EQ(read[30], QStringLiteral("Step 30")) << "the newest of a burst are kept";

    // However long what it names, one announcement hands over a bounded text, never half a
    // character.
    const QString folders = QString::fromUcs4(U"\U0001F4C1").repeated(1500);
    ScreenReader::say(line, QStringLiteral("Moving ") + PlainText::fromName(folders));
    const QString said = ScreenReader::lastSaid(&window)->text(QAccessible::Name);
    EXPECT_LE(said.size(), ScreenReader::kLongestAnnouncement);
    EXPECT_GE(said.size(), ScreenReader::kLongestAnnouncement - 1);
    EXPECT_TRUE(said.startsWith(QStringLiteral("Moving ")));
    EXPECT_FALSE(said.back().isHighSurrogate());
}

// A button under the keyboard that turns into "Stop" as a window starts rebuilding says so at
// once; taking back the name it had then ("Scan again") is said only if the keyboard is still on
// it as the rebuild ends, before what the window says last, and not at all if the keyboard moved
// on meanwhile (to the finished map).
TEST(ScreenReader, AButtonThatTakesBackItsNameWhileAWindowRebuildsIsSaidOnlyIfTheKeysStayOnIt) {
    const struct Case {
        const char* name;
        bool keysStay;
        QStringList said;
    } cases[] = {
        {"the keyboard stays on the button", true,
         {QStringLiteral("Scanning home"), QStringLiteral("Stop"), QStringLiteral("Scan again"), QStringLiteral("home mapped")}},
        {"the keyboard moves to the map", false,
         {QStringLiteral("Scanning home"), QStringLiteral("Stop"), QStringLiteral("home mapped")}},
    };
    for (const Case& c : cases) {
        Window w;
        w.scan->setFocus(Qt::TabFocusReason);
        HeardEvents heard;
        const auto rename = [&](const QString& name) {
            const ScreenReader::Renaming renaming(w.scan);
            w.scan->setText(name);
        };
        {
            const ScreenReader::Rebuild rebuild(&w.window);
            ScreenReader::say(&w.window, QStringLiteral("Scanning home"));
            rename(QStringLiteral("Stop"));
            EXPECT_EQ(heard.announcements().constLast().toStdString(), "Stop") << c.name << ": said at once";
            rename(QStringLiteral("Scan again"));
            EXPECT_EQ(heard.announcements().constLast().toStdString(), "Stop") << c.name << ": not said yet";
            if (!c.keysStay) ScreenReader::moveFocus(w.row(0, 3));
        }
        ScreenReader::say(&w.window, QStringLiteral("home mapped"));
        EXPECT_EQ(heard.announcements().join(QStringLiteral(" | ")).toStdString(),
                  c.said.join(QStringLiteral(" | ")).toStdString())
            << c.name;
    }
}

// A spoken state (a selection's totals) that changes while its window rebuilds says what it came
// to as the rebuild ends, once, and nothing where it ends as it began: a selection that empties as
// a scan starts and comes back as it ends is no news. Outside a rebuild each change is said.
TEST(ScreenReader, AStateThatChangesWhileAWindowRebuildsSaysWhatItCameTo) {
    const struct Case {
        const char* name;
        bool rebuilds;
        QStringList states;  // after the first, which is only noted
        QStringList said;
    } cases[] = {
        {"no rebuild", false, {"0 GB", "14 MB"}, {"0 GB", "14 MB", "home mapped"}},
        {"back where it began", true, {"0 GB", "14 MB"}, {"Scanning home", "home mapped"}},
        {"somewhere new", true, {"0 GB", "9 MB", "20 MB"}, {"Scanning home", "20 MB", "home mapped"}},
    };
    for (const Case& c : cases) {
        Window w;
        HeardEvents heard;
        AnnouncedState totals;
        totals.follow(w.total, QStringLiteral("14 MB"), QStringLiteral("14 MB"));
        {
            std::optional<ScreenReader::Rebuild> rebuild;
            if (c.rebuilds) {
                rebuild.emplace(&w.window);
                ScreenReader::say(&w.window, QStringLiteral("Scanning home"));
            }
            for (const QString& state : c.states)
                totals.follow(w.total, state, state);
        }
        ScreenReader::say(&w.window, QStringLiteral("home mapped"));
        EXPECT_EQ(heard.announcements().join(QStringLiteral(" | ")).toStdString(),
                  c.said.join(QStringLiteral(" | ")).toStdString())
            << c.name;
    }
}

// A window rebuilt at once (its page replaced and back, names changed and changed back, the focus
// passing through what is left as a page goes) tells the result alone: a name only where it
// differs, the focus only where it rests, no part shown or hidden on the way. An announcement
// made meanwhile is not held. What the user does meanwhile is heard as it happens.
// Qt tells of its widgets' changes only while the desktop's bridge serves the application, which
// it offers on a desktop platform alone: the tests run again in a child process on xcb under
// Xvfb, with a session bus and an accessibility bus of its own.
TEST(ScreenReader, ARebuildTellsTheResultNotEachStep) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus("DISABLED_ScreenReaderOnTheAccessibilityBus.ARebuildTellsTheResultNotEachStep",
                                           kChildVariable, 120'000);
}

TEST(ScreenReader, TheUsersInputDuringARebuildIsHeardAtOnce) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus(
        "DISABLED_ScreenReaderOnTheAccessibilityBus.TheUsersInputDuringARebuildIsHeardAtOnce", kChildVariable, 120'000);
}

// A window that makes a part of itself anew while it rebuilds (the sidebar's list, made again for
// each scan, its rows named and checked as they fill) tells nothing of the new parts: a screen
// reader reads them as they stand when it gets to them, and a list's worth of their names, texts
// and states, told at the end, would flood it. A part that was there before is still told where
// it ends other than it began.
TEST(ScreenReader, PartsMadeWhileAWindowRebuildsAreReadAsTheyStand) {
    tavrik::test::DesktopChild desktop;
    ASSERT_TRUE(desktop.ready());
    desktop.expectPassesOnAccessibilityBus(
        "DISABLED_ScreenReaderOnTheAccessibilityBus.PartsMadeWhileAWindowRebuildsAreReadAsTheyStand",
        kChildVariable, 120'000);
}

// Run by the tests above only, in their child process.
class DISABLED_ScreenReaderOnTheAccessibilityBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qEnvironmentVariableIsSet(kChildVariable)) << "runs in the child process of the test above only";
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20'000)) << "the bridge is not serving";
    }
};

TEST_F(DISABLED_ScreenReaderOnTheAccessibilityBus, ARebuildTellsTheResultNotEachStep) {
    const struct Case {
        const char* name;
        bool focusElsewhere;  // the rebuild ends with the keyboard on another control
    } cases[] = {{"the keyboard back where it was", false}, {"the keyboard on another control", true}};
    for (const Case& c : cases) {
        Window w;
        w.row(0, 3)->setFocus(Qt::TabFocusReason);
        HeardEvents heard;
        {
            const ScreenReader::Rebuild rebuild(&w.window);
            w.scan->setText(QStringLiteral("Stop"));
            w.clear->setEnabled(false);
            w.total->setText(QStringLiteral("0 GB mapped"));
            w.pages->setCurrentIndex(1);  // the focus falls through to what is left
            w.legend->setFocus(Qt::OtherFocusReason);
            ScreenReader::say(&w.window, QStringLiteral("Scanning home"));
            w.scan->setText(QStringLiteral("Scan again"));
            w.clear->setEnabled(true);
            w.total->setText(QStringLiteral("2.1 GB mapped"));
            w.pages->setCurrentIndex(0);
            (c.focusElsewhere ? static_cast<QWidget*>(w.row(0, 5)) : w.row(0, 3))->setFocus(Qt::OtherFocusReason);
            EXPECT_EQ(heard.spoken(), QStringList{QStringLiteral("Scanning home")}) << c.name << ": held until the end";
        }
        EXPECT_EQ(count(heard, QAccessible::ObjectShow), 1) << c.name << ": the announcement alone";
        EXPECT_EQ(count(heard, QAccessible::ObjectHide), 0) << c.name;
        EXPECT_EQ(count(heard, QAccessible::StateChanged), 0) << c.name << ": the button ends as enabled as it was";
        QStringList renamed;
        for (const HeardEvents::Event& event : heard.events)
            if (event.type == QAccessible::NameChanged) renamed << event.name;
        EXPECT_EQ(renamed, QStringList{QStringLiteral("2.1 GB mapped")}) << c.name;
        EXPECT_EQ(heard.focused(), c.focusElsewhere ? QStringList{QStringLiteral("Page 0 row 5")} : QStringList())
            << c.name;
        EXPECT_LT(heard.events.size(), 8u) << c.name;
    }
}

// What the user does while a window rebuilds is heard as it happens, after what was held so far
// (a modifier pressed alone is nothing done); and a part that ends hidden is told so.
TEST_F(DISABLED_ScreenReaderOnTheAccessibilityBus, TheUsersInputDuringARebuildIsHeardAtOnce) {
    Window w;
    w.scan->setFocus(Qt::TabFocusReason);
    HeardEvents heard;
    const ScreenReader::Rebuild rebuild(&w.window);
    w.clear->setText(QStringLiteral("Clear review"));
    w.total->hide();
    EXPECT_EQ(count(heard, QAccessible::NameChanged), 0);
    // A modifier pressed alone (Control, which silences a screen reader) does nothing in the
    // window: what is held stays held.
    for (const Qt::Key modifier : {Qt::Key_Control, Qt::Key_Shift})
        QTest::keyClick(&w.window, modifier);
    EXPECT_EQ(count(heard, QAccessible::NameChanged), 0) << "a modifier alone is no input";
    EXPECT_EQ(count(heard, QAccessible::ObjectHide), 0) << "a modifier alone is no input";
    QTest::keyClick(&w.window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w.clear);
    EXPECT_EQ(heard.focused(), QStringList{QStringLiteral("Clear review")}) << "the key's move is heard at once";
    EXPECT_EQ(count(heard, QAccessible::NameChanged), 1) << "what was held is told first";
    EXPECT_EQ(count(heard, QAccessible::ObjectHide), 1);
    ASSERT_LT(std::find_if(heard.events.begin(), heard.events.end(),
                           [](const auto& event) { return event.type == QAccessible::NameChanged; }) -
                  heard.events.begin(),
              std::find_if(heard.events.begin(), heard.events.end(),
                           [](const auto& event) { return event.type == QAccessible::Focus; }) -
                  heard.events.begin());
    // Once the key's turn is over, the window's own changes are held again.
    QCoreApplication::processEvents();
    heard.clear();
    w.scan->setText(QStringLiteral("Stop"));
    EXPECT_EQ(count(heard, QAccessible::NameChanged), 0);
}

TEST_F(DISABLED_ScreenReaderOnTheAccessibilityBus, PartsMadeWhileAWindowRebuildsAreReadAsTheyStand) {
    Window w;
    w.row(0, 3)->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> made;
    HeardEvents heard;
    {
        const ScreenReader::Rebuild rebuild(&w.window);
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        w.window.layout()->addWidget(list);
        list->show();
        made.push_back(list);
        for (int i = 0; i < 20; ++i) {
            auto* title = new QLabel;
            auto* size = new QLabel;
            auto* pick = new QCheckBox;
            for (QWidget* part :
                 {static_cast<QWidget*>(title), static_cast<QWidget*>(size), static_cast<QWidget*>(pick)}) {
                rows->addWidget(part);
                made.push_back(part);
            }
            QCoreApplication::processEvents();  // the row shows before it is filled
            title->setText(QStringLiteral("clip%1.mkv").arg(i));
            size->setText(QStringLiteral("0.1 GB"));
            pick->setText(QStringLiteral("Select clip%1.mkv").arg(i));
            pick->setAccessibleDescription(QStringLiteral("Moves it to the Trash"));
            pick->setChecked(true);
        }
        w.total->setText(QStringLiteral("2.1 GB mapped"));
        QCoreApplication::processEvents();
    }
    std::set<QAccessible::Id> madeIDs;
    for (QWidget* part : made)
        madeIDs.insert(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(part)));
    QStringList toldOfMade;
    for (const HeardEvents::Event& event : heard.events)
        if (event.type != QAccessible::Focus && madeIDs.count(event.object))
            toldOfMade << QStringLiteral("%1 %2").arg(static_cast<int>(event.type)).arg(event.name);
    EXPECT_TRUE(toldOfMade.empty()) << toldOfMade.size() << " events told of the new parts, as "
                                    << toldOfMade.mid(0, 5).join(QStringLiteral(" | ")).toStdString();
    QStringList renamed;
    for (const HeardEvents::Event& event : heard.events)
        if (event.type == QAccessible::NameChanged) renamed << event.name;
    EXPECT_EQ(renamed.join(QStringLiteral(" | ")).toStdString(), "2.1 GB mapped")
        << "what was there before is told";
    EXPECT_TRUE(heard.focused().isEmpty()) << "the keyboard stayed where it was";
}
