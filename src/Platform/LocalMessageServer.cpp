/*
 * Accepts connections on a Unix socket, gathers the bytes of each until the framing function gives
 * a verdict, and passes a whole message on as a queued signal. The listening notifier starts a
 * turn that reads open connections and then accepts newcomers; a second notifier watches the epoll
 * descriptor that stands for all open connections. Every path that finishes with a connection ends
 * in `release`. Connections are appended as they are accepted and all get the same time allowance,
 * so the front of the queue is both the oldest and the next to expire, which displacement and the
 * sweep timer rely on.
 */
#include "Platform/LocalMessageServer.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long accepting rests when the process has no descriptor to spare.
constexpr std::chrono::milliseconds kPauseWhenOutOfDescriptors{100};
// The receive buffer grows by at most this much per call, so a high message limit costs no memory
// until the bytes arrive.
constexpr std::size_t kReadChunk = 64 * 1024;

// The kernel supplies these credentials, not the peer. If they cannot be read, the peer is
// refused.
bool peerIsSameUser(int descriptor) {
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace

LocalMessageServer::LocalMessageServer(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    // With a limit of 0 the first newcomer would make `displaceOldest` reach into an empty queue.
    options_.maxConnections = std::max<std::size_t>(options_.maxConnections, 1);
    sweepTimer_ = new QTimer(this);
    sweepTimer_->setSingleShot(true);
    sweepTimer_->setTimerType(Qt::PreciseTimer);
    connect(sweepTimer_, &QTimer::timeout, this, &LocalMessageServer::sweep);
    resumeAccepting_ = new QTimer(this);
    resumeAccepting_->setSingleShot(true);
    resumeAccepting_->setInterval(kPauseWhenOutOfDescriptors);
    connect(resumeAccepting_, &QTimer::timeout, this, [this] {
        // `close` clears the notifier, so it may be gone.
        if (listening_) listening_->setEnabled(true);
    });
}

LocalMessageServer::~LocalMessageServer() {
    // Order matters: releasing connections still uses the poller, and the notifier must go before
    // the descriptor it watches is closed.
    shutDown();
    delete polling_;
    if (poller_ >= 0) ::close(poller_);
}

bool LocalMessageServer::listen(const std::string& path) {
    // Any earlier socket is given up first, so a failure further down leaves the server not
    // listening. Open connections stay.
    close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The equal case is refused too, because the terminating zero copied below needs the last
    // byte.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // The poller is made once and kept through later calls, since connections accepted earlier may
    // still be in it.
    if (poller_ < 0) {
        poller_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (poller_ < 0) return false;
        polling_ = new QSocketNotifier(poller_, QSocketNotifier::Read, this);
        connect(polling_, &QSocketNotifier::activated, this, &LocalMessageServer::readReady);
    }
    struct stat existing {};
    // lstat does not follow links, so a symbolic link is refused even if it leads to a socket. An
    // old socket file must go because bind fails on an existing path.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0) return false;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    struct stat made {};
    // The mode is narrowed between bind and listen: until listen is called no peer can connect, so
    // none gets in under the wider mode.
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(descriptor, SOMAXCONN) != 0 ||
        ::lstat(path.c_str(), &made) != 0) {
        ::close(descriptor);
        return false;
    }
    listener_ = descriptor;
    path_ = path;
    socketInode_ = made.st_ino;
    listening_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &LocalMessageServer::serve);
    return true;
}

void LocalMessageServer::close() {
    if (listener_ < 0) return;
    resumeAccepting_->stop();
    // The notifier is deleted before its descriptor is closed, so Qt never watches a closed or
    // reused number.
    delete listening_;
    listening_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    struct stat current {};
    if (::lstat(path_.c_str(), &current) == 0 && S_ISSOCK(current.st_mode) && current.st_ino == socketInode_)
        ::unlink(path_.c_str());
}

void LocalMessageServer::shutDown() {
    close();
    while (!connections_.empty()) release(0);
}

void LocalMessageServer::serve() {
    // Bytes already sent on the open connections go before newcomers take their places.
    readReady();
    acceptBatch();
}

void LocalMessageServer::readReady() {
    if (poller_ < 0 || connections_.empty()) return;
    epoll_event events[32];
    // The zero timeout never blocks. Up to 32 events are taken per call; epoll is level-triggered
    // here, so the rest are reported again. On an error the count is -1 and the loop does not run.
    const int count = ::epoll_wait(poller_, events, static_cast<int>(std::size(events)), 0);
    for (int event = 0; event < count; ++event) {
        // Events carry an id rather than a position, because each release shifts the positions
        // behind it.
        const std::uint64_t id = events[event].data.u64;
        const auto found = std::find_if(connections_.begin(), connections_.end(),
                                        [id](const Connection& connection) { return connection.id == id; });
        if (found == connections_.end()) continue;  // let go earlier in this turn
        if (read(*found, false)) release(static_cast<std::size_t>(found - connections_.begin()));
    }
}

void LocalMessageServer::acceptBatch() {
    // Refused and failed attempts count toward the batch as well. Newcomers left in the backlog
    // keep the socket readable, so the notifier fires again.
    for (int accepted = 0; listener_ >= 0 && accepted < kAcceptsPerTurn; ++accepted) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // The waiting peer keeps the socket readable, so without the pause the notifier would
            // fire over and over to no effect.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The peers wait in the backlog meanwhile.
                listening_->setEnabled(false);
                resumeAccepting_->start();
            }
            break;
        }
        if (!peerIsSameUser(descriptor)) {
            ::close(descriptor);
            continue;
        }
        if (connections_.size() >= options_.maxConnections) displaceOldest();
        Connection connection;
        connection.descriptor = descriptor;
        connection.id = nextID_++;
        connection.deadline = Clock::now() + options_.deadline;
        epoll_event interest{};
        interest.events = EPOLLIN | EPOLLRDHUP;
        interest.data.u64 = connection.id;
        if (::epoll_ctl(poller_, EPOLL_CTL_ADD, descriptor, &interest) != 0) {
            ::close(descriptor);
            continue;
        }
        connections_.push_back(std::move(connection));
        // A peer writes its message as it connects: it is usually here already.
        if (read(connections_.back(), false)) release(connections_.size() - 1);
    }
    scheduleSweep();
}

bool LocalMessageServer::read(Connection& connection, bool last) {
    bool ended = false;
    while (true) {
        // One byte beyond the limit is allowed in, to tell a full buffer from an overlong one:
        // with a limit of 4096, an unfinished message of 4096 bytes may wait for more, while one
        // of 4097 is dropped.
        const std::size_t room = options_.maxMessageBytes + 1 - static_cast<std::size_t>(connection.received.size());
        if (room == 0) break;
        const qsizetype before = connection.received.size();
        connection.received.resize(before + static_cast<qsizetype>(std::min(room, kReadChunk)));
        const ssize_t count = ::recv(connection.descriptor, connection.received.data() + before,
                                     static_cast<std::size_t>(connection.received.size() - before), 0);
        // Trims the buffer to what really arrived; a failed call returns -1 and adds nothing.
        connection.received.resize(before + std::max<ssize_t>(count, 0));
        if (count > 0) continue;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;  // the peer hung up, or the connection failed
        break;
    }
    qsizetype length = 0;
    // The framing is asked even after the peer hung up, so a message sent just before closing
    // still counts. Without a framing function every connection is dropped.
    const Frame frame = options_.frame ? options_.frame(connection.received, &length) : Frame::invalid;
    if (frame == Frame::incomplete && !ended && !last &&
        static_cast<std::size_t>(connection.received.size()) <= options_.maxMessageBytes) {
        return false;
    }
    if (frame != Frame::complete) return true;
    const QByteArray message = connection.received.left(length);
    // The flags keep a vanished peer from raising SIGPIPE and a slow one from blocking the loop.
    // The message is handed over whether or not the reply got through.
    if (!options_.reply.isEmpty())
        ::send(connection.descriptor, options_.reply.constData(), static_cast<std::size_t>(options_.reply.size()),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    // Queued, so receivers run after the callers have finished with `connections_`; a receiver may
    // then call `shutDown` without pulling a connection from under them.
    QMetaObject::invokeMethod(this, [this, message] { emit messageReceived(message); }, Qt::QueuedConnection);
    return true;
}

void LocalMessageServer::release(std::size_t index) {
    // Out of the poller's set first: a child process forked meanwhile may hold the descriptor a
    // moment longer, and its events would come on.
    ::epoll_ctl(poller_, EPOLL_CTL_DEL, connections_[index].descriptor, nullptr);
    ::close(connections_[index].descriptor);
    // Invalidates references into the queue, so callers must not touch the connection afterwards.
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(index));
    if (connections_.empty()) sweepTimer_->stop();
}

void LocalMessageServer::displaceOldest() {
    // The result is ignored, as the connection goes either way. The queue must not be empty.
    read(connections_.front(), true);
    release(0);
}

void LocalMessageServer::sweep() {
    const Clock::time_point now = Clock::now();
    while (!connections_.empty() && connections_.front().deadline <= now) {
        // Its last bytes may have come since the poller was asked.
        read(connections_.front(), true);
        release(0);
    }
    scheduleSweep();
}

void LocalMessageServer::scheduleSweep() {
    // The oldest connection has the nearest deadline; an earlier firing only sweeps again.
    if (connections_.empty() || sweepTimer_->isActive()) return;
    // Rounded up, so 0.4 ms left waits 1 ms instead of firing early. With the default 2000 ms, if
    // a connection made at 0 is served and one made at 500 remains, the timer still fires at 2000,
    // finds nothing due and waits 500 more.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(connections_.front().deadline - Clock::now());
    sweepTimer_->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}
