#include "Scanning/DeepMeasurement.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Platform/OwnedDescriptor.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/OpaqueFolderPolicy.h"

namespace DiskScanner {
namespace {

// Frames deeper than this many below the top keep no open descriptor.
constexpr size_t kOpenFrameWindow = 32;

std::string_view lastComponentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

class DeepWalk {
public:
    DeepWalk(const FolderTarget& start, const WalkEnvironment& environment, WalkState& state,
             const PartialNodeCallback& partial)
        : start_(start),
          environment_(environment),
          state_(state),
          partial_(partial),
          name_(ScanWalk::folderName(start.path)),
          category_(start.categories.category()) {}

    DiskNodePtr run() {
        const std::optional<OpaqueFolderKind> kind = OpaqueFolderPolicy::kind(start_.path, environment_.folders);
        startIsOpaque_ = kind.has_value();
        const std::optional<FileKey> identity = ScanWalk::admitFolder(start_, environment_, state_);
        if (!identity) return node(0, false);
        if (state_.throttle.progressDue()) state_.reportProgress(ScanWalk::displayText(start_.path));
        const int watch = ScanWalk::watchFolder(start_, environment_);

        base_ = state_.listing.end();
        const int fd = ScanWalk::listFolder(start_, environment_, state_);
        if (fd < 0) return node(0, false);
        path_ = start_.path;
        frames_.clear();
        frames_.push_back(DeepFrame{fd, watch, *identity, base_, state_.listing.end(), base_, 0, path_.size()});
        return loop();
    }

private:
    DiskNodePtr loop() {
        while (!frames_.empty()) {
            if (environment_.cancelled()) {
                abandon();
                return node(0, false);
            }
            DeepFrame& top = frames_.back();
            if (top.nextEntry >= top.listingEnd) {
                if (!top.foldersPass && top.firstFolder != DeepFrame::kNoFolder) {
                    top.foldersPass = true;
                    top.nextEntry = top.firstFolder;
                    continue;
                }
                if (finishTop()) return node(result_, false);
                continue;
            }
            const size_t offset = top.nextEntry;
            top.nextEntry = state_.listing.nextAfter(offset);
            // A folder's files are read while its listing and their names are fresh in the
            // caches, before any subfolder's tree pushes them out; its subfolders come after.
            // An entry of unknown type is read in the first reading, and entered there when it
            // is a folder.
            if ((state_.listing.typeAt(offset) == DT_DIR) != top.foldersPass) {
                if (!top.foldersPass && top.firstFolder == DeepFrame::kNoFolder) top.firstFolder = offset;
                continue;
            }
            const DirectoryListing::Entry entry = state_.listing.entry(offset);
            struct stat info;  // classify fills it before anything reads it
            ScanWalk::OpenedFolder opened;
            switch (ScanWalk::classify(top.fd, path_, &top.identity, entry, info, opened, environment_,
                                       state_)) {
                case ScanWalk::EntryKind::skipped:
                    break;
                case ScanWalk::EntryKind::folder:
                    enterFolder(entry, info, opened);
                    break;
                case ScanWalk::EntryKind::file:
                    countFile(entry, info);
                    break;
            }
        }
        return node(result_, false);
    }

    // Enters the folder `entry` whose lstat is `info`; `opened` holds its descriptor when the
    // listing opened it already, which this takes over.
    void enterFolder(const DirectoryListing::Entry& entry, const struct stat& info,
                     const ScanWalk::OpenedFolder& opened) {
        OwnedDescriptor openedGuard(opened.fd);
        if (environment_.cancelled()) return;
        FileKey identity = FileKey::of(info);
        if (!ScanWalk::claimFolder(identity, environment_, state_)) return;
        const size_t parentLength = path_.size();
        if (path_.empty() || path_.back() != '/') path_ += '/';
        path_ += entry.name;
        if (state_.throttle.progressDue()) state_.reportProgress(ScanWalk::displayText(path_));

        const DeepFrame& parent = frames_.back();
        const int watch = ScanWalk::watchFolder(parent.watch, entry.name, path_, parent.fd, environment_);
        const int fd =
            opened.fd >= 0 ? openedGuard.release() : ScanWalk::openChildFolder(parent.fd, entry.name);
        if (fd < 0) {
            state_.issues.record(path_, issueReason(errno));
            path_.resize(parentLength);
            return;
        }
        const size_t listingStart = state_.listing.end();
        if (int error = ScanWalk::appendListing(fd, environment_, state_); error != 0) {
            ::close(fd);
            state_.issues.record(path_, issueReason(error));
            path_.resize(parentLength);
            return;
        }
        if (opened.listedIdentity &&
            !ScanWalk::confirmListedIdentity(fd, identity, parent.identity.inode, environment_, state_)) {
            ::close(fd);
            state_.listing.truncate(listingStart);
            path_.resize(parentLength);
            return;
        }
        frames_.push_back(
            DeepFrame{fd, watch, identity, listingStart, state_.listing.end(), listingStart, 0, path_.size()});
        if (frames_.size() > kOpenFrameWindow) {
            DeepFrame& oldest = frames_[frames_.size() - kOpenFrameWindow - 1];
            if (oldest.fd >= 0) {
                ::close(oldest.fd);
                oldest.fd = -1;
            }
        }
    }

    void countFile(const DirectoryListing::Entry& entry, const struct stat& info) {
        const ScanWalk::MeasuredFile file =
            ScanWalk::measureFile(info, path_, entry.name, environment_, state_);
        if (file.result == ScanWalk::FileResult::skipped) return;
        if (file.result == ScanWalk::FileResult::furtherLink) {
            if (state_.throttle.progressDue()) state_.reportProgress(ScanWalk::displayText(path_));
            return;
        }
        frames_.back().bytes += file.bytes;
        const ScanProgressThrottle::Updates updates = state_.throttle.fileUpdates(file.bytes > 0);
        if (updates.progress) state_.reportProgress(ScanWalk::displayText(path_));
        if (updates.partial) publishPartial();
    }

    // Pops the finished top frame; true when it was the start folder.
    bool finishTop() {
        DeepFrame done = frames_.back();
        frames_.pop_back();
        if (environment_.isDiscovered(path_, lastComponentOf(path_)) &&
            (!startIsOpaque_ || frames_.empty())) {
            state_.discoveredDirectories[path_] = done.bytes;
        }
        if (frames_.empty()) {
            if (done.fd >= 0) ::close(done.fd);
            state_.listing.truncate(base_);
            result_ = done.bytes;
            return true;
        }
        DeepFrame& parent = frames_.back();
        path_.resize(parent.pathLength);
        if (parent.fd < 0) reopen(parent, done.fd);
        if (done.fd >= 0) ::close(done.fd);
        parent.bytes += done.bytes;
        state_.listing.truncate(done.listingStart);
        if (done.bytes > 0 && state_.throttle.partialDue()) publishPartial();
        return false;
    }

    // Reopens a frame whose descriptor the window closed, through ".." of its child, and
    // checks that it is still the folder that was listed. When it is not (the tree was moved
    // during the scan), the rest of its entries are given up with one recorded issue.
    void reopen(DeepFrame& frame, int childFd) {
        frame.fd = childFd >= 0 ? ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        struct stat info {};
        const bool same =
            frame.fd >= 0 && ::fstat(frame.fd, &info) == 0 && FileKey::of(info) == frame.identity;
        if (same) return;
        if (frame.fd >= 0) ::close(frame.fd);
        frame.fd = -1;
        const bool entriesLeft = frame.nextEntry < frame.listingEnd ||
                                 (!frame.foldersPass && frame.firstFolder != DeepFrame::kNoFolder);
        if (entriesLeft && childFd >= 0) {
            state_.issues.record(path_, ScanIssueReason::movedOrRemoved);
        }
        frame.nextEntry = frame.listingEnd;
        frame.foldersPass = true;
    }

    void abandon() {
        for (DeepFrame& frame : frames_) {
            if (frame.fd >= 0) ::close(frame.fd);
        }
        frames_.clear();
        state_.listing.truncate(base_);
    }

    void publishPartial() {
        if (!partial_) return;
        int64_t total = 0;
        for (const DeepFrame& frame : frames_)
            total += frame.bytes;
        partial_(node(total, true));
    }

    DiskNodePtr node(int64_t bytes, bool isPartial) const {
        return ScanWalk::folderNode(start_.path, name_, bytes, category_, {}, isPartial, state_.nodes);
    }

    const FolderTarget& start_;
    const WalkEnvironment& environment_;
    WalkState& state_;
    const PartialNodeCallback& partial_;
    const std::string name_;
    const DiskCategory category_;
    bool startIsOpaque_ = false;
    std::vector<DeepFrame>& frames_ = state_.deepFrames;
    std::string& path_ = state_.deepPath;
    size_t base_ = 0;
    int64_t result_ = 0;
};

}  // namespace

DiskNodePtr scanDeepDirectory(const FolderTarget& start, const WalkEnvironment& environment, WalkState& state,
                              const PartialNodeCallback& partial) {
    return DeepWalk(start, environment, state, partial).run();
}

}  // namespace DiskScanner
