/*
 * Runs one scan from opening the root to the finished snapshot. `scan` opens the root first, lets
 * the session prepare and perhaps hand back an unchanged map, and otherwise picks one of two
 * walks: root children shared out among workers, or the whole root in one sequential walk. Workers
 * take children by rank and merge their results through one ParallelRootState. After a walk the
 * watches are finished first, then the snapshot is offered to the session, and coverage is asked
 * last. Cancellation and failure come back as outcomes of their own.
 */
#include "Scanning/DiskScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Platform/Paths.h"
#include "Platform/SerialQueue.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/OpaqueFolderPolicy.h"
#include "Scanning/ParallelRootState.h"
#include "Scanning/ScanWalkContext.h"
#include "Scanning/WorkerThreads.h"

namespace DiskScanner {
namespace {

constexpr size_t kMaximumWorkers = 4;

// What every walk of one scan shares, built once at the start.
struct ScanSetup {
    std::string scanPath;      // standardised, links kept: node paths, listing, session cache
    std::string resolvedPath;  // links resolved: volume space
    std::string displayName;
    VolumeSpace volume;
    // May be empty, so it is tested before each call.
    PartialCallback partial;
};

// Shown before anything has been measured, and also used as the final root of a folder that may
// not be opened.
DiskNodePtr emptyRoot(const ScanSetup& setup, const WalkEnvironment& environment) {
    return ScanWalk::folderNode(setup.scanPath, setup.displayName, 0,
                                category(setup.scanPath, environment.folders.home), {}, true);
}

// One root child, measured by one worker into its own collectors.
ParallelChildResult measureRootChild(int rootFd, const std::string& rootPath,
                                     const DirectoryListing::Entry& entry, size_t index,
                                     const WalkEnvironment& environment, ParallelRootState& state,
                                     NodeArena& nodes) {
    const std::string childPath = ScanWalk::childPath(rootPath, entry.name);
    // The walk reports this child's counts alone, so they are filed under its index. The state's
    // lock is held around both calls, because other workers report into the same state.
    ScanProgressCallback childProgress = [&state, index](const std::string& text, int64_t folders,
                                                         int64_t files) {
        std::lock_guard guard(state.lock);
        state.setCounts(index, folders, files);
        state.reportProgressIfDue(text);
    };
    LargestFileCollector largest;
    WalkState walk(true, std::move(childProgress), *environment.clock, &largest);
    // The rank is the child's position in the prioritised entries. `orderOfClaims` and
    // `finishWalk` number children the same way, so the three must stay in step.
    walk.rank = index;
    walk.nodes = &nodes;
    ParallelChildResult result;

    // `info` is handed on by address to the folder target below, so it has to live until
    // scanDirectory returns.
    struct stat info {};
    ScanWalk::OpenedFolder opened;
    // A skipped entry leaves the node null, yet the counts and issues gathered in `walk` are still
    // copied into the result below, as for the other kinds.
    switch (ScanWalk::classify(rootFd, rootPath, nullptr, entry, info, opened, environment, walk)) {
        case ScanWalk::EntryKind::skipped:
            break;
        case ScanWalk::EntryKind::folder: {
            FolderTarget folder =
                FolderTarget::child(FolderTarget::start(rootPath, environment), rootFd, entry.name, environment);
            folder.info = &info;
            // Passes on the descriptor from the classification, so the walk continues with the
            // folder that was examined rather than looking its name up again.
            folder.opened = std::move(opened.fd);
            if (environment.watches) folder.parentWatch = environment.watches->root();
            PartialNodeCallback childPartial = [&state, &largest, index](const DiskNodePtr& node) {
                state.storeActive(index, node, largest.files());
            };
            // One empty set serves all workers: it is const, and the language makes its first
            // initialisation thread-safe. Exclusions concern a start at depth 0, which a root
            // child is not.
            static const PathSet kNoExclusions;
            // Depth 1 makes the mapped levels count from the scan's root, so the map reaches as
            // deep as when the root itself is walked from depth 0.
            result.node = scanDirectory(folder, 1, kNoExclusions, environment, walk, childPartial);
            break;
        }
        case ScanWalk::EntryKind::file: {
            const ScanWalk::MeasuredFile file =
                ScanWalk::measureFile(info, rootPath, entry.name, environment, walk);
            // Any other result leaves the node null, so the file gets no place in the map.
            if (file.result == ScanWalk::FileResult::counted) {
                DiskNode node;
                node.path = childPath;
                node.name = std::string(entry.name);
                node.bytes = file.bytes;
                node.category = category(childPath, environment.folders.home);
                result.node = walk.make(std::move(node));
            }
            break;
        }
    }
    result.folders = walk.visitedFolderCount;
    result.files = walk.visitedFileCount;
    result.discovered = std::move(walk.discoveredDirectories);
    result.largest = largest.files();
    result.issueCount = walk.issues.count;
    result.issuePaths = std::move(walk.issues.paths);
    result.issueReasons = std::move(walk.issues.reasons);
    result.skippedPhotos = walk.issues.skippedPhotosLibraries;
    result.skippedMusic = walk.issues.skippedMusicLibraries;
    return result;
}

// The claim order of a parallel root walk, with the root children that may be reached again
// through a mount known before the walks start; none when no such mount lies inside the root.
std::unique_ptr<FolderClaimOrder> orderOfClaims(int rootFd, const DirectoryListing& listing,
                                                const std::vector<size_t>& entries, const ScanSetup& setup,
                                                const WalkEnvironment& environment) {
    std::unique_ptr<FolderClaimOrder> order =
        FolderClaimOrder::forRoot(setup.resolvedPath, entries.size(), environment.allowedDevices);
    if (!order) return nullptr;
    for (size_t rank = 0; rank < entries.size(); ++rank) {
        const DirectoryListing::Entry entry = listing.entry(entries[rank]);
        struct stat info {};
        // Links are not followed, so a link to a folder fails the S_ISDIR test and is not noted;
        // AT_NO_AUTOMOUNT keeps the query from triggering a mount. An entry that cannot be read is
        // passed over. The name goes in as a C string and so relies on a zero byte after it.
        if (::fstatat(rootFd, entry.name.data(), &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0 &&
            S_ISDIR(info.st_mode) && order->contests(FileKey::of(info))) {
            order->noteRootFolder(rank, FileKey::of(info));
        }
    }
    return order;
}

// The read-ahead of a walk over `roots`, started at once when `policy` asks for it; none when it
// asks for none.
std::unique_ptr<FolderReadAhead> readAheadOf(std::vector<std::string> roots,
                                             const WalkEnvironment& environment, ReadAhead policy) {
    if (policy == ReadAhead::never) return nullptr;
    // With a policy other than `never` or `always`, the object is made but not started here.
    auto readAhead = std::make_unique<FolderReadAhead>(std::move(roots), environment.allowedDevices);
    if (policy == ReadAhead::always) readAhead->start();
    return readAhead;
}

std::optional<ScanSnapshot> scanRootInParallel(int rootFd, const DirectoryListing& listing,
                                               const std::vector<size_t>& entries, const ScanSetup& setup,
                                               WalkEnvironment environment, const ProgressCallback& progress,
                                               const ScanServices& services) {
    std::vector<std::string> roots;
    for (size_t offset : entries) {
        const DirectoryListing::Entry entry = listing.entry(offset);
        // Some file systems do not report an entry's type. DT_UNKNOWN may therefore be a folder,
        // and its path is included too.
        if (entry.type == DT_DIR || entry.type == DT_UNKNOWN)
            roots.push_back(ScanWalk::childPath(setup.scanPath, entry.name));
    }
    const std::unique_ptr<FolderReadAhead> readAhead =
        readAheadOf(std::move(roots), environment, services.readAhead);
    // `environment` is this function's own copy, so the pointer set here does not reach the
    // caller, whose copy would outlive the read-ahead.
    environment.readAhead = readAhead.get();
    SerialQueue partialQueue("com.tavrik.scan-partials");
    // The partial callback keeps a reference to `setup`, which belongs to `scan` and outlives this
    // call. The entry count given here fixes the range of indexes the workers take.
    auto state = ParallelRootState::make(
        setup.scanPath, category(setup.scanPath, environment.folders.home), entries.size(), progress,
        [&setup](const DiskNodePtr& node, const std::vector<LargeFile>& files) {
            if (setup.partial) setup.partial(node, setup.volume, files);
        },
        partialQueue, *environment.clock);

    // The root itself is the one folder counted so far. The state is then told of this report,
    // since it did not pass through reportProgressIfDue.
    if (progress) progress(setup.displayName, 1, 0);
    state->noteProgressReported();

    // Two children get two workers, ten get four.
    const size_t workerCount = std::min(entries.size(), kMaximumWorkers);
    if (services.walkChosen) services.walkChosen(static_cast<int>(workerCount));
    // Each worker keeps taking the next unclaimed child until none is left, so one large child
    // occupies one worker while the others carry on. The arena is the worker's own and serves all
    // the children it takes. Cancellation is checked before each new child; the result of a child
    // already begun is still handed in.
    auto worker = [&] {
        NodeArena nodes;
        while (!environment.cancelled()) {
            std::optional<size_t> index = state->takeIndex();
            if (!index) return;
            const DirectoryListing::Entry entry = listing.entry(entries[*index]);
            ParallelChildResult result =
                measureRootChild(rootFd, setup.scanPath, entry, *index, environment, *state, nodes);
            // Called for skipped entries and plain files as well as folders, so that a taken rank
            // does not stay open in the claim order.
            if (environment.claimOrder) environment.claimOrder->finishWalk(*index);
            // Copied out first because the result is moved away by `finish`.
            const int64_t folders = result.folders;
            const int64_t files = result.files;
            state->finish(*index, std::move(result));
            // `finish` above is called without the lock, whereas setCounts and reportProgressIfDue
            // are called with it held. Keep the guard below `finish`.
            std::lock_guard guard(state->lock);
            state->setCounts(*index, folders, files);
            state->reportProgressIfDue(std::string(entry.name));
        }
    };
    // The worker uses locals of this function by reference, and the code below treats the state as
    // complete, so this call must not return before the workers have ended.
    WorkerThreads::run(workerCount, worker);
    if (environment.cancelled()) {
        // After a cancelled scan, a partial map still waiting for delivery is dropped, and the
        // children measured so far are given up.
        state->dropPendingPartial();
        return std::nullopt;
    }
    // The root is no child of the walk, so no worker has tested whether it belongs among the
    // discovered directories.
    const bool includeRoot = environment.isDiscovered(setup.scanPath, Paths::lastComponent(setup.scanPath));
    return state->snapshot(setup.volume, includeRoot);
}

// Walks the root as one folder on the calling thread. `environment` is a copy for the same reason
// as in the parallel walk: it receives a pointer to a read-ahead that ends with this call.
ScanSnapshot scanSequentially(const ScanSetup& setup, WalkEnvironment environment,
                              const ProgressCallback& progress, ReadAhead readAheadPolicy, OwnedDescriptor rootFd,
                              const struct stat& rootInfo) {
    const std::unique_ptr<FolderReadAhead> readAhead =
        readAheadOf({setup.scanPath}, environment, readAheadPolicy);
    environment.readAhead = readAhead.get();
    LargestFileCollector largest;
    WalkState walk(true, progress, *environment.clock, &largest);
    NodeArena nodes;
    walk.nodes = &nodes;
    // `scan` has already delivered the empty root, and the throttle is told so before the walk
    // begins.
    walk.throttle.notePartialDelivered();
    PartialNodeCallback partial = [&](const DiskNodePtr& node) {
        if (setup.partial) setup.partial(node, setup.volume, largest.files());
    };
    static const PathSet kNoExclusions;
    FolderTarget start = FolderTarget::start(setup.scanPath, environment);
    start.parentWatch = FolderTarget::kWatchedRoot;
    // The descriptor and the stat data describe the same opened folder, so they are set together
    // or not at all.
    if (rootFd.isOpen()) {
        start.opened = std::move(rootFd);
        start.info = &rootInfo;
    }
    DiskNodePtr root = scanDirectory(start, 0, kNoExclusions, environment, walk, partial);

    ScanSnapshot snapshot;
    snapshot.root = std::move(root);
    snapshot.volume = setup.volume;
    snapshot.discoveredDirectories = std::move(walk.discoveredDirectories);
    snapshot.largestFiles = largest.files();
    snapshot.visitedFolderCount = walk.visitedFolderCount;
    snapshot.visitedFileCount = walk.visitedFileCount;
    snapshot.unreadableItems = walk.issues.count;
    snapshot.unreadablePaths = std::move(walk.issues.paths);
    snapshot.unreadableReasons = std::move(walk.issues.reasons);
    snapshot.skippedPhotosLibraries = walk.issues.skippedPhotosLibraries;
    snapshot.skippedMusicLibraries = walk.issues.skippedMusicLibraries;
    snapshot.finishedAt = nowTimestamp();
    return snapshot;
}

// The map of a root the scan may not open: the empty folder, counted as visited, with the one
// item that could not be read (`error`), or the library package skipped for want of access.
ScanSnapshot unopenedRoot(const ScanSetup& setup, const WalkEnvironment& environment, int error) {
    ScanIssueCollector issues;
    // One of two things happens: the package is noted as skipped in `issues`, or the open error is
    // recorded for the root. A withheld library is thus not reported as unreadable with this error
    // too.
    if (!skipMediaFolder(setup.scanPath, environment.scanPhotosLibraries, environment.scanMusicLibraries,
                         issues))
        issues.record(setup.scanPath, issueReason(error));
    ScanSnapshot snapshot;
    snapshot.root = emptyRoot(setup, environment);
    snapshot.volume = setup.volume;
    // A library package left unopened was never entered; any other root counts as visited.
    snapshot.visitedFolderCount = issues.skippedPhotosLibraries + issues.skippedMusicLibraries > 0 ? 0 : 1;
    snapshot.unreadableItems = issues.count;
    snapshot.unreadablePaths = std::move(issues.paths);
    snapshot.unreadableReasons = std::move(issues.reasons);
    snapshot.skippedPhotosLibraries = issues.skippedPhotosLibraries;
    snapshot.skippedMusicLibraries = issues.skippedMusicLibraries;
    snapshot.finishedAt = nowTimestamp();
    return snapshot;
}

}  // namespace

// Packs the three permissions into one number, so that a change in any of them gives another key.
// A state of value 1 with photos allowed gives 1 + 1 + 4 = 6, and with the media library as well
// 14. The parts stay distinct while the state plus 1 lies between 0 and 3.
int accessKey(FullDiskAccessState fullDiskAccess, bool photosAuthorized, bool mediaLibraryAuthorized) {
    return static_cast<int>(fullDiskAccess) + 1 + (photosAuthorized ? 4 : 0) +
           (mediaLibraryAuthorized ? 8 : 0);
}

// Uses the same standardising as the scan path, so different spellings of one path that
// standardise alike share a session entry.
std::string sessionPath(const std::string& path) {
    return Paths::standardized(path);
}

// A scan stays on the root's own device. For "/" the home folder's device is added when it
// differs: root on 1 and home on 2 give {1, 2}, both on 1 give {1}. An unreadable root gives none,
// while an unreadable home is simply left out.
std::optional<std::vector<uint64_t>> allowedDevices(const std::string& path, const std::string& homeFolder) {
    const std::string standardized = Paths::standardized(path);
    std::optional<FileIdentity> root = FileIdentity::read(Paths::resolvingSymlinks(standardized));
    if (!root) return std::nullopt;
    std::vector<uint64_t> devices = {root->device};
    if (standardized == "/") {
        std::optional<FileIdentity> home = FileIdentity::read(Paths::resolvingSymlinks(homeFolder));
        if (home && home->device != root->device) devices.push_back(home->device);
    }
    return devices;
}

JobOutcome<ScanOutcome> scan(const std::string& path, const ScanCancellation& cancellation,
                             const ProgressCallback& progress, const PartialCallback& partial,
                             const ScanServices& services) {
    const auto cancelled = [] { return JobOutcome<ScanOutcome>::cancelled(); };
    try {
        ScanSetup setup;
        setup.scanPath = Paths::standardized(path);
        setup.resolvedPath = Paths::resolvingSymlinks(setup.scanPath);
        setup.displayName = ScanWalk::folderName(setup.scanPath);
        // If the volume cannot be read, the scan goes on with a default VolumeSpace instead of
        // failing.
        setup.volume = VolumeSpace::read(setup.resolvedPath).value_or(VolumeSpace{});
        setup.partial = partial;

        // Both collections are shared by the whole scan through the environment. They are declared
        // before it so that they are destroyed after it.
        HardLinkCollector hardLinks;
        SharedFileKeySet visitedFolders;
        WalkEnvironment environment =
            WalkEnvironment::forScan(path, cancellation, hardLinks, visitedFolders, services);
        const FullDiskAccessState fullDiskAccess =
            services.fullDiskAccess ? services.fullDiskAccess() : FullDiskAccess::check();
        const int access =
            accessKey(fullDiskAccess, environment.scanPhotosLibraries, environment.scanMusicLibraries);

        // The root is opened once, before anything of it is read, and walked only through this
        // descriptor; its identity goes back with the result. A root that cannot be opened is
        // never walked: opened again by path, it could be another folder by then, and nothing
        // would tell. A folder this user may not open maps as any folder of the walk that cannot
        // be listed: empty, with its one unreadable item, and its identity read without opening
        // it. A root gone (for a moment, or for good) fails the scan.
        OwnedDescriptor rootFd(::open(setup.scanPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat rootInfo {};
        if (rootFd.isOpen() && ::fstat(rootFd.get(), &rootInfo) != 0) rootFd.reset();
        const int openError = rootFd.isOpen() ? 0 : errno;
        // A refusal needs a permission error and a path that still names a folder. If a folder
        // above it denies access, `stat` fails too and the scan fails. When it succeeds, `stat`
        // also fills `rootInfo`, which the identity below is taken from.
        const bool rootRefused = (openError == EACCES || openError == EPERM) &&
                                 ::stat(setup.scanPath.c_str(), &rootInfo) == 0 && S_ISDIR(rootInfo.st_mode);
        if (!rootFd.isOpen() && !rootRefused) {
            return JobOutcome<ScanOutcome>::failed(
                std::string("The scan stopped: the folder could not be opened: ") + std::strerror(openError));
        }
        // From here on `rootInfo` is filled, by `fstat` on the open descriptor or by `stat` for a
        // refused root.
        const std::optional<FileKey> walkedRoot = FileKey::of(rootInfo);

        ScanSession::Prepared prepared;
        if (services.session) prepared = services.session->prepareScan(sessionPath(path), access);
        const std::optional<uint64_t> generation = prepared.generation;
        // A plain pointer into `prepared`, null when there is no session or it gave no watches.
        environment.watches = prepared.watches.get();
        // Ends the watcher's tree once the walk is over, with the tree the walk made.
        const auto finishWatches = [&](const DiskNode* shown) {
            // Letting go of the watches leaves environment.watches without its target, so this may
            // run only after the walk has ended. A second call does nothing.
            if (prepared.watches) prepared.watches->finish(!cancellation.isCancelled(), shown);
            prepared.watches.reset();
        };
        const auto offer = [&prepared](const ScanSnapshot& snapshot) {
            if (prepared.offer) prepared.offer(snapshot);
        };
        // Asked once the tree is finished: a session that could not watch the root follows none of it.
        const auto coverage = [&]() -> std::optional<WatchCoverage> {
            // Without a session there is no answer at all, which differs from a session that
            // answers "not watched".
            if (!services.session) return std::nullopt;
            return prepared.coverage ? prepared.coverage() : WatchCoverage{.watched = false};
        };
        if (rootRefused) {
            // Nothing of the folder can be read, so no earlier map of it is handed back either.
            if (partial) partial(emptyRoot(setup, environment), setup.volume, {});
            ScanSnapshot snapshot = unopenedRoot(setup, environment, openError);
            finishWatches(snapshot.root.get());
            if (cancellation.isCancelled()) return cancelled();
            offer(snapshot);
            return ScanOutcome{std::move(snapshot), generation, walkedRoot, coverage()};
        }
        if (prepared.reusable && !cancellation.isCancelled()) {
            ScanSnapshot reused = std::move(*prepared.reusable);
            if (progress) progress("Unchanged", reused.visitedFolderCount, reused.visitedFileCount);
            // The tree is unchanged, but free space on the volume may have moved since, so the
            // reused map gets the figures read at the start of this scan. No partial map is sent
            // on this path.
            reused.volume = setup.volume;
            return ScanOutcome{std::move(reused), generation, walkedRoot, coverage()};
        }
        if (cancellation.isCancelled()) return cancelled();

        if (partial) partial(emptyRoot(setup, environment), setup.volume, {});

        // The parallel walk needs a listable, identifiable root of at least two entries that
        // is not measured as a whole.
        DirectoryListing listing;
        std::vector<size_t> entries;
        // A folder of an opaque kind is measured as a whole, so its children are not shared out.
        bool parallel = !OpaqueFolderPolicy::kind(setup.scanPath, environment.folders);
        const MediaPackageKind package = mediaPackageKind(Paths::lastComponent(setup.scanPath));
        if ((package == MediaPackageKind::photos && !environment.scanPhotosLibraries) ||
            (package == MediaPackageKind::music && !environment.scanMusicLibraries)) {
            parallel = false;
        }
        if (parallel && (!rootFd.isOpen() || !environment.isDeviceAllowed(static_cast<uint64_t>(rootInfo.st_dev)))) {
            parallel = false;
        }
        // Listing comes last because it moves the descriptor's offset and is wasted once another
        // test has ruled out the parallel walk.
        if (parallel && listing.append(rootFd.get()) != 0) parallel = false;
        if (parallel) {
            std::vector<std::string_view> names;
            std::vector<size_t> offsets;
            // Entries vary in length, so each one tells where the next begins. `names` and
            // `offsets` grow together, and one index therefore means the same entry in both. The
            // names are views into the listing, which must not be changed while they are in use.
            for (size_t offset = 0; offset < listing.end();) {
                DirectoryListing::Entry entry = listing.entry(offset);
                offsets.push_back(offset);
                names.push_back(entry.name);
                offset = entry.next;
            }
            parallel = offsets.size() >= 2;
            // The order consists of indexes into `names`. For entries a, b, c and the order 2, 0,
            // 1, `entries` holds the offsets of c, a and b, and c gets rank 0.
            for (size_t index : prioritizedOrder(names, setup.scanPath, environment.folders.home)) {
                // An entry dropped here gets neither a rank nor a node.
                if (environment.startupDiskScan &&
                    isStartupDiskAlias(ScanWalk::childPath(setup.scanPath, names[index])))
                    continue;
                entries.push_back(offsets[index]);
            }
        }

        std::optional<ScanSnapshot> snapshot;
        if (parallel) {
            // The root counts as visited before any worker starts, so a child bound to it (or
            // holding a bind mount of it) never walks it again.
            visitedFolders.claim(FileKey::of(rootInfo));
            const std::unique_ptr<FolderClaimOrder> claimOrder =
                orderOfClaims(rootFd.get(), listing, entries, setup, environment);
            // Set before the call because scanRootInParallel takes the environment by value. The
            // claim order itself lives until the end of this block, past the last worker.
            environment.claimOrder = claimOrder.get();
            snapshot =
                scanRootInParallel(rootFd.get(), listing, entries, setup, environment, progress, services);
            // Closed only now, since the workers examine and open the root's children relative to
            // this descriptor.
            rootFd.reset();
            finishWatches(snapshot ? snapshot->root.get() : nullptr);
            if (!snapshot) return cancelled();
            // A map from a cancelled scan is not offered. The second test catches a cancellation
            // that arrives while the offer is being made.
            if (!cancellation.isCancelled()) offer(*snapshot);
            if (cancellation.isCancelled()) return cancelled();
        } else {
            // Zero tells the listener that the sequential walk was chosen.
            if (services.walkChosen) services.walkChosen(0);
            if (cancellation.isCancelled()) return cancelled();
            // A listing made above (a root of fewer than two entries) moved the descriptor's
            // offset: the walk lists the root again from its start.
            if (rootFd.isOpen() && ::lseek(rootFd.get(), 0, SEEK_SET) != 0) rootFd.reset();
            snapshot = scanSequentially(setup, environment, progress, services.readAhead, std::move(rootFd), rootInfo);
            finishWatches(snapshot ? snapshot->root.get() : nullptr);
            if (cancellation.isCancelled()) return cancelled();
            offer(*snapshot);
        }
        return ScanOutcome{std::move(*snapshot), generation, walkedRoot, coverage()};
    } catch (const std::exception& error) {
        // An exception that reaches this point, such as a failed allocation, becomes a failed
        // outcome carrying its text, so the caller need not catch standard exceptions.
        return JobOutcome<ScanOutcome>::failed(std::string("The scan stopped: ") + error.what());
    }
}

}  // namespace DiskScanner
