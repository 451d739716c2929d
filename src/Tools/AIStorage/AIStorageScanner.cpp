// The scan: jobs, workers over groups of nested jobs, one job's outcome, and the assembly of the
// snapshot.

#include "Tools/AIStorage/AIStorageScanner.h"

#include "Platform/Trash.h"
#include "Scanning/WorkerThreads.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace AIStorageScanner {
namespace {

// An upper bound: run() starts no more workers than there are groups, so 3 groups get 3 workers
// and 10 groups get 4.
constexpr size_t kMaximumWorkers = 4;

// What every worker of one scan shares, behind `lock`. The lock is never held during file
// system work or while the progress callback runs.
struct Work {
    std::mutex lock;
    size_t nextGroup = 0;
    int64_t completed = 0;
    int64_t visitedItems = 0;
    int64_t unreadableCount = 0;
    // Sized once before the workers start and not resized by them. An element stays empty when its
    // location is absent or its job was cut short.
    std::vector<std::optional<AIStorageJobResult>> slots;  // one per job, in job order
};

// What runJob hands back to the worker. A cancelled outcome is dropped whole; one without a result
// still counts as a completed job.
struct JobOutcomeOfWalk {
    std::optional<AIStorageJobResult> result;  // none: the location is absent
    int64_t unreadable = 0;
    bool cancelled = false;
};

// Good for one run() only: the claimed groups and the counts in the shared work are not reset, so
// a second run would find no group left to claim.
class Scan {
public:
    Scan(const std::vector<AIStorageCustomLocation>& customLocations, const ScanCancellation& cancellation,
         const AIStorageProgress& progress, const AIStorageServices& services)
        : cancellation_(cancellation),
          progress_(progress),
          services_(services),
          tools_(AIStorageScanner::tools(services)),
          jobs_(AIStorageScanner::jobs(customLocations, tools_)),
          groups_(jobGroups(jobs_)),
          chosen_(chosenFolders(services.folders())) {
        work_.slots.resize(jobs_.size());
    }

    // Everything after the workers relies on all of them having returned, because it reads the
    // slots as final.
    JobOutcome<AIStorageSnapshot> run() {
        const auto jobCount = static_cast<int64_t>(jobs_.size());
        report("Finding AI storage", 0, 0);
        WorkerThreads::run(std::min(kMaximumWorkers, groups_.size()), [this] { worker(); });
        // Cancelled workers leave slots empty, and buildGroups would skip those as absent
        // locations. Without this check a partial scan would pass for a complete one.
        if (cancellation_.isCancelled()) return JobOutcome<AIStorageSnapshot>::cancelled();

        AIStorageSnapshot snapshot;
        int64_t visited = 0;
        {
            std::lock_guard guard(work_.lock);
            // Must come before buildGroups, which copies the locations and filters and sorts them
            // by the bytes and status that settling may change.
            const int64_t marked = settleHardLinks(work_.slots);
            // Three entries that failed during the walks and one location marked by the settling
            // give 4.
            snapshot.unreadableItems = work_.unreadableCount + marked;
            snapshot.groups = buildGroups(tools_, jobs_, work_.slots);
            visited = work_.visitedItems;
        }
        snapshot.scannedAt = nowTimestamp();
        report("Finished", jobCount, visited);
        return snapshot;
    }

private:
    void report(const std::string& label, int64_t completed, int64_t visited) const {
        // Workers call this at the same time and after releasing the lock, so the callback must
        // tolerate concurrent calls, and a report of 3 completed jobs may arrive after one of 4.
        if (progress_) progress_(label, completed, static_cast<int64_t>(jobs_.size()), visited);
    }

    const std::string& toolName(const AIStorageJob& job) const { return tools_[job.toolIndex].name; }

    // Claims one whole group at a time until none is left. The jobs of a group run in order on one
    // thread, so their visit state needs no lock.
    void worker() {
        for (;;) {
            if (cancellation_.isCancelled()) return;
            size_t groupIndex = 0;
            {
                std::lock_guard guard(work_.lock);
                if (work_.nextGroup >= groups_.size()) return;
                groupIndex = work_.nextGroup++;
            }
            const std::vector<size_t>& group = groups_[groupIndex];
            std::optional<AIStorageVisitState> visitState;
            // Only nested jobs have visits to share. A group of one job is measured without the
            // state, and each larger group starts with a fresh one.
            if (group.size() >= 2) visitState.emplace();
            for (size_t jobIndex : group) {
                if (cancellation_.isCancelled()) return;
                const AIStorageJob& job = jobs_[jobIndex];
                // Adds nothing to the count; it announces the tool's name before a walk that may
                // take long.
                reportProgress(job, 0);
                JobOutcomeOfWalk outcome = runJob(job, visitState ? &*visitState : nullptr);
                // Leaves the slot empty and the job uncounted; run() then discards the whole scan.
                if (outcome.cancelled) return;
                int64_t completed = 0;
                int64_t visited = 0;
                {
                    std::lock_guard guard(work_.lock);
                    // The result, the failures and the completed count change under one lock. The
                    // entries are only read here, because the walk's progress calls have already
                    // added them.
                    work_.slots[jobIndex] = std::move(outcome.result);
                    work_.unreadableCount += outcome.unreadable;
                    completed = ++work_.completed;
                    visited = work_.visitedItems;
                }
                report(toolName(job), completed, visited);
            }
        }
    }

    // Adds `entries` to the entries checked and reports the counts under the job's tool name.
    void reportProgress(const AIStorageJob& job, int64_t entries) {
        int64_t completed = 0;
        int64_t visited = 0;
        {
            std::lock_guard guard(work_.lock);
            work_.visitedItems += entries;
            completed = work_.completed;
            visited = work_.visitedItems;
        }
        report(toolName(job), completed, visited);
    }

    // Leaves the size at 0, no fingerprint and cleanable false, so a location that was never
    // walked is not offered for cleanup. measureFolder starts from the same record and fills in
    // the rest.
    static AIStorageJobResult unmeasured(const AIStorageJob& job, AIStorageStatus status) {
        AIStorageJobResult result;
        result.location.path = job.path;
        result.location.label = job.source.label;
        result.location.kind = job.source.kind;
        result.location.isCustom = job.source.isCustom;
        result.location.status = status;
        return result;
    }

    // Decides from the type of the scan path what the job yields: only a directory is walked, the
    // other cases get a record without a size or none at all.
    JobOutcomeOfWalk runJob(const AIStorageJob& job, AIStorageVisitState* visitState) {
        JobOutcomeOfWalk outcome;
        const std::optional<FileTreeEntryMetadata> target =
            FileTreeEntryMetadata::read(AT_FDCWD, job.scanPath.c_str());
        // Taken at once, since the second read further down may overwrite errno.
        const int error = target ? 0 : errno;
        if (target) {
            const auto mode = static_cast<mode_t>(target->mode);
            if (S_ISLNK(mode)) {
                // A link is shown as such but not counted among the unreadable items, unlike a
                // file found where a folder is expected.
                outcome.result = unmeasured(job, AIStorageStatus::linked);
            } else if (!S_ISDIR(mode)) {
                outcome.result = unmeasured(job, AIStorageStatus::unreadable);
                outcome.unreadable = 1;
            } else {
                return measureFolder(job, target->device, visitState);
            }
            return outcome;
        }

        // The scan path cannot be examined: tell a location that is not there from a link that
        // leads nowhere and from one that cannot be reached.
        const bool notFound = error == ENOENT || error == ENOTDIR;
        // Looks at the location's own path instead of the scan path: a link whose target is gone
        // still exists there, although the target itself reports ENOENT.
        const std::optional<FileTreeEntryMetadata> own =
            FileTreeEntryMetadata::read(AT_FDCWD, job.path.c_str());
        if (own && S_ISLNK(static_cast<mode_t>(own->mode))) {
            outcome.result = unmeasured(job, AIStorageStatus::linked);
        } else if (!notFound) {
            // Covers errors such as EACCES, where the location may well exist and so must not be
            // reported as missing.
            outcome.result = unmeasured(job, AIStorageStatus::unreadable);
            outcome.unreadable = 1;
        } else if (job.source.isCustom) {
            // The user added this folder, so its absence is shown. An absent table location gets
            // no result and does not appear in the snapshot.
            outcome.result = unmeasured(job, AIStorageStatus::missing);
        }
        return outcome;
    }

    // Walks the folder and turns the tally and the measurement into the job's result, which
    // settleHardLinks may still adjust once all jobs are done.
    JobOutcomeOfWalk measureFolder(const AIStorageJob& job, uint64_t device,
                                   AIStorageVisitState* visitState) {
        // Reached without a link below the user's own folders: links at or above the home (or a
        // base folder set outside it) are where the user lives, and the location may be cleaned.
        const bool direct = job.scanPath == leadsBelowChosen(job.path, chosen_);
        // Without a fingerprint the location cannot become cleanable below, so this condition also
        // decides which locations may be offered for the Trash.
        const bool recordFingerprint = job.source.cleanable && direct;
        AIStorageWalkTally tally;
        // reportProgress adds what it is given, so the walk has to pass the entries since its last
        // call: 100 and then 50 make 150.
        const AIStorageWalkProgress walkProgress = [&](int64_t entries) { reportProgress(job, entries); };
        const AIStorageMeasurement measured = measure(job.scanPath, device, cancellation_, tally, visitState,
                                                      recordFingerprint, walkProgress, services_);
        JobOutcomeOfWalk outcome;
        // A walk cut short has counted only part of the tree, so its size must not be stored.
        if (cancellation_.isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        // A single failed entry is enough to make the whole location unreadable; the bytes counted
        // so far are still kept.
        AIStorageJobResult result =
            unmeasured(job, tally.unreadable > 0 ? AIStorageStatus::unreadable : AIStorageStatus::measured);
        result.location.bytes = measured.bytes;
        result.location.isLinkedPath = !direct;
        // Stricter than the job's own flag: moving a folder that contains a separately measured
        // location would take that one along too.
        result.location.cleanable = measured.fingerprint.has_value() && !measured.skippedSharedDirectory;
        result.location.fingerprint = measured.fingerprint;
        result.location.hasExcludedLocations = measured.skippedSharedDirectory;
        if (result.location.cleanable && services_.trash)
            result.location.noTrash = services_.trash->refusalFor(job.scanPath);
        result.hardLinks = std::move(tally.hardLinks);
        outcome.result = std::move(result);
        outcome.unreadable = tally.unreadable;
        return outcome;
    }

    const ScanCancellation& cancellation_;
    const AIStorageProgress& progress_;
    const AIStorageServices& services_;
    const std::vector<AIStorageTool> tools_;
    const std::vector<AIStorageJob> jobs_;
    const std::vector<std::vector<size_t>> groups_;
    const std::vector<ChosenFolder> chosen_;  // read once for the scan
    Work work_;
};

// Being measured outweighs being cleanable: 3 for both, 2 for measured only, 1 for cleanable only,
// 0 for neither.
int priority(const AIStorageLocation& location) {
    return (location.status == AIStorageStatus::measured ? 2 : 0) + (location.cleanable ? 1 : 0);
}

}  // namespace

// Empty slots are left out, so holder numbers differ from slot numbers and holderSlots maps them
// back: with slots 0 and 2 filled, a mark on holder 1 belongs to slot 2.
int64_t settleHardLinks(std::vector<std::optional<AIStorageJobResult>>& slots) {
    std::vector<HardLinkHolder> holders;
    std::vector<size_t> holderSlots;
    for (size_t index = 0; index < slots.size(); ++index) {
        if (!slots[index]) continue;
        // Points into the slots so that sizes are adjusted in place; the slots must not be resized
        // until the settling is done.
        holders.push_back({&slots[index]->location.bytes, priority(slots[index]->location), &slots[index]->hardLinks});
        holderSlots.push_back(index);
    }
    const std::vector<bool> marks = HardLinkOwnership::settle(holders);
    int64_t marked = 0;
    for (size_t holder = 0; holder < marks.size(); ++holder) {
        if (!marks[holder]) continue;
        slots[holderSlots[holder]]->location.status = AIStorageStatus::unreadable;
        ++marked;
    }
    return marked;
}

std::vector<AIStorageGroup> buildGroups(const std::vector<AIStorageTool>& tools,
                                        const std::vector<AIStorageJob>& jobs,
                                        const std::vector<std::optional<AIStorageJobResult>>& slots) {
    std::vector<AIStorageGroup> groups;
    for (size_t toolIndex = 0; toolIndex < tools.size(); ++toolIndex) {
        AIStorageGroup group{tools[toolIndex].id, tools[toolIndex].name, tools[toolIndex].symbol, {}};
        for (size_t index = 0; index < jobs.size() && index < slots.size(); ++index) {
            if (jobs[index].toolIndex != toolIndex || !slots[index]) continue;
            const AIStorageLocation& location = slots[index]->location;
            // Drops only table locations that were measured and came out at 0 bytes. A tracked
            // folder stays even when empty, and a linked or unreadable location stays at 0 bytes.
            if (location.isCustom || location.bytes > 0 || location.status != AIStorageStatus::measured) {
                group.locations.push_back(location);
            }
        }
        if (group.locations.empty()) continue;
        // Stable, so equal sizes keep job order: 5, 9, 5 becomes 9, then the first 5, then the
        // second.
        std::stable_sort(
            group.locations.begin(), group.locations.end(),
            [](const AIStorageLocation& a, const AIStorageLocation& b) { return a.bytes > b.bytes; });
        groups.push_back(std::move(group));
    }
    // Pairs each group with its total so that the sum is computed once per group and not in every
    // comparison.
    std::vector<std::pair<int64_t, AIStorageGroup>> ranked;
    ranked.reserve(groups.size());
    // The total is computed before the pair's constructor moves the group's locations away;
    // std::move alone moves nothing.
    for (AIStorageGroup& group : groups)
        ranked.emplace_back(group.totalBytes(), std::move(group));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<AIStorageGroup> ordered;
    ordered.reserve(ranked.size());
    for (auto& [total, group] : ranked)
        ordered.push_back(std::move(group));
    return ordered;
}

// Blocks the calling thread until the scan is finished or cancelled. The Scan object keeps
// references to the last three arguments and lives only within this call.
JobOutcome<AIStorageSnapshot> scan(const std::vector<AIStorageCustomLocation>& customLocations,
                                   const ScanCancellation& cancellation, const AIStorageProgress& progress,
                                   const AIStorageServices& services) {
    return Scan(customLocations, cancellation, progress, services).run();
}

// Results come back two ways: failures and hard links through the tally, the size, fingerprint and
// skipped-directory flag through the return value. A null shared state means the folder is
// measured on its own.
AIStorageMeasurement measure(const std::string& root, uint64_t device, const ScanCancellation& cancellation,
                             AIStorageWalkTally& tally, AIStorageVisitState* shared, bool recordFingerprint,
                             const AIStorageWalkProgress& progress, const AIStorageServices& services) {
    FileTreeWalkOptions options;
    options.shared = shared;
    options.recordFingerprint = recordFingerprint;
    options.progress = progress;
    options.clones = services.clones;
    options.clock = services.clock;
    return FileTreeMeasurementWalk::measure(root, device, cancellation, tally, options);
}

}  // namespace AIStorageScanner
