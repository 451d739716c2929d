#pragma once
// Everything outside the disk map model that it reads or changes, passed in whole when the
// model is created. The application's own come from its services (AppServices::diskMap): the
// user defaults, the shared widget digest store, the saved-scan store, the activity tracker,
// the Downloads inventory, the clipboard, the cleanup executor's services, the system clock, the
// Full Disk Access probe, the process's arguments and working folder, the scanner and the scan
// session cache, detached worker threads and the logind activity; tests pass stand-ins. Without a
// folder chooser or a report save panel `chooseFolder()` or `saveSummary()` does nothing.
//
// Pointers are not owned and must outlive the model. The functions marked "any thread" are
// called from background work and must be safe there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DiskMap/BackgroundWorkActivity.h"
#include "Platform/Clipboard.h"
#include "DiskMap/FolderChooser.h"
#include "DiskMap/MapStores.h"
#include "DiskMap/CommandLineFolder.h"
#include "DiskMap/ReportSavePanel.h"
#include "DiskMap/ScanFolderFacts.h"
#include "Cleanup/CleanupServices.h"
#include "Platform/Settings.h"
#include "Platform/Timestamp.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/FullDiskAccess.h"
#include "Tools/Activity/ActivityTracker.h"
#include "Tools/Activity/TrackedDownload.h"
#include "Tools/Duplicates/DuplicateScanner.h"
#include "Tools/Duplicates/DuplicateTrashExecutor.h"
#include "Platform/PathsChanged.h"

class ToolFileMoves;

class WidgetDigestStore;

struct DiskMapModelServices {
    using ScanEntry = std::function<JobOutcome<DiskScanner::ScanOutcome>(
        const std::string& folder, const ScanCancellation& cancellation,
        const DiskScanner::ProgressCallback& progress, const DiskScanner::PartialCallback& partial)>;

    SettingsStore* settings = nullptr;
    WidgetDigestStore* widgetDigest = nullptr;
    MapStores mapStores;
    ActivityTracker* activityTracker = nullptr;
    ToolFileMoves* toolFileMoves = nullptr;  // none: no tool's move holds a scan back
    std::shared_ptr<FolderChooser> folderChooser;      // none: the panel is never shown
    std::shared_ptr<ReportSavePanel> reportSavePanel;  // none: reports are never saved
    std::shared_ptr<Clipboard> clipboard;              // none: nothing is ever copied
    // Handed to the cleanup executor for each run (read on the run's thread).
    CleanupServices cleanup;

    // Any thread.
    std::function<std::vector<TrackedDownload>(Timestamp now)> collectDownloads;
    std::function<Timestamp()> now;
    std::function<FullDiskAccessState()> fullDiskAccess;
    ScanEntry scan;
    // The daily check's scan of the startup disk: the same scanner, but without the scan session
    // cache, so that it never takes the watcher away from the folder on screen.
    ScanEntry dailyScan;
    // Off the main thread only: the scan session generation of a folder as the scanner
    // prepared it (see DiskScanner::sessionPath) once the watcher's queued events are read;
    // none when no watcher covers it or it changed. Reading the queue can take a while under a
    // flood of changes.
    std::function<std::optional<uint64_t>(const std::string& sessionPath)> flushedGeneration;
    // Main thread: the same, read elsewhere and waited for only a short while, so that a mount
    // that does not answer never holds the main thread; none when no answer came in time. What
    // changed before the call is counted.
    std::function<std::optional<uint64_t>(const std::string& sessionPath)> promptlyFlushedGeneration;
    // Any thread: measure a folder (`DiskScanner::scanSubtree`) or what lies behind an "Other"
    // summary (`DiskScanner::scanRemainder`) again, under the rules of a scan of `scanRoot`.
    std::function<JobOutcome<DiskScanner::ExplorationResult>(
        const std::string& folder, const std::string& scanRoot, const ScanCancellation& cancellation,
        const DiskScanner::ProgressCallback& progress)>
        measureSubtree;
    std::function<JobOutcome<DiskScanner::ExplorationResult>(
        const DiskNode& summary, const std::string& scanRoot, const ScanCancellation& cancellation,
        const DiskScanner::ProgressCallback& progress)>
        measureRemainder;
    // Any thread: the duplicate search of a folder (`DuplicateScanner::scan`) and the verified move
    // of selected copies to the Trash (`DuplicateTrashExecutor::run`, which tells the scan
    // session cache itself).
    DuplicateScanner::Search findDuplicates;
    DuplicateTrashExecutor::Run moveDuplicatesToTrash;
    // Told the files the application itself wrote (main thread).
    PathsChanged pathsChanged;
    // Runs a job off the main thread and returns at once.
    std::function<void(std::function<void()> job)> runInBackground;
    // Off the main thread only, since either may wait on a mount that does not answer: the facts
    // of a folder a scan is asked for, and a path with its links resolved. Empty: the file
    // system's (ScanFolderFacts::read, Paths::resolvingSymlinks), filled in by the model.
    std::function<ScanFolderFacts(const std::string& folder)> readScanFolder;
    std::function<std::string(const std::string& path)> resolvingSymlinks;
    // The place a folder leads to: the mount reached through its links, read from the mount
    // table and local folders only, never from a share (main thread). What reads a folder (for a
    // scan asked for, a recent folder, a restore, a freshness check) goes one at a time per
    // place. Empty: MountTable::destination.
    std::function<std::string(const std::string& folder)> mountPointOf;

    // What the command line asks to map (read once at launch).
    CommandLineFolder commandLine;
    std::string homeDirectory;  // standardized

    // The process activity held while the model is busy; empty: the logind inhibitor.
    BackgroundWorkActivity::Begin beginActivity;
    BackgroundWorkActivity::End endActivity;
};
