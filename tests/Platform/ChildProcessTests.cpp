/*
 * Runs real shell children through ChildProcess and checks what they were given, how they ended
 * and what a failed launch says. Most cases start a script with launchShell, wait with a deadline
 * and then read the status or the captured output. The waits of ten seconds only bound a hang; the
 * short ones are meant to run out while the child is still alive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "Platform/ChildProcess.h"
#include "Support/TempDir.h"

namespace {

using tavrik::test::TempDir;
using namespace std::chrono_literals;

// Owns a descriptor open for writing on a file in the test's folder. It is close-on-exec, so the
// child gets it only as the stream it was passed for; the path stays for reading the output back.
struct Capture {
    std::string path;
    int fd;
    explicit Capture(const TempDir& dir, const char* name) : path(dir / name) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~Capture() { ::close(fd); }
};

// The shell takes the first of `extra` as $0 and the rest as $1 onwards. A stream given as -1 is
// not captured. A failed launch is recorded here but still returns null, so callers must check the
// pointer before using it.
std::unique_ptr<ChildProcess> launchShell(const std::string& script, const std::vector<std::string>& extra,
                                          int out, int err, std::vector<std::string> environment = {}) {
    ChildProcess::Options options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", script};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.environment = std::move(environment);
    options.standardOutput = out;
    options.standardError = err;
    std::string error;
    auto child = ChildProcess::launch(options, error);
    EXPECT_TRUE(child) << error;
    return child;
}

TEST(ChildProcess, PassesExactArgumentsEnvironmentAndNullInput) {
    TempDir dir;
    Capture out(dir, "out");
    // printf repeats its format for each argument, so the empty one shows as "||" and an argument
    // that was split or expanded would change the text. HOME prints "unset" because only the given
    // environment arrives. cat adds nothing, as its input ends at once.
    auto child = launchShell(
        "printf '%s|' \"$0\" \"$@\"; printf '%s|' \"$MARK\" \"${HOME-unset}\"; /usr/bin/readlink "
        "/proc/$$/fd/0; "
        "/bin/cat",
        {"zero", "a b", "", "$HOME;*"}, out.fd, -1, {"MARK=marked value"});
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->waitUntil(ChildProcess::Clock::now() + 10s));
    EXPECT_EQ(child->terminationStatus(), 0);
    EXPECT_EQ(tavrik::test::readFile(out.path), "zero|a b||$HOME;*|marked value|unset|/dev/null\n");
}

TEST(ChildProcess, RoutesEachStreamAndClosesOtherDescriptors) {
    TempDir dir;
    Capture err(dir, "err");
    // A descriptor the parent leaked without close-on-exec must not reach the child.
    int leaked = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the child's own standard streams and would exist there in any case, which
    // would spoil the check.
    ASSERT_GE(leaked, 3);
    // "x" only fills $0, so that the descriptor's number becomes $1.
    auto child = launchShell("echo out; echo err >&2; if [ -e /proc/$$/fd/$1 ]; then echo leaked >&2; fi",
                             {"x", std::to_string(leaked)}, -1, err.fd);
    ::close(leaked);
    ASSERT_TRUE(child);
    ASSERT_TRUE(child->waitUntil(ChildProcess::Clock::now() + 10s));
    EXPECT_EQ(tavrik::test::readFile(err.path), "err\n");
}

TEST(ChildProcess, ReportsExitCodeOrEndingSignal) {
    auto exited = launchShell("exit 7", {}, -1, -1);
    ASSERT_TRUE(exited && exited->waitUntil(ChildProcess::Clock::now() + 10s));
    EXPECT_EQ(exited->terminationStatus(), 7);

    auto killed = launchShell("kill -9 $$", {}, -1, -1);
    ASSERT_TRUE(killed && killed->waitUntil(ChildProcess::Clock::now() + 10s));
    // The bare signal number, 9, not the 128 + 9 a shell would report.
    EXPECT_EQ(killed->terminationStatus(), SIGKILL);
}

TEST(ChildProcess, DeadlinePassesWhileRunningAndSignalEndsOnlyThatChild) {
    // The child says when it ignores SIGTERM, through a pipe, so the test never races its start.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    // exec puts sleep in the shell's own process, so the signals below reach it directly, and an
    // ignored SIGTERM stays ignored across exec.
    auto child = launchShell("trap '' TERM; echo ready; exec /bin/sleep 30", {}, ready[1], -1);
    ::close(ready[1]);
    ASSERT_TRUE(child);
    char said[6] = {};
    // Blocks until the child has set its trap. The parent's write end is closed by now, so a child
    // that died early gives end of file here instead of a hang. The sixth byte of the buffer stays
    // zero and ends the string.
    EXPECT_EQ(::read(ready[0], said, 5), 5);
    ::close(ready[0]);
    EXPECT_STREQ(said, "ready");

    EXPECT_FALSE(child->waitUntil(ChildProcess::Clock::now() + 50ms));
    EXPECT_FALSE(child->hasEnded());
    EXPECT_TRUE(child->sendSignal(SIGTERM));  // ignored
    EXPECT_FALSE(child->waitUntil(ChildProcess::Clock::now() + 100ms));
    EXPECT_TRUE(child->sendSignal(SIGKILL));
    ASSERT_TRUE(child->waitUntil(ChildProcess::Clock::now() + 10s));
    EXPECT_EQ(child->terminationStatus(), SIGKILL);
    // Reaped: the id may belong to someone else now, and nothing is sent to it.
    EXPECT_FALSE(child->sendSignal(SIGKILL));
}

TEST(ChildProcess, LaunchFailureGivesTheSystemText) {
    TempDir dir;
    // The script exists, but its interpreter does not, so exec fails with the same error as for a
    // missing file.
    std::string script = dir.writeFile("broken", "#!/nonexistent/interpreter\n");
    ::chmod(script.c_str(), 0755);
    for (const std::string& executable : {dir / "missing", script}) {
        ChildProcess::Options options;
        options.executable = executable;
        std::string error;
        EXPECT_FALSE(ChildProcess::launch(options, error)) << executable;
        EXPECT_EQ(error, "No such file or directory") << executable;
    }
}

}  // namespace
