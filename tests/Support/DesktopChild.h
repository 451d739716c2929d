#pragma once
// For tests that need Qt's desktop platform (a tray item, the accessibility bridge): the test runs
// itself again in a child process on the xcb platform under Xvfb, with a session bus of its own
// that a dbus-daemon serves for that child alone. The parent starts the bus, adds what else the
// child needs to its environment, and runs the child's disabled suite.

#include <gtest/gtest.h>

#include "Support/BusDaemon.h"
#include "Support/ChildRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace tavrik::test {

class DesktopChild {
public:
    // Starts the bus; `ready()` tells whether it runs.
    DesktopChild() {
        xvfb_ = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            << "dbus-daemon is missing (scripts/install-deps.sh installs it)";
        EXPECT_FALSE(xvfb_.isEmpty()) << "xvfb-run is missing (scripts/install-deps.sh installs it)";
        if (xvfb_.isEmpty()) return;
        if (bus_.address().isEmpty()) {
            ADD_FAILURE() << "the session bus never gave its address";
            return;
        }
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment_.remove(QStringLiteral("DISPLAY"));
    }

    bool ready() const { return environment_.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); }
    // The child's environment: its session bus and runtime folder, no display (Xvfb gives one).
    // Helpers the parent starts for the child take it as it is now.
    QProcessEnvironment& environment() { return environment_; }

    // The same with an accessibility bus of the child's own, started as a desktop session starts
    // it (announced on the session bus), and the toolkit's bridge serving as it does while a
    // screen reader runs.
    void expectPassesOnAccessibilityBus(const char* filter, const char* childVariable, int timeoutMs) {
        ASSERT_TRUE(ready());
        const QString launcher = QStandardPaths::findExecutable(
            QStringLiteral("at-spi-bus-launcher"), {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
        ASSERT_FALSE(launcher.isEmpty()) << "at-spi-bus-launcher is missing (scripts/install-deps.sh installs at-spi2-core)";
        environment_.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        QProcess accessibilityBus;
        accessibilityBus.setProcessEnvironment(environment_);
        accessibilityBus.start(launcher, {"--launch-immediately"});
        ASSERT_TRUE(accessibilityBus.waitForStarted(10'000));
        const auto stopLauncher = qScopeGuard([&] {
            accessibilityBus.terminate();
            if (!accessibilityBus.waitForFinished(5'000)) accessibilityBus.kill();
            accessibilityBus.waitForFinished(5'000);
        });
        environment_.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        expectPasses(filter, childVariable, timeoutMs);
    }

    // Runs the tests `filter` names (the child's disabled suite) on xcb under Xvfb with
    // `childVariable` set, and expects exactly one of them to pass.
    void expectPasses(const char* filter, const char* childVariable, int timeoutMs) {
        ASSERT_TRUE(ready());
        QProcessEnvironment environment = environment_;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        expectChildPasses(child, xvfb_,
                          {"-a", "-s", "-screen 0 1280x800x24", QCoreApplication::applicationFilePath(),
                           "--gtest_also_run_disabled_tests", QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)},
                          timeoutMs);
    }

private:
    QString xvfb_;
    QTemporaryDir runtime_;
    BusDaemon bus_;
    QProcessEnvironment environment_;
};

}  // namespace tavrik::test
