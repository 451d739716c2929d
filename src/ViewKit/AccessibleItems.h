#pragma once
// Accessibility for painted items. A view that paints many items in one widget (ring slices,
// tiles, rows, legend entries) implements AccessibleItemSource; assistive technology then sees
// each item as a child of the widget, after the widget's real child widgets, with the item's
// role, label (name), hint (description), value, state and place on screen, and a "press" action
// that calls back into the view. Items are identified by their key, so an item keeps its
// accessible object while it stays in the list. Call AccessibleItems::notifyChanged after the
// items changed. Decorative pictures call setHidden and are reported as invisible.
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
};

class AccessibleItemSource {
public:
    virtual ~AccessibleItemSource() = default;
    virtual std::vector<AccessibleItem> accessibleItems() const = 0;
    // The default action ("press") of the item with `key`; nothing by default.
    virtual void activateAccessibleItem(const QString& key) { (void)key; }
};

namespace AccessibleItems {

// Installs the accessibility factory once per process. The widgets below call it themselves.
void install();
// `widget` must also be an AccessibleItemSource; call after its items changed.
void notifyChanged(QWidget* widget);
// Hides `widget` from assistive technology (it is reported invisible, with no name). Call in
// the widget's constructor, before anything asks for its accessible object.
void setHidden(QWidget* widget);
bool isHidden(const QWidget* widget);

}  // namespace AccessibleItems
