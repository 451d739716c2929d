#include "Platform/FileEventStream.h"

#include <dirent.h>  // DT_DIR, DT_UNKNOWN
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <climits>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "Platform/BriefMutex.h"
#include "Platform/CrashHandler.h"
#include "Platform/FolderWatchTable.h"
#include "Platform/Paths.h"

namespace {

// What a folder of a watched tree reports: every change to its entries and to itself.
// Reads (IN_ACCESS, IN_OPEN, IN_CLOSE_NOWRITE) are left out, so a scan of the tree raises nothing.
constexpr uint32_t kTreeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// What a folder above a root reports: its entries appearing, going or moving. Added to any mask
// the folder already has, because the same folder may belong to a tree as well.
constexpr uint32_t kGuardMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_MASK_ADD;

constexpr size_t kReadBufferSize = 64 * 1024;
// Room for the largest single event: a read shorter than the next event fails.
constexpr size_t kLargestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;
constexpr size_t kListingBufferSize = 32 * 1024;
// Threads that build the first watch tree; folders that appear later are walked by one.
constexpr unsigned kSetupWorkers = 4;
// Watches kept for folders that appear after the tree was built (FileEventStream::Core::treeLimit).
constexpr std::size_t kNewFolderReserve = 64;
// How long a stream that goes waits for its reader thread to stop before it lets it go.
constexpr std::chrono::milliseconds kReaderStopWait{250};

bool watchesRanOut(int error) {
    return error == ENOSPC || error == ENOMEM;
}

// `name` is `file` itself, its lock file (QLockFile: "<file>.lock") or a temporary file written
// to replace it (QSaveFile, QTemporaryFile: "<file>." and six letters or digits).
bool isFileOrSibling(std::string_view name, std::string_view file) {
    if (!name.starts_with(file)) return false;
    const std::string_view rest = name.substr(file.size());
    if (rest.empty() || rest == ".lock") return true;
    constexpr std::size_t kRandomLength = 6;
    if (rest.size() != 1 + kRandomLength || rest.front() != '.') return false;
    return std::all_of(rest.begin() + 1, rest.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The name the kernel reports for a file made with O_TMPFILE that is not linked yet ("#" and its
// inode number): QSaveFile writes a replacement that way and sets its mode before linking it.
bool isUnnamedTemporary(std::string_view name) {
    return name.size() > 1 && name.front() == '#' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

class FileEventStream::Core {
public:
    // An entry of a folder above a root that leads down to the root.
    struct Guard {
        int wd = -1;
        std::string name;
    };
    struct PendingDir {
        std::string path;
        int parent;
        std::string name;
    };

    Core(Options options, ChangeHandler onChange, int inotifyFd, int wakeFd);
    ~Core();

    // The stream's own operations (see the header).
    void flush();
    int rootHandle(std::size_t index) const;
    int watchFolder(int parent, std::string_view name, const std::string& path, int parentFd);
    void finishTree(bool complete);
    std::size_t prioritize(const std::vector<std::string>& wanted, const FolderCall& givingUp,
                           const FolderCall& watched);
    std::size_t watchCount() const;

    // `lockTable`: the walk runs without the processing lock and takes it for each change of the
    // table (a folder that appeared while events are read); else the caller holds it.
    bool watchTree(const std::string& path, int parent, const std::string& name, bool* watched = nullptr,
                   unsigned workers = 1, bool lockTable = false);
    // Walks the folders that appeared, queued by the events, without the processing lock: a
    // folder that does not answer (on a mount that stopped answering) then holds up neither the
    // reading of events nor a flush nor a walker. Never under the lock.
    void walkNewFolders();
    void listFolders(const std::string& folder, int wd, std::vector<char>& buffer,
                     std::vector<PendingDir>& found) const;
    bool guardAncestors(const std::string& root);
    // `path` is an ignored or excluded folder, or lies in one.
    bool skipped(const std::string& path) const;
    bool ignored(const std::string& path) const;
    // `name` is an ignored file's name or the name of one of its siblings; only then can
    // `ignoredFile` hold for an entry of that name. `unlinked`: the event is one an unlinked
    // temporary file can have (its contents or mode changed), which may then be one.
    bool mayNameIgnoredFile(std::string_view name, bool unlinked) const;
    // `path` is an ignored file or one of its lock and temporary siblings.
    bool ignoredFile(const std::string& path, bool unlinked) const;
    // An ignored folder or file lies below `path`.
    bool leadsToIgnored(const std::string& path) const;
    // `path` is an ignored or excluded folder itself.
    bool isSkippedFolder(const std::string& path) const;
    // Whether `matches` holds for any ignored or excluded folder.
    template <typename Matches>
    bool anySkippedFolder(const Matches& matches) const;
    bool deviceAllowed(uint64_t device) const;
    std::string pathOf(int wd) const;
    bool isGuarded(int wd, const std::string& name) const;
    void erase(int wd);
    void forget(int wd);
    void unwatchSubtree(int wd);

    // The rest of `watchFolder` under the lock, once the kernel answered `wd` (and `error`).
    int addWatchLocked(int wd, int error, int parent, std::string name);
    void provideSpare(const FolderWatchTable::SpareNeed& need);
    // Wakes the reader thread: to stop when `stopping_`, else to make the spare asked for.
    void wakeReader() const;
    // The most watches the walker's tree and `prioritize` may take: the limit but for a few kept
    // for folders made later (the first settings of a program, say), which would otherwise leave
    // the stream incomplete; 0 for no limit.
    // Where the kernel ran out, no more than three quarters of what the stream held then.
    std::size_t treeLimit() const {
        std::size_t limit = options_.watchLimit;
        if (limit >= 16 * kNewFolderReserve) limit -= kNewFolderReserve;
        const std::size_t heldWhenFull = heldWhenKernelFull_.load();
        if (heldWhenFull == 0) return limit;
        const std::size_t share = std::max<std::size_t>(heldWhenFull - heldWhenFull / 4, 1);
        return limit == 0 ? share : std::min(limit, share);
    }
    // The roots of the watched trees with their handles.
    std::vector<std::pair<std::string, int>> rootsLocked() const;
    // The handle of the tree folder at `path`, found by its names from the deepest of `roots`
    // holding it; kNone when it is not watched.
    int handleOfLocked(const std::string& path, const std::vector<std::pair<std::string, int>>& roots) const;
    // The number of folders between `wd` and its root.
    int depthLocked(int wd) const;
    // Takes the processing lock, asking the reader thread to let the caller go first.
    std::unique_lock<BriefMutex> lockAheadOfReader() const;
    void run();
    // Reads and applies events until `budget` bytes were read or the queue is empty (a flush
    // that saw folders leave reads one batch more). A flush passes a deadline too; a flush
    // that meets it stops and marks the stream incomplete.
    void drainLocked(std::size_t budget, bool flushing);
    bool handle(int wd, uint32_t mask, uint32_t cookie, const std::string& name);

    Options options_;
    ChangeHandler onChange_;
    int inotifyFd_ = -1;
    int wakeFd_ = -1;
    std::vector<std::string> ignoredNames_;   // last components of the ignored folders
    std::vector<std::string> ignoredFileNames_;  // last components of the ignored files
    FolderWatchTable watches_;                // guarded by processing_
    // Memory for the table's next growths is being made (`spareNeed_`: by the reader thread,
    // which has not yet taken it); guarded by processing_.
    bool spareAsked_ = false;
    FolderWatchTable::SpareNeed spareNeed_;
    std::vector<Guard> guards_;               // guarded by processing_
    std::vector<char> readBuffer_;            // guarded by processing_
    mutable BriefMutex processing_;
    mutable std::atomic<int> waiting_{0};  // callers waiting for processing_ besides the reader
    // A folder seen leaving a watched folder, detached until its other half arrives or it
    // is let go; `read` counts the batch it was seen in.
    struct MovedAway {
        int wd;
        uint64_t read;
    };
    std::unordered_map<uint32_t, MovedAway> movedAway_;  // by rename cookie; guarded by processing_
    uint64_t reads_ = 0;                                 // batches read; guarded by processing_
    std::atomic<bool> complete_{true};
    std::atomic<bool> full_{false};
    // The watches the stream held when the kernel first had none left for it; 0 until then.
    std::atomic<std::size_t> heldWhenKernelFull_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> readerRunning_{false};
    std::thread reader_;
    // Ready once the reader thread has returned.
    std::promise<void> readerStopped_;
    // Folders that appeared, to be walked outside the lock; guarded by processing_. A flush waits
    // for the walks to be done (`walksPending_`) before it vouches for the tree, and an event of a
    // watch not in the table yet counts while one is under way.
    std::vector<PendingDir> newFolders_;
    std::atomic<int> walksPending_{0};
    // Told each time a walk of such a folder ends.
    std::mutex walkMutex_;
    std::condition_variable walked_;
};

std::unique_ptr<FileEventStream> FileEventStream::start(Options options, ChangeHandler onChange) {
    if (options.roots.empty()) return nullptr;
    for (const auto& root : options.roots) {
        if (root.empty() || root.front() != '/') return nullptr;
    }
    // A root inside one of the application's own folders is watched like any other tree:
    // ignoring that folder would hide every change under the root.
    std::erase_if(options.ignoredFolders, [&](const std::string& folder) {
        return std::any_of(options.roots.begin(), options.roots.end(),
                           [&](const std::string& root) { return Paths::isSameOrInside(root, folder); });
    });

    int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) return nullptr;
    int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        ::close(inotifyFd);
        return nullptr;
    }
    auto stream = std::make_shared<Core>(std::move(options), std::move(onChange), inotifyFd, wakeFd);
    for (const auto& folder : stream->options_.ignoredFolders) {
        stream->ignoredNames_.push_back(Paths::lastComponent(folder));
    }
    for (const auto& file : stream->options_.ignoredFiles) {
        stream->ignoredFileNames_.push_back(Paths::lastComponent(file));
    }
    {
        std::lock_guard lock(stream->processing_);
        const auto& roots = stream->options_.roots;
        for (const auto& root : roots) {
            // A root that is missing, not a folder, excluded or on a device not allowed ends up
            // unwatched.
            bool rootWatched = false;
            const unsigned workers = stream->options_.buildTree ? kSetupWorkers : 0;
            if (!stream->watchTree(root, -1, root, &rootWatched, workers) || !rootWatched) {
                return nullptr;
            }
        }
        for (const auto& root : roots) {
            bool nested = std::any_of(roots.begin(), roots.end(),
                                      [&](const std::string& other) { return Paths::isInside(root, other); });
            if (!nested && root != "/" && !stream->guardAncestors(root)) return nullptr;
        }
    }
    if (stream->options_.backgroundDelivery) {
        stream->readerRunning_ = true;
        // The thread owns what it uses: a stream that goes may leave it behind.
        try {
            stream->reader_ = std::thread([core = stream] {
                CrashHandler::prepareThread();
                core->run();
                core->readerStopped_.set_value();
            });
        } catch (const std::system_error&) {
            return nullptr;  // no thread to deliver events on (the user's task limit): nothing is watched
        }
        ::pthread_setname_np(stream->reader_.native_handle(), "scan-events");
    }
    return std::unique_ptr<FileEventStream>(new FileEventStream(std::move(stream)));
}

FileEventStream::FileEventStream(std::shared_ptr<Core> core) : core_(std::move(core)) {}

FileEventStream::Core::Core(Options options, ChangeHandler onChange, int inotifyFd, int wakeFd)
    : options_(std::move(options)),
      onChange_(std::move(onChange)),
      inotifyFd_(inotifyFd),
      wakeFd_(wakeFd),
      readBuffer_(kReadBufferSize) {}

FileEventStream::Core::~Core() {
    ::close(inotifyFd_);
    ::close(wakeFd_);
}

FileEventStream::~FileEventStream() {
    Core& core = *core_;
    if (core.reader_.joinable()) {
        core.stopping_ = true;
        core.wakeReader();
        // A reader walking a folder that does not answer is let go rather than waited for: it
        // stops once the folder answers, and its thread keeps what it uses until then.
        if (core.readerStopped_.get_future().wait_for(kReaderStopWait) == std::future_status::ready) {
            core.reader_.join();
        } else {
            core.reader_.detach();
        }
    }
    // The handler runs under the lock, which a walk never holds while it waits on the disk.
    std::lock_guard lock(core.processing_);
    core.onChange_ = nullptr;
}

void FileEventStream::flush() {
    core_->flush();
}

int FileEventStream::rootHandle(std::size_t index) const {
    return core_->rootHandle(index);
}

int FileEventStream::watchFolder(int parent, std::string_view name, const std::string& path, int parentFd) {
    return core_->watchFolder(parent, name, path, parentFd);
}

void FileEventStream::finishTree(bool complete) {
    core_->finishTree(complete);
}

std::size_t FileEventStream::prioritize(const std::vector<std::string>& wanted, const FolderCall& givingUp,
                                        const FolderCall& watched) {
    return core_->prioritize(wanted, givingUp, watched);
}

std::size_t FileEventStream::watchCount() const {
    return core_->watchCount();
}

bool FileEventStream::isComplete() const {
    return core_->complete_.load();
}

bool FileEventStream::isFull() const {
    return core_->full_.load();
}

std::unique_lock<BriefMutex> FileEventStream::Core::lockAheadOfReader() const {
    ++waiting_;
    std::unique_lock lock(processing_);
    --waiting_;
    return lock;
}

void FileEventStream::Core::flush() {
    // Only what is queued now: under a steady stream of changes, reading until the queue is
    // empty would never end.
    bool walk = false;
    {
        const auto lock = lockAheadOfReader();
        int queued = 0;
        if (::ioctl(inotifyFd_, FIONREAD, &queued) != 0) queued = 0;
        drainLocked(static_cast<size_t>(std::max(queued, 0)), true);
        walk = !newFolders_.empty();
    }
    // The reader walks what appeared; without one, the caller does.
    if (walk && !readerRunning_.load()) {
        walkNewFolders();
        return;
    }
    if (walk) wakeReader();
    if (walksPending_.load() == 0) return;
    // What this flush counted is vouched for only once the folders that appeared are watched: it
    // waits for their walk as long as it may take, and a walk that takes longer (a folder that does
    // not answer) leaves the stream incomplete.
    std::unique_lock wait(walkMutex_);
    if (walked_.wait_for(wait, options_.flushDeadline, [&] { return walksPending_.load() == 0; })) return;
    wait.unlock();
    complete_ = false;
    const auto lock = lockAheadOfReader();
    if (onChange_) onChange_();
}

void FileEventStream::Core::walkNewFolders() {
    std::vector<PendingDir> folders;
    {
        const auto lock = lockAheadOfReader();
        folders.swap(newFolders_);
    }
    for (const PendingDir& folder : folders) {
        if (!stopping_.load() && !watchTree(folder.path, folder.parent, folder.name, nullptr, 1, true))
            complete_ = false;
        std::lock_guard walked(walkMutex_);
        --walksPending_;
        walked_.notify_all();
    }
}

int FileEventStream::Core::rootHandle(std::size_t index) const {
    if (index >= options_.roots.size()) return kUnwatched;
    std::lock_guard lock(processing_);
    int handle = kUnwatched;
    watches_.forEach([&](int wd, const FolderWatchTable::Watch& watch) {
        if (watch.parent < 0 && watch.tree && watch.name == options_.roots[index]) handle = wd;
    });
    return handle;
}

int FileEventStream::Core::watchFolder(int parent, std::string_view name, const std::string& path, int parentFd) {
    if (parent < 0) return kUnwatched;
    // No folder in the table lies in an ignored or excluded folder (each was checked as it
    // came in), so a folder inside one is skipped only when it is one of them.
    if (isSkippedFolder(path)) return kUnwatched;
    // Once the watches ran out, a folder met later is not even tried.
    if (full_.load()) return kNoRoom;
    // The kernel reads the path from this thread's one reused buffer rather than from each
    // folder's freshly allocated path: a virtual machine makes the kernel's first touch of a
    // new page of the process nearly as dear as a page fault, once for every folder.
    thread_local std::string pathBuffer;
    pathBuffer.assign(path);
    int wd = ::inotify_add_watch(inotifyFd_, pathBuffer.c_str(), kTreeMask);
    if (wd < 0 && errno == ENAMETOOLONG && parentFd >= 0) {
        // The walker holds the parent open: name the folder through that descriptor.
        std::string viaParent = "/proc/self/fd/" + std::to_string(parentFd) + "/";
        viaParent += name;
        wd = ::inotify_add_watch(inotifyFd_, viaParent.c_str(), kTreeMask);
    }
    const int error = wd < 0 ? errno : 0;
    // Made before the lock is taken, which the other walks wait for.
    std::string ownName(name);
    FolderWatchTable::SpareNeed need;
    bool askReader = false;
    int handle;
    {
        const auto lock = lockAheadOfReader();
        handle = addWatchLocked(wd, error, parent, std::move(ownName));
        if (handle != kUnwatched && !spareAsked_) {
            need = watches_.spareNeeded();
            spareAsked_ = static_cast<bool>(need);
            // The reader thread, idle while a tree is walked, makes it when there is one.
            askReader = need && readerRunning_.load();
            if (askReader) spareNeed_ = need;
        }
    }
    if (askReader) {
        wakeReader();
    } else if (need) {
        provideSpare(need);
    }
    return handle;
}

// Makes what the watch table will soon need while the lock is free for the walks, and hands it
// over.
void FileEventStream::Core::provideSpare(const FolderWatchTable::SpareNeed& need) {
    // What the table can no longer use is freed with `spare`, after the lock is let go.
    FolderWatchTable::Spare spare = FolderWatchTable::makeSpare(need);
    const auto lock = lockAheadOfReader();
    spareAsked_ = false;
    watches_.useSpare(spare);
}

void FileEventStream::Core::wakeReader() const {
    const uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int FileEventStream::Core::addWatchLocked(int wd, int error, int parent, std::string name) {
    if (wd < 0) {
        if (watchesRanOut(error)) {
            if (!full_.exchange(true)) heldWhenKernelFull_ = std::max<std::size_t>(watches_.size(), 1);
            return kNoRoom;
        }
        if (error != ENOENT && error != EACCES && error != ENOTDIR) {
            complete_ = false;  // a folder the walker reads that no watch covers
        }
        return kUnwatched;
    }
    const bool parentWatched = watches_.find(parent) != nullptr;
    auto [entry, inserted] = watches_.insert(wd);
    if (!parentWatched) {
        // The parent went away meanwhile (its removal counted as a change).
        if (inserted) {
            ::inotify_rm_watch(inotifyFd_, wd);
            watches_.erase(wd);
        }
        return kUnwatched;
    }
    if (inserted && options_.watchLimit != 0 && watches_.size() > treeLimit()) {
        ::inotify_rm_watch(inotifyFd_, wd);
        watches_.erase(wd);
        full_ = true;
        return kNoRoom;
    }
    // A folder reached a second time (a root met again below another root) keeps its place.
    if (inserted || !entry->tree) {
        entry->tree = true;
        watches_.attach(wd, parent, std::move(name));
    }
    entry->reached = true;
    return wd;
}

void FileEventStream::Core::finishTree(bool complete) {
    const auto lock = lockAheadOfReader();
    // A further root the walk never came to (the home folder's volume below a folder the scan
    // passes over) has no tree below it.
    watches_.forEach([&](int, const FolderWatchTable::Watch& watch) {
        if (watch.tree && watch.parent < 0 && !watch.reached && watch.name != options_.roots.front())
            complete = false;
    });
    if (!complete) complete_ = false;
}

std::vector<std::pair<std::string, int>> FileEventStream::Core::rootsLocked() const {
    std::vector<std::pair<std::string, int>> roots;
    watches_.forEach([&](int wd, const FolderWatchTable::Watch& watch) {
        if (watch.parent < 0 && watch.tree) roots.emplace_back(watch.name, wd);
    });
    return roots;
}

int FileEventStream::Core::handleOfLocked(const std::string& path,
                                          const std::vector<std::pair<std::string, int>>& roots) const {
    // The deepest root: a further root met below another keeps no place in that root's tree.
    int handle = FolderWatchTable::kNone;
    std::size_t start = 0;
    for (const auto& [root, wd] : roots) {
        if ((handle == FolderWatchTable::kNone || root.size() > start) && Paths::isSameOrInside(path, root)) {
            handle = wd;
            start = root.size();
        }
    }
    while (handle != FolderWatchTable::kNone && start < path.size()) {
        if (path[start] == '/') ++start;
        const std::size_t end = std::min(path.find('/', start), path.size());
        handle = watches_.child(handle, std::string_view(path).substr(start, end - start));
        start = end;
    }
    return handle;
}

int FileEventStream::Core::depthLocked(int wd) const {
    int depth = 0;
    for (const FolderWatchTable::Watch* watch = watches_.find(wd);
         watch && watch->parent >= 0 && depth < 4096; watch = watches_.find(watch->parent)) {
        ++depth;
    }
    return depth;
}

std::size_t FileEventStream::Core::prioritize(const std::vector<std::string>& wanted,
                                              const FolderCall& givingUp, const FolderCall& watched) {
    const auto lock = lockAheadOfReader();
    const std::vector<std::pair<std::string, int>> roots = rootsLocked();
    // Each wanted folder's handle (kNone: not watched), and its place in the order by handle.
    std::vector<int> handles;
    handles.reserve(wanted.size());
    std::unordered_map<int, std::size_t> place;
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        handles.push_back(handleOfLocked(wanted[index], roots));
        if (handles.back() != FolderWatchTable::kNone) place.emplace(handles.back(), index);
    }
    // The watches the limit leaves for wanted folders, besides those above the roots, and the
    // roots not wanted, which stay: the first that many wanted folders are the ones to watch.
    const std::size_t limit = treeLimit();
    std::size_t fixed = 0;
    watches_.forEach([&](int wd, const FolderWatchTable::Watch& watch) {
        if ((!watch.tree || watch.parent < 0) && !place.contains(wd)) ++fixed;
    });
    const std::size_t first =
        limit == 0 ? wanted.size() : std::min(wanted.size(), limit - std::min(limit, fixed));
    const std::size_t missing = static_cast<std::size_t>(std::count(
        handles.begin(), handles.begin() + static_cast<std::ptrdiff_t>(first), FolderWatchTable::kNone));
    // What must go for them, and for what the stream holds beyond its limit.
    const std::size_t needed =
        limit == 0 || watches_.size() + missing <= limit ? 0 : watches_.size() + missing - limit;
    if (needed > 0) {
        // Given up first: the folders not wanted, deepest first, then the wanted ones beyond the
        // first, the least important first. Every folder given up has given up its subfolders
        // before it: none of those is wanted more, since a folder comes after the one holding it.
        struct Candidate {
            int wd;
            bool wanted;
            std::size_t order;  // depth for the others, place for the wanted
        };
        std::vector<Candidate> candidates;
        watches_.forEach([&](int wd, const FolderWatchTable::Watch& watch) {
            if (!watch.tree || watch.parent < 0) return;
            const auto at = place.find(wd);
            if (at == place.end()) {
                candidates.push_back({wd, false, 0});
            } else if (at->second >= first) {
                candidates.push_back({wd, true, at->second});
            }
        });
        for (Candidate& candidate : candidates) {
            if (!candidate.wanted) candidate.order = static_cast<std::size_t>(depthLocked(candidate.wd));
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.wanted != b.wanted) return !a.wanted;
            return a.order > b.order;
        });
        candidates.resize(std::min(candidates.size(), needed));
        for (const Candidate& candidate : candidates)
            givingUp(pathOf(candidate.wd));
        // What happened in them before their owner took note of them counts as it would have.
        int queued = 0;
        if (::ioctl(inotifyFd_, FIONREAD, &queued) != 0) queued = 0;
        drainLocked(static_cast<std::size_t>(std::max(queued, 0)), false);
        for (const Candidate& candidate : candidates) {
            ::inotify_rm_watch(inotifyFd_, candidate.wd);
            erase(candidate.wd);
            if (const auto at = place.find(candidate.wd); at != place.end())
                handles[at->second] = FolderWatchTable::kNone;
        }
    }

    std::size_t unwatched = 0;
    bool ranOut = false;
    for (std::size_t index = 0; index < wanted.size(); ++index) {
        if (handles[index] != FolderWatchTable::kNone) continue;
        const std::string& path = wanted[index];
        const int parent = ranOut || index >= first
                               ? FolderWatchTable::kNone
                               : handleOfLocked(Paths::deletingLastComponent(path), roots);
        if (parent == FolderWatchTable::kNone || (limit != 0 && watches_.size() >= limit)) {
            ++unwatched;
            continue;
        }
        const int wd = ::inotify_add_watch(inotifyFd_, path.c_str(), kTreeMask);
        if (wd < 0) {
            ranOut = watchesRanOut(errno);
            ++unwatched;
            continue;
        }
        auto [entry, inserted] = watches_.insert(wd);
        // A folder watched already under another path (a bind mount) keeps its place there.
        if (inserted || !entry->tree) {
            entry->tree = true;
            watches_.attach(wd, parent, Paths::lastComponent(path));
        }
        handles[index] = wd;
        watched(path);
    }
    return unwatched;
}

std::size_t FileEventStream::Core::watchCount() const {
    std::lock_guard lock(processing_);
    return watches_.size();
}

bool FileEventStream::isOwnEntry(const std::string& path, const std::vector<std::string>& ignoredFolders,
                                 const std::vector<std::string>& ignoredFiles) {
    const auto leadsTo = [&](const std::string& own) { return Paths::isInside(own, path); };
    const std::string folder = Paths::deletingLastComponent(path);
    const std::string name = Paths::lastComponent(path);
    return std::any_of(
               ignoredFolders.begin(), ignoredFolders.end(),
               [&](const std::string& own) { return Paths::isSameOrInside(path, own) || leadsTo(own); }) ||
           std::any_of(ignoredFiles.begin(), ignoredFiles.end(), [&](const std::string& own) {
               return leadsTo(own) || (Paths::deletingLastComponent(own) == folder &&
                                       isFileOrSibling(name, Paths::lastComponent(own)));
           });
}

bool FileEventStream::Core::ignored(const std::string& path) const {
    return std::any_of(options_.ignoredFolders.begin(), options_.ignoredFolders.end(),
                       [&](const std::string& folder) { return Paths::isSameOrInside(path, folder); });
}

bool FileEventStream::Core::mayNameIgnoredFile(std::string_view name, bool unlinked) const {
    if (ignoredFileNames_.empty()) return false;
    return (unlinked && isUnnamedTemporary(name)) ||
           std::any_of(ignoredFileNames_.begin(), ignoredFileNames_.end(),
                       [&](const std::string& file) { return isFileOrSibling(name, file); });
}

bool FileEventStream::Core::ignoredFile(const std::string& path, bool unlinked) const {
    const std::string folder = Paths::deletingLastComponent(path);
    const std::string name = Paths::lastComponent(path);
    return std::any_of(options_.ignoredFiles.begin(), options_.ignoredFiles.end(), [&](const std::string& file) {
        return Paths::deletingLastComponent(file) == folder &&
               ((unlinked && isUnnamedTemporary(name)) || isFileOrSibling(name, Paths::lastComponent(file)));
    });
}

bool FileEventStream::Core::leadsToIgnored(const std::string& path) const {
    const auto below = [&](const std::string& ignored) { return Paths::isInside(ignored, path); };
    return std::any_of(options_.ignoredFolders.begin(), options_.ignoredFolders.end(), below) ||
           std::any_of(options_.ignoredFiles.begin(), options_.ignoredFiles.end(), below);
}

template <typename Matches>
bool FileEventStream::Core::anySkippedFolder(const Matches& matches) const {
    return std::any_of(options_.ignoredFolders.begin(), options_.ignoredFolders.end(), matches) ||
           std::any_of(options_.excludedFolders.begin(), options_.excludedFolders.end(), matches);
}

bool FileEventStream::Core::skipped(const std::string& path) const {
    return anySkippedFolder([&](const std::string& folder) { return Paths::isSameOrInside(path, folder); });
}

bool FileEventStream::Core::isSkippedFolder(const std::string& path) const {
    return anySkippedFolder([&](const std::string& folder) { return folder == path; });
}

bool FileEventStream::Core::deviceAllowed(uint64_t device) const {
    const auto& devices = options_.allowedDevices;
    return devices.empty() || std::find(devices.begin(), devices.end(), device) != devices.end();
}

// Adds a watch for `path` and every folder below it, watch first and listing second, so an
// entry made meanwhile is either listed or reported. False only when the watches ran out;
// folders that vanish or cannot be read are left out (a scan cannot measure them either).
// `watched`, when given, tells whether `path` itself ended up watched. Up to `workers`
// threads share the walk (the caller's thread is one of them); with none, only `path` itself
// is watched and nothing below it is listed.
bool FileEventStream::Core::watchTree(const std::string& path, int parent, const std::string& name, bool* watched,
                                      unsigned workers, bool lockTable) {
    struct stat st;
    if (skipped(path) || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        !deviceAllowed(static_cast<uint64_t>(st.st_dev))) {
        return true;
    }
    struct Walk {
        std::mutex mutex;  // guards everything below and watches_ while the walk runs
        std::condition_variable wake;
        std::vector<PendingDir> pending;
        unsigned busy = 0;
        bool ranOut = false;
    } walk;
    walk.pending.push_back({path, parent, name});

    auto work = [&] {
        std::vector<char> buffer(kListingBufferSize);
        std::vector<PendingDir> found;
        std::unique_lock lock(walk.mutex);
        while (true) {
            walk.wake.wait(lock, [&] { return walk.ranOut || !walk.pending.empty() || walk.busy == 0; });
            if (walk.ranOut || walk.pending.empty()) break;
            PendingDir dir = std::move(walk.pending.back());
            walk.pending.pop_back();
            ++walk.busy;
            lock.unlock();

            found.clear();
            bool ranOut = false;
            int wd = ::inotify_add_watch(inotifyFd_, dir.path.c_str(), kTreeMask);
            if (wd < 0) ranOut = watchesRanOut(errno);
            bool list = false;
            lock.lock();
            std::unique_lock<BriefMutex> table;
            if (lockTable) table = lockAheadOfReader();
            if (wd >= 0 && lockTable && !watches_.find(dir.parent)) {
                // The folder that held this one went away meanwhile.
                ::inotify_rm_watch(inotifyFd_, wd);
            } else if (wd >= 0) {
                auto [entry, inserted] = watches_.insert(wd);
                if (inserted && options_.watchLimit != 0 && watches_.size() > options_.watchLimit) {
                    ::inotify_rm_watch(inotifyFd_, wd);
                    watches_.erase(wd);
                    ranOut = true;
                } else {
                    if (watched && dir.path == path) *watched = true;
                    // A folder reached a second time (a bind mount, or covered by another root) is
                    // walked once.
                    list = inserted || !entry->tree;
                    entry->tree = true;
                    if (list) watches_.attach(wd, dir.parent, dir.name);
                }
            }
            if (table) table.unlock();
            lock.unlock();
            if (list && lockTable && options_.beforeListingNewFolder) options_.beforeListingNewFolder(dir.path);
            if (list && workers > 0) listFolders(dir.path, wd, buffer, found);

            lock.lock();
            --walk.busy;
            if (ranOut) walk.ranOut = true;
            for (auto& child : found) {
                walk.pending.push_back(std::move(child));
            }
            walk.wake.notify_all();
        }
        walk.wake.notify_all();
    };

    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < std::max(workers, 1u); ++i) {
        try {
            helpers.emplace_back([&work] {
                CrashHandler::prepareThread();
                work();
            });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there share the walk
        }
    }
    work();
    for (auto& helper : helpers) {
        helper.join();
    }
    return !walk.ranOut;
}

// The subfolders of `folder` that a walk enters, appended to `found` with `wd` as their parent.
void FileEventStream::Core::listFolders(const std::string& folder, int wd, std::vector<char>& buffer,
                                  std::vector<PendingDir>& found) const {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    while (true) {
        long count = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (count <= 0) break;
        for (long offset = 0; offset < count;) {
            // Layout of a getdents64 record: inode, offset, record length, type, name.
            unsigned short length;
            std::memcpy(&length, buffer.data() + offset + 16, sizeof length);
            const unsigned char type = static_cast<unsigned char>(buffer[offset + 18]);
            const char* name = buffer.data() + offset + 19;
            offset += length;
            if (type != DT_DIR && type != DT_UNKNOWN) continue;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
            // One stat per folder: a folder on another device is a mount point the walk stays out of.
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                !deviceAllowed(static_cast<uint64_t>(st.st_dev))) {
                continue;
            }
            std::string child = Paths::appending(folder, name);
            if (skipped(child)) continue;
            found.push_back({std::move(child), wd, name});
        }
    }
    ::close(fd);
}

// Watches each folder above `root` for the entry that leads down to it, so that renaming,
// moving or deleting the root or any folder holding it counts as a change.
bool FileEventStream::Core::guardAncestors(const std::string& root) {
    std::string below = root;
    std::string folder = Paths::deletingLastComponent(root);
    while (true) {
        int wd = ::inotify_add_watch(inotifyFd_, folder.c_str(), kGuardMask);
        if (wd < 0) {
            if (watchesRanOut(errno)) return false;
        } else {
            auto [entry, inserted] = watches_.insert(wd);
            if (inserted && options_.watchLimit != 0 && watches_.size() > options_.watchLimit) {
                ::inotify_rm_watch(inotifyFd_, wd);
                watches_.erase(wd);
                return false;
            }
            if (inserted) entry->name = folder;
            guards_.push_back({wd, Paths::lastComponent(below)});
        }
        if (folder == "/") return true;
        below = folder;
        folder = Paths::deletingLastComponent(folder);
    }
}

bool FileEventStream::Core::isGuarded(int wd, const std::string& name) const {
    return std::any_of(guards_.begin(), guards_.end(),
                       [&](const Guard& guard) { return guard.wd == wd && guard.name == name; });
}

void FileEventStream::Core::erase(int wd) {
    watches_.erase(wd);
    if (!guards_.empty()) std::erase_if(guards_, [&](const Guard& guard) { return guard.wd == wd; });
}

// The kernel dropped the watch (its folder was deleted, or its file system unmounted).
void FileEventStream::Core::forget(int wd) {
    erase(wd);
}

// A folder moved out of the watched trees: its watches would report changes that no longer
// concern the trees, and each one holds a kernel watch.
void FileEventStream::Core::unwatchSubtree(int wd) {
    std::vector<int> pending{wd};
    while (!pending.empty()) {
        int current = pending.back();
        pending.pop_back();
        if (!watches_.find(current)) continue;
        watches_.forEachChild(current, [&](int child) { pending.push_back(child); });
        ::inotify_rm_watch(inotifyFd_, current);
        erase(current);
    }
}

// The full path of a tree folder, composed from its parents; "" when the chain is broken.
std::string FileEventStream::Core::pathOf(int wd) const {
    std::vector<const std::string*> names;
    int current = wd;
    while (true) {
        const FolderWatchTable::Watch* watch = watches_.find(current);
        if (!watch || names.size() > 4096) return {};
        names.push_back(&watch->name);
        if (watch->parent < 0) break;
        current = watch->parent;
    }
    std::string path = *names.back();
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name) {
        path = Paths::appending(path, **name);
    }
    return path;
}

void FileEventStream::Core::run() {
    struct Running {
        std::atomic<bool>& flag;
        ~Running() { flag = false; }
    } running{readerRunning_};
    struct pollfd descriptors[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (descriptors[1].revents != 0) {
            uint64_t wakes = 0;
            while (::read(wakeFd_, &wakes, sizeof wakes) < 0 && errno == EINTR) {
            }
            if (stopping_.load()) return;
            FolderWatchTable::SpareNeed need;
            {
                std::lock_guard lock(processing_);
                need = std::exchange(spareNeed_, {});
            }
            if (need) provideSpare(need);
        }
        if (descriptors[0].revents & POLLIN) {
            // One bounded batch at a time, and a flush or a walker waiting for the lock goes
            // first: under a flood of events the reader would otherwise take it back at once.
            while (waiting_.load() > 0) {
                std::this_thread::yield();
            }
            std::lock_guard lock(processing_);
            drainLocked(kReadBufferSize, false);
        } else if (descriptors[0].revents != 0) {
            return;  // the descriptor failed; flushes still drain it
        }
        if (walksPending_.load() > 0) walkNewFolders();
        if (stopping_.load()) return;
    }
}

void FileEventStream::Core::drainLocked(size_t budget, bool flushing) {
    const auto deadline = std::chrono::steady_clock::now() + options_.flushDeadline;
    bool changed = false;
    bool emptied = false;
    bool onePast = false;
    size_t done = 0;
    while (true) {
        if (done >= budget) {
            // A flush that saw folders leave reads one batch past what was queued when it
            // began, so that it can let them go (below) however busy the queue is.
            if (!flushing || onePast || movedAway_.empty()) break;
            onePast = true;
            budget = done + readBuffer_.size();
        }
        if (flushing && std::chrono::steady_clock::now() >= deadline) {
            // The rest stays queued for the reader; this flush cannot vouch for it.
            complete_ = false;
            break;
        }
        const size_t want = std::clamp(budget - done, kLargestEvent, readBuffer_.size());
        ssize_t count = ::read(inotifyFd_, readBuffer_.data(), want);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {  // EAGAIN: everything queued so far has been read
            emptied = true;
            break;
        }
        ++reads_;
        done += static_cast<size_t>(count);
        size_t offset = 0;
        while (offset + sizeof(struct inotify_event) <= static_cast<size_t>(count)) {
            struct inotify_event header;
            std::memcpy(&header, readBuffer_.data() + offset, sizeof header);
            const char* nameStart = readBuffer_.data() + offset + sizeof header;
            std::string name =
                header.len ? std::string(nameStart, ::strnlen(nameStart, header.len)) : std::string();
            offset += sizeof header + header.len;
            if (handle(header.wd, header.mask, header.cookie, name)) changed = true;
        }
    }
    if (!emptied) {
        int queued = 0;
        emptied = ::ioctl(inotifyFd_, FIONREAD, &queued) == 0 && queued == 0;
    }
    // Folders seen leaving a watched folder, by rename cookie: the ones that did not arrive
    // elsewhere in a watched folder left the trees. The two halves of a rename are queued
    // together, so they are never split by more than a batch: a folder is let go once the
    // queue is empty or a later batch has been read.
    std::erase_if(movedAway_, [&](const auto& entry) {
        const MovedAway& moved = entry.second;
        if (!emptied && moved.read == reads_) return false;
        unwatchSubtree(moved.wd);
        return true;
    });
    if (flushing && !complete_.load()) changed = true;
    if (changed && onChange_) onChange_();
}

// Applies one event to the watch tree; true when it is a change the owner must hear of.
bool FileEventStream::Core::handle(int wd, uint32_t mask, uint32_t cookie, const std::string& name) {
    if (mask & IN_Q_OVERFLOW) {
        complete_ = false;
        return true;
    }
    const FolderWatchTable::Watch* entry = watches_.find(wd);
    // A folder being walked may report before its watch is in the table.
    if (!entry) return walksPending_.load() > 0;
    if (mask & IN_IGNORED) {
        forget(wd);
        return false;
    }
    if (mask & IN_UNMOUNT) return true;
    const FolderWatchTable::Watch& watch = *entry;
    const bool guarded = !name.empty() && isGuarded(wd, name);
    if (name.empty() && (mask & (IN_DELETE_SELF | IN_MOVE_SELF))) {
        // A root, or a folder above one, moved or went away. Inside a tree the parent's own
        // event already counted.
        return !watch.tree || watch.parent < 0;
    }
    if (!watch.tree) return guarded;
    if (name.empty()) return true;  // the folder's own permissions or times changed
    // Ignored folders are never watched, so the only events that can concern one are those
    // on the entry itself; others skip composing a path (writes come in floods).
    const bool structural = (mask & IN_ISDIR) && (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE));
    // A file not linked into the folder yet can only have its contents or mode changed.
    const bool unlinked = !(mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO));
    if (!structural && std::find(ignoredNames_.begin(), ignoredNames_.end(), name) == ignoredNames_.end() &&
        !mayNameIgnoredFile(name, unlinked)) {
        return true;
    }

    std::string path = pathOf(wd);
    if (path.empty()) return true;
    path = Paths::appending(path, name);
    if (ignored(path) || ignoredFile(path, unlinked)) return guarded;
    if (mask & IN_ISDIR) {
        if (mask & IN_MOVED_FROM) {
            if (const int child = watches_.child(wd, name); child != FolderWatchTable::kNone) {
                movedAway_[cookie] = {child, reads_};
                watches_.detach(child);
            }
        } else if (mask & (IN_MOVED_TO | IN_CREATE)) {
            auto moved = (mask & IN_MOVED_TO) ? movedAway_.find(cookie) : movedAway_.end();
            if (moved != movedAway_.end()) {
                watches_.attach(moved->second.wd, wd, std::string(name));
                movedAway_.erase(moved);
            } else {
                // Walked once the lock is let go (walkNewFolders).
                newFolders_.push_back({path, wd, std::string(name)});
                ++walksPending_;
            }
            // A new folder on the way to an ignored one (the settings folder's parent, made
            // with it) is part of that folder's writing; a folder moved in brings its contents.
            if ((mask & IN_CREATE) && leadsToIgnored(path)) return guarded;
        }
    }
    return true;
}
