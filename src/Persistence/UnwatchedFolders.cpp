#include "Persistence/UnwatchedFolders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <system_error>
#include <thread>

#include "Platform/CrashHandler.h"

namespace {

// How many folders a check reads between two looks at the clock, and takes at a time.
constexpr std::size_t kReadsPerClockLook = 256;
constexpr std::size_t kFoldersPerTurn = 512;
// A check takes one more thread for so many folders, up to so many.
constexpr std::size_t kFoldersPerHelper = 8192;
constexpr std::size_t kMostHelpers = 3;

}  // namespace

bool UnwatchedFolders::readChangeTime(const std::string& path, std::string_view name, int parentFd,
                                      ChangeTime& time) {
    struct stat info {};
    const int read = parentFd >= 0
                         ? ::fstatat(parentFd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW)
                         : ::lstat(path.c_str(), &info);
    if (read != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    time = {static_cast<int64_t>(info.st_ctim.tv_sec), static_cast<int64_t>(info.st_ctim.tv_nsec)};
    return true;
}

int UnwatchedFolders::add(int parent, std::string_view name, const std::string& path, int parentFd,
                          bool timed) {
    ChangeTime time;
    if (!readChangeTime(path, name, parentFd, time)) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR && error != EACCES) {
            std::lock_guard guard(lock_);
            unreliable_ = true;
        }
        return kNone;
    }
    const std::string_view kept = parent == kNone ? std::string_view(path) : name;
    std::lock_guard guard(lock_);
    if (folders_.size() >= static_cast<std::size_t>(INT_MAX / 2) ||
        names_.size() + kept.size() > UINT32_MAX) {
        unreliable_ = true;
        return kNone;
    }
    Folder folder;
    folder.parent = parent;
    folder.nameStart = static_cast<uint32_t>(names_.size());
    folder.nameLength = static_cast<uint32_t>(kept.size());
    folder.changed = time;
    folder.timed = timed;
    names_.append(kept);
    folders_.push_back(folder);
    ++unwatched_;
    return static_cast<int>(folders_.size() - 1);
}

std::string UnwatchedFolders::pathOfLocked(std::size_t index) const {
    // A parent is always recorded before its subfolders.
    std::vector<std::size_t> chain;
    for (std::size_t at = index;; at = static_cast<std::size_t>(folders_[at].parent)) {
        chain.push_back(at);
        if (folders_[at].parent == kNone) break;
    }
    std::string path;
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        const Folder& folder = folders_[*at];
        const std::string_view name(names_.data() + folder.nameStart, folder.nameLength);
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
    }
    return path;
}

bool UnwatchedFolders::unchanged(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::lock_guard guard(lock_);
    if (unreliable_) return false;
    // The record does not change while the lock is held: the readers share it without taking it.
    std::atomic<bool> same{true};
    std::atomic<std::size_t> next{0};
    const std::size_t count = folders_.size();
    const auto read = [&] {
        std::size_t reads = 0;
        while (same.load(std::memory_order_relaxed)) {
            const std::size_t start = next.fetch_add(kFoldersPerTurn);
            if (start >= count) return;
            for (std::size_t index = start; index < std::min(count, start + kFoldersPerTurn); ++index) {
                const Folder& folder = folders_[index];
                if (folder.watched || !folder.timed) continue;
                if (++reads % kReadsPerClockLook == 0 && std::chrono::steady_clock::now() >= deadline) {
                    same = false;
                    return;
                }
                ChangeTime now;
                if (!readChangeTime(pathOfLocked(index), {}, -1, now) || !(now == folder.changed)) {
                    same = false;
                    return;
                }
            }
        }
    };
    // Reading change times is the kernel's work, a few microseconds a folder: a large record is
    // read by a few threads at once.
    std::vector<std::thread> helpers;
    for (std::size_t helper = 0; helper < std::min<std::size_t>(kMostHelpers, count / kFoldersPerHelper);
         ++helper) {
        try {
            helpers.emplace_back([&read] {
                CrashHandler::prepareThread();
                read();
            });
        } catch (const std::system_error&) {
            break;  // the threads there share the reading
        }
    }
    read();
    for (std::thread& helper : helpers)
        helper.join();
    return same.load();
}

bool UnwatchedFolders::watchedNow(int index) {
    std::lock_guard guard(lock_);
    if (index < 0 || static_cast<std::size_t>(index) >= folders_.size()) return true;
    Folder& folder = folders_[static_cast<std::size_t>(index)];
    if (folder.watched) return true;
    folder.watched = true;
    --unwatched_;
    if (!folder.timed) return true;
    ChangeTime now;
    return readChangeTime(pathOfLocked(static_cast<std::size_t>(index)), {}, -1, now) &&
           now == folder.changed;
}

std::unordered_map<std::string, int> UnwatchedFolders::find(
    const std::unordered_set<std::string>& paths) const {
    std::unordered_map<std::string, int> found;
    if (paths.empty()) return found;
    std::lock_guard guard(lock_);
    for (std::size_t index = 0; index < folders_.size(); ++index) {
        std::string path = pathOfLocked(index);
        if (paths.contains(path)) found.emplace(std::move(path), static_cast<int>(index));
    }
    return found;
}

bool UnwatchedFolders::isUnwatched(int index) const {
    std::lock_guard guard(lock_);
    return index >= 0 && static_cast<std::size_t>(index) < folders_.size() &&
           !folders_[static_cast<std::size_t>(index)].watched;
}

std::size_t UnwatchedFolders::unwatchedCount() const {
    std::lock_guard guard(lock_);
    return unwatched_;
}

bool UnwatchedFolders::empty() const {
    std::lock_guard guard(lock_);
    return folders_.empty() && !unreliable_;
}
