#pragma once
// Windows that fit the screen they are on. A window or sheet has a size it asks for and a
// minimum; where the screen's free area (less the panels and the window's frame) is smaller, the
// window takes that area instead and its content scrolls or collapses, so that no control lies
// off screen. The sizes are plain functions; `follow` keeps a window fitted as it moves to
// another screen or the free area changes (a panel added, the scale changed).
// Main thread only.

#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace ScreenFit {

// Room left to a window's frame in the free area when the frame is not known yet (a window not
// yet mapped): a title bar and a border of two pixels on each side.
inline constexpr QSize kFrameAllowance{4, 30};

// `size` limited to `room` on each side; an empty room (no screen known) leaves it as it is.
QSize within(QSize size, QSize room);

// The room a window's content has on the screen it is on: the screen's free area less the
// window's frame (its own once known, else the allowance); empty when no screen is known.
QSize room(const QWidget* window);

// Keeps `window`'s minimum at `minimum()` within its room, and its size within its room: now, when
// it is shown, and whenever its screen or that screen's free area changes. `minimum` is asked
// again each time. Returns the function that fits the window again (after its minimum changed),
// to be called while `window` lives.
std::function<void()> follow(QWidget* window, std::function<QSize()> minimum);

// Moves the shown `window` (its frame) inside its screen's free area, narrowing or shortening it
// first where it is larger: a dialog placed over its parent by the toolkit may reach a pixel or
// two past the free area's edge, or past a panel.
void keepInside(QWidget* window);

// A window that takes a compact form where it is short (a small screen, a large scale, a panel):
// below `height` points it lays its fixed rows out tighter and lets secondary lines go, so that its
// main list keeps room for three lines. Calls `apply` with the form now and on every resize of
// `widget` that changes it. Returns whether `widget` is compact now, for as long as it lives.
std::function<bool()> compactBelow(QWidget* widget, int height, std::function<void(bool compact)> apply);

}  // namespace ScreenFit
