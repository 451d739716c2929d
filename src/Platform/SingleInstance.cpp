#include "Platform/SingleInstance.h"

#include "Platform/CrashHandler.h"
#include "Platform/LocalMessageServer.h"
#include "Platform/Paths.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr char kMagic[5] = {'T', 'V', 'R', 'K', 1};
constexpr int kHeaderBytes = 5 + 1 + 4;
constexpr char kAcknowledgement = 0x06;
constexpr std::size_t kMaxOpenConnections = 16;
constexpr std::chrono::milliseconds kConnectionLifetime{2000};
// The first pause before a launch asks again, and the longest.
constexpr int kFirstRetryPauseMs = 10;
constexpr int kLongestRetryPauseMs = 200;
// The longest a launch waits on its connection before it looks whether it was told to stop.
constexpr qint64 kWaitSliceMs = 100;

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

// One attempt: connects, sends the whole message and waits for the acknowledgement, all before
// `deadline` and while `stop` (when given) is not set. False for anything else (no listener yet,
// a full backlog, a reset, a hang-up, no answer).
bool sendOnce(const std::string& socketPath, const QByteArray& message, const QDeadlineTimer& deadline,
              const std::atomic<bool>* stop) {
    // Waits in slices, so that a set `stop` ends the attempt within a moment.
    const auto slice = [&deadline] {
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        return static_cast<int>(left < 0 ? kWaitSliceMs : std::clamp<qint64>(left, 1, kWaitSliceMs));
    };
    const auto over = [&] { return deadline.hasExpired() || (stop && stop->load()); };
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    while (!socket.waitForConnected(slice())) {
        if (socket.state() == QLocalSocket::UnconnectedState || over()) return false;
    }
    if (socket.write(message) != message.size()) return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(slice()) && (socket.state() != QLocalSocket::ConnectedState || over()))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (socket.waitForReadyRead(slice()) || socket.bytesAvailable() > 0) continue;
        if (socket.state() != QLocalSocket::ConnectedState || over()) return false;
    }
    char reply = 0;
    return socket.read(&reply, 1) == 1 && reply == kAcknowledgement;
}

}  // namespace

SingleInstance::SingleInstance(std::string folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), socketPath_(Paths::appending(folder_, "Tavrik.socket")) {}

SingleInstance::~SingleInstance() {
    release();
}

std::string SingleInstance::defaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        return Paths::appending(Paths::standardized(runtime.toStdString()), "Tavrik");
    return "/tmp/Tavrik-" + std::to_string(::geteuid());
}

SingleInstance::Role SingleInstance::claim() {
    if (!securePrivateFolder(folder_)) return Role::standalone;
    switch (takeLock()) {
        case Lock::taken:
            listen();
            return Role::primary;
        case Lock::heldByOther:
            return Role::secondary;
        case Lock::failed:
            break;
    }
    return Role::standalone;
}

std::string SingleInstance::lockPath() const {
    return Paths::appending(folder_, "Tavrik.lock");
}

SingleInstance::Lock SingleInstance::takeLock() {
    if (holdsLock_) return Lock::taken;
    if (!lockFile_.isOpen()) {
        // Kept open for the process's life: the lock is the descriptor's, and goes with it.
        OwnedDescriptor file(::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
        struct stat st {};
        if (!file.isOpen() || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return Lock::failed;
        lockFile_ = std::move(file);
    }
    while (::flock(lockFile_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Lock::heldByOther : Lock::failed;
    }
    holdsLock_ = true;
    return Lock::taken;
}

bool SingleInstance::listen() {
    if (server_) return true;
    if (!holdsLock_) return false;
    LocalMessageServer::Options options;
    options.frame = [](const QByteArray& received, qsizetype* length) {
        Request request;
        switch (decode(received, &request)) {
            case Parse::incomplete:
                return LocalMessageServer::Frame::incomplete;
            case Parse::invalid:
                return LocalMessageServer::Frame::invalid;
            case Parse::complete:
                break;
        }
        *length = received.size();
        return LocalMessageServer::Frame::complete;
    };
    options.maxConnections = kMaxOpenConnections;
    options.maxMessageBytes = kHeaderBytes + 1 + kMaxPathBytes;
    options.deadline = kConnectionLifetime;
    options.reply = QByteArray(1, kAcknowledgement);
    server_ = new LocalMessageServer(std::move(options), this);
    // The lock is ours, so a socket file left here is no other's: the process that made it let go
    // of the lock, whether it ended or not.
    if (!server_->listen(socketPath_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    // A crash lets go of both before the process ends, which it may never do.
    CrashHandler::letGoAtCrash(CrashHandler::Held::instanceListener, server_->descriptor());
    CrashHandler::letGoAtCrash(CrashHandler::Held::instanceLock, lockFile_.get());
    connect(server_, &LocalMessageServer::messageReceived, this, [this](const QByteArray& message) {
        Request request;
        if (decode(message, &request) != Parse::complete) return;
        switch (request.kind) {
            case Request::Kind::activate:
                emit activationRequested();
                break;
            case Request::Kind::scan:
                emit scanRequested(QByteArray::fromStdString(request.path));
                break;
            case Request::Kind::refuse:
                emit refusalRequested(request.reason, QByteArray::fromStdString(request.path));
                break;
        }
    });
    return true;
}

void SingleInstance::release() {
    if (holdsLock_) {
        CrashHandler::letGoAtCrash(CrashHandler::Held::instanceListener, -1);
        CrashHandler::letGoAtCrash(CrashHandler::Held::instanceLock, -1);
    }
    // The socket first, while the lock still keeps any other from listening at its path.
    if (server_) {
        server_->shutDown();
        delete server_;
        server_ = nullptr;
    }
    if (holdsLock_.exchange(false)) ::flock(lockFile_.get(), LOCK_UN);
    lockFile_.reset();
}

SingleInstance::HandOver SingleInstance::askUntilTakenOrFree(const Request& request, const QDeadlineTimer& deadline,
                                                             const std::atomic<bool>* stop) {
    bool claimed = false;
    const bool taken = sendUntilTaken(request, deadline, stop, [this, &claimed] {
        // The running one may be on its way out: once it let go of the lock, this launch is the one.
        return claimed = takeLock() == Lock::taken;
    });
    if (taken) return HandOver::taken;
    return claimed ? HandOver::claimed : HandOver::notTaken;
}

SingleInstance::HandOver SingleInstance::handOver(const Request& request, int timeoutMs) {
    const HandOver outcome = askUntilTakenOrFree(request, QDeadlineTimer(timeoutMs), nullptr);
    if (outcome == HandOver::claimed) listen();
    return outcome;
}

SingleInstance::HandOver SingleInstance::waitToHandOver(const Request& request, const std::atomic<bool>& stop) {
    return askUntilTakenOrFree(request, QDeadlineTimer(QDeadlineTimer::Forever), &stop);
}

bool SingleInstance::forward(const Request& request, int timeoutMs) const {
    return sendUntilTaken(request, QDeadlineTimer(timeoutMs), nullptr, {});
}

bool SingleInstance::sendUntilTaken(const Request& request, const QDeadlineTimer& deadline,
                                    const std::atomic<bool>* stop, const std::function<bool()>& giveUp) const {
    const QByteArray message = encode(request);
    // The server drops what it cannot parse; refuse it here rather than wait for no answer.
    Request parsed;
    if (decode(message, &parsed) != Parse::complete) return false;
    const auto over = [&] { return deadline.hasExpired() || (stop && stop->load()); };
    int pause = kFirstRetryPauseMs;
    while (!sendOnce(socketPath_, message, deadline, stop)) {
        if ((giveUp && giveUp()) || over()) return false;
        // The other process may still be starting, or busy with many launches at once, or have
        // let this connection go for a newer one: ask again a little later, at a moment of this
        // launch's own so that launches that failed together do not come back together.
        const qint64 wait = pause / 2 + static_cast<int>(QRandomGenerator::global()->bounded(pause / 2 + 1));
        const qint64 left = deadline.remainingTime();  // -1: no deadline
        QThread::msleep(static_cast<unsigned long>(left < 0 ? wait : std::min(wait, left)));
        pause = std::min(pause * 2, kLongestRetryPauseMs);
    }
    return true;
}

QByteArray SingleInstance::encode(const Request& request) {
    QByteArray payload;
    if (request.kind == Request::Kind::refuse) payload.append(request.reason);
    payload.append(request.path.data(), static_cast<qsizetype>(request.path.size()));
    QByteArray message(kMagic, sizeof kMagic);
    message.append(static_cast<char>(request.kind));
    const quint32 length = static_cast<quint32>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        message.append(static_cast<char>((length >> shift) & 0xff));
    message.append(payload);
    return message;
}

SingleInstance::Parse SingleInstance::decode(const QByteArray& buffer, Request* request) {
    const qsizetype known = qMin<qsizetype>(buffer.size(), sizeof kMagic);
    if (buffer.left(known) != QByteArray(kMagic, known)) return Parse::invalid;
    if (buffer.size() < kHeaderBytes) return Parse::incomplete;
    const char kind = buffer[5];
    if (kind != static_cast<char>(Request::Kind::activate) && kind != static_cast<char>(Request::Kind::scan) &&
        kind != static_cast<char>(Request::Kind::refuse)) {
        return Parse::invalid;
    }
    quint32 length = 0;
    for (int index = 6; index < kHeaderBytes; ++index)
        length = (length << 8) | static_cast<quint8>(buffer[index]);
    if (length > static_cast<quint32>(kMaxPathBytes) + 1) return Parse::invalid;
    if (kind == static_cast<char>(Request::Kind::activate) && length != 0) return Parse::invalid;
    if (buffer.size() < kHeaderBytes + static_cast<qsizetype>(length)) return Parse::incomplete;
    if (buffer.size() > kHeaderBytes + static_cast<qsizetype>(length)) return Parse::invalid;
    QByteArray path = buffer.mid(kHeaderBytes);
    char reason = 0;
    if (kind == static_cast<char>(Request::Kind::refuse)) {
        if (path.size() < 2 || path[0] < 'a' || path[0] > 'z') return Parse::invalid;
        reason = path[0];
        path.remove(0, 1);
    }
    if (path.size() > kMaxPathBytes || path.contains('\0')) return Parse::invalid;
    if (kind == static_cast<char>(Request::Kind::scan) && !path.startsWith('/')) return Parse::invalid;
    request->kind = static_cast<Request::Kind>(kind);
    request->path = path.toStdString();
    request->reason = reason;
    return Parse::complete;
}
