#pragma once
// What the update settings sheet says under its two toggles, by where this build's updates come
// from: an update feed (Tavrik announces a new version and offers its release page; it never
// downloads or runs an update itself) or the system's package manager (which updates Tavrik with
// the rest of the system). In neither build does Tavrik download updates, so the download
// setting only keeps the user's choice, and the sheet says so. Pure functions, thread-safe.

#include <QString>

namespace UpdatesSheetRules {

// Under "Check for updates automatically".
QString checksNote(bool updatesComeFromPackageManager);
// Under "Download updates automatically".
QString downloadsNote(bool updatesComeFromPackageManager);

}  // namespace UpdatesSheetRules
