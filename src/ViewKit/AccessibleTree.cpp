/*
 * Flattens an accessibility tree into a list of nodes and prints it as indented text. The walk
 * copies what each object reports into its node at once, so printing later reads the copies and
 * does not ask the objects again. Parents come before their children, and the depth kept in each
 * node lets the flat list be indented as a tree.
 */
#include "ViewKit/AccessibleTree.h"

#include <QAccessibleActionInterface>
#include <QMetaEnum>
#include <QWidget>

namespace {

// Appends `object` and then its subtree to `nodes`; a null or invalid object adds nothing, so a
// root without an interface gives an empty list.
void walkFrom(QAccessibleInterface* object, int depth, int index, std::vector<AccessibleNode>& nodes) {
    if (!object || !object->isValid()) return;
    AccessibleNode node;
    node.object = object;
    node.depth = depth;
    node.indexInParent = index;
    node.childCount = object->childCount();
    node.role = object->role();
    node.name = object->text(QAccessible::Name);
    node.description = object->text(QAccessible::Description);
    node.value = object->text(QAccessible::Value);
    node.state = object->state();
    if (QAccessibleActionInterface* actions = object->actionInterface()) node.actions = actions->actionNames();
    // Both are read before the push, which moves from `node`.
    const bool invisible = node.state.invisible;
    const int children = node.childCount;
    nodes.push_back(std::move(node));
    if (invisible) return;
    for (int i = 0; i < children; ++i) {
        QAccessibleInterface* child = object->child(i);
        // The index is asked back from the parent rather than taken from `i`, so a parent whose
        // two answers disagree shows in the node; a null child gets -1 and is then skipped.
        walkFrom(child, depth + 1, child ? object->indexOfChild(child) : -1, nodes);
    }
}

}  // namespace

// Empty parts are left out: an unchecked box named Sound at depth 1, with no other state, gives
// two spaces and then CheckBox "Sound" [unchecked].
QString AccessibleNode::line() const {
    QString text = QString(depth * 2, QLatin1Char(' ')) + AccessibleTree::roleName(role);
    if (!name.isEmpty()) text += QStringLiteral(" \"") + name + QLatin1Char('"');
    if (!description.isEmpty()) text += QStringLiteral(" desc=\"") + description + QLatin1Char('"');
    if (!value.isEmpty()) text += QStringLiteral(" value=\"") + value + QLatin1Char('"');
    QStringList states;
    if (state.disabled) states << QStringLiteral("disabled");
    if (state.focusable) states << QStringLiteral("focusable");
    if (state.focused) states << QStringLiteral("focused");
    if (state.checkable) states << (state.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (state.selected) states << QStringLiteral("selected");
    if (state.invisible) states << QStringLiteral("invisible");
    if (state.offscreen) states << QStringLiteral("offscreen");
    if (!states.isEmpty()) text += QStringLiteral(" [") + states.join(QLatin1Char(',')) + QLatin1Char(']');
    if (!actions.isEmpty()) text += QStringLiteral(" {") + actions.join(QLatin1Char(',')) + QLatin1Char('}');
    if (childCount > 0) text += QStringLiteral(" (") + QString::number(childCount) + QLatin1Char(')');
    return text;
}

namespace AccessibleTree {

std::vector<AccessibleNode> walk(QAccessibleInterface* root) {
    std::vector<AccessibleNode> nodes;
    walkFrom(root, 0, 0, nodes);
    return nodes;
}

std::vector<AccessibleNode> walk(QWidget* root) {
    return walk(QAccessible::queryAccessibleInterface(root));
}

QString text(const std::vector<AccessibleNode>& nodes) {
    QString all;
    for (const AccessibleNode& node : nodes)
        all += node.line() + QLatin1Char('\n');
    return all;
}

QString roleName(QAccessible::Role role) {
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(role);
    // A role value without a key is given in hex, so 255 reads ff.
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

}  // namespace AccessibleTree
