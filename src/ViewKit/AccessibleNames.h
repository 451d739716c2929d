#pragma once
// A widget's own accessible name and description, set only when they change. Qt tells assistive
// technology of every set, whether the value changed or not, and a screen reader works through
// each such event: a view that set its names again on every refresh would bury what it must say
// (an announcement, a focus move) under changes that are none, and a screen reader that falls
// behind drops announcements. So a name or description a view sets as it refreshes goes through
// these (the PlainText widget setters do). Where no bridge serves the application, a stand-in
// that listens (AccessibleItems::tell) hears the change as the bridge would. GUI thread only.

#include <QString>

class QWidget;

namespace AccessibleNames {

void setName(QWidget* widget, const QString& name);
void setDescription(QWidget* widget, const QString& description);

}  // namespace AccessibleNames
