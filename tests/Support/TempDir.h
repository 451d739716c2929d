#pragma once
// Test helpers: a temporary folder removed with everything in it (even unwritable
// subfolders), small file builders, and a way to run a check as an unprivileged user.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrik::test {

class TempDir {
public:
    enum class Location { temporary, memoryWhenAvailable };
    // `memoryWhenAvailable` puts the folder on /dev/shm when it is writable: trees of thousands
    // of folders are removed far faster there than from a discard-mounted disk.
    explicit TempDir(Location location = Location::temporary);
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
// The same for a body that answers with bytes: what `body` returns in the child, none when the
// child crashed or could not be started.
std::optional<std::string> answerUnprivileged(const std::function<std::string()>& body);

// Runs `body` in a forked child that has a private mount namespace: what it mounts is seen by
// it and its children only, and goes away with it. Returns the child's exit status (body's
// return value), -1 when the child crashed, or kNoPrivateMounts when the namespace could not
// be made (not root, or the system forbids it).
constexpr int kNoPrivateMounts = 126;
int runWithPrivateMounts(const std::function<int()>& body);
// Why a test skips when runWithPrivateMounts answers kNoPrivateMounts, and how to run it.
inline constexpr const char* kPrivateMountsNeeded =
    "needs its own mount namespace: run as root (as CI does), or under `unshare --map-root-user --mount`";

// Inside runWithPrivateMounts: mounts a tmpfs of `size` (mount's "size=" value) at `folder`.
bool mountTmpfs(const std::string& folder, const char* size = "4m");
// Writes a file named ".filler" into `folder` until its file system has no block left; true
// when it ended full.
bool fillFileSystem(const std::string& folder);
// Inside runWithPrivateMounts: a fresh small tmpfs over isolatedTrashHome()'s folder with its
// "home" and "data" folders and the home trash's "files" and "info" folders made again, so that
// the home folder and its Trash share a file system that tests can fill.
// False, mounting nothing, when the test's own process did not make that folder before the child:
// the child ends without removing anything, so a folder it made would stay behind.
bool mountTmpfsHome();

// The whole file, empty when it cannot be read.
std::string readFile(const std::string& path);
// lstat succeeds (a dangling link exists).
bool pathExists(const std::string& path);

// Points HOME and XDG_DATA_HOME at a folder of their own, once per process, and returns it.
// GLib reads both once, so tests that use the real Trash call this before anything else.
const TempDir& isolatedTrashHome();

// True when the process runs as root (CI does).
bool runningAsRoot();

// Allocated bytes of a path as the scanner counts them (st_blocks * 512), 0 on failure.
long long allocatedBytesOf(const std::string& path);

}  // namespace tavrik::test
