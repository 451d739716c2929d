#include "MainWindow/ToolCoordinator.h"

#include <algorithm>
#include <utility>

#include "DiskMap/DiskMapModel.h"
#include "Tools/FileMovingTool.h"

ToolCoordinator::ToolCoordinator(DiskMapModel& model, AfterMove* afterMove, std::function<void()> refreshCapacity,
                                 QObject* parent)
    : QObject(parent), model_(model), afterMove_(afterMove) {
    if (!afterMove_) return;
    using Mover = AfterMove::Mover;
    afterMove_->follow(Mover::mapCleanup, this,
                       [this](const std::vector<std::string>& paths) { model_.markMapNeedsRefresh(paths); });
    afterMove_->follow(Mover::duplicates, this, [this](const std::vector<std::string>&) {
        model_.duplicateFinder().invalidateDuplicateResultsAfterExternalChanges();
    });
    afterMove_->follow(Mover::none, this, [refresh = std::move(refreshCapacity)](const std::vector<std::string>&) {
        if (refresh) refresh();
    });
}

void ToolCoordinator::addTool(FileMovingTool& tool) {
    tools_.push_back(&tool);
    moving_.push_back(tool.isMoving());
    connect(&tool, &FileMovingTool::movingChanged, this, &ToolCoordinator::toolsChanged);
    if (afterMove_) {
        afterMove_->follow(tool.mover(), this,
                           [&tool](const std::vector<std::string>&) { tool.invalidateAfterExternalChanges(); });
    }
}

bool ToolCoordinator::isAnyToolMoving() const {
    return std::any_of(tools_.begin(), tools_.end(), [](const FileMovingTool* tool) { return tool->isMoving(); });
}

void ToolCoordinator::follow(bool react) {
    // A handler that calls the model or a tool can bring this back in before it returns; each
    // change is handled once, by the call that first sees it.
    bool startedMoving = false;
    for (size_t i = 0; i < tools_.size(); ++i) {
        const bool moving = tools_[i]->isMoving();
        startedMoving = startedMoving || (moving && !moving_[i]);
        moving_[i] = moving;
    }
    if (react && startedMoving) stopWorkWhileMoving();
}

void ToolCoordinator::stopWorkWhileMoving() {
    model_.cancelDailyTracking();
    model_.duplicateFinder().cancelDuplicateScan();
    model_.cancelScan();
}
