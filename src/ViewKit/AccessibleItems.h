#pragma once
// Accessibility for painted items. A view that paints many items in one widget (ring slices,
// tiles, rows, legend entries, the buttons inside a painted card) implements AccessibleItemSource;
// assistive technology then sees each item as a child of the widget, after the widget's real
// child widgets, with the item's role, label (name), hint (description), value, state and place
// on screen, and its actions, which call back into the view: "press" (or "toggle" for a checkable
// item) and, for an item with a menu, "show menu".
//
// An item is known by its key and, for a control inside an item (a row's button), by the part it
// is of that item: the identity is the pair, never a text composed of the two, so a key may hold
// any character. An item keeps its accessible object while it stays in the list. Call
// AccessibleItems::notifyChanged after the items changed and notifyFocus when the focused item
// moved. Decorative pictures call setHidden and are reported as invisible.
//
// Painted texts that carry state (a selection total, a progress line) implement
// AccessibleTextSource: they are static text with a read-only text interface, and announce each
// change of their text (notifyTextChanged).
// GUI thread only.

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <vector>

class QWidget;

struct AccessibleItem {
    QString key;  // stable identity, such as the node's id
    QAccessible::Role role = QAccessible::ListItem;
    QRectF rect;  // in the widget's coordinates
    QString label;
    QString hint;
    QString value;
    bool selected = false;
    bool focused = false;
    bool disabled = false;
    // A control inside the item known by `key`: its number there (a row's region); -1 for the
    // item itself.
    int part = -1;
    // A toggle: reported checkable, and checked rather than selected.
    bool checkable = false;
    bool checked = false;
    // Why a disabled item does nothing; read before the hint.
    QString disabledReason = {};
    // The item does something when pressed (toggled); false for a text or a picture.
    bool pressable = true;
    // The item opens a menu of its own (a row's context menu).
    bool hasMenu = false;
};

class AccessibleItemSource {
public:
    virtual ~AccessibleItemSource() = default;
    virtual std::vector<AccessibleItem> accessibleItems() const = 0;
    // The default action ("press", "toggle") of the item with `key`; nothing by default.
    virtual void activateAccessibleItem(const QString& key) { (void)key; }
    // The same for a control inside it (`part` ≥ 0); the item itself for -1.
    virtual void activateAccessiblePart(const QString& key, int part) {
        if (part < 0) activateAccessibleItem(key);
    }
    // "Show menu" of an item that has one; nothing by default.
    virtual void showAccessibleMenu(const QString& key, int part) {
        (void)key;
        (void)part;
    }
};

// A painted text whose words matter (a total, a progress line): assistive technology reads it as
// static text.
class AccessibleTextSource {
public:
    virtual ~AccessibleTextSource() = default;
    virtual QString accessibleText() const = 0;
};

namespace AccessibleItems {

// Installs the accessibility factory once per process. The widgets below call it themselves.
void install();
// `widget` must also be an AccessibleItemSource; call after its items changed.
void notifyChanged(QWidget* widget);
// The item `key`, `part` of `widget` took the keyboard focus (it reports `focused` now).
void notifyFocus(QWidget* widget, const QString& key, int part);
// The checked state of item `key`, `part` changed.
void notifyCheckedChanged(QWidget* widget, const QString& key, int part);
// `widget` (an AccessibleTextSource) now shows `text` instead of `old`: announced as a change of
// its name and of its text.
void notifyTextChanged(QWidget* widget, const QString& old, const QString& text);
// Hides `widget` from assistive technology (it is reported invisible, with no name). Call in
// the widget's constructor, before anything asks for its accessible object.
void setHidden(QWidget* widget);
bool isHidden(const QWidget* widget);

}  // namespace AccessibleItems
