/*
 * Holds the state of the disk map that views watch, and starts the work that fills it.
 * Construction runs `startUp`, which starts the periodic timer, checks disk access and then picks
 * the folder to show. Slow work runs through `services_.runInBackground` and comes back through
 * `hop_`, whose posted functions receive the model. Each setter goes through `replace`, so signals
 * are sent only when a value really changes. Five of the setters also bring the background
 * activity up to date.
 */
#include "App/DiskMapModel.h"

#include <sys/stat.h>

#include <QMetaObject>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <utility>

#include "App/CommandLineScanPath.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/Paths.h"

namespace {

// Two missing volumes are equal, and a missing one differs from a present one. Otherwise only the
// free and total figures decide.
bool sameVolume(const std::optional<VolumeSpace>& a, const std::optional<VolumeSpace>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->free == b->free && a->total == b->total);
}

// The form of std::equal that takes both ends also compares lengths, so a list that merely begins
// like the other is different. The same files in another order count as a change too.
bool sameFiles(const std::vector<LargeFile>& a, const std::vector<LargeFile>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const LargeFile& x, const LargeFile& y) {
        return x.path == y.path && x.bytes == y.bytes;
    });
}

// Comparing in step works because std::map iterates in key order: equal maps meet the same paths
// at the same positions.
bool sameIdentities(const std::map<std::string, ScanFolderIdentity>& a,
                    const std::map<std::string, ScanFolderIdentity>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.sameAs(y.second);
    });
}

// The fallback for types with a usable ==. The plain overloads below win over this template for
// their exact types. Keep new overloads above `replace`, which looks them up from where it is
// defined.
template <typename T>
bool same(const T& a, const T& b) {
    return a == b;
}

// Compares field by field, so a field added to Recommendation must be added here, or a change in
// it alone would never reach the views.
bool same(const std::vector<Recommendation>& a, const std::vector<Recommendation>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const Recommendation& x, const Recommendation& y) {
            return x.id == y.id && x.title == y.title && x.subtitle == y.subtitle && x.bytes == y.bytes &&
                   x.kind == y.kind && x.paths == y.paths && x.command == y.command &&
                   sameIdentities(x.folderIdentities, y.folderIdentities);
        });
}

// Every result and report carries an identifier that is new for each one.
bool same(const std::optional<DuplicateScanResult>& a, const std::optional<DuplicateScanResult>& b) {
    // Both empty is equal and one empty is not. After this check, testing `a` alone is enough
    // before reading through both.
    if (a.has_value() != b.has_value()) return false;
    return !a || a->revision == b->revision;
}

bool same(const std::optional<DuplicateTrashReport>& a, const std::optional<DuplicateTrashReport>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->id == b->id;
}

bool same(const std::optional<CleanupReport>& a, const std::optional<CleanupReport>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || a->id == b->id;
}

// Assigns `value` unless it equals the field; true when the field changed.
template <typename T>
bool replace(T& field, T&& value) {
    // The comparison has to come first, since `value` is emptied by the move. Both parameters
    // deduce the same T, so an lvalue does not compile, which is why the setters pass
    // std::move(value).
    if (same(field, value)) return false;
    field = std::move(value);
    return true;
}

// The two hooks are used only as a pair. With just one of them set, the result is the same as with
// neither: a default activity.
BackgroundWorkActivity makeActivity(const DiskMapModelServices& services) {
    if (services.beginActivity && services.endActivity) {
        return BackgroundWorkActivity(services.beginActivity, services.endActivity);
    }
    return BackgroundWorkActivity();
}

}  // namespace

// Lets `replace` drop a preview that shows nothing new, so repeated partial results of a scan do
// not each cause a redraw.
bool DiskMapModel::ScanPreviewState::operator==(const ScanPreviewState& other) const {
    return root == other.root && sameVolume(volume, other.volume) &&
           sameFiles(largestFiles, other.largestFiles) && categoryBytes == other.categoryBytes;
}

// `makeActivity` reads the member `services_`, as the parameter has already been moved from;
// `services_` must therefore stay declared before `backgroundActivity_`. `hop_` must exist before
// `startUp`, which hands it to a background job. Signals sent during construction have no
// listeners yet, so whoever connects later must read the current state once.
DiskMapModel::DiskMapModel(DiskMapModelServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      hop_(std::make_shared<Hop>(this)),
      backgroundActivity_(makeActivity(services_)) {
    startUp();
}

DiskMapModel::~DiskMapModel() {
    // Background jobs hold their own reference to `hop_`, so it can outlive the model. It is
    // detached first, before anything else here is taken down.
    hop_->detach();
    if (freshnessTimer_) freshnessTimer_->stop();
    if (dailyCancellation_) dailyCancellation_->cancel();
}

void DiskMapModel::startUp() {
    // Must come before the scan that may start below, which could otherwise be taken for one that
    // was interrupted.
    services_.widgetDigest->markInterruptedScanStopped();

    freshnessTimer_ = new QTimer(this);
    freshnessTimer_->setInterval(kFreshnessIntervalMilliseconds);
    freshnessTimer_->setSingleShot(false);
    freshnessTimer_->setTimerType(Qt::PreciseTimer);
    // The body runs as a queued step of its own, never inside the timer's callback.
    connect(freshnessTimer_, &QTimer::timeout, this, [this] {
        // Using `this` as the context also means that a step still queued when the model is
        // destroyed is discarded.
        QMetaObject::invokeMethod(
            this, [this] { timerFired(); }, Qt::QueuedConnection);
    });
    freshnessTimer_->start();

    refreshFullDiskAccess();

    setRecentFolders(recentFoldersFromSettings(services_.settings->value(kRecentFoldersKey)));

    // A folder from the command line wins, even before onboarding is complete, and starts a fresh
    // scan. If it is not an existing directory, the startup disk is scanned instead. Without one,
    // the last scan is reopened, but only once onboarding is done; before that, nothing is opened.
    if (std::optional<std::string> value = commandLineScanPath(services_.arguments)) {
        const std::string path = absoluteScanPath(*value, services_.workingDirectory);
        scan(isExistingDirectory(path) ? path : std::string(kStartupDiskPath));
    } else if (services_.settings->boolValue(kDidCompleteOnboardingKey)) {
        const std::optional<std::string> stored =
            SettingsPath::path(services_.settings->value(kLastScanPathKey));
        // Only an absolute stored path is used. A missing value, or a relative one such as "docs",
        // gives the startup disk.
        const std::string path = stored && stored->starts_with('/') ? *stored : std::string(kStartupDiskPath);
        openSavedScan(Paths::standardized(path), false);
    }
}

// stat follows symbolic links, so a link to a directory counts as one. Any failure, such as a
// missing path or a parent that may not be searched, gives false.
bool DiskMapModel::isExistingDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One tick of the timer. The heartbeat is refreshed only while a scan is running, whereas the
// map's freshness and the daily tracking are looked at on each tick.
void DiskMapModel::timerFired() {
    refreshMapFreshness();
    if (isScanning_) services_.widgetDigest->refreshActiveScanHeartbeat();
    runDailyTrackingNow(false);
}

void DiskMapModel::refreshFullDiskAccess() {
    const QUuid id = QUuid::createUuid();
    fullDiskAccessRefreshToken_ = id;
    // The job captures copies and not `this`, because the model may be gone before the check ends.
    // With two checks under way, A and then B, the token holds B's id, so A's answer is dropped
    // even if it arrives last.
    services_.runInBackground([hop = hop_, id, check = services_.fullDiskAccess] {
        const FullDiskAccessState state = check();
        hop->post([id, state](DiskMapModel& model) {
            // Only the latest check is published.
            if (model.fullDiskAccessRefreshToken_ == id) model.setFullDiskAccess(state);
        });
    });
}

// Asks the scans to stop. Moves to the Trash that are already running, shown by `isCleaning_` and
// `isMovingDuplicates_`, are not touched here.
void DiskMapModel::stopBackgroundWork() {
    cancelScan();
    cancelExploration();
    cancelDuplicateScan();
    if (dailyCancellation_) dailyCancellation_->cancel();
}

// Entries are filtered before they are counted, so unusable ones take up no room: the startup
// disk, "docs", "/a" and "/b" give "/a" and "/b". The stored order is kept, and a value that
// cannot be read as a list gives an empty result.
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

// The newest folder goes first and appears once: remembering "/c" in "/a", "/b", "/c" gives "/c",
// "/a", "/b". Past the limit, the oldest entries fall off the end. The startup disk is never
// added. The result is a new list that the caller still has to set.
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

// Every field read here has a setter that calls `updateBackgroundActivity`; a new condition needs
// the same, or the activity would lag behind. Because all are read together, a clean-up that ends
// during a scan does not end the activity. Daily tracking is not counted.
bool DiskMapModel::isDoingBackgroundWork() const {
    return isScanning_ || exploringPath_.has_value() || isFindingDuplicates_ || isCleaning_ ||
           isMovingDuplicates_;
}

void DiskMapModel::updateBackgroundActivity() {
    backgroundActivity_.update(isDoingBackgroundWork());
}

// --- Setters

#define TAVRIK_ASSIGN(field, signal)        \
    if (replace(field, std::move(value))) { \
        emit signal();                      \
        emit stateChanged();                \
    }

// The macro moves from a local called `value`, so the const reference is copied first. As in all
// these setters, the field's own signal comes before `stateChanged`, and an equal value sends
// neither.
void DiskMapModel::setVolumeRefreshID(const QUuid& id) {
    QUuid value = id;
    TAVRIK_ASSIGN(volumeRefreshID_, volumeRefreshIDChanged)
}
void DiskMapModel::setSelectedIDs(std::set<std::string> value) {
    TAVRIK_ASSIGN(selectedIDs_, selectedIDsChanged)
}
// Setting the same text twice sends no second signal, so a repeated failure is noticed only if the
// error was cleared in between.
void DiskMapModel::setScanError(std::optional<QString> value) {
    TAVRIK_ASSIGN(scanError_, scanErrorChanged)
}
void DiskMapModel::setLocationNotice(std::optional<QString> value) {
    TAVRIK_ASSIGN(locationNotice_, locationNoticeChanged)
}
void DiskMapModel::setDuplicateScopeOverride(std::optional<std::string> value) {
    TAVRIK_ASSIGN(duplicateScopeOverride_, duplicateScopeOverrideChanged)
}
void DiskMapModel::setSelectedURL(std::string value) {
    TAVRIK_ASSIGN(selectedURL_, selectedURLChanged)
}
void DiskMapModel::setRecentFolders(std::vector<std::string> value) {
    TAVRIK_ASSIGN(recentFolders_, recentFoldersChanged)
}
void DiskMapModel::setScanGeneration(int64_t value) {
    TAVRIK_ASSIGN(scanGeneration_, scanGenerationChanged)
}
void DiskMapModel::setSnapshot(SnapshotPtr value) {
    TAVRIK_ASSIGN(snapshot_, snapshotChanged)
}
void DiskMapModel::setIsShowingCachedScan(bool value) {
    TAVRIK_ASSIGN(isShowingCachedScan_, isShowingCachedScanChanged)
}
void DiskMapModel::setMapNeedsRefresh(bool value) {
    TAVRIK_ASSIGN(mapNeedsRefresh_, mapNeedsRefreshChanged)
}
void DiskMapModel::setIsRestoringScan(bool value) {
    TAVRIK_ASSIGN(isRestoringScan_, isRestoringScanChanged)
}
void DiskMapModel::setScanPreview(ScanPreviewState value) {
    TAVRIK_ASSIGN(scanPreview_, scanPreviewChanged)
}
void DiskMapModel::setRecommendations(std::vector<Recommendation> value) {
    TAVRIK_ASSIGN(recommendations_, recommendationsChanged)
}
// The activity is updated after the signals, and even when the value did not change. It is worked
// out again from the fields, so a flag that a directly connected slot changed meanwhile is already
// included.
void DiskMapModel::setIsCleaning(bool value) {
    TAVRIK_ASSIGN(isCleaning_, isCleaningChanged)
    updateBackgroundActivity();
}
// Progress and total are set and signalled separately, so a listener can briefly see a new value
// of one beside the old value of the other.
void DiskMapModel::setCleanupProgress(int64_t value) {
    TAVRIK_ASSIGN(cleanupProgress_, cleanupProgressChanged)
}
void DiskMapModel::setCleanupTotal(int64_t value) {
    TAVRIK_ASSIGN(cleanupTotal_, cleanupTotalChanged)
}
void DiskMapModel::setCleanupCurrentTitle(QString value) {
    TAVRIK_ASSIGN(cleanupCurrentTitle_, cleanupCurrentTitleChanged)
}
void DiskMapModel::setCleanupReport(std::optional<CleanupReport> value) {
    TAVRIK_ASSIGN(cleanupReport_, cleanupReportChanged)
}
void DiskMapModel::setIsScanning(bool value) {
    TAVRIK_ASSIGN(isScanning_, isScanningChanged)
    updateBackgroundActivity();
}
void DiskMapModel::setScanStartedAt(std::optional<Timestamp> value) {
    TAVRIK_ASSIGN(scanStartedAt_, scanStartedAtChanged)
}
void DiskMapModel::setWasScanStopped(bool value) {
    TAVRIK_ASSIGN(wasScanStopped_, wasScanStoppedChanged)
}
void DiskMapModel::setFullDiskAccess(FullDiskAccessState value) {
    TAVRIK_ASSIGN(fullDiskAccess_, fullDiskAccessChanged)
}
void DiskMapModel::setScanProgress(ScanProgressState value) {
    TAVRIK_ASSIGN(scanProgress_, scanProgressChanged)
}
// Having a path is itself the sign that a folder is being explored. Going from one path to another
// keeps the activity going; only clearing it counts as the end.
void DiskMapModel::setExploringPath(std::optional<std::string> value) {
    TAVRIK_ASSIGN(exploringPath_, exploringPathChanged)
    updateBackgroundActivity();
}
void DiskMapModel::setExploringName(std::optional<std::string> value) {
    TAVRIK_ASSIGN(exploringName_, exploringNameChanged)
}
void DiskMapModel::setExploringFolder(std::optional<std::string> value) {
    TAVRIK_ASSIGN(exploringFolder_, exploringFolderChanged)
}
void DiskMapModel::setExploredFolderCount(int64_t value) {
    TAVRIK_ASSIGN(exploredFolderCount_, exploredFolderCountChanged)
}
void DiskMapModel::setExploredFileCount(int64_t value) {
    TAVRIK_ASSIGN(exploredFileCount_, exploredFileCountChanged)
}
// Results are compared by `revision` alone, so a changed copy that keeps its revision is neither
// stored nor signalled.
void DiskMapModel::setDuplicateResult(std::optional<DuplicateScanResult> value) {
    TAVRIK_ASSIGN(duplicateResult_, duplicateResultChanged)
}
void DiskMapModel::setDuplicateScanError(std::optional<QString> value) {
    TAVRIK_ASSIGN(duplicateScanError_, duplicateScanErrorChanged)
}
void DiskMapModel::setDuplicateNeedsRefresh(bool value) {
    TAVRIK_ASSIGN(duplicateNeedsRefresh_, duplicateNeedsRefreshChanged)
}
void DiskMapModel::setSelectedDuplicatePaths(std::set<std::string> value) {
    TAVRIK_ASSIGN(selectedDuplicatePaths_, selectedDuplicatePathsChanged)
}
void DiskMapModel::setIsMovingDuplicates(bool value) {
    TAVRIK_ASSIGN(isMovingDuplicates_, isMovingDuplicatesChanged)
    updateBackgroundActivity();
}
void DiskMapModel::setDuplicateTrashProgress(int64_t value) {
    TAVRIK_ASSIGN(duplicateTrashProgress_, duplicateTrashProgressChanged)
}
void DiskMapModel::setDuplicateTrashTotal(int64_t value) {
    TAVRIK_ASSIGN(duplicateTrashTotal_, duplicateTrashTotalChanged)
}
// Reports are compared by `id`, so two runs with the same figures still show as two reports,
// provided that their ids differ.
void DiskMapModel::setDuplicateTrashReport(std::optional<DuplicateTrashReport> value) {
    TAVRIK_ASSIGN(duplicateTrashReport_, duplicateTrashReportChanged)
}
void DiskMapModel::setDuplicatePhase(std::optional<DuplicateScanPhase> value) {
    TAVRIK_ASSIGN(duplicatePhase_, duplicatePhaseChanged)
}
void DiskMapModel::setDuplicateProgress(int64_t value) {
    TAVRIK_ASSIGN(duplicateProgress_, duplicateProgressChanged)
}
void DiskMapModel::setDuplicateProgressTotal(int64_t value) {
    TAVRIK_ASSIGN(duplicateProgressTotal_, duplicateProgressTotalChanged)
}
void DiskMapModel::setIsFindingDuplicates(bool value) {
    TAVRIK_ASSIGN(isFindingDuplicates_, isFindingDuplicatesChanged)
    updateBackgroundActivity();
}

#undef TAVRIK_ASSIGN
