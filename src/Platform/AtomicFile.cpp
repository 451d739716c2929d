#include "Platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

#include "Platform/Paths.h"

namespace AtomicFile {
namespace {

bool fail(std::string* error, int code) {
    if (error) *error = std::strerror(code);
    return false;
}

constexpr size_t kSuffixLength = 10;
constexpr std::string_view kTemporaryExtension = ".tmp";

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(kSuffixLength, 'x');
    for (char& c : out) c = alphabet[generator() % (sizeof alphabet - 1)];
    return out;
}

// ".<name>.<suffix>.tmp" with a non-empty name, as `write` makes them.
bool isTemporaryName(std::string_view name) {
    const size_t tail = 1 + kSuffixLength + kTemporaryExtension.size();
    if (name.size() < 1 + 1 + tail || name.front() != '.') return false;
    if (name.substr(name.size() - kTemporaryExtension.size()) != kTemporaryExtension) return false;
    const std::string_view suffix = name.substr(name.size() - tail + 1, kSuffixLength);
    return name[name.size() - tail] == '.' &&
           std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

}  // namespace

bool write(const std::string& path, std::string_view bytes, mode_t mode, std::string* error) {
    const std::string folder = Paths::deletingLastComponent(path);
    const std::string name = Paths::lastComponent(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = Paths::appending(folder, "." + name + "." + randomSuffix() + ".tmp");
        // 0600 at creation whatever the umask; widened to `mode` before the rename if asked.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) return fail(error, errno);
    }
    if (fd < 0) return fail(error, EEXIST);

    auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(error, code);
    };
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon(errno);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return fail(error, code);
    }
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int sweepTemporaries(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return 0;
    DIR* stream = ::fdopendir(dir);
    if (!stream) {
        ::close(dir);
        return 0;
    }
    // Names first, removals after: unlinking while reading may skip or repeat entries.
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(stream)) {
        if (isTemporaryName(entry->d_name)) found.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const std::string& name : found) {
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(dir, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(stream);
    return removed;
}

mode_t modeForReplacing(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    // umask() can only be read by setting it, which would race with other threads creating files.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
        return static_cast<mode_t>(0666 & ~mask);
    }
    return 0600;
}

}  // namespace AtomicFile
