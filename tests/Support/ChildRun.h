#pragma once
// For tests that run one of their own disabled tests again in a child process (on another
// platform or other screens): starts the child and expects it to have run that one test and passed.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace tavrik::test {

// Runs `program` with `arguments` (which name the test), waits up to `timeoutMs` for it, and
// expects a normal exit with exactly one test passed; its output is shown when it did not.
inline void expectChildPasses(QProcess& child, const QString& program, const QStringList& arguments, int timeoutMs) {
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForStarted(10'000));
    const bool finished = child.waitForFinished(timeoutMs);
    const std::string output = QString::fromUtf8(child.readAll()).toStdString();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace tavrik::test
