#pragma once
// The tool models the main window owns for its lifetime, beside its state, and the links by
// which the window coordinates the tools that move files (MainWindowState's ToolCoordinator).
// Tool windows get them through their ToolWindowContext. Main thread only.
//
// A new tool model goes here: a member, its FileMovingTool link, and the link in `movingTools`.

#include <vector>

#include "MainWindow/ToolLinks.h"
#include "Tools/AIStorage/AIStorageModel.h"
#include "Tools/DevCleanup/DevCleanupModel.h"

class MainWindowTools {
public:
    MainWindowTools(AIStorageModelServices aiStorage, DevCleanupModelServices devCleanup);

    AIStorageModel& aiStorage() { return aiStorage_; }
    DevCleanupModel& devCleanup() { return devCleanup_; }
    // The tools that move files on their own, for the window's coordination.
    std::vector<FileMovingTool*> movingTools() { return {&aiStorageLink_, &devCleanup_}; }
    // At quit: stops the developer cleanup's search, so that only a move (which runs on to its
    // end) keeps quit waiting.
    void stopBackgroundWork();

private:
    AIStorageModel aiStorage_;
    AIStorageToolLink aiStorageLink_{aiStorage_};
    // A FileMovingTool itself: it needs no link.
    DevCleanupModel devCleanup_;
};
