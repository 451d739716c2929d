#pragma once
// What a cleanup run reaches outside itself: the home folder it compares locations with, the
// Trash, where package-manager executables are looked for, where command output is written,
// the time limits of a command, and the step that learns what changed. The application's come
// from its services (AppServices::cleanup); tests replace single members. A copy is handed to
// one run and read on that run's thread; the members must be safe to call from it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ChosenFolder.h"
#include "Platform/PathsChanged.h"

class Trash;

struct CleanupServices {
    // The user's home folder, standardized, without a trailing slash.
    std::string home;
    // The folder whose map the recommendations come from, as the user chose it. Links at or
    // above it and the home folder are the user's; a run reads both once, as it starts, and
    // refuses a link below them. Empty: the home folder alone.
    std::string mappedFolder;
    // The home folder and the mapped folder as the run read them when it started (set by the run).
    std::vector<ChosenFolder> chosen;
    std::shared_ptr<Trash> trash;
    // The executable search list, read afresh on every use. Empty: CleanupExecutor::searchPaths
    // for `home` and the process's PATH.
    std::function<std::vector<std::string>()> searchPaths;
    // Where command output files are created. Empty: $TMPDIR when absolute, else "/tmp".
    std::string temporaryDirectory;
    // A command ends by itself within `timeLimit`, or is asked to terminate, given `graceWait`,
    // killed and given `graceWait` once more.
    std::chrono::milliseconds timeLimit{std::chrono::seconds(180)};
    std::chrono::milliseconds graceWait{std::chrono::seconds(3)};
    // Told every path that a cleanup may have changed.
    PathsChanged pathsChanged;
};
