#include "Platform/ProcessActivity.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace ProcessActivity {

Token::~Token() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::shared_ptr<Token> begin(const QString& reason) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::make_shared<Token>(-1);
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", bus);
    if (!manager.isValid()) return std::make_shared<Token>(-1);
    manager.setTimeout(2000);
    QDBusReply<QDBusUnixFileDescriptor> reply = manager.call(
        "Inhibit", QStringLiteral("sleep:idle"), QStringLiteral("Tavrik"), reason, QStringLiteral("block"));
    if (!reply.isValid() || !reply.value().isValid()) return std::make_shared<Token>(-1);
    // The reply's descriptor is closed with the reply; keep a duplicate for as long as we hold it.
    return std::make_shared<Token>(::dup(reply.value().fileDescriptor()));
}

}  // namespace ProcessActivity
