#pragma once
// Keeps the map and the tools consistent with each other. The tools that move files on their own
// (FileMovingTool: the AI storage tool, the developer cleanup, any tool added later) are listed
// here in the order they were added; the disk map model's own cleanup and its duplicate finder
// are reached through the model.
//
// - What follows every move (AfterMove's step, told by every mover): the map on screen is marked
//   stale where it holds a moved path, unless the move was its own cleanup (which scans again);
//   the duplicate finder and every listed tool drop their results after every other mover's move;
//   capacity is read again. This holds whether or not the main window is shown.
// - A listed tool starting to move files stops the daily check, the duplicate search and the
//   scan, in that order. The window calls `follow` whenever a tool may have changed
//   (`toolsChanged` says one did): each change is acted on once, by the first call that sees it;
//   with `react` false (the window is not shown) the changes are only taken in.
// Main thread only.

#include <QObject>

#include <functional>
#include <vector>

#include "Tools/AfterMove.h"

class DiskMapModel;
class FileMovingTool;

class ToolCoordinator : public QObject {
    Q_OBJECT
public:
    // `refreshCapacity` renews the model's capacity signal and reads capacity again. Without an
    // `afterMove` no move is followed.
    ToolCoordinator(DiskMapModel& model, AfterMove* afterMove, std::function<void()> refreshCapacity,
                    QObject* parent = nullptr);

    // A tool to coordinate with; it must outlive the coordinator. Its current state is taken in.
    void addTool(FileMovingTool& tool);
    const std::vector<FileMovingTool*>& tools() const { return tools_; }
    bool isAnyToolMoving() const;

    // Acts on the moving flags that changed since the last call (when `react`), then remembers
    // them.
    void follow(bool react);

signals:
    // A listed tool changed its moving flag.
    void toolsChanged();

private:
    void stopWorkWhileMoving();

    DiskMapModel& model_;
    AfterMove* afterMove_;
    std::vector<FileMovingTool*> tools_;
    std::vector<bool> moving_;  // by tool, as last taken in
};
