// The measuring walk of one AI storage location.
//
// A depth-first walk over an explicit stack of open folders: each folder is listed once into
// the walk's DirectoryListing, and each entry is read with one statx relative to its folder's
// descriptor; that one record gives the charge and the fingerprint, and no entry is examined
// twice. Folders are opened with O_NOFOLLOW, so a folder replaced by a link during the walk is
// never followed. Only the frames near the top of the stack keep their descriptor open; a
// frame whose descriptor was closed is reopened through ".." of its child and checked against
// its identity when the walk returns to it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "Scanning/DirectoryListing.h"
#include "Tools/AIStorage/AIStorageScanner.h"

namespace AIStorageScanner {
namespace {

constexpr size_t kOpenFrameWindow = 32;  // frames further below the top keep no descriptor
constexpr int64_t kReportEntries = 128;
constexpr double kReportSeconds = 0.35;

struct Frame {
    int fd = -1;
    AIStorageFileIdentity identity;
    size_t listingStart = 0;  // this folder's entries in the walk's listing
    size_t listingEnd = 0;
    size_t nextEntry = 0;
    size_t pathLength = 0;  // this folder's path in the walk's path buffer
};

class Walk {
public:
    Walk(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
         AIStorageWalkTally& tally, AIStorageVisitState* shared, bool recordFingerprint,
         const AIStorageWalkProgress& progress, const AIStorageServices& services)
        : root_(root),
          device_(device),
          cancellation_(cancellation),
          tally_(tally),
          shared_(shared),
          progress_(progress),
          clones_(*services.clones),
          clock_(*services.clock) {
        if (recordFingerprint) result_.fingerprint = FileTreeFingerprint{};
    }

    ~Walk() {
        for (const Frame& frame : frames_) {
            if (frame.fd >= 0) ::close(frame.fd);
        }
    }

    AIStorageMeasurement run() {
        lastReport_ = clock_.seconds();
        path_ = root_;
        visit(AT_FDCWD, root_.c_str());
        while (!frames_.empty() && !cancelled_) {
            Frame& top = frames_.back();
            if (top.nextEntry >= top.listingEnd) {
                finishTop();
                continue;
            }
            const DirectoryListing::Entry entry = listing_.entry(top.nextEntry);
            top.nextEntry = entry.next;
            path_.resize(top.pathLength);
            if (path_.back() != '/') path_ += '/';
            path_ += entry.name;
            visit(top.fd, entry.name.data());
        }
        if (!cancelled_ && pending_ > 0 && progress_) progress_(pending_);
        return result_;
    }

private:
    // One entry: `name` under the open folder `folderFd`, its full path in `path_`.
    void visit(int folderFd, const char* name) {
        if (cancellation_.isCancelled()) {
            cancelled_ = true;
            return;
        }
        countForProgress();
        const std::optional<FileTreeEntryMetadata> metadata = FileTreeEntryMetadata::read(folderFd, name);
        if (!metadata || metadata->device != device_) {
            ++tally_.unreadable;  // unexaminable, or on another volume: never crossed into
            return;
        }
        if (result_.fingerprint) result_.fingerprint->add(path_, *metadata);
        const auto mode = static_cast<mode_t>(metadata->mode);
        if (S_ISLNK(mode)) return;
        const AIStorageFileIdentity identity{metadata->device, metadata->inode};
        const bool folder = S_ISDIR(mode);
        const bool multiplyLinked = !folder && metadata->linkCount >= 2;
        if (folder) {
            if (shared_) {
                if (!shared_->seenDirectories.insert(identity).second) {
                    result_.skippedSharedDirectory = true;
                    return;
                }
            } else if (!tally_.seenDirectories.insert(identity).second) {
                return;
            }
        } else if (multiplyLinked && tally_.hardLinks.contains(identity)) {
            return;
        }

        const std::optional<int64_t> charge =
            S_ISREG(mode) ? DiskScanner::allocatedBytes(
                                *metadata, [&] { return std::string_view(path_); }, clones_)
                          : DiskScanner::allocation(*metadata);
        if (!charge) {
            ++tally_.unreadable;
        } else {
            if (multiplyLinked) tally_.hardLinks[identity] = *charge;
            int64_t sum = 0;
            if (__builtin_add_overflow(result_.bytes, *charge, &sum)) {
                ++tally_.unreadable;
            } else {
                result_.bytes = sum;
            }
        }
        if (folder) enter(folderFd, name, identity);
    }

    void countForProgress() {
        if (++pending_ < kReportEntries) return;
        const double now = clock_.seconds();
        if (now - lastReport_ < kReportSeconds) return;
        if (progress_) progress_(pending_);
        pending_ = 0;
        lastReport_ = now;
    }

    void enter(int parentFd, const char* name, const AIStorageFileIdentity& identity) {
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ++tally_.unreadable;
            return;
        }
        const size_t listingStart = listing_.end();
        if (listing_.append(fd) != 0) {
            ::close(fd);
            ++tally_.unreadable;
            return;
        }
        frames_.push_back(Frame{fd, identity, listingStart, listing_.end(), listingStart, path_.size()});
        if (frames_.size() > kOpenFrameWindow) {
            Frame& oldest = frames_[frames_.size() - kOpenFrameWindow - 1];
            if (oldest.fd >= 0) {
                ::close(oldest.fd);
                oldest.fd = -1;
            }
        }
    }

    void finishTop() {
        const Frame done = frames_.back();
        frames_.pop_back();
        listing_.truncate(done.listingStart);
        if (!frames_.empty() && frames_.back().fd < 0) reopen(frames_.back(), done.fd);
        if (done.fd >= 0) ::close(done.fd);
    }

    // Reopens a frame whose descriptor was closed, through ".." of its child. When that is no
    // longer the folder that was listed (the tree moved during the walk), the rest of its
    // entries are given up and count as one unreadable entry.
    void reopen(Frame& frame, int childFd) {
        frame.fd = childFd >= 0 ? ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        struct stat info {};
        if (frame.fd >= 0 && ::fstat(frame.fd, &info) == 0 && FileKey::of(info) == frame.identity)
            return;
        if (frame.fd >= 0) ::close(frame.fd);
        frame.fd = -1;
        if (frame.nextEntry < frame.listingEnd) ++tally_.unreadable;
        frame.nextEntry = frame.listingEnd;
    }

    const std::string& root_;
    const uint64_t device_;
    const ScanCancellation& cancellation_;
    AIStorageWalkTally& tally_;
    AIStorageVisitState* const shared_;
    const AIStorageWalkProgress& progress_;
    const ClonedFileSpace::Source& clones_;
    const UptimeClock& clock_;

    AIStorageMeasurement result_;
    DirectoryListing listing_;
    std::vector<Frame> frames_;
    std::string path_;
    int64_t pending_ = 0;
    double lastReport_ = 0;
    bool cancelled_ = false;
};

}  // namespace

AIStorageMeasurement measure(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
                             AIStorageWalkTally& tally, AIStorageVisitState* shared, bool recordFingerprint,
                             const AIStorageWalkProgress& progress, const AIStorageServices& services) {
    return Walk(root, device, cancellation, tally, shared, recordFingerprint, progress, services).run();
}

}  // namespace AIStorageScanner
