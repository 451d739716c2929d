#pragma once
// The saved-scan store as the disk map model uses it: when a scan completes, save the finished
// snapshot of a folder, or mark the folder's saved map stale when files changed during the
// scan (both take the folder's standardized path, symbolic links kept, return at once and are
// called on the main thread); when a saved map is restored, load it and ask whether it was
// marked stale after it was made (any thread).
//
// `scanCache()` is the application's saved-scan store; tests pass recording hooks.

#include <functional>
#include <optional>
#include <string>

#include "Scanning/ScanSnapshot.h"

struct MapStores {
    std::function<void(const ScanSnapshot& snapshot, const std::string& folder)> save;
    std::function<void(const std::string& folder)> markStale;
    // Any thread. None when there is no usable saved map of the folder.
    std::function<std::optional<ScanSnapshot>(const std::string& folder)> load;
    // Any thread.
    std::function<bool(const ScanSnapshot& snapshot, const std::string& folder)> needsRefresh;

    static MapStores scanCache();
};
