// Where the focus ring shows, driven by real keys and clicks: only where the keyboard put the
// focus, or where the program moved it on from a focus the keyboard put, also into a window that
// comes up or back; never after a click, nor where the focus was moved for assistive technology.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include "ViewKit/FocusRing.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window of three buttons and a dialog of one over it.
struct Buttons {
    Buttons() {
        auto* row = new QHBoxLayout(&window);
        for (QPushButton** button : {&a, &b, &c}) {
            *button = new QPushButton(QStringLiteral("Button"));
            row->addWidget(*button);
        }
        auto* inside = new QHBoxLayout(dialog);
        inside->addWidget(ok);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static void key(int key) { QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key)); }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    void openDialog() {
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_TRUE(QTest::qWaitFor([this] { return ok->hasFocus(); }, 5'000));
    }
    // Back in the window, the focus on the widget that had it there.
    void closeDialog() {
        QWidget* before = window.focusWidget();
        dialog->hide();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(QTest::qWaitFor([before] { return before && before->hasFocus(); }, 5'000));
    }

    QWidget window;
    QPushButton* a = nullptr;
    QPushButton* b = nullptr;
    QPushButton* c = nullptr;
    QDialog* dialog = new QDialog(&window);
    QPushButton* ok = new QPushButton(QStringLiteral("OK"));
};

}  // namespace

TEST(FocusRing, ShowsWhereTheKeyboardPutTheFocusAndNowhereElse) {
    struct Case {
        const char* name;
        std::function<QWidget*(Buttons&)> steps;  // the widget that holds the focus after them
        bool ring;
    };
    const std::vector<Case> cases = {
        {"Tab after a click", [](Buttons& w) { w.click(w.a); w.key(Qt::Key_Tab); return w.b; }, true},
        {"a click after Tab", [](Buttons& w) { w.key(Qt::Key_Tab); w.click(w.c); return w.c; }, false},
        {"a click on the button that has the ring",
         [](Buttons& w) { w.click(w.a); w.key(Qt::Key_Tab); w.click(w.b); return w.b; }, false},
        {"a key after a click", [](Buttons& w) { w.click(w.b); w.key(Qt::Key_A); return w.b; }, true},
        {"a modifier alone after a click", [](Buttons& w) { w.click(w.b); w.key(Qt::Key_Shift); return w.b; },
         false},
        {"the program moves the focus after a click",
         [](Buttons& w) { w.click(w.a); w.c->setFocus(); return w.c; }, false},
        {"the program moves the focus after Tab",
         [](Buttons& w) { w.click(w.a); w.key(Qt::Key_Tab); w.c->setFocus(); return w.c; }, true},
        {"the focus moved for assistive technology after Tab",
         [](Buttons& w) { w.click(w.a); w.key(Qt::Key_Tab); FocusRing::focusWithoutRing(w.c); return w.c; }, false},
        {"the next key after that",
         [](Buttons& w) {
             w.key(Qt::Key_Tab);
             FocusRing::focusWithoutRing(w.c);
             w.key(Qt::Key_A);
             return w.c;
         },
         true},
        // Qt moves the focus on from a hidden widget as Tab would: no key moved it.
        {"the focused button hidden after a click", [](Buttons& w) { w.click(w.a); w.a->hide(); return w.b; }, false},
        {"the focused button hidden after Tab",
         [](Buttons& w) { w.click(w.c); w.key(Qt::Key_Backtab); w.b->hide(); return w.c; }, true},
        // So it does from a button that disables itself as it is pressed ("Clear all").
        {"the clicked button disables itself",
         [](Buttons& w) {
             QObject::connect(w.a, &QPushButton::clicked, w.a, [a = w.a] { a->setEnabled(false); });
             w.click(w.a);
             return w.b;
         },
         false},
        {"the button pressed by Space disables itself",
         [](Buttons& w) {
             QObject::connect(w.b, &QPushButton::clicked, w.b, [b = w.b] { b->setEnabled(false); });
             w.click(w.a);
             w.key(Qt::Key_Tab);
             w.key(Qt::Key_Space);
             return w.c;
         },
         true},
        {"a dialog opened after Tab", [](Buttons& w) { w.key(Qt::Key_Tab); w.openDialog(); return w.ok; }, true},
        {"a dialog opened after a click", [](Buttons& w) { w.click(w.a); w.openDialog(); return w.ok; }, false},
        {"back from a dialog closed after a click",
         [](Buttons& w) {
             w.key(Qt::Key_Tab);
             w.openDialog();
             w.click(w.ok);
             w.closeDialog();
             return w.b;
         },
         false},
        {"back from a dialog closed after a key",
         [](Buttons& w) {
             w.click(w.b);
             w.openDialog();
             w.key(Qt::Key_A);
             w.closeDialog();
             return w.b;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buttons w;
        QWidget* focused = c.steps(w);
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(focused->hasFocus());
        EXPECT_EQ(FocusRing::shows(focused), c.ring);
        for (QPushButton* button : {w.a, w.b, w.c, w.ok}) {
            if (button == focused) continue;
            EXPECT_FALSE(FocusRing::shows(button));
        }
    }
}
