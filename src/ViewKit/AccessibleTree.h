#pragma once
// A window's accessibility tree as assistive technology walks it: every object under a root, depth
// first, with what a screen reader reads of it (role, name, description, value, state, actions)
// and its place (depth, index in its parent, child count). For tests that check what a window
// tells a screen reader, and for the gallery's text dump of a view. GUI thread only.

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

struct AccessibleNode {
    QAccessibleInterface* object = nullptr;  // valid until the widgets change
    int depth = 0;
    int indexInParent = -1;  // as the parent answers for this child
    int childCount = 0;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString value;
    QAccessible::State state;
    QStringList actions;

    // One line: indented role, name, description, value, states and actions.
    QString line() const;
};

namespace AccessibleTree {

// Every object under `root` (itself first), depth first; objects reported invisible are listed
// without their children.
std::vector<AccessibleNode> walk(QAccessibleInterface* root);
std::vector<AccessibleNode> walk(QWidget* root);
// The walk as text, one line per object.
QString text(const std::vector<AccessibleNode>& nodes);
// The role's name as Qt spells it ("CheckBox").
QString roleName(QAccessible::Role role);

}  // namespace AccessibleTree
