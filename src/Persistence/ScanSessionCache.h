#pragma once
// The record of the watched scan root. A scan asks `prepare` whether an unchanged snapshot of
// the same root and access level can be handed back, and offers its finished snapshot with
// `offer`; every cleanup path reports what it touched through `invalidateCurrent`; the map
// asks `flushedGeneration` whether anything changed since. The scanner reaches it only through
// its services (as a ScanSession). `shared()` is the application's one, shared by its scans,
// cleanups and map; tests and tools make their own.
//
// A cache holds at most one current ScanSessionWatcher. It watches the root with an inotify
// stream; changes made by the application in its own folders (its data, settings and state
// folders) and by its toolkit and the desktop on its behalf (the file dialogs' settings, the
// dconf user database, GTK's settings folder and its list of recently used files) are ignored,
// so the application's own writes elsewhere must be reported (a saved report). Everything else
// counts, a file of the same name elsewhere too, and the Trash: the cleanup paths report their
// moves through the after-move step, which marks the map, and a map scanned after a move counts
// the move's events in the Trash before it takes its generation.
// A new watcher's tree of watches is built by the scan that follows, folder by folder as it
// walks (so the tree is read once). A watcher may use at most a quarter of the user's inotify
// watches, leaving the rest to other programs. Where they do not cover the tree (or the kernel
// has none left), the folders left out are followed by their change times, and the folders the
// scan's map shows, those of the home folder first, take the watches of the ones it does not
// show (ScanSessionWatcher); every flush, and so every generation handed out, counts what the
// change times tell. A root never watched (/proc, /sys, /dev, /run) gets no watcher: nothing
// is reused and no generation is given.
//
// Thread-safe: every member may be called from any thread; each runs under the cache's lock for
// its short bookkeeping only. Flushing a watcher's events is never done under the lock, and
// never on the main thread (`currentGeneration` is the main thread's unflushed reading).

#include <chrono>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Persistence/ScanSessionWatcher.h"
#include "Scanning/ScanSession.h"
#include "Scanning/ScanSnapshot.h"

struct ScanSessionTicket {
    std::shared_ptr<ScanSessionWatcher> watcher;  // keeps the watcher alive for the scan
    uint64_t generation = 0;                      // the watcher's generation when prepared
    int access = 0;
};

class ScanSessionCache final : public ScanSession {
public:
    ScanSessionCache() = default;
    // Releases the current watcher; its stream stops once no ticket holds it.
    ~ScanSessionCache() override;
    ScanSessionCache(const ScanSessionCache&) = delete;
    ScanSessionCache& operator=(const ScanSessionCache&) = delete;

    // The application's cache, created on first use.
    static ScanSessionCache& shared();

    struct Prepared {
        std::optional<ScanSessionTicket> ticket;
        std::optional<ScanSnapshot> reusable;
        // Set for a new watcher: the scan walking the root adds its watches here.
        std::shared_ptr<ScanFolderWatches> watches;
    };
    // Keeps or replaces the current watcher for `path` (symbolic links resolved for watching),
    // flushes its events, and returns a ticket with the current generation and, when nothing
    // changed since it was stored under the same `access` and its root is `path`, the kept
    // snapshot. Neither when no watcher can be made. A new watcher watches only the root until
    // the caller's walk builds its tree through `watches`. A kept watcher that the flush finds
    // no longer serving is replaced by a new one.
    Prepared prepare(const std::string& path, int access);

    // Stores a finished snapshot for reuse when the ticket's watcher is still the current one and
    // nothing changed since the ticket was issued (the event stream is flushed first). A snapshot
    // with an unreadable item other than a skipped Photos or Music library is never stored.
    void offer(const ScanSessionTicket& ticket, const ScanSnapshot& snapshot);

    // `prepare` and `offer` for a scan.
    ScanSession::Prepared prepareScan(const std::string& path, int access) override;

    // Marks the watched tree changed when any path is the root, inside it or contains it,
    // compared as given (standardized) and with symbolic links resolved. Raises the generation
    // at most once per call.
    void invalidateCurrent(const std::vector<std::string>& affectedPaths);

    // The current watcher's generation after a synchronous flush, when `path` is the watched
    // root (standardized texts) and the root is unchanged; none otherwise. Background threads
    // only.
    std::optional<uint64_t> flushedGeneration(const std::string& path);
    // The same without the flush: what the watcher's reader has processed so far.
    std::optional<uint64_t> currentGeneration(const std::string& path);
    // `flushedGeneration`, read on a thread of its own and waited for at most `limit`: none when
    // it has not answered by then (a flood of events, or a mount that does not answer the root
    // check), as when it cannot tell, so the caller takes the map as changed; never the
    // generation as it stands, which may not count the events still unread. For the main
    // thread, which must see every change made before it asked but never hang on the disk. The
    // reading goes on unwaited-for after a timeout; it holds the watcher, not the cache.
    std::optional<uint64_t> flushedGenerationWithin(const std::string& path, std::chrono::milliseconds limit);
    static constexpr std::chrono::milliseconds kPromptFlushLimit{1000};

    // The current watcher, or none.
    std::shared_ptr<ScanSessionWatcher> currentWatcher();
    // Drops the current watcher; its stream stops once no ticket holds it.
    void releaseCurrent();
    // The most inotify watches a watcher made from now on may use; 0 leaves only the kernel's
    // limit. The default is `defaultWatchLimit()`.
    void setWatchLimit(std::size_t limit);
    // False: the watchers made from now on read their events only when flushed, so that what
    // has not been flushed is not counted yet (tests). True by default.
    void setBackgroundDelivery(bool background) { backgroundDelivery_.store(background); }
    std::size_t watchLimit() const { return watchLimit_.load(); }
    // Called before a watcher made from now on lists a folder that appeared in its tree, on the
    // watcher's reader thread (tests: a folder that does not answer). Set before scans start.
    void setBeforeListingNewFolder(std::function<void(const std::string& folder)> hook);
    // Called before a watcher made from now on reads a folder no watch covers when it is flushed,
    // on the flushing thread (tests: a folder that does not answer, and where it is read from).
    // Set before scans start.
    void setBeforeReadingUnwatched(std::function<void(const std::string& folder)> hook);
    // A quarter of the user's inotify watches (fs.inotify.max_user_watches, given as the text
    // of its file, or read from it); 0 when it cannot be read.
    static std::size_t defaultWatchLimit();
    static std::size_t defaultWatchLimit(const std::string& maxUserWatches);

    // The second path watched for the startup disk: none unless `path` is "/" and `home` lies
    // on another device than `watchedPath`; then the mount point of the home folder's file
    // system, or `home` itself when that cannot be found.
    static std::optional<std::string> additionalVolumePath(const std::string& path,
                                                           const std::string& watchedPath,
                                                           const std::string& home);

private:
    // The current watcher when `path` is its root (standardized texts).
    std::shared_ptr<ScanSessionWatcher> watcherFor(const std::string& path);

    std::mutex lock_;
    std::shared_ptr<ScanSessionWatcher> current_;  // guarded by lock_
    std::atomic<std::size_t> watchLimit_{defaultWatchLimit()};
    std::atomic<bool> backgroundDelivery_{true};
    std::function<void(const std::string&)> beforeListingNewFolder_;  // guarded by lock_
    std::function<void(const std::string&)> beforeReadingUnwatched_;  // guarded by lock_
};
