#include "ViewKit/AccessibleNames.h"

#include "ViewKit/AccessibleItems.h"

#include <QAccessible>
#include <QWidget>

namespace AccessibleNames {

namespace {

// Qt tells the desktop's bridge of the change itself; a stand-in hears it from here.
void tellStandIn(QWidget* widget, QAccessible::Event type) {
    if (QAccessible::isActive() || !AccessibleItems::listening()) return;
    QAccessibleEvent event(widget, type);
    AccessibleItems::tell(&event);
}

}  // namespace

void setName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() == name) return;
    widget->setAccessibleName(name);
    tellStandIn(widget, QAccessible::NameChanged);
}

void setDescription(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() == description) return;
    widget->setAccessibleDescription(description);
    tellStandIn(widget, QAccessible::DescriptionChanged);
}

}  // namespace AccessibleNames
