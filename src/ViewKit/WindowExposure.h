#pragma once
// Waiting for a window to be on screen. A dialog of a window (a sheet, an alert) shown while the
// window is on its way there (shown, but not yet mapped and exposed by the window manager, as at
// launch or when the tray brings it back) is placed and stacked by the window manager as if its
// window did not exist: behind it, or away from it. Such a dialog is shown once the window is
// exposed instead. GUI thread only.

#include <QObject>

#include <functional>

class QWidget;

namespace WindowExposure {

// True unless `widget`'s window is on its way to the screen: hidden, or shown and exposed.
bool isSettled(const QWidget* widget);

// Runs `action` now when `widget`'s window is settled, else once it is exposed (in the event loop
// turn after), unless `context` is gone by then. A later call for the same window does not
// replace an earlier one.
void whenSettled(const QWidget* widget, QObject* context, std::function<void()> action);

}  // namespace WindowExposure
