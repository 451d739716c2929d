/*
 * Holds both ends of the portal: serve() runs in the child process, puts Settings on the session
 * bus and turns input lines into signals, while PrivateBus runs in the test, starts that child and
 * writes the lines. The child learns its setup from one environment variable and answers with the
 * lines "portal ready" and "flood sent", which the test waits for. startPortal() has to succeed
 * before change() or flood(), as both write to the child's input. Closing that input is what ends
 * the child.
 */
#include "Support/FakePortal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>

namespace {

constexpr const char* kPortalVariable = "TAVRIK_FAKE_PORTAL";  // "SCHEME READONE" in the portal's process

}  // namespace

namespace FakePortal {

Settings::Settings(uint scheme) : scheme_(scheme) {
    // The signal's argument type is looked up by name when it is sent.
    qRegisterMetaType<QDBusVariant>();
}

void Settings::change(uint scheme, const QString& key) {
    // Another key is announced with the given number, but the stored scheme stays, so a later Read
    // still returns the old one.
    if (key == QLatin1String(DesktopColorScheme::kKey)) scheme_ = scheme;
    emit SettingChanged(QString::fromLatin1(DesktopColorScheme::kNamespace), key,
                        QDBusVariant(QVariant::fromValue(scheme)));
}

QDBusVariant Settings::ReadOne(const QString& group, const QString& key) {
    return QDBusVariant(value(group, key));
}

QDBusVariant Settings::Read(const QString& group, const QString& key) {
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
}

QVariant Settings::value(const QString& group, const QString& key) const {
    if (group == QLatin1String(DesktopColorScheme::kNamespace) && key == QLatin1String(DesktopColorScheme::kKey))
        return QVariant::fromValue(scheme_);
    // A setting it does not hold is answered with an empty string, not with a D-Bus error.
    return QVariant::fromValue(QString());
}

void serve() {
    const QStringList setup = qEnvironmentVariable(kPortalVariable).split(QLatin1Char(' '));
    ASSERT_EQ(setup.size(), 2) << "runs in the portal's process of PrivateBus only";
    Settings portal(setup[0].toUInt());
    // Read and the signal are marked scriptable and ReadOne is not, so adding the non-scriptable
    // slots is what makes ReadOne callable.
    const QDBusConnection::RegisterOptions exported =
        setup[1] == QLatin1String("1") ? QDBusConnection::ExportScriptableContents | QDBusConnection::ExportNonScriptableSlots
                                       : QDBusConnection::ExportScriptableContents;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(QString::fromLatin1(DesktopColorScheme::kPath), &portal, exported));
    // The name is taken after the object is in place, so whoever sees the service appear can call
    // it at once.
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(DesktopColorScheme::kService)));
    std::printf("portal ready\n");
    // Standard output is a pipe here and would be buffered; without the flush the test would wait
    // for a line still held in this process.
    std::fflush(stdout);

    // Unbuffered, so that a line left after the one read keeps the descriptor readable.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    QSocketNotifier input(0, QSocketNotifier::Read);
    bool ended = false;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[256];
        if (!std::fgets(line, sizeof line, stdin)) {
            ended = true;
            // A pipe at its end stays readable, so the notifier would go on firing if it were left
            // enabled.
            input.setEnabled(false);
            return;
        }
        const QStringList words = QString::fromUtf8(line).trimmed().split(QLatin1Char(' '));
        if (words.size() == 3 && words[0] == QLatin1String("flood")) {
            const int count = words[1].toInt();
            const uint last = words[2].toUInt();
            const uint other = last == 1 ? 2 : 1;
            // The parity is counted from the end, so the final change has the value asked for
            // whatever the count is: 4 changes ending on 1 go out as 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                portal.change((count - 1 - i) % 2 == 0 ? last : other, QString::fromLatin1(DesktopColorScheme::kKey));
            std::printf("flood sent\n");
            std::fflush(stdout);
        } else if (words.size() == 2) {
            portal.change(words[1].toUInt(), words[0]);
        }
    });
    // This wait runs the event loop in which both the bus calls and the input lines are handled.
    // Its limit of ten minutes ends a portal whose input is never closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 600'000));
}

}  // namespace FakePortal

PrivateBus::~PrivateBus() {
    // The portal is asked to end by closing its input, and killed only if it has not done so in
    // ten seconds. The daemon is still running then, since members are destroyed after this body.
    if (portal_.state() != QProcess::NotRunning) {
        portal_.closeWriteChannel();
        if (!portal_.waitForFinished(10'000)) portal_.kill();
    }
    QDBusConnection::disconnectFromBus(clientName());
}

bool PrivateBus::startPortal(uint scheme, bool knowsReadOne) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), daemon_.address());
    // Scheme 2 without ReadOne becomes "2 0", the two words serve() splits again.
    environment.insert(QString::fromLatin1(kPortalVariable),
                       QString::number(scheme) + (knowsReadOne ? QStringLiteral(" 1") : QStringLiteral(" 0")));
    portal_.setProcessEnvironment(environment);
    portal_.start(QCoreApplication::applicationFilePath(),
                  {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_FakePortalProcess.*"});
    if (!portal_.waitForStarted(10'000)) return false;
    return QTest::qWaitFor([&] { return portal_.readAllStandardOutput().contains("portal ready"); }, 20'000);
}

void PrivateBus::change(uint scheme, const QString& key) {
    // QProcess queues the line and writes it as the event loop runs, so the change has not
    // happened yet when this returns.
    portal_.write((key + QLatin1Char(' ') + QString::number(scheme) + QLatin1Char('\n')).toUtf8());
}

bool PrivateBus::flood(int count, uint last) {
    portal_.write(QStringLiteral("flood %1 %2\n").arg(count).arg(last).toUtf8());
    // Waits without running the event loop, so that none of the changes is handled yet.
    QByteArray output;
    // The text may arrive in pieces, so it is collected. The wait also pushes out the line queued
    // above.
    while (!output.contains("flood sent")) {
        if (!portal_.waitForReadyRead(20'000)) return false;
        output += portal_.readAllStandardOutput();
    }
    // The portal answers this call after it sent every change, and the bus keeps the order: when
    // the answer is here, so are the changes, waiting for the event loop.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(DesktopColorScheme::kService), QString::fromLatin1(DesktopColorScheme::kPath),
        QString::fromLatin1(DesktopColorScheme::kInterface), QStringLiteral("Read"));
    call << QString::fromLatin1(DesktopColorScheme::kNamespace) << QString::fromLatin1(DesktopColorScheme::kKey);
    // Read is the method that is exported in either setup, so this works with a portal that lacks
    // ReadOne as well.
    return client().call(call, QDBus::Block, 20'000).type() == QDBusMessage::ReplyMessage;
}

QDBusConnection PrivateBus::client() const {
    // Calls with the same name share one connection. The order flood() relies on holds within a
    // connection, so what is tested has to listen on this one.
    return QDBusConnection::connectToBus(daemon_.address(), clientName());
}
