#pragma once
// A dbus-daemon serving a session bus of a test's own. Its socket lies in a folder of its own
// under the temporary folder, which goes with the daemon: a daemon is ended by a kill, which
// leaves its socket file behind, and the system's session configuration would put that file
// straight into /tmp.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace tavrik::test {

class BusDaemon {
public:
    // Starts the daemon; `address()` is empty when there is none to start or it gave no address.
    BusDaemon() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !folder_.isValid()) return;
        process_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address",
                                QStringLiteral("--address=unix:dir=") + folder_.path()});
        if (!process_.waitForStarted(10'000)) return;
        if (!QTest::qWaitFor([&] { return process_.canReadLine(); }, 10'000)) return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~BusDaemon() {
        process_.kill();
        process_.waitForFinished(5'000);
    }
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    const QString& address() const { return address_; }
    // The folder the daemon's socket lies in.
    QString folder() const { return folder_.path(); }

private:
    // Declared first, so that it goes last, after the daemon has ended.
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/tavrik-test-bus-XXXXXX")};
    QProcess process_;
    QString address_;
};

}  // namespace tavrik::test
