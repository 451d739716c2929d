// The road of one scan up to its completion: starting it (with its refusals), the running
// counts and partial trees, the failure step, stopping it, choosing a folder, the recent list
// and the widget digest of a published map.

#include <QString>
#include <QVariant>

#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Cleanup/CleanupExecutor.h"
#include "Cleanup/RecommendationBuilder.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/DisplayText.h"
#include "Platform/Paths.h"

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

void DiskMapModel::scan(const std::string& url, std::optional<std::vector<Recommendation>> preservingSelection,
                        ScanRequestAnswer answer) {
    const Step step = transaction_.open();
    if (!acceptScanRequest()) {
        tell(answer, false);
        return;
    }
    const std::string folder = Paths::standardized(url);
    if (!folder.starts_with('/')) {
        refuseUnavailableFolder(folder);
        tell(answer, false);
        return;
    }
    const bool reading = checkScanFolder(
        folder, [preserving = std::move(preservingSelection), answer](
                    DiskMapModel& model, const std::string& checked, const ScanFolderFacts& facts) {
            if (!facts.isDirectory) {
                model.refuseUnavailableFolder(checked);
                model.tell(answer, false);
                return;
            }
            model.tell(answer, model.startCheckedScan(checked, facts, preserving));
        });
    if (!reading) tell(answer, false);
}

void DiskMapModel::scanFolderAskedFor(const std::string& path) {
    scanAskedFolder(path, false);
}

void DiskMapModel::scanAskedFolder(const std::string& path, bool atLaunch) {
    const Step step = transaction_.open();
    if (!acceptScanRequest()) return;
    const std::string folder = Paths::standardized(path);
    if (!folder.starts_with('/')) {
        refuseUnavailableFolder(folder);
        return;
    }
    waitingForAskedFolder_ = true;
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = true;
    activity.openingFolder = folder;
    checkScanFolder(folder, [atLaunch](DiskMapModel& model, const std::string& checked, const ScanFolderFacts& facts) {
        model.endAskedFolderWait();
        if (facts.isDirectory) {
            model.startCheckedScan(checked, facts, std::nullopt);
            return;
        }
        const CommandLineFolder refused = CommandLineFolder::refused(facts.notAFolder, checked);
        model.notices_.edit().scanError = refused.refusalText();
        if (atLaunch) model.commandLine_ = refused;
    });
}

void DiskMapModel::endAskedFolderWait() {
    if (!waitingForAskedFolder_) return;
    waitingForAskedFolder_ = false;
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.isRestoringScan = false;
    activity.openingFolder = std::nullopt;
}

void DiskMapModel::tell(const ScanRequestAnswer& answer, bool started) {
    // After the step that settled the request, so the answer sees it announced.
    if (answer) QMetaObject::invokeMethod(this, [answer, started] { answer(started); }, Qt::QueuedConnection);
}

void DiskMapModel::scanDroppedFolder(const std::string& path, const QString& notAFolder) {
    const Step step = transaction_.open();
    const std::string folder = Paths::standardized(path);
    if (!folder.starts_with('/')) {
        notices_.edit().scanError = notAFolder;
        return;
    }
    checkScanFolder(folder, [notAFolder](DiskMapModel& model, const std::string& checked,
                                         const ScanFolderFacts& facts) {
        if (!facts.isDirectory) {
            model.notices_.edit().scanError = notAFolder;
            return;
        }
        if (!model.acceptScanRequest()) return;
        model.startCheckedScan(checked, facts, std::nullopt);
    });
}

bool DiskMapModel::acceptScanRequest() {
    if (refuses(DiskMapJobRules::Work::scan)) return false;
    // A newer request drops an asked folder's still being read.
    waitingForAskedFolder_ = false;
    recentLookupJob_.finish();
    // A saved map still loading goes on until the folder asked for is found fit to scan: a
    // request refused leaves it to come (a scan that starts drops it).
    endRestoringState();
    notices_.edit().locationNotice = std::nullopt;
    refreshFullDiskAccess();
    return true;
}

void DiskMapModel::scanReadFolder(const std::string& folder, const ScanFolderFacts& facts) {
    if (!acceptScanRequest()) return;
    // This request supersedes one still being read.
    scanStartJob_.cancel();
    if (!facts.isDirectory) {
        refuseUnavailableFolder(folder);
        return;
    }
    startCheckedScan(folder, facts, std::nullopt);
}

void DiskMapModel::refuseUnavailableFolder(const std::string& folder) {
    notices_.edit().scanError = text("This folder is no longer available: ") + DisplayText::name(folder);
}

bool DiskMapModel::checkScanFolder(const std::string& folder, ScanFolderAnswer answer) {
    // A read that has not returned holds its place: a request for a folder there waits behind it
    // rather than leave one more thread waiting on a mount that does not answer. The answer is
    // taken only while this is the latest request and no stop came since.
    const bool started = startAtPlace(
        scanStartJob_, PlaceRead::scanFolder, folder,
        [read = services_.readScanFolder, folder, answer = std::move(answer)](const Job::Run& job) {
            ScanFolderFacts facts = read(folder);
            job.post([folder, facts = std::move(facts), answer](DiskMapModel& model) {
                model.scanStartJob_.finish();
                answer(model, folder, facts);
                // Settled: a restore that waited for it goes on unless a scan started.
                model.applyDeferredRestore();
            });
        });
    if (!started) {
        endAskedFolderWait();
        refuseForWantOfThread();
    }
    return started;
}

void DiskMapModel::refuseForWantOfThread() {
    notices_.edit().scanError = text(kNoThreadRefusal);
}

bool DiskMapModel::startCheckedScan(const std::string& folder, const ScanFolderFacts& facts,
                                    std::optional<std::vector<Recommendation>> preservingSelection) {
    // Work that began while the folder was read refuses the scan as it would have at the request.
    if (refuses(DiskMapJobRules::Work::scan)) return false;
    if (!facts.identity) {
        notices_.edit().scanError = text("This folder changed before the scan could start. Choose it again.");
        return false;
    }

    // From here on the scan starts, once it has a thread: without one the map on screen stays.
    stopBefore(DiskMapJobRules::Work::scan);
    ScanRun run{folder, facts.resolved, *facts.identity, std::move(preservingSelection)};
    const bool started = scanJob_.start(services_.runInBackground,
                                        [services = services_, run = std::move(run)](const Job::Run& job) mutable {
                                            runScan(job, services, std::move(run));
                                        });
    if (!started) {
        refuseForWantOfThread();
        return false;
    }
    // What the run posts comes in later steps, after these.

    DiskMapState::Map& map = map_.edit();
    ++map.scanGeneration;
    map.selectedURL = folder;
    services_.settings->setValue(kLastScanPathKey, SettingsPath::value(folder));
    rememberFolder(folder);

    scanActivity_.edit().scanStartedAt = services_.now();
    setScanning(true);

    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.wasScanStopped = false;
    activity.scanProgress = {};
    activity.scanPreview = {};
    notices_.edit().scanError = std::nullopt;
    clearMap();
    selection_.edit().selectedIDs.clear();

    services_.widgetDigest->markScanState(WidgetScanState::scanning, folder);
    return true;
}

void DiskMapModel::clearMap() {
    DiskMapState::Map& map = map_.edit();
    map.mappedSessionGeneration.reset();
    map.watchCoverage.reset();
    map.snapshot = nullptr;
    map.isShowingCachedScan = false;
    map.mapNeedsRefresh = false;
    map.snapshotCategoryBytes.clear();
    map.recommendations.clear();
}

// Runs on a background thread and reads only what it was given.
void DiskMapModel::runScan(const Job::Run& job, const DiskMapModelServices& services, ScanRun run) {
    auto progress = [job](const std::string& folder, int64_t folders, int64_t files) {
        ScanProgressState state{folder, folders, files};
        job.post([state](DiskMapModel& model) { model.applyProgress(state); });
    };
    auto partial = [job](const DiskNodePtr& root, const VolumeSpace& volume,
                         const std::vector<LargeFile>& largestFiles) {
        ScanPreviewState preview{root, volume, largestFiles, root ? root->categoryTotals() : CategoryBytes{}};
        job.post([preview](DiskMapModel& model) { model.applyPartial(preview); });
    };

    JobOutcome<DiskScanner::ScanOutcome> outcome =
        services.scan(run.folder, job.cancellation(), progress, partial);
    // A stopped or superseded run ends here, without a word.
    if (job.isCancelled() || outcome.isCancelled()) return;
    if (outcome.isFailed()) {
        job.post([](DiskMapModel& model) {
            model.failScan(
                text("The scan couldn\u2019t finish. This folder may have moved or become unreadable. "
                     "Scan again."));
        });
        return;
    }

    ScanResults results;
    // A scan that cannot say which folder it walked walked another one as far as anyone knows.
    results.walkedAnotherFolder = !outcome->walkedRoot || *outcome->walkedRoot != run.startIdentity.key();
    if (run.folder == kStartupDiskPath) results.recentDownloads = collectRecentDownloads(services);
    results.recommendations =
        RecommendationBuilder::build(run.folder, outcome->snapshot, services.homeDirectory);
    if (services.cleanup.trash) CleanupExecutor::markItemsWithoutTrash(results.recommendations, *services.cleanup.trash);
    if (outcome->snapshot.root) results.categoryBytes = outcome->snapshot.root->categoryTotals();
    // Asked with the spelling the scanner prepared the session with; the resolved folder
    // would never match, and every scan through a linked folder would count as changed.
    results.flushedGeneration = services.flushedGeneration(DiskScanner::sessionPath(run.folder));
    results.watchCoverage = outcome->coverage;
    results.changed =
        outcome->sessionGeneration.has_value() &&
        (!results.flushedGeneration || *results.flushedGeneration != *outcome->sessionGeneration);
    results.snapshot = std::make_shared<const ScanSnapshot>(std::move(outcome->snapshot));

    // The folder as it is now, judged at the completion: read here, off the main thread.
    const ScanFolderFacts end = services.readScanFolder(run.folder);
    results.resolvedFolderAtEnd = end.resolved;
    results.identityAtEnd = end.identity;
    job.post([run = std::move(run), results = std::move(results)](DiskMapModel& model) {
        model.completeScan(run, results);
    });
}

void DiskMapModel::applyProgress(ScanProgressState progress) {
    scanActivity_.edit().scanProgress = std::move(progress);
}

void DiskMapModel::applyPartial(ScanPreviewState preview) {
    ++map_.edit().mapRevision;
    scanActivity_.edit().scanPreview = std::move(preview);
}

void DiskMapModel::endScanRun() {
    scanJob_.finish();
    setScanning(false);
    scanActivity_.edit().scanStartedAt = std::nullopt;
}

void DiskMapModel::failScan(const QString& message) {
    endScanRun();
    scanActivity_.edit().scanPreview = {};
    notices_.edit().scanError = message;
    services_.widgetDigest->markScanState(WidgetScanState::attention);
}

void DiskMapModel::cancelScan() {
    const Step step = transaction_.open();
    // A scan whose folder is still being read never starts, nor does the scan of a restore that
    // waited for it.
    scanStartJob_.cancel();
    endAskedFolderWait();
    deferredRestore_.reset();
    if (!scanActivity_->isScanning) return;
    scanJob_.cancel();
    endScanRun();
    DiskMapState::ScanActivity& activity = scanActivity_.edit();
    activity.wasScanStopped = true;
    activity.scanProgress.folder = std::nullopt;
    services_.widgetDigest->markScanState(WidgetScanState::stopped);
}

void DiskMapModel::chooseFolder() {
    if (DiskMapJobRules::refusal(DiskMapJobRules::Work::folderChoice, busy())) return;
    if (!services_.folderChooser) return;
    const std::string& selected = map_->selectedURL;
    // Opens in the home folder unless a folder other than the startup disk is mapped.
    const std::string start = selected.empty() || Paths::standardized(selected) == kStartupDiskPath
                                  ? services_.homeDirectory
                                  : selected;
    // Keeps the chooser alive through the modal panel, whatever the panel's event loop runs.
    const std::shared_ptr<FolderChooser> chooser = services_.folderChooser;
    if (std::optional<std::string> chosen = chooser->chooseFolderWithMessage(
            start, text(FolderChooser::kScanFolderPrompt), text(FolderChooser::kScanFolderMessage))) {
        scan(*chosen, std::nullopt);
    }
}

void DiskMapModel::rememberFolder(const std::string& folder) {
    if (folder == kStartupDiskPath) return;
    std::vector<std::string>& recent = environment_.edit().recentFolders;
    recent = rememberingFolder(recent, folder);
    services_.settings->setValue(kRecentFoldersKey, SettingsPath::listValue(recent));
}

void DiskMapModel::publishWidgetDigest(const ScanSnapshot& snapshot,
                                       const std::vector<Recommendation>& recommendations, bool isSavedMap) {
    services_.widgetDigest->save(widgetDigest(snapshot, recommendations, isSavedMap, services_.homeDirectory,
                                              services_.activityTracker->totalMovedToTrashBytes()));
}

WidgetDigest DiskMapModel::widgetDigest(const ScanSnapshot& snapshot,
                                        const std::vector<Recommendation>& recommendations, bool isSavedMap,
                                        const std::string& homeDirectory, int64_t movedToTrashBytes) {
    const std::string rootPath = snapshot.root ? Paths::standardized(snapshot.root->path) : std::string();
    const bool isStartupDisk = rootPath == kStartupDiskPath;
    const bool isHomeFolder = rootPath == homeDirectory;

    std::set<std::string> safePaths;
    int64_t safeCount = 0;
    int64_t reviewCount = 0;
    for (const Recommendation& recommendation : recommendations) {
        if (recommendation.kind == RecommendationKind::safe) {
            ++safeCount;
            safePaths.insert(recommendation.paths.begin(), recommendation.paths.end());
        } else {
            ++reviewCount;
        }
    }

    WidgetDigest digest;
    digest.scopeName = isStartupDisk  ? "Startup disk"
                       : isHomeFolder ? "Home folder"
                                      : Paths::lastComponent(rootPath);
    digest.isStartupDisk = isStartupDisk;
    digest.isHomeFolder = isHomeFolder;
    digest.freeBytes = snapshot.volume.free;
    digest.totalBytes = snapshot.volume.total;
    digest.mappedBytes = snapshot.root ? snapshot.root->bytes : 0;
    digest.safeBytes = RecommendationBuilder::footprint(safePaths, {}, snapshot.discoveredDirectories);
    digest.safeCount = safeCount;
    digest.reviewCount = reviewCount;
    digest.scannedAt = snapshot.finishedAt;
    digest.unreadableItems = snapshot.unreadableItems;
    digest.isSavedMap = isSavedMap;
    digest.movedToTrashBytes = movedToTrashBytes;
    return digest;
}
