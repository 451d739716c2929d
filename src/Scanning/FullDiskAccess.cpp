#include "Scanning/FullDiskAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "Platform/Paths.h"

namespace FullDiskAccess {

FullDiskAccessState check() {
    return check(Paths::homeDirectory());
}

FullDiskAccessState check(const std::string& home) {
    struct Probe {
        const char* suffix;
        bool folder;
    };
    static constexpr std::array<Probe, 4> kProbes = {{{"/Application Support/com.apple.TCC/TCC.db", false},
                                                      {"/Safari/History.db", false},
                                                      {"/Messages/chat.db", false},
                                                      {"/Mail", true}}};
    bool denied = false;
    bool present = false;
    for (const Probe& probe : kProbes) {
        const std::string path = home + "/Library" + probe.suffix;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == EACCES || errno == EPERM) denied = true;
            continue;
        }
        const bool expectedType = probe.folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
        if (!expectedType) {
            present = true;
            continue;
        }
        const int flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (probe.folder ? O_DIRECTORY : 0);
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0) {
            ::close(fd);
            return FullDiskAccessState::verified;
        }
        present = true;
        if (errno == EACCES || errno == EPERM) denied = true;
    }
    return denied || present ? FullDiskAccessState::notVerified : FullDiskAccessState::unavailable;
}

}  // namespace FullDiskAccess
