#include "Persistence/ScanSessionCache.h"

#include <sys/stat.h>

#include <atomic>

#include "Platform/Paths.h"

namespace {

// Where the application itself writes: its data folders and its settings folder. The Trash is
// not one of them: what it holds is measured by a scan, so changes in it count. Both the spelling and the resolved form, because event paths are built on resolved roots.
std::vector<std::string> ownWriteLocations() {
    const std::string data = Paths::applicationSupportDirectory();
    const std::string config = Paths::configDirectory();
    std::vector<std::string> folders;
    for (const std::string& folder : {Paths::appending(data, "Tavrik"), Paths::appending(data, "Zembrol"),
                                      Paths::appending(config, "Tavrik")}) {
        folders.push_back(folder);
        std::string resolved = Paths::resolvingSymlinks(folder);
        if (resolved != folder) folders.push_back(std::move(resolved));
    }
    return folders;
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
    const auto additional =
        additionalVolumePath(path, watchedPath, Paths::resolvingSymlinks(Paths::homeDirectory()));

    std::shared_ptr<ScanSessionWatcher> released;  // dropped after the lock, its stream stops then
    std::unique_lock guard(lock_);
    auto& watcher = current_;
    if (!watcher || !watcher->serves(path, watchedPath, additional)) {
        ScanSessionWatcher::Settings settings;
        settings.watchLimit = watchLimit_.load();
        // Walking the tree for its watches takes long on a big root: never under the lock.
        guard.unlock();
        settings.ignoredFolders = ownWriteLocations();
        auto fresh = ScanSessionWatcher::make(path, watchedPath, additional, settings);
        guard.lock();
        if (watcher && watcher->serves(path, watchedPath, additional)) {
            released = std::move(fresh);  // another prepare of the same root won the race
        } else {
            released = std::exchange(watcher, std::move(fresh));
        }
    }
    if (!watcher) return {};
    auto chosen = watcher;
    chosen->flush();
    auto [snapshot, generation] = chosen->reuse(access, path);
    return {ScanSessionTicket{std::move(chosen), generation, access}, std::move(snapshot)};
}

void ScanSessionCache::offer(const ScanSessionTicket& ticket, const ScanSnapshot& snapshot) {
    if (!ticket.watcher) return;
    // Only a snapshot that measured everything it could is worth handing back; media libraries
    // skipped for want of permission are part of what the access value stands for.
    if (snapshot.unreadableItems != snapshot.skippedPhotosLibraries + snapshot.skippedMusicLibraries) return;
    std::lock_guard guard(lock_);
    if (current_ != ticket.watcher) return;
    ticket.watcher->flush();
    ticket.watcher->store(snapshot, ticket.access, ticket.generation);
}

ScanSession::Prepared ScanSessionCache::prepareScan(const std::string& path, int access) {
    Prepared prepared = prepare(path, access);
    if (!prepared.ticket) return {};
    ScanSession::Prepared session;
    session.generation = prepared.ticket->generation;
    session.reusable = std::move(prepared.reusable);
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

std::optional<uint64_t> ScanSessionCache::flushedGeneration(const std::string& path) {
    std::lock_guard guard(lock_);
    const auto& watcher = current_;
    if (!watcher || Paths::standardized(watcher->path()) != Paths::standardized(path)) return std::nullopt;
    watcher->flush();
    if (!watcher->rootIsUnchanged()) return std::nullopt;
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

void ScanSessionCache::setWatchLimit(std::size_t limit) {
    watchLimit_.store(limit);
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
