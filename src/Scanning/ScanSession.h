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

// The watches of a scan root, added by the scan while it walks: each folder is watched right
// before its entries are read, so the tree is read once and no change made during the walk
// goes unseen. Every worker of a scan calls it, concurrently.
class ScanFolderWatches {
public:
    static constexpr int kUnwatched = -1;  // a folder not watched; nothing below it is either

    virtual ~ScanFolderWatches() = default;
    // The handle of the scan root, watched before the scan starts.
    virtual int root() const = 0;
    // Watches the folder `name` of the folder with handle `parent`; `path` is its path and
    // `parentFd` (or -1) an open descriptor of the parent. Returns the folder's handle.
    virtual int watch(int parent, std::string_view name, const std::string& path, int parentFd) = 0;
    // The walk is over; `complete` when it was not cancelled. False when the watches ran out
    // on the way: the scan then runs without a watcher and reports no generation.
    virtual bool finish(bool complete) = 0;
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
    };

    virtual ~ScanSession() = default;

    // `path` is the scan's session path (DiskScanner::sessionPath); `access` its access key
    // (DiskScanner::accessKey).
    virtual Prepared prepareScan(const std::string& path, int access) = 0;
};
