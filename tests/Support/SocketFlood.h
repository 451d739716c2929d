#pragma once
// Peers that connect to a local socket and never say a word. The process's descriptor limit is
// lowered for the while to `spare` beyond those open now, so that a listener in the same process
// runs out of descriptors while connections wait for it to accept them.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrik::test {

class SocketFlood {
public:
    SocketFlood(const std::string& path, int count, int spare) {
        {
            // The undefined-behaviour sanitizer checks an object's type through a pipe of its own,
            // which it cannot open once no descriptor is left, and then takes a sound object for a
            // broken one: a call on a socket notifier made here, while it can, tells it the type.
            // The application's event filters are asked about it as the QObject they take.
            QSocketNotifier notifier(0, QSocketNotifier::Read);
            notifier.setEnabled(false);
            QEvent activation(QEvent::SockAct);
            QCoreApplication::sendEvent(&notifier, &activation);
        }
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(openDescriptors() + spare);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Peers connect without the event loop running until no descriptor is left, so that the
        // listener then meets a backlog with none to accept it into; then it runs, and again.
        for (int peer = 0; peer < count; ++peer) {
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (descriptor < 0) {
                ++refused_;  // out of descriptors: the listener has the backlog to take
                QCoreApplication::processEvents();
                continue;
            }
            if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ++refused_;  // a full backlog
                ::close(descriptor);
                QCoreApplication::processEvents();
            } else {
                peers_.push_back(descriptor);
            }
        }
        QCoreApplication::processEvents();
    }
    ~SocketFlood() { release(); }
    SocketFlood(const SocketFlood&) = delete;
    SocketFlood& operator=(const SocketFlood&) = delete;

    // Connections made, and attempts that found no room.
    int connected() const { return static_cast<int>(peers_.size()); }
    int refused() const { return refused_; }

    // Hangs up every peer and gives the process its descriptors back.
    void release() {
        for (int descriptor : peers_) ::close(descriptor);
        peers_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

    static int openDescriptors() {
        int count = 0;
        if (DIR* folder = ::opendir("/proc/self/fd")) {
            while (const dirent* entry = ::readdir(folder)) count += entry->d_name[0] != '.';
            ::closedir(folder);
        }
        return count;
    }

private:
    rlimit saved_{};
    std::vector<int> peers_;
    int refused_ = 0;
};

}  // namespace tavrik::test
