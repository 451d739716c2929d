#pragma once
// The colour scheme the user chose for the desktop (Settings → Appearance), as the XDG desktop
// portal gives it: `org.freedesktop.portal.Settings` on the session bus, namespace
// "org.freedesktop.appearance", key "color-scheme" (1 dark, 2 light, 0 no preference). The
// preference is read once when the object is made, a call bounded by a short timeout, and
// followed through the portal's `SettingChanged` signal, taken only from the owner of the
// portal's bus name. Without a bus or a portal, or for a value it does not know, the preference
// is `none`.
// Main thread only.

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;
class QVariant;

class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Preference { none, dark, light };

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kNamespace = "org.freedesktop.appearance";
    static constexpr const char* kKey = "color-scheme";
    static constexpr int kReadTimeoutMilliseconds = 500;

    explicit DesktopColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    Preference preference() const { return preference_; }

    // The preference a value of the key stands for; a variant still wrapped in another (as
    // `Read` answers) is unwrapped first.
    static Preference fromValue(const QVariant& value);

signals:
    void preferenceChanged(DesktopColorScheme::Preference preference);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read();
    void set(Preference preference);

    QDBusConnection bus_;
    Preference preference_ = Preference::none;
};
