#pragma once
// The scanner: turns a folder, the home folder or the whole disk into a ScanSnapshot.
// Functions are static and thread-safe; a scan runs synchronously on the caller's thread
// plus up to four workers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Platform/JobOutcome.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/UptimeClock.h"
#include "Scanning/ClonedFileSpace.h"
#include "Scanning/DiskCategory.h"
#include "Scanning/FullDiskAccess.h"
#include "Scanning/ScanCancellation.h"
#include "Scanning/ScanSession.h"
#include "Scanning/ScanSnapshot.h"

namespace DiskScanner {

// The category of a path by its components (lower-cased, exact component matches). A path
// whose first component is one of the system's own folders ("usr", "etc", "var", "opt", …) is
// `system` unless it lies in `home` (homes can live under "/var/home"). The one-argument form
// takes the user's home folder.
DiskCategory category(const std::string& path);
DiskCategory category(std::string_view path, std::string_view home);

// What the category rules know of one path, kept so that a child's category costs a look at its
// name alone instead of a scan of its whole path; the walks keep one per folder.
// `of(path, home).category()` is `category(path, home)`, and `of(path, home).child(path, name,
// home)` is `of(folder + "/" + name, home)` (no slash added after a path that ends in one).
class CategoryScope {
public:
    static CategoryScope of(std::string_view path, std::string_view home);
    CategoryScope child(std::string_view path, std::string_view name, std::string_view home) const;
    DiskCategory category() const;

private:
    uint32_t names_ = 0;  // the component names the rules look for that occur in the path
    bool underSystemRoot_ = false;
    bool inHome_ = false;
};

// "/.nofollow", "/.resolve", "/System/Volumes", "/Volumes": paths a scan of "/" never enters.
const std::vector<std::string>& startupDiskAliases();
bool isStartupDiskAlias(std::string_view path);

// The order in which the entries of `folder` are walked. In "/", the folder that holds the home
// folder and the home folder itself the user's own files come first: in "/" the entry on the way
// to the home folder ("home" for /home/pat); in the home's parent the home folder's own name; in
// the home folder "Documents", "Downloads", "Desktop", ".codex", ".claude", "Library", "Movies",
// "Pictures", "Music", ".cache" in this order. The rest follow as a file manager orders names
// (case-insensitive, digits by numeric value); ties keep the listing order. Any other folder
// keeps the listing order. Entries are names or paths; their last component decides. `home` is
// the standardized home folder.
std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder,
                                            const std::string& home);
std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder);

// The same order as indexes into `names` (the walks' form).
std::vector<size_t> prioritizedOrder(const std::vector<std::string_view>& names, const std::string& folder,
                                     const std::string& home);
// True when `folder` is one of the three folders whose entries are reordered.
bool hasPriorityOrder(const std::string& folder, const std::string& home);

struct ScanOutcome {
    ScanSnapshot snapshot;
    // The session watcher's generation when the scan started; none when the session cache
    // issued no ticket.
    std::optional<uint64_t> sessionGeneration;
    // The device and inode of the folder the scan measured: the root is opened once, at the
    // start, and walked only through that descriptor. Whoever read the folder's identity before
    // asking compares it: a folder swapped in under the path before the open is another folder,
    // even when it is swapped back before the scan ends. A root this user may not open is
    // identified without being opened (its map is empty); a root that is gone fails the scan, so
    // the scanner always sets it. None from another source (a stand-in scan) tells nothing of
    // what was walked, and whoever compares takes it as another folder.
    std::optional<FileKey> walkedRoot = std::nullopt;
    // What the session watcher follows of the tree; none when the scan was given no session.
    std::optional<WatchCoverage> coverage = std::nullopt;
};

// Display text, folders visited, files visited.
using ProgressCallback = std::function<void(const std::string&, int64_t, int64_t)>;
// A partial tree of the whole root (nodes still being measured have `isPartial`), the volume
// space read when the scan started, and the largest files found so far.
using PartialCallback =
    std::function<void(const DiskNodePtr&, const VolumeSpace&, const std::vector<LargeFile>&)>;

// When a scan reads folders ahead of its walks (FolderReadAhead).
enum class ReadAhead {
    whenUncached,  // once a walk finds itself reading from the disk
    always,
    never,
};

// The collaborators of a scan; every empty field means the system's own, except `session`.
struct ScanServices {
    // The scan session cache a scan prepares and offers its snapshot to; none: nothing is
    // reused and no session generation is reported.
    ScanSession* session = nullptr;
    const MediaLibraryAccess* mediaLibraryAccess = nullptr;
    std::function<FullDiskAccessState()> fullDiskAccess;
    const UptimeClock* clock = nullptr;
    const ClonedFileSpace::Source* clones = nullptr;
    // Told how the tree is walked: 0 for the sequential walk, else the number of workers.
    std::function<void(int)> walkChosen;
    ReadAhead readAhead = ReadAhead::whenUncached;
    // The user's home folder (standardized), which decides categories, opaque folders and the
    // entry order; empty: the process's (Paths::homeDirectory).
    std::string home;
};

// Scans `path` (a folder, the home folder or "/") synchronously, with up to four workers.
// Cancelled exactly when `cancellation` was set; failed when the root is gone (it cannot be opened
// for another reason than this user's access), and when the walk stopped on an error the walk
// itself could not count as an unreadable item. A root this user may not open is never walked:
// its map is the empty folder with one unreadable item ("Access denied"), and nothing saved of
// it is reused. `progress` is called at most every 0.25 s;
// `partial` first with an empty root, then at most every 0.4 s (on the sequential walk from
// the scanning thread, on a parallel scan from its "com.tavrik.scan-partials" queue, one call
// at a time). Every partial delivery has finished when the call returns. Callbacks must not
// call back into the scanner. Every folder is measured once, however often bind mounts make it
// appear (the root included), and the Trash folders like any other. When the session hands the
// scan a watcher still to be built, the walk watches each folder right before reading it.
JobOutcome<ScanOutcome> scan(const std::string& path, const ScanCancellation& cancellation,
                             const ProgressCallback& progress, const PartialCallback& partial,
                             const ScanServices& services = {});

// A folder or an "Other" summary measured again on demand, outside a scan.
struct ExplorationResult {
    DiskNodePtr node;
    // Items this exploration could not measure (skipped media libraries included); their
    // paths and reasons are not kept.
    int64_t unreadableItems = 0;
};

// Measures the folder at `path` as a tree of its own, with the rules of a scan of `scanRoot`
// (its allowed devices, the startup-disk rules when it is "/", media libraries skipped unless
// authorised) and a hard-link collector of its own. Synchronous, on the caller's thread; no
// partial trees. `progress` is called at most every 0.25 s. Cancelled when `cancellation` was
// set; failed when the folder came out at 0 bytes while some item could not be measured (an
// unreadable folder) or the walk stopped on an error; an empty readable folder gives a node of
// 0 bytes. Uses the media access, clock and clone source of `services`.
JobOutcome<ExplorationResult> scanSubtree(const std::string& path, const std::string& scanRoot,
                                          const ScanCancellation& cancellation,
                                          const ProgressCallback& progress,
                                          const ScanServices& services = {});

// Measures what lies behind the "Other" summary `node`: its folder (the summary's path without
// "__other") without the paths in its `excludedPaths`. Returns a summary node with the same
// path, name "Other", the remainder's bytes, category and children, and the summary's own
// excluded paths; its children are ranked as in any walk, and when more than 17 remain the
// rest fold into a nested "Other" with the same path that excludes the newly shown children
// too. Fails at once for a node that is not a summary, and otherwise as `scanSubtree`.
JobOutcome<ExplorationResult> scanRemainder(const DiskNode& node, const std::string& scanRoot,
                                            const ScanCancellation& cancellation,
                                            const ProgressCallback& progress,
                                            const ScanServices& services = {});

// The path a scan of `path` prepares the scan session cache with: `path` standardized, its
// symbolic links kept. Whoever asks the cache about a scanned folder afterwards
// (ScanSessionCache::flushedGeneration) must ask with this spelling, or a scan through a
// linked folder is never recognised as the watched one.
std::string sessionPath(const std::string& path);

// The devices a scan rooted at `path` may enter: the device of the folder (links resolved)
// and, for "/", the device of the home folder `home` too. None (no restriction) when the
// folder cannot be identified.
std::optional<std::vector<uint64_t>> allowedDevices(const std::string& path, const std::string& home);

// The access level a snapshot was measured under: (verified 0, notVerified 1, unavailable 2)
// + 1, plus 4 with Photos access and 8 with media-library access.
int accessKey(FullDiskAccessState fullDiskAccess, bool photosAuthorized, bool mediaLibraryAuthorized);

}  // namespace DiskScanner
