#include "Platform/ProcessActivity.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace ProcessActivity {

namespace {

constexpr int kCallTimeoutMilliseconds = 5000;

}  // namespace

Token::~Token() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void Token::hold(int descriptor) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
}

QDBusMessage inhibitMessage(const QString& reason) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    message << QStringLiteral("idle") << QStringLiteral("Tavrik") << reason << QStringLiteral("block");
    return message;
}

std::shared_ptr<Token> begin(const QString& reason) {
    return begin(reason, QDBusConnection::systemBus());
}

std::shared_ptr<Token> begin(const QString& reason, const QDBusConnection& bus) {
    auto token = std::make_shared<Token>();
    if (!bus.isConnected()) return token;
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(inhibitMessage(reason), kCallTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, weak = std::weak_ptr<Token>(token)] {
                         watcher->deleteLater();
                         const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
                         const std::shared_ptr<Token> held = weak.lock();
                         // A token already dropped takes nothing: the reply's descriptor closes
                         // with the reply.
                         if (!held || !reply.isValid() || !reply.value().isValid()) return;
                         held->hold(::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0));
                     });
    return token;
}

}  // namespace ProcessActivity
