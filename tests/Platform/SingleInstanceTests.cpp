#include <gtest/gtest.h>

#include "Platform/LocalMessageServer.h"
#include "Platform/SingleInstance.h"
#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <atomic>
#include <future>
#include <set>
#include <thread>

using tavrik::test::TempDir;
using Request = SingleInstance::Request;

namespace {

// Runs `work` on its own thread while the event loop of this one serves the primary.
template <typename Work>
auto whileServing(Work work) {
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    return future.get();
}

// Sends raw bytes and reports whether an acknowledgement came back before the server hung up.
bool sendRaw(const std::string& socketPath, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(3000)) return false;
    socket.write(bytes);
    socket.waitForBytesWritten(3000);
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(3000)) return false;
    }
    return socket.read(1) == QByteArray(1, 0x06);
}

Request scanRequest(std::string path) {
    return {Request::Kind::scan, std::move(path)};
}

Request refusal(char reason, std::string argument) {
    return {Request::Kind::refuse, std::move(argument), reason};
}

// A socket at `socketPath` in place of the instance's own that takes connections into its backlog
// and answers none; -1 where it cannot be made.
int unansweredListener(const std::string& socketPath, int backlog) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ::unlink(socketPath.c_str());
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, backlog) != 0) {
        if (listener >= 0) ::close(listener);
        return -1;
    }
    return listener;
}

// Another process's hold of the instance lock: the lock the kernel holds on the lock file for an
// open descriptor of its own.
class HeldLock {
public:
    explicit HeldLock(const std::string& folder)
        : fd_(::open((folder + "/Tavrik.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~HeldLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool take() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void letGo() { ::flock(fd_, LOCK_UN); }

private:
    int fd_;
};

// Whether some process holds the lock in `folder` (taking it for a moment when none does).
bool lockIsHeld(const std::string& folder) {
    HeldLock probe(folder);
    return !probe.take();
}

}  // namespace

TEST(SingleInstance, MessagesRoundTripAndMalformedOnesAreRefused) {
    Request parsed;
    for (const Request& request :
         {scanRequest("/home/u/Music"), scanRequest("/with\nnewline/\xff\xfe"), Request{Request::Kind::activate, ""},
          refusal('a', "smb://server/share"), refusal('t', "/" + std::string(64 * 1024, 'd')),
          scanRequest("/" + std::string(SingleInstance::kMaxPathBytes - 1, 'a'))}) {
        const QByteArray bytes = SingleInstance::encode(request);
        EXPECT_EQ(SingleInstance::decode(bytes, &parsed), SingleInstance::Parse::complete);
        EXPECT_EQ(parsed.kind, request.kind);
        EXPECT_EQ(parsed.path, request.path);
        EXPECT_EQ(parsed.reason, request.reason);
        EXPECT_EQ(SingleInstance::decode(bytes.left(bytes.size() - 1), &parsed),
                  SingleInstance::Parse::incomplete);
        EXPECT_EQ(SingleInstance::decode(bytes + 'x', &parsed), SingleInstance::Parse::invalid);
    }
    const QByteArray good = SingleInstance::encode(scanRequest("/a"));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    QByteArray wrongKind = good;
    wrongKind[5] = 'z';
    QByteArray activateWithPath = good;
    activateWithPath[5] = 'a';
    QByteArray oversize =
        SingleInstance::encode(scanRequest("/" + std::string(SingleInstance::kMaxPathBytes + 1, 'a')));
    const std::vector<std::pair<const char*, QByteArray>> invalid = {
        {"wrong magic", wrongMagic},
        {"wrong magic prefix", wrongMagic.left(2)},
        {"unknown kind", wrongKind},
        {"activation with a payload", activateWithPath},
        {"relative path", SingleInstance::encode(scanRequest("relative/dir"))},
        {"empty path", SingleInstance::encode(scanRequest(""))},
        {"NUL in path", SingleInstance::encode(scanRequest(std::string("/a\0b", 4)))},
        {"longer than any argument", oversize.left(64)},
        {"refusal without a reason", SingleInstance::encode(refusal('\0', "/a"))},
        {"refusal with an upper-case reason", SingleInstance::encode(refusal('A', "/a"))},
        {"refusal without an argument", SingleInstance::encode(refusal('m', ""))},
        {"NUL in a refused argument", SingleInstance::encode(refusal('m', std::string("/a\0b", 4)))},
    };
    for (const auto& [name, bytes] : invalid) {
        EXPECT_EQ(SingleInstance::decode(bytes, &parsed), SingleInstance::Parse::invalid) << name;
    }
    EXPECT_EQ(SingleInstance::decode(good.left(3), &parsed), SingleInstance::Parse::incomplete);
}

TEST(SingleInstance, SecondLaunchForwardsItsRequestToTheFirst) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QSignalSpy scans(&first, &SingleInstance::scanRequested);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QSignalSpy refusals(&first, &SingleInstance::refusalRequested);
    SingleInstance second(folder);
    ASSERT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(whileServing([&] { return second.forward(scanRequest("/srv/media files")); }));
    EXPECT_TRUE(whileServing([&] { return second.forward({Request::Kind::activate, ""}); }));
    // A request far over a page long is taken whole.
    const std::string huge = "/" + std::string(64 * 1024, 'd');
    EXPECT_TRUE(whileServing([&] { return second.forward(refusal('t', huge)); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.count() == 1 && refusals.count() == 1; }));
    EXPECT_EQ(scans.at(0).at(0).toByteArray(), QByteArray("/srv/media files"));
    EXPECT_EQ(activations.count(), 1);
    EXPECT_EQ(refusals.at(0).at(0).value<char>(), 't');
    EXPECT_EQ(refusals.at(0).at(1).toByteArray(), QByteArray::fromStdString(huge));
    EXPECT_FALSE(second.forward(scanRequest("relative")));
}

TEST(SingleInstance, ServerDropsMalformedAndOversizedMessagesAndKeepsServing) {
    TempDir temp;
    SingleInstance first(temp / "Tavrik");
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QSignalSpy scans(&first, &SingleInstance::scanRequested);
    const std::string socket = first.socketPath();

    QByteArray flood = SingleInstance::encode(scanRequest("/x")).left(6);
    flood.append("\x00\x00\x10\x00", 4);  // claims 4096 bytes
    flood.append(QByteArray(6000, '/'));
    for (const QByteArray& bytes :
         {QByteArray("GET / HTTP/1.1\r\n\r\n"), flood, SingleInstance::encode(scanRequest("not/absolute"))}) {
        EXPECT_FALSE(whileServing([&] { return sendRaw(socket, bytes); }));
    }
    EXPECT_EQ(scans.count(), 0);
    EXPECT_TRUE(whileServing([&] { return sendRaw(socket, SingleInstance::encode(scanRequest("/ok"))); }));
    ASSERT_TRUE(scans.count() == 1 || scans.wait(5000));
    EXPECT_EQ(scans.at(0).at(0).toByteArray(), QByteArray("/ok"));
}

// A hundred launches at once, while eight other peers hold connections open without a word:
// each launch's request is taken, none is told that Tavrik did not take it.
TEST(SingleInstance, AHundredLaunchesAtOnceAreAllTakenWhileIdlePeersHoldConnections) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QSignalSpy scans(&first, &SingleInstance::scanRequested);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int peer = 0; peer < 8; ++peer) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(QString::fromStdString(first.socketPath()));
        ASSERT_TRUE(idle.back()->waitForConnected(3000));
    }
    QCoreApplication::processEvents();

    SingleInstance later(folder);
    ASSERT_EQ(later.claim(), SingleInstance::Role::secondary);
    const int taken = whileServing([&] {
        std::atomic<int> count{0};
        std::vector<std::thread> launches;
        for (int launch = 0; launch < 100; ++launch) {
            launches.emplace_back([&, launch] {
                if (later.forward(scanRequest("/data/folder " + std::to_string(launch)))) ++count;
            });
        }
        for (std::thread& thread : launches) thread.join();
        return count.load();
    });
    EXPECT_EQ(taken, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.count() == 100; }));
    std::set<QByteArray> paths;
    for (const QList<QVariant>& scan : scans) paths.insert(scan.at(0).toByteArray());
    EXPECT_EQ(paths.size(), 100u);
}

// A launch whose connection is let go without an answer (the running one busy with many, or
// still starting) asks again, and is taken once someone answers.
TEST(SingleInstance, ALaunchLetGoWithoutAnAnswerAsksAgain) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    std::string socketPath;
    {
        SingleInstance earlier(folder);  // makes the private folder, then is gone
        ASSERT_EQ(earlier.claim(), SingleInstance::Role::primary);
        socketPath = earlier.socketPath();
    }
    // Stands at the socket first and hangs up on every peer without a word.
    std::atomic<int> hungUp{0};
    LocalMessageServer::Options silent;
    silent.frame = [&hungUp](const QByteArray&, qsizetype*) {
        ++hungUp;
        return LocalMessageServer::Frame::invalid;
    };
    LocalMessageServer stranger(std::move(silent));
    ASSERT_TRUE(stranger.listen(socketPath));

    SingleInstance later(folder);
    auto forwarded = std::async(std::launch::async, [&] { return later.forward(scanRequest("/srv/asked")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return hungUp.load() > 0; }));
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QSignalSpy scans(&first, &SingleInstance::scanRequested);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    EXPECT_TRUE(forwarded.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.count() == 1; }));
    EXPECT_EQ(scans.at(0).at(0).toByteArray(), QByteArray("/srv/asked"));
}

TEST(SingleInstance, LockIsReleasedWithTheInstance) {
    TempDir temp;
    const std::string folder = temp / "Tavrik";
    {
        SingleInstance first(folder);
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    }
    SingleInstance next(folder);
    ASSERT_EQ(next.claim(), SingleInstance::Role::primary);
    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    SingleInstance other(folder);
    ASSERT_EQ(other.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(whileServing([&] { return other.forward({Request::Kind::activate, ""}); }));
}

// An instance on its way out lets go before anything else: its socket is gone, a peer still
// connected is hung up unanswered, and the next launch takes the lock while the old instance
// (a process whose jobs have not ended) is still there.
TEST(SingleInstance, ReleaseMakesWayForTheNextLaunchAtOnce) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    SingleInstance first(folder);
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    QLocalSocket waiting;
    waiting.connectToServer(QString::fromStdString(first.socketPath()));
    ASSERT_TRUE(waiting.waitForConnected(3000));
    QCoreApplication::processEvents();

    first.release();
    struct stat st;
    EXPECT_NE(::lstat(first.socketPath().c_str(), &st), 0) << "the socket file is removed";
    EXPECT_TRUE(waiting.waitForDisconnected(3000));
    EXPECT_TRUE(waiting.readAll().isEmpty());
    SingleInstance next(folder);
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary);
    first.release();  // again: nothing more to let go of
    EXPECT_EQ(::lstat(next.socketPath().c_str(), &st), 0) << "the next one's socket stays";
}

// A launch that finds the running instance no longer answering (its event loop ended) takes its
// place once that one lets go of the lock, and then takes the requests of later launches.
TEST(SingleInstance, ALaunchWhileTheRunningOneQuitsTakesItsPlace) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    std::string socketPath;
    {
        SingleInstance earlier(folder);  // makes the private folder, then is gone
        ASSERT_EQ(earlier.claim(), SingleInstance::Role::primary);
        socketPath = earlier.socketPath();
    }
    // The quitting one: it holds the lock, and its event loop has ended, so connections wait in
    // its backlog unanswered until it lets go of the socket and then of the lock.
    HeldLock quittingLock(folder);
    ASSERT_TRUE(quittingLock.take());
    const int listener = unansweredListener(socketPath, 4);
    ASSERT_GE(listener, 0);
    auto quits = std::async(std::launch::async, [&] {
        pollfd pending{listener, POLLIN, 0};
        const bool asked = ::poll(&pending, 1, 10000) == 1;
        ::close(listener);
        ::unlink(socketPath.c_str());
        quittingLock.letGo();
        return asked;
    });

    SingleInstance launch(folder);
    ASSERT_EQ(launch.claim(), SingleInstance::Role::secondary);
    EXPECT_EQ(launch.handOver(scanRequest("/srv/asked")), SingleInstance::HandOver::claimed);
    EXPECT_TRUE(quits.get()) << "the launch asked the quitting one first";

    QSignalSpy scans(&launch, &SingleInstance::scanRequested);
    SingleInstance later(folder);
    ASSERT_EQ(later.claim(), SingleInstance::Role::secondary);
    EXPECT_EQ(whileServing([&] { return later.handOver(scanRequest("/srv/later")); }), SingleInstance::HandOver::taken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.count() == 1; }));
    EXPECT_EQ(scans.at(0).at(0).toByteArray(), QByteArray("/srv/later"));
}

// A holder of the lock that takes nothing (its window busy, the process stopped) is never taken
// over, however long it is silent: the launch leaves its lock and its socket alone and waits on
// until told to stop, until the holder answers, or until it lets go of the lock, and then takes
// the requests of later launches.
TEST(SingleInstance, AHolderThatAnswersNothingIsNeverTakenOver) {
    TempDir temp;
    const std::string folder = temp / "run/Tavrik";
    std::string socketPath;
    {
        SingleInstance earlier(folder);
        ASSERT_EQ(earlier.claim(), SingleInstance::Role::primary);
        socketPath = earlier.socketPath();
    }
    HeldLock stuckLock(folder);
    ASSERT_TRUE(stuckLock.take());
    // Its socket takes connections into its backlog, and nothing answers them until it wakes.
    const int listener = unansweredListener(socketPath, 64);
    ASSERT_GE(listener, 0);
    struct stat socketBefore {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &socketBefore), 0);

    SingleInstance launch(folder);
    ASSERT_EQ(launch.claim(), SingleInstance::Role::secondary);
    EXPECT_EQ(launch.handOver(scanRequest("/srv/asked"), 300), SingleInstance::HandOver::notTaken);
    struct stat socketAfter {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &socketAfter), 0) << "its socket stays";
    EXPECT_EQ(socketAfter.st_ino, socketBefore.st_ino);
    EXPECT_TRUE(lockIsHeld(folder)) << "its lock stays its own";

    // Told to stop, a launch that waits on gives up within a moment.
    std::atomic<bool> stop{false};
    auto stopped = std::async(std::launch::async, [&] { return launch.waitToHandOver(scanRequest("/srv/a"), stop); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    stop = true;
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(stopped.get(), SingleInstance::HandOver::notTaken);

    // The holder wakes and answers what waited on its connections: the request is taken.
    stop = false;
    auto answered = std::async(std::launch::async, [&] { return launch.waitToHandOver(scanRequest("/srv/b"), stop); });
    EXPECT_EQ(answered.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    QByteArray received;
    while (answered.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        pollfd pending{listener, POLLIN, 0};
        if (::poll(&pending, 1, 100) != 1) continue;
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        char buffer[256];
        const ssize_t count = ::read(peer, buffer, sizeof buffer);
        if (count > 0) received = QByteArray(buffer, static_cast<qsizetype>(count));
        const char acknowledgement = 0x06;
        if (count > 0) ::send(peer, &acknowledgement, 1, MSG_NOSIGNAL);
        ::close(peer);
    }
    EXPECT_EQ(answered.get(), SingleInstance::HandOver::taken);
    EXPECT_EQ(received, SingleInstance::encode(scanRequest("/srv/b")));

    // The holder quits: the waiting launch takes the lock, and listens once told to.
    auto claimed = std::async(std::launch::async, [&] { return launch.waitToHandOver(scanRequest("/srv/c"), stop); });
    EXPECT_EQ(claimed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    ::close(listener);
    ::unlink(socketPath.c_str());
    stuckLock.letGo();
    ASSERT_EQ(claimed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(claimed.get(), SingleInstance::HandOver::claimed);
    EXPECT_TRUE(lockIsHeld(folder));
    ASSERT_TRUE(launch.listen());

    QSignalSpy scans(&launch, &SingleInstance::scanRequested);
    SingleInstance later(folder);
    ASSERT_EQ(later.claim(), SingleInstance::Role::secondary);
    EXPECT_EQ(whileServing([&] { return later.handOver(scanRequest("/srv/later")); }), SingleInstance::HandOver::taken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.count() == 1; }));
    EXPECT_EQ(scans.at(0).at(0).toByteArray(), QByteArray("/srv/later"));
}

TEST(SingleInstance, FolderMustBePrivate) {
    TempDir temp;
    // A folder we own that others can read is made private.
    const std::string open = temp.mkdirs("open");
    ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
    SingleInstance instance(open);
    EXPECT_EQ(instance.claim(), SingleInstance::Role::primary);
    struct stat st;
    ASSERT_EQ(::lstat(open.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in place of the folder could lead anywhere: run alone rather than follow it.
    const std::string target = temp.mkdirs("target");
    temp.symlink(target, "link");
    SingleInstance linked(temp / "link");
    EXPECT_EQ(linked.claim(), SingleInstance::Role::standalone);
}
