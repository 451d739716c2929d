#pragma once
// One Tavrik per user. The first process takes a lock file in a private per-user folder and
// listens on a local socket beside it; a later launch finds the lock taken and hands its
// request (bring the window forward, or scan a folder given with "--scan") to the running
// process, then exits.
//
// The folder is $XDG_RUNTIME_DIR/Tavrik (or /tmp/Tavrik-<uid>) and must be a real folder owned
// by this user with mode 0700; anything else makes the process run on its own. The server
// (LocalMessageServer) answers only peers of the same user, reads at most one well-formed
// message of bounded size per connection and drops anything else; however many launches come at
// once, or hold connections open without a word, each is taken in turn. A launch that finds the
// running one quitting takes its place as soon as it lets go of the lock (`handOver`), and a
// quitting one lets go before it waits for anything (`release`), so no process on its way out
// keeps a new launch from starting; a crash lets go of both too (CrashHandler), and a holder that
// answers nothing for the whole of a hand-over's wait is taken over. Main thread, except
// `forward`, which blocks and may run on any thread.

#include <QByteArray>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

class LocalMessageServer;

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
        claimed,   // the running one quit meanwhile: this one is now primary and listening
        notTaken,  // no answer in time, or a request the server would refuse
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
    // takes its place (`claimed`) instead of asking a process that no longer answers. When the
    // holder of the lock took nothing in all that time, this one takes its lock and its place too.
    HandOver handOver(const Request& request, int timeoutMs = 10000);
    // Stops taking requests and makes way for the next launch at once: the socket is closed and
    // removed, connections still open are hung up unanswered (their launches ask again), and the
    // lock is released. Whatever the process still does afterwards (jobs that do not end, its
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
    Lock takeLock();
    void listen();
    // Sends `request` until it is acknowledged or `timeoutMs` passed, asking again after each
    // failure; `giveUp`, when given, is asked after each failed attempt and ends them.
    bool sendUntilTaken(const Request& request, int timeoutMs, const std::function<bool()>& giveUp) const;

    std::string folder_;
    std::string socketPath_;
    std::unique_ptr<QLockFile> lock_;
    LocalMessageServer* server_ = nullptr;
};
