#include "Support/TempDir.h"

#include "Platform/MountTable.h"

#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrik::test {
namespace {

int makeWritable(const char* path, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR || type == FTW_DP) ::chmod(path, st->st_mode | S_IRWXU);
    return 0;
}

// The process that made isolatedTrashHome()'s folder (none yet: 0), and whether this process is
// the child of runWithPrivateMounts.
pid_t isolatedHomeMaker = 0;
bool inPrivateMountsChild = false;

int removeEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP || type == FTW_D || type == FTW_DNR) {
        ::rmdir(path);
    } else {
        ::unlink(path);
    }
    return 0;
}

// What is mounted at `folder` or below it, as this process sees it, the deepest first.
std::vector<std::string> mountsAtOrBelow(const std::string& folder) {
    std::vector<std::string> points;
    for (const std::string& point : MountTable::mountPoints().value_or(std::vector<std::string>{}))
        if (point == folder || point.rfind(folder + "/", 0) == 0) points.push_back(point);
    std::sort(points.begin(), points.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return points;
}

void ensureParents(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string parent = path.substr(0, slash);
    struct stat st;
    if (::lstat(parent.c_str(), &st) == 0) return;
    ensureParents(parent);
    ::mkdir(parent.c_str(), 0755);
}

}  // namespace

TempDir::TempDir(Location location) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = base && *base ? base : "/tmp";
    struct stat shm;
    if (location == Location::memoryWhenAvailable && ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) &&
        ::access("/dev/shm", W_OK) == 0) {
        folder = "/dev/shm";
    }
    std::string pattern = folder + "/tavrik-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    ::chmod(buffer.data(), 0755);  // readable by the unprivileged child too
    char* real = ::realpath(buffer.data(), nullptr);
    path_ = real ? real : buffer.data();
    std::free(real);
}

TempDir::~TempDir() {
    // A test that mounted something inside the folder (in a mount namespace of its own) may still
    // have it mounted: a mount point cannot be removed, and would stay behind, empty, once the
    // namespace goes.
    for (int round = 0; round < 8; ++round) {
        const std::vector<std::string> mounted = mountsAtOrBelow(path_);
        if (mounted.empty()) break;
        bool unmounted = false;
        for (const std::string& point : mounted) unmounted = ::umount2(point.c_str(), MNT_DETACH) == 0 || unmounted;
        if (!unmounted) break;
    }
    ::nftw(path_.c_str(), makeWritable, 32, FTW_PHYS);
    ::nftw(path_.c_str(), removeEntry, 32, FTW_PHYS | FTW_DEPTH);
}

std::string TempDir::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::string TempDir::mkdirs(std::string_view relative) const {
    std::string full = *this / relative;
    ensureParents(full + "/x");
    return full;
}

std::string TempDir::writeFile(std::string_view relative, size_t size) const {
    return writeFile(relative, std::string(size, 'x'));
}

std::string TempDir::writeFile(std::string_view relative, std::string_view contents) const {
    std::string full = *this / relative;
    ensureParents(full);
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + full);
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return full;
}

std::string TempDir::symlink(std::string_view target, std::string_view relative) const {
    std::string full = *this / relative;
    ensureParents(full);
    if (::symlink(std::string(target).c_str(), full.c_str()) != 0) throw std::runtime_error("symlink failed");
    return full;
}

int runUnprivileged(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(125);
        }
        int rc = body();
        ::_exit(rc);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<std::string> answerUnprivileged(const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    std::string answer;
    // The parent reads while the child writes, so an answer larger than the pipe holds gets through.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0) answer.append(buffer, static_cast<size_t>(got));
        }
    });
    const int status = runUnprivileged([&] {
        ::close(pipeEnds[0]);
        const std::string bytes = body();
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t written = ::write(pipeEnds[1], rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return 1;
            rest.remove_prefix(static_cast<size_t>(written));
        }
        return 0;
    });
    ::close(pipeEnds[1]);
    reader.join();
    ::close(pipeEnds[0]);
    if (status != 0) return std::nullopt;
    return answer;
}

int runWithPrivateMounts(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Private all the way down, so no mount made here propagates back to the host.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(kNoPrivateMounts);
        }
        inPrivateMountsChild = true;
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool mountTmpfs(const std::string& folder, const char* size) {
    const std::string options = std::string("size=") + size;
    return ::mount("tavrik-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool fillFileSystem(const std::string& folder) {
    const int fd = ::open((folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'x');
    ssize_t written = 0;
    while ((written = ::write(fd, block.data(), block.size())) > 0) {
    }
    const bool full = written < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
}

bool mountTmpfsHome() {
    // The child ends without removing anything: a home made here first would stay behind.
    if (inPrivateMountsChild && isolatedHomeMaker == 0) return false;
    const TempDir& base = isolatedTrashHome();
    if (!mountTmpfs(base.path())) return false;
    for (const char* folder : {"home", "data/Trash/files", "data/Trash/info"}) base.mkdirs(folder);
    return true;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

const TempDir& isolatedTrashHome() {
    static TempDir dir;
    static const bool pointed = [] {
        isolatedHomeMaker = ::getpid();
        ::setenv("HOME", dir.mkdirs("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.mkdirs("data").c_str(), 1);
        return true;
    }();
    (void)pointed;
    return dir;
}

bool runningAsRoot() { return ::geteuid() == 0; }

long long allocatedBytesOf(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_blocks) * 512;
}

}  // namespace tavrik::test
