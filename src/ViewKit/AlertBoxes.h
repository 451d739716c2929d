#pragma once
// The application's message boxes: titled by what they are about ("Software Update — Tavrik"),
// their text and detail shown as plain text (a name in a message is never read as markup, and its
// control and direction characters show rather than act: PlainText::withVisibleControls), the
// application's own symbol beside them, and room for a path: the detail is at least kDetailWidth
// wide (less on a narrow screen), so a long path wraps into a few long lines rather than many
// short ones. GUI thread only.

#include <QString>

#include "ViewKit/AlertSymbol.h"

class QMessageBox;
class QWidget;

namespace AlertBoxes {

inline constexpr int kDetailWidth = 380;

// A new message box over `parent` (none: a window of its own), titled by `name`
// (WindowTitles::named), with `text` above `detail`; not shown yet, and without buttons.
QMessageBox* make(QWidget* parent, AlertSymbol::Kind kind, const QString& name, const QString& text,
                  const QString& detail);
// Replaces the detail of a box made here.
void setDetail(QMessageBox* box, const QString& detail);

}  // namespace AlertBoxes
