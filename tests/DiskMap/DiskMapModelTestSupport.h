#pragma once
// Shared fixture of the disk map model tests: every collaborator of the model recorded or
// placed in a temporary folder, background jobs on threads that the fixture joins before it
// ends, and a scan entry that runs the real scanner (with a scan session cache of the fixture's
// own) unless a test puts a stand-in in front of it. The startup disk is never walked: a scan of "/" without
// a stand-in fails the test.

#include <gtest/gtest.h>

#include "Support/RecordingActivityTracker.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DiskMap/DiskMapModel.h"
#include "Tools/ToolFileMoves.h"
#include "Persistence/ScanSessionCache.h"
#include "Persistence/WidgetDigestFile.h"
#include "Persistence/WidgetDigestFixtures.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/FileIdentity.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trash.h"
#include "Scanning/ScanSnapshotCoding.h"
#include "Support/RecordingClipboard.h"
#include "Support/ScriptedTrash.h"
#include "Support/TempDir.h"

namespace tavrik::test {

// Waits (running the event loop) until `condition` holds; false after ten seconds.
inline bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 10'000);
}

// Waits until the model has read the folder of the scan asked for last and taken the answer:
// the scan then runs, or was refused.
inline bool scanRequestSettled(const DiskMapModel& model) {
    return eventually([&] { return !model.isStartingScan(); });
}

// The model's 30-second freshness timer (a child object of the model).
inline QTimer* freshnessTimer(DiskMapModel& model) {
    return model.findChild<QTimer*>(QStringLiteral("freshnessTimer"));
}

// Fires the freshness timer now and runs the step it queues.
inline void fireFreshnessTimer(DiskMapModel& model) {
    QTimer* timer = freshnessTimer(model);
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
    QCoreApplication::processEvents();
}

// The values a part of the model's state took, one entry for each step that changed it, as read
// when `signal` (the signal of the slice it belongs to) announced the step.
template <typename Value>
class ChangeRecord {
public:
    template <typename Model, typename Signal>
    ChangeRecord(Model& model, Signal signal, std::function<Value()> read)
        : read_(std::move(read)), last_(read_()) {
        QObject::connect(&model, signal, &context_, [this] {
            Value now = read_();
            if (now == last_) return;
            values.push_back(now);
            last_ = std::move(now);
        });
    }
    int count() const { return static_cast<int>(values.size()); }

    std::vector<Value> values;

private:
    std::function<Value()> read_;
    Value last_;
    QObject context_;  // disconnects when the record goes
};

// A one-way barrier between a test and a background job.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // False when the gate stayed closed for ten seconds.
    bool wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        const bool opened = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
        --waiting_;
        return opened;
    }
    // Threads held at the gate now.
    int waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// Runs each job on a thread of its own and joins them all on request.
class BackgroundJobs {
public:
    ~BackgroundJobs() { joinAll(); }
    std::function<void(std::function<void()>)> runner() {
        return [this](std::function<void()> job) {
            std::lock_guard lock(mutex_);
            threads_.emplace_back([this, job = std::move(job)] {
                job();
                ++finished_;
            });
        };
    }
    // Jobs that have returned so far.
    int finished() const { return finished_.load(); }
    void joinAll() {
        for (;;) {
            std::vector<std::thread> threads;
            {
                std::lock_guard lock(mutex_);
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
    std::atomic<int> finished_{0};
};

// Records saves and stale marks; loads go to `load` (none without it), staleness to
// `needsRefresh` (false without it). Both run on background threads.
struct RecordingMapStores {
    std::vector<std::pair<std::string, std::string>> saves;  // folder, snapshot root path
    std::vector<std::string> staleMarks;
    std::function<std::optional<ScanSnapshot>(const std::string&)> load;
    std::function<bool(const ScanSnapshot&, const std::string&)> needsRefresh;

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

// Holds every move of `trash` at `gate` until it opens.
inline void holdAt(ScriptedTrash& trash, std::shared_ptr<Gate> gate) {
    trash.beforeMove = [gate = std::move(gate)](const std::string&) { gate->wait(); };
}

class RecordingFolderChooser final : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(const std::string& startDirectory,
                                            const QString& prompt) override {
        requests.emplace_back(startDirectory, prompt);
        messages.emplace_back();
        return answer;
    }
    std::optional<std::string> chooseFolderWithMessage(const std::string& startDirectory, const QString& prompt,
                                                       const QString& message) override {
        std::optional<std::string> chosen = chooseFolder(startDirectory, prompt);
        messages.back() = message;
        return chosen;
    }
    std::optional<std::string> answer;
    std::vector<std::pair<std::string, QString>> requests;
    // The message of each request; empty for a panel without one.
    std::vector<QString> messages;
};

class RecordingSavePanel final : public ReportSavePanel {
public:
    std::optional<std::string> chooseReportFile(const ReportSaveRequest& request) override {
        requests.push_back(request);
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

inline DiskNodePtr nodeAt(const std::string& path, int64_t bytes = 0, bool isDirectory = true) {
    DiskNode node;
    node.path = path;
    node.name = path;
    node.bytes = bytes;
    node.isDirectory = isDirectory;
    return makeNode(std::move(node));
}

// A file or a folder named after the last component of its path, as the scanner builds them.
inline DiskNodePtr fileNode(const std::string& path, int64_t bytes) {
    DiskNode node;
    node.path = path;
    node.name = Paths::lastComponent(path);
    node.bytes = bytes;
    return makeNode(std::move(node));
}
inline DiskNodePtr folderNode(const std::string& path, int64_t bytes, std::vector<DiskNodePtr> children = {}) {
    DiskNode node;
    node.path = path;
    node.name = Paths::lastComponent(path);
    node.bytes = bytes;
    node.isDirectory = true;
    node.children = std::move(children);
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

// What a stand-in scanner returns for `snapshot`, with the session's `generation`: as the real
// one does, the identity of the folder its root's path opens now.
inline DiskScanner::ScanOutcome scannedAs(ScanSnapshot snapshot, std::optional<uint64_t> generation) {
    std::optional<FileKey> walked;
    struct stat status {};
    if (snapshot.root && ::stat(snapshot.root->path.c_str(), &status) == 0) walked = FileKey::of(status);
    return DiskScanner::ScanOutcome{std::move(snapshot), generation, walked};
}

// The real scanner as the unprivileged user sees `folder` (in a child, which drops to that user
// when the tests run as root): the snapshot and the identity of the folder it walked, without a
// session; failed when the scan failed or the child gave no answer.
inline JobOutcome<DiskScanner::ScanOutcome> unprivilegedScan(const std::string& folder) {
    const std::optional<std::string> answer = tavrik::test::answerUnprivileged([&] {
        static const ScanCancellation never;
        DiskScanner::ScanServices services;
        services.fullDiskAccess = [] { return FullDiskAccessState::unavailable; };
        const JobOutcome<DiskScanner::ScanOutcome> outcome =
            DiskScanner::scan(folder, never, {}, {}, services);
        if (!outcome || !outcome->walkedRoot) return std::string();
        return std::to_string(outcome->walkedRoot->device) + " " +
               std::to_string(outcome->walkedRoot->inode) + "\n" +
               ScanSnapshotCoding::toBinary(outcome->snapshot);
    });
    const size_t end = answer ? answer->find('\n') : std::string::npos;
    if (end == std::string::npos) return JobOutcome<DiskScanner::ScanOutcome>::failed("no scan");
    FileKey walked;
    if (std::sscanf(answer->substr(0, end).c_str(), "%lu %lu", &walked.device, &walked.inode) != 2)
        return JobOutcome<DiskScanner::ScanOutcome>::failed("no identity");
    std::optional<ScanSnapshot> snapshot =
        ScanSnapshotCoding::fromBytes(std::string_view(*answer).substr(end + 1));
    if (!snapshot) return JobOutcome<DiskScanner::ScanOutcome>::failed("no snapshot");
    return DiskScanner::ScanOutcome{std::move(*snapshot), std::nullopt, walked};
}

class DiskMapModelTest : public ::testing::Test {
protected:
    DiskMapModelTest() {
        home = temp.mkdirs("home");
        center = std::make_shared<RecordingWidgetCenter>();
        digestStore = std::make_unique<WidgetDigestStore>(WidgetDigestStore::Environment{
            [this] { return digestLocations(); }, [this] { return fixedNow() + digestClockOffset.load(); },
            home, center});
        chooser = std::make_shared<RecordingFolderChooser>();
    }

    ~DiskMapModelTest() override {
        endJobs();
        digestStore->finishPendingWrites();
        EXPECT_EQ(mainThreadFlushes.load(), 0) << "the main thread waited for the session watcher's queue";
        EXPECT_EQ(mainThreadFolderReads.load(), 0) << "the main thread read the file system about a folder";
    }

    // Jobs still running finish against a model that is gone; stand-ins waiting on a gate are let
    // go first. A fixture whose stand-ins read its own members calls this as it ends.
    void endJobs() {
        model.reset();
        for (const auto& gate : gates)
            gate->open();
        jobs.joinAll();
    }

    // A gate that the fixture opens before it ends.
    std::shared_ptr<Gate> makeGate() {
        gates.push_back(std::make_shared<Gate>());
        return gates.back();
    }

    std::vector<std::string> digestLocations() const {
        return WidgetDigestFile::locations("", temp / "data");
    }
    std::optional<WidgetDigest> storedDigest() {
        digestStore->finishPendingWrites();
        return WidgetDigestFile::load(digestLocations());
    }

    DiskMapModelServices services() {
        DiskMapModelServices s;
        s.settings = &settings;
        s.widgetDigest = digestStore.get();
        s.mapStores = stores.hooks();
        s.activityTracker = &tracker;
        s.toolFileMoves = &toolMoves;
        s.folderChooser = chooser;
        s.reportSavePanel = savePanel;
        s.clipboard = clipboard;
        s.cleanup.home = home;
        s.cleanup.trash = trash;
        s.cleanup.pathsChanged = [this](const std::vector<std::string>& paths) {
            sessionCache.invalidateCurrent(paths);
            if (cleanupStep) cleanupStep(paths);
        };
        s.collectDownloads = [this](Timestamp) {
            ++downloadsCollected;
            return std::vector<TrackedDownload>{
                TrackedDownload{.path = home + "/Downloads/a.zip", .bytes = 10}};
        };
        s.now = [this] { return fixedNow() + clockOffset.load(); };
        s.fullDiskAccess = [this] { return fullDiskAccess(); };
        s.scan = [this](const std::string& folder, const ScanCancellation& cancellation,
                        const DiskScanner::ProgressCallback& progress,
                        const DiskScanner::PartialCallback& partial) {
            {
                std::lock_guard lock(scanMutex);
                scannedFolders.push_back(folder);
                lastScanProgress = progress;
                lastScanPartial = partial;
            }
            if (scanStandIn) return scanStandIn(folder, cancellation, progress, partial);
            if (folder == "/") {
                ADD_FAILURE() << "a test tried to walk the startup disk";
                return JobOutcome<DiskScanner::ScanOutcome>::failed("unreadable");
            }
            return realScan(folder, cancellation, progress, partial);
        };
        s.dailyScan = [this](const std::string& folder, const ScanCancellation& cancellation,
                             const DiskScanner::ProgressCallback& progress,
                             const DiskScanner::PartialCallback& partial) {
            ++dailyScans;
            if (dailyScanStandIn) return dailyScanStandIn(folder, cancellation, progress, partial);
            return JobOutcome(scannedAs(snapshotOf(folder), std::nullopt));
        };
        s.flushedGeneration = [this](const std::string& path) -> std::optional<uint64_t> {
            if (std::this_thread::get_id() == mainThread) ++mainThreadFlushes;
            return flushedGeneration ? flushedGeneration(path) : sessionCache.flushedGeneration(path);
        };
        // The stand-ins answer at once, so they serve both readings; the session cache reads on a
        // thread of its own.
        s.promptlyFlushedGeneration = [this](const std::string& path) -> std::optional<uint64_t> {
            return flushedGeneration ? flushedGeneration(path)
                                     : sessionCache.flushedGenerationWithin(path, ScanSessionCache::kPromptFlushLimit);
        };
        s.pathsChanged = [this](const std::vector<std::string>& paths) {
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
        s.findDuplicates = [this](const std::string& folder, const ScanCancellation& cancellation,
                                  const DuplicateScanProgress& progress) {
            {
                std::lock_guard lock(scanMutex);
                duplicateSearches.push_back(folder);
            }
            if (findDuplicatesStandIn) return findDuplicatesStandIn(folder, cancellation, progress);
            DuplicateScanServices searchServices;
            searchServices.home = home;
            searchServices.userTrash = temp / "data/Trash";
            return DuplicateScanner::scan(folder, cancellation, progress, searchServices);
        };
        s.moveDuplicatesToTrash = [this](const DuplicateScanResult& result, const std::set<std::string>& paths,
                                         const DuplicateTrashExecutor::Progress& progress) {
            if (moveDuplicatesStandIn) return moveDuplicatesStandIn(result, paths, progress);
            DuplicateTrashServices moveServices;
            moveServices.home = home;
            moveServices.userTrash = temp / "data/Trash";
            moveServices.trash = trash;
            moveServices.pathsChanged = [this](const std::vector<std::string>& affected) {
                sessionCache.invalidateCurrent(affected);
                if (duplicatesStep) duplicatesStep(affected);
            };
            return DuplicateTrashExecutor::run(result, paths, progress, moveServices);
        };
        s.runInBackground = [this, run = jobs.runner()](std::function<void()> job) {
            // As `std::thread` says that no thread can be had.
            if (refuseThread && refuseThread()) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            ++jobsStarted;
            run(std::move(job));
        };
        s.readScanFolder = [this](const std::string& folder) {
            readingFolder(folder);
            return ScanFolderFacts::read(folder);
        };
        // Each folder stands on a mount of its own, unless a test puts folders on one.
        s.mountPointOf = [this](const std::string& folder) { return mountPointOf ? mountPointOf(folder) : folder; };
        s.resolvingSymlinks = [this](const std::string& path) {
            readingFolder(path);
            return Paths::resolvingSymlinks(path);
        };
        s.commandLine = CommandLineFolder::asked(arguments, temp.path());
        s.homeDirectory = home;
        s.beginActivity = [this](const QString&) {
            ++activityBegins;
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

    // Asks `m` to scan `folder` and runs the event loop until the folder was read and the answer
    // taken: the scan runs, or was refused, once this returns.
    void requestScan(DiskMapModel& m, const std::string& folder,
                     std::optional<std::vector<Recommendation>> preserving = std::nullopt) {
        m.scan(folder, std::move(preserving));
        EXPECT_TRUE(scanRequestSettled(m)) << folder;
    }

    // Readings of `path` (a folder's facts, a path's links) off the main thread from now on wait
    // at the returned gate, as on a mount that does not answer.
    std::shared_ptr<Gate> holdReadsOf(const std::string& path) {
        std::shared_ptr<Gate> gate = makeGate();
        holdFolderReads([gate, path](const std::string& read) {
            if (read == path) gate->wait();
        });
        return gate;
    }

    // The event loop turns while a reading is held at `reading`: once one waits there, a timer
    // posted then fires while it still waits.
    bool loopTurnsWhileHeld(Gate& reading) {
        if (!eventually([&] { return reading.waiting() > 0; })) return false;
        QObject context;
        bool turned = false;
        QTimer::singleShot(0, &context, [&] { turned = true; });
        return eventually([&] { return turned; }) && reading.waiting() > 0;
    }

    // Scans from now on wait at the returned gate, then give a stand-in map of their folder.
    std::shared_ptr<Gate> holdScansAtGate() {
        std::shared_ptr<Gate> gate = makeGate();
        scanStandIn = [gate](const std::string& path, const ScanCancellation&,
                             const DiskScanner::ProgressCallback&, const DiskScanner::PartialCallback&) {
            gate->wait();
            return JobOutcome(scannedAs(snapshotOf(path), std::nullopt));
        };
        return gate;
    }

    // Reports progress and a partial tree through the callbacks of the last scan the model
    // started, as a late report of that run would, and runs what they queued. Whether the model
    // dropped them (the run is no longer the model's current scan).
    bool lateScanReportsAreDropped(DiskMapModel& m) {
        DiskScanner::ProgressCallback progress;
        DiskScanner::PartialCallback partial;
        {
            std::lock_guard lock(scanMutex);
            progress = lastScanProgress;
            partial = lastScanPartial;
        }
        if (!progress || !partial) return false;
        const DiskMapModel::ScanProgressState counts = m.scanActivity().scanProgress;
        const DiskMapModel::ScanPreviewState preview = m.scanActivity().scanPreview;
        progress("late", 999, 999);
        partial(nodeAt("late"), VolumeSpace{1, 2}, {});
        QCoreApplication::processEvents();
        return m.scanActivity().scanProgress == counts && m.scanActivity().scanPreview == preview;
    }

    // Maps `folder` (a project tree with one safe item) and starts the cleanup of its selection,
    // held at the Trash until the returned gate opens.
    std::shared_ptr<Gate> startHeldCleanup(DiskMapModel& m, const std::string& folder) {
        requestScan(m, folder);
        EXPECT_TRUE(eventually([&] { return !m.scanActivity().isScanning && m.map().snapshot; }));
        const std::shared_ptr<Gate> gate = makeGate();
        holdAt(*trash, gate);
        m.cleanSelectedSafeItems();
        EXPECT_TRUE(m.cleanup().isCleaning);
        return gate;
    }

    // Lets every background job finish, then runs what they queued.
    void settle() {
        jobs.joinAll();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TempDir temp;
    ScanSessionCache sessionCache;
    std::string home;
    MemorySettingsStore settings;
    std::shared_ptr<RecordingWidgetCenter> center;
    std::unique_ptr<WidgetDigestStore> digestStore;
    RecordingMapStores stores;
    RecordingActivityTracker tracker;
    ToolFileMoves toolMoves;
    std::shared_ptr<RecordingFolderChooser> chooser;
    std::shared_ptr<RecordingSavePanel> savePanel = std::make_shared<RecordingSavePanel>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    std::shared_ptr<ScriptedTrash> trash = std::make_shared<ScriptedTrash>(temp.mkdirs("bin"));
    std::vector<std::string> arguments{"Tavrik"};
    std::function<FullDiskAccessState()> fullDiskAccess = [] { return FullDiskAccessState::notVerified; };
    DiskMapModelServices::ScanEntry scanStandIn;
    // The daily check's scan: a stand-in map of its folder unless a test puts another in front.
    DiskMapModelServices::ScanEntry dailyScanStandIn;
    std::atomic<int> dailyScans{0};
    std::function<std::optional<uint64_t>(const std::string&)> flushedGeneration;
    // Asked before each background job is started, when set: true refuses it a thread.
    std::function<bool()> refuseThread;
    // The mount a folder stands on, when set (main thread).
    std::function<std::string(const std::string&)> mountPointOf;
    // The mount a folder leads to by `table` (links read from the disk), as the application finds
    // it in the system's table.
    static std::function<std::string(const std::string&)> placesBy(std::vector<MountTable::Mount> table) {
        return [table = std::move(table)](const std::string& folder) {
            return MountTable::destination(folder, table, &MountTable::linkAt).mountPoint;
        };
    }
    // Background jobs started (threads taken), refused ones not counted.
    std::atomic<int> jobsStarted{0};
    // Flushes of the watcher asked for on the main thread, which must never wait for one.
    std::atomic<int> mainThreadFlushes{0};
    // Readings of a folder's facts or of a path's links on the main thread, which must never
    // wait for a mount.
    std::atomic<int> mainThreadFolderReads{0};
    // Called with the path before each such reading, on the reading's thread (under the mutex
    // for setting it, not for the call).
    void holdFolderReads(std::function<void(const std::string&)> hold) {
        std::lock_guard lock(holdMutex);
        folderReadHold_ = std::move(hold);
    }
    std::function<void(const std::string&)> folderReadHold() {
        std::lock_guard lock(holdMutex);
        return folderReadHold_;
    }
    // Before each such reading: one on the main thread is counted and never held, so that a
    // model that reads there fails its test instead of hanging it.
    void readingFolder(const std::string& path) {
        if (std::this_thread::get_id() == mainThread) {
            ++mainThreadFolderReads;
        } else if (std::function<void(const std::string&)> hold = folderReadHold()) {
            hold(path);
        }
    }
    std::mutex holdMutex;
    std::function<void(const std::string&)> folderReadHold_;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::string> invalidated;  // by the model itself (main thread)
    // Told after the session cache what the cleanup and the real move of copies were asked to
    // move, when set (any thread).
    PathsChanged cleanupStep;
    PathsChanged duplicatesStep;
    std::function<void(const std::vector<std::string>&)> onInvalidate;
    // In front of both exploration measurements when set: the measured path, the token and the
    // progress operation.
    std::function<JobOutcome<DiskScanner::ExplorationResult>(const std::string&, const ScanCancellation&,
                                                             const DiskScanner::ProgressCallback&)>
        measureStandIn;
    // In front of the duplicate search and the move of copies when set; the real engines (with
    // the fixture's home, trash folder and Trash) otherwise.
    decltype(DiskMapModelServices::findDuplicates) findDuplicatesStandIn;
    decltype(DiskMapModelServices::moveDuplicatesToTrash) moveDuplicatesStandIn;
    std::vector<std::string> duplicateSearches;  // folders searched (guarded by scanMutex)
    std::atomic<int> downloadsCollected{0};
    std::atomic<std::chrono::microseconds> digestClockOffset{std::chrono::microseconds(0)};
    std::atomic<std::chrono::microseconds> clockOffset{std::chrono::microseconds(0)};  // the model's clock
    int activityBegins = 0;
    int activityEnds = 0;

    std::mutex scanMutex;
    std::vector<std::string> scannedFolders;
    std::vector<std::string> measuredPaths;          // by either exploration measurement
    DiskScanner::ProgressCallback lastScanProgress;  // of the last scan started
    DiskScanner::PartialCallback lastScanPartial;

    std::vector<std::shared_ptr<Gate>> gates;
    BackgroundJobs jobs;
    std::unique_ptr<DiskMapModel> model;
};

}  // namespace tavrik::test
