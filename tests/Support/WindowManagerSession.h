#pragma once
// A window manager (openbox) on the display a test runs under (DesktopChild: Xvfb), for a test
// whose windows must be placed, stacked and activated as on a desktop: started with the process's
// environment, waited for until it runs its start-up command (it manages the screen by then), and
// ended with the object. Main thread only.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <filesystem>
#include <string>

namespace tavrik::test {

class WindowManagerSession {
public:
    // `folder`: where its start-up mark goes (a folder of the test's own).
    explicit WindowManagerSession(const std::string& folder) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) {
            ADD_FAILURE() << "openbox is missing (scripts/install-deps.sh installs it)";
            return;
        }
        const std::string started = folder + "/window-manager-started";
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(openbox, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                 QStringLiteral("touch ") + QString::fromStdString(started)});
        running_ = QTest::qWaitFor([&] { return std::filesystem::exists(started); }, 20'000);
        if (!running_) ADD_FAILURE() << "the window manager never started";
    }
    ~WindowManagerSession() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5'000)) process_.kill();
        process_.waitForFinished(5'000);
    }
    WindowManagerSession(const WindowManagerSession&) = delete;
    WindowManagerSession& operator=(const WindowManagerSession&) = delete;

    bool isRunning() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};

}  // namespace tavrik::test
