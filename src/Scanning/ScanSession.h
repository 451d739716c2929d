#pragma once
// What a scan asks of the scan session cache (the application's is ScanSessionCache): whether
// an unchanged snapshot of the same root and access level can be handed back instead of a walk,
// the session generation the scan starts in, and where its finished snapshot is offered for
// the next scan. The scanner receives one through its services; a scan given none reuses
// nothing and reports no generation. Called on the scanning thread; implementations must be
// safe there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Scanning/ScanSnapshot.h"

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
    };

    virtual ~ScanSession() = default;

    // `path` is the scan's session path (DiskScanner::sessionPath); `access` its access key
    // (DiskScanner::accessKey).
    virtual Prepared prepareScan(const std::string& path, int access) = 0;
};
