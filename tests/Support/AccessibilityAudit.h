#pragma once
// What a screen reader gets of a window, checked object by object over its accessibility tree
// (AccessibleTree::walk): every object on screen has a role; every control and every stop of the
// keyboard has a name; every control has a
// state and an action that fit its role (a widget button's press reaching someone); names and
// descriptions are spoken text (no markup, no direction isolates, no "·" read as "middle dot",
// sentences joined once, no word cut short); every list's entries tell their place in it; and a
// name given to a filler, which a screen reader never reads, is a fault. `problems` lists each fault with the object's line, for a test to print.

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "ViewKit/AccessibleItems.h"
#include "ViewKit/AccessibleTree.h"

namespace tavrik::test {

inline bool isControl(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
            return true;
        default:
            return false;
    }
}

// The faults of one text a screen reader reads.
inline QStringList textProblems(const QString& text) {
    QStringList faults;
    static const QRegularExpression markup(QStringLiteral("<[a-zA-Z/!][^>]*>|&(lt|gt|amp|quot|nbsp);"));
    if (markup.match(text).hasMatch()) faults << QStringLiteral("markup");
    if (text.contains(QChar(0x2068)) || text.contains(QChar(0x2069))) faults << QStringLiteral("direction isolates");
    if (text.contains(QStringLiteral(" \u00B7 "))) faults << QStringLiteral("a middle dot between words");
    static const QRegularExpression doubled(QStringLiteral("[^.]\\.\\.(?!\\.)"));
    if (doubled.match(text).hasMatch()) faults << QStringLiteral("sentences joined with \"..\"");
    // A word cut short to fit on screen, read as its first letters.
    static const QRegularExpression cut(QStringLiteral("\\w\u2026"));
    if (cut.match(text).hasMatch()) faults << QStringLiteral("a word cut short");
    return faults;
}

// Whether pressing the widget button behind `object` reaches anyone: Qt's press action clicks the
// button, which does nothing unless its click (or its toggle) is connected. True for anything
// that is not a widget button (a painted item's press calls back into its view).
inline bool pressIsHeard(QAccessibleInterface* object) {
    auto* button = object ? qobject_cast<QAbstractButton*>(object->object()) : nullptr;
    if (!button) return true;
    // isSignalConnected is protected: it is reached through a pointer to it that a subclass may
    // take, and called on the button as the QObject it is.
    struct Signals : QAbstractButton {
        static constexpr auto connected() { return &Signals::isSignalConnected; }
    };
    return (button->*Signals::connected())(QMetaMethod::fromSignal(&QAbstractButton::clicked)) ||
           (button->*Signals::connected())(QMetaMethod::fromSignal(&QAbstractButton::toggled));
}

inline std::vector<std::string> accessibilityProblems(const std::vector<AccessibleNode>& nodes) {
    std::vector<std::string> problems;
    const auto fault = [&](const AccessibleNode& node, const QString& what) {
        problems.push_back((what + QStringLiteral(": ") + node.line().trimmed()).toStdString());
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const AccessibleNode& node = nodes[i];
        if (node.state.invisible) continue;
        if (node.role == QAccessible::NoRole) fault(node, QStringLiteral("no role"));
        for (const QString& what : textProblems(node.name)) fault(node, QStringLiteral("name with ") + what);
        for (const QString& what : textProblems(node.description))
            fault(node, QStringLiteral("description with ") + what);
        if (node.role == QAccessible::Client && !node.name.isEmpty() && node.childCount == 0)
            fault(node, QStringLiteral("a named filler (never read)"));
        if (isControl(node.role) || node.state.focusable) {
            // A text field is named too: its contents are what it holds, not what it is for.
            if (node.name.trimmed().isEmpty() && node.role != QAccessible::Client &&
                node.role != QAccessible::Pane && node.role != QAccessible::ScrollBar && node.role != QAccessible::List)
                fault(node, QStringLiteral("a control without a name"));
            // A stop of the keyboard's (a scroll area the arrows scroll) that is a filler: a screen
            // reader reads its name as the keys reach it, and says nothing for a nameless one.
            if (node.state.focusable && node.role == QAccessible::Client && node.name.trimmed().isEmpty())
                fault(node, QStringLiteral("a nameless stop of the keyboard"));
        }
        const bool pressable = node.role == QAccessible::Button || node.role == QAccessible::ButtonMenu ||
                               node.role == QAccessible::CheckBox || node.role == QAccessible::RadioButton ||
                               node.role == QAccessible::PageTab;
        if (pressable && !node.state.disabled && node.actions.isEmpty())
            fault(node, QStringLiteral("a control without an action"));
        if ((node.role == QAccessible::CheckBox || node.role == QAccessible::RadioButton) && !node.state.checkable)
            fault(node, QStringLiteral("a toggle that is not checkable"));
        if (node.role == QAccessible::StaticText && node.actions.contains(QAccessibleActionInterface::pressAction()))
            fault(node, QStringLiteral("text offering a press that does nothing"));
        if (pressable && !node.state.disabled && node.actions.contains(QAccessibleActionInterface::pressAction()) &&
            !pressIsHeard(node.object))
            fault(node, QStringLiteral("a button whose press nobody hears"));
        if (node.role == QAccessible::List) {
            // Each entry knows its place.
            int entry = 0;
            for (size_t j = i + 1; j < nodes.size() && nodes[j].depth > node.depth; ++j) {
                if (nodes[j].depth != node.depth + 1) continue;
                if (nodes[j].indexInParent != entry)
                    fault(nodes[j], QStringLiteral("a list entry at ") + QString::number(entry) +
                                        QStringLiteral(" reporting ") + QString::number(nodes[j].indexInParent));
                ++entry;
            }
            if (entry != node.childCount)
                fault(node, QStringLiteral("a list whose entries (") + QString::number(entry) +
                                QStringLiteral(") are not its count"));
        }
    }
    return problems;
}

inline std::vector<std::string> accessibilityProblems(QWidget* window) {
    return accessibilityProblems(AccessibleTree::walk(window));
}

// Whether some object of the walk is named exactly `name`.
inline const AccessibleNode* findNamed(const std::vector<AccessibleNode>& nodes, const QString& name) {
    for (const AccessibleNode& node : nodes)
        if (node.name == name) return &node;
    return nullptr;
}

// What assistive technology is told while it lives, as the desktop's bridge would pass it on
// (which it then does not: this takes the bridge's place). Assistive technology is made active
// (QAccessible::isActive) while it lives, as it is under the bridge on the accessibility bus.
class HeardEvents {
public:
    struct Event {
        QAccessible::Event type;
        QAccessible::Role role;
        QString name;
        QAccessible::Id object = 0;  // the object told of, while it lives
    };

    HeardEvents() {
        heard() = this;
        AccessibleItems::install();  // the views' own announcements follow QAccessible::setActive
        activated_ = !QAccessible::isActive();
        if (activated_) QAccessible::setActive(true);
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            heard()->events.push_back({event->type(), object ? object->role() : QAccessible::NoRole,
                                       object ? object->text(QAccessible::Name) : QString(),
                                       object ? QAccessible::uniqueId(object) : 0});
        });
    }
    ~HeardEvents() {
        QAccessible::installUpdateHandler(previous_);
        if (activated_) QAccessible::setActive(false);
        heard() = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    // The words of each notification that appeared (what Orca speaks wherever the focus is).
    QStringList announcements() const {
        QStringList texts;
        for (const Event& event : events)
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) texts << event.name;
        return texts;
    }
    // The names of the objects reported focused, in order.
    QStringList focused() const {
        QStringList names;
        for (const Event& event : events)
            if (event.type == QAccessible::Focus) names << event.name;
        return names;
    }
    // What a screen reader reads in order: each announcement and each focused object's name.
    QStringList spoken() const {
        QStringList texts;
        for (const Event& event : events)
            if ((event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification) ||
                event.type == QAccessible::Focus)
                texts << event.name;
        return texts;
    }
    void clear() { events.clear(); }
    bool has(QAccessible::Event type) const {
        return std::any_of(events.begin(), events.end(), [type](const Event& event) { return event.type == type; });
    }

    std::vector<Event> events;

private:
    static HeardEvents*& heard() {
        static HeardEvents* current = nullptr;
        return current;
    }
    QAccessible::UpdateHandler previous_ = nullptr;
    bool activated_ = false;
};

}  // namespace tavrik::test
