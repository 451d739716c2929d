#include "Persistence/ScanSessionCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Persistence/WidgetDigestFile.h"
#include "Platform/DetachedJobs.h"
#include "Platform/Paths.h"
#include "Platform/UserFolders.h"

// The watches a scan adds to a new watcher while it walks the root. A tree left unfinished (a
// cancelled scan) makes the watcher incomplete, so it is never served. Lives no longer than the
// scan, well within the cache's life.
class ScanTreeWatches final : public ScanFolderWatches {
public:
    explicit ScanTreeWatches(std::shared_ptr<ScanSessionWatcher> watcher)
        : watcher_(std::move(watcher)), root_(watcher_->rootWatch()) {}
    ~ScanTreeWatches() override { finish(false, nullptr); }

    int root() const override { return root_; }
    int watch(int parent, std::string_view name, const std::string& path, int parentFd) override {
        return watcher_->watchFolder(parent, name, path, parentFd);
    }
    void finish(bool complete, const DiskNode* shown) override {
        std::call_once(finished_, [&] { watcher_->finishTree(complete, shown); });
    }

private:
    const std::shared_ptr<ScanSessionWatcher> watcher_;
    const int root_;
    std::once_flag finished_;
};

namespace {

// Where the application writes, and where its toolkit and the desktop write on its behalf.
// Folders: the data, settings and state folders of its own (its settings file, saved scans,
// activity archive, crash reports), the widget's group container, GTK's settings folder (made
// and read by the desktop's file chooser and the GTK platform theme), and dconf's and the
// accessibility bus's runtime folders where the session has no runtime folder.
// Files, each replaced as a whole through a lock file or a temporary file beside it: the
// settings file of the toolkit's file dialogs, which every open or save panel rewrites when it
// closes, the dconf user database, which GSettings rewrites when the desktop's file chooser
// keeps its settings (its size, its sort column), and GTK's list of recently used files, which
// the desktop's file chooser and save panel rewrite (shortly after they close) whenever a file
// or folder is chosen in them. Nothing else: what happens in the Trash is the user's (emptied,
// restored from), and the application's own moves there are reported by the movers. Both the
// spelling and the resolved form, because event paths are built on resolved roots.
struct OwnWriteLocations {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

OwnWriteLocations ownWriteLocations() {
    const UserFolders user = UserFolders::forHome(Paths::homeDirectory());
    const std::string data = Paths::applicationSupportDirectory();
    const std::string config = Paths::configDirectory();
    std::vector<std::string> folders = {
        Paths::appending(data, "Tavrik"),
        Paths::appending(data, "Zembrol"),
        Paths::appending(config, "Tavrik"),
        Paths::appending(Paths::stateDirectory(), "Tavrik"),
        Paths::appending(config, "gtk-3.0"),
        // dconf keeps its change flag, and the accessibility bus started for the toolkit's
        // bridge its socket, in the runtime folder, which GLib puts in the cache folder when the
        // session has none.
        Paths::appending(user.cache, "dconf"),
        Paths::appending(user.cache, "at-spi"),
    };
    if (const std::vector<std::string> digest = WidgetDigestFile::fileURLs(); !digest.empty()) {
        folders.push_back(Paths::deletingLastComponent(digest.front()));
    }
    const auto withResolved = [](const std::vector<std::string>& paths) {
        std::vector<std::string> both;
        for (const std::string& path : paths) {
            both.push_back(path);
            std::string resolved = Paths::resolvingSymlinks(path);
            if (resolved != path) both.push_back(std::move(resolved));
        }
        return both;
    };
    return {withResolved(folders), withResolved({Paths::appending(config, "QtProject.conf"),
                                                 Paths::appending(Paths::appending(config, "dconf"), "user"),
                                                 Paths::appending(data, "recently-used.xbel")})};
}

bool related(const std::string& path, const std::string& root) {
    return path == root || Paths::isInside(path, root) || Paths::isInside(root, path);
}

}  // namespace

ScanSessionCache::~ScanSessionCache() {
    releaseCurrent();
}

ScanSessionCache& ScanSessionCache::shared() {
    static ScanSessionCache cache;
    return cache;
}

ScanSessionCache::Prepared ScanSessionCache::prepare(const std::string& path, int access) {
    const std::string watchedPath = Paths::resolvingSymlinks(path);
    const std::string home = Paths::resolvingSymlinks(Paths::homeDirectory());
    const auto additional = additionalVolumePath(path, watchedPath, home);

    // A watcher kept is flushed first: one that the flush finds no longer serving (it lost
    // events, or saw a change by change times) is replaced before the scan starts in it, or the
    // scan would end counted as changed.
    std::shared_ptr<ScanSessionWatcher> kept;
    {
        std::lock_guard guard(lock_);
        if (current_ && current_->serves(path, watchedPath, additional)) kept = current_;
    }
    if (kept) {
        kept->flush();
        if (kept->serves(path, watchedPath, additional)) {
            Prepared prepared;
            auto [snapshot, generation] = kept->reuse(access, path);
            prepared.reusable = std::move(snapshot);
            prepared.ticket = ScanSessionTicket{std::move(kept), generation, access};
            return prepared;
        }
    }

    std::shared_ptr<ScanSessionWatcher> released;  // dropped after the lock, its stream stops then
    std::shared_ptr<ScanSessionWatcher> chosen;
    bool made = false;
    {
        std::unique_lock guard(lock_);
        auto& watcher = current_;
        if (!watcher || watcher == kept || !watcher->serves(path, watchedPath, additional)) {
            ScanSessionWatcher::Settings settings;
            settings.watchLimit = watchLimit_.load();
            settings.home = home;
            settings.backgroundDelivery = backgroundDelivery_.load();
            settings.treeFromScan = true;
            settings.beforeListingNewFolder = beforeListingNewFolder_;
            settings.beforeReadingUnwatched = beforeReadingUnwatched_;
            // Watching the root and the folders above it touches the disk: never under the lock.
            guard.unlock();
            OwnWriteLocations own = ownWriteLocations();
            settings.ignoredFolders = std::move(own.folders);
            settings.ignoredFiles = std::move(own.files);
            auto fresh = ScanSessionWatcher::make(path, watchedPath, additional, settings);
            guard.lock();
            if (watcher && watcher != kept && watcher->serves(path, watchedPath, additional)) {
                released = std::move(fresh);  // another prepare of the same root won the race
            } else {
                released = std::exchange(watcher, std::move(fresh));
                made = watcher != nullptr;
            }
        }
        chosen = watcher;
    }
    if (!chosen) return {};
    Prepared prepared;
    if (made) {
        prepared.watches = std::make_shared<ScanTreeWatches>(chosen);
        prepared.ticket = ScanSessionTicket{chosen, chosen->generation(), access};
        return prepared;
    }
    chosen->flush();
    auto [snapshot, generation] = chosen->reuse(access, path);
    prepared.reusable = std::move(snapshot);
    prepared.ticket = ScanSessionTicket{std::move(chosen), generation, access};
    return prepared;
}

void ScanSessionCache::offer(const ScanSessionTicket& ticket, const ScanSnapshot& snapshot) {
    if (!ticket.watcher) return;
    // Only a snapshot that measured everything it could is worth handing back; media libraries
    // skipped for want of permission are part of what the access value stands for.
    if (snapshot.unreadableItems != snapshot.skippedPhotosLibraries + snapshot.skippedMusicLibraries) return;
    {
        std::lock_guard guard(lock_);
        if (current_ != ticket.watcher) return;
    }
    // A watcher replaced meanwhile may still keep the snapshot: nothing reads it any more.
    ticket.watcher->flush();
    ticket.watcher->store(snapshot, ticket.access, ticket.generation);
}

ScanSession::Prepared ScanSessionCache::prepareScan(const std::string& path, int access) {
    Prepared prepared = prepare(path, access);
    if (!prepared.ticket) return {};
    ScanSession::Prepared session;
    session.generation = prepared.ticket->generation;
    session.reusable = std::move(prepared.reusable);
    session.watches = std::move(prepared.watches);
    session.coverage = [watcher = prepared.ticket->watcher] { return watcher->coverage(); };
    session.offer = [this, ticket = std::move(*prepared.ticket)](const ScanSnapshot& snapshot) {
        offer(ticket, snapshot);
    };
    return session;
}

void ScanSessionCache::invalidateCurrent(const std::vector<std::string>& affectedPaths) {
    if (affectedPaths.empty()) return;
    // Resolving touches the file system; do it before taking the lock.
    std::vector<std::pair<std::string, std::string>> forms;
    forms.reserve(affectedPaths.size());
    for (const auto& path : affectedPaths) {
        forms.emplace_back(Paths::standardized(path), Paths::resolvingSymlinks(path));
    }

    std::lock_guard guard(lock_);
    const auto& watcher = current_;
    if (!watcher) return;
    const std::string root = Paths::standardized(watcher->path());
    const std::string& watched = watcher->watchedPath();
    for (const auto& [standard, resolved] : forms) {
        if (related(standard, root) || related(resolved, watched)) {
            watcher->noteChange();
            return;
        }
    }
}

std::shared_ptr<ScanSessionWatcher> ScanSessionCache::watcherFor(const std::string& path) {
    std::lock_guard guard(lock_);
    if (!current_ || Paths::standardized(current_->path()) != Paths::standardized(path)) return nullptr;
    return current_;
}

std::optional<uint64_t> ScanSessionCache::flushedGeneration(const std::string& path) {
    const std::shared_ptr<ScanSessionWatcher> watcher = watcherFor(path);
    if (!watcher) return std::nullopt;
    watcher->flush();
    if (!watcher->rootIsUnchanged()) return std::nullopt;
    return watcher->generation();
}

std::optional<uint64_t> ScanSessionCache::flushedGenerationWithin(const std::string& path,
                                                                  std::chrono::milliseconds limit) {
    std::shared_ptr<ScanSessionWatcher> watcher = watcherFor(path);
    if (!watcher) return std::nullopt;
    // Not answered in time: the events not read yet may hold a change, so the map cannot be
    // called unchanged. The generation as it stands is no answer either, nor is a flush that
    // cannot get a thread to run on.
    try {
        return DetachedJobs::answerWithin<std::optional<uint64_t>>(limit,
                                                                   [watcher = std::move(watcher)] {
                                                                       watcher->flush();
                                                                       std::optional<uint64_t> generation;
                                                                       if (watcher->rootIsUnchanged())
                                                                           generation = watcher->generation();
                                                                       return generation;
                                                                   })
            .value_or(std::nullopt);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<uint64_t> ScanSessionCache::currentGeneration(const std::string& path) {
    const std::shared_ptr<ScanSessionWatcher> watcher = watcherFor(path);
    if (!watcher || !watcher->rootIsUnchanged()) return std::nullopt;
    return watcher->generation();
}

std::shared_ptr<ScanSessionWatcher> ScanSessionCache::currentWatcher() {
    std::lock_guard guard(lock_);
    return current_;
}

void ScanSessionCache::releaseCurrent() {
    std::shared_ptr<ScanSessionWatcher> released;
    std::lock_guard guard(lock_);
    released = std::exchange(current_, nullptr);
}

void ScanSessionCache::setBeforeListingNewFolder(std::function<void(const std::string& folder)> hook) {
    std::lock_guard guard(lock_);
    beforeListingNewFolder_ = std::move(hook);
}

void ScanSessionCache::setBeforeReadingUnwatched(std::function<void(const std::string& folder)> hook) {
    std::lock_guard guard(lock_);
    beforeReadingUnwatched_ = std::move(hook);
}

void ScanSessionCache::setWatchLimit(std::size_t limit) {
    watchLimit_.store(limit);
}

std::size_t ScanSessionCache::defaultWatchLimit(const std::string& maxUserWatches) {
    std::istringstream in(maxUserWatches);
    long long budget = 0;
    if (!(in >> budget) || budget <= 0) return 0;
    return std::max<std::size_t>(static_cast<std::size_t>(budget / 4), 1);
}

std::size_t ScanSessionCache::defaultWatchLimit() {
    std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
    std::ostringstream text;
    text << file.rdbuf();
    return defaultWatchLimit(text.str());
}

std::optional<std::string> ScanSessionCache::additionalVolumePath(const std::string& path,
                                                                  const std::string& watchedPath,
                                                                  const std::string& home) {
    if (Paths::standardized(path) != "/") return std::nullopt;
    struct stat watched;
    struct stat homeStat;
    if (::lstat(watchedPath.c_str(), &watched) != 0 || ::lstat(home.c_str(), &homeStat) != 0 ||
        watched.st_dev == homeStat.st_dev) {
        return std::nullopt;
    }
    // The mount point is the highest folder above the home folder still on its device.
    std::string mountPoint = home;
    while (mountPoint != "/") {
        std::string parent = Paths::deletingLastComponent(mountPoint);
        struct stat parentStat;
        if (parent.empty() || ::lstat(parent.c_str(), &parentStat) != 0 ||
            parentStat.st_dev != homeStat.st_dev)
            break;
        mountPoint = std::move(parent);
    }
    struct stat mountStat;
    if (::lstat(mountPoint.c_str(), &mountStat) == 0 && mountStat.st_dev == homeStat.st_dev) {
        return mountPoint;
    }
    return home;
}
