#pragma once
// The process-wide tracker of daily snapshots of the startup disk, recent Downloads and the
// cleanup history, reduced to what the disk map model asks of it: the "checking" flag of the
// daily check, the running total of bytes moved to the Trash, the record of a scan and the
// records of the cleanup history.
// Main thread only.
//
// `shared()` is a stand-in until the tracker itself is built: it keeps the flag and the bytes
// moved to the Trash in memory and keeps nothing of a recorded scan or tool cleanup. Tests pass a recording
// tracker.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"
#include "Scanning/ScanSnapshot.h"
#include "Tools/Activity/TrackedDownload.h"

class ActivityTracker {
public:
    virtual ~ActivityTracker() = default;

    // The one tracker of the process, created on first use.
    static ActivityTracker& shared();

    // True while a daily check runs; the disk map model sets and clears it.
    virtual bool isChecking() const = 0;
    virtual void setChecking(bool checking) = 0;

    // Bytes moved to the Trash by every tool so far.
    virtual int64_t totalMovedToTrashBytes() const = 0;

    // Keeps the downloads and the time of the check; a snapshot rooted at exactly "/" also
    // becomes the day's snapshot of the startup disk. Never fails.
    virtual void recordScan(const ScanSnapshot& snapshot, std::vector<TrackedDownload> downloads,
                            Timestamp checkedAt) = 0;

    // A move of `count` items totalling `bytes` to the Trash; a count of 0 is ignored.
    virtual void recordTrash(const std::string& title, int64_t bytes, int64_t count) = 0;
    // A package tool's own cleanup of `count` caches; a count of 0 is ignored.
    virtual void recordToolCleanup(const std::string& title, int64_t count) = 0;
};
