#pragma once
// The prominent button of a window or sheet: filled with a Theme tint (the accent unless a view
// names another, such as the reclaim colour of a cleanup), its title and symbol in the one colour
// that reads on such fills in both appearances. Being prominent is a look only: which button
// Return presses is decided apart (SheetButtons), so a sheet may show a prominent button that
// no key presses.
//
// A push button that ControlStyle draws is marked with `mark`; a button that paints itself (the
// sidebar's Clean button) paints its fill with `paintFill` and its content in `contentColour`.
// Colours are resolved while painting, so marked buttons follow the appearance. GUI thread only.

#include "ViewKit/Theme.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QPushButton;
class QWidget;

namespace ProminentButton {

// Draws `button` filled with `tint` from now on (ControlStyle reads the mark).
void mark(QPushButton* button, const ThemeColor& tint = Theme::accent());
// The plain look again.
void unmark(QPushButton* button);
// The tint `widget` was marked with; none for an ordinary button.
std::optional<ThemeColor> tint(const QWidget* widget);
// Titles, symbols and spinners on a prominent fill: the surface colour, near white on the deep
// fills of the light appearance and near black on the pale fills of the dark one.
QColor contentColour();
// Gives `button` the symbol `name` in the content colour (dimmed while disabled), so that it
// reads like the title beside it.
void setSymbol(QPushButton* button, const QString& name, int fontWeight = QFont::Normal);
// The fill for a state: the tint, deepened in its own hue where the content colour would read
// below 4.5:1 on it; darker while pressed, a little darker under the pointer.
QColor fill(const ThemeColor& tint, bool hovered, bool pressed);
// A rounded fill of `rect` in `tint` for the given state.
void paintFill(QPainter& painter, const QRectF& rect, double radius, const ThemeColor& tint, bool hovered,
               bool pressed);

}  // namespace ProminentButton
