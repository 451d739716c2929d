#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so a termination
// request takes the application's normal quit path (and its termination hook) instead of
// ending the process mid-write. The handler only writes the signal number to a self-pipe
// (async-signal-safe); a QSocketNotifier on the read end emits `received` from the event loop.
// At most one instance per process, created and destroyed on the main thread; destruction
// restores the previous dispositions.

#include <QObject>

#include <csignal>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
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
};
