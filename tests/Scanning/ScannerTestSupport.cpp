#include "Scanning/ScannerTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <utility>

#include <gtest/gtest.h>

namespace tavrik::test {

size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

FileKey keyOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return FileKey::of(info);
}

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

namespace {

void countFolder(int fd, IndependentCount& count, std::set<std::pair<dev_t, ino_t>>& seen) {
    ++count.folders;
    DIR* stream = ::fdopendir(fd);
    if (!stream) return;
    std::vector<std::string> folders;
    while (struct dirent* entry = ::readdir(stream)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(::dirfd(stream), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            folders.push_back(name);
        } else if (S_ISREG(info.st_mode)) {
            ++count.files;
            if (seen.insert({info.st_dev, info.st_ino}).second) count.bytes += info.st_blocks * 512;
        }
    }
    for (const std::string& name : folders) {
        int child = ::openat(::dirfd(stream), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) countFolder(child, count, seen);
    }
    ::closedir(stream);
}

}  // namespace

std::string writeSharedTree(TempDir& dir) {
    dir.writeFile("root/shared/a", 40'000);
    dir.writeFile("root/shared/deep/b", 50'000);
    dir.writeFile("root/other/c", 9000);
    return dir / "root";
}

IndependentCount countTree(const std::string& root) {
    IndependentCount count;
    std::set<std::pair<dev_t, ino_t>> seen;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) countFolder(fd, count, seen);
    return count;
}

ChainDir::~ChainDir() { removeDeepChain(dir_.path()); }

}  // namespace tavrik::test
