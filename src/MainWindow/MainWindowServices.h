#pragma once
// What the main window's state reaches outside with: the settings, the home folder, capacity
// reads, background jobs, delayed steps and the step that follows every move. The window's state hands it to its parts. The
// application's are the real volume reads on detached threads and Qt's timers
// (AppServices::mainWindow); tests pass stand-ins (a memory settings store, a table of volumes,
// a clock run by hand).

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "Scanning/VolumeSpace.h"

class AfterMove;
class SettingsStore;

struct MainWindowServices {
    SettingsStore* settings = nullptr;  // the three layout flags
    std::string homeDirectory;
    // Reads a volume's capacity; called off the main thread only.
    std::function<std::optional<VolumeSpace>(const std::string&)> readVolume;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()>)> runInBackground;
    // Runs `work` on the main thread after `milliseconds`, unless `context` is gone by then.
    std::function<void(int milliseconds, QObject* context, std::function<void()> work)> after;
    // What follows every move (the application's one); none: no move is followed.
    AfterMove* afterMove = nullptr;
};
