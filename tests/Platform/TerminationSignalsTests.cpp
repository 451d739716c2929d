#include <gtest/gtest.h>

#include "Platform/TerminationSignals.h"

#include <QSignalSpy>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;

sighandler_t currentHandler(int signalNumber) {
    struct sigaction action = {};
    ::sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

// A child whose main thread never returns to an event loop: it installs the handlers, says so,
// then only sleeps, telling the parent each time a signal was handled.
class StuckChild {
public:
    explicit StuckChild(std::chrono::milliseconds quitDeadline) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            TerminationSignals handlers(quitDeadline);
            // The signals stay blocked outside sigsuspend, so one sent right after the 'r' report
            // waits for the loop instead of landing before a wait that would then never end.
            sigset_t ours;
            sigset_t waiting;
            sigemptyset(&ours);
            for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
                sigaddset(&ours, signalNumber);
            ::pthread_sigmask(SIG_BLOCK, &ours, &waiting);
            for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
                sigdelset(&waiting, signalNumber);
            char byte = handlers.isInstalled() ? 'r' : 'x';
            if (::write(fds[1], &byte, 1) != 1) ::_exit(3);
            byte = 's';
            while (true) {
                ::sigsuspend(&waiting);
                if (::write(fds[1], &byte, 1) != 1) ::_exit(3);
            }
        }
        ::close(fds[1]);
        reports_ = fds[0];
    }
    ~StuckChild() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reports_ >= 0) ::close(reports_);
    }

    // The next report of the child ('r' ready, 's' a signal handled), or 0 after a few seconds.
    char nextReport() {
        struct pollfd entry = {reports_, POLLIN, 0};
        char byte = 0;
        if (::poll(&entry, 1, 5000) == 1 && ::read(reports_, &byte, 1) == 1) return byte;
        return 0;
    }
    void send(int signalNumber) { ::kill(pid_, signalNumber); }
    bool isRunning() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
        ended_ = true;
        status_ = status;
        return false;
    }
    // The signal that ended the child within a few seconds, or 0.
    int endingSignal() {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    }

private:
    pid_t pid_ = -1;
    int reports_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoopAndDefaultsComeBack) {
    const sighandler_t before = currentHandler(SIGTERM);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        TerminationSignals handlers(60s);
        ASSERT_TRUE(handlers.isInstalled());
        QSignalSpy spy(&handlers, &TerminationSignals::received);
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
        EXPECT_EQ(spy.takeFirst().at(0).toInt(), signalNumber);
        TerminationSignals second;
        EXPECT_FALSE(second.isInstalled()) << "one set of handlers per process";
    }
    EXPECT_EQ(currentHandler(SIGTERM), before);
}

// With the main thread stuck the first request cannot be served; it must not leave the process
// unkillable by the ordinary signals.
TEST(TerminationSignals, SecondSignalEndsAStuckProcessWithTheDefaultAction) {
    StuckChild child(60s);
    ASSERT_EQ(child.nextReport(), 'r');
    child.send(SIGTERM);
    ASSERT_EQ(child.nextReport(), 's');
    EXPECT_TRUE(child.isRunning()) << "the first request is only noted";
    child.send(SIGHUP);
    EXPECT_EQ(child.endingSignal(), SIGHUP);
}

TEST(TerminationSignals, QuitThatDoesNotFinishIsEndedAfterTheDeadline) {
    StuckChild child(200ms);
    ASSERT_EQ(child.nextReport(), 'r');
    child.send(SIGINT);
    EXPECT_EQ(child.endingSignal(), SIGINT);
}
