#pragma once
// The application's own crash reports. Installed first thing in `main`, the handler catches
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT and writes one report,
// "Tavrik-<seconds since 1970>-<pid>.crash" (mode 0600), into the diagnostic reports folder
// (mode 0700). The report holds the signal's name, the application's version and the
// backtrace's frames; nothing else (no environment, command line, settings, or paths other
// than those the frames name). The handler then restores the signal's default action and
// raises it again, so the process still ends by that signal (its exit status and core dump are
// the ones it would have had). Before that it lets go of what it was told to (`letGoAtCrash`).
//
// Inside the handler only async-signal-safe calls run: the folder, the start of the file name
// and the version line are prepared by `install`, which also primes `backtrace` (its first call
// loads the unwinder and may allocate). When two threads crash at once, the second waits for the
// first to finish its report.
//
// The handler runs on an alternate signal stack, so a thread whose own stack overflowed still
// writes its report. Such a stack belongs to one thread: `install` gives the main thread its
// own, and every other thread the application starts (scanner and tool workers, serial queues,
// detached jobs, the event readers, the tasks it hands to Qt's thread pool) calls
// `prepareThread` first thing.
//
// Call `install` once, on the main thread, before other threads start.

#include <string>

namespace CrashHandler {

// $XDG_STATE_HOME/Tavrik/DiagnosticReports (~/.local/state/… without it).
std::string reportsFolder();

// Creates `folder` (0700) when it is missing and installs the handler. False when the folder's
// path is too long for the prepared buffer or a handler could not be installed; a folder that
// cannot be created is no failure here (the handler tries again when it runs, and writes nothing
// if it still cannot).
bool install(const std::string& folder, const std::string& version);

// Gives the calling thread an alternate signal stack of its own, unless it has one already; it
// is released when the thread ends. Cheap after the first call on a thread. Any thread.
void prepareThread();

// What a crash lets go of, after its report and before the process ends by its signal. A process
// whose threads the kernel keeps waiting (on a mount that stopped answering, or while its core is
// written) does not end, and keeps its descriptors open until it does: its windows would stay on
// screen and the next launch would find Tavrik running.
enum class Held {
    instanceLock,      // the single instance's lock file: unlocked, for the next launch to take
    instanceListener,  // its listening socket: closed, so that launches waiting on it ask again
    display,           // the connection to the display server: hung up, so the windows go
};
// Lets go of `descriptor` at a crash as `held` says; -1 forgets it. Nothing is closed or removed
// by name. Main thread.
void letGoAtCrash(Held held, int descriptor);

// The name the report gives a signal ("SIGSEGV"); "signal" for any other.
const char* signalName(int signalNumber);

}  // namespace CrashHandler
