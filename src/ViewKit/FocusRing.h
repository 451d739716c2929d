#pragma once
// The one keyboard focus ring of the application: a 2-point outline in the accent, drawn just
// inside the edge of whatever holds the focus (a push button of any style, a tool button, a
// painted control in a list, a step of the guide's bar). A filled button (accent, reclaim) draws
// its fill in by `kInset` while it holds the ring, so the ring stands clear of the fill with a gap
// of what lies beneath between them: the same 2-point outline as on every other control, not a
// band inside the fill. A check box keeps the same room around its box. The accent stands at
// least 3:1 against every background a control sits on (window, surface, soft accent) in both
// appearances.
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
// The gap between the ring and a fill or box inside it.
inline constexpr double kGap = 2;
// How far a filled control draws in while it holds the ring: the ring and the gap.
inline constexpr double kInset = kWidth + kGap;

QColor colour(Appearance appearance);
QColor colour();

// Whether `widget` holds the focus and its window got it from the keyboard (Tab, a shortcut).
bool shows(const QWidget* widget);
// The same for a control drawn by the style.
bool shows(const QStyleOption* option);

// The ring just inside `rect`, rounded by `radius`.
void paint(QPainter& painter, const QRectF& rect, double radius);
// The ring just inside `shape` (an ellipse, a capsule).
void paint(QPainter& painter, const QPainterPath& shape);

// The contrast of two opaque colours as the web's accessibility guidelines define it: from 1
// (the same luminance) to 21 (black on white).
double contrast(const QColor& first, const QColor& second);

}  // namespace FocusRing
