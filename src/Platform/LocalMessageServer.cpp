#include "Platform/LocalMessageServer.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long accepting rests when the process has no descriptor to spare.
constexpr std::chrono::milliseconds kPauseWhenOutOfDescriptors{100};
constexpr std::size_t kReadChunk = 64 * 1024;

bool peerIsSameUser(int descriptor) {
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace

// One accepted peer: its descriptor (closed with it), what it sent so far, and its deadline.
class LocalMessageServer::Connection final : public QObject {
public:
    Connection(int descriptor, QObject* server)
        : QObject(server), descriptor(descriptor), notifier(descriptor, QSocketNotifier::Read, this) {}
    ~Connection() override { closeDescriptor(); }

    void closeDescriptor() {
        notifier.setEnabled(false);
        if (descriptor >= 0) ::close(descriptor);
        descriptor = -1;
    }

    int descriptor;
    QSocketNotifier notifier;
    QByteArray received;
};

LocalMessageServer::LocalMessageServer(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

LocalMessageServer::~LocalMessageServer() {
    close();
}

bool LocalMessageServer::listen(const std::string& path) {
    close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || ::unlink(path.c_str()) != 0) return false;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    struct stat made {};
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
    connect(listening_, &QSocketNotifier::activated, this, &LocalMessageServer::acceptPending);
    return true;
}

void LocalMessageServer::close() {
    if (listener_ < 0) return;
    delete listening_;
    listening_ = nullptr;
    ::close(listener_);
    listener_ = -1;
    struct stat current {};
    if (::lstat(path_.c_str(), &current) == 0 && S_ISSOCK(current.st_mode) && current.st_ino == socketInode_)
        ::unlink(path_.c_str());
}

void LocalMessageServer::acceptPending() {
    while (listener_ >= 0) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The peers wait in the backlog meanwhile.
                listening_->setEnabled(false);
                QTimer::singleShot(kPauseWhenOutOfDescriptors, listening_,
                                   [notifier = listening_] { notifier->setEnabled(true); });
            }
            return;
        }
        if (!peerIsSameUser(descriptor)) {
            ::close(descriptor);
            continue;
        }
        if (connections_.size() >= options_.maxConnections) drop(connections_.front());
        auto* connection = new Connection(descriptor, this);
        connections_.push_back(connection);
        connect(&connection->notifier, &QSocketNotifier::activated, this, [this, connection] { read(connection); });
        QTimer::singleShot(options_.deadline, connection, [this, connection] { drop(connection); });
        // A peer writes its message as it connects: it is usually here already.
        read(connection);
    }
}

void LocalMessageServer::read(Connection* connection) {
    bool ended = false;
    while (true) {
        const std::size_t room = options_.maxMessageBytes + 1 - static_cast<std::size_t>(connection->received.size());
        if (room == 0) break;
        const qsizetype before = connection->received.size();
        connection->received.resize(before + static_cast<qsizetype>(std::min(room, kReadChunk)));
        const ssize_t count = ::recv(connection->descriptor, connection->received.data() + before,
                                     static_cast<std::size_t>(connection->received.size() - before), 0);
        connection->received.resize(before + std::max<ssize_t>(count, 0));
        if (count > 0) continue;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        ended = true;  // the peer hung up, or the connection failed
        break;
    }
    qsizetype length = 0;
    const Frame frame = options_.frame ? options_.frame(connection->received, &length) : Frame::invalid;
    if (frame == Frame::incomplete && !ended &&
        static_cast<std::size_t>(connection->received.size()) <= options_.maxMessageBytes) {
        return;
    }
    if (frame != Frame::complete) {
        drop(connection);
        return;
    }
    const QByteArray message = connection->received.left(length);
    if (!options_.reply.isEmpty())
        ::send(connection->descriptor, options_.reply.constData(), static_cast<std::size_t>(options_.reply.size()),
               MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(connection);
    QMetaObject::invokeMethod(this, [this, message] { emit messageReceived(message); }, Qt::QueuedConnection);
}

void LocalMessageServer::drop(Connection* connection) {
    const auto found = std::find(connections_.begin(), connections_.end(), connection);
    if (found == connections_.end()) return;
    connections_.erase(found);
    // At once, so that a flood never holds more descriptors than the limit; the object goes
    // later, as this may run from its own notifier.
    connection->closeDescriptor();
    connection->deleteLater();
}
