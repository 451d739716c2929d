/*
 * Tells whether a scanned tree has changed since its last snapshot, by file events where there are
 * watches and by change times where there are none. make() records the identities of the paths and
 * starts the stream; a scan that builds the tree then passes its folders to watchFolder() and ends
 * with finishTree(), which tries to move watches to the folders the scan shows. From there flush()
 * brings in what happened since, and a change found either way goes through noteChange(), which
 * raises the generation. reuse() hands out the kept snapshot with that generation, and store()
 * accepts a new one only while the generation is still the same.
 */
#include "Persistence/ScanSessionWatcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

#include "Platform/FileEventStream.h"
#include "Platform/Paths.h"
#include "Scanning/DiskNode.h"

namespace {

// The handles of folders followed by change times lie below every handle a stream gives (its
// watches, kUnwatched, kNoRoom).
constexpr int kFirstUnwatchedHandle = -3;

// Index 0 becomes -3, index 1 becomes -4 and so on downwards, so one int can carry either a
// stream's watch or a place in the change-time record.
int unwatchedHandle(int index) {
    return index == UnwatchedFolders::kNone ? ScanFolderWatches::kUnwatched : kFirstUnwatchedHandle - index;
}

// The inverse of unwatchedHandle: -5 gives index 2. Every handle above -3, a real watch as well as
// kUnwatched, gives kNone, which is how watchFolder() tells the two kinds of parent apart.
int unwatchedIndex(int handle) {
    return handle <= kFirstUnwatchedHandle ? kFirstUnwatchedHandle - handle : UnwatchedFolders::kNone;
}

// How long a flush may spend on the change times of the folders no watch covers; what it could
// not read by then counts as changed.
constexpr std::chrono::milliseconds kUnwatchedCheckLimit{5000};

// The folders of the watched trees that hold an ignored folder or file (at any depth), each after
// the folder that holds it: the application's own writes change their change times.
std::vector<std::string> holdersOf(const std::vector<std::string>& folders,
                                   const std::vector<std::string>& files,
                                   const std::vector<std::string>& roots) {
    std::vector<std::string> holders;
    const auto addAbove = [&](const std::string& path) {
        // With the root /home/u and the ignored folder /home/u/.cache/app, this climb adds
        // /home/u/.cache and /home/u, but not /home or /. The ignored path itself is never added
        // on its own account.
        for (std::string folder = Paths::deletingLastComponent(path); !folder.empty() && folder != path;
             folder = Paths::deletingLastComponent(folder)) {
            const bool inTree = std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
                return Paths::isSameOrInside(folder, root);
            });
            // Several ignored paths often share the folders above them, so each folder is kept
            // once.
            if (inTree && std::find(holders.begin(), holders.end(), folder) == holders.end())
                holders.push_back(folder);
            // Ends the climb at the top whatever deletingLastComponent gives for "/"; were that
            // "/" again, the loop would not end.
            if (folder == "/") break;
        }
    };
    for (const std::string& folder : folders)
        addAbove(folder);
    for (const std::string& file : files)
        addAbove(file);
    std::stable_sort(holders.begin(), holders.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
    });
    return holders;
}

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
    // A path that cannot be read counts as gone. make() refuses an additional path it cannot read,
    // so for the watchers it builds, one that goes away later is a change.
    if (!current) return !identity;
    return identity && *identity == *current;
}

}  // namespace

std::shared_ptr<ScanSessionWatcher> ScanSessionWatcher::make(std::string path, std::string watchedPath,
                                                             std::optional<std::string> additionalWatchedPath,
                                                             const Settings& settings) {
    // The identities are taken before the stream starts, so a path replaced in between no longer
    // matches them and the watcher stops serving.
    auto identity = keyOf(path);
    if (!identity) return nullptr;
    auto watchedIdentity = keyOf(watchedPath);
    if (!watchedIdentity) return nullptr;
    std::optional<FileKey> additionalIdentity;
    if (additionalWatchedPath) {
        additionalIdentity = keyOf(*additionalWatchedPath);
        if (!additionalIdentity) return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it. The path arguments are
    // moved from here on: the code below must use the watcher's members instead.
    std::shared_ptr<ScanSessionWatcher> watcher(
        new ScanSessionWatcher(std::move(path), *identity, std::move(watchedPath), *watchedIdentity,
                               std::move(additionalWatchedPath), additionalIdentity));
    watcher->home_ = settings.home;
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
    // While this is false serves() refuses the watcher, so nobody relies on a tree whose folders
    // are still being added; finishTree() sets it.
    watcher->treeBuilt_ = !settings.treeFromScan;
    // The folder lists are read from the options here and in the next steps because start() takes
    // the options by move. The excluded folders are those the options hold by default, as nothing
    // above sets them.
    watcher->skipped_ = options.ignoredFolders;
    watcher->skipped_.insert(watcher->skipped_.end(), options.excludedFolders.begin(),
                             options.excludedFolders.end());
    watcher->holders_ = holdersOf(options.ignoredFolders, options.ignoredFiles, options.roots);
    watcher->unwatched_.setOwnWrites(options.ignoredFolders, options.ignoredFiles);
    watcher->unwatched_.setBeforeReading(settings.beforeReadingUnwatched);
    const bool excluded = std::any_of(
        options.excludedFolders.begin(), options.excludedFolders.end(),
        [&](const std::string& folder) { return Paths::isSameOrInside(watcher->watchedPath_, folder); });
    if (excluded) return nullptr;
    // The stream is stopped before the rest of the watcher goes, so the raw pointer never dangles.
    watcher->stream_ =
        FileEventStream::start(std::move(options), [raw = watcher.get()] { raw->noteChange(); });
    if (watcher->stream_) return watcher;
    // Not a watch to be had (the user's are all taken, or inotify is not there): a scan's walk
    // records every folder by its change time instead, the root first.
    if (!settings.treeFromScan) return nullptr;
    // The root begins a chain of its own in the record (no parent, full path) and is read by path,
    // since there is no open descriptor (-1). Its handle makes watchFolder() record the whole tree
    // below it by change times.
    watcher->unwatchedRoot_ = unwatchedHandle(
        watcher->unwatched_.add(UnwatchedFolders::kNone, Paths::lastComponent(watcher->watchedPath_),
                                watcher->watchedPath_, -1, watcher->isHolder(watcher->watchedPath_)));
    // The root itself could not be recorded, so there would be nothing to follow the tree with.
    if (watcher->unwatchedRoot_ == ScanFolderWatches::kUnwatched) return nullptr;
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
    // Members go in reverse order of declaration, so without this step those declared after
    // stream_ would be destroyed while the stream could still be running.
    stream_.reset();
}

bool ScanSessionWatcher::identitiesUnchanged() const {
    return hasIdentity(path_, identity_) && hasIdentity(watchedPath_, watchedIdentity_) &&
           additionalUnchanged(additionalWatchedPath_, additionalWatchedIdentity_);
}

bool ScanSessionWatcher::rootIsUnchanged() const {
    // The identities come from lstat, which does not follow a link at the end of a path, so where
    // the path leads is compared separately.
    return identitiesUnchanged() && Paths::resolvingSymlinks(path_) == watchedPath_;
}

bool ScanSessionWatcher::serves(const std::string& path, const std::string& watchedPath,
                                const std::optional<std::string>& additionalPath) const {
    // The texts and the flag come first because they cost nothing; identitiesUnchanged() reads the
    // file system and runs only when they match. A watcher without a stream depends on the change
    // times alone.
    return path_ == path && watchedPath_ == watchedPath && additionalWatchedPath_ == additionalPath &&
           treeBuilt_.load() && identitiesUnchanged() && (!stream_ || stream_->isComplete()) &&
           !unwatchedChanged_.load();
}

void ScanSessionWatcher::flush() {
    if (stream_) stream_->flush();
    // A record that is unreliable does not count as empty, even with no folder in it, so it goes
    // on to the check below and is reported as changed.
    if (unwatched_.empty()) return;
    // Once a change was seen the folders are not read again: the short circuit spares up to five
    // seconds of reading whose answer could no longer matter.
    if (unwatchedChanged_.load() || !unwatched_.unchanged(kUnwatchedCheckLimit)) {
        unwatchedChanged_ = true;
        noteChange();
    }
}

int ScanSessionWatcher::rootWatch() const {
    // The scan passes this as the parent of the folders directly below the root, and so selects
    // the branch watchFolder() takes for them.
    return stream_ ? stream_->rootHandle() : unwatchedRoot_;
}

bool ScanSessionWatcher::isSkipped(const std::string& path) const {
    return std::find(skipped_.begin(), skipped_.end(), path) != skipped_.end();
}

bool ScanSessionWatcher::isHolder(const std::string& path) const {
    return std::find(holders_.begin(), holders_.end(), path) != holders_.end();
}

int ScanSessionWatcher::watchFolder(int parent, std::string_view name, const std::string& path, int parentFd) {
    // Below a folder without a watch the stream is not asked at all: the subfolder joins the
    // record under its parent's index, so only its name has to be kept.
    if (const int below = unwatchedIndex(parent); below != UnwatchedFolders::kNone) {
        if (isSkipped(path)) return ScanFolderWatches::kUnwatched;
        const std::string spelt = watchedSpelling(path);
        return unwatchedHandle(unwatched_.add(below, name, spelt, parentFd, isHolder(spelt)));
    }
    if (!stream_) return ScanFolderWatches::kUnwatched;
    const int handle = stream_->watchFolder(parent, name, path, parentFd);
    // Only the lack of room leads to the change-time record. Any other answer of the stream, a
    // negative one included, goes back to the scan as it is.
    if (handle != FileEventStream::kNoRoom) return handle;
    const std::string spelt = watchedSpelling(path);
    // The parent is not in the record, so this folder starts a new chain under its full path. Its
    // own subfolders then come in through the first branch with the handle returned here.
    return unwatchedHandle(unwatched_.add(UnwatchedFolders::kNone, name, spelt, parentFd, isHolder(spelt)));
}

void ScanSessionWatcher::finishTree(bool complete, const DiskNode* shown) {
    if (stream_) stream_->finishTree(complete);
    // An unfinished walk recorded only part of the tree: nothing can be vouched for.
    if (!complete) unwatchedChanged_ = true;
    WatchCoverage coverage;
    // This comes before the count below because giving a folder a watch lowers unwatchedCount().
    if (complete && shown && !unwatched_.empty()) coverage.unwatchedShownFolders = watchShownFolders(*shown);
    coverage.unwatchedFolders = static_cast<int64_t>(unwatched_.unwatchedCount());
    {
        // The lock is taken only for the assignment: watchShownFolders() may call noteChange(),
        // which takes the same lock and would block on it for good.
        std::lock_guard guard(lock_);
        coverage_ = coverage;
    }
    // Set last, so that a thread for which serves() succeeds also finds the coverage in place.
    treeBuilt_ = true;
}

WatchCoverage ScanSessionWatcher::coverage() const {
    std::lock_guard guard(lock_);
    return coverage_;
}

std::string ScanSessionWatcher::watchedSpelling(const std::string& path) const {
    // With path_ /link and watchedPath_ /data/x, the path /link/a/b becomes /data/x/a/b. A path
    // outside path_ is returned as it came. The holders and the stream's roots are spelt by the
    // watched path, so comparing an unconverted path with them would miss.
    if (path_ == watchedPath_ || !Paths::isSameOrInside(path, path_)) return path;
    if (path.size() == path_.size()) return watchedPath_;
    // The separator is cut off with the prefix. When path_ is "/" it is the separator itself, so
    // one character goes instead of its size plus one.
    return Paths::appending(watchedPath_, path.substr(path_ == "/" ? 1 : path_.size() + 1));
}

std::vector<std::string> ScanSessionWatcher::shownFolders(const DiskNode& shown) const {
    // Level by level, so that every folder comes after its parent.
    std::vector<std::string> folders;
    std::deque<const DiskNode*> pending{&shown};
    while (!pending.empty()) {
        const DiskNode* node = pending.front();
        pending.pop_front();
        // Files and summary nodes are left out, and whatever lies below a summary node is not
        // visited either.
        if (!node->isDirectory || node->isSummary) continue;
        folders.push_back(watchedSpelling(node->path));
        for (const DiskNodePtr& child : node->children)
            pending.push_back(child.get());
    }
    // The home folder's first (with the folders on the way to it): the order stays one of
    // parents before their subfolders.
    if (!home_.empty()) {
        // With the home /home/u, the order /, /etc, /home, /home/u becomes /, /home, /home/u,
        // /etc. The parent of a folder in the first group is in that group too, and a stable
        // partition keeps the order inside both groups.
        std::stable_partition(folders.begin(), folders.end(), [&](const std::string& folder) {
            return Paths::isSameOrInside(folder, home_) || Paths::isInside(home_, folder);
        });
    }
    return folders;
}

int64_t ScanSessionWatcher::watchShownFolders(const DiskNode& shown) {
    const std::vector<std::string> folders = shownFolders(shown);
    // Before all of them, the folders that hold what the application writes: their change times
    // would tell of its own writes.
    std::vector<std::string> wanted;
    // The holders were worked out from texts in make(), so some may not exist; only those that are
    // real folders now, not links, are worth asking a watch for.
    std::copy_if(holders_.begin(), holders_.end(), std::back_inserter(wanted), [](const std::string& folder) {
        struct stat info {};
        return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    });
    // Holders already stand at the front, so they are left out here to keep each folder from being
    // asked for twice.
    std::copy_if(folders.begin(), folders.end(), std::back_inserter(wanted),
                 [&](const std::string& folder) { return !isHolder(folder); });
    // The places are looked up before any watch moves. A folder recorded by the first callback
    // below is therefore not in this map.
    const std::unordered_map<std::string, int> recorded =
        unwatched_.find(std::unordered_set<std::string>(wanted.begin(), wanted.end()));
    bool changedUnwatched = false;
    if (stream_) {
        stream_->prioritize(
            wanted,
            [this](const std::string& folder) {
                // Such a folder is recorded from its state at this moment, as a chain of its own,
                // and flush() compares it from now on.
                unwatched_.add(UnwatchedFolders::kNone, Paths::lastComponent(folder), folder, -1,
                               isHolder(folder));
            },
            [&](const std::string& folder) {
                const auto found = recorded.find(folder);
                // The folder is compared a last time as it leaves the record. A difference
                // happened after it was recorded, and later checks skip the folder, so the change
                // must be counted now.
                if (found != recorded.end() && !unwatched_.watchedNow(found->second)) changedUnwatched = true;
            });
    }
    if (changedUnwatched) {
        unwatchedChanged_ = true;
        noteChange();
    }
    // Counts over the shown folders rather than `wanted`, so holders that are not on the map do
    // not enter the number.
    return std::count_if(folders.begin(), folders.end(), [&](const std::string& folder) {
        const auto found = recorded.find(folder);
        return found != recorded.end() && unwatched_.isUnwatched(found->second);
    });
}

uint64_t ScanSessionWatcher::generation() const {
    std::lock_guard guard(lock_);
    return generation_;
}

std::pair<std::optional<ScanSnapshot>, uint64_t> ScanSessionWatcher::reuse(
    int access, const std::string& scanPath) const {
    // Read before the lock is taken, so a slow file system does not hold up noteChange() in the
    // stream's handler.
    const bool unchanged = rootIsUnchanged();
    std::lock_guard guard(lock_);
    std::optional<ScanSnapshot> snapshot;
    if (unchanged && cached_ && cached_->access == access && cached_->snapshot.root &&
        Paths::standardized(cached_->snapshot.root->path) == Paths::standardized(scanPath)) {
        snapshot = cached_->snapshot;
    }
    // The generation comes back even without a snapshot: a scan started now can later pass it to
    // store() as `startedAt`.
    return {std::move(snapshot), generation_};
}

void ScanSessionWatcher::store(const ScanSnapshot& snapshot, int access, uint64_t startedAt) {
    if (!rootIsUnchanged()) return;
    std::optional<Kept> replaced;  // the earlier tree is freed after the lock is released
    std::lock_guard guard(lock_);
    // A scan that started at generation 7 is not kept if a change has raised it to 8 meanwhile, as
    // its tree may miss that change. Check and exchange share one lock, so noteChange() cannot
    // come between them.
    if (generation_ != startedAt) return;
    replaced = std::exchange(cached_, Kept{snapshot, access});
}

void ScanSessionWatcher::noteChange() {
    std::optional<Kept> dropped;  // a large tree is freed after the lock is released
    std::lock_guard guard(lock_);
    // Both steps happen under one lock, so reuse() cannot pair the new generation with the old
    // snapshot.
    ++generation_;
    dropped = std::exchange(cached_, std::nullopt);
}

std::size_t ScanSessionWatcher::watchCount() const {
    return stream_ ? stream_->watchCount() : 0;
}
