#pragma once
// What the window manager is told of a window beyond what the toolkit tells it. A dialog shown
// over a window is named by the toolkit as that window's own (WM_TRANSIENT_FOR on X11), but it is
// marked modal only when the toolkit holds the other windows' input itself, which also holds the
// window's menu bar. A window that holds the window under it by other means says so here: the
// window manager then keeps it above that window and hands it the activation whenever that
// window is activated (a click on it, Alt+Tab, a taskbar, a request to activate it), as it does
// for a modal dialog.
//
// On X11 the mark is the EWMH modal state (_NET_WM_STATE_MODAL), written on the window before it
// is mapped; the window manager drops it as the window is withdrawn (hidden), so a window shown
// again is marked again. Elsewhere (another platform, no display) nothing is told. GUI thread
// only.

class QWindow;

namespace WindowManagerHints {

// Marks `window`, about to be mapped, modal to the window it belongs to. Nothing for a null
// window or off X11; once is enough for one mapping, later calls add nothing.
void markModal(QWindow* window);

// Whether `window` carries the mark now (false off X11): what the window manager reads.
bool isMarkedModal(QWindow* window);

}  // namespace WindowManagerHints
