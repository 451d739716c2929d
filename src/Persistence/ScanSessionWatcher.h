#pragma once
// The watcher of one scan root: a recursive file-event stream over the root (and, for the
// startup disk, the home folder's volume) that raises `generation` for every batch of
// changes, and the last complete snapshot of the root with the access value it was made with.
//
// ScanSessionCache makes watchers, keeps one as the current watcher and hands it out in
// tickets; the last holder releases it, which stops its stream. Every member may be called
// from any thread. The watcher's own lock guards `generation` and the kept snapshot; it is
// never held while the stream is flushed, so the stream's handler can always take it. Lock
// order: the cache's lock, then the stream's processing, then the watcher's lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Scanning/ScanSnapshot.h"

class FileEventStream;

class ScanSessionWatcher {
public:
    struct Settings {
        std::size_t watchLimit = 0;               // 0: only the kernel's limit
        std::vector<std::string> ignoredFolders;  // the application's own write locations
        // Files the application or its toolkit replace as a whole (FileEventStream::Options).
        std::vector<std::string> ignoredFiles;
        // True: only the roots are watched when made; the scan that walks the tree next adds
        // the folders below (watchFolder, then finishTree).
        bool treeFromScan = false;
        // False: events are read only by flushes (FileEventStream::Options).
        bool backgroundDelivery = true;
        // FileEventStream::Options::beforeListingNewFolder (tests).
        std::function<void(const std::string& folder)> beforeListingNewFolder;
    };

    // Watches `watchedPath` (and the additional path) recursively. None when a path cannot be
    // read with lstat or the stream cannot be started (watches ran out, root excluded).
    static std::shared_ptr<ScanSessionWatcher> make(std::string path, std::string watchedPath,
                                                    std::optional<std::string> additionalWatchedPath,
                                                    const Settings& settings);
    ~ScanSessionWatcher();
    ScanSessionWatcher(const ScanSessionWatcher&) = delete;
    ScanSessionWatcher& operator=(const ScanSessionWatcher&) = delete;

    const std::string& path() const { return path_; }
    const std::string& watchedPath() const { return watchedPath_; }

    // True when the paths still have the identities recorded when the watcher was made and
    // `path` still resolves to `watchedPath`. Reads the file system on every call.
    bool rootIsUnchanged() const;
    // True when this watcher can go on serving a prepare of `path` that resolved to
    // `watchedPath` and `additionalPath`: same texts, same identities, a finished tree of
    // watches and a stream that has lost no events.
    bool serves(const std::string& path, const std::string& watchedPath,
                const std::optional<std::string>& additionalPath) const;

    // Processes the file-system events queued when it is called (a stream that cannot keep up
    // counts as changed). Never call it while holding the watcher's lock, nor on the main
    // thread.
    void flush();

    // The tree built by a scan (Settings::treeFromScan): the root's watch handle, each folder's
    // watch as the scan meets it, and the end of the walk. `finishTree` returns false when the
    // watches ran out: the watcher then watches nothing and must be dropped.
    int rootWatch() const;
    int watchFolder(int parent, std::string_view name, const std::string& path, int parentFd);
    bool finishTree(bool complete);

    uint64_t generation() const;
    // The kept snapshot when it was made with `access` and its root is `scanPath` (standardized
    // texts compared), together with the generation, both read in one step. No snapshot while
    // the root check fails.
    std::pair<std::optional<ScanSnapshot>, uint64_t> reuse(int access, const std::string& scanPath) const;
    // Keeps `snapshot` for reuse when the generation is still `startedAt` and the root is unchanged.
    void store(const ScanSnapshot& snapshot, int access, uint64_t startedAt);
    // Counts a change: raises the generation and drops the kept snapshot.
    void noteChange();

    std::size_t watchCount() const;

private:
    struct Kept {
        ScanSnapshot snapshot;
        int access = 0;
    };

    ScanSessionWatcher(std::string path, FileKey identity, std::string watchedPath, FileKey watchedIdentity,
                       std::optional<std::string> additionalWatchedPath,
                       std::optional<FileKey> additionalWatchedIdentity);

    // The root, the watched path and the additional path (gone when it was gone) still have the
    // identities recorded when the watcher was made.
    bool identitiesUnchanged() const;

    const std::string path_;
    const FileKey identity_;
    const std::string watchedPath_;
    const FileKey watchedIdentity_;
    const std::optional<std::string> additionalWatchedPath_;
    const std::optional<FileKey> additionalWatchedIdentity_;

    mutable std::mutex lock_;
    uint64_t generation_ = 0;                  // guarded by lock_; wraps
    std::optional<Kept> cached_;               // guarded by lock_
    std::unique_ptr<FileEventStream> stream_;  // set once in make(), stopped first on release
    std::atomic<bool> treeBuilt_{true};
};
