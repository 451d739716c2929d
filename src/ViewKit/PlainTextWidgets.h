#pragma once
// The widget ends of PlainText: every label, tool tip, menu item and button that shows text with
// a name or path in it is set through these, so that the text is shown literally. Compose the
// text from fixed words and PlainText::fromName / fromBytes, never with arg(). GUI thread only.

#include <QString>
#include <source_location>

class QAbstractButton;
class QAction;
class QEvent;
class QLabel;
class QMenu;
class QObject;
class QWidget;

namespace PlainText {

// Plain-text format, the text on one line. Its accessible name is the text as it is read
// (PlainText::spoken), unless the label has a name of its own.
void setLabelText(QLabel* label, const QString& text);
// The tool tip, and the same words (spoken) as the accessible description unless the widget
// has one of its own.
void setToolTip(QWidget* widget, const QString& text);
// Answers a tool tip event of `widget` whose tip depends on where the pointer rests: shows `text`
// there, or hides any tip (and lets the event go on) when `text` is empty.
void showToolTip(QWidget* widget, QEvent* event, const QString& text);
void setActionText(QAction* action, const QString& text);
// A new action in `menu` titled `text`.
QAction* addMenuAction(QMenu* menu, const QString& text);
// The widest a menu entry made of names gets, in logical pixels: a longer text is cut in its
// middle, and a narrow screen allows at most half its width.
inline constexpr int kMenuEntryWidth = 360;
// A new action in `menu` for a text of names that may be long (a folder and its parent): cut in
// the middle to kMenuEntryWidth in the menu's font, so the menu keeps a sensible width and stays
// where it opens. Its tool tip is `toolTip`.
QAction* addNameMenuAction(QMenu* menu, const QString& text, const QString& toolTip,
                           const std::source_location& where = std::source_location::current());
// The button's title; its accessible name as for a label.
void setButtonText(QAbstractButton* button, const QString& text);

}  // namespace PlainText
