#pragma once
// The discovery phase of the developer cleanup search (DevCleanupScanner.h), reached by the
// scanner alone.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tools/DevCleanup/DevCleanupScanner.h"

namespace DevCleanupScanner {

struct DiscoverySetup {
    std::string rootPath;                   // the search folder, resolved and standardized
    FileKey rootKey;                        // its identity: visited from the start
    std::vector<std::string> roots;         // its entries' paths, in listing order
    std::unordered_set<uint64_t> devices;   // the devices a folder may lie on to be entered
};

struct Discovered {
    std::vector<DevCandidate> candidates;  // in the order found
    int64_t unreadable = 0;                // entries that could not be read or listed
};

// Runs the four discovery workers to the end; none when `cancellation` was set.
std::optional<Discovered> discover(const DiscoverySetup& setup, const ScanCancellation& cancellation,
                                   const Progress& progress, const DevCleanupServices& services);

}  // namespace DevCleanupScanner
