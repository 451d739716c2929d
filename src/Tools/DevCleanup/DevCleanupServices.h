#pragma once
// What the developer cleanup search and its move to the Trash reach outside the folders they
// read: the home folder (its base folders for caches, settings, data and state are never
// searched, and it is never moved), the
// user's trash folder (never searched), the clone accounting of large files, the clock that
// throttles progress, the Trash, and the step that learns what a move may have changed.
// `system()` gives the real ones for a search (a move's come from the application's services,
// AppServices::devCleanupMoves); tests replace single members. A copy is handed to
// one search or move and read from all of its threads, so every member must be safe to call
// concurrently.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UptimeClock.h"
#include "Scanning/ClonedFileSpace.h"
#include "Platform/PathsChanged.h"

class Trash;

struct DevCleanupServices {
    // The user's home folder, standardized, without a trailing slash.
    std::string home;
    // The user's own trash folder ("<data folder>/Trash").
    std::string userTrash;
    // The folder the system's own folders lie directly below ("/"); a search of it also enters
    // the home folder's file system. Tests stand a fixture folder in for it.
    std::string fileSystemRoot = "/";
    const ClonedFileSpace::Source* clones = &ClonedFileSpace::systemSource();
    const UptimeClock* clock = &UptimeClock::system();
    // Moves folders; a search asks it which found folders it can take.
    std::shared_ptr<Trash> trash;
    // Told every path that a move to the Trash may have changed.
    PathsChanged pathsChanged;

    static DevCleanupServices system();
};
