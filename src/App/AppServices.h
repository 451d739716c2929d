#pragma once
// Where the application's services are made, once per process, and handed down: the settings,
// the Trash, the clock, background threads, the home and trash folders, the widget digest, the
// register of tool moves, the activity tracker, and what follows every move (`afterMove`: each
// mover is handed its own step; `markStale`, which the step takes first, keeps the scan session
// and the saved maps from standing for a folder holding any of the paths, and is all a write of
// a file takes). Each model and window the application makes gets its services from one of the
// functions below, all built over these same members.
//
//     AppServices services(settings, CommandLineFolder::asked(arguments, workingDirectory));
//     DiskMapModel model(services.diskMap());
//     MainWindowTools tools(services.aiStorage(), services.devCleanup());
//
// Tests replace members (a recording `markStale`, a fake Trash) before asking for anything.
// Main thread only; the functions it hands out say which thread they run on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cleanup/CleanupServices.h"
#include "DiskMap/DiskMapModelServices.h"
#include "MainWindow/MainWindowServices.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/PathsChanged.h"
#include "Platform/Timestamp.h"
#include "Support/CrashReportManager.h"
#include "Tools/AIStorage/AIStorageCleanupExecutor.h"
#include "Tools/AfterMove.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/Activity/ActivityTrackerStore.h"
#include "Tools/DevCleanup/DevCleanupModel.h"
#include "Tools/DevCleanup/DevCleanupServices.h"
#include "Tools/Duplicates/DuplicateTrashExecutor.h"

class SettingsStore;
class ToolFileMoves;
class Trash;
class WidgetDigestStore;

class AppServices {
public:
    // The system's services over the application's user defaults, for a launch whose command
    // line asked `commandLine`. `settings` outlives this object and everything made from it.
    AppServices(SettingsStore& settings, CommandLineFolder commandLine = {});
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // --- Made once and shared by everything handed out below.
    SettingsStore* settings;
    CommandLineFolder commandLine;  // what the command line asked to map, read once
    std::string homeDirectory;  // standardized
    std::string userTrash;      // the user's own trash folder
    std::shared_ptr<Trash> trash;
    std::function<Timestamp()> now;
    // Runs a job off the main thread and returns at once (detached jobs, which quit waits for).
    std::function<void(std::function<void()>)> runInBackground;
    // The facts of a folder a scan is asked for (off the main thread); empty: the disk's.
    std::function<ScanFolderFacts(const std::string& folder)> readScanFolder;
    // Marks the scan session and every saved map holding one of the paths stale; any thread.
    PathsChanged markStale;
    // What follows every move: the step each mover is handed ends with it (main thread object).
    std::unique_ptr<AfterMove> afterMove;
    WidgetDigestStore* widgetDigest;
    ToolFileMoves* toolFileMoves;

    // The process's activity tracker, made over the members above on first use.
    ActivityTrackerStore& activity();

    // --- What each model and window is made with.
    DiskMapModelServices diskMap();
    AIStorageModelServices aiStorage();
    DevCleanupModelServices devCleanup();
    MainWindowServices mainWindow() const;
    // The guide's checks and links; its settings, scan and folder panel are the application's.
    OnboardingServices onboarding() const;
    CrashReportManager::Services crashReports() const;

    // --- What each run of a mover is handed (through the models above).
    CleanupServices cleanup() const;
    DuplicateTrashServices duplicateMoves() const;
    DevCleanupServices devCleanupMoves() const;
    AIStorageCleanupServices aiStorageMoves() const;
    ActivityTrackerStore::Environment activityEnvironment() const;

private:
    // What every mover shares: the home folder, the one Trash and its step after a move.
    template <typename Services>
    Services moverServices(AfterMove::Mover mover) const {
        Services services;
        services.home = homeDirectory;
        services.trash = trash;
        services.pathsChanged = afterMove->stepOf(mover);
        return services;
    }

    std::unique_ptr<ActivityTrackerStore> activity_;
};
