#include <gtest/gtest.h>

#include "DiskMap/DiskMapModel.h"
#include "Persistence/ScanCache.h"
#include "Persistence/WidgetDigestFile.h"
#include "Platform/Paths.h"
#include "Platform/PropertyList.h"
#include "Platform/SingleInstance.h"
#include "Platform/WidgetCenter.h"
#include "Support/CraftedPropertyLists.h"
#include "Support/IsolatedProcessEnvironment.h"
#include "Support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

using tavrik::test::TempDir;

namespace {

// One Tavrik process with its own home, settings and runtime folder.
class TavrikProcess {
public:
    explicit TavrikProcess(const TempDir& home) : home_(home) {}

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = tavrik::test::isolatedProcessEnvironment(home_);
        environment.insert("TAVRIK_TEST_TERMINATION_LOG", QString::fromStdString(home_ / "termination.log"));
        return environment;
    }

    void start(QProcess& process, const QStringList& arguments,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const {
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(channels);
        process.start(TAVRIK_EXECUTABLE, arguments);
    }

    // The socket appears once the signal handlers are in place and the instance lock is held.
    bool waitUntilListening() const {
        const QString socket = QString::fromStdString(home_ / "runtime/Tavrik/Tavrik.socket");
        return QTest::qWaitFor([&] { return QFile::exists(socket); }, 20000);
    }

    // Whether a scan of `folder` gets saved (in the home's data folder) within the wait.
    bool savedScanAppears(const std::string& folder) const {
        const ScanCache::Environment cache{[&] { return home_ / "data"; }, [] { return nowTimestamp(); }, nullptr};
        const std::string file = *ScanCache::fileURL(folder, ScanCache::kSupportFolder, cache);
        return QTest::qWaitFor([&] { return tavrik::test::pathExists(file); }, 20000);
    }

    QByteArray terminationLog() const {
        QFile file(QString::fromStdString(home_ / "termination.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    const TempDir& home_;
};

// Tells when some process has opened `path` for reading and closed it again, which is how the
// application reads a file whole.
class FileReadWatch {
public:
    explicit FileReadWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileReadWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isWatching() const { return fd_ >= 0; }
    // Waits up to `milliseconds` for a read to end.
    bool waitForRead(int milliseconds) {
        return QTest::qWaitFor(
            [this] {
                alignas(inotify_event) char buffer[4096];
                return fd_ >= 0 && ::read(fd_, buffer, sizeof buffer) > 0;
            },
            milliseconds);
    }

private:
    int fd_;
};

class NoWidgetHost final : public WidgetCenter {
public:
    void reloadTimelines(std::string_view) override {}
};

std::vector<std::string> digestLocations(const TempDir& home) {
    return WidgetDigestFile::locations(WidgetDigestFile::groupIdentifier(), home / "data");
}

// The kind, size and contents of what lies at `path`, without opening a FIFO.
std::string fileState(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (!S_ISREG(st.st_mode)) return "mode " + std::to_string(st.st_mode);
    return "file " + tavrik::test::readFile(path);
}

void writeAt(const std::string& path, std::string_view bytes) {
    ASSERT_TRUE(Paths::makeDirectories(Paths::deletingLastComponent(path), 0700));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a save killed mid-write leaves beside `file`, which start-up sweeps.
std::string leftoverBeside(const std::string& file) {
    const std::string leftover =
        Paths::appending(Paths::deletingLastComponent(file), "." + Paths::lastComponent(file) + ".k3J9xQ0pLm.tmp");
    writeAt(leftover, "half written");
    return leftover;
}

// Whether some process holds the instance lock of the home (taking it for a moment when none does).
bool instanceLockIsHeld(const TempDir& home) {
    const int fd = ::open((home / "runtime/Tavrik/Tavrik.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Signals the application only while it runs: a process that already ended has no id, and a
// signal to id 0 would reach this test's whole process group (ctest with it).
[[nodiscard]] bool signalRunning(const QProcess& process, int signalNumber) {
    const auto pid = static_cast<pid_t>(process.processId());
    return process.state() == QProcess::Running && pid > 0 && ::kill(pid, signalNumber) == 0;
}

const QByteArray kAllStages =
    "scanCacheFlush\nmarkInterruptedScanStopped\nwidgetDigestFlush\nactivityFlush\n";

}  // namespace

// Quitting while the scan of the folder may still run: the scan is stopped and the process
// ends normally, whichever comes first.
TEST(TavrikProcess, TerminationSignalsQuitCleanlyThroughTheHook) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir home;
        const std::string folder = home.mkdirs("folder");
        for (int i = 0; i < 200; ++i) {
            for (int j = 0; j < 10; ++j)
                home.writeFile("folder/" + std::to_string(i) + "/" + std::to_string(j), "x");
        }
        TavrikProcess tavrik(home);
        QProcess process;
        tavrik.start(process, {"--scan", QString::fromStdString(folder)});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(tavrik.waitUntilListening()) << "signal " << signalNumber;
        ASSERT_TRUE(signalRunning(process, signalNumber));
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signalNumber;
        EXPECT_EQ(tavrik.terminationLog(), kAllStages) << "signal " << signalNumber;
    }
}

// The application's own crash handler is in place from the start: a fatal signal leaves a private
// report for the next launch, and the process still ends by that signal.
TEST(TavrikProcess, AFatalSignalLeavesACrashReport) {
    TempDir home;
    TavrikProcess tavrik(home);
    QProcess process;
    QProcessEnvironment environment = tavrik.environment();
    environment.insert("SECRET_TOKEN", "xyz");
    process.setProcessEnvironment(environment);
    process.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(home.mkdirs("folder"))});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    ASSERT_TRUE(signalRunning(process, SIGSEGV));
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), SIGSEGV);

    const QDir folder(QString::fromStdString(home / "state/Tavrik/DiagnosticReports"));
    const QFileInfoList reports = folder.entryInfoList({"Tavrik-*.crash"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    struct stat info;
    ASSERT_EQ(::stat(reports[0].absoluteFilePath().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const std::string text = tavrik::test::readFile(reports[0].absoluteFilePath().toStdString());
    EXPECT_NE(text.find("Signal: SIGSEGV\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("xyz"), std::string::npos);
    EXPECT_EQ(text.find(home.path()), std::string::npos) << "no paths but the frames'";
}

// Exactly one Tavrik runs, whatever the one running does: the one that holds the instance lock,
// which the kernel lets go of when it ends however it ends, and which a crash lets go of at once
// (its process may not end while its threads wait on a mount that stopped answering). A holder
// that answers nothing is never taken over: the launch says so and waits, and hands its request
// over once the holder answers. Only the holder sweeps what saves killed mid-write left beside the
// stores.
TEST(TavrikProcess, ExactlyOneTavrikRunsWhateverTheRunningOneIsDoing) {
    constexpr int kWait = 30000;
    struct Launches {
        explicit Launches(const TempDir& folder) : home(folder) {}
        const TempDir& home;
        TavrikProcess tavrik{home};
        std::vector<std::unique_ptr<QProcess>> processes;

        QProcess& launch(const std::string& folder) {
            processes.push_back(std::make_unique<QProcess>());
            tavrik.start(*processes.back(), {"--scan", QString::fromStdString(home.mkdirs(folder))},
                         QProcess::SeparateChannels);
            return *processes.back();
        }
        // Once every launch but one handed its request over and ended, the one still running.
        QProcess* theOneRunning() {
            QProcess* running = nullptr;
            const bool settled = QTest::qWaitFor(
                [&] {
                    running = nullptr;
                    int count = 0;
                    for (const auto& process : processes) {
                        if (process->state() == QProcess::NotRunning) continue;
                        ++count;
                        running = process.get();
                    }
                    return count == 1 && tavrik::test::pathExists(home / "runtime/Tavrik/Tavrik.socket");
                },
                kWait);
            return settled ? running : nullptr;
        }
        ~Launches() {
            for (const auto& process : processes) {
                if (process->state() != QProcess::NotRunning) process->kill();
                process->waitForFinished(kWait);
            }
        }
    };
    const auto endedNormally = [](QProcess& process) {
        return (process.state() == QProcess::NotRunning || process.waitForFinished(kWait)) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    const auto saysNotAnswering = [](QProcess& process) {
        QByteArray said;
        return QTest::qWaitFor(
            [&] { return (said += process.readAllStandardError()).contains("running but isn\xE2\x80\x99t answering"); },
            kWait);
    };
    const auto crash = [](QProcess& process) {
        // A stopped process takes the signal once it goes on.
        return signalRunning(process, SIGSEGV) && signalRunning(process, SIGCONT) &&
               process.waitForFinished(kWait) && process.exitStatus() == QProcess::CrashExit;
    };

    struct Case {
        const char* name;
        std::function<void(Launches&)> run;
    };
    const Case cases[] = {
        {"a holder stopped, then continued",
         [&](Launches& launches) {
             QProcess& holder = launches.launch("first");
             ASSERT_TRUE(launches.tavrik.waitUntilListening());
             ASSERT_TRUE(launches.tavrik.savedScanAppears(launches.home / "first"));
             ASSERT_TRUE(signalRunning(holder, SIGSTOP));
             const std::string leftover = leftoverBeside(digestLocations(launches.home).front());
             QProcess& waiting = launches.launch("second");
             ASSERT_TRUE(saysNotAnswering(waiting));
             EXPECT_EQ(waiting.state(), QProcess::Running) << "it waits on";
             EXPECT_TRUE(instanceLockIsHeld(launches.home));
             EXPECT_TRUE(tavrik::test::pathExists(leftover)) << "swept by a launch that does not hold the lock";
             ASSERT_TRUE(signalRunning(holder, SIGCONT));
             EXPECT_TRUE(endedNormally(waiting)) << "the holder took the request once it went on";
             EXPECT_TRUE(launches.tavrik.savedScanAppears(launches.home / "second"));
             EXPECT_EQ(launches.theOneRunning(), &holder);
         }},
        {"a crash while a launch hands over",
         [&](Launches& launches) {
             QProcess& holder = launches.launch("first");
             ASSERT_TRUE(launches.tavrik.waitUntilListening());
             ASSERT_TRUE(signalRunning(holder, SIGSTOP));
             QProcess& waiting = launches.launch("second");
             ASSERT_TRUE(saysNotAnswering(waiting));
             const std::string leftover = leftoverBeside(digestLocations(launches.home).front());
             ASSERT_TRUE(crash(holder));
             QProcess& later = launches.launch("third");
             EXPECT_TRUE(endedNormally(later));
             EXPECT_EQ(launches.theOneRunning(), &waiting) << "the waiting launch runs in the crashed one's place";
             EXPECT_TRUE(launches.tavrik.savedScanAppears(launches.home / "third"));
             EXPECT_FALSE(tavrik::test::pathExists(leftover)) << "the new holder sweeps";
         }},
        {"three launches at once",
         [&](Launches& launches) {
             for (const char* folder : {"first", "second", "third"}) launches.launch(folder);
             QProcess* running = launches.theOneRunning();
             ASSERT_NE(running, nullptr);
             for (const auto& process : launches.processes) {
                 if (process.get() != running) {
                     EXPECT_TRUE(endedNormally(*process)) << "handed its request over";
                 }
             }
         }},
        {"a crash while the jobs wait on a held FIFO",
         [&](Launches& launches) {
             const std::string held = launches.home / "held";
             ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
             QProcess& holder = *launches.processes.emplace_back(std::make_unique<QProcess>());
             QProcessEnvironment environment = launches.tavrik.environment();
             environment.insert("TAVRIK_TEST_JOBS_READ_FIFO", QString::fromStdString(held));
             holder.setProcessEnvironment(environment);
             holder.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(launches.home.mkdirs("first"))});
             ASSERT_TRUE(launches.tavrik.waitUntilListening());
             int writeEnd = -1;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return (writeEnd = ::open(held.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, kWait));
             const std::string leftover = leftoverBeside(digestLocations(launches.home).front());
             ASSERT_TRUE(crash(holder));
             QProcess& next = launches.launch("second");
             EXPECT_EQ(launches.theOneRunning(), &next);
             EXPECT_TRUE(launches.tavrik.savedScanAppears(launches.home / "second"));
             EXPECT_FALSE(tavrik::test::pathExists(leftover)) << "the new holder sweeps";
             ::close(writeEnd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        Launches launches(home);
        c.run(launches);
        if (::testing::Test::HasFatalFailure()) return;
        QProcess* running = launches.theOneRunning();
        ASSERT_NE(running, nullptr);
        EXPECT_TRUE(instanceLockIsHeld(home));
        ASSERT_TRUE(signalRunning(*running, SIGTERM));
        EXPECT_TRUE(endedNormally(*running));
        EXPECT_FALSE(instanceLockIsHeld(home)) << "let go at quit";
    }
}

TEST(TavrikProcess, SecondLaunchHandsOverItsFolderAndExits) {
    TempDir home;
    TavrikProcess tavrik(home);
    QProcess first;
    tavrik.start(first, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());

    QProcess second;
    tavrik.start(second, {"--scan", QString::fromStdString(home.mkdirs("other"))});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(tavrik.terminationLog().isEmpty()) << "the second launch never ran the application";
    EXPECT_EQ(first.state(), QProcess::Running);

    ASSERT_TRUE(signalRunning(first, SIGTERM));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(tavrik.terminationLog(), kAllStages);
}

// "Open With" on a folder: the file manager passes it as the one plain argument, a path (%f) or
// a file address (%u). The launch scans it, and a second launch hands it to the running one.
TEST(TavrikProcess, AFolderGivenAsThePlainArgumentIsScannedAndHandedOver) {
    const auto asPath = [](const std::string& folder) { return QFile::decodeName(folder.c_str()); };
    const auto asAddress = [](const std::string& folder) {
        return QString::fromLatin1("file://" + QByteArray::fromStdString(folder).toPercentEncoding("/"));
    };
    for (const auto& form : {std::function<QString(const std::string&)>(asPath), std::function(asAddress)}) {
        TempDir home;
        const std::string first = home.mkdirs("media files/caf\xC3\xA9");
        const std::string second = home.mkdirs("other folder");

        TavrikProcess tavrik(home);
        QProcess running;
        tavrik.start(running, {form(first)});
        ASSERT_TRUE(running.waitForStarted(10000));
        ASSERT_TRUE(tavrik.waitUntilListening());
        EXPECT_TRUE(tavrik.savedScanAppears(first)) << form(first).toStdString() << ": the launch did not scan it";

        QProcess forwarding;
        tavrik.start(forwarding, {form(second)});
        ASSERT_TRUE(forwarding.waitForFinished(20000));
        EXPECT_EQ(forwarding.exitCode(), 0);
        EXPECT_TRUE(tavrik.savedScanAppears(second)) << form(second).toStdString() << ": the running one did not scan it";

        ASSERT_TRUE(signalRunning(running, SIGTERM));
        ASSERT_TRUE(running.waitForFinished(20000));
        EXPECT_EQ(running.exitCode(), 0);
    }
}

// Quitting while the jobs hang on a read that does not answer (a folder on a mount that stopped
// answering): the termination hook runs, the socket and the lock are let go at once, and a new
// launch starts as the running instance while the old process still waits for its jobs.
TEST(TavrikProcess, AQuitWhileJobsHangMakesWayForTheNextLaunchAtOnce) {
    TempDir home;
    const std::string held = home / "held";
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    TavrikProcess tavrik(home);
    QProcess hanging;
    QProcessEnvironment environment = tavrik.environment();
    environment.insert("TAVRIK_TEST_JOBS_READ_FIFO", QString::fromStdString(held));
    hanging.setProcessEnvironment(environment);
    hanging.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hanging.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(home.mkdirs("folder"))});
    ASSERT_TRUE(hanging.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    // Once a job waits to read, the write end opens; held open, it keeps every job waiting.
    int writeEnd = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (writeEnd = ::open(held.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                20000));

    const std::string socket = home / "runtime/Tavrik/Tavrik.socket";
    struct stat before {};
    ASSERT_EQ(::lstat(socket.c_str(), &before), 0);
    ASSERT_TRUE(signalRunning(hanging, SIGTERM));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tavrik::test::pathExists(socket); }, 20000)) << "the socket stays";

    QProcess next;
    tavrik.start(next, {"--scan", QString::fromStdString(home.mkdirs("other"))});
    ASSERT_TRUE(next.waitForStarted(10000));
    struct stat listening {};
    const bool nextListens = QTest::qWaitFor(
        [&] { return ::lstat(socket.c_str(), &listening) == 0 && listening.st_ino != before.st_ino; }, 20000);
    EXPECT_TRUE(nextListens) << "the next launch did not start as the running instance";
    EXPECT_EQ(hanging.state(), QProcess::Running) << "the old process still waits for its jobs";
    EXPECT_EQ(next.state(), QProcess::Running);
    EXPECT_EQ(tavrik.terminationLog(), kAllStages) << "the old one's hook ran, the new one's not yet";

    ::close(writeEnd);
    ASSERT_TRUE(hanging.waitForFinished(20000));
    EXPECT_EQ(hanging.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hanging.exitCode(), 0);
    ASSERT_TRUE(signalRunning(next, SIGTERM));
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
}

namespace {

// The threads of process `pid` now; -1 when it cannot be read.
int threadCount(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
    }
    return -1;
}

}  // namespace

// A folder whose reads do not answer (on a mount that stopped answering): however many requests
// for it are handed over, one thread waits on it, the window keeps answering and a later launch
// hands its request over as it would to an idle one.
TEST(TavrikProcess, RequestsForAFolderThatDoesNotAnswerKeepTheThreadsBounded) {
    TempDir home;
    const std::string fifo = home / "answer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string held = home.mkdirs("held");
    TavrikProcess tavrik(home);
    QProcess running;
    QProcessEnvironment environment = tavrik.environment();
    environment.insert("TAVRIK_TEST_HELD_FOLDER", QString::fromStdString(held));
    environment.insert("TAVRIK_TEST_HELD_FOLDER_FIFO", QString::fromStdString(fifo));
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(held)});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    // Once the read of the folder waits, the write end opens; held open, it keeps the read waiting.
    int writeEnd = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (writeEnd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                20000));
    const SingleInstance instance(home / "runtime/Tavrik");
    SingleInstance::Request request;
    request.kind = SingleInstance::Request::Kind::scan;
    const auto handOver = [&](int count) {
        for (int i = 0; i < count; ++i) {
            request.path = i % 2 == 0 ? held : held + "/inside";
            if (!instance.forward(request)) return false;
        }
        return true;
    };
    ASSERT_TRUE(handOver(20));
    const int threadsBefore = threadCount(running.processId());
    ASSERT_GT(threadsBefore, 0);
    ASSERT_TRUE(handOver(1000));
    // Besides: the toolkit's thread pool, which may still grow to one thread per core, and what
    // else a request starts and ends at once (a check of the access it has).
    const int passing = QThread::idealThreadCount() + 2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount(running.processId()) <= threadsBefore + passing; }, 20000))
        << threadCount(running.processId()) << " threads, " << threadsBefore << " before";

    QProcess next;
    tavrik.start(next, {"--scan", QString::fromStdString(home.mkdirs("other"))});
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0) << "the running one took the request";
    EXPECT_EQ(running.state(), QProcess::Running);

    ASSERT_TRUE(signalRunning(running, SIGTERM));
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    ::close(writeEnd);
}

// A folder made in the mapped tree that does not answer while the watcher walks it (it lies on a
// mount that stopped answering): a scan of another folder handed over next finishes all the same,
// and a quit ends the process while the watcher still waits.
TEST(TavrikProcess, AWatcherWaitingOnAFolderHoldsUpNeitherAScanNorTheQuit) {
    TempDir home;
    const std::string fifo = home / "answer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string mapped = home.mkdirs("mapped");
    home.writeFile("mapped/a.txt", "a");
    const std::string other = home.mkdirs("other");
    home.writeFile("other/b.txt", "b");
    home.writeFile("other/c.txt", "c");

    TavrikProcess tavrik(home);
    QProcess running;
    QProcessEnvironment environment = tavrik.environment();
    environment.insert("TAVRIK_TEST_WATCHER_HELD_NAME", "held");
    environment.insert("TAVRIK_TEST_WATCHER_HELD_FIFO", QString::fromStdString(fifo));
    running.setProcessEnvironment(environment);
    running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    running.start(TAVRIK_EXECUTABLE, {"--scan", QString::fromStdString(mapped)});
    ASSERT_TRUE(running.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    ASSERT_TRUE(tavrik.savedScanAppears(mapped));

    home.mkdirs("mapped/held");
    // Once the watcher waits to list it, the write end opens; held open, it keeps it waiting.
    int writeEnd = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (writeEnd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                20000));

    QProcess handing;
    tavrik.start(handing, {"--scan", QString::fromStdString(other)});
    ASSERT_TRUE(handing.waitForFinished(20000));
    EXPECT_EQ(handing.exitCode(), 0);
    EXPECT_TRUE(tavrik.savedScanAppears(other)) << "the scan waited for the watcher of the map before";

    ASSERT_TRUE(signalRunning(running, SIGTERM));
    EXPECT_TRUE(running.waitForFinished(20000)) << "the quit waited for the watcher";
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_EQ(tavrik.terminationLog(), kAllStages);
    ::close(writeEnd);
    if (running.state() != QProcess::NotRunning) running.kill();
}

TEST(TavrikProcess, QuitMarksAnInterruptedScanInTheWidgetDigestStopped) {
    TempDir home;
    WidgetDigest digest;
    digest.scopeName = "Home folder";
    digest.scanState = WidgetScanState::scanning;
    digest.hasCompletedScan = false;
    NoWidgetHost host;
    ASSERT_TRUE(WidgetDigestFile::write(digest, digestLocations(home), host));
    const std::optional<WidgetDigest> before = WidgetDigestFile::load(digestLocations(home));
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->scanState, WidgetScanState::scanning);

    TavrikProcess tavrik(home);
    QProcess process;
    tavrik.start(process, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    ASSERT_TRUE(signalRunning(process, SIGTERM));
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);

    const std::optional<WidgetDigest> after = WidgetDigestFile::load(digestLocations(home));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->scanState, WidgetScanState::stopped);
}

// A settings file the toolkit cannot read safely is refused, and the run goes on without it and
// leaves the file as it was: a FIFO would block the first read of the settings forever, and a
// crafted stored value is never handed to the toolkit (which would parse it on the first read of
// any setting, and write back what it made of it).
TEST(TavrikProcess, SettingsFileThatIsUnsafeToReadIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> place;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a crafted stored value",
         [](const std::string& path) {
             writeAt(path, "[General]\nzembrolDidCompleteOnboarding=true\n"
                           "x=@Variant(\\0\\0\\0V\\0\\x7f\\xff\\xff\\xff)\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        const std::string settings = home.mkdirs("config/Tavrik") + "/Tavrik.conf";
        c.place(settings);
        const std::string before = fileState(settings);
        TavrikProcess tavrik(home);
        QProcess process;
        tavrik.start(process, {"--scan", QString::fromStdString(home.mkdirs("folder"))});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(tavrik.waitUntilListening());
        ASSERT_EQ(process.state(), QProcess::Running);
        ASSERT_TRUE(signalRunning(process, SIGTERM));
        const bool finished = process.waitForFinished(15000);
        if (!finished) process.kill();
        ASSERT_TRUE(finished);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(tavrik.terminationLog(), kAllStages);
        EXPECT_EQ(fileState(settings), before) << "left as it was";
    }
}

// Files that once aborted every launch: a widget digest and a saved scan holding a NUL inside a
// string. Start-up reads both (the digest to mark an interrupted scan stopped, the saved scan
// to reopen the last map); the application must refuse them, run and quit normally. Start-up
// also sweeps what saves killed mid-write left beside them.
TEST(TavrikProcess, CraftedSavedFilesAreRefusedAndLeftoversSweptAtStartUp) {
    TempDir home;
    const std::string folder = home.mkdirs("folder");
    {
        QSettings settings(QString::fromStdString(home / "config/Tavrik/Tavrik.conf"), QSettings::IniFormat);
        settings.setValue(DiskMapModel::kDidCompleteOnboardingKey, true);
        settings.setValue(DiskMapModel::kLastScanPathKey, QString::fromStdString(folder));
    }
    const std::string digest = digestLocations(home).front();
    writeAt(digest, tavrik::test::xmlWithNulInString());

    ScanCache::Environment environment{[&] { return home / "data"; }, [] { return nowTimestamp(); }, nullptr};
    const std::string savedScan = *ScanCache::fileURL(folder, ScanCache::kSupportFolder, environment);
    DiskNode root;
    root.path = folder;
    root.name = "folder";
    root.isDirectory = true;
    ScanSnapshot snapshot;
    snapshot.root = makeNode(std::move(root));
    const std::string binary = ScanCache::encodeArchive(
        ScanCache::Archive{ScanCache::kArchiveVersion, folder, ScanCache::RootIdentity::read(folder), snapshot});
    PropertyList::Node parsed = PropertyList::parse(binary);
    ASSERT_TRUE(parsed);
    std::string xml = PropertyList::toXml(parsed.get());
    const size_t name = xml.find("<string>folder</string>");
    ASSERT_NE(name, std::string::npos);
    xml.insert(name + std::string_view("<string>fo").size(), 1, '\0');
    writeAt(savedScan, xml);

    const std::string leftovers[] = {leftoverBeside(savedScan), leftoverBeside(digest)};

    FileReadWatch savedScanRead(savedScan);
    ASSERT_TRUE(savedScanRead.isWatching());
    TavrikProcess tavrik(home);
    QProcess process;
    tavrik.start(process, {});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(tavrik.waitUntilListening());
    // The saved scan is read in the background; the quit comes once it has been.
    ASSERT_TRUE(savedScanRead.waitForRead(20000));
    ASSERT_TRUE(signalRunning(process, SIGTERM)) << "the application ended on its own";
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(tavrik.terminationLog(), kAllStages);
    for (const std::string& leftover : leftovers) EXPECT_FALSE(tavrik::test::pathExists(leftover)) << leftover;
}

// As an ordinary user (the unprivileged one when the tests run as root), "--scan" of a folder of
// another user's that this user may not open (root's own, mode 0700) maps it: the saved map is
// the empty folder with its one "Access denied" item. A second launch asking for it again hands
// it over, and the running one maps it the same way once more.
TEST(TavrikProcess, AFolderThisUserMayNotOpenIsMappedEmptyWithItsAccessDeniedItem) {
    TempDir home;
    TempDir others;
    others.writeFile("locked/secret.bin", 30'000);
    const std::string locked = others / "locked";
    ASSERT_EQ(::chmod(locked.c_str(), tavrik::test::runningAsRoot() ? 0700 : 0), 0);
    TavrikProcess tavrik(home);
    const QProcessEnvironment environment = tavrik.environment();
    if (tavrik::test::runningAsRoot()) {
        ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    const auto launch = [&](QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (tavrik::test::runningAsRoot()) {
            process.start("setpriv",
                          QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", TAVRIK_EXECUTABLE} +
                              arguments);
        } else {
            process.start(TAVRIK_EXECUTABLE, arguments);
        }
    };
    const ScanCache::Environment cache{[&] { return home / "data"; }, [] { return nowTimestamp(); }, nullptr};
    const std::string saved = *ScanCache::fileURL(locked, ScanCache::kSupportFolder, cache);
    const auto savedMap = [&] { return ScanCache::load(locked, cache); };

    QProcess running;
    launch(running, {"--scan", QString::fromStdString(locked)});
    ASSERT_TRUE(running.waitForStarted(10000));
    for (const char* scan : {"the launch's scan", "the scan handed over"}) {
        SCOPED_TRACE(scan);
        if (std::string(scan) == "the scan handed over") {
            ASSERT_EQ(::unlink(saved.c_str()), 0);
            QProcess forwarding;
            launch(forwarding, {"--scan", QString::fromStdString(locked)});
            ASSERT_TRUE(forwarding.waitForFinished(20000));
            EXPECT_EQ(forwarding.exitCode(), 0);
        }
        ASSERT_TRUE(tavrik.savedScanAppears(locked));
        std::optional<ScanSnapshot> map;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (map = savedMap()).has_value(); }, 20000));
        ASSERT_TRUE(map->root);
        EXPECT_EQ(map->root->path, locked);
        EXPECT_EQ(map->root->bytes, 0);
        EXPECT_TRUE(map->root->children.empty());
        EXPECT_EQ(map->unreadableItems, 1);
        EXPECT_EQ(map->unreadablePaths, std::vector<std::string>{locked});
        ASSERT_TRUE(map->unreadableReasons);
        EXPECT_EQ(map->unreadableReasons->at(locked), "Access denied");
    }
    ASSERT_TRUE(signalRunning(running, SIGTERM));
    ASSERT_TRUE(running.waitForFinished(20000));
    EXPECT_EQ(running.exitCode(), 0);
    ::chmod(locked.c_str(), 0755);
}
