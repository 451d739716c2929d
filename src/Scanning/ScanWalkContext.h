#pragma once
// What the walks of one scan share and what each walk owns, and the per-entry rules they all
// apply: how an entry is read and classified (one fstatat per entry relative to the open
// folder, or for a folder opened first, at most one fstat through its descriptor; never a
// second stat), and how a file is measured and counted.
//
// A `WalkEnvironment` is built once per job and only read while walks run; the objects it
// points to (cancellation, visited folders, hard-link collector) are thread-safe. A `WalkState` belongs to one
// walk and is used by one thread at a time.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/MountTable.h"
#include "Platform/OwnedDescriptor.h"
#include "Platform/UptimeClock.h"
#include "Platform/UserFolders.h"
#include "Scanning/ClonedFileSpace.h"
#include "Scanning/DirectoryListing.h"
#include "Scanning/DiskNode.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/FolderClaimOrder.h"
#include "Scanning/FolderReadAhead.h"
#include "Scanning/ItemMeasurement.h"
#include "Scanning/NodeArena.h"
#include "Scanning/ScanCancellation.h"
#include "Scanning/ScanIssues.h"
#include "Scanning/ScanProgressThrottle.h"
#include "Scanning/ScanSession.h"

// Display text, folders visited, files visited.
using ScanProgressCallback = std::function<void(const std::string&, int64_t, int64_t)>;
// Receives a partial node of the folder it was given for.
using PartialNodeCallback = std::function<void(const DiskNodePtr&)>;

struct WalkEnvironment {
    const ScanCancellation* cancellation = nullptr;
    HardLinkCollector* hardLinks = nullptr;
    // Every folder entered by any walk of the job: a tree never counts a folder twice.
    SharedFileKeySet* visitedFolders = nullptr;
    // Which walk takes a folder reachable on two routes; none where the order needs no keeping.
    FolderClaimOrder* claimOrder = nullptr;
    // Devices whose folders and files are measured; none measures all.
    std::optional<std::vector<uint64_t>> allowedDevices;
    bool startupDiskScan = false;
    bool scanPhotosLibraries = true;
    bool scanMusicLibraries = true;
    UserFolders folders;                           // the user's home folder and base folders
    std::vector<std::string> recommendationPaths;  // ToolLocations::recommendationPaths(folders)
    // The user's trash folder (TrashFolders::userTrash): a file in a trash folder is measured but
    // never one of the largest files.
    std::string userTrash;
    // The session watcher's tree, built by this walk; none when it needs no watches.
    ScanFolderWatches* watches = nullptr;
    // The mount points when the walk started, spelled as the walk spells paths; set, a folder
    // met in a listing is opened first and its identity read through the descriptor (or taken
    // from the listing, below), which spares the second look-up of its name. A mount point is
    // still stat'ed by name first, so that an automount point of another device is never
    // triggered. None: every folder is stat'ed by name before it is opened.
    std::optional<std::vector<std::string>> mountPoints;
    // Devices whose file system lists each folder under the inode number the folder has and
    // gives every folder's own "." and ".." in its listing (ext2/3/4, XFS, tmpfs). A folder of
    // one, opened first, takes its identity from the listing that met it (its parent's device,
    // the listed inode number) instead of a stat of its own, and its own listing confirms it.
    std::vector<uint64_t> listedIdentityDevices;
    const ClonedFileSpace::Source* clones = &ClonedFileSpace::systemSource();
    const UptimeClock* clock = &UptimeClock::system();
    // Reads folders ahead of the walks once a walk finds itself reading from the disk; none reads
    // nothing ahead.
    FolderReadAhead* readAhead = nullptr;

    // An environment for the user's home folder `home` (standardized); the caller fills in the
    // rest.
    static WalkEnvironment make(const ScanCancellation& cancellation, HardLinkCollector& hardLinks,
                                SharedFileKeySet& visitedFolders, const std::string& home);
    // The same with the rules of a scan of `scanRoot`: its allowed devices, the startup-disk
    // rules when it is "/", the home folder, media library access, clock and clone source of
    // `services`.
    static WalkEnvironment forScan(const std::string& scanRoot, const ScanCancellation& cancellation,
                                   HardLinkCollector& hardLinks, SharedFileKeySet& visitedFolders,
                                   const DiskScanner::ScanServices& services);

    bool cancelled() const { return cancellation->isCancelled(); }
    bool isDeviceAllowed(uint64_t device) const {
        if (!allowedDevices) return true;
        for (uint64_t allowed : *allowedDevices) {
            if (allowed == device) return true;
        }
        return false;
    }
    bool isRecommendationPath(std::string_view path) const;
    // Whether the folder `name` met in the listing of `folder` is opened before its identity
    // is read (see `mountPoints`).
    bool opensFolderFirst(std::string_view folder, std::string_view name) const;
    bool takesListedIdentity(uint64_t device) const;
    // A folder recorded in the discovered directories when finished.
    bool isDiscovered(std::string_view path, std::string_view name) const {
        return DiskScanner::isTrackedDirectoryName(name) || isRecommendationPath(path);
    }
};

// One folder open on the deep measurement's stack (DeepMeasurement.cpp).
struct DeepFrame {
    OwnedDescriptor fd;  // none once the frame is far enough below the top
    int watch = ScanFolderWatches::kUnwatched;  // this folder's watch handle
    FileKey identity;
    size_t listingStart = 0;  // this folder's entries in the walk's listing
    size_t listingEnd = 0;
    size_t nextEntry = 0;
    int64_t bytes = 0;      // counted below this folder so far, finished subfolders included
    size_t pathLength = 0;  // length of this folder's path in the deep path buffer
    // The listing is read twice (DeepMeasurement.cpp). The first reading reads the entries the
    // listing does not call folders and keeps what it cannot apply yet in the walk's kept reads,
    // from `keptStart` on; the second enters the folders and applies the kept reads, in listing
    // order from `secondStart`, the first entry the first reading passed over or kept (none:
    // there is no second reading). `nextKept`: the kept read the second reading meets next.
    bool secondReading = false;
    size_t secondStart = kNone;
    size_t keptStart = 0;
    size_t nextKept = 0;

    static constexpr size_t kNone = static_cast<size_t>(-1);
};

// What the deep measurement's first reading of an entry keeps for the second one: the entry's
// place in the listing, and the fields of its lstat that the entry rules read, or the errno of
// the read that failed.
struct KeptRead {
    size_t offset = 0;
    int error = 0;  // 0: read
    uint32_t mode = 0;
    uint64_t links = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t blocks = 0;

    static KeptRead of(size_t offset, const struct stat& info) {
        return {offset,
                0,
                static_cast<uint32_t>(info.st_mode),
                static_cast<uint64_t>(info.st_nlink),
                static_cast<uint64_t>(info.st_dev),
                static_cast<uint64_t>(info.st_ino),
                static_cast<int64_t>(info.st_blocks)};
    }
    static KeptRead failed(size_t offset, int error) { return {offset, error}; }
    // The lstat again, with the fields kept.
    struct stat lstat() const {
        struct stat info {};
        info.st_mode = static_cast<mode_t>(mode);
        info.st_nlink = static_cast<nlink_t>(links);
        info.st_dev = static_cast<dev_t>(device);
        info.st_ino = static_cast<ino_t>(inode);
        info.st_blocks = static_cast<blkcnt_t>(blocks);
        return info;
    }
};

struct WalkState {
    explicit WalkState(bool publishPartials, ScanProgressCallback progress, const UptimeClock& clock,
                       LargestFileCollector* largestFiles = nullptr);

    ScanProgressThrottle throttle;
    ScanProgressCallback progress;
    LargestFileCollector* largestFiles = nullptr;
    // Where the walk's nodes are made; none: one by one on the heap.
    NodeArena* nodes = nullptr;
    size_t rank = 0;                 // the root child's place of a parallel root walk
    int64_t visitedFolderCount = 0;  // folders this walk entered
    int64_t visitedFileCount = 0;
    std::map<std::string, int64_t> discoveredDirectories;
    ScanIssueCollector issues;
    DirectoryListing listing;
    FolderReadAhead::Probe readAheadProbe;
    // Scratch of the deep measurement, kept between its calls so that a walk handing it many
    // folders allocates its stack once.
    std::vector<DeepFrame> deepFrames;
    std::vector<KeptRead> keptReads;
    std::string deepPath;

    // Reports progress now; callers ask the throttle first, so no text is built for nothing.
    void reportProgress(const std::string& text);
    // A node made where the walk makes its nodes.
    DiskNodePtr make(DiskNode node) const;
};

// A folder to walk: a start folder is opened through its path (links followed); a folder met
// in a listing is opened relative to its parent's descriptor with O_NOFOLLOW (unless the
// listing opened it already), and its lstat record, read by the listing, is reused instead of
// a second stat. A target owns the descriptor the listing opened, if any: the walk that lists
// the folder takes it over, and one no walk took goes with the target.
struct FolderTarget {
    // `parentWatch` of the scan root itself, which the session watched before the walk; never
    // a handle.
    static constexpr int kWatchedRoot = std::numeric_limits<int>::min();

    std::string path;
    int parentFd = AT_FDCWD;
    std::string_view name;              // the entry name under parentFd
    const struct stat* info = nullptr;  // the entry's lstat; none for a start folder
    // The folder's descriptor when the listing that met it opened it already.
    OwnedDescriptor opened;
    // `info` holds the identity the parent's listing gave (ScanWalk::OpenedFolder), which the
    // folder's own listing is to confirm; `parentInode` is the parent's inode number.
    bool listedIdentity = false;
    uint64_t parentInode = 0;
    int parentWatch = ScanFolderWatches::kUnwatched;  // the parent's watch handle
    DiskScanner::CategoryScope categories;            // CategoryScope::of(path, home)

    // Categories follow the home folder of `environment`.
    static FolderTarget start(std::string path, const WalkEnvironment& environment);
    // The folder `name` met in the listing of the open folder `parent` (descriptor `parentFd`).
    static FolderTarget child(const FolderTarget& parent, int parentFd, std::string_view name,
                              const WalkEnvironment& environment);
};

namespace ScanWalk {

// The devices of `mounts` whose file system lists a folder under the inode number the folder
// itself reports and gives every folder its own "." and ".." entries (ext2/3/4, XFS, tmpfs):
// `WalkEnvironment::listedIdentityDevices`. Not btrfs (a subvolume is listed under its root's
// number but lies on a device of its own), nor overlays, network or user-space file systems,
// whose listings need not match what a stat reports.
std::vector<uint64_t> devicesListingIdentities(const std::vector<MountTable::Mount>& mounts);

// `folder` + "/" + `name` ("/" + name under the root folder).
std::string childPath(const std::string& folder, std::string_view name);
// The progress text of a folder below the start: its parent's name, "/", its name.
std::string displayText(const std::string& path);
// The node name of a folder: its last component, or the whole path when that is empty ("/").
std::string folderName(const std::string& path);
// A folder node as the walks hand it out, made in `arena` when one is given.
DiskNodePtr folderNode(const std::string& path, const std::string& name, int64_t bytes, DiskCategory category,
                       std::vector<DiskNodePtr> children, bool isPartial, NodeArena* arena = nullptr);

enum class EntryKind { skipped, folder, file };

// A folder that the listing meeting it opened already: `fd` is its descriptor (none: not
// opened). `listedIdentity`: its identity was taken from that listing rather than read, and its
// own listing is to confirm it (`confirmListedIdentity`).
struct OpenedFolder {
    OwnedDescriptor fd;
    bool listedIdentity = false;
};

// Reads and classifies one listed entry of the open folder `folderFd` (path `folderPath`,
// identity `folderIdentity`, none when not at hand) into `info`: startup aliases (on a
// startup-disk scan) and symbolic links are skipped silently; a failed fstatat is recorded with
// its errno reason; a library package that may not be read is recorded as skipped. Trash
// folders are measured like any other folder. A folder the environment opens first comes back
// open in `opened`.
inline EntryKind classify(int folderFd, const std::string& folderPath, const FileKey* folderIdentity,
                          const DirectoryListing::Entry& entry, struct stat& info, OpenedFolder& opened,
                          const WalkEnvironment& environment, WalkState& state);
// After a folder whose `identity` came from its parent's listing was claimed, opened as `fd`
// and listed: true when its own listing agrees ("." is that inode, ".." the parent's
// `parentInode`). Otherwise what sits under the name is not what the parent listed (a file
// system mounted there, a folder put in its place): `identity` becomes the one read through
// the descriptor, and the folder is kept only when the walk may enter it (`claimFolder`).
bool confirmListedIdentity(int fd, FileKey& identity, uint64_t parentInode,
                           const WalkEnvironment& environment, WalkState& state);

enum class FileResult { skipped, furtherLink, counted };
struct MeasuredFile {
    FileResult result = FileResult::skipped;
    int64_t bytes = 0;
};

// The file rules for a non-folder entry whose lstat is `info`: anything but a regular file and
// files of other devices are skipped silently; a file without a sound allocation is recorded;
// otherwise it counts as visited, a further link to a counted file adds nothing, and a counted
// file is offered to the largest files.
inline MeasuredFile measureFile(const struct stat& info, const std::string& folderPath, std::string_view name,
                                const WalkEnvironment& environment, WalkState& state);

// Opens the folder entry `name` (NUL-terminated) of the open folder `folderFd` for listing,
// without following a link. Returns the descriptor or -1 with errno set.
int openChildFolder(int folderFd, std::string_view name);
// Opens a folder target for listing (O_DIRECTORY, O_CLOEXEC; O_NOFOLLOW below the start), or
// takes over the descriptor the listing opened. Returns the descriptor, none with errno set.
OwnedDescriptor openFolder(FolderTarget& target);

// The rules for a folder a walk is about to enter, in order: nothing on a cancelled walk; a
// library package that may not be read is recorded as skipped; a startup alias (on a
// startup-disk scan) is passed over; a failed stat of a start folder is recorded; folders of
// other devices and folders visited before are passed over. Returns the folder's identity
// when the walk goes on; the folder then counts as visited.
std::optional<FileKey> admitFolder(const FolderTarget& folder, const WalkEnvironment& environment,
                                   WalkState& state);
// Claims a folder of an allowed device that no walk of the job entered yet, for this walk; a
// folder reachable on two routes only in the order `claimOrder` keeps (it may wait for that).
bool claimFolder(const FileKey& identity, const WalkEnvironment& environment, WalkState& state);
// Opens `folder` (taking over its descriptor, if any) and appends its entries to the walk's
// listing. Returns the descriptor, or none after recording why the folder could not be read.
OwnedDescriptor listFolder(FolderTarget& folder, const WalkEnvironment& environment, WalkState& state);
// Appends the entries of the open folder `fd` to the walk's listing (DirectoryListing::append)
// and tells the environment's read-ahead.
int appendListing(int fd, const WalkEnvironment& environment, WalkState& state);
// Watches an admitted folder for the session, before it is listed; returns its watch handle
// (kUnwatched when the walk builds no watches or the parent is not watched).
int watchFolder(const FolderTarget& folder, const WalkEnvironment& environment);
// The same for a folder `name` (path `path`) met by the deep measurement below the open
// folder `parentFd` whose handle is `parentWatch`.
int watchFolder(int parentWatch, std::string_view name, const std::string& path, int parentFd,
                const WalkEnvironment& environment);

// Nearly every entry a walk meets is a small file of one link, listed as a file. The two
// calls below decide those where the walk's loop runs, and hand every other entry to the
// rules in full.

// `classify` for any entry.
EntryKind classifyInFull(int folderFd, const std::string& folderPath, const FileKey* folderIdentity,
                         const DirectoryListing::Entry& entry, struct stat& info, OpenedFolder& opened,
                         const WalkEnvironment& environment, WalkState& state);
// The rules of `classify` once `info` was read: links are skipped, a library package that may
// not be read is recorded as skipped (closing `opened`), a folder is a folder.
EntryKind kindOfRead(const std::string& folderPath, std::string_view name, const struct stat& info,
                     OpenedFolder& opened, const WalkEnvironment& environment, WalkState& state);
// Records that the entry `name` of `folderPath` could not be read (`error`, an errno) and skips
// it.
EntryKind readFailed(const std::string& folderPath, std::string_view name, int error, WalkState& state);
// An entry a scan of the startup disk passes over silently: an alias of "/" or "/System".
inline bool isStartupAlias(const std::string& folderPath, std::string_view name,
                           const WalkEnvironment& environment) {
    return environment.startupDiskScan && (folderPath == "/" || folderPath == "/System") &&
           DiskScanner::isStartupDiskAlias(childPath(folderPath, name));
}

inline EntryKind classify(int folderFd, const std::string& folderPath, const FileKey* folderIdentity,
                          const DirectoryListing::Entry& entry, struct stat& info, OpenedFolder& opened,
                          const WalkEnvironment& environment, WalkState& state) {
    if (entry.type != DT_REG || environment.startupDiskScan)
        return classifyInFull(folderFd, folderPath, folderIdentity, entry, info, opened, environment, state);
    opened = {};
    if (::fstatat(folderFd, entry.name.data(), &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        return readFailed(folderPath, entry.name, errno, state);
    if (S_ISREG(info.st_mode)) return EntryKind::file;
    return kindOfRead(folderPath, entry.name, info, opened, environment, state);
}

// `measureFile` for any entry.
MeasuredFile measureFileInFull(const struct stat& info, const std::string& folderPath, std::string_view name,
                               const WalkEnvironment& environment, WalkState& state);

inline MeasuredFile measureFile(const struct stat& info, const std::string& folderPath, std::string_view name,
                                const WalkEnvironment& environment, WalkState& state) {
    // Below the size that takes a clone share, a file's bytes are its allocation, and the
    // largest files want none so small.
    static_assert(ClonedFileSpace::kMinimumSharedAllocation <= LargestFileCollector::kMinimumBytes);
    if (S_ISREG(info.st_mode) && info.st_nlink < 2 &&
        environment.isDeviceAllowed(static_cast<uint64_t>(info.st_dev))) {
        const std::optional<int64_t> allocated = DiskScanner::allocation(info);
        if (allocated && *allocated < ClonedFileSpace::kMinimumSharedAllocation) {
            ++state.visitedFileCount;
            return {FileResult::counted, *allocated};
        }
    }
    return measureFileInFull(info, folderPath, name, environment, state);
}

}  // namespace ScanWalk
