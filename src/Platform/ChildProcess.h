#pragma once
// One child process started without a shell: an explicit executable path, argument list and
// environment, standard input from the null device, and standard output and error either handed
// a descriptor of the caller's or sent to the null device. The child is held through a pidfd,
// so waiting has a deadline without polling and a signal can only ever reach this child, never a
// process that later received the same id. The child is reaped as soon as `waitUntil` sees it
// end. A child started as the leader of a process group of its own can have its whole group
// signalled, which reaches what it started too, for as long as it is not reaped (until then its
// id, and so its group's, cannot be taken by anyone else).
//
// One ChildProcess is used by one thread at a time. Destroying it does not end the child.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::string executable;                // run as given, never looked up in PATH
        std::vector<std::string> arguments;    // argv[1] onwards; argv[0] is `executable`
        std::vector<std::string> environment;  // the complete environment, "NAME=value" each
        int standardOutput = -1;               // a descriptor of the caller, or -1 for the null device
        int standardError = -1;
        bool ownProcessGroup = false;  // the child leads a new process group
    };

    // Starts the child with default signal handling and an empty signal mask; descriptors other
    // than 0, 1 and 2 are closed in the child. Returns null and sets `error` (the system's text)
    // when it cannot be started.
    static std::unique_ptr<ChildProcess> launch(const Options& options, std::string& error);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Blocks until the child ends or `deadline` passes. True when it has ended (and is reaped).
    bool waitUntil(Clock::time_point deadline);
    // True when the child has ended; does not block.
    bool hasEnded() { return waitUntil(Clock::time_point::min()); }
    // Blocks until the child ends or `deadline` passes, without reaping it, so that its group
    // can still be signalled. True when it has ended.
    bool waitUntilEndedWithoutReaping(Clock::time_point deadline);

    // Sends `signal` to this child. False when it has ended or the signal could not be sent.
    bool sendSignal(int signal);
    // Sends `signal` to every process of the group the child leads (launched with
    // `ownProcessGroup`). False once the child is reaped, or when nothing received it.
    bool signalGroup(int signal);

    // After the child ended: its exit code, or the number of the signal that ended it.
    int terminationStatus() const { return status_; }

private:
    ChildProcess(int pidfd, pid_t pid, bool leadsGroup) : pidfd_(pidfd), pid_(pid), leadsGroup_(leadsGroup) {}
    // Waits for the pidfd to report the end; false when `deadline` passed first.
    bool pollEnd(Clock::time_point deadline);

    int pidfd_;
    pid_t pid_;
    bool leadsGroup_;
    bool reaped_ = false;
    int status_ = 0;
};
