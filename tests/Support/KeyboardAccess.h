#pragma once
// Driving a window by keys alone and reading what assistive technology sees, for view tests:
// keys go to whichever widget holds the focus (as a user's keys arrive), Tab walks the focus
// chain, and the painted items of a widget are read through QAccessible as a screen reader
// reads them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace tavrik::test {

// `key` as the user presses it: to the widget holding the focus.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no window has the keyboard";
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Presses Tab until `target` holds the focus; false when `limit` presses do not get there.
inline bool tabTo(const QWidget* target, int limit = 30) {
    for (int i = 0; i < limit && !target->hasFocus(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) return false;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return target->hasFocus();
}

// The painted items under `object` that are not widgets of their own, depth first.
inline void collectPaintedItems(QAccessibleInterface* object, std::vector<QAccessibleInterface*>& items) {
    for (int i = 0; i < object->childCount(); ++i) {
        QAccessibleInterface* child = object->child(i);
        if (!child || child->object()) continue;
        items.push_back(child);
        collectPaintedItems(child, items);
    }
}

// The painted items `widget` shows assistive technology: its accessible children that are not
// widgets of their own, and theirs (a list's rows and the controls inside them).
inline std::vector<QAccessibleInterface*> paintedItems(QWidget* widget) {
    std::vector<QAccessibleInterface*> items;
    if (QAccessibleInterface* host = QAccessible::queryAccessibleInterface(widget)) collectPaintedItems(host, items);
    return items;
}

// Whether `role` is a control (it does something) rather than text or a picture.
inline bool isControlRole(QAccessible::Role role) {
    return role == QAccessible::Button || role == QAccessible::CheckBox || role == QAccessible::ButtonMenu ||
           role == QAccessible::PushButton || role == QAccessible::RadioButton;
}

// Every painted item of `widget` has a role and a name, and every control an action; a disabled
// control offers no press or toggle (it would do nothing), as a disabled button does not. The
// failures name the item. Returns how many controls it saw.
inline int expectEveryItemNamedAndEveryControlActionable(QWidget* widget, const std::string& what) {
    int controls = 0;
    for (QAccessibleInterface* item : paintedItems(widget)) {
        const QString name = item->text(QAccessible::Name);
        EXPECT_NE(item->role(), QAccessible::NoRole) << what << ": " << name.toStdString();
        EXPECT_FALSE(name.isEmpty()) << what << ": an item of role " << item->role() << " has no name";
        if (!isControlRole(item->role())) continue;
        ++controls;
        QAccessibleActionInterface* actions = item->actionInterface();
        if (item->state().disabled) {
            const QStringList names = actions ? actions->actionNames() : QStringList();
            EXPECT_FALSE(names.contains(QAccessibleActionInterface::pressAction()) ||
                         names.contains(QAccessibleActionInterface::toggleAction()))
                << what << ": " << name.toStdString() << " is disabled yet offers " << names.join(", ").toStdString();
        } else {
            EXPECT_TRUE(actions && !actions->actionNames().isEmpty()) << what << ": " << name.toStdString() << " has no action";
        }
        if (item->role() == QAccessible::CheckBox) {
            EXPECT_TRUE(item->state().checkable) << what << ": " << name.toStdString();
        }
    }
    return controls;
}

// The first painted item of `widget` named `name` (and of `role`, unless NoRole); null for none.
inline QAccessibleInterface* paintedItem(QWidget* widget, const QString& name,
                                          QAccessible::Role role = QAccessible::NoRole) {
    for (QAccessibleInterface* item : paintedItems(widget)) {
        if (item->text(QAccessible::Name) == name && (role == QAccessible::NoRole || item->role() == role)) return item;
    }
    return nullptr;
}

// The first painted item of `widget` whose name starts with `start` (a name followed by its size
// or status), of `role` unless NoRole; null for none.
inline QAccessibleInterface* paintedItemStarting(QWidget* widget, const QString& start,
                                                 QAccessible::Role role = QAccessible::NoRole) {
    for (QAccessibleInterface* item : paintedItems(widget)) {
        if (item->text(QAccessible::Name).startsWith(start) && (role == QAccessible::NoRole || item->role() == role))
            return item;
    }
    return nullptr;
}

// Runs the item's first action (press, or toggle for a check box).
inline void invoke(QAccessibleInterface* item) {
    ASSERT_NE(item, nullptr);
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_TRUE(actions && !actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().front());
}

}  // namespace tavrik::test
