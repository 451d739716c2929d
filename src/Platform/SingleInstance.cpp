#include "Platform/SingleInstance.h"

#include "Platform/Paths.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[5] = {'T', 'V', 'R', 'K', 1};
constexpr int kHeaderBytes = 5 + 1 + 4;
constexpr char kAcknowledgement = 0x06;
constexpr int kMaxOpenConnections = 8;
constexpr int kConnectionLifetimeMs = 2000;

// A real folder (not a link) owned by this user with no access for anyone else.
bool securePrivateFolder(const std::string& path) {
    if (!Paths::makeDirectories(path, 0700)) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 077) != 0) {
        if (::chmod(path.c_str(), 0700) != 0) return false;
        if (::lstat(path.c_str(), &st) != 0 || (st.st_mode & 077) != 0) return false;
    }
    return true;
}

bool peerIsSameUser(const QLocalSocket* socket) {
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    const int descriptor = static_cast<int>(socket->socketDescriptor());
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace

SingleInstance::SingleInstance(std::string folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), socketPath_(Paths::appending(folder_, "Tavrik.socket")) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

std::string SingleInstance::defaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        return Paths::appending(Paths::standardized(runtime.toStdString()), "Tavrik");
    return "/tmp/Tavrik-" + std::to_string(::geteuid());
}

SingleInstance::Role SingleInstance::claim() {
    if (!securePrivateFolder(folder_)) return Role::standalone;
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(Paths::appending(folder_, "Tavrik.lock")));
    // Only a lock whose owner process is gone counts as stale, never an old one.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const bool heldByOther = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return heldByOther ? Role::secondary : Role::standalone;
    }
    server_ = new QLocalServer(this);
    server_->setMaxPendingConnections(kMaxOpenConnections);
    const QString name = QString::fromStdString(socketPath_);
    // The lock is ours, so a socket file left here belongs to a process that has ended.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        delete server_;
        server_ = nullptr;
        return Role::primary;
    }
    ::chmod(socketPath_.c_str(), 0600);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

bool SingleInstance::forward(const Request& request, int timeoutMs) const {
    const QByteArray message = encode(request);
    // The server drops what it cannot parse; refuse it here rather than wait for no answer.
    Request parsed;
    if (decode(message, &parsed) != Parse::complete) return false;
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(QString::fromStdString(socketPath_));
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)))) break;
        socket.abort();
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
    }
    char reply = 0;
    return socket.read(&reply, 1) == 1 && reply == kAcknowledgement;
}

QByteArray SingleInstance::encode(const Request& request) {
    QByteArray message(kMagic, sizeof kMagic);
    message.append(static_cast<char>(request.kind));
    const quint32 length = static_cast<quint32>(request.path.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(static_cast<char>((length >> shift) & 0xff));
    message.append(request.path.data(), static_cast<qsizetype>(request.path.size()));
    return message;
}

SingleInstance::Parse SingleInstance::decode(const QByteArray& buffer, Request* request) {
    const qsizetype known = qMin<qsizetype>(buffer.size(), sizeof kMagic);
    if (buffer.left(known) != QByteArray(kMagic, known)) return Parse::invalid;
    if (buffer.size() < kHeaderBytes) return Parse::incomplete;
    const char kind = buffer[5];
    if (kind != static_cast<char>(Request::Kind::activate) &&
        kind != static_cast<char>(Request::Kind::scan)) {
        return Parse::invalid;
    }
    quint32 length = 0;
    for (int index = 6; index < kHeaderBytes; ++index)
        length = (length << 8) | static_cast<quint8>(buffer[index]);
    if (length > static_cast<quint32>(kMaxPathBytes)) return Parse::invalid;
    if (kind == static_cast<char>(Request::Kind::activate) && length != 0) return Parse::invalid;
    if (buffer.size() < kHeaderBytes + static_cast<qsizetype>(length)) return Parse::incomplete;
    if (buffer.size() > kHeaderBytes + static_cast<qsizetype>(length)) return Parse::invalid;
    const QByteArray path = buffer.mid(kHeaderBytes);
    if (kind == static_cast<char>(Request::Kind::scan) &&
        (path.isEmpty() || !path.startsWith('/') || path.contains('\0'))) {
        return Parse::invalid;
    }
    request->kind = static_cast<Request::Kind>(kind);
    request->path = path.toStdString();
    return Parse::complete;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (openConnections_ >= kMaxOpenConnections || !peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    ++openConnections_;
    auto buffer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --openConnections_; });
    // A peer that never completes its message is dropped.
    QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, finished] {
        if (*finished) {
            socket->readAll();
            return;
        }
        buffer->append(socket->read(kHeaderBytes + kMaxPathBytes + 1 - buffer->size()));
        Request request;
        switch (decode(*buffer, &request)) {
            case Parse::incomplete:
                return;
            case Parse::invalid:
                socket->abort();
                socket->deleteLater();
                return;
            case Parse::complete:
                break;
        }
        *finished = true;
        socket->write(&kAcknowledgement, 1);
        socket->flush();
        socket->disconnectFromServer();
        if (request.kind == Request::Kind::scan) {
            emit scanRequested(QByteArray::fromStdString(request.path));
        } else {
            emit activationRequested();
        }
    });
}
