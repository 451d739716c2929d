#pragma once
// Test helpers: a temporary folder removed with everything in it (even unwritable
// subfolders), small file builders, and a way to run a check as an unprivileged user.

#include <functional>
#include <string>
#include <string_view>

namespace tavrik::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(std::string_view relative) const;

    // Creates the folder and its missing parents; returns its path.
    std::string mkdirs(std::string_view relative) const;
    // Creates parents as needed and writes `size` bytes of non-zero data; returns the path.
    std::string writeFile(std::string_view relative, size_t size) const;
    std::string writeFile(std::string_view relative, std::string_view contents) const;
    std::string symlink(std::string_view target, std::string_view relative) const;

private:
    std::string path_;
};

// Runs `body` in a forked child. Under root the child drops to uid/gid 65534 first, so
// permission checks apply. Returns the child's exit status (body's return value), or -1
// when the child crashed.
int runUnprivileged(const std::function<int()>& body);

// True when the process runs as root (CI does).
bool runningAsRoot();

// Allocated bytes of a path as the scanner counts them (st_blocks * 512), 0 on failure.
long long allocatedBytesOf(const std::string& path);

}  // namespace tavrik::test
