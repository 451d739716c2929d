/*
 * Collects the work of several walking threads into one root, all under a single mutex. A worker
 * takes an index, stores partial nodes under it, then passes its result to finish, which moves the
 * child from the active maps into the finished totals. Both steps end in schedulePartial, which
 * puts a freshly built root into a one-place slot that deliverPartials empties on the serial
 * queue. The final snapshot reads the same totals once the workers are done.
 */
#include "Scanning/ParallelRootState.h"

#include <algorithm>

#include "Scanning/DirectoryWalk.h"
#include "Scanning/DiskScanner.h"

namespace {

// Equal sizes fall back to the path, so which worker finishes first does not decide which of two
// equally large files survives the trim.
bool largeFileRanksHigher(const LargeFile& a, const LargeFile& b) {
    return a.bytes > b.bytes || (a.bytes == b.bytes && a.path < b.path);
}

// Trimming after every merge loses nothing: a file cut here already has kCapacity files ranked
// above it, and later merges can only add more.
void sortAndTrim(std::vector<LargeFile>& files) {
    std::sort(files.begin(), files.end(), largeFileRanksHigher);
    if (files.size() > LargestFileCollector::kCapacity) files.resize(LargestFileCollector::kCapacity);
}

}  // namespace

ParallelRootState::ParallelRootState(std::string root, DiskCategory category, size_t count,
                                     ScanProgressCallback progress, PartialRootCallback partial, SerialQueue& queue,
                                     const UptimeClock& clock)
    : partialQueue_(queue),
      clock_(clock),
      root_(std::move(root)),
      category_(category),
      childCount_(count),
      reportProgress_(std::move(progress)),
      reportPartial_(std::move(partial)),
      folderCounts_(count, 0),
      fileCounts_(count, 0),
      lastPartial_(clock.seconds()) {}

std::shared_ptr<ParallelRootState> ParallelRootState::make(std::string root, DiskCategory category, size_t count,
                                                           ScanProgressCallback progress,
                                                           PartialRootCallback partial, SerialQueue& queue,
                                                           const UptimeClock& clock) {
    auto state = std::make_shared<ParallelRootState>(std::move(root), category, count, std::move(progress),
                                                     std::move(partial), queue, clock);
    // Deliveries lock this reference to keep the state alive while they wait in the queue. It is
    // weak because a state owning itself would never be freed.
    state->self_ = state;
    return state;
}

void ParallelRootState::keepLargest(const DiskNodePtr& node, std::vector<DiskNodePtr>& visible,
                                    int64_t& hidden) {
    DiskScanner::keepLargest(node, visible, hidden);
}

void ParallelRootState::finish(size_t index, ParallelChildResult result) {
    std::lock_guard guard(lock);
    // The child leaves the active maps before its final node is added; otherwise makeRoot would
    // count it twice, a partial 3 GB and a final 4 GB showing as 7 GB.
    active_.erase(index);
    activeLargeFiles_.erase(index);
    if (result.node && result.node->bytes > 0) {
        finishedBytes_ += result.node->bytes;
        keepLargest(result.node, finishedVisible_, finishedHidden_);
    }
    setCounts(index, result.folders, result.files);
    for (auto& [path, bytes] : result.discovered)
        discovered_[path] = bytes;
    largest_.insert(largest_.end(), result.largest.begin(), result.largest.end());
    sortAndTrim(largest_);
    issueCount_ += result.issueCount;
    for (const std::string& path : result.issuePaths) {
        auto reason = result.issueReasons.find(path);
        ScanIssueSamples::add(path,
                              reason == result.issueReasons.end() ? ScanIssueReason::couldNotMeasure
                                                                  : std::string_view(reason->second),
                              issuePaths_, issueReasons_);
    }
    skippedPhotos_ += result.skippedPhotos;
    skippedMusic_ += result.skippedMusic;
    // Comes last so that a root built now already includes this child.
    schedulePartial();
}

// Replaces the child's earlier counts instead of adding to them: going from 10 folders to 14
// raises the total by 4, so repeated calls with running totals stay correct.
void ParallelRootState::setCounts(size_t index, int64_t folders, int64_t files) {
    totalFolders_ += folders - folderCounts_[index];
    totalFiles_ += files - fileCounts_[index];
    folderCounts_[index] = folders;
    fileCounts_[index] = files;
}

void ParallelRootState::reportProgressIfDue(const std::string& text) {
    const double now = clock_.seconds();
    if (now - lastProgress_ < ScanProgressThrottle::kProgressInterval) return;
    lastProgress_ = now;
    // The extra one is the root folder itself, which snapshot adds in the same way.
    if (reportProgress_) reportProgress_(text, totalFolders_ + 1, totalFiles_);
}

void ParallelRootState::noteProgressReported() {
    std::lock_guard guard(lock);
    lastProgress_ = clock_.seconds();
}

void ParallelRootState::schedulePartial() {
    const double now = clock_.seconds();
    // A call that comes too early leaves nothing queued; its change appears in the next root that
    // is built.
    if (now - lastPartial_ < ScanProgressThrottle::kPartialInterval) return;
    lastPartial_ = now;
    pendingPartial_.emplace(makeRoot(true), combinedLargeFiles());
    // One delivery is enough, since its loop also picks up a root stored while the callback runs.
    if (partialDeliveryQueued_) return;
    partialDeliveryQueued_ = true;
    std::shared_ptr<ParallelRootState> state = self_.lock();
    partialQueue_.async([state] { state->deliverPartials(); });
}

void ParallelRootState::deliverPartials() {
    std::unique_lock guard(lock);
    while (pendingPartial_) {
        auto [node, files] = std::move(*pendingPartial_);
        // Moving the contents out leaves the optional engaged, so without this reset the loop
        // would not end.
        pendingPartial_.reset();
        guard.unlock();
        if (reportPartial_) reportPartial_(node, files);
        guard.lock();
    }
    // Cleared under the same lock that saw the slot empty, so a root stored afterwards queues a
    // new delivery and none is stranded.
    partialDeliveryQueued_ = false;
}

// A callback already running is not stopped, and a delivery still queued finds the slot empty and
// only clears its flag.
void ParallelRootState::dropPendingPartial() {
    std::lock_guard guard(lock);
    pendingPartial_.reset();
}

// Works on copies of the finished lists, so unfinished children count in this root only. Each
// counted node ends up either visible or in the hidden sum, so the visible sizes plus hidden equal
// bytes.
DiskNodePtr ParallelRootState::makeRoot(bool partial) const {
    std::vector<DiskNodePtr> visible = finishedVisible_;
    int64_t hidden = finishedHidden_;
    int64_t bytes = finishedBytes_;
    for (const auto& [_, node] : active_) {
        if (node->bytes <= 0) continue;
        bytes += node->bytes;
        keepLargest(node, visible, hidden);
    }
    DiskScanner::sortByRank(visible);
    if (hidden > 0) {
        std::vector<std::string_view> shown;
        shown.reserve(visible.size());
        for (const DiskNodePtr& node : visible)
            shown.push_back(node->path);
        // Added after the sort, so the summary stays last however large it is.
        visible.push_back(
            DiskScanner::makeSummaryNode(root_, hidden, category_, partial, PathSet::of(std::move(shown))));
    }
    return ScanWalk::folderNode(root_, ScanWalk::folderName(root_), bytes, category_, std::move(visible),
                                partial);
}

// The unfinished lists join a copy; putting them into largest_ would repeat their files once the
// child finishes.
std::vector<LargeFile> ParallelRootState::combinedLargeFiles() const {
    std::vector<LargeFile> files = largest_;
    for (const auto& [_, list] : activeLargeFiles_)
        files.insert(files.end(), list.begin(), list.end());
    sortAndTrim(files);
    return files;
}

std::optional<size_t> ParallelRootState::takeIndex() {
    std::lock_guard guard(lock);
    if (nextIndex_ >= childCount_) return std::nullopt;
    return nextIndex_++;
}

void ParallelRootState::storeActive(size_t index, const DiskNodePtr& node,
                                    std::vector<LargeFile> largeFiles) {
    std::lock_guard guard(lock);
    // The node must not be null, because makeRoot reads its size unchecked.
    active_[index] = node;
    activeLargeFiles_[index] = std::move(largeFiles);
    schedulePartial();
}

ScanSnapshot ParallelRootState::snapshot(const VolumeSpace& volume, bool includeRootInDiscovered) {
    std::lock_guard guard(lock);
    ScanSnapshot snapshot;
    snapshot.root = makeRoot(false);
    // Must precede the copy of discovered_ below, or the snapshot would lack the root's own size.
    if (includeRootInDiscovered) discovered_[root_] = snapshot.root->bytes;
    snapshot.volume = volume;
    snapshot.discoveredDirectories = discovered_;
    // Holds files of finished children only, so each worker must have called finish by now.
    snapshot.largestFiles = largest_;
    snapshot.visitedFolderCount = totalFolders_ + 1;
    snapshot.visitedFileCount = totalFiles_;
    snapshot.unreadableItems = issueCount_;
    snapshot.unreadablePaths = issuePaths_;
    snapshot.unreadableReasons = issueReasons_;
    snapshot.skippedPhotosLibraries = skippedPhotos_;
    snapshot.skippedMusicLibraries = skippedMusic_;
    snapshot.finishedAt = nowTimestamp();
    return snapshot;
}
