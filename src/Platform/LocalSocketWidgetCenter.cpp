#include "Platform/LocalSocketWidgetCenter.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/Paths.h"

LocalSocketWidgetCenter::LocalSocketWidgetCenter(std::string socketPath)
    : socketPath_(std::move(socketPath)) {}

std::string LocalSocketWidgetCenter::defaultSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        return Paths::appending(Paths::standardized(runtime), "tavrik-widget.sock");
    }
    return "/tmp/tavrik-" + std::to_string(::getuid()) + "/widget.sock";
}

std::string LocalSocketWidgetCenter::message(std::string_view kind) {
    return "reload " + std::string(kind) + "\n";
}

void LocalSocketWidgetCenter::reloadTimelines(std::string_view kind) {
    const int fd = connectAndWrite(kind);
    if (fd >= 0) ::close(fd);
}

bool LocalSocketWidgetCenter::send(std::string_view kind, std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const int fd = connectAndWrite(kind);
    if (fd < 0) return false;
    bool acknowledged = false;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd answer{fd, POLLIN, 0};
        const int ready = ::poll(&answer, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        acknowledged = n == 1 && byte == kAcknowledgement;
        break;
    }
    ::close(fd);
    return acknowledged;
}

int LocalSocketWidgetCenter::connectAndWrite(std::string_view kind) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());

    // Another user's socket (possible under a shared /tmp) is not our widget host.
    struct stat st;
    if (::lstat(socketPath_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
        return -1;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = message(kind);
        const ssize_t n = ::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(line.size())) return fd;
    }
    ::close(fd);
    return -1;
}
