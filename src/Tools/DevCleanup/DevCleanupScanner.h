#pragma once
// The developer cleanup search: finds the generated project folders below one chosen folder
// (node_modules, target, venv/.venv, .build, .next beside their manifests) and measures each.
//
// Discovery walks the tree with four workers that share a last-in-first-out queue of paths and
// keep most of their work on local stacks; found folders, skipped folders (version control,
// caches, packages, trash folders, other volumes) and folders seen before are never entered.
// Measuring then walks every found folder with up to four workers, in path order: allocated
// bytes (each hard-linked file charged once across the result, to the first completely
// measured folder that holds it), a fingerprint of every entry, and the folder's identity read
// again afterwards; a folder that changed meanwhile is left out. A folder with anything mounted
// inside it (a bind mount shares the device, so the walk's device fence does not see it) counts
// as not measured completely, so it is never offered for a move.
//
// `scan` blocks the calling thread until both phases end; the progress callback is called from
// that thread and from the workers, never under a lock, and must be safe for that.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/FileIdentity.h"
#include "Platform/JobOutcome.h"
#include "Scanning/FileTreeMeasurement.h"
#include "Scanning/ScanCancellation.h"
#include "Tools/DevCleanup/DevCleanupRecords.h"
#include "Tools/DevCleanup/DevCleanupServices.h"

// A discovered folder waiting to be measured, with its identity as discovery read it.
struct DevCandidate {
    std::string path;
    DevCleanupKind kind = DevCleanupKind::node;
    FileIdentity identity;
};

// One accepted candidate of a scan: its item before hard-link ownership, and the bytes its walk
// charged to each multiply linked file.
struct DevMeasuredCandidate {
    DevCleanupItem item;
    FileTreeHardLinks hardLinks;
};

namespace DevCleanupScanner {

// (phase, text, first count, second count):
//   (discovering, search folder, 1, 0) once as discovery starts;
//   (discovering, folder just visited, folders visited, 0) at most every 0.25 s;
//   (measuring, "Checking generated folders", 0, found folders) once as measuring starts;
//   (measuring, folder just measured, folders measured, found folders) at most every 0.25 s and
//   for the last one.
using Progress = std::function<void(DevCleanupScanPhase, const std::string&, int64_t, int64_t)>;
// Entries of a tree examined so far.
using EntryProgress = std::function<void(int64_t)>;

// Searches `scope` (links resolved, standardized). Fails when it is not a folder that can be
// listed; "cancelled" when `cancellation` was set by the end of either phase. Nothing in a trash
// folder is found, wherever the search starts: the user's own, another user's ("Trash" in a
// ".local/share" folder) and a volume's (".Trash", ".Trash-<uid>"), judged by name as the walk
// judges the folders it meets (TrashFolders::isInTrashByName).
JobOutcome<DevCleanupResult> scan(const std::string& scope, const ScanCancellation& cancellation,
                                  const Progress& progress,
                                  const DevCleanupServices& services = DevCleanupServices::system());

// The kind of the folder at `path` whose last component is `name`, judged by its name (compared
// exactly) and the manifest beside it (or, for a Python environment, inside it); none otherwise.
std::optional<DevCleanupKind> kind(const std::string& path, std::string_view name);

// Whether discovery leaves a folder of that name alone: version control, caches, tool homes,
// ".Trash", and packages (an extension such as "app" or "photoslibrary", any letter case).
bool isSkippedName(std::string_view name);

// Measures the tree at `path` on `device` with a fingerprint of every entry.
FileTreeMeasurement measure(const std::string& path, uint64_t device, const ScanCancellation& cancellation,
                            FileTreeWalkTally& tally, const EntryProgress& progress,
                            const DevCleanupServices& services);

// Hard-link ownership over the accepted candidates in path order (absent ones passed over):
// each file is charged to the first complete holder, or the first holder when none is
// complete; the others give its bytes back. A folder that cannot give back without going below
// 0 gets one more unreadable item. Returns the items in the same order and the number of such
// folders.
std::pair<std::vector<DevCleanupItem>, int64_t> ownedItems(std::vector<std::optional<DevMeasuredCandidate>> measured);

// True when the folder of `item`, measured again now, is complete and has the item's
// fingerprint; false at once when the item was not measured completely.
bool stillMatchesContents(const DevCleanupItem& item, const EntryProgress& progress,
                          const DevCleanupServices& services = DevCleanupServices::system());

}  // namespace DevCleanupScanner
