// Discovery: four workers over one shared last-in-first-out queue of paths. Each worker walks
// what it takes depth first on a local stack of open folders, reading every folder once with
// getdents64 and each folder entry with one statx relative to its parent's descriptor (entries
// the listing types as anything but a folder are passed over unread: only folders are found or
// entered). Of each listing a worker shares up to 8 folders, while the queue holds at most 31,
// so idle workers find work without lock traffic on every entry.

#include "Tools/DevCleanup/DevCleanupDiscovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"
#include "Platform/UserFolders.h"
#include "Scanning/OpenFolderStack.h"
#include "Scanning/ItemMeasurement.h"
#include "Scanning/ScanProgressThrottle.h"
#include "Scanning/SystemFolders.h"
#include "Scanning/WorkerThreads.h"

namespace DevCleanupScanner {
namespace {

constexpr size_t kWorkers = 4;
constexpr int kSharedPerListing = 8;
constexpr size_t kQueueLimit = 31;          // share only while the queue holds at most this many

// What the workers share. `queueLock` guards the queue, the next root and the active count;
// `lock` guards the rest. No code holds both, and progress is reported with neither held.
class DiscoveryState {
public:
    DiscoveryState(const DiscoverySetup& setup, const UptimeClock& clock)
        : roots_(setup.roots), throttle_(false, clock) {
        visited_.insert(setup.rootKey);
        throttle_.progressDue();  // the first report waits its interval
    }

    // The next path to walk: shared work first (newest first), then the next root; none when
    // discovery is over. Waits while other workers may still share work.
    std::optional<std::string> takePath() {
        std::unique_lock guard(queueLock_);
        for (;;) {
            if (!queued_.empty()) {
                std::string path = std::move(queued_.back());
                queued_.pop_back();
                queuedCount_.store(queued_.size(), std::memory_order_relaxed);
                ++activeWorkers_;
                return path;
            }
            if (nextRoot_ < roots_.size()) {
                ++activeWorkers_;
                return roots_[nextRoot_++];
            }
            if (activeWorkers_ == 0) return std::nullopt;
            workAvailable_.wait(guard);
        }
    }

    void finishPath() {
        {
            std::lock_guard guard(queueLock_);
            --activeWorkers_;
        }
        workAvailable_.notify_all();
    }

    // Appends `path` to the shared queue when it holds at most 31 entries.
    bool share(std::string&& path) {
        if (queuedCount_.load(std::memory_order_relaxed) > kQueueLimit) return false;
        {
            std::lock_guard guard(queueLock_);
            if (queued_.size() > kQueueLimit) return false;
            queued_.push_back(std::move(path));
            queuedCount_.store(queued_.size(), std::memory_order_relaxed);
        }
        workAvailable_.notify_one();
        return true;
    }

    struct Visit {
        int64_t count = 0;
        bool report = false;
    };
    // Records a folder as visited; none when it had been visited before.
    std::optional<Visit> visit(const FileKey& key) {
        std::lock_guard guard(lock_);
        if (!visited_.insert(key).second) return std::nullopt;
        return Visit{++visitedCount_, throttle_.progressDue()};
    }

    void add(DevCandidate&& candidate) {
        std::lock_guard guard(lock_);
        candidates_.push_back(std::move(candidate));
    }

    void addUnreadable(int64_t count) {
        if (count == 0) return;
        std::lock_guard guard(lock_);
        unreadable_ += count;
    }

    Discovered take() {
        std::lock_guard guard(lock_);
        return Discovered{std::move(candidates_), unreadable_};
    }

private:
    std::mutex queueLock_;
    std::condition_variable workAvailable_;
    const std::vector<std::string>& roots_;
    size_t nextRoot_ = 0;
    std::vector<std::string> queued_;
    std::atomic<size_t> queuedCount_{0};
    int activeWorkers_ = 0;

    std::mutex lock_;
    FileKeySet visited_;
    std::vector<DevCandidate> candidates_;
    int64_t unreadable_ = 0;
    int64_t visitedCount_ = 1;  // the search folder
    ScanProgressThrottle throttle_;
};

class Worker {
public:
    Worker(const DiscoverySetup& setup, DiscoveryState& state, const ScanCancellation& cancellation,
           const Progress& progress, const DevCleanupServices& services)
        : setup_(setup),
          state_(state),
          cancellation_(cancellation),
          progress_(progress),
          appDataFolders_(appDataFolders(services.home)),
          home_(services.home),
          userTrash_(services.userTrash),
          fileSystemRoot_(services.fileSystemRoot),
          startupDisk_(setup.rootPath == services.fileSystemRoot),
          searchingSystemFolder_(SystemFolders::isUnderLinuxRoot(setup.rootPath, services.fileSystemRoot)) {}

    void run() {
        for (;;) {
            if (cancellation_.isCancelled()) break;
            std::optional<std::string> path = state_.takePath();
            if (!path) break;
            walk(std::move(*path));
            state_.finishPath();
        }
        state_.addUnreadable(unreadable_);
    }

private:
    void walk(std::string&& path) {
        path_ = std::move(path);
        examine(AT_FDCWD, path_.c_str(), Paths::lastComponent(path_));
        while (!folders_.empty()) {
            if (cancellation_.isCancelled()) {
                folders_.clear();
                break;
            }
            const std::optional<DirectoryListing::Entry> entry = folders_.nextEntry();
            if (!entry) {
                if (folders_.pop()) ++unreadable_;
                continue;
            }
            if (!mayBeFolder(entry->type)) continue;
            const OpenFolderStack::Frame& top = folders_.top();
            path_.resize(top.pathLength);
            if (path_.back() != '/') path_ += '/';
            path_ += entry->name;
            examine(top.fd.get(), entry->name.data(), entry->name);
        }
    }

    static bool mayBeFolder(unsigned char type) { return type == DT_DIR || type == DT_UNKNOWN; }

    // The folders where applications keep their caches, settings, data and state (the user's
    // base folders): what lies there belongs to the applications, not to a project.
    static std::vector<std::string> appDataFolders(const std::string& home) {
        const UserFolders folders = UserFolders::forHome(home);
        std::vector<std::string> paths;
        for (const std::string* base : folders.baseFolders()) paths.push_back(*base);
        return paths;
    }

    bool isAppDataFolder(const std::string& path) const {
        return std::find(appDataFolders_.begin(), appDataFolders_.end(), path) != appDataFolders_.end();
    }

    // One entry: `name` under the open folder `folderFd` (AT_FDCWD with a full path for a
    // taken path); its full path is in `path_`.
    void examine(int folderFd, const char* name, std::string_view leaf) {
        const std::optional<FileTreeEntryMetadata> metadata = FileTreeEntryMetadata::read(folderFd, name);
        if (!metadata) {
            ++unreadable_;
            return;
        }
        if (!S_ISDIR(static_cast<mode_t>(metadata->mode))) return;
        if (!setup_.devices.contains(metadata->device)) return;
        const FileKey key{metadata->device, metadata->inode};
        const std::optional<DiscoveryState::Visit> visit = state_.visit(key);
        if (!visit) return;
        if (visit->report && progress_) progress_(DevCleanupScanPhase::discovering, path_, visit->count, 0);

        if (isSkippedName(leaf) || isAppDataFolder(path_)) return;
        if (startupDisk_ && isStartupDiskSkipped()) return;
        if (isSystemFolder() || isTrashFolder(leaf)) return;
        if (const std::optional<DevCleanupKind> found = kind(path_, leaf)) {
            state_.add(DevCandidate{path_, *found, identityOf(*metadata)});
            return;
        }
        enter(folderFd, name, key);
    }

    bool isStartupDiskSkipped() const {
        for (std::string_view skipped : {"System", "dev", "Volumes"}) {
            if (path_ == Paths::appending(fileSystemRoot_, skipped)) return true;
        }
        return false;
    }

    // The system's own folders (what lies there belongs to its package manager), unless the
    // search folder itself is in one; the way into a home folder kept below one is still taken.
    bool isSystemFolder() const {
        if (searchingSystemFolder_ || !SystemFolders::isUnderLinuxRoot(path_, fileSystemRoot_)) return false;
        return !Paths::isSameOrInside(home_, path_) && !Paths::isInside(path_, home_);
    }

    // Every trash folder, not only the user's own: what it holds is on its way out. A ".Trash"
    // or ".Trash-<uid>" is a volume's trash wherever the volume is mounted, and "Trash" in a
    // ".local/share" folder another user's.
    bool isTrashFolder(std::string_view leaf) const {
        return TrashFolders::isTrashFolderByName(Paths::deletingLastComponent(path_), leaf, userTrash_);
    }

    static FileIdentity identityOf(const FileTreeEntryMetadata& metadata) {
        FileIdentity identity;
        identity.device = metadata.device;
        identity.inode = metadata.inode;
        identity.modifiedSeconds = static_cast<int64_t>(metadata.modifiedSeconds);
        identity.modifiedNanoseconds = static_cast<int64_t>(metadata.modifiedNanoseconds);
        identity.changedSeconds = static_cast<int64_t>(metadata.changedSeconds);
        identity.changedNanoseconds = static_cast<int64_t>(metadata.changedNanoseconds);
        return identity;
    }

    // Lists the folder, shares the first folders of the listing while the queue has room, and
    // keeps the rest to walk here.
    void enter(int parentFd, const char* name, const FileKey& key) {
        if (!folders_.push(parentFd, name, key, path_.size())) {
            ++unreadable_;
            return;
        }
        OpenFolderStack::Frame& frame = folders_.top();
        for (int shared = 0; shared < kSharedPerListing && frame.nextEntry < frame.listingEnd;) {
            const DirectoryListing::Entry entry = folders_.listing().entry(frame.nextEntry);
            if (mayBeFolder(entry.type)) {
                if (!state_.share(Paths::appending(path_, entry.name))) break;
                ++shared;
            }
            frame.nextEntry = entry.next;
        }
    }

    const DiscoverySetup& setup_;
    DiscoveryState& state_;
    const ScanCancellation& cancellation_;
    const Progress& progress_;
    const std::vector<std::string> appDataFolders_;
    const std::string& home_;
    const std::string& userTrash_;
    const std::string& fileSystemRoot_;
    const bool startupDisk_;
    const bool searchingSystemFolder_;

    OpenFolderStack folders_;
    std::string path_;
    int64_t unreadable_ = 0;
};

}  // namespace

std::optional<Discovered> discover(const DiscoverySetup& setup, const ScanCancellation& cancellation,
                                   const Progress& progress, const DevCleanupServices& services) {
    DiscoveryState state(setup, *services.clock);
    if (!setup.roots.empty()) {
        WorkerThreads::run(kWorkers, [&] { Worker(setup, state, cancellation, progress, services).run(); });
    }
    if (cancellation.isCancelled()) return std::nullopt;
    return state.take();
}

}  // namespace DevCleanupScanner
