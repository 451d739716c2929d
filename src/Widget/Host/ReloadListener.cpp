#include "Widget/Host/ReloadListener.h"

#include "Platform/LocalSocketWidgetCenter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Longer than any request line; a sender that goes on is not the application.
constexpr qsizetype kMaximumLineBytes = 256;
constexpr std::chrono::milliseconds kLineTimeout{5000};
// Connections open at once; a newcomer beyond them takes the place of the oldest.
constexpr std::size_t kMaximumConnections = 16;

LocalMessageServer::Options serverOptions() {
    LocalMessageServer::Options options;
    options.frame = [](const QByteArray& received, qsizetype* length) {
        const ReloadListener::Frame line = ReloadListener::frame(received);
        switch (line.kind) {
            case ReloadListener::Frame::Kind::incomplete:
                return LocalMessageServer::Frame::incomplete;
            case ReloadListener::Frame::Kind::tooLong:
                return LocalMessageServer::Frame::invalid;
            case ReloadListener::Frame::Kind::line:
                break;
        }
        *length = line.length;
        return LocalMessageServer::Frame::complete;
    };
    options.maxConnections = kMaximumConnections;
    options.maxMessageBytes = kMaximumLineBytes;
    options.deadline = kLineTimeout;
    // So that a sender can tell a request taken from one dropped unread.
    options.reply = QByteArray(1, LocalSocketWidgetCenter::kAcknowledgement);
    return options;
}

}  // namespace

ReloadListener::ReloadListener(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), server_(serverOptions()) {
    connect(&server_, &LocalMessageServer::messageReceived, this, [this](const QByteArray& line) {
        if (const auto kind = requestedKind(line)) emit reloadRequested(*kind);
    });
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
    // Holding the lock, a socket left at the path was left by a host that is gone.
    if (!server_.listen(QFile::encodeName(socketPath_).toStdString())) {
        lock_.reset();
        return Start::unavailable;
    }
    return Start::listening;
}
