#include "Scanning/FolderReadAhead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "Platform/CrashHandler.h"
#include "Platform/OwnedDescriptor.h"
#include "Scanning/DirectoryListing.h"
#include "Scanning/ScanWalkContext.h"

namespace {

// A walk looks at its disk reads every so many folders; the reading starts once one walk has
// read this much (a tree in memory reads nothing, a cold one this much within a few folders).
constexpr unsigned kFoldersPerLook = 16;
constexpr int64_t kBlocksToStart = 2048;  // 1 MiB
// Folders waiting to be read; beyond it a folder is left to the walks (about 100 bytes each).
constexpr size_t kMaximumPending = 64 * 1024;

}  // namespace

FolderReadAhead::FolderReadAhead(std::vector<std::string> roots,
                                 std::optional<std::vector<uint64_t>> allowedDevices, size_t threads)
    : allowedDevices_(std::move(allowedDevices)),
      threadCount_(std::max<size_t>(threads, 1)),
      pending_(std::move(roots)) {
    std::reverse(pending_.begin(), pending_.end());
}

FolderReadAhead::~FolderReadAhead() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
    threads_.clear();  // joins
}

int64_t FolderReadAhead::blocksReadByThisThread() {
    struct rusage usage {};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return usage.ru_inblock;
}

FolderReadAhead::Probe::Probe() : baseline_(blocksReadByThisThread()) {}

void FolderReadAhead::noteFolder(Probe& probe) {
    if (isStarted() || ++probe.folders_ % kFoldersPerLook != 0) return;
    const int64_t blocks = blocksReadByThisThread();
    if (blocks < probe.baseline_) probe.baseline_ = blocks;  // moved to another thread
    if (blocks - probe.baseline_ >= kBlocksToStart) start();
}

void FolderReadAhead::start() {
    std::call_once(startOnce_, [this] {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        started_ = true;
        for (size_t index = 0; index < threadCount_; ++index) {
            try {
                threads_.emplace_back([this] {
                    CrashHandler::prepareThread();
                    run();
                });
            } catch (const std::system_error&) {
                break;  // the threads that did start do the reading
            }
        }
    });
}

void FolderReadAhead::waitUntilDone() {
    std::unique_lock guard(lock_);
    done_.wait(guard,
               [this] { return stopping_ || threads_.empty() || (pending_.empty() && reading_ == 0); });
}

void FolderReadAhead::run() {
    DirectoryListing listing;
    std::vector<std::string> found;
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        if (stopping_) return;
        std::string path = std::move(pending_.back());
        pending_.pop_back();
        ++reading_;
        guard.unlock();
        found.clear();
        read(path, listing, found);
        guard.lock();
        --reading_;
        // The folder's first subfolder is read first, as the walks will want it.
        const size_t room = kMaximumPending - std::min(kMaximumPending, pending_.size());
        for (size_t index = std::min(room, found.size()); index-- > 0;)
            pending_.push_back(std::move(found[index]));
        if (!found.empty()) wake_.notify_all();
        if (pending_.empty() && reading_ == 0) done_.notify_all();
    }
}

void FolderReadAhead::read(const std::string& path, DirectoryListing& listing,
                           std::vector<std::string>& found) {
    const OwnedDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) return;
    struct stat info {};
    listing.truncate(0);
    if (::fstat(fd.get(), &info) != 0 || !isDeviceAllowed(static_cast<uint64_t>(info.st_dev)) ||
        !firstVisit(info) || listing.append(fd.get()) != 0) {
        return;
    }
    foldersRead_.fetch_add(1, std::memory_order_relaxed);
    for (size_t offset = 0; offset < listing.end() && !stopping_.load(std::memory_order_relaxed);) {
        const DirectoryListing::Entry entry = listing.entry(offset);
        offset = entry.next;
        if (entry.type != DT_DIR && entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;
        // Brings the entry's metadata into memory for the walk. A folder is read only when it
        // lies on a measured device: never through a mount point, never triggering an automount.
        struct stat child {};
        const bool isFolder =
            ::fstatat(fd.get(), entry.name.data(), &child, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
            S_ISDIR(child.st_mode) && isDeviceAllowed(static_cast<uint64_t>(child.st_dev));
        if (isFolder) found.push_back(ScanWalk::childPath(path, entry.name));
    }
}

bool FolderReadAhead::firstVisit(const struct stat& folder) {
    std::lock_guard guard(lock_);
    return visited_.insert(FileKey::of(folder)).second;
}

bool FolderReadAhead::isDeviceAllowed(uint64_t device) const {
    return !allowedDevices_ ||
           std::find(allowedDevices_->begin(), allowedDevices_->end(), device) != allowedDevices_->end();
}
