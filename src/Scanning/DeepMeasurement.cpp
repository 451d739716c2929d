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
    DeepWalk(FolderTarget& start, const WalkEnvironment& environment, WalkState& state,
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
        OwnedDescriptor fd = ScanWalk::listFolder(start_, environment_, state_);
        if (!fd.isOpen()) return node(0, false);
        path_ = start_.path;
        frames_.clear();
        keptReads_.clear();
        push(std::move(fd), watch, *identity, base_);
        return loop();
    }

private:
    // Each folder's listing is read twice. The first reading reads the entries the listing does
    // not call folders, while the folder's listing and their names are fresh in the caches and
    // before any subfolder's tree pushes them out, and counts the plain files among them at
    // once. The second reading, in listing order, enters the subfolders and applies the rules to
    // what the first one kept: every entry whose outcome depends on the order the walk meets
    // entries in (a failed read, whose path may become a sample; a file of several links, charged
    // to the folder that meets it first; a folder the listing did not call one). So the walk
    // leaves what a walk in listing order leaves, and reads the disk in the order that costs the
    // least.
    DiskNodePtr loop() {
        while (!frames_.empty()) {
            if (environment_.cancelled()) {
                abandon();
                return node(0, false);
            }
            DeepFrame& top = frames_.back();
            if (top.nextEntry >= top.listingEnd) {
                if (!top.secondReading && top.secondStart != DeepFrame::kNone) {
                    top.secondReading = true;
                    top.nextEntry = top.secondStart;
                    continue;
                }
                if (finishTop()) return node(result_, false);
                continue;
            }
            const size_t offset = top.nextEntry;
            top.nextEntry = state_.listing.nextAfter(offset);
            const bool listedFolder = state_.listing.typeAt(offset) == DT_DIR;
            if (!top.secondReading) {
                if ((listedFolder || !readFirst(top, offset)) && top.secondStart == DeepFrame::kNone)
                    top.secondStart = offset;
            } else if (listedFolder) {
                readFolder(top, offset);
            } else if (top.nextKept < keptReads_.size() && keptReads_[top.nextKept].offset == offset) {
                // A copy: entering a folder may grow the kept reads.
                const KeptRead kept = keptReads_[top.nextKept++];
                applyKept(kept);
            }
        }
        return node(result_, false);
    }

    // The first reading of the entry at `offset`, which the listing does not call a folder.
    // False when the entry is kept for the second reading.
    bool readFirst(const DeepFrame& top, size_t offset) {
        const DirectoryListing::Entry entry = state_.listing.entry(offset);
        if (entry.type == DT_LNK || ScanWalk::isStartupAlias(path_, entry.name, environment_)) return true;
        struct stat info;
        if (::fstatat(top.fd.get(), entry.name.data(), &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
            keptReads_.push_back(KeptRead::failed(offset, errno));
            return false;
        }
        if (S_ISDIR(info.st_mode) ||
            (S_ISREG(info.st_mode) && (info.st_nlink >= 2 || !DiskScanner::allocation(info)))) {
            keptReads_.push_back(KeptRead::of(offset, info));
            return false;
        }
        if (!S_ISLNK(info.st_mode)) countFile(entry, info);
        return true;
    }

    // The second reading of the entry at `offset`, which the listing calls a folder.
    void readFolder(const DeepFrame& top, size_t offset) {
        const DirectoryListing::Entry entry = state_.listing.entry(offset);
        struct stat info;  // classify fills it before anything reads it
        ScanWalk::OpenedFolder opened;
        take(ScanWalk::classify(top.fd.get(), path_, &top.identity, entry, info, opened, environment_, state_),
             entry, info, opened);
    }

    // The second reading of an entry the first one kept.
    void applyKept(const KeptRead& kept) {
        const DirectoryListing::Entry entry = state_.listing.entry(kept.offset);
        if (kept.error != 0) {
            ScanWalk::readFailed(path_, entry.name, kept.error, state_);
            return;
        }
        const struct stat info = kept.lstat();
        ScanWalk::OpenedFolder opened;
        take(ScanWalk::kindOfRead(path_, entry.name, info, opened, environment_, state_), entry, info, opened);
    }

    void take(ScanWalk::EntryKind kind, const DirectoryListing::Entry& entry, const struct stat& info,
              ScanWalk::OpenedFolder& opened) {
        switch (kind) {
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

    void push(OwnedDescriptor fd, int watch, const FileKey& identity, size_t listingStart) {
        DeepFrame frame;
        frame.fd = std::move(fd);
        frame.watch = watch;
        frame.identity = identity;
        frame.listingStart = listingStart;
        frame.listingEnd = state_.listing.end();
        frame.nextEntry = listingStart;
        frame.pathLength = path_.size();
        frame.keptStart = frame.nextKept = keptReads_.size();
        frames_.push_back(std::move(frame));
        if (frames_.size() > kOpenFrameWindow) frames_[frames_.size() - kOpenFrameWindow - 1].fd.reset();
    }

    // Enters the folder `entry` whose lstat is `info`; `opened` holds its descriptor when the
    // listing opened it already, which this takes over.
    void enterFolder(const DirectoryListing::Entry& entry, const struct stat& info, ScanWalk::OpenedFolder& opened) {
        if (environment_.cancelled()) return;
        FileKey identity = FileKey::of(info);
        if (!ScanWalk::claimFolder(identity, environment_, state_)) return;
        const size_t parentLength = path_.size();
        if (path_.empty() || path_.back() != '/') path_ += '/';
        path_ += entry.name;
        if (state_.throttle.progressDue()) state_.reportProgress(ScanWalk::displayText(path_));

        const DeepFrame& parent = frames_.back();
        const int watch = ScanWalk::watchFolder(parent.watch, entry.name, path_, parent.fd.get(), environment_);
        OwnedDescriptor fd = opened.fd.isOpen() ? std::move(opened.fd)
                                                : OwnedDescriptor(ScanWalk::openChildFolder(parent.fd.get(), entry.name));
        if (!fd.isOpen()) {
            state_.issues.record(path_, issueReason(errno));
            path_.resize(parentLength);
            return;
        }
        const size_t listingStart = state_.listing.end();
        if (int error = ScanWalk::appendListing(fd.get(), environment_, state_); error != 0) {
            state_.issues.record(path_, issueReason(error));
            path_.resize(parentLength);
            return;
        }
        if (opened.listedIdentity &&
            !ScanWalk::confirmListedIdentity(fd.get(), identity, parent.identity.inode, environment_, state_)) {
            state_.listing.truncate(listingStart);
            path_.resize(parentLength);
            return;
        }
        push(std::move(fd), watch, identity, listingStart);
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
        DeepFrame done = std::move(frames_.back());
        frames_.pop_back();
        if (environment_.isDiscovered(path_, lastComponentOf(path_)) &&
            (!startIsOpaque_ || frames_.empty())) {
            state_.discoveredDirectories[path_] = done.bytes;
        }
        keptReads_.resize(done.keptStart);
        if (frames_.empty()) {
            state_.listing.truncate(base_);
            result_ = done.bytes;
            return true;
        }
        DeepFrame& parent = frames_.back();
        path_.resize(parent.pathLength);
        if (!parent.fd.isOpen()) reopen(parent, done.fd.get());
        done.fd.reset();
        parent.bytes += done.bytes;
        state_.listing.truncate(done.listingStart);
        if (done.bytes > 0 && state_.throttle.partialDue()) publishPartial();
        return false;
    }

    // Reopens a frame whose descriptor the window closed, through ".." of its child, and
    // checks that it is still the folder that was listed. When it is not (the tree was moved
    // during the scan), the rest of its entries are given up with one recorded issue.
    void reopen(DeepFrame& frame, int childFd) {
        frame.fd.reset(childFd >= 0 ? ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
        struct stat info {};
        const bool same = frame.fd.isOpen() && ::fstat(frame.fd.get(), &info) == 0 &&
                          FileKey::of(info) == frame.identity;
        if (same) return;
        frame.fd.reset();
        const bool entriesLeft = frame.nextEntry < frame.listingEnd ||
                                 (!frame.secondReading && frame.secondStart != DeepFrame::kNone);
        if (entriesLeft && childFd >= 0) {
            state_.issues.record(path_, ScanIssueReason::movedOrRemoved);
        }
        frame.nextEntry = frame.listingEnd;
        frame.secondReading = true;
    }

    void abandon() {
        frames_.clear();
        keptReads_.clear();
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

    FolderTarget& start_;
    const WalkEnvironment& environment_;
    WalkState& state_;
    const PartialNodeCallback& partial_;
    const std::string name_;
    const DiskCategory category_;
    bool startIsOpaque_ = false;
    std::vector<DeepFrame>& frames_ = state_.deepFrames;
    std::vector<KeptRead>& keptReads_ = state_.keptReads;
    std::string& path_ = state_.deepPath;
    size_t base_ = 0;
    int64_t result_ = 0;
};

}  // namespace

DiskNodePtr scanDeepDirectory(FolderTarget& start, const WalkEnvironment& environment, WalkState& state,
                              const PartialNodeCallback& partial) {
    return DeepWalk(start, environment, state, partial).run();
}

}  // namespace DiskScanner
