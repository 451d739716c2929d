#pragma once
// The picture of the menu-bar item: the mascot's outline as a 20 by 20 point template image,
// drawn with paths (three arcs of an orbit ring, two eyes and a smile) in black, marked as a
// mask so that a platform which renders templates uses its own colours. Its shapes are built
// once; `image()` is one QIcon object for the life of the process, drawn sharply at any size.
// The system tray on Linux does not recolour templates, so the tray takes `tinted()`.
// GUI thread only.

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace MenuBarPimmoIcon {

inline constexpr double kSide = 20;

const QIcon& image();
// The same picture in `colour`.
QIcon tinted(const QColor& colour);
// Draws the shapes scaled from the 20-point square into `target` (a square) in `colour`.
void paint(QPainter& painter, const QRectF& target, const QColor& colour);

}  // namespace MenuBarPimmoIcon
