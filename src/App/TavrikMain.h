#pragma once
// The application's run from its first step to its last, as the program's entry point starts it
// (main.cpp). The hooks reach into the run at three points, for a program built around the same
// run (the process tests' own); the application's entry point gives none.

#include <functional>

class AppServices;
class QApplication;
class TerminationHook;

struct LaunchHooks {
    // The services, once made and before anything is made with them.
    std::function<void(AppServices&)> servicesMade;
    // The termination hook, once the stores' flushes are in it.
    std::function<void(TerminationHook&)> terminationHookMade;
    // The application, once its window was asked to show and before its event loop runs.
    std::function<void(QApplication&)> shown;
};

// Runs the application with the command line `argc`/`argv`; returns the process's exit status.
int runTavrik(int argc, char** argv, const LaunchHooks& hooks = {});
