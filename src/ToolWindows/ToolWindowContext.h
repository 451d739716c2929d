#pragma once
// What every tool window is built with: the objects of the main window it works on. The main
// window owns them all for its lifetime (the tool models live beside the window's state), so a
// tool keeps its results, selection and running work while its sheet is closed and opened again.
// Everything here outlives every tool window. Main thread only.

#include "ViewKit/ViewEnvironment.h"

class ActivityTrackerStore;
class AIStorageModel;
class DevCleanupModel;
class DiskMapModel;
class DuplicatesModel;
class FolderChooser;
class SettingsStore;

struct ToolWindowContext {
    // The map, its selection and notices.
    DiskMapModel& diskMap;
    // The duplicate finder's model (the disk map model's).
    DuplicatesModel& duplicates;
    // The AI storage tool's model.
    AIStorageModel& aiStorage;
    // The developer cleanup tool's model.
    DevCleanupModel& devCleanup;
    // The daily snapshots, recent downloads and cleanup history the space tracker shows.
    ActivityTrackerStore& activity;
    // The open panel for "add a folder" and "choose a location" buttons.
    FolderChooser& folderChooser;
    // The user defaults.
    SettingsStore& settings;
    // Motion preferences, clock, mascot artwork, clipboard (copy buttons) and the file manager
    // ("Show in File Manager"); see ViewEnvironment.
    ViewEnvironment environment;
};
