#include "Widget/Host/ReloadListener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>

namespace {

// Longer than any request line; a sender that goes on is not the application.
constexpr qsizetype kMaximumLineBytes = 256;
constexpr int kLineTimeoutMs = 5000;

bool fromThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

}  // namespace

ReloadListener::ReloadListener(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {
    connect(&server_, &QLocalServer::newConnection, this, &ReloadListener::accept);
}

ReloadListener::~ReloadListener() {
    // Closing removes the socket file; the lock goes last so no other host takes over a path
    // that is still being cleaned up.
    server_.close();
    lock_.reset();
}

std::optional<QString> ReloadListener::requestedKind(const QByteArray& line) {
    static const QByteArray prefix = QByteArrayLiteral("reload ");
    if (!line.startsWith(prefix) || !line.endsWith('\n')) return std::nullopt;
    const QByteArray kind = line.mid(prefix.size(), line.size() - prefix.size() - 1);
    if (kind.isEmpty()) return std::nullopt;
    for (char c : kind) {
        if (c <= ' ' || c > '~') return std::nullopt;
    }
    return QString::fromLatin1(kind);
}

ReloadListener::Frame ReloadListener::frame(const QByteArray& received) {
    const qsizetype end = received.left(kMaximumLineBytes + 1).indexOf('\n');
    if (end >= 0) return {Frame::Kind::line, end + 1};
    return {received.size() > kMaximumLineBytes ? Frame::Kind::tooLong : Frame::Kind::incomplete, 0};
}

bool ReloadListener::prepareFolder() const {
    const QByteArray folder = QFile::encodeName(QFileInfo(socketPath_).path());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return false;
    // A folder someone else made or can write to (under a shared /tmp) could hand our socket to them.
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

ReloadListener::Start ReloadListener::start() {
    if (socketPath_.isEmpty() || !prepareFolder()) return Start::unavailable;
    auto lock = std::make_unique<QLockFile>(socketPath_ + QStringLiteral(".lock"));
    if (!lock->tryLock(0)) {
        return lock->error() == QLockFile::LockFailedError ? Start::alreadyRunning : Start::unavailable;
    }
    lock_ = std::move(lock);
    // Holding the lock, whatever lies at the path was left by a host that is gone.
    QLocalServer::removeServer(socketPath_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath_)) {
        lock_.reset();
        return Start::unavailable;
    }
    return Start::listening;
}

void ReloadListener::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!fromThisUser(*socket)) {
            socket->abort();
            continue;
        }
        QTimer::singleShot(kLineTimeoutMs, socket, [socket] { socket->abort(); });
        auto handle = [this, socket] {
            const Frame received = frame(socket->peek(kMaximumLineBytes + 1));
            if (received.kind == Frame::Kind::incomplete) return;
            if (received.kind == Frame::Kind::tooLong) {
                socket->abort();
                return;
            }
            const QByteArray line = socket->read(received.length);
            socket->disconnectFromServer();
            if (const auto kind = requestedKind(line)) emit reloadRequested(*kind);
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        if (socket->bytesAvailable() > 0) handle();
    }
}
