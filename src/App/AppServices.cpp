/*
 * Turns one set of shared members into the service structs that models and windows are built with:
 * each struct is filled with copies of members and with closures over them. The constructor fills
 * the members with the system's own versions, and a factory reads them when it is called, so
 * replacing a member later does not change a struct already handed out. The callbacks inside
 * `afterMove` differ: they look up `markStale` and `widgetDigest` at each run. Some structs borrow
 * the activity tracker or `afterMove`, which this object owns, so it has to outlive whatever uses
 * them.
 */
#include "App/AppServices.h"

#include <QSysInfo>
#include <QTimer>

#include <utility>

#include "App/FileDialogFolderChooser.h"
#include "App/FileDialogReportSavePanel.h"
#include "Persistence/ScanCache.h"
#include "Persistence/ScanSessionCache.h"
#include "Persistence/WidgetDigestStore.h"
#include "Platform/BundleInfo.h"
#include "Platform/DetachedJobs.h"
#include "Platform/GioTrash.h"
#include "Platform/MediaLibraryAccess.h"
#include "Platform/Paths.h"
#include "Platform/PrivacySettings.h"
#include "Platform/SystemClipboard.h"
#include "Platform/TrashFolders.h"
#include "Scanning/FullDiskAccess.h"
#include "Tools/AIStorage/AIStorageScanner.h"
#include "Tools/Activity/ActivityArchiveFile.h"
#include "Tools/Activity/DownloadInventory.h"
#include "Tools/DevCleanup/DevCleanupScanner.h"
#include "Tools/DevCleanup/DevCleanupTrashExecutor.h"
#include "Tools/ToolFileMoves.h"

// `afterMove` is built in the body because its two callbacks capture `this` and read members when
// they run. They rely on the object staying at one address, which the deleted copy operations
// ensure.
AppServices::AppServices(SettingsStore& settingsStore, CommandLineFolder launchFolder)
    : settings(&settingsStore),
      commandLine(std::move(launchFolder)),
      homeDirectory(Paths::homeDirectory()),
      userTrash(TrashFolders::userTrash()),
      trash(std::make_shared<GioTrash>()),
      now([] { return nowTimestamp(); }),
      runInBackground([](std::function<void()> job) { DetachedJobs::run(std::move(job)); }),
      markStale([](const std::vector<std::string>& paths) {
          // Both stores are told about the same paths. Marking only one would leave the other
          // still answering for the folder as it was before the change.
          ScanSessionCache::shared().invalidateCurrent(paths);
          ScanCache::markStaleHolding(paths);
      }),
      widgetDigest(&WidgetDigestStore::shared()),
      toolFileMoves(&ToolFileMoves::shared()) {
    // Whatever `markStale` and `widgetDigest` are when a step runs: tests replace them after
    // construction.
    afterMove = std::make_unique<AfterMove>(
        [this](const std::vector<std::string>& paths) {
            // An empty `markStale` means nothing to mark; calling an empty std::function would
            // throw std::bad_function_call in the middle of a move's follow-up.
            if (markStale) markStale(paths);
        },
        [this] {
            if (widgetDigest) widgetDigest->markNeedsRefresh();
        });
}

AppServices::~AppServices() = default;

// The environment is copied from the members at the first call, and `diskMap`, `aiStorage` and
// `devCleanup` all make that call. A member replaced after any of them no longer reaches the
// tracker. `activity_` is the last member declared, so it is destroyed first, while `afterMove`
// still exists.
ActivityTrackerStore& AppServices::activity() {
    if (!activity_) activity_ = std::make_unique<ActivityTrackerStore>(activityEnvironment());
    return *activity_;
}

ActivityTrackerStore::Environment AppServices::activityEnvironment() const {
    ActivityTrackerStore::Environment environment;
    environment.archivePath = ActivityArchiveFile::location();
    environment.settings = settings;
    environment.now = now;
    environment.homeDirectory = homeDirectory;
    environment.trash = trash;
    environment.runInBackground = runInBackground;
    // Copied to a local so that the closure holds the digest pointer itself and not `this`. The
    // pointer is used unchecked when the tracker reports bytes, so `widgetDigest` must be set
    // before the tracker is made.
    WidgetDigestStore* digest = widgetDigest;
    environment.updateMovedToTrashBytes = [digest](int64_t bytes) { digest->updateMovedToTrashBytes(bytes); };
    environment.pathsChanged = afterMove->stepOf(AfterMove::Mover::downloads);
    return environment;
}

// Not const, because asking for the activity tracker may create it.
DiskMapModelServices AppServices::diskMap() {
    DiskMapModelServices services;
    services.settings = settings;
    services.widgetDigest = widgetDigest;
    services.mapStores = MapStores::scanCache();
    services.activityTracker = &activity();
    services.toolFileMoves = toolFileMoves;
    services.folderChooser = std::make_shared<FileDialogFolderChooser>();
    services.reportSavePanel = std::make_shared<FileDialogReportSavePanel>();
    services.clipboard = std::make_shared<SystemClipboard>();
    // The map's clean-up, the duplicates below and the tracker's downloads each carry a step made
    // for their own `Mover` value, though they share one Trash.
    services.cleanup = cleanup();
    services.collectDownloads = [](Timestamp at) { return DownloadInventory::collect(at); };
    services.now = now;
    services.fullDiskAccess = [] { return FullDiskAccess::check(); };
    // Every walk judges what it meets by the home folder these services were made with.
    DiskScanner::ScanServices walks;
    walks.home = homeDirectory;
    services.scan = [walks](const std::string& folder, const ScanCancellation& cancellation,
                            const DiskScanner::ProgressCallback& progress,
                            const DiskScanner::PartialCallback& partial) {
        // A captured value is const inside the lambda, so the session is set on a copy. Each scan
        // gets its own copy, and `walks` stays without a session for the other closures.
        DiskScanner::ScanServices scanServices = walks;
        scanServices.session = &ScanSessionCache::shared();
        return DiskScanner::scan(folder, cancellation, progress, partial, scanServices);
    };
    // Passes `walks` as it is, so the daily scan neither reads nor fills the shared scan session
    // through these services. The subtree and remainder measurements below do the same.
    services.dailyScan = [walks](const std::string& folder, const ScanCancellation& cancellation,
                                 const DiskScanner::ProgressCallback& progress,
                                 const DiskScanner::PartialCallback& partial) {
        return DiskScanner::scan(folder, cancellation, progress, partial, walks);
    };
    services.measureSubtree = [walks](const std::string& folder, const std::string& scanRoot,
                                      const ScanCancellation& cancellation,
                                      const DiskScanner::ProgressCallback& progress) {
        return DiskScanner::scanSubtree(folder, scanRoot, cancellation, progress, walks);
    };
    services.measureRemainder = [walks](const DiskNode& summary, const std::string& scanRoot,
                                        const ScanCancellation& cancellation,
                                        const DiskScanner::ProgressCallback& progress) {
        return DiskScanner::scanRemainder(summary, scanRoot, cancellation, progress, walks);
    };
    services.flushedGeneration = [](const std::string& path) {
        return ScanSessionCache::shared().flushedGeneration(path);
    };
    // The same question as `flushedGeneration`, but asked with the limit `kPromptFlushLimit`, for
    // callers that cannot wait for as long as a flush may take.
    services.promptlyFlushedGeneration = [](const std::string& path) {
        return ScanSessionCache::shared().flushedGenerationWithin(path, ScanSessionCache::kPromptFlushLimit);
    };
    // This is the bare `markStale`, not a step of `afterMove`, so calling it does not mark the
    // widget digest for a refresh. It is also a copy: replacing the member afterwards does not
    // affect this model.
    services.pathsChanged = markStale;
    services.findDuplicates = [](const std::string& folder, const ScanCancellation& cancellation,
                                 const DuplicateScanProgress& progress) {
        return DuplicateScanner::scan(folder, cancellation, progress);
    };
    // `duplicateMoves()` runs once, here, while the closure is being made. Every later run of the
    // executor gets that same home folder, Trash and step.
    services.moveDuplicatesToTrash = [moves = duplicateMoves()](const DuplicateScanResult& result,
                                                                const std::set<std::string>& selectedPaths,
                                                                const DuplicateTrashExecutor::Progress& progress) {
        return DuplicateTrashExecutor::run(result, selectedPaths, progress, moves);
    };
    services.runInBackground = runInBackground;
    services.readScanFolder = readScanFolder;
    services.commandLine = commandLine;
    services.homeDirectory = homeDirectory;
    return services;
}

AIStorageModelServices AppServices::aiStorage() {
    AIStorageModelServices services;
    services.settings = settings;
    services.activityTracker = &activity();
    services.fileMoves = toolFileMoves;
    // One `moves` feeds the approved paths, the scan and the move to the Trash, so all three judge
    // locations by the same home folder. Building them separately could let a scan offer a
    // location that the clean-up does not recognise.
    const AIStorageCleanupServices moves = aiStorageMoves();
    // Worked out once, when the services are made, not again at each scan.
    services.approvedCleanupPaths = AIStorageScanner::approvedCleanupPaths(moves.storage);
    services.scan = [storage = moves.storage](const std::vector<AIStorageCustomLocation>& customLocations,
                                              const ScanCancellation& cancellation,
                                              const AIStorageProgress& progress) {
        return AIStorageScanner::scan(customLocations, cancellation, progress, storage);
    };
    services.moveToTrash = [moves](const std::vector<AIStorageLocation>& locations,
                                   const std::vector<std::string>& protectedPaths,
                                   const AIStorageCleanupExecutor::Progress& progress) {
        return AIStorageCleanupExecutor::run(locations, protectedPaths, progress, moves);
    };
    services.runInBackground = runInBackground;
    return services;
}

DevCleanupModelServices AppServices::devCleanup() {
    DevCleanupModelServices services;
    services.home = homeDirectory;
    services.activityTracker = &activity();
    services.fileMoves = toolFileMoves;
    // The scanner is given the mover's services as well, so what it lists and what the executor
    // later accepts rest on the same home and trash folders.
    const DevCleanupServices moves = devCleanupMoves();
    services.scan = [moves](const std::string& scope, const ScanCancellation& cancellation,
                            const DevCleanupScanner::Progress& progress) {
        return DevCleanupScanner::scan(scope, cancellation, progress, moves);
    };
    services.moveToTrash = [moves](const std::vector<DevCleanupItem>& items, const std::string& scope,
                                   const DevCleanupTrashExecutor::Progress& progress) {
        return DevCleanupTrashExecutor::run(items, scope, progress, moves);
    };
    services.runInBackground = runInBackground;
    return services;
}

MainWindowServices AppServices::mainWindow() const {
    MainWindowServices services;
    services.settings = settings;
    services.homeDirectory = homeDirectory;
    services.readVolume = [](const std::string& path) { return VolumeSpace::read(path); };
    services.runInBackground = runInBackground;
    // The timer is tied to `context`: the work runs in that object's thread and is dropped if the
    // object is destroyed before the time is up. Work that touches a window should therefore pass
    // that window as the context.
    services.after = [](int milliseconds, QObject* context, std::function<void()> work) {
        QTimer::singleShot(milliseconds, context, std::move(work));
    };
    // Borrowed, not shared: the window must not use it after this object is gone.
    services.afterMove = afterMove.get();
    return services;
}

OnboardingServices AppServices::onboarding() const {
    OnboardingServices services;
    services.settings = settings;
    services.media = &MediaLibraryAccess::system();
    services.probeFullDiskAccess = [] { return FullDiskAccess::check(); };
    services.runInBackground = runInBackground;
    services.privacySettingsAvailable = [] { return PrivacySettings::hasHandler(); };
    services.openPrivacySettings = [](PrivacyPane pane) {
        // Each pane has its own opener. There is no default case, so a compiler that warns about
        // unhandled enumerators can point here when a pane is added; until it gets a case, such a
        // pane opens nothing.
        switch (pane) {
            case PrivacyPane::fullDiskAccess: PrivacySettings::openFullDiskAccess(); break;
            case PrivacyPane::photos: PrivacySettings::openPhotosAccess(); break;
            case PrivacyPane::mediaLibrary: PrivacySettings::openMediaAccess(); break;
        }
    };
    return services;
}

CrashReportManager::Services AppServices::crashReports() const {
    CrashReportManager::Services services;
    services.settings = settings;
    const BundleInfo& info = BundleInfo::application();
    // Without an address in the bundle's information, `serviceBaseURL` keeps its default value,
    // while a missing version is replaced by "Unknown" just below.
    if (info.crashReportBaseURL) services.serviceBaseURL = QString::fromStdString(*info.crashReportBaseURL);
    services.appVersion = QString::fromStdString(info.shortVersion.value_or("Unknown"));
    services.osVersion = QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() +
                         QStringLiteral(")");
    services.now = now;
    services.runInBackground = runInBackground;
    return services;
}

// Only the `Mover` value sets this apart from the other movers. It picks the step that runs after
// a move, so a new mover needs a value of its own and should not borrow this one.
CleanupServices AppServices::cleanup() const {
    return moverServices<CleanupServices>(AfterMove::Mover::mapCleanup);
}

// Adds the user's trash folder to what `moverServices` fills in. The value is the member's, so a
// test that replaces `userTrash` changes it here and for the developer clean-up alike.
DuplicateTrashServices AppServices::duplicateMoves() const {
    DuplicateTrashServices services = moverServices<DuplicateTrashServices>(AfterMove::Mover::duplicates);
    services.userTrash = userTrash;
    return services;
}

DevCleanupServices AppServices::devCleanupMoves() const {
    DevCleanupServices services = moverServices<DevCleanupServices>(AfterMove::Mover::devCleanup);
    services.userTrash = userTrash;
    return services;
}

// Filled by hand because the home folder sits inside `storage`, where `moverServices` would not
// put it. The system's values come first and the members are written over them; in the reverse
// order, a replaced home or Trash would be lost. The Trash is set in both places so that the
// storage services and the executor use the same one.
AIStorageCleanupServices AppServices::aiStorageMoves() const {
    AIStorageCleanupServices services;
    services.storage = AIStorageServices::system();
    services.storage.home = homeDirectory;
    services.storage.trash = trash;
    services.trash = trash;
    services.pathsChanged = afterMove->stepOf(AfterMove::Mover::aiStorage);
    return services;
}
