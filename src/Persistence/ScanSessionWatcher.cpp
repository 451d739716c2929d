#include "Persistence/ScanSessionWatcher.h"

#include "Platform/FileEventStream.h"
#include "Platform/Paths.h"

namespace {

// Device and inode of `path` itself (lstat); none when it cannot be read.
std::optional<FileKey> keyOf(const std::string& path) {
    std::optional<FileIdentity> identity = FileIdentity::read(path);
    if (!identity) return std::nullopt;
    return identity->key();
}

bool hasIdentity(const std::string& path, const FileKey& expected) {
    auto current = keyOf(path);
    return current && *current == expected;
}

// The additional path still matches what was recorded: gone when it was gone, else the same
// device and inode.
bool additionalUnchanged(const std::optional<std::string>& path, const std::optional<FileKey>& identity) {
    if (!path) return !identity;
    auto current = keyOf(*path);
    if (!current) return !identity;
    return identity && *identity == *current;
}

}  // namespace

std::shared_ptr<ScanSessionWatcher> ScanSessionWatcher::make(std::string path, std::string watchedPath,
                                                             std::optional<std::string> additionalWatchedPath,
                                                             const Settings& settings) {
    auto identity = keyOf(path);
    if (!identity) return nullptr;
    auto watchedIdentity = keyOf(watchedPath);
    if (!watchedIdentity) return nullptr;
    std::optional<FileKey> additionalIdentity;
    if (additionalWatchedPath) {
        additionalIdentity = keyOf(*additionalWatchedPath);
        if (!additionalIdentity) return nullptr;
    }
    std::shared_ptr<ScanSessionWatcher> watcher(
        new ScanSessionWatcher(std::move(path), *identity, std::move(watchedPath), *watchedIdentity,
                               std::move(additionalWatchedPath), additionalIdentity));
    FileEventStream::Options options;
    options.roots.push_back(watcher->watchedPath_);
    options.allowedDevices.push_back(watchedIdentity->device);
    if (watcher->additionalWatchedPath_) {
        options.roots.push_back(*watcher->additionalWatchedPath_);
        options.allowedDevices.push_back(additionalIdentity->device);
    }
    options.ignoredFolders = settings.ignoredFolders;
    options.ignoredFiles = settings.ignoredFiles;
    options.backgroundDelivery = settings.backgroundDelivery;
    options.watchLimit = settings.watchLimit;
    options.buildTree = !settings.treeFromScan;
    options.beforeListingNewFolder = settings.beforeListingNewFolder;
    watcher->treeBuilt_ = !settings.treeFromScan;
    // The stream is stopped before the rest of the watcher goes, so the raw pointer never dangles.
    watcher->stream_ =
        FileEventStream::start(std::move(options), [raw = watcher.get()] { raw->noteChange(); });
    if (!watcher->stream_) return nullptr;
    return watcher;
}

ScanSessionWatcher::ScanSessionWatcher(std::string path, FileKey identity, std::string watchedPath,
                                       FileKey watchedIdentity,
                                       std::optional<std::string> additionalWatchedPath,
                                       std::optional<FileKey> additionalWatchedIdentity)
    : path_(std::move(path)),
      identity_(identity),
      watchedPath_(std::move(watchedPath)),
      watchedIdentity_(watchedIdentity),
      additionalWatchedPath_(std::move(additionalWatchedPath)),
      additionalWatchedIdentity_(additionalWatchedIdentity) {}

ScanSessionWatcher::~ScanSessionWatcher() {
    stream_.reset();
}

bool ScanSessionWatcher::identitiesUnchanged() const {
    return hasIdentity(path_, identity_) && hasIdentity(watchedPath_, watchedIdentity_) &&
           additionalUnchanged(additionalWatchedPath_, additionalWatchedIdentity_);
}

bool ScanSessionWatcher::rootIsUnchanged() const {
    return identitiesUnchanged() && Paths::resolvingSymlinks(path_) == watchedPath_;
}

bool ScanSessionWatcher::serves(const std::string& path, const std::string& watchedPath,
                                const std::optional<std::string>& additionalPath) const {
    return path_ == path && watchedPath_ == watchedPath && additionalWatchedPath_ == additionalPath &&
           treeBuilt_.load() && identitiesUnchanged() && stream_ && stream_->isComplete();
}

void ScanSessionWatcher::flush() {
    if (stream_) stream_->flush();
}

int ScanSessionWatcher::rootWatch() const {
    return stream_ ? stream_->rootHandle() : FileEventStream::kUnwatched;
}

int ScanSessionWatcher::watchFolder(int parent, std::string_view name, const std::string& path, int parentFd) {
    return stream_ ? stream_->watchFolder(parent, name, path, parentFd) : FileEventStream::kUnwatched;
}

bool ScanSessionWatcher::finishTree(bool complete) {
    const bool kept = stream_ && stream_->finishTree(complete);
    treeBuilt_ = true;
    return kept;
}

uint64_t ScanSessionWatcher::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

std::pair<std::optional<ScanSnapshot>, uint64_t> ScanSessionWatcher::reuse(
    int access, const std::string& scanPath) const {
    const bool unchanged = rootIsUnchanged();
    std::lock_guard guard(lock_);
    std::optional<ScanSnapshot> snapshot;
    if (unchanged && cached_ && cached_->access == access && cached_->snapshot.root &&
        Paths::standardized(cached_->snapshot.root->path) == Paths::standardized(scanPath)) {
        snapshot = cached_->snapshot;
    }
    return {std::move(snapshot), generation_};
}

void ScanSessionWatcher::store(const ScanSnapshot& snapshot, int access, uint64_t startedAt) {
    if (!rootIsUnchanged()) return;
    std::optional<Kept> replaced;  // the earlier tree is freed after the lock is released
    std::lock_guard guard(lock_);
    if (generation_ != startedAt) return;
    replaced = std::exchange(cached_, Kept{snapshot, access});
}

void ScanSessionWatcher::noteChange() {
    std::optional<Kept> dropped;  // a large tree is freed after the lock is released
    std::lock_guard guard(lock_);
    ++generation_;
    dropped = std::exchange(cached_, std::nullopt);
}

std::size_t ScanSessionWatcher::watchCount() const {
    return stream_ ? stream_->watchCount() : 0;
}
