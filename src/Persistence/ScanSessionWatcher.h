#pragma once
// The watcher of one scan root: a recursive file-event stream over the root (and, for the
// startup disk, the home folder's volume) that raises `generation` for every batch of
// changes, and the last complete snapshot of the root with the access value it was made with.
//
// Where the stream's watches do not cover the tree (its limit, or the kernel's, was reached while
// the scan built the tree; or no stream could be started), the folders left out are followed by
// their change times (UnwatchedFolders; those holding what the application writes, by their
// entries), read at every flush: an entry added, removed or renamed there counts as a change
// when freshness is asked. Once the walk is over, the folders the
// scan's map shows, those of the home folder first, get the watches of folders it does not
// show. `coverage` says how much is left to the change times.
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

#include "Persistence/UnwatchedFolders.h"
#include "Platform/FileIdentity.h"
#include "Scanning/ScanSession.h"
#include "Scanning/ScanSnapshot.h"

class FileEventStream;

class ScanSessionWatcher {
public:
    struct Settings {
        std::size_t watchLimit = 0;               // 0: only the kernel's limit
        // The home folder (links resolved), whose folders are watched first.
        std::string home;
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
        // UnwatchedFolders::setBeforeReading (tests).
        std::function<void(const std::string& folder)> beforeReadingUnwatched;
    };

    // Watches `watchedPath` (and the additional path) recursively. None when a path cannot be
    // read with lstat or the root is a folder never watched (/proc, /sys, /dev, /run); a
    // watcher without a stream (no watch to be had) follows the whole tree by change times.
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
    // watches, a stream that has lost no events and no change seen by change times.
    bool serves(const std::string& path, const std::string& watchedPath,
                const std::optional<std::string>& additionalPath) const;

    // Processes the file-system events queued when it is called (a stream that cannot keep up
    // counts as changed), then compares the change times of the folders no watch covers (one
    // that changed counts, and so does every later flush: a folder made in it since is known to
    // nothing). Never call it while holding the watcher's lock, nor on the main thread.
    void flush();

    // The tree built by a scan (Settings::treeFromScan): the root's handle, each folder's handle
    // as the scan meets it (a watch, or its place among the folders followed by change times),
    // and the end of the walk, with the tree the scan made (ScanFolderWatches).
    int rootWatch() const;
    int watchFolder(int parent, std::string_view name, const std::string& path, int parentFd);
    void finishTree(bool complete, const DiskNode* shown);
    // What the watcher follows of its tree; set when the tree is finished.
    WatchCoverage coverage() const;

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
    // `path` is a folder never followed (the application's own, or excluded).
    bool isSkipped(const std::string& path) const;
    // `path` is a folder that holds an application's own folder or file.
    bool isHolder(const std::string& path) const;
    // Hands the watches to the folders that hold the application's own, then to those `shown`
    // holds, the home folder's first; the number of the shown ones left to change times.
    int64_t watchShownFolders(const DiskNode& shown);
    // The folders `shown` holds, each after its parent, the home folder's first, spelt as the
    // stream spells them.
    std::vector<std::string> shownFolders(const DiskNode& shown) const;
    // `path`, met below `path_`, below `watchedPath_` instead.
    std::string watchedSpelling(const std::string& path) const;

    const std::string path_;
    const FileKey identity_;
    const std::string watchedPath_;
    const FileKey watchedIdentity_;
    const std::optional<std::string> additionalWatchedPath_;
    const std::optional<FileKey> additionalWatchedIdentity_;

    std::string home_;
    std::vector<std::string> skipped_;  // the ignored and excluded folders
    // The folders that hold an ignored folder or file, each after its parent: watched first,
    // and judged by their entries (but the application's own) rather than their change times
    // where no watch reaches them.
    std::vector<std::string> holders_;

    mutable std::mutex lock_;
    uint64_t generation_ = 0;                  // guarded by lock_; wraps
    std::optional<Kept> cached_;               // guarded by lock_
    WatchCoverage coverage_;                   // guarded by lock_
    std::unique_ptr<FileEventStream> stream_;  // set once in make(), stopped first on release
    std::atomic<bool> treeBuilt_{true};
    UnwatchedFolders unwatched_;
    int unwatchedRoot_ = -1;  // the root's handle when no stream watches it
    // A change was seen by change times (or they cannot be relied on): every flush counts one.
    std::atomic<bool> unwatchedChanged_{false};
};
