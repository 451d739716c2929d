#include "Platform/PortalFileChooser.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QList>
#include <QMetaObject>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace {

// One rule of a filter, (us): 0 a glob pattern, 1 a MIME type.
struct PortalFilterRule {
    uint kind = 0;
    QString pattern;
};
// A named filter, (sa(us)).
struct PortalFilter {
    QString name;
    QList<PortalFilterRule> rules;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterRule& rule) {
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterRule& rule) {
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter) {
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(PortalFilterRule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// A folder as the portal takes paths: the bytes with a closing NUL.
QByteArray pathBytes(const std::string& path) {
    QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    bytes.append('\0');
    return bytes;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The strings of a value of type "as", as the bus hands it over.
QStringList stringsOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QStringList strings;
        qvariant_cast<QDBusArgument>(value) >> strings;
        return strings;
    }
    return value.toStringList();
}

}  // namespace

PortalFileChooser::PortalFileChooser(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    qDBusRegisterMetaType<PortalFilterRule>();
    qDBusRegisterMetaType<QList<PortalFilterRule>>();
    qDBusRegisterMetaType<PortalFilter>();
    qDBusRegisterMetaType<QList<PortalFilter>>();
    if (!bus_.isConnected()) return;
    portalWatcher_ = new QDBusServiceWatcher(QString::fromLatin1(kService), bus_,
                                             QDBusServiceWatcher::WatchForUnregistration, this);
    // A portal gone from the bus never answers the request it holds.
    connect(portalWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (isAsking()) finish({Outcome::cancelled, {}});
    });
}

PortalFileChooser::~PortalFileChooser() {
    stopListening();
}

QString PortalFileChooser::requestPath(const QString& uniqueName, const QString& token) {
    QString sender = uniqueName;
    if (sender.startsWith(QLatin1Char(':'))) sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

std::optional<std::string> PortalFileChooser::pathOfFileUri(const QString& uri) {
    // A URI is ASCII; anything else is taken as the UTF-8 it would be escaped from.
    const QByteArray bytes = uri.toUtf8();
    static constexpr char kScheme[] = "file://";
    if (!bytes.startsWith(kScheme)) return std::nullopt;
    const QByteArray rest = bytes.mid(static_cast<qsizetype>(sizeof kScheme - 1));
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.left(slash);
    if (!host.isEmpty() && host != "localhost") return std::nullopt;
    std::string path;
    for (qsizetype i = slash; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#') return std::nullopt;
        if (c != '%') {
            path.push_back(c);
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path.push_back(static_cast<char>((high << 4) | low));
        i += 2;
    }
    return path;
}

void PortalFileChooser::ask(const Request& request, Done done) {
    cancel();
    request_ = request;
    done_ = std::move(done);
    const unsigned number = ++current_;
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(
            this, [this, number] {
                if (number == current_) finish({Outcome::unavailable, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kInterface) << QStringLiteral("version");
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get, kCallTimeoutMilliseconds), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, number](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (number == current_) versionRead(answered);
    });
}

void PortalFileChooser::versionRead(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    const unsigned needed = request_.kind == Request::Kind::openFolder ? kFolderVersion : 1;
    bool known = false;
    const uint version = reply.isError() ? 0 : reply.value().variant().toUInt(&known);
    // No portal, no file chooser behind it, or one that would let a file be picked for a folder.
    if (!known || version < needed) {
        finish({Outcome::unavailable, {}});
        return;
    }

    const QString token = QStringLiteral("tavrik%1").arg(++tokens_);
    // Listened to before the call goes out, so that no answer comes before it is heard.
    listenAt(requestPath(bus_.baseService(), token));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), request_.modal);
    if (!request_.acceptLabel.isEmpty()) options.insert(QStringLiteral("accept_label"), request_.acceptLabel);
    if (!request_.currentFolder.empty())
        options.insert(QStringLiteral("current_folder"), pathBytes(request_.currentFolder));
    QString method;
    if (request_.kind == Request::Kind::openFolder) {
        method = QStringLiteral("OpenFile");
        options.insert(QStringLiteral("directory"), true);
        options.insert(QStringLiteral("multiple"), false);
    } else {
        method = QStringLiteral("SaveFile");
        if (!request_.currentName.isEmpty()) options.insert(QStringLiteral("current_name"), request_.currentName);
        if (!request_.filterPattern.isEmpty()) {
            const PortalFilter filter{request_.filterName, {PortalFilterRule{0, request_.filterPattern}}};
            options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
            options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
        }
    }
    QDBusMessage open = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), method);
    open << request_.parentWindow << request_.title << options;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(open, kCallTimeoutMilliseconds), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, number = current_](QDBusPendingCallWatcher* answered) {
                answered->deleteLater();
                if (number == current_) callAnswered(answered);
            });
}

void PortalFileChooser::callAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        // A panel the portal may still put up after all is closed again.
        closeRequest();
        finish({Outcome::unavailable, {}});
        return;
    }
    // A portal before version 0.9 names the request its own way.
    const QString handle = reply.value().path();
    if (handle != listening_) listenAt(handle);
}

void PortalFileChooser::listenAt(const QString& path) {
    stopListening();
    listening_ = path;
    bus_.connect(QString::fromLatin1(kService), listening_, QString::fromLatin1(kRequestInterface),
                 QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
}

void PortalFileChooser::stopListening() {
    if (listening_.isEmpty()) return;
    bus_.disconnect(QString::fromLatin1(kService), listening_, QString::fromLatin1(kRequestInterface),
                    QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    listening_.clear();
}

void PortalFileChooser::response(uint code, const QVariantMap& results) {
    if (!isAsking()) return;
    Answer answer{Outcome::cancelled, {}};
    if (code == 0) {
        const QStringList uris = stringsOf(results.value(QStringLiteral("uris")));
        // A URI that names no local path chose nothing this application can use.
        if (!uris.isEmpty()) {
            if (std::optional<std::string> path = pathOfFileUri(uris.constFirst())) {
                answer.outcome = Outcome::chosen;
                answer.path = std::move(*path);
            }
        }
    }
    finish(answer);
}

void PortalFileChooser::cancel() {
    if (!isAsking()) return;
    closeRequest();
    finish({Outcome::cancelled, {}});
}

void PortalFileChooser::closeRequest() {
    if (listening_.isEmpty()) return;
    const QDBusMessage close = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), listening_, QString::fromLatin1(kRequestInterface), QStringLiteral("Close"));
    bus_.asyncCall(close, kCallTimeoutMilliseconds);
}

void PortalFileChooser::finish(const Answer& answer) {
    stopListening();
    ++current_;
    const Done done = std::exchange(done_, nullptr);
    if (done) done(answer);
}
