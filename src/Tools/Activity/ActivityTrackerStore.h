#pragma once
// The activity tracker of the application: daily snapshots of the startup disk, the recent
// downloads, the cleanup history and the running totals, kept in memory on the main thread,
// saved whole to the activity archive after every change, and observed by the space tracker
// window and the menu-bar panel.
//
// State is one slice (ActivityTrackerState), replaced through steps of the store's transaction
// and announced once per step by `stateChanged()`. The archive is read once, when the store is
// made; every change encodes the archive on the calling thread and hands the bytes to the
// tracker's serial write queue ("com.tavrik.activity-tracker"), drained at quit by
// `finishPendingWrites()`. A download move checks and moves the file on a detached job and
// applies its result on the main thread, as a step.
//
// Everything outside (the clock, the user defaults, the Trash, the home folder, the archive
// location, the widget digest's total and the step after a move) comes in
// through Environment: the application's services make the one store of the process
// (AppServices::activity), and tests run against temporary folders and a fixed clock.
// Main thread only, apart from `finishPendingWrites()`.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelKit/MainThreadHop.h"
#include "ModelKit/ModelTransaction.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/Timestamp.h"
#include "Tools/Activity/ActivityRecords.h"
#include "Tools/Activity/ActivityTracker.h"
#include "Tools/Activity/DownloadInventory.h"
#include "Platform/PathsChanged.h"

class Trash;

struct ActivityTrackerState {
    // Saved in the archive.
    std::vector<ActivitySnapshot> snapshots;  // newest first, at most 60, one per local day
    std::vector<TrackedDownload> downloads;   // the inventory's order, at most 80
    std::vector<CleanupActivity> activities;  // newest first, at most 100
    std::optional<Timestamp> lastDailyCheckAt;
    // Each saturates at the largest signed 64-bit value.
    int64_t totalMovedToTrashBytes = 0;
    int64_t totalMovedToTrashItems = 0;
    int64_t totalToolCleanups = 0;
    // In memory only.
    bool isChecking = false;        // the disk map model runs a daily check
    std::optional<std::string> checkRefusal;  // why the check asked for last could not start
    bool isMovingDownload = false;  // a download move is under way
    std::optional<std::string> moveError;  // the message of the last failed move, until cleared
    // In the user defaults.
    bool dailyEnabled = false;

    bool operator==(const ActivityTrackerState&) const = default;
};

class ActivityTrackerStore final : public QObject, public ActivityTracker {
    Q_OBJECT
public:
    static constexpr const char* kDailyEnabledKey = SettingsKeys::kDailyTrackingEnabled;
    static constexpr size_t kSnapshotLimit = 60;
    static constexpr size_t kActivityLimit = 100;
    static constexpr std::chrono::seconds kDailyInterval{86'400};

    struct Environment {
        std::string archivePath;  // empty: nothing is read or written
        SettingsStore* settings = nullptr;
        std::function<Timestamp()> now;
        std::string homeDirectory;  // standardized; its "Downloads" folder is the one moved from
        std::shared_ptr<Trash> trash;
        // Runs a job off the main thread and returns at once.
        std::function<void(std::function<void()>)> runInBackground;
        // The widget digest's new moved-to-Trash total.
        std::function<void(int64_t bytes)> updateMovedToTrashBytes;
        // What follows a move (AfterMove's step of the downloads, which also flags the widget's
        // map): told the path of every download it was asked to move, moved or not; any thread.
        PathsChanged pathsChanged;
    };


    explicit ActivityTrackerStore(Environment environment, QObject* parent = nullptr);
    ~ActivityTrackerStore() override;

    const ActivityTrackerState& state() const { return *state_; }

    // --- ActivityTracker
    bool isChecking() const override { return state_->isChecking; }
    void setChecking(bool checking) override;
    void refuseCheck(const std::string& sentence) override;
    bool isDailyCheckDue() const override;
    int64_t totalMovedToTrashBytes() const override { return state_->totalMovedToTrashBytes; }
    void recordScan(const ScanSnapshot& snapshot, CollectedDownloads downloads, Timestamp checkedAt) override;
    void replaceDownloads(CollectedDownloads downloads) override;
    void recordTrash(const std::string& title, int64_t bytes, int64_t count) override;
    void recordToolCleanup(const std::string& title, int64_t count) override;

    // The newest snapshot's free bytes minus the second newest's; none with fewer than two.
    std::optional<int64_t> latestChangeInFreeSpace() const;
    // Stores the switch in the user defaults, also when unchanged; starts nothing.
    void setDailyEnabled(bool enabled);
    // Moves `download` to the Trash in the background and records it; ignored while a move runs.
    // Without a thread to move on, nothing moves and the move error says so.
    void moveDownloadToTrash(const TrackedDownload& download);
    // The window has shown the message.
    void clearMoveError();
    // Queues a write of the whole archive; nothing without a location or when it is too large.
    void persist();
    // Blocks until every queued archive write has finished (at quit, after the saved-scan and
    // widget digest queues).
    static void finishPendingWrites();

    // Whether two moments fall on the same day of the user's calendar in the current time zone.
    static bool isSameLocalDay(Timestamp a, Timestamp b);

signals:
    void stateChanged();

private:
    using Hop = MainThreadHop<ActivityTrackerStore>;
    using Step = ModelTransaction::Scope;

    // Takes `downloads` unless it began before the list held or before the last move; whether
    // it was taken.
    bool applyDownloads(CollectedDownloads downloads);
    void finishMove(const TrackedDownload& download, std::optional<DownloadInventory::MoveError> error,
                    uint64_t movedSequence);
    void insertActivity(CleanupActivity activity);

    Environment environment_;
    ModelTransaction transaction_{[this] { emit stateChanged(); }};
    StateSlice<ActivityTrackerState> state_{transaction_, [] {}};
    std::shared_ptr<Hop> hop_ = std::make_shared<Hop>(this, &transaction_);
    // Listing sequences (DownloadInventory::takeListingSequence) of the list held and of the
    // last download moved to the Trash.
    uint64_t appliedListSequence_ = 0;
    uint64_t lastMoveSequence_ = 0;
};
