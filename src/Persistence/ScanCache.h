#pragma once
// The saved-scan store: the last finished scan of every scanned folder (its scope), one file
// per scope at <Application Support>/Tavrik/Scans/<scope digest>.plist, handed back only while
// the folder is still the one that was measured. It also keeps a per-scope stale mark in the
// user defaults: the moment a saved map became known to be out of date.
//
// A namespace of operations around one private serial queue, "com.tavrik.scan-cache", created
// on first use and kept for the life of the process; every save runs there, one at a time, in
// the order requested. `load`, `markStale` and `needsRefresh` may be called from any thread;
// `save` returns at once; `finishPendingWrites` must not be called from the queue's own work.
//
// Nothing here reports an error or throws. A saved file that fails any check counts as no
// saved scan and is never repaired or deleted; the next successful save of the scope replaces
// it. The legacy "Zembrol" folder is read, never written.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Persistence/ScanCacheArchive.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/Timestamp.h"
#include "Scanning/ScanSnapshot.h"

namespace ScanCache {

// The outside world of the store, passed in so that tests can use a temporary folder, a fixed
// clock and an in-memory settings store. A queued save keeps its own copy.
struct Environment {
    // The Application Support folder; "" when there is none.
    std::function<std::string()> applicationSupport;
    std::function<Timestamp()> now;
    // The user defaults, which hold the stale marks; must outlive every call that uses them.
    SettingsStore* defaults = nullptr;
    // The largest saved-scan file read or written: a larger record is never written, a larger
    // file never read.
    size_t maxArchiveBytes = kMaxArchiveBytes;
};

// Paths::applicationSupportDirectory(), the system clock and the application's QSettingsStore.
const Environment& standardEnvironment();

inline constexpr const char* kSupportFolder = "Tavrik";
inline constexpr const char* kLegacySupportFolder = "Zembrol";
inline constexpr const char* kStaleKeyPrefix = SettingsKeys::kScanCacheStalePrefix;
inline constexpr const char* kWriteQueueLabel = "com.tavrik.scan-cache";

// The saved snapshot of `folder`, or none when there is no saved scan, when the file fails a
// check, or when the folder is not (or no longer) the one that was measured.
std::optional<ScanSnapshot> load(const std::string& folder,
                                 const Environment& environment = standardEnvironment());

// Queues a save of `snapshot` as the saved scan of `folder` and returns. Nothing is queued when
// the folder has no identity now. The queued save writes nothing when the folder changed in
// the meantime, when a valid saved scan is as new or newer (one dated after now counts as
// older), or when the record is too large.
void save(ScanSnapshot snapshot, const std::string& folder,
          const Environment& environment = standardEnvironment());

// Records the current moment as the stale mark of `folder`'s scope. Settings keep dates to the
// millisecond, so the moment is rounded up: a mark never reads back earlier than it was set.
void markStale(const std::string& folder, const Environment& environment = standardEnvironment());

// Marks every saved map whose tree holds `path` (absolute): the saved scan of the startup disk,
// and that of each folder above `path` that has one, in this store or the legacy one. Judged by
// path alone, whatever volume each folder is on. Reads the store's folder.
void markStaleHolding(const std::string& path, const Environment& environment = standardEnvironment());
// The same for every path of `paths`, each folder above them looked at once.
void markStaleHolding(const std::vector<std::string>& paths, const Environment& environment = standardEnvironment());

// True when the scope has a stale mark strictly later than `snapshot.finishedAt`; false
// without a mark or when the value under the key is not a date.
bool needsRefresh(const ScanSnapshot& snapshot, const std::string& folder,
                  const Environment& environment = standardEnvironment());

// Blocks until every save queued before the call has finished.
void finishPendingWrites();

// Removes what saves killed mid-write left in the store's folder. For start-up, once this
// process is known to be the only one of the user's: another's save in progress would lose its
// file.
void sweepTemporaries(const Environment& environment = standardEnvironment());

// --- exposed for tests and tools ------------------------------------------------------------

// The folder's path standardized (dot and dot-dot removed, symbolic links kept).
std::string scopePath(const std::string& folder);
// SHA-256 of the scope path's bytes as 64 lower-case hexadecimal digits.
std::string scopeDigest(const std::string& scopePath);
// <Application Support>/<supportFolder>/Scans/<digest>.plist; none without Application Support.
std::optional<std::string> fileURL(const std::string& scopePath, const std::string& supportFolder,
                                   const Environment& environment = standardEnvironment());

}  // namespace ScanCache
