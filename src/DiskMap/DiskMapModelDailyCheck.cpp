// The daily check of the startup disk and the refresh of the recent downloads.
//
// The check runs as `dailyCheckJob_` under the rule of `DiskMapJobRules::Work::dailyCheck`; a
// scan, a cleanup or a move of copies that starts later stops it (`cancelDailyTracking`), and the
// job drops the result of a run that was stopped or superseded. It publishes nothing of the
// model's own: the map, the saved scans and the widget digest stay as they are, and its scan
// leaves the scan session watcher with the folder on screen.

#include "DiskMap/DiskMapModel.h"
#include "ModelKit/BackgroundJob.h"
#include "Tools/Activity/DownloadInventory.h"

void DiskMapModel::runDailyTrackingNow(bool force) {
    const Step step = transaction_.open();
    if (refuses(DiskMapJobRules::Work::dailyCheck)) return;
    ActivityTracker& tracker = *services_.activityTracker;
    if (!force && !tracker.isDailyCheckDue()) return;
    tracker.setChecking(true);

    const bool started = dailyCheckJob_.start(services_.runInBackground, [services = services_](const Job::Run& job) {
        JobOutcome<DiskScanner::ScanOutcome> outcome = services.dailyScan(
            kStartupDiskPath, job.cancellation(), [](const std::string&, int64_t, int64_t) {},
            [](const DiskNodePtr&, const VolumeSpace&, const std::vector<LargeFile>&) {});
        std::optional<ScanSnapshot> snapshot;
        if (outcome) snapshot = std::move(outcome->snapshot);
        // Whatever the scan gave, the downloads are listed afresh.
        CollectedDownloads downloads = collectRecentDownloads(services);
        job.post([snapshot = std::move(snapshot), downloads = std::move(downloads)](DiskMapModel& model) mutable {
            model.completeDailyCheck(std::move(snapshot), std::move(downloads));
        });
    });
    // No thread: the check stays due and the next timer tick tries again; one asked for by hand
    // says why it did not start.
    if (!started) {
        if (force) {
            tracker.refuseCheck(kNoThreadRefusal);
        } else {
            tracker.setChecking(false);
        }
    }
}

void DiskMapModel::completeDailyCheck(std::optional<ScanSnapshot> snapshot, CollectedDownloads downloads) {
    dailyCheckJob_.finish();
    ActivityTracker& tracker = *services_.activityTracker;
    tracker.setChecking(false);
    if (snapshot) {
        // The check time is the moment the result is applied, not when the scan began.
        tracker.recordScan(*snapshot, std::move(downloads), services_.now());
    } else {
        // No check time: the check stays due and the next timer tick tries again.
        tracker.replaceDownloads(std::move(downloads));
    }
}

CollectedDownloads DiskMapModel::collectRecentDownloads(const DiskMapModelServices& services) {
    // The sequence is taken before the listing begins: a list begun before a download left for
    // the Trash is then recognised as older than that move.
    CollectedDownloads downloads;
    downloads.sequence = DownloadInventory::takeListingSequence();
    downloads.downloads = services.collectDownloads(services.now());
    return downloads;
}

void DiskMapModel::refreshRecentDownloads() {
    runIfThreadFree(services_.runInBackground, [hop = hop_, services = services_] {
        CollectedDownloads downloads = collectRecentDownloads(services);
        hop->post([downloads = std::move(downloads)](DiskMapModel& model) mutable {
            model.services_.activityTracker->replaceDownloads(std::move(downloads));
        });
    });
}
