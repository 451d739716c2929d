#pragma once
// Shared fixture of the disk map model tests: every collaborator of the model recorded or
// placed in a temporary folder, background jobs on threads that the fixture joins before it
// ends, and a scan entry that runs the real scanner (with a scan session cache of the fixture's
// own) unless a test puts a stand-in in front of it. The startup disk is never walked: a scan of "/" without
// a stand-in fails the test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/DiskMapModel.h"
#include "Persistence/ScanSessionCache.h"
#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestFixtures.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/Settings.h"
#include "Support/RecordingClipboard.h"
#include "Support/TempDir.h"

// Reaches the model's private state for the cases that need it.
class DiskMapModelTestAccess {
public:
    // These go through the model's own setters and not straight to the fields, so whatever hangs
    // on a change, such as beginning or ending the background activity, happens as in normal use.
    static void setCleaning(DiskMapModel& model, bool value) { model.setIsCleaning(value); }
    static void setMovingDuplicates(DiskMapModel& model, bool value) { model.setIsMovingDuplicates(value); }
    static void setScanning(DiskMapModel& model, bool value) { model.setIsScanning(value); }
    static void setShowingCachedScan(DiskMapModel& model, bool value) { model.setIsShowingCachedScan(value); }
    static DiskMapModel::Token cancellation(const DiskMapModel& model) { return model.cancellation_; }
    static DiskMapModel::Token dailyCancellation(const DiskMapModel& model) {
        return model.dailyCancellation_;
    }
    static void setDailyCancellation(DiskMapModel& model, DiskMapModel::Token token) {
        // Tokens and the session generation are written directly into the field, without a signal
        // or any other effect.
        model.dailyCancellation_ = std::move(token);
    }
    static std::optional<uint64_t> mappedSessionGeneration(const DiskMapModel& model) {
        return model.mappedSessionGeneration_;
    }
    static void checkMapFreshnessBeforeExport(DiskMapModel& model) { model.checkMapFreshnessBeforeExport(); }
    static const QTimer* freshnessTimer(const DiskMapModel& model) { return model.freshnessTimer_; }
    // Runs what the timer would run, so a test need not wait for an interval to pass.
    static void runTimerBody(DiskMapModel& model) { model.timerFired(); }
    // Exploration
    static std::vector<DiskMapModel::ExplorationKey> explorationCacheOrder(const DiskMapModel& model) {
        return model.explorationCacheOrder_;
    }
    static size_t explorationCacheSize(const DiskMapModel& model) { return model.explorationCache_.size(); }
    static DiskMapModel::Token explorationCancellation(const DiskMapModel& model) {
        return model.explorationCancellation_;
    }
    static void setMapNeedsRefresh(DiskMapModel& model, bool value) { model.setMapNeedsRefresh(value); }
    static void setMappedSessionGeneration(DiskMapModel& model, std::optional<uint64_t> generation) {
        model.mappedSessionGeneration_ = generation;
    }
};

namespace tavrik::test {

// Waits (running the event loop) until `condition` holds; false after ten seconds.
inline bool eventually(const std::function<bool()>& condition) {
    // Events have to run while waiting because results of background jobs are delivered through
    // the event loop; a plain sleep on the main thread would hold back the very change being
    // waited for.
    return QTest::qWaitFor(condition, 10'000);
}

// A one-way barrier between a test and a background job.
class Gate {
public:
    // There is no way to close it again, so everyone waiting is released and later calls of wait()
    // return at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // False when the gate stayed closed for ten seconds.
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers a gate opened before the wait began, when no notification would
        // come any more, as well as spurious wake-ups.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Runs each job on a thread of its own and joins them all on request.
class BackgroundJobs {
public:
    ~BackgroundJobs() { joinAll(); }
    std::function<void(std::function<void()>)> runner() {
        // The function refers to this object, so the object has to outlive whatever keeps the
        // runner. The fixture sees to that by destroying the model before its jobs.
        return [this](std::function<void()> job) {
            // Locked because a job may itself start another one from its own thread.
            std::lock_guard lock(mutex_);
            threads_.emplace_back(std::move(job));
        };
    }
    // Must not be called from within a job, which would then try to join itself.
    void joinAll() {
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(mutex_);
                // The list is taken out under the lock and joined without it, so a running job can
                // still add another. If job A starts job B while A is being joined, the first
                // round joins A, the second joins B, and the third finds nothing and returns.
                // Joining under the lock would deadlock in that case.
                threads.swap(threads_);
            }
            if (threads.empty()) return;
            for (std::thread& thread : threads)
                thread.join();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

// Keeps what it is given in public fields, which tests also set beforehand, for instance to
// pretend that a check is under way.
class RecordingActivityTracker final : public ActivityTracker {
public:
    struct Record {
        std::string rootPath;
        std::vector<TrackedDownload> downloads;
        Timestamp checkedAt;
    };
    bool isChecking() const override { return checking; }
    void setChecking(bool value) override { checking = value; }
    int64_t totalMovedToTrashBytes() const override { return movedBytes; }
    void recordScan(const ScanSnapshot& snapshot, std::vector<TrackedDownload> downloads,
                    Timestamp checkedAt) override {
        // Only the root's path is kept from the snapshot; a snapshot without a root is recorded
        // with an empty path.
        records.push_back({snapshot.root ? snapshot.root->path : "", std::move(downloads), checkedAt});
    }
    void recordTrash(const std::string& title, int64_t bytes, int64_t count) override {
        // A count of zero or less leaves no record, so an empty list in a test can mean either
        // that no call came or that nothing was moved.
        if (count > 0) trashRecords.push_back({title, bytes, count});
    }
    void recordToolCleanup(const std::string& title, int64_t count) override {
        if (count > 0) toolCleanups.emplace_back(title, count);
    }

    struct TrashRecord {
        std::string title;
        int64_t bytes = 0;
        int64_t count = 0;
    };
    std::vector<TrashRecord> trashRecords;
    std::vector<std::pair<std::string, int64_t>> toolCleanups;

    bool checking = false;
    int64_t movedBytes = 0;
    std::vector<Record> records;
};

// Records saves and stale marks; loads go to `load` (none without it), staleness to
// `needsRefresh` (false without it). Both run on background threads.
struct RecordingMapStores {
    std::vector<std::pair<std::string, std::string>> saves;  // folder, snapshot root path
    std::vector<std::string> staleMarks;
    std::function<std::optional<ScanSnapshot>(const std::string&)> load;
    std::function<bool(const ScanSnapshot&, const std::string&)> needsRefresh;

    // The hooks refer to this object and must not outlive it. Assigning a fresh value to the
    // object in place, as tests do between passes, empties the records while hooks already given
    // to a model go on working. The two optional functions are looked up at each call and can be
    // set after the model is made.
    MapStores hooks() {
        return MapStores{
            [this](const ScanSnapshot& snapshot, const std::string& folder) {
                saves.emplace_back(folder, snapshot.root ? snapshot.root->path : "");
            },
            [this](const std::string& folder) { staleMarks.push_back(folder); },
            [this](const std::string& folder) { return load ? load(folder) : std::nullopt; },
            [this](const ScanSnapshot& snapshot, const std::string& folder) {
                return needsRefresh && needsRefresh(snapshot, folder);
            },
        };
    }
};

class RecordingFolderChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string& startDirectory,
                                            const QString& prompt) override {
        // The request is recorded whatever the answer is, so a test can count how often the panel
        // was opened. An unset answer acts as a cancelled panel.
        requests.emplace_back(startDirectory, prompt);
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, QString>> requests;
};

class RecordingSavePanel final : public ReportSavePanel {
public:
    std::optional<std::string> chooseReportFile(const ReportSaveRequest& request) override {
        requests.push_back(request);
        // Runs between the request and the answer, as if something happened while the panel was on
        // screen. The answer is read afterwards, so this function may still change it.
        if (whileOpen) whileOpen();
        return answer;
    }
    std::optional<std::string> answer;
    std::vector<ReportSaveRequest> requests;
    std::function<void()> whileOpen;
};

inline QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// 2024-03-05 14:07:00 UTC.
inline Timestamp fixedNow() {
    return referenceTime();
}

// The name is the full path, not its last part, and the node has no children. Every call makes a
// new node, so tests can tell nodes apart by pointer.
inline DiskNodePtr nodeAt(const std::string& path, int64_t bytes = 0, bool isDirectory = true) {
    DiskNode node;
    node.path = path;
    node.name = path;
    node.bytes = bytes;
    node.isDirectory = isDirectory;
    return makeNode(std::move(node));
}

// A finished snapshot of `path` as a stand-in scanner returns it.
inline ScanSnapshot snapshotOf(const std::string& path, int64_t bytes = 8192) {
    ScanSnapshot snapshot;
    snapshot.root = nodeAt(path, bytes);
    snapshot.volume = VolumeSpace{1'000'000, 9'000'000};
    snapshot.visitedFolderCount = 3;
    snapshot.visitedFileCount = 4;
    snapshot.finishedAt = fixedNow();
    return snapshot;
}

class DiskMapModelTest : public ::testing::Test {
protected:
    DiskMapModelTest() {
        home = temp.mkdirs("home");
        center = std::make_shared<RecordingWidgetCenter>();
        // The locations and the clock are passed as functions and evaluated when the store needs
        // them, so a test can shift the clock later through digestClockOffset. The home folder is
        // handed over at this point and must therefore exist already.
        digestStore = std::make_unique<WidgetDigestStore>(WidgetDigestStore::Environment{
            [this] { return digestLocations(); }, [this] { return fixedNow() + digestClockOffset.load(); },
            home, center});
        chooser = std::make_shared<RecordingFolderChooser>();
    }

    ~DiskMapModelTest() override {
        // Jobs still running finish against a model that is gone; stand-ins waiting on a
        // gate are let go first.
        model.reset();
        // Without this, the join below would wait until each held job ran into the ten-second
        // limit of its gate.
        for (const auto& gate : gates)
            gate->open();
        // Hooks running on these threads write into the fixture's members, so the threads have to
        // end before any member is destroyed.
        jobs.joinAll();
        digestStore->finishPendingWrites();
    }

    // A gate that the fixture opens before it ends.
    std::shared_ptr<Gate> makeGate() {
        // The fixture keeps its own reference, so the gate is still opened at the end if a failed
        // assertion made the test return early.
        gates.push_back(std::make_shared<Gate>());
        return gates.back();
    }

    std::vector<std::string> digestLocations() const {
        return WidgetDigestFile::locations("", temp / "data");
    }
    std::optional<WidgetDigest> storedDigest() {
        // The store writes with a delay, so pending writes are flushed before the file is read. An
        // empty result means that no digest could be loaded.
        digestStore->finishPendingWrites();
        return WidgetDigestFile::load(digestLocations());
    }

    DiskMapModelServices services() {
        DiskMapModelServices s;
        s.settings = &settings;
        s.widgetDigest = digestStore.get();
        s.mapStores = stores.hooks();
        s.activityTracker = &tracker;
        s.folderChooser = chooser;
        s.reportSavePanel = savePanel;
        s.clipboard = clipboard;
        s.collectDownloads = [this](Timestamp) {
            ++downloadsCollected;
            return std::vector<TrackedDownload>{
                TrackedDownload{.path = home + "/Downloads/a.zip", .bytes = 10}};
        };
        s.now = [] { return fixedNow(); };
        s.fullDiskAccess = [this] { return fullDiskAccess(); };
        s.scan = [this](const std::string& folder, const ScanCancellation& cancellation,
                        const DiskScanner::ProgressCallback& progress,
                        const DiskScanner::PartialCallback& partial) {
            {
                // The scan runs on a job's thread, so the list is guarded. The lock ends before
                // the scan starts; otherwise a scan held at a gate would block scanned() and any
                // second scan.
                std::lock_guard lock(scanMutex);
                scannedFolders.push_back(folder);
            }
            if (scanStandIn) return scanStandIn(folder, cancellation, progress, partial);
            if (folder == "/") {
                // Recording a failure does not end the job, so an outcome is still returned and
                // the model can finish its run.
                ADD_FAILURE() << "a test tried to walk the startup disk";
                return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
            }
            return realScan(folder, cancellation, progress, partial);
        };
        s.flushedGeneration = [this](const std::string& path) -> std::optional<uint64_t> {
            // A test's own answer replaces the session cache completely; without one, the model is
            // compared with the same cache that realScan() uses.
            return flushedGeneration ? flushedGeneration(path) : sessionCache.flushedGeneration(path);
        };
        s.invalidateSession = [this](const std::vector<std::string>& paths) {
            // Noted before onInvalidate runs, so that function already finds the paths in the
            // list.
            invalidated.insert(invalidated.end(), paths.begin(), paths.end());
            if (onInvalidate) onInvalidate(paths);
        };
        s.measureSubtree = [this](const std::string& folder, const std::string& scanRoot,
                                  const ScanCancellation& cancellation,
                                  const DiskScanner::ProgressCallback& progress) {
            {
                std::lock_guard lock(scanMutex);
                measuredPaths.push_back(folder);
            }
            if (measureStandIn) return measureStandIn(folder, cancellation, progress);
            return DiskScanner::scanSubtree(folder, scanRoot, cancellation, progress);
        };
        s.measureRemainder = [this](const DiskNode& summary, const std::string& scanRoot,
                                    const ScanCancellation& cancellation,
                                    const DiskScanner::ProgressCallback& progress) {
            {
                std::lock_guard lock(scanMutex);
                measuredPaths.push_back(summary.path);
            }
            if (measureStandIn) return measureStandIn(summary.path, cancellation, progress);
            return DiskScanner::scanRemainder(summary, scanRoot, cancellation, progress);
        };
        s.runInBackground = jobs.runner();
        s.arguments = arguments;
        s.workingDirectory = temp.path();
        s.homeDirectory = home;
        s.beginActivity = [this](const QString&) {
            ++activityBegins;
            // The token carries no information; it is merely a non-null object for the model to
            // hold until the activity ends.
            return std::make_shared<int>(0);
        };
        s.endActivity = [this](const BackgroundWorkActivity::ActivityToken&) { ++activityEnds; };
        return s;
    }

    // The real scanner with the fixture's own session cache.
    JobOutcome<DiskScanner::ScanOutcome> realScan(const std::string& folder,
                                                  const ScanCancellation& cancellation,
                                                  const DiskScanner::ProgressCallback& progress,
                                                  const DiskScanner::PartialCallback& partial) {
        DiskScanner::ScanServices scanServices;
        // Scans share one cache across models within a test, so a later scan can find the session
        // that an earlier one prepared.
        scanServices.session = &sessionCache;
        return DiskScanner::scan(folder, cancellation, progress, partial, scanServices);
    }

    // A folder with one safe recommendation (a Next.js build folder beside its package.json).
    std::string makeProjectTree(const std::string& name = "Projects") {
        const std::string root = temp.mkdirs(name);
        temp.writeFile(name + "/app/package.json", "{}");
        temp.writeFile(name + "/app/.next/build.bin", 20'000);
        temp.writeFile(name + "/docs/readme.txt", 5'000);
        return root;
    }

    // The new model is built before the old one is destroyed. References from an earlier call are
    // invalid after the next call or after model.reset().
    DiskMapModel& makeModel() {
        model = std::make_unique<DiskMapModel>(services());
        return *model;
    }

    std::vector<std::string> measured() {
        std::lock_guard lock(scanMutex);
        return measuredPaths;
    }

    std::vector<std::string> scanned() {
        std::lock_guard lock(scanMutex);
        return scannedFolders;
    }

    // Lets every background job finish, then runs what they queued.
    void settle() {
        jobs.joinAll();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Declared first and therefore destroyed last, after everything that may still use files
    // inside it.
    TempDir temp;
    ScanSessionCache sessionCache;
    std::string home;
    MemorySettingsStore settings;
    std::shared_ptr<RecordingWidgetCenter> center;
    std::unique_ptr<WidgetDigestStore> digestStore;
    RecordingMapStores stores;
    RecordingActivityTracker tracker;
    std::shared_ptr<RecordingFolderChooser> chooser;
    std::shared_ptr<RecordingSavePanel> savePanel = std::make_shared<RecordingSavePanel>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::vector<std::string> arguments{"Tavrik"};
    std::function<FullDiskAccessState()> fullDiskAccess = [] { return FullDiskAccessState::notVerified; };
    // Asked first for every scan, including that of "/". It is called on a job's thread, so it
    // should be changed only while no scan is running.
    DiskMapModelServices::ScanEntry scanStandIn;
    std::function<std::optional<uint64_t>(const std::string&)> flushedGeneration;
    std::vector<std::string> invalidated;  // by the model itself (main thread)
    std::function<void(const std::vector<std::string>&)> onInvalidate;
    // In front of both exploration measurements when set: the measured path, the token and the
    // progress operation.
    std::function<JobOutcome<DiskScanner::ExplorationResult>(const std::string&, const ScanCancellation&,
                                                             const DiskScanner::ProgressCallback&)>
        measureStandIn;
    // Atomic because the hook that raises it may run on a job's thread while the test reads it.
    std::atomic<int> downloadsCollected{0};
    std::atomic<std::chrono::microseconds> digestClockOffset{std::chrono::microseconds(0)};
    int activityBegins = 0;
    int activityEnds = 0;

    std::mutex scanMutex;
    std::vector<std::string> scannedFolders;
    std::vector<std::string> measuredPaths;  // by either exploration measurement

    std::vector<std::shared_ptr<Gate>> gates;
    // Declared before the model, so even plain member destruction would remove the model first and
    // then join the threads.
    BackgroundJobs jobs;
    std::unique_ptr<DiskMapModel> model;
};

}  // namespace tavrik::test
