/*
 * Records the state of folders and later reads them again to tell whether one has changed. add()
 * stores either a folder's change time or a digest of its entries, and unchanged() compares them
 * all within a time limit. Names lie in one shared string and folders refer to their parents by
 * index, so paths are rebuilt when needed. A folder that gets a watch is only marked, never
 * removed, which keeps the indexes valid. Once unreliable_ is set, unchanged() answers false from
 * then on.
 */
#include "Persistence/UnwatchedFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "Platform/CrashHandler.h"
#include "Platform/FileEventStream.h"
#include "Platform/Paths.h"

namespace {

// How many folders a check reads between two looks at the clock (a few, for a slow network
// share), and takes at a time.
constexpr std::size_t kReadsPerClockLook = 16;
// Large turns keep the threads from contending for the shared counter.
constexpr std::size_t kFoldersPerTurn = 512;
// A check takes one more thread for so many folders, up to so many.
constexpr std::size_t kFoldersPerHelper = 8192;
constexpr std::size_t kMostHelpers = 3;

}  // namespace

bool UnwatchedFolders::readChangeTime(const std::string& path, std::string_view name, int parentFd,
                                      ChangeTime& time) {
    struct stat info {};
    // With the parent's descriptor only the name is looked up, not the whole path. The name is
    // copied because a string_view need not end in a zero byte. Links are not followed either way.
    const int read = parentFd >= 0
                         ? ::fstatat(parentFd, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW)
                         : ::lstat(path.c_str(), &info);
    if (read != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        // stat succeeded, so errno is set by hand: add() reads it to tell a folder that is gone or
        // replaced from a real failure.
        errno = ENOTDIR;
        return false;
    }
    time = {static_cast<int64_t>(info.st_ctim.tv_sec), static_cast<int64_t>(info.st_ctim.tv_nsec)};
    return true;
}

// The digest is returned in a ChangeTime, as hash and number of entries, so callers compare it
// just like a change time.
bool UnwatchedFolders::readEntries(const std::string& path, std::string_view name, int parentFd,
                                   ChangeTime& digest) const {
    const int fd = parentFd >= 0 ? ::openat(parentFd, std::string(name).c_str(),
                                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        // close() may overwrite errno, which add() still needs.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::vector<std::pair<std::string, ino_t>> entries;
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be zero beforehand.
    errno = 0;
    while (const struct dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The application's own entries stay out of the digest, so creating or replacing them does
        // not look like a change.
        if (FileEventStream::isOwnEntry(Paths::appending(path, entry->d_name), ownFolders_, ownFiles_))
            continue;
        entries.emplace_back(entry->d_name, entry->d_ino);
    }
    const int error = errno;
    ::closedir(folder);
    if (error != 0) {
        errno = error;
        return false;
    }
    // The order readdir gives is not fixed, and the hash depends on order: unsorted, an untouched
    // folder could seem changed.
    std::sort(entries.begin(), entries.end());
    // FNV-1a over each name, its end and its inode.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const void* bytes, std::size_t size) {
        for (std::size_t at = 0; at < size; ++at) {
            hash ^= static_cast<const unsigned char*>(bytes)[at];
            hash *= 1099511628211ull;
        }
    };
    for (const auto& [entryName, inode] : entries) {
        // The size includes the terminating zero, which marks where a name ends. The inode after
        // it makes a file replaced under the same name show up.
        mix(entryName.c_str(), entryName.size() + 1);
        const uint64_t number = static_cast<uint64_t>(inode);
        mix(&number, sizeof number);
    }
    digest = {static_cast<int64_t>(hash), static_cast<int64_t>(entries.size())};
    return true;
}

bool UnwatchedFolders::readNow(const Folder& folder, const std::string& path, ChangeTime& now) const {
    // Must read in the same way as add() did for this folder, since a digest and a change time
    // cannot be compared. The parent's descriptor is not kept, so the path is used.
    return folder.byEntries ? readEntries(path, {}, -1, now) : readChangeTime(path, {}, -1, now);
}

void UnwatchedFolders::setOwnWrites(std::vector<std::string> ignoredFolders,
                                    std::vector<std::string> ignoredFiles) {
    // Must be set before folders are added by entries: a digest made with other lists would differ
    // without any change. No lock is taken here.
    ownFolders_ = std::move(ignoredFolders);
    ownFiles_ = std::move(ignoredFiles);
}

int UnwatchedFolders::add(int parent, std::string_view name, const std::string& path, int parentFd,
                          bool byEntries) {
    ChangeTime time;
    if (!(byEntries ? readEntries(path, name, parentFd, time) : readChangeTime(path, name, parentFd, time))) {
        const int error = errno;
        // A folder that is gone, is no folder or may not be read is simply left out. After any
        // other error, such as EIO, the folder may well exist unfollowed, so the whole record
        // stops vouching for the tree.
        if (error != ENOENT && error != ENOTDIR && error != EACCES) {
            std::lock_guard guard(lock_);
            unreliable_ = true;
        }
        return kNone;
    }
    // The top of a chain keeps its full path, a subfolder only its name.
    const std::string_view kept = parent == kNone ? std::string_view(path) : name;
    std::lock_guard guard(lock_);
    // Offsets into the names are stored in 32 bits, and the bound on the index leaves room for
    // callers to turn it into a negative handle without overflow.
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
    folder.byEntries = byEntries;
    names_.append(kept);
    folders_.push_back(folder);
    ++unwatched_;
    return static_cast<int>(folders_.size() - 1);
}

// The caller holds the lock, or is a helper of unchanged(), which holds it meanwhile. The chain
// /home/u, docs, a gives /home/u/docs/a; a top of "/" gets no second slash.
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
    // Taken before the lock, so time spent waiting for it counts towards the limit.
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
            // Each thread takes the next 512 folders: with 1000 recorded, the turns start at 0 and
            // 512, and the one at 1024 ends the thread.
            const std::size_t start = next.fetch_add(kFoldersPerTurn);
            if (start >= count) return;
            for (std::size_t index = start; index < std::min(count, start + kFoldersPerTurn); ++index) {
                const Folder& folder = folders_[index];
                if (folder.watched) continue;
                // Each thread counts its own reads and looks at the clock at every 16th. Running
                // out of time clears `same`, which also stops the other threads.
                if (++reads % kReadsPerClockLook == 0 && std::chrono::steady_clock::now() >= deadline) {
                    same = false;
                    return;
                }
                ChangeTime now;
                const std::string path = pathOfLocked(index);
                // May run on several threads at once, with the lock held.
                if (beforeReading_) beforeReading_(path);
                // A folder that can no longer be read counts as changed, whatever the error.
                if (!readNow(folder, path, now) || !(now == folder.changed)) {
                    same = false;
                    return;
                }
            }
        }
    };
    // Reading change times is the kernel's work, a few microseconds a folder: a large record is
    // read by a few threads at once.
    std::vector<std::thread> helpers;
    // The calling thread reads too: 20000 folders get two helpers, fewer than 8192 none.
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
    // The helpers use this function's locals and the record under its lock, so they must end
    // before it returns.
    for (std::thread& helper : helpers)
        helper.join();
    return same.load();
}

bool UnwatchedFolders::watchedNow(int index) {
    std::lock_guard guard(lock_);
    // An unknown index has nothing to compare and counts as unchanged.
    if (index < 0 || static_cast<std::size_t>(index) >= folders_.size()) return true;
    Folder& folder = folders_[static_cast<std::size_t>(index)];
    if (folder.watched) return true;
    // Marked before the comparison, so the folder leaves later checks even when it has changed. A
    // second call returns true: the caller must act on the first false.
    folder.watched = true;
    --unwatched_;
    ChangeTime now;
    return readNow(folder, pathOfLocked(static_cast<std::size_t>(index)), now) && now == folder.changed;
}

std::unordered_map<std::string, int> UnwatchedFolders::find(
    const std::unordered_set<std::string>& paths) const {
    std::unordered_map<std::string, int> found;
    if (paths.empty()) return found;
    std::lock_guard guard(lock_);
    // Rebuilds every recorded path in one pass, so callers should ask for all their paths at once.
    // Texts must match exactly, and of a path recorded twice the first index is kept.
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
    // Folders that have a watch by now still count, as they stay in the record.
    return folders_.empty() && !unreliable_;
}
