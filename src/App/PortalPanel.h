#pragma once
// The desktop portal's open and save panels (PortalFileChooser) as the application's panels: a
// panel over the window it belongs to, modal as the toolkit's own panels are. While the portal's
// panel is up, an invisible modal dialog of the toolkit's holds every window of the application,
// as the toolkit does for a panel of the desktop's that it shows itself: no click, key, wheel or
// shortcut reaches them, while they go on painting and the event loop runs. The portal is told
// the window (on X11 "x11:" and its id), so that the desktop keeps its panel above it and modal to
// it. Main thread only.

#include <QString>

#include "Platform/PortalFileChooser.h"

class QWidget;

namespace PortalPanel {

// The portal's name for the window of `widget`: "x11:" and the hexadecimal window id on X11;
// empty on other platforms or without a widget.
QString windowHandle(QWidget* widget);

// Asks `portal` for `request` as a modal panel of the window of `owner` (none: the active window),
// and runs the event loop until it answers. `unavailable`: the session offers no such panel, and
// the toolkit's is to be shown instead; also at once, without holding any window, when the
// session has no bus. A quit while the panel is up closes it as cancelled.
PortalFileChooser::Answer runModal(PortalFileChooser& portal, PortalFileChooser::Request request, QWidget* owner);

}  // namespace PortalPanel
