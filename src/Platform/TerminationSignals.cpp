#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// Written by the handler, so plain ints set before the handlers are installed.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending request; dropping this one loses nothing.
    [[maybe_unused]] ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (readEnd >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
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
