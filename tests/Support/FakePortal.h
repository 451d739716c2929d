#pragma once
// A desktop portal of the test's own for the colour scheme, on a private session bus, as the
// desktop's portal is: a dbus-daemon started by the test, and the portal in a process of its own
// on it (the test's binary run again as DISABLED_FakePortalProcess.Serves, which a test binary
// using PrivateBus defines by calling `FakePortal::serve()`). The portal takes "KEY VALUE" lines
// on its standard input and announces each as a changed setting of the appearance namespace;
// "flood COUNT LAST" announces COUNT colour-scheme changes at once, alternating between dark and
// light and ending on LAST.
// Main thread only. Compile FakePortal.cpp into the test (it declares a QObject).

#include "Platform/DesktopColorScheme.h"
#include "Support/BusDaemon.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QString>

namespace FakePortal {

// The portal's process: serves until its standard input ends.
void serve();

// The portal's Settings interface with one value for the appearance's colour scheme. A portal
// before version 2 has Read alone: it is exported without ReadOne.
class Settings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit Settings(uint scheme);

    void change(uint scheme, const QString& key);

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key);
    // The value wrapped in one more variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key);

signals:
    Q_SCRIPTABLE void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QVariant value(const QString& group, const QString& key) const;

    uint scheme_;
};

}  // namespace FakePortal

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !daemon_.address().isEmpty(); }

    // Puts the portal on the bus with `scheme` as the desktop's colour scheme (1 dark, 2 light).
    bool startPortal(uint scheme, bool knowsReadOne = true);

    void change(uint scheme, const QString& key = QString::fromLatin1(DesktopColorScheme::kKey));
    // Has the portal send `count` changes of the colour scheme at once, the last one `last`, and
    // returns once they have all reached this process, before the event loop handled any.
    bool flood(int count, uint last);

    QDBusConnection client() const;
    // The bus's address, for a process of another kind put on it.
    QString address() const { return daemon_.address(); }

private:
    // A name of each bus's own: a connection of an earlier bus may live on in an object still
    // holding it.
    QString clientName() const { return QStringLiteral("client ") + daemon_.address(); }

    tavrik::test::BusDaemon daemon_;
    QProcess portal_;
};
