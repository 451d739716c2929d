#pragma once
// A listener on a local (Unix domain) socket that takes one short message per connection: how
// processes of one user hand each other requests (a second launch its folder, the application a
// reload of the widget). It answers only peers of the same user, reads at most
// `maxMessageBytes` from each, and hands every whole message over once, after writing the
// reply and hanging up; whatever else arrives is dropped.
//
// No peer can keep it from serving the others. At most `maxConnections` are open at once: a
// newcomer at the limit takes the place of the oldest, which has had the longest to send its
// message; what the oldest sent meanwhile is read first, so a message already there is served,
// never lost. A peer that has not sent a whole message by its deadline is cut. Each turn of the
// event loop accepts a bounded batch of newcomers and reads the connections that have something
// to say, so however many peers come at once the loop goes on turning (the window repaints, a
// termination signal is heard), and a flood costs time in proportion to its connections, never
// more: an open connection holds its descriptor and its bytes, nothing else. One poller
// watches them all and one timer cuts them at their deadlines (it runs only while a connection
// is open), and a connection let go is closed and freed at once. Running out of descriptors only
// pauses accepting for a moment; the socket keeps listening, however many peers come at once.
// (QLocalServer closes itself and removes its socket file the first time an accept fails.)
//
// Its own thread only (the one it was made on, with an event loop). Messages are handed over
// from the event loop, never from inside `listen` or a read.

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;

class LocalMessageServer : public QObject {
    Q_OBJECT
public:
    enum class Frame { incomplete, invalid, complete };
    // What the bytes a connection sent so far make. For `complete`, `*length` is the length of
    // the message at their start. The framing sees everything that came, so it also judges bytes
    // after a message.
    using Framing = std::function<Frame(const QByteArray& received, qsizetype* length)>;

    struct Options {
        Framing frame;
        std::size_t maxConnections = 16;
        // A connection that sent more without making a whole message is dropped.
        std::size_t maxMessageBytes = 4096;
        // From its connection, for a peer to send a whole message.
        std::chrono::milliseconds deadline{2000};
        // Written to the peer once its message is whole (nothing when empty).
        QByteArray reply;
    };

    // Newcomers accepted in one turn of the event loop, at most.
    static constexpr int kAcceptsPerTurn = 64;

    explicit LocalMessageServer(Options options, QObject* parent = nullptr);
    ~LocalMessageServer() override;
    LocalMessageServer(const LocalMessageServer&) = delete;
    LocalMessageServer& operator=(const LocalMessageServer&) = delete;

    // Listens at `path` (mode 0600), taking the place of a socket file left there: the caller
    // makes sure no one else listens there (a lock of its own beside it). False when anything
    // other than a socket lies there, the path is too long for a socket's address, or the socket
    // cannot be made.
    bool listen(const std::string& path);
    // Stops listening and removes the socket file it made (unless another took its place); the
    // connections already open are still served.
    void close();
    // Stops listening as `close` does and hangs up on every open connection unanswered.
    void shutDown();
    bool isListening() const { return listener_ >= 0; }
    // The listening socket's descriptor (-1 while not listening), for a crash to close.
    int descriptor() const { return listener_; }
    std::size_t openConnections() const { return connections_.size(); }

signals:
    void messageReceived(const QByteArray& message);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int descriptor = -1;
        std::uint64_t id = 0;  // what the poller reports it by
        Clock::time_point deadline;
        QByteArray received;
    };

    // A turn: what the open connections sent, then a batch of newcomers.
    void serve();
    void readReady();
    void acceptBatch();
    // Reads what `connection` sent so far; true once it is done with (served or to be dropped).
    // `last`: it is let go whatever it sent, so anything short of a whole message is dropped.
    bool read(Connection& connection, bool last);
    // Closes and forgets the connection at `index` (served or not).
    void release(std::size_t index);
    // Lets the oldest connection go, after reading what it sent.
    void displaceOldest();
    // Lets go of every connection past its deadline, then waits for the next deadline.
    void sweep();
    void scheduleSweep();

    Options options_;
    int listener_ = -1;
    QSocketNotifier* listening_ = nullptr;
    QTimer* resumeAccepting_ = nullptr;
    int poller_ = -1;  // epoll over the open connections
    QSocketNotifier* polling_ = nullptr;
    QTimer* sweepTimer_ = nullptr;
    std::string path_;
    ino_t socketInode_ = 0;  // of the socket file it made, so it removes only its own
    std::deque<Connection> connections_;  // oldest first
    std::uint64_t nextID_ = 1;
};
