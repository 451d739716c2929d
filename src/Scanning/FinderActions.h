#pragma once
// Hand-offs to the file manager used by every "reveal" and "open folder" action of the views.
// The functions decide what to show from what is on disk now (the item, or the nearest existing
// folder above it when it is gone) and pass the request to a FileManagerHandOff; they never open
// the item itself, only folders. Paths are bytes; a relative path is taken against the current
// folder. A request that nothing took is told to `unanswered` (or the hand-off's notice when it
// is empty); nothing else is reported. Called on the main thread by
// the views' actions; the few stat calls they make are the only disk access.

#include <string>

#include "Platform/FileManagerHandOff.h"

namespace FinderActions {

// Selects the item at `path` in a file-manager window when something is there (symbolic links
// followed, so a dangling link counts as gone); otherwise opens the nearest existing folder above
// it, as openFolder does. The fallback for a file manager that cannot select items is the nearest
// existing folder above the item.
void reveal(const std::string& path, FileManagerHandOff& fileManager,
            FileManagerHandOff::Unanswered unanswered = {});

// Opens the nearest existing folder at or above `path`: the folder itself, the folder holding a
// file, or the deepest existing ancestor of a path that is gone, at worst "/".
void openFolder(const std::string& path, FileManagerHandOff& fileManager,
                FileManagerHandOff::Unanswered unanswered = {});

// The folder openFolder opens for `path`.
std::string nearestExistingFolder(const std::string& path);

}  // namespace FinderActions
