#pragma once
// The process-wide tracker of daily snapshots of the startup disk, recent Downloads and the
// cleanup history, as every other part of the application reaches it: the "checking" flag of
// the daily check, whether a check is due, the running total of bytes moved to the Trash, the
// record of a scan, the replacement of the downloads list and the records of the cleanup
// history. Main thread only.
//
// The application's is the ActivityTrackerStore its services make once (AppServices::activity);
// tests pass a recording tracker.

#include <cstdint>
#include <string>

#include "Platform/Timestamp.h"
#include "Scanning/ScanSnapshot.h"
#include "Tools/Activity/TrackedDownload.h"

class ActivityTracker {
public:
    virtual ~ActivityTracker() = default;

    // True while a daily check runs; the disk map model sets and clears it. A check that starts
    // clears a refusal said before.
    virtual bool isChecking() const = 0;
    virtual void setChecking(bool checking) = 0;
    // A check asked for could not start (no thread to run it on): `sentence` says why, until the
    // next check starts.
    virtual void refuseCheck(const std::string& sentence) = 0;
    // Daily tracking is on, no check runs, and the last check is a day old, absent, or dated in
    // the future.
    virtual bool isDailyCheckDue() const = 0;

    // Bytes moved to the Trash by every tool so far.
    virtual int64_t totalMovedToTrashBytes() const = 0;

    // Keeps the time of the check and the downloads (unless the list is older than the one
    // held); a snapshot rooted at exactly "/" also becomes the day's snapshot of the startup
    // disk. Never fails.
    virtual void recordScan(const ScanSnapshot& snapshot, CollectedDownloads downloads, Timestamp checkedAt) = 0;
    // A freshly collected downloads list replaces the held one and is saved, unless it is older
    // than the list held or than the last download moved to the Trash.
    virtual void replaceDownloads(CollectedDownloads downloads) = 0;

    // A move of `count` items totalling `bytes` to the Trash; a count of 0 is ignored.
    virtual void recordTrash(const std::string& title, int64_t bytes, int64_t count) = 0;
    // A package tool's own cleanup of `count` caches; a count of 0 is ignored.
    virtual void recordToolCleanup(const std::string& title, int64_t count) = 0;
};
