#pragma once
// The meeting point of a parallel root scan. Workers take the root's children one index at a
// time; the state keeps the newest partial node of every child still being walked, merges
// each finished child (node, counts, discovered directories, largest files, unmeasured
// items), builds root nodes with the same 17-children-plus-"Other" shape as the directory
// walk (here "Other" comes last), and hands out partial roots at most every 0.4 s.
//
// Partial roots are delivered on a serial queue the scan owns: a root built while a delivery
// runs replaces the pending one, so a slow receiver only skips frames and never blocks a
// worker. Every variable field is guarded by `lock`; the operations marked "lock held" expect
// the caller to hold it. The progress callback is called with the lock held, the partial
// callback without it, from the queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SerialQueue.h"
#include "Platform/UptimeClock.h"
#include "Scanning/DiskNode.h"
#include "Scanning/ScanSnapshot.h"
#include "Scanning/ScanWalkContext.h"

struct ParallelChildResult {
    DiskNodePtr node;  // none when the child was skipped, unreadable, a link or a further hard link
    int64_t folders = 0;
    int64_t files = 0;
    std::map<std::string, int64_t> discovered;
    std::vector<LargeFile> largest;
    int64_t issueCount = 0;
    std::vector<std::string> issuePaths;
    std::map<std::string, std::string> issueReasons;
    int64_t skippedPhotos = 0;
    int64_t skippedMusic = 0;
};

class ParallelRootState {
public:
    using PartialRootCallback = std::function<void(const DiskNodePtr&, const std::vector<LargeFile>&)>;

    // The state is shared with the deliveries it queues, so it is always made through here.
    // `category` is the root's. `queue` delivers partial roots and must outlive every delivery
    // it was given (the scan drains it before it returns).
    static std::shared_ptr<ParallelRootState> make(std::string root, DiskCategory category, size_t count,
                                                   ScanProgressCallback progress, PartialRootCallback partial,
                                                   SerialQueue& queue,
                                                   const UptimeClock& clock = UptimeClock::system());
    ParallelRootState(std::string root, DiskCategory category, size_t count, ScanProgressCallback progress,
                      PartialRootCallback partial, SerialQueue& queue,
                      const UptimeClock& clock = UptimeClock::system());

    // Offers a node to at most 17 visible nodes; what is not kept adds its bytes to `hidden`. A
    // newcomer that ties with the lowest visible node stays hidden.
    static void keepLargest(const DiskNodePtr& node, std::vector<DiskNodePtr>& visible, int64_t& hidden);

    // Merges one finished child; takes the lock itself.
    void finish(size_t index, ParallelChildResult result);

    // Lock held.
    void setCounts(size_t index, int64_t folders, int64_t files);
    void schedulePartial();
    DiskNodePtr makeRoot(bool partial) const;
    std::vector<LargeFile> combinedLargeFiles() const;
    // Reports progress with the totals when 0.25 s have passed since the last report.
    void reportProgressIfDue(const std::string& text);

    // Runs on the queue; takes the lock itself.
    void deliverPartials();
    // Drops a partial root that has not been delivered yet (a cancelled scan); takes the lock.
    void dropPendingPartial();

    // Takes the lock. Only after every worker has stopped.
    ScanSnapshot snapshot(const VolumeSpace& volume, bool includeRootInDiscovered);

    // The next child index to walk, or none when all are handed out; takes the lock.
    std::optional<size_t> takeIndex();
    // Stores the newest partial node of a child being walked and schedules a partial root;
    // takes the lock.
    void storeActive(size_t index, const DiskNodePtr& node, std::vector<LargeFile> largeFiles);
    // Records that a progress report was made by other means now; takes the lock.
    void noteProgressReported();

    std::mutex lock;

private:
    std::weak_ptr<ParallelRootState> self_;
    SerialQueue& partialQueue_;
    const UptimeClock& clock_;
    std::string root_;
    DiskCategory category_;
    size_t childCount_;
    ScanProgressCallback reportProgress_;
    PartialRootCallback reportPartial_;
    size_t nextIndex_ = 0;
    std::vector<DiskNodePtr> finishedVisible_;
    int64_t finishedHidden_ = 0;
    int64_t finishedBytes_ = 0;
    std::map<size_t, DiskNodePtr> active_;
    std::map<size_t, std::vector<LargeFile>> activeLargeFiles_;
    std::vector<int64_t> folderCounts_;
    std::vector<int64_t> fileCounts_;
    int64_t totalFolders_ = 0;
    int64_t totalFiles_ = 0;
    double lastProgress_ = 0;
    double lastPartial_ = 0;
    std::optional<std::pair<DiskNodePtr, std::vector<LargeFile>>> pendingPartial_;
    bool partialDeliveryQueued_ = false;
    std::map<std::string, int64_t> discovered_;
    std::vector<LargeFile> largest_;
    int64_t issueCount_ = 0;
    std::vector<std::string> issuePaths_;
    std::map<std::string, std::string> issueReasons_;
    int64_t skippedPhotos_ = 0;
    int64_t skippedMusic_ = 0;
};
