#pragma once
// Whether the application is quitting at this moment: from the moment its quit reaches the
// application object until the next turn of the event loop. A quit first asks every window to
// close, and one that says no calls the quit off; a sheet that refuses the user's close while its
// work must not be left, or a window held behind a sheet, lets this close through. Main thread
// only.
//
// The keys that quit (File › Quit's shortcut) are the application's to name; whatever holds a
// window's keys lets them through, so they quit from every window, held or not.

class QEvent;
class QKeySequence;

namespace ApplicationQuit {

// Starts watching for the application's quit; once per application, later calls do nothing.
// Call it before a quit can come (as a holding window or sheet is made).
void watch();

// A quit is under way: the windows are being closed for it.
bool inProgress();

// Names the keys that quit; none (the default) names none.
void setKeys(const QKeySequence& keys);
// Whether `event` is a key press (or the shortcut check before one) of the keys that quit.
bool areKeys(const QEvent* event);

}  // namespace ApplicationQuit
