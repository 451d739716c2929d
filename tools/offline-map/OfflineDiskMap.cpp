/*
 * Builds a disk map model and its window state around services that answer from memory, so that a
 * tree handed in by the caller appears as a finished scan. show() puts the tree and its unreadable
 * count into two shared cells and asks the model to scan; the scan service set up in the
 * constructor reads those cells and wraps them in a snapshot. Background jobs run at once on the
 * calling thread unless the caller's adjustment replaces that service. The constructor makes the
 * model before the window state that refers to it, and the destructor takes them down in the
 * opposite order.
 */
#include "OfflineDiskMap.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QFile>

#include <algorithm>

#include "DiskMap/DiskMapModel.h"
#include "MainWindow/MainWindowState.h"
#include "Platform/FileIdentity.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/WidgetCenter.h"
#include "Tools/Activity/ActivityTracker.h"

namespace {

// Answers that no check is running or due and drops every record it is handed.
class QuietTracker final : public ActivityTracker {
public:
    bool isChecking() const override { return false; }
    void setChecking(bool) override {}
    void refuseCheck(const std::string&) override {}
    bool isDailyCheckDue() const override { return false; }
    int64_t totalMovedToTrashBytes() const override { return 0; }
    void recordScan(const ScanSnapshot&, CollectedDownloads, Timestamp) override {}
    void replaceDownloads(CollectedDownloads) override {}
    void recordTrash(const std::string&, int64_t, int64_t) override {}
    void recordToolCleanup(const std::string&, int64_t) override {}
};

class QuietWidgetCenter final : public WidgetCenter {
public:
    void reloadTimelines(std::string_view) override {}
};

}  // namespace

OfflineDiskMap::OfflineDiskMap(const std::function<void(DiskMapModelServices&)>& adjust) : tracker_(std::make_unique<QuietTracker>()) {
    // A folder of a fixed name inside the temporary one, so that a picture of the map reads the
    // same in every run.
    const QDir temporary(QDir(temporary_.path()).canonicalPath());
    // The folder has to be on disk before a scan, because the scan service takes its file key from
    // a stat of the path.
    temporary.mkdir(QStringLiteral("pat"));
    folder_ = QFile::encodeName(temporary.filePath(QStringLiteral("pat"))).toStdString();
    const std::string data = QDir(digestFolder_.path()).canonicalPath().toStdString();
    // The path function holds its own copy of data, since the local string ends with the
    // constructor and the store lives on.
    digest_ = std::make_unique<WidgetDigestStore>(WidgetDigestStore::Environment{
        [data] { return std::vector<std::string>{data + "/Gist.plist"}; }, nowTimestamp, folder_,
        std::make_shared<QuietWidgetCenter>()});

    DiskMapModelServices services;
    services.settings = &settings_;
    services.widgetDigest = digest_.get();
    services.mapStores.save = [](const ScanSnapshot&, const std::string&) {};
    services.mapStores.markStale = [](const std::string&) {};
    services.mapStores.load = [](const std::string&) { return std::optional<ScanSnapshot>(); };
    services.mapStores.needsRefresh = [](const ScanSnapshot&, const std::string&) { return false; };
    services.activityTracker = tracker_.get();
    services.collectDownloads = [](Timestamp) { return std::vector<TrackedDownload>(); };
    services.now = nowTimestamp;
    services.fullDiskAccess = [] { return FullDiskAccessState::verified; };
    // The lambda shares ownership of the two cells instead of capturing this, so each scan reads
    // whatever show() stored last.
    services.scan = [next = next_, unreadable = nextUnreadable_](
                        const std::string& path, const ScanCancellation&, const DiskScanner::ProgressCallback&,
                        const DiskScanner::PartialCallback&) {
        ScanSnapshot snapshot;
        snapshot.root = *next;
        snapshot.unreadableItems = *unreadable;
        // Names at most five paths while the count stays whole: 12 unreadable items give locked-0
        // to locked-4 and a count of 12, 3 items give three paths, 0 gives none.
        for (int64_t i = 0; i < std::min<int64_t>(*unreadable, 5); ++i)
            snapshot.unreadablePaths.push_back(snapshot.root->path + "/locked-" + std::to_string(i));
        // The volume and visit figures are fixed, not counted from the tree, so they are the same
        // for every tree shown.
        snapshot.volume = VolumeSpace{180'000'000'000, 500'000'000'000};
        snapshot.visitedFolderCount = 48'211;
        snapshot.visitedFileCount = 512'904;
        snapshot.finishedAt = nowTimestamp();
        // The folder it stands in for is the one at the path, as the scanner's own open says.
        std::optional<FileKey> walked;
        // If stat fails, walked stays empty and the scan still succeeds.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) walked = FileKey::of(status);
        return JobOutcome(DiskScanner::ScanOutcome{snapshot, std::nullopt, walked});
    };
    // A copy taken before adjust runs: replacing only services.scan there leaves the daily scan on
    // this one.
    services.dailyScan = services.scan;
    services.flushedGeneration = [](const std::string&) { return std::optional<uint64_t>(); };
    services.promptlyFlushedGeneration = services.flushedGeneration;
    services.pathsChanged = [](const std::vector<std::string>&) {};
    services.runInBackground = [](std::function<void()> job) { job(); };
    services.homeDirectory = folder_;
    services.beginActivity = [](const QString&) { return std::make_shared<int>(0); };
    services.endActivity = [](const BackgroundWorkActivity::ActivityToken&) {};
    // Runs after all the defaults are set, so it can replace or wrap any of them, and before the
    // services are moved into the model.
    if (adjust) adjust(services);
    model_ = std::make_unique<DiskMapModel>(std::move(services));

    MainWindowState::Services window;
    window.settings = &settings_;
    window.homeDirectory = folder_;
    window.readVolume = [](const std::string&) { return std::optional<VolumeSpace>(); };
    window.runInBackground = [](std::function<void()> job) { job(); };
    // The timer is tied to context: Qt drops the call if that object is destroyed first.
    window.after = [](int milliseconds, QObject* context, std::function<void()> work) {
        QTimer::singleShot(milliseconds, context, std::move(work));
    };
    state_ = std::make_unique<MainWindowState>(*model_, navigation_, std::move(window));
    state_->appear();
}

// The window state refers to the model and the model borrows the digest store, hence this order.
// Pending digest writes are finished last, while the temporary folder still exists; the members
// that own the folders go only after this body.
OfflineDiskMap::~OfflineDiskMap() {
    state_.reset();
    model_.reset();
    digest_->finishPendingWrites();
}

// The cells are filled before the scan is requested, because the job may run inside that very
// call.
void OfflineDiskMap::show(const DiskNodePtr& root, int64_t unreadableItems) {
    *next_ = root;
    *nextUnreadable_ = unreadableItems;
    model_->scan(folder_);
    // Both conditions count: on a second show() the earlier snapshot is still there, so only
    // isScanning tells that the new one is pending. The limit is 200 turns of the event loop, not
    // a time, and keeps a scan that never ends from hanging the caller.
    for (int turn = 0; turn < 200 && (model_->scanActivity().isScanning || !model_->map().snapshot); ++turn)
        QCoreApplication::processEvents();
}
