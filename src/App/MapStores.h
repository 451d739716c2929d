#pragma once
// The saved-scan store as the disk map model uses it when a scan completes: save the finished
// snapshot of a folder, or mark the folder's saved map stale when files changed during the
// scan. Both take the folder's standardized path (symbolic links kept) and return at once.
// Called on the main thread.
//
// `standard()` is the application's ScanCache; tests pass recording hooks. Later uses of the
// store (restoring a saved map, its stale test) add their hooks here.

#include <functional>
#include <string>

#include "Scanning/ScanSnapshot.h"

struct MapStores {
    std::function<void(const ScanSnapshot& snapshot, const std::string& folder)> save;
    std::function<void(const std::string& folder)> markStale;

    static MapStores standard();
};
