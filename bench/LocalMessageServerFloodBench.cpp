// A connection flood against the local message server, which serves both the single-instance
// socket and the widget host's reload socket (a one-shot measurement, not a benchmark loop):
//
//   LocalMessageServerFloodBench [CONNECTIONS] [IDLE PEERS]
//
// The server runs on the main thread's event loop, as in the application, with the application's
// limits (16 connections, a 2 s deadline). Threads of this process meanwhile connect and hang
// up as fast as they can, CONNECTIONS times in all (100,000 by default), while IDLE PEERS (1,000)
// connect, say nothing, and connect again whenever they are cut. A 5 ms heartbeat timer measures
// the event loop's longest gap, a valid request is sent every 250 ms during the flood and timed
// until answered, and one more is timed once the flood is over. Halfway through the flood the
// process sends itself SIGTERM, timed until the application's handler hears it on the main
// thread. Memory: the resident size before, after and at its peak.
//
// Goals: every request answered and the signal heard within 1 s, no gap of the event loop over
// 100 ms, and the resident size after the flood within 16 MiB of the size before. Exits 1 when
// one is missed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/LocalMessageServer.h"
#include "Platform/TerminationSignals.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A "Name:   123 kB" line of /proc/self/status, in KiB.
long kibibytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
    return -1;
}

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A connected socket, or -1 when the backlog is full or nothing listens.
int connectOnce(const sockaddr_un& address, bool blocking) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (descriptor < 0) return -1;
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Connects (again while the backlog is full), sends one line and waits for "ok"; the time it
// took from the first attempt, or a negative time after 10 s without an answer.
double timedRequest(const sockaddr_un& address) {
    const Clock::time_point start = Clock::now();
    while (millisecondsSince(start) < 10'000) {
        const int descriptor = connectOnce(address, false);
        if (descriptor < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const char line[] = "request\n";
        bool answered = false;
        if (::send(descriptor, line, sizeof line - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof line - 1)) {
            pollfd answer{descriptor, POLLIN, 0};
            std::string reply;
            while (::poll(&answer, 1, 10'000) > 0) {
                char buffer[16];
                const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
                if (count <= 0) break;
                reply.append(buffer, static_cast<size_t>(count));
            }
            answered = reply == "ok";
        }
        ::close(descriptor);
        if (answered) return millisecondsSince(start);
        // Let go unanswered: asked again, as a launch does.
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long connections = argc > 1 ? std::atol(argv[1]) : 100'000;
    const int idlePeers = argc > 2 ? std::atoi(argv[2]) : 1'000;

    char folder[] = "/tmp/tavrik-flood-XXXXXX";
    if (!::mkdtemp(folder)) return 2;
    const std::string path = std::string(folder) + "/server.sock";
    LocalMessageServer::Options options;
    options.frame = [](const QByteArray& received, qsizetype* length) {
        const qsizetype end = received.indexOf('\n');
        if (end < 0) return LocalMessageServer::Frame::incomplete;
        *length = end + 1;
        return LocalMessageServer::Frame::complete;
    };
    options.maxConnections = 16;
    options.maxMessageBytes = 4096;
    options.deadline = std::chrono::milliseconds(2000);
    options.reply = "ok";
    LocalMessageServer server(std::move(options));
    if (!server.listen(path)) {
        std::fprintf(stderr, "cannot listen at %s\n", path.c_str());
        return 2;
    }
    long served = 0;
    QObject::connect(&server, &LocalMessageServer::messageReceived, [&served] { ++served; });
    const sockaddr_un address = addressOf(path);
    const long residentBefore = kibibytes("VmRSS");

    std::atomic<long> made{0};
    std::atomic<long> refused{0};
    std::atomic<bool> flooding{true};
    std::atomic<bool> stopping{false};
    const Clock::time_point floodStart = Clock::now();
    std::atomic<double> floodMilliseconds{0};

    std::vector<std::thread> threads;
    for (int worker = 0; worker < 3; ++worker) {
        threads.emplace_back([&] {
            while (flooding) {
                const int descriptor = connectOnce(address, false);
                if (descriptor < 0) {
                    ++refused;
                    std::this_thread::yield();
                    continue;
                }
                ::close(descriptor);
                if (++made >= connections && flooding.exchange(false))
                    floodMilliseconds = millisecondsSince(floodStart);
            }
        });
    }
    // Idle peers that connect again as soon as they are cut.
    threads.emplace_back([&] {
        std::vector<pollfd> peers;
        for (int peer = 0; peer < idlePeers; ++peer) peers.push_back({connectOnce(address, false), POLLIN, 0});
        while (flooding) {
            for (pollfd& peer : peers) {
                if (peer.fd < 0) peer.fd = connectOnce(address, false);
            }
            if (::poll(peers.data(), peers.size(), 10) <= 0) continue;
            for (pollfd& peer : peers) {
                if (peer.fd < 0 || peer.revents == 0) continue;
                char byte;
                if (::recv(peer.fd, &byte, 1, MSG_DONTWAIT) == 0) {
                    ::close(peer.fd);
                    peer.fd = connectOnce(address, false);
                    ++made;
                }
            }
        }
        for (pollfd& peer : peers) {
            if (peer.fd >= 0) ::close(peer.fd);
        }
    });
    // Valid requests during the flood, one every 250 ms.
    std::mutex timesMutex;
    std::vector<double> duringFlood;
    threads.emplace_back([&] {
        while (flooding) {
            const double took = timedRequest(address);
            {
                std::lock_guard lock(timesMutex);
                duringFlood.push_back(took);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });

    // A termination signal halfway through, heard as the application hears it.
    TerminationSignals termination(std::chrono::minutes(10));
    bool signalled = false;
    Clock::time_point signalledAt;
    double signalHeardAfter = -1;
    QObject::connect(&termination, &TerminationSignals::received,
                     [&] { signalHeardAfter = millisecondsSince(signalledAt); });

    // The event loop's longest gap while the flood runs.
    double longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.callOnTimeout([&] {
        longestGap = std::max(longestGap, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        if (!signalled && made.load() >= connections / 2) {
            signalled = true;
            signalledAt = Clock::now();
            ::kill(::getpid(), SIGTERM);
        }
        if (!flooding && !stopping) {
            stopping = true;
            QCoreApplication::quit();
        }
    });
    heartbeat.start(5);
    app.exec();
    heartbeat.stop();
    for (std::thread& thread : threads) thread.join();

    // After the flood: one more request, served by a loop that has nothing else to do.
    double afterFlood = -1;
    std::thread last([&] {
        afterFlood = timedRequest(address);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    last.join();
    const long residentAfter = kibibytes("VmRSS");
    const long residentPeak = kibibytes("VmHWM");
    server.close();
    ::rmdir(folder);

    std::sort(duringFlood.begin(), duringFlood.end());
    const bool lost = !duringFlood.empty() && duringFlood.front() < 0;
    const double slowest = duringFlood.empty() ? 0 : duringFlood.back();
    std::printf("flood: %ld connections in %.0f ms (%ld attempts found the backlog full), %d idle peers\n",
                made.load(), floodMilliseconds.load(), refused.load(), idlePeers);
    std::printf("requests during the flood: %zu, slowest answered in %.1f ms%s\n", duringFlood.size(), slowest,
                lost ? ", some never answered" : "");
    std::printf("request after the flood: answered in %.1f ms\n", afterFlood);
    std::printf("event loop: longest gap %.1f ms; SIGTERM heard after %.1f ms\n", longestGap, signalHeardAfter);
    std::printf("resident: %ld KiB before, %ld KiB after, %ld KiB at the peak; %ld messages served\n",
                residentBefore, residentAfter, residentPeak, served);
    const bool met = !lost && slowest <= 1000 && afterFlood >= 0 && afterFlood <= 1000 && longestGap <= 100 &&
                     signalHeardAfter >= 0 && signalHeardAfter <= 1000 &&
                     residentAfter - residentBefore <= 16 * 1024;
    std::printf("goals (each request and the signal within 1 s, gaps within 100 ms, 16 MiB): %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
