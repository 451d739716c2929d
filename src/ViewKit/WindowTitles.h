#pragma once
// What a window, a sheet or an alert is called in the window list and by assistive technology:
// its own name, then the application's ("Duplicate Finder — Tavrik", "Scan Issues — Tavrik"), so
// that each says what it is rather than all saying "Tavrik". Pure; any thread.

#include <QString>

namespace WindowTitles {

inline constexpr const char* kApplication = "Tavrik";

// "`name` — Tavrik"; the application's name alone for an empty one.
QString named(const QString& name);

}  // namespace WindowTitles
