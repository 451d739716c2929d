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
// The ring shows only while the focus came from the keyboard, as a desktop shows it. One rule,
// kept per window in Qt's WA_KeyboardFocusChange (which Qt's own style options read too) and put
// in place for the whole application by `install`:
// - a key pressed in a window, and the focus given by Tab, Backtab or a shortcut, show it;
// - a press of the pointer in a window hides it, as does the focus given by a click;
// - the focus moved any other way (by the program, a window coming up or closing, a menu
//   closing) shows it as the focus it left showed it, also from one window to another, so that
//   a sheet opened by a key shows the ring on its first button and one opened by a click does
//   not. Qt moving the focus on from a widget that was hidden counts among these, though it
//   calls that move a Tab;
// - `focusWithoutRing` moves the focus and hides the ring until the keyboard's next move (the
//   focus put where assistive technology should read).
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

// Puts the rule in place for the whole application; later calls do nothing. The look's start-up
// does it (ApplicationLook), and the widget tests' main.
void install();
// Moves the focus to `widget` without the ring, which shows again with the keyboard's next move.
void focusWithoutRing(QWidget* widget);

// Notes where `window`'s keys are (and whether their ring shows) as a step begins that may take
// their control from them: a move's confirmation, which the control's button opened and after
// which it may be disabled (nothing selected is left).
void noteKeys(QWidget* window);
// Gives `window`'s keys back as what followed that step ends (the move's report closed): to the
// control noted, or, where it can no longer take them, to the nearest control before it in the
// Tab order that can, within `within`. With the ring as it showed then. Nothing where nothing was
// noted, `within` is null or hidden, or no control within it can take them; the note is used up
// either way.
void giveKeysBack(QWidget* window, QWidget* within);

// Whether `widget` holds the focus and it came from the keyboard.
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
