#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "Platform/CrashHandler.h"

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler, so plain ints set before the handlers are installed.
volatile sig_atomic_t writeEnd = -1;
// The first termination signal received, 0 before one arrived.
volatile sig_atomic_t firstSignal = 0;
int readEnd = -1;
// Posted by the handler on the first signal, and by the destructor to stop the watchdog.
sem_t watchdogWake;
std::atomic<bool> watchdogStopping{false};

// Ends the process with the signal's default action. Async-signal-safe.
void endWithDefaultAction(int signalNumber) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
}

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    // The quit the first signal asked for has not ended the process yet: this one does.
    if (firstSignal != 0) endWithDefaultAction(signalNumber);
    firstSignal = signalNumber;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending request; dropping this one loses nothing.
    [[maybe_unused]] ssize_t written = ::write(writeEnd, &byte, 1);
    ::sem_post(&watchdogWake);
    errno = savedErrno;
}

// Sleeps until the first signal, then gives the quit `deadline` to end the process.
void watch(std::chrono::milliseconds deadline) {
    CrashHandler::prepareThread();
    while (::sem_wait(&watchdogWake) != 0) {
    }
    if (watchdogStopping) return;
    struct timespec at;
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    const auto total = std::chrono::nanoseconds(deadline).count() + at.tv_nsec;
    at.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    at.tv_nsec = static_cast<long>(total % 1'000'000'000);
    while (::sem_clockwait(&watchdogWake, CLOCK_MONOTONIC, &at) != 0) {
        if (errno == ETIMEDOUT) {
            endWithDefaultAction(firstSignal);
            return;
        }
    }
}

}  // namespace

TerminationSignals::TerminationSignals(std::chrono::milliseconds quitDeadline, QObject* parent)
    : QObject(parent) {
    if (readEnd >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (::sem_init(&watchdogWake, 0, 0) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    readEnd = fds[0];
    writeEnd = fds[1];
    firstSignal = 0;
    watchdogStopping = false;
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    // The watchdog starts with the three signals blocked, so they reach the main thread (a
    // handler interrupts the main thread's blocking call, as before).
    sigset_t ours;
    sigset_t previousMask;
    sigemptyset(&ours);
    for (int signalNumber : kSignals)
        sigaddset(&ours, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &ours, &previousMask);
    try {
        watchdog_ = std::thread(watch, quitDeadline);
    } catch (const std::system_error&) {
        // No thread to be had (the user's task limit): a signal still asks for the quit, and a
        // second one still ends the process at once; only the quit's deadline is not kept.
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    // The handlers never interrupt one another, so a second signal always sees the first.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (size_t index = 0; index < 3; ++index) {
        if (::sigaction(kSignals[index], &action, &previous_[index]) != 0) installed_ = false;
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (size_t index = 0; index < 3; ++index)
        ::sigaction(kSignals[index], &previous_[index], nullptr);
    watchdogStopping = true;
    ::sem_post(&watchdogWake);
    if (watchdog_.joinable()) watchdog_.join();
    ::sem_destroy(&watchdogWake);
    const int write = writeEnd;
    writeEnd = -1;
    ::close(write);
    ::close(readEnd);
    readEnd = -1;
}

void TerminationSignals::drain() {
    unsigned char buffer[16];
    ssize_t count;
    while ((count = ::read(readEnd, buffer, sizeof buffer)) > 0) {
        for (ssize_t index = 0; index < count; ++index)
            emit received(buffer[index]);
    }
}
