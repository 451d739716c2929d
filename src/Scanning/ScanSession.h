#pragma once
// What a scan asks of the scan session cache (the application's is ScanSessionCache): whether
// an unchanged snapshot of the same root and access level can be handed back instead of a walk,
// the session generation the scan starts in, and where its finished snapshot is offered for
// the next scan. The scanner receives one through its services; a scan given none reuses
// nothing and reports no generation. Called on the scanning thread; implementations must be
// safe there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Scanning/ScanSnapshot.h"

struct DiskNode;

// How much of a scanned tree its session watcher follows as it changes. Where the watches ran
// out, a folder is only checked, when freshness is asked, for entries added, removed or renamed
// in it; its files may grow or shrink unseen.
struct WatchCoverage {
    bool watched = true;  // false: nothing follows the tree at all
    // Folders that no watch covers, and how many of them the scan's map shows.
    int64_t unwatchedFolders = 0;
    int64_t unwatchedShownFolders = 0;
    bool operator==(const WatchCoverage&) const = default;
};

// The watches of a scan root, added by the scan while it walks: each folder is watched right
// before its entries are read, so the tree is read once and no change made during the walk
// goes unseen. Every worker of a scan calls it, concurrently.
class ScanFolderWatches {
public:
    // A folder not followed (the application's own, or gone); nothing below it is either. Any
    // other handle is the walk's to hand back, unchanged, as the parent of the folder's own
    // subfolders.
    static constexpr int kUnwatched = -1;

    virtual ~ScanFolderWatches() = default;
    // The handle of the scan root, followed before the scan starts.
    virtual int root() const = 0;
    // Follows the folder `name` of the folder with handle `parent`; `path` is its path and
    // `parentFd` (or -1) an open descriptor of the parent. Returns the folder's handle.
    virtual int watch(int parent, std::string_view name, const std::string& path, int parentFd) = 0;
    // The walk is over; `complete` when it was not cancelled. `shown` is the tree the scan made
    // (none when it made none): the folders it shows are the ones to watch first where the
    // watches do not cover every folder.
    virtual void finish(bool complete, const DiskNode* shown) = 0;
};

class ScanSession {
public:
    struct Prepared {
        // The watcher's generation when the scan starts; none when no watcher covers the root.
        std::optional<uint64_t> generation;
        // A snapshot of the same root and access level with nothing changed since it was kept.
        std::optional<ScanSnapshot> reusable;
        // Offers the scan's finished snapshot for reuse (it may be refused: a change since,
        // another root watched, an unreadable item). Empty when no watcher covers the root.
        std::function<void(const ScanSnapshot&)> offer;
        // Set when the watcher's tree is still to be built: the walk adds its watches here.
        std::shared_ptr<ScanFolderWatches> watches;
        // What the watcher follows of the tree, once the walk is over. Empty when no watcher
        // covers the root.
        std::function<WatchCoverage()> coverage;
    };

    virtual ~ScanSession() = default;

    // `path` is the scan's session path (DiskScanner::sessionPath); `access` its access key
    // (DiskScanner::accessKey).
    virtual Prepared prepareScan(const std::string& path, int access) = 0;
};
