#include <gtest/gtest.h>

#include "Platform/LocalMessageServer.h"
#include "Support/SocketFlood.h"
#include "Support/TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

using tavrik::test::SocketFlood;
using tavrik::test::TempDir;

namespace {

constexpr std::size_t kLimit = 8;

// Messages are lines; the reply is "ok". A peer is cut `deadline` after it connected (the
// server's own default when none is given).
LocalMessageServer::Options lines(std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
    LocalMessageServer::Options options;
    if (deadline) options.deadline = *deadline;
    options.frame = [](const QByteArray& received, qsizetype* length) {
        const qsizetype end = received.indexOf('\n');
        if (end < 0) return LocalMessageServer::Frame::incomplete;
        if (end == 0) return LocalMessageServer::Frame::invalid;
        *length = end + 1;
        return LocalMessageServer::Frame::complete;
    };
    options.maxConnections = kLimit;
    options.maxMessageBytes = 64;
    options.reply = "ok";
    return options;
}

int connectTo(const std::string& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Connects, sends `bytes` and reads until the server hangs up; what it answered.
std::string converse(const std::string& path, const std::string& bytes) {
    const int descriptor = connectTo(path);
    if (descriptor < 0) return "(no connection)";
    if (::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        ::close(descriptor);
        return "(not sent)";
    }
    std::string answer;
    char buffer[64];
    ssize_t count;
    while ((count = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(count));
    ::close(descriptor);
    return answer;
}

// Runs `work` on a thread of its own while this thread's event loop serves.
template <typename Work>
auto whileServing(Work work) {
    auto future = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    return future.get();
}

}  // namespace

TEST(LocalMessageServer, AnswersEachWholeMessageOnceAndDropsTheRest) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines());
    ASSERT_TRUE(server.listen(path));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QSignalSpy messages(&server, &LocalMessageServer::messageReceived);

    EXPECT_EQ(whileServing([&] { return converse(path, "hello\n"); }), "ok");
    EXPECT_EQ(whileServing([&] { return converse(path, "\n"); }), "") << "invalid: dropped unanswered";
    EXPECT_EQ(whileServing([&] { return converse(path, std::string(100, 'x')); }), "") << "too long";
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toByteArray(), QByteArray("hello\n"));

    // A socket left by a process that is gone gives way; anything else at the path does not.
    LocalMessageServer next(lines());
    EXPECT_FALSE(next.listen(temp.writeFile("plain-file", "x")));
    server.close();
    EXPECT_NE(::lstat(path.c_str(), &st), 0) << "its socket file goes with it";
}

// A hundred peers at once while the limit's worth of others hold their connections without a
// word: each newcomer takes the place of the oldest, so every message gets through, and the
// server never holds more connections than its limit.
TEST(LocalMessageServer, IdlePeersNeverKeepOthersOut) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    // Far beyond the test's length: the idle peers are never let go on their own.
    LocalMessageServer server(lines(std::chrono::minutes(10)));
    ASSERT_TRUE(server.listen(path));
    QSignalSpy messages(&server, &LocalMessageServer::messageReceived);
    std::vector<int> idle;
    for (std::size_t peer = 0; peer < kLimit; ++peer) idle.push_back(connectTo(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == kLimit; }));

    std::atomic<int> answered{0};
    std::size_t mostOpen = 0;
    auto all = std::async(std::launch::async, [&] {
        std::vector<std::thread> peers;
        for (int peer = 0; peer < 100; ++peer) {
            peers.emplace_back([&, peer] {
                // A peer let go before its message was read asks again, as a launch does.
                for (int attempt = 0; attempt < 100; ++attempt) {
                    if (converse(path, "peer " + std::to_string(peer) + "\n") == "ok") {
                        ++answered;
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
                }
            });
        }
        for (std::thread& thread : peers) thread.join();
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            mostOpen = std::max(mostOpen, server.openConnections());
            return all.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        20000));
    all.get();
    EXPECT_EQ(answered.load(), 100);
    EXPECT_LE(mostOpen, kLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == 100; }));
    for (int descriptor : idle) ::close(descriptor);
}

// Far more idle peers than the process has descriptors for: accepting waits for descriptors to
// come back instead of giving up, the socket stays, and the next message is served.
TEST(LocalMessageServer, KeepsListeningThroughAFloodThatExhaustsTheDescriptors) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines());
    ASSERT_TRUE(server.listen(path));
    QSignalSpy messages(&server, &LocalMessageServer::messageReceived);
    {
        SocketFlood flood(path, 400, 48);
        EXPECT_GT(flood.refused(), 0) << "the flood should have run the process out of descriptors";
        EXPECT_LE(server.openConnections(), kLimit);
        EXPECT_TRUE(server.isListening());
    }
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(whileServing([&] { return converse(path, "after\n"); }), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == 1; }));
}

// What a peer has heard from the server so far, without waiting: its reply and whether it hung
// up ("open" while it has done neither).
std::string heard(int descriptor) {
    std::string answer;
    char buffer[64];
    while (true) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) {
            answer.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count == 0) return answer.empty() ? "cut" : answer;
        return answer.empty() ? "open" : answer + " (open)";
    }
}

// A peer the server took before a burst of others, whose message came only once the burst was
// waiting to be taken: its message is read before a newcomer takes its place, and it is answered.
TEST(LocalMessageServer, APeerThatConnectedBeforeABurstIsServed) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines(std::chrono::minutes(10)));
    ASSERT_TRUE(server.listen(path));
    QSignalSpy messages(&server, &LocalMessageServer::messageReceived);
    const int early = connectTo(path);
    ASSERT_GE(early, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 1; }));

    std::vector<int> burst;
    for (int peer = 0; peer < 3 * LocalMessageServer::kAcceptsPerTurn; ++peer) burst.push_back(connectTo(path));
    ASSERT_EQ(::send(early, "early\n", 6, MSG_NOSIGNAL), 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == 1; }));
    EXPECT_EQ(messages.at(0).at(0).toByteArray(), QByteArray("early\n"));
    EXPECT_EQ(heard(early), "ok");
    ::close(early);
    for (int descriptor : burst) ::close(descriptor);
}

// Far more peers than the limit at once, every tenth with its message sent as it connected, the
// others silent. The server takes them a batch per turn of the event loop (a timer due at once
// fires before all were taken), lets the silent ones go oldest first, answers every message that
// came, and keeps the newest silent ones.
TEST(LocalMessageServer, PeersBeyondTheLimitGoOldestFirstAndEveryMessageThatCameIsAnswered) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines(std::chrono::minutes(10)));
    ASSERT_TRUE(server.listen(path));
    QSignalSpy messages(&server, &LocalMessageServer::messageReceived);

    const int count = 4 * LocalMessageServer::kAcceptsPerTurn;
    std::vector<int> peers;
    for (int peer = 0; peer < count; ++peer) {
        peers.push_back(connectTo(path));
        ASSERT_GE(peers.back(), 0);
        if (peer % 10 == 0) {
            const std::string message = "peer " + std::to_string(peer) + "\n";
            ASSERT_EQ(::send(peers.back(), message.data(), message.size(), MSG_NOSIGNAL),
                      static_cast<ssize_t>(message.size()));
        }
    }
    const auto settled = [&] {
        int done = 0;
        for (int peer = 0; peer < count; ++peer) {
            char byte;
            const ssize_t got = ::recv(peers[peer], &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            done += got >= 0;
        }
        return done;
    };
    // What was settled at each turn of the event loop.
    std::vector<int> turns;
    QTimer everyTurn;
    everyTurn.callOnTimeout([&] { turns.push_back(settled()); });
    everyTurn.start(0);
    const int silentKept = static_cast<int>(kLimit);
    const int messageCount = (count + 9) / 10;
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() == count - silentKept; }));
    everyTurn.stop();
    EXPECT_TRUE(std::any_of(turns.begin(), turns.end(), [&](int done) { return done > 0 && done < count - silentKept; }))
        << "all were taken in one turn";

    // The silent peers in the order they came: all but the newest are let go.
    std::vector<int> silent;
    for (int peer = 0; peer < count; ++peer) {
        if (peer % 10 == 0) {
            EXPECT_EQ(heard(peers[peer]), "ok") << "peer " << peer;
        } else {
            silent.push_back(peer);
        }
    }
    for (size_t index = 0; index < silent.size(); ++index) {
        const bool newest = index + kLimit >= silent.size();
        EXPECT_EQ(heard(peers[silent[index]]), newest ? "open" : "cut") << "peer " << silent[index];
    }
    EXPECT_EQ(server.openConnections(), kLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.count() == messageCount; }));
    for (int descriptor : peers) ::close(descriptor);
}

// Shutting down hangs up on the peers still open, unanswered, and stops listening.
TEST(LocalMessageServer, ShuttingDownHangsUpOnOpenPeers) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines(std::chrono::minutes(10)));
    ASSERT_TRUE(server.listen(path));
    const int waiting = connectTo(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 1; }));
    server.shutDown();
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.openConnections(), 0u);
    EXPECT_EQ(heard(waiting), "cut");
    EXPECT_LT(connectTo(path), 0) << "nothing listens there";
    ::close(waiting);
}

// A peer that connects and says nothing is let go at its deadline.
TEST(LocalMessageServer, ASilentPeerIsLetGoAtItsDeadline) {
    TempDir temp;
    const std::string path = temp / "server.sock";
    LocalMessageServer server(lines(std::chrono::milliseconds(50)));
    ASSERT_TRUE(server.listen(path));
    const int silent = connectTo(path);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 1; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }));
    char byte;
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "hung up";
    ::close(silent);
}
