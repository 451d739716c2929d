#pragma once
// The inner stages of a duplicate search, shared by the scanner entry, the dump tool and the
// tests: the four-worker size collection with its merge, and one hashing pass. Not for other
// callers: `DuplicateScanner::scan` is the search.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Tools/Duplicates/DuplicateScanner.h"

namespace DuplicateScanner::detail {

// What the collection walk is told about the search.
struct CollectionSetup {
    std::string root;  // links resolved, standardized
    std::vector<uint64_t> allowedDevices;  // entries elsewhere are never examined
    bool wholeDisk = false;                // the root is "/"
    std::string userTrash;
};

// Every file of one size one collection worker found, in the order found.
struct SizeBucket {
    DuplicateFile first;
    std::vector<DuplicateFile> others;
};

// What one collection worker hands back.
struct CollectResult {
    std::unordered_map<int64_t, SizeBucket> bySize;
    int64_t filesVisited = 0;
    int64_t unreadable = 0;
};

// The files that go on to the hashing passes, and the collection's totals.
struct Collection {
    std::vector<DuplicateFile> candidates;  // sorted by path, plain order
    int64_t filesVisited = 0;
    int64_t unreadable = 0;
};

// The setup of a search of `root`: its links resolved, its device, and the home folder's
// device on a whole-disk search. None when the root is missing, not a folder or cannot be
// opened.
std::optional<CollectionSetup> setupFor(const std::string& root, const DuplicateScanServices& services);

// Walks the tree with four workers; none when the search was cancelled.
std::optional<Collection> collect(const CollectionSetup& setup, const ScanCancellation& cancellation,
                                  const DuplicateScanProgress& progress, const UptimeClock& clock);

// Merges the workers' results (taken from the last one back) and keeps, of every size found at
// least twice, one file per device and inode (its smallest path), when at least two remain.
Collection mergeCandidates(std::vector<CollectResult> results);

// One digest per file, in order (none where it could not be computed); none when the search
// was cancelled. Runs up to `workers` workers that take one index at a time.
std::optional<std::vector<std::optional<DuplicateDigest>>> hashPass(
    const std::vector<DuplicateFile>& files, DuplicateScanPhase phase, int workers,
    const ScanCancellation& cancellation, const DuplicateScanProgress& progress, const UptimeClock& clock);

}  // namespace DuplicateScanner::detail
