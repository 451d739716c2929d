#pragma once
// The one keyboard focus ring of the application: a 2-point outline in the accent, drawn just
// inside the edge of whatever holds the focus (a push button of any style, a tool button, a
// painted control in a list, a step of the guide's bar). Over a filled button the ring keeps a
// thin band of the surface colour between itself and the fill, so it reads as an outline on the
// accent and reclaim fills too. The accent stands at least 3:1 against every background a control
// sits on (window, surface, soft accent) in both appearances.
//
// The ring shows only while focus came from the keyboard: a click leaves none behind.
// GUI thread only.

#include "ViewKit/Theme.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QPainterPath;
class QStyleOption;
class QWidget;

namespace FocusRing {

inline constexpr double kWidth = 2;
// The band between the ring and a fill under it.
inline constexpr double kGap = 1.5;

QColor colour(Appearance appearance);
QColor colour();

// Whether `widget` holds the focus and its window got it from the keyboard (Tab, a shortcut).
bool shows(const QWidget* widget);
// The same for a control drawn by the style.
bool shows(const QStyleOption* option);

// The ring just inside `rect`, rounded by `radius`; `overFill` adds the band inside it.
void paint(QPainter& painter, const QRectF& rect, double radius, bool overFill = false);
// The ring just inside `shape` (an ellipse, a capsule).
void paint(QPainter& painter, const QPainterPath& shape, bool overFill = false);

// The contrast of two opaque colours as the web's accessibility guidelines define it: from 1
// (the same luminance) to 21 (black on white).
double contrast(const QColor& first, const QColor& second);

}  // namespace FocusRing
