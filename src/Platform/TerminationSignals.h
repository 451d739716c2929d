#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a termination
// request takes the application's normal quit path (and its termination hook) instead of
// ending the process mid-write. The handler only writes the signal number to a self-pipe
// (async-signal-safe); a QSocketNotifier on the read end emits `received` from the event loop.
//
// A request must also end a process whose main thread is stuck (a blocking read, a hung
// flush), where the event loop never sees the pipe: a second termination signal ends the
// process at once with that signal's default action, and so does a watchdog thread once
// `quitDeadline` has passed after the first one.
//
// At most one instance per process, created and destroyed on the main thread; destruction
// stops the watchdog and restores the previous dispositions.

#include <QObject>

#include <chrono>
#include <csignal>
#include <thread>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::chrono::milliseconds quitDeadline = std::chrono::seconds(10),
                                QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (the defaults then stay).
    bool isInstalled() const { return installed_; }

signals:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
    struct sigaction previous_[3] = {};
    std::thread watchdog_;
};
