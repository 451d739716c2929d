/*
 * Loads the archive into memory once, then handles changes as steps: open a step, edit the state
 * slice and, where archived fields changed, encode the whole archive for the write queue. A
 * download move leaves the main thread and comes back through the hop to `finishMove`, which drops
 * the entry and records the move as other tools do. Listing sequence numbers order downloads lists
 * against each other and against moves, so a late, stale list cannot undo newer state.
 */
#include "Tools/Activity/ActivityTrackerStore.h"
#include "ModelKit/BackgroundJob.h"

#include <QUuid>

#include <ctime>
#include <tuple>
#include <utility>

#include "Platform/Paths.h"
#include "Platform/Saturating.h"
#include "Tools/Activity/ActivityArchiveFile.h"

ActivityTrackerStore::ActivityTrackerStore(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    if (environment_.settings) state.dailyEnabled = environment_.settings->boolValue(kDailyEnabledKey);
    // A missing or rejected file leaves empty lists and zero totals, and the next saved change
    // replaces it. Lists are taken as read; the snapshot and history limits apply only at the next
    // insertion.
    if (std::optional<ActivityArchive> archive = ActivityArchiveFile::read(environment_.archivePath)) {
        state.snapshots = std::move(archive->snapshots);
        state.downloads = std::move(archive->downloads);
        state.activities = std::move(archive->activities);
        state.lastDailyCheckAt = archive->lastDailyCheckAt;
        state.totalMovedToTrashBytes = archive->totalMovedToTrashBytes;
        state.totalMovedToTrashItems = archive->totalMovedToTrashItems;
        state.totalToolCleanups = archive->totalToolCleanups;
    }
}

ActivityTrackerStore::~ActivityTrackerStore() {
    // A running move holds its own share of the hop and may outlive the store, so the hop must let
    // go of the store before the members are destroyed.
    hop_->detach();
}

void ActivityTrackerStore::setChecking(bool checking) {
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    state.isChecking = checking;
    if (checking) state.checkRefusal = std::nullopt;
}

void ActivityTrackerStore::refuseCheck(const std::string& sentence) {
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    state.isChecking = false;
    state.checkRefusal = sentence;
}

bool ActivityTrackerStore::isDailyCheckDue() const {
    const ActivityTrackerState& state = *state_;
    if (!state.dailyEnabled || state.isChecking) return false;
    if (!state.lastDailyCheckAt) return true;
    const Timestamp now = environment_.now();
    // A last check dated in the future was taken while the clock was set ahead; waiting for that
    // date would stop the daily check for as long as the clock was off.
    if (*state.lastDailyCheckAt > now) return true;
    // Counts elapsed seconds, not calendar days: after a check at 18:00, the next is due from
    // 18:00 the following day, not from midnight.
    return now - *state.lastDailyCheckAt >= kDailyInterval;
}

bool ActivityTrackerStore::isSameLocalDay(Timestamp a, Timestamp b) {
    ::tzset();
    // Year, month and day are compared together, so 23:59 and 00:01 are different days though two
    // minutes apart. Flooring keeps moments before 1970 in the right second, where truncation
    // would round them up.
    auto day = [](Timestamp moment) {
        const std::time_t seconds = static_cast<std::time_t>(
            std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count());
        std::tm local{};
        ::localtime_r(&seconds, &local);
        return std::tuple(local.tm_year, local.tm_mon, local.tm_mday);
    };
    return day(a) == day(b);
}

// Expects an open step. An equal sequence is accepted: with list 5 held and a move numbered 7,
// list 6 is refused and list 8 is taken.
bool ActivityTrackerStore::applyDownloads(CollectedDownloads downloads) {
    // A list begun before the one held, or before a download went to the Trash, may still name
    // the file just moved: it would bring it back.
    if (downloads.sequence < appliedListSequence_ || downloads.sequence < lastMoveSequence_) return false;
    appliedListSequence_ = downloads.sequence;
    state_.edit().downloads = std::move(downloads.downloads);
    return true;
}

void ActivityTrackerStore::recordScan(const ScanSnapshot& snapshot, CollectedDownloads downloads,
                                      Timestamp checkedAt) {
    const Step step = transaction_.open();
    // The result is ignored on purpose: a refused list does not stop the check time and the
    // snapshot from being kept.
    applyDownloads(std::move(downloads));
    ActivityTrackerState& state = state_.edit();
    state.lastDailyCheckAt = checkedAt;
    if (snapshot.root && snapshot.root->path == "/") {
        const ActivitySnapshot day{checkedAt, snapshot.volume.free, snapshot.root->bytes,
                                   snapshot.unreadableItems};
        std::vector<ActivitySnapshot>& snapshots = state.snapshots;
        for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
            // A second check on one day replaces the first. At most one entry is expected to
            // match, and the loop must stop here because erasing invalidates the iterator.
            if (isSameLocalDay(it->checkedAt, checkedAt)) {
                snapshots.erase(it);
                break;
            }
        }
        // The front counts as newest without comparing dates. With 60 days held, the insertion
        // makes 61 and the resize drops the last, oldest one.
        snapshots.insert(snapshots.begin(), day);
        if (snapshots.size() > kSnapshotLimit) snapshots.resize(kSnapshotLimit);
    }
    persist();
}

void ActivityTrackerStore::replaceDownloads(CollectedDownloads downloads) {
    const Step step = transaction_.open();
    if (applyDownloads(std::move(downloads))) persist();
}

// Neither opens a step nor saves; the caller does both.
void ActivityTrackerStore::insertActivity(CleanupActivity activity) {
    std::vector<CleanupActivity>& activities = state_.edit().activities;
    activities.insert(activities.begin(), std::move(activity));
    if (activities.size() > kActivityLimit) activities.resize(kActivityLimit);
}

void ActivityTrackerStore::recordTrash(const std::string& title, int64_t bytes, int64_t count) {
    if (count <= 0) return;
    const Step step = transaction_.open();
    // A negative size counts as 0 bytes, while the items are still counted and listed.
    const int64_t recorded = std::max<int64_t>(bytes, 0);
    ActivityTrackerState& state = state_.edit();
    // Every total saturates: an archive edited near the largest value never wraps to negative.
    state.totalMovedToTrashBytes = Saturating::add(state.totalMovedToTrashBytes, recorded);
    state.totalMovedToTrashItems = Saturating::add(state.totalMovedToTrashItems, count);
    // Receives the new running total, not the amount just added.
    if (environment_.updateMovedToTrashBytes) environment_.updateMovedToTrashBytes(state.totalMovedToTrashBytes);
    insertActivity({QUuid::createUuid(), environment_.now(), title, CleanupActivity::Kind::movedToTrash, recorded,
                    count});
    persist();
}

void ActivityTrackerStore::recordToolCleanup(const std::string& title, int64_t count) {
    if (count <= 0) return;
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    // Grows by the number of caches, not by one per run: a cleanup with `count` 3 adds 3 but makes
    // one history entry.
    state.totalToolCleanups = Saturating::add(state.totalToolCleanups, count);
    insertActivity({QUuid::createUuid(), environment_.now(), title, CleanupActivity::Kind::toolCleanup, 0, count});
    persist();
}

std::optional<int64_t> ActivityTrackerStore::latestChangeInFreeSpace() const {
    const std::vector<ActivitySnapshot>& snapshots = state_->snapshots;
    if (snapshots.size() < 2) return std::nullopt;
    // Positive when space was gained: 50 GB free now against 48 GB before gives 2 GB.
    return Saturating::subtract(snapshots[0].freeBytes, snapshots[1].freeBytes);
}

void ActivityTrackerStore::setDailyEnabled(bool enabled) {
    const Step step = transaction_.open();
    state_.edit().dailyEnabled = enabled;
    if (environment_.settings) environment_.settings->setValue(kDailyEnabledKey, enabled);
}

void ActivityTrackerStore::clearMoveError() {
    const Step step = transaction_.open();
    state_.edit().moveError = std::nullopt;
}

void ActivityTrackerStore::moveDownloadToTrash(const TrackedDownload& download) {
    if (state_->isMovingDownload) return;
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    // Set before the job starts, so a second request returns at the guard above until `finishMove`
    // or a failed start clears it.
    state.isMovingDownload = true;
    state.moveError = std::nullopt;

    DownloadInventory::MoveEnvironment move{environment_.homeDirectory, environment_.trash, environment_.pathsChanged};
    // The job captures copies and the hop, never `this`, since it runs off the main thread and the
    // store may be gone before it ends.
    const bool started = runIfThreadFree(environment_.runInBackground, [hop = hop_, move, download] {
        std::optional<DownloadInventory::MoveError> error = DownloadInventory::moveToTrash(download, move);
        // Taken once the file has left Downloads: any list begun before this may still name it.
        const uint64_t movedSequence = error ? 0 : DownloadInventory::takeListingSequence();
        hop->post([download, error = std::move(error), movedSequence](ActivityTrackerStore& store) {
            store.finishMove(download, error, movedSequence);
        });
    });
    // No job will reach `finishMove` in this case, so the flag is cleared here; otherwise every
    // later move would be ignored.
    if (!started) {
        state.isMovingDownload = false;
        state.moveError = kNoThreadRefusal;
    }
}

void ActivityTrackerStore::finishMove(const TrackedDownload& download,
                                      std::optional<DownloadInventory::MoveError> error, uint64_t movedSequence) {
    const Step step = transaction_.open();
    ActivityTrackerState& state = state_.edit();
    state.isMovingDownload = false;
    if (error) {
        state.moveError = error->message;
        return;
    }
    // Set before any later list is applied, so one begun before the move finished is refused.
    lastMoveSequence_ = std::max(lastMoveSequence_, movedSequence);
    // Filters the list held now, which may have been replaced while the move ran.
    std::erase_if(state.downloads, [&](const TrackedDownload& entry) { return entry.path == download.path; });
    // The removal is saved by the write this makes.
    recordTrash(Paths::lastComponent(download.path), download.bytes, 1);
}

void ActivityTrackerStore::persist() {
    if (environment_.archivePath.empty()) return;
    const ActivityTrackerState& state = *state_;
    ActivityArchive archive;
    archive.snapshots = state.snapshots;
    archive.downloads = state.downloads;
    archive.activities = state.activities;
    archive.lastDailyCheckAt = state.lastDailyCheckAt;
    archive.totalMovedToTrashBytes = state.totalMovedToTrashBytes;
    archive.totalMovedToTrashItems = state.totalMovedToTrashItems;
    archive.totalToolCleanups = state.totalToolCleanups;
    std::string data = ActivityArchiveFile::encode(archive);
    // Encoding failed or the result was too large: nothing is queued, and the file keeps its last
    // saved contents.
    if (data.empty()) return;
    ActivityArchiveFile::writeLater(environment_.archivePath, std::move(data));
}

// Needs no store, as queued writes carry their own path and data.
void ActivityTrackerStore::finishPendingWrites() {
    ActivityArchiveFile::finishPendingWrites();
}
