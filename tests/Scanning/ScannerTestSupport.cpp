#include "Scanning/ScannerTestSupport.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrik::test {

void removeDeepChain(const std::string& base) {
    // Lifts the chain one level at a time at its top, so every call uses a short path.
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    for (;;) {
        ::unlinkat(fd, "d/leaf", 0);
        if (::renameat(fd, "d/d", fd, "lifted") != 0) break;
        ::unlinkat(fd, "d", AT_REMOVEDIR);
        ::renameat(fd, "lifted", fd, "d");
    }
    ::unlinkat(fd, "d", AT_REMOVEDIR);
    ::close(fd);
}

ChainDir::ChainDir() {
    struct stat info {};
    const bool memory =
        ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0;
    std::string pattern = std::string(memory ? "/dev/shm" : "/tmp") + "/tavrik-chain-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) path_ = buffer.data();
    ::chmod(path_.c_str(), 0755);
}

ChainDir::~ChainDir() {
    if (path_.empty()) return;
    removeDeepChain(path_);
    ::rmdir(path_.c_str());
}

}  // namespace tavrik::test
