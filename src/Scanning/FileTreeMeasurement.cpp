// The measuring walk of a folder tree.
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

#include <algorithm>
#include <string_view>
#include <vector>

#include "Scanning/FileTreeMeasurement.h"
#include "Scanning/OpenFolderStack.h"

namespace FileTreeMeasurementWalk {
namespace {

class Walk {
public:
    Walk(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
         FileTreeWalkTally& tally, const FileTreeWalkOptions& options)
        : root_(root),
          device_(device),
          cancellation_(cancellation),
          tally_(tally),
          shared_(options.shared),
          progress_(options.progress),
          clones_(*options.clones),
          clock_(*options.clock) {
        if (options.recordFingerprint) result_.fingerprint = FileTreeFingerprint{};
    }

    FileTreeMeasurement run() {
        lastReport_ = clock_.seconds();
        path_ = root_;
        visit(AT_FDCWD, root_.c_str());
        while (!folders_.empty() && !cancelled_) {
            const std::optional<DirectoryListing::Entry> entry = folders_.nextEntry();
            if (!entry) {
                if (folders_.pop()) ++tally_.unreadable;
                continue;
            }
            const OpenFolderStack::Frame& top = folders_.top();
            path_.resize(top.pathLength);
            if (path_.back() != '/') path_ += '/';
            path_ += entry->name;
            visit(top.fd.get(), entry->name.data());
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
        const FileKey identity{metadata->device, metadata->inode};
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
        if (folder && !folders_.push(folderFd, name, identity, path_.size())) ++tally_.unreadable;
    }

    void countForProgress() {
        if (++pending_ < kReportEntries) return;
        const double now = clock_.seconds();
        if (now - lastReport_ < kReportSeconds) return;
        if (progress_) progress_(pending_);
        pending_ = 0;
        lastReport_ = now;
    }

    const std::string& root_;
    const uint64_t device_;
    const ScanCancellation& cancellation_;
    FileTreeWalkTally& tally_;
    FileTreeVisitState* const shared_;
    const FileTreeWalkProgress& progress_;
    const ClonedFileSpace::Source& clones_;
    const UptimeClock& clock_;

    FileTreeMeasurement result_;
    OpenFolderStack folders_;
    std::string path_;
    int64_t pending_ = 0;
    double lastReport_ = 0;
    bool cancelled_ = false;
};

}  // namespace

FileTreeMeasurement measure(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
                            FileTreeWalkTally& tally, const FileTreeWalkOptions& options) {
    return Walk(root, device, cancellation, tally, options).run();
}

}  // namespace FileTreeMeasurementWalk

namespace HardLinkOwnership {

std::vector<bool> settle(const std::vector<HardLinkHolder>& holders) {
    std::unordered_map<FileKey, size_t, FileKeyHash> owners;
    for (size_t index = 0; index < holders.size(); ++index) {
        for (const auto& [identity, charge] : *holders[index].hardLinks) {
            const auto [owner, added] = owners.try_emplace(identity, index);
            if (!added && holders[index].rank > holders[owner->second].rank) owner->second = index;
        }
    }
    std::vector<bool> marks(holders.size(), false);
    for (size_t index = 0; index < holders.size(); ++index) {
        // In identity order, so that a holder that cannot give everything back ends the same
        // way in every run.
        std::vector<std::pair<FileKey, int64_t>> ownedElsewhere;
        for (const auto& [identity, charge] : *holders[index].hardLinks) {
            if (owners.at(identity) != index) ownedElsewhere.emplace_back(identity, charge);
        }
        std::sort(ownedElsewhere.begin(), ownedElsewhere.end(), [](const auto& a, const auto& b) {
            return a.first.device != b.first.device ? a.first.device < b.first.device
                                                    : a.first.inode < b.first.inode;
        });
        int64_t& bytes = *holders[index].bytes;
        for (const auto& [identity, charge] : ownedElsewhere) {
            int64_t reduced = 0;
            if (!__builtin_sub_overflow(bytes, charge, &reduced) && reduced >= 0) {
                bytes = reduced;
            } else {
                marks[index] = true;
            }
        }
    }
    return marks;
}

}  // namespace HardLinkOwnership
