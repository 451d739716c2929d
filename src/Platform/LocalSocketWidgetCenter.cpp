#include "Platform/LocalSocketWidgetCenter.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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
    send(kind);
}

bool LocalSocketWidgetCenter::send(std::string_view kind) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());

    // Another user's socket (possible under a shared /tmp) is not our widget host.
    struct stat st;
    if (::lstat(socketPath_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) {
        return false;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = message(kind);
        const ssize_t n = ::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        sent = n == static_cast<ssize_t>(line.size());
    }
    ::close(fd);
    return sent;
}
