#include "MainWindow/ToolLinks.h"

#include "Tools/AIStorage/AIStorageModel.h"

AIStorageToolLink::AIStorageToolLink(AIStorageModel& model, QObject* parent)
    : FileMovingTool(parent), model_(model) {
    // The move slice holds the moving flag; the window compares values, so announcing it on
    // every change of the slice is enough.
    connect(&model_, &AIStorageModel::moveChanged, this, &FileMovingTool::movingChanged);
}

bool AIStorageToolLink::isMoving() const {
    return model_.move().isMoving;
}

void AIStorageToolLink::invalidateAfterExternalChanges() {
    model_.invalidateAfterExternalChanges();
}
