#include "Platform/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) return;
    // Looked up by name when the signal's arguments are matched to the slot.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                 QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    read();
}

DesktopColorScheme::Preference DesktopColorScheme::fromValue(const QVariant& value) {
    QVariant inner = value;
    // `Read` answers a variant holding the value's own variant.
    for (int depth = 0; depth < 2 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    const QMetaType type = inner.metaType();
    if (type != QMetaType::fromType<uint>() && type != QMetaType::fromType<int>()) return Preference::none;
    switch (inner.toLongLong()) {
        case 1:
            return Preference::dark;
        case 2:
            return Preference::light;
        default:
            return Preference::none;
    }
}

void DesktopColorScheme::read() {
    // ReadOne answers the value itself; portals before version 2 know only Read.
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                           QString::fromLatin1(kInterface), QString::fromLatin1(method));
        call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
        const QDBusMessage reply = bus_.call(call, QDBus::Block, kReadTimeoutMilliseconds);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            set(fromValue(reply.arguments().constFirst()));
            return;
        }
        // Only a portal without the method is asked again; no portal, or one that does not
        // answer, leaves the preference to the palette.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) return;
    }
}

void DesktopColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(kNamespace) || key != QLatin1String(kKey)) return;
    set(fromValue(value.variant()));
}

void DesktopColorScheme::set(Preference preference) {
    if (preference == preference_) return;
    preference_ = preference;
    emit preferenceChanged(preference);
}
