#include "DiskMap/DiskMapModel.h"

#include <QMetaObject>
#include <QVariant>

#include <utility>

#include "Tools/ToolFileMoves.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"

namespace {

BackgroundWorkActivity makeActivity(const DiskMapModelServices& services) {
    if (services.beginActivity && services.endActivity) {
        return BackgroundWorkActivity(services.beginActivity, services.endActivity);
    }
    return BackgroundWorkActivity();
}

}  // namespace

DiskMapModel::DiskMapModel(DiskMapModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), backgroundActivity_(makeActivity(services_)) {
    // The file system's own readings where the services bring none.
    if (!services_.readScanFolder) services_.readScanFolder = &ScanFolderFacts::read;
    if (!services_.mountPointOf)
        services_.mountPointOf = [](const std::string& folder) { return MountTable::destination(folder).mountPoint; };
    if (!services_.resolvingSymlinks)
        services_.resolvingSymlinks = [](const std::string& path) { return Paths::resolvingSymlinks(path); };
    // Whoever follows the model's steps follows the finder's too: what may start and what the
    // menus and panels offer depend on its search and its move.
    connect(&duplicates_, &DuplicatesModel::stateChanged, this, &DiskMapModel::stateChanged);
    startUp();
}

DiskMapModel::~DiskMapModel() {
    hop_->detach();
    if (freshnessTimer_) freshnessTimer_->stop();
    // The other jobs finish unseen: their results find no model.
    dailyCheckJob_.cancel();
}

void DiskMapModel::startUp() {
    const Step step = transaction_.open();
    services_.widgetDigest->markInterruptedScanStopped();

    freshnessTimer_ = new QTimer(this);
    freshnessTimer_->setObjectName(QStringLiteral("freshnessTimer"));
    freshnessTimer_->setInterval(kFreshnessIntervalMilliseconds);
    freshnessTimer_->setSingleShot(false);
    freshnessTimer_->setTimerType(Qt::PreciseTimer);
    // The body runs as a queued step of its own, never inside the timer's callback.
    connect(freshnessTimer_, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { timerFired(); }, Qt::QueuedConnection);
    });
    freshnessTimer_->start();
    freshnessDeadline_ = new QTimer(this);
    freshnessDeadline_->setObjectName(QStringLiteral("freshnessDeadline"));
    freshnessDeadline_->setInterval(kFreshnessDeadlineMilliseconds);
    freshnessDeadline_->setSingleShot(true);
    connect(freshnessDeadline_, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { freshnessCheckOverdue(); }, Qt::QueuedConnection);
    });

    refreshFullDiskAccess();

    environment_.edit().recentFolders =
        recentFoldersFromSettings(services_.settings->value(kRecentFoldersKey));

    commandLine_ = services_.commandLine;
    const CommandLineFolder& launch = commandLine_;
    if (launch.kind == CommandLineFolder::Kind::folder) {
        scanAskedFolder(launch.path, true);
    } else if (launch.kind == CommandLineFolder::Kind::refused) {
        // Nothing is mapped instead of what was asked; the notice says why.
        notices_.edit().scanError = launch.refusalText();
    } else if (services_.settings->boolValue(kDidCompleteOnboardingKey)) {
        const std::optional<std::string> stored =
            SettingsPath::path(services_.settings->value(kLastScanPathKey));
        const std::string path = stored && stored->starts_with('/') ? *stored : std::string(kStartupDiskPath);
        openSavedScan(Paths::standardized(path), false);
    }
}

void DiskMapModel::timerFired() {
    const Step step = transaction_.open();
    refreshMapFreshness();
    if (scanActivity_->isScanning) services_.widgetDigest->refreshActiveScanHeartbeat();
    runDailyTrackingNow(false);
}

bool DiskMapModel::startAtPlace(Job& job, PlaceRead kind, const std::string& folder,
                                std::function<void(const Job::Run&)> work) {
    const auto runner = [reads = &placeReads_, run = services_.runInBackground, place = services_.mountPointOf(folder),
                         kind](std::function<void()> read) { reads->run(run, place, std::move(read), static_cast<int>(kind)); };
    // A run still waiting for the place returns at once when its turn comes.
    job.cancel();
    return job.start(runner, [work = std::move(work)](const Job::Run& run) {
        if (run.isCancelled()) return;
        work(run);
    });
}

void DiskMapModel::refreshFullDiskAccess() {
    // Only the latest check is published: a new one supersedes the one under way, and waits for
    // it to return (the home folder may lie on a mount that does not answer, and every scan
    // request asks again).
    accessCheckJob_.cancel();
    const auto runner = [checks = &accessChecks_, run = services_.runInBackground](std::function<void()> check) {
        checks->run(run, "home", std::move(check));
    };
    accessCheckJob_.start(runner, [check = services_.fullDiskAccess](const Job::Run& job) {
        if (job.isCancelled()) return;
        const FullDiskAccessState state = check();
        job.post([state](DiskMapModel& model) {
            model.accessCheckJob_.finish();
            model.environment_.edit().fullDiskAccess = state;
        });
    });
}

void DiskMapModel::stopBackgroundWork() {
    const Step step = transaction_.open();
    for (DiskMapJobRules::Stop what : DiskMapJobRules::stopsAtQuit())
        stop(what);
}

void DiskMapModel::cancelDailyTracking() {
    dailyCheckJob_.cancel();
    services_.activityTracker->setChecking(false);
}

std::vector<std::string> DiskMapModel::recentFoldersFromSettings(const QVariant& stored) {
    const std::optional<std::vector<std::string>> entries = SettingsPath::list(stored);
    if (!entries) return {};
    std::vector<std::string> folders;
    for (const std::string& entry : *entries) {
        if (!entry.starts_with('/') || entry == kStartupDiskPath) continue;
        folders.push_back(entry);
        if (folders.size() == kRecentFolderLimit) break;
    }
    return folders;
}

std::vector<std::string> DiskMapModel::rememberingFolder(const std::vector<std::string>& recent,
                                                         const std::string& folder) {
    if (folder == kStartupDiskPath) return recent;
    std::vector<std::string> folders{folder};
    for (const std::string& entry : recent) {
        if (entry != folder) folders.push_back(entry);
    }
    if (folders.size() > kRecentFolderLimit) folders.resize(kRecentFolderLimit);
    return folders;
}

// --- Jobs

DiskMapJobRules::Busy DiskMapModel::busy() const {
    return DiskMapJobRules::Busy::of(*scanActivity_, *exploration_, *cleanup_,
                                     duplicates_.state().isFindingDuplicates, duplicates_.state().isMovingDuplicates,
                                     dailyCheckJob_.isRunning(),
                                     services_.toolFileMoves && services_.toolFileMoves->isAnyMoving());
}

bool DiskMapModel::refuses(DiskMapJobRules::Work work) {
    const std::optional<DiskMapJobRules::Refusal> refusal = DiskMapJobRules::refusal(work, busy());
    if (!refusal) return false;
    if (refusal->message) notices_.edit().scanError = refusal->message;
    return true;
}

void DiskMapModel::stopBefore(DiskMapJobRules::Work work) {
    for (DiskMapJobRules::Stop what : DiskMapJobRules::stopsBefore(work))
        stop(what);
}

void DiskMapModel::stop(DiskMapJobRules::Stop what) {
    using DiskMapJobRules::Stop;
    switch (what) {
        case Stop::restore:
            dropRestore();
            return;
        case Stop::dailyCheck:
            cancelDailyTracking();
            return;
        case Stop::scan:
            cancelScan();
            return;
        case Stop::exploration:
            cancelExploration();
            return;
        case Stop::explorations:
            clearExplorations();
            return;
        case Stop::duplicateSearch:
            duplicates_.cancelDuplicateScan();
            return;
        case Stop::duplicateResults:
            duplicates_.clearDuplicateSearch();
            return;
    }
}

bool DiskMapModel::isDoingBackgroundWork() const {
    return scanActivity_->isScanning || exploration_->exploringPath.has_value() || cleanup_->isCleaning ||
           duplicates_.isBusy();
}

void DiskMapModel::setScanning(bool value) {
    setBusyFlag(scanActivity_, &DiskMapState::ScanActivity::isScanning, value);
}
void DiskMapModel::setExploringPath(std::optional<std::string> path) {
    setBusyFlag(exploration_, &DiskMapState::Exploration::exploringPath, std::move(path));
}
void DiskMapModel::setCleaning(bool value) {
    setBusyFlag(cleanup_, &DiskMapState::Cleanup::isCleaning, value);
}

void DiskMapModel::updateBackgroundActivity() {
    backgroundActivity_.update(isDoingBackgroundWork());
}

DuplicatesModelServices DiskMapModel::duplicatesServices() {
    DuplicatesModelServices services;
    services.homeDirectory = services_.homeDirectory;
    services.activityTracker = services_.activityTracker;
    services.findDuplicates = services_.findDuplicates;
    services.moveDuplicatesToTrash = services_.moveDuplicatesToTrash;
    services.runInBackground = services_.runInBackground;
    services.map.folder = [this] { return map_->selectedURL; };
    services.map.refuses = [this](bool move) {
        using Work = DiskMapJobRules::Work;
        return DiskMapJobRules::refusal(move ? Work::duplicateMove : Work::duplicateSearch, busy()).has_value();
    };
    services.map.beforeMove = [this] {
        const Step step = transaction_.open();
        stopBefore(DiskMapJobRules::Work::duplicateMove);
    };
    services.map.busyChanged = [this] { updateBackgroundActivity(); };
    return services;
}

// --- Fields the main window writes

void DiskMapModel::setVolumeRefreshID(const QUuid& id) {
    const Step step = transaction_.open();
    environment_.edit().volumeRefreshID = id;
}

void DiskMapModel::setSelectedIDs(std::set<std::string> ids) {
    const Step step = transaction_.open();
    selection_.edit().selectedIDs = std::move(ids);
}

void DiskMapModel::setScanError(std::optional<QString> message) {
    const Step step = transaction_.open();
    notices_.edit().scanError = std::move(message);
}

void DiskMapModel::setLocationNotice(std::optional<QString> notice) {
    const Step step = transaction_.open();
    notices_.edit().locationNotice = std::move(notice);
}

void DiskMapModel::dismissCleanupReport() {
    const Step step = transaction_.open();
    cleanup_.edit().cleanupReport = std::nullopt;
}
