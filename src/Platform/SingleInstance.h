#pragma once
// One Tavrik per user. The running one is whoever holds the kernel's lock on the lock file (an
// exclusive `flock` on a descriptor it keeps open), which the kernel frees however the process
// ends; it listens on a local socket beside it. A later launch finds the lock held and hands its
// request (bring the window forward, or scan a folder given with "--scan") to the running
// process, then exits.
//
// The folder is $XDG_RUNTIME_DIR/Tavrik (or /tmp/Tavrik-<uid>) and must be a real folder owned
// by this user with mode 0700; anything else makes the process run on its own. The server
// (LocalMessageServer) answers only peers of the same user, reads at most one well-formed
// message of bounded size per connection and drops anything else; however many launches come at
// once, or hold connections open without a word, each is taken in turn.
//
// Whether a Tavrik runs is told by the lock alone, never by silence: a holder that answers
// nothing (its window busy, the process stopped) is never taken over, and the launch waits for it
// to answer (`waitToHandOver`) or gives up. A launch that finds the running one quitting takes
// its place as soon as it lets go of the lock (`handOver`), and a quitting one lets go before it
// waits for anything (`release`); a crash lets go of the lock and the socket too (CrashHandler).
// No process removes a lock file (it stays, unlocked) nor a socket it did not make: a new holder
// replaces a socket left at the path only while it holds the lock. Main thread, except `forward`
// and `waitToHandOver`, which block and may run on any thread.

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <functional>
#include <string>

#include "Platform/OwnedDescriptor.h"

class LocalMessageServer;
class QDeadlineTimer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Request {
        // Bring the window forward; scan a folder; say why an argument was refused.
        enum class Kind : char { activate = 'a', scan = 's', refuse = 'r' };
        Kind kind = Kind::activate;
        // The absolute folder path for `scan`, the refused argument for `refuse`, empty for
        // `activate`.
        std::string path;
        char reason = 0;  // for `refuse`: a lower-case letter naming the reason
    };
    enum class Role {
        primary,     // holds the lock and listens for requests
        secondary,   // another process holds the lock: forward and exit
        standalone,  // the folder is unusable or unsafe: run without the guarantee
    };
    enum class Parse { incomplete, invalid, complete };
    // What became of a second launch's request.
    enum class HandOver {
        taken,     // the running instance acknowledged it
        claimed,   // the running one let go of the lock meanwhile: this one now holds it
        notTaken,  // the holder is there but took nothing in time, or a request it would refuse
    };

    // Longest path a request may carry: any one argument of a launch (the kernel's limit of
    // 128 KiB) made absolute against any working folder.
    static constexpr int kMaxPathBytes = 256 * 1024;

    explicit SingleInstance(std::string folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    static std::string defaultFolder();

    // Secures the folder, then takes the lock; as primary also starts listening.
    Role claim();
    // Hands the request to the running instance; true once it acknowledged receipt, false for a
    // request the server would refuse or when no answer came in time. Asks again after any
    // failure (the other process still starting, a full backlog, a connection let go) for at
    // most `timeoutMs`.
    bool forward(const Request& request, int timeoutMs = 10000) const;
    // What a secondary does with its request: hands it over as `forward` does, and between
    // attempts tries the lock again, so that when the running instance quits meanwhile this one
    // takes its place (`claimed`, listening) instead of asking a process that no longer answers. A
    // holder that took nothing in all that time keeps its place (`notTaken`).
    HandOver handOver(const Request& request, int timeoutMs = 10000);
    // The same with no end of its own, on any thread, for a launch that waits while the running one
    // does not answer: it asks on one connection until the request is taken, asks again when that
    // connection ends, and takes the lock as soon as it is free (`claimed`: this instance holds the
    // lock but does not listen yet; `listen` next, on the instance's thread). `notTaken` once
    // `stop` is set, a moment later at most, or for a request the server would refuse.
    HandOver waitToHandOver(const Request& request, const std::atomic<bool>& stop);
    // Listens for requests, as the holder of the lock; after `waitToHandOver` claimed it. False
    // when the socket cannot be made (the lock is kept: no other Tavrik runs meanwhile).
    bool listen();
    // Stops taking requests and makes way for the next launch at once: the socket is closed and
    // removed (while the lock still keeps any other from listening there), connections still open
    // are hung up unanswered (their launches ask again), and the lock is let go. Whatever the process still does afterwards (jobs that do not end, its
    // teardown) no longer stands in a new launch's way. Does nothing unless primary.
    void release();

    static QByteArray encode(const Request& request);
    // Parses a message from the whole buffer: `incomplete` while bytes are missing, `invalid`
    // for a wrong header, kind, length, a trailing byte, a scan path that is empty, relative or
    // holds a NUL byte, or a refusal without a reason letter or with an empty argument or one that
    // holds a NUL byte.
    static Parse decode(const QByteArray& buffer, Request* request);

    const std::string& socketPath() const { return socketPath_; }

signals:
    void activationRequested();
    void scanRequested(const QByteArray& path);
    void refusalRequested(char reason, const QByteArray& argument);

private:
    enum class Lock { taken, heldByOther, failed };
    std::string lockPath() const;
    // Takes the lock unless another process holds it; any thread.
    Lock takeLock();
    // Sends `request` until it is acknowledged, `deadline` passed or `stop` (when given) is set,
    // asking again after each failure; `giveUp`, when given, is asked after each failed attempt
    // and ends them.
    bool sendUntilTaken(const Request& request, const QDeadlineTimer& deadline, const std::atomic<bool>* stop,
                        const std::function<bool()>& giveUp) const;
    // Ends a hand-over's attempts once the lock is free, holding it then.
    HandOver askUntilTakenOrFree(const Request& request, const QDeadlineTimer& deadline,
                                 const std::atomic<bool>* stop);

    std::string folder_;
    std::string socketPath_;
    OwnedDescriptor lockFile_;
    std::atomic<bool> holdsLock_{false};
    LocalMessageServer* server_ = nullptr;
};
