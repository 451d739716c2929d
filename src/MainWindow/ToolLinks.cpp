#include "MainWindow/ToolLinks.h"

#include "Tools/AIStorage/AIStorageModel.h"

AIStorageToolLink::AIStorageToolLink(AIStorageModel& model, QObject* parent)
    : FileMovingTool(parent), model_(model) {
    // The move slice holds both the moving flag and the report; the window compares values, so
    // announcing both on every change of the slice is enough.
    connect(&model_, &AIStorageModel::moveChanged, this, [this] {
        emit movingChanged();
        emit reportChanged();
    });
}

bool AIStorageToolLink::isMoving() const {
    return model_.move().isMoving;
}

std::optional<QUuid> AIStorageToolLink::reportID() const {
    if (const std::optional<AIStorageCleanupReport>& report = model_.move().cleanupReport) return report->id;
    return std::nullopt;
}

std::vector<std::string> AIStorageToolLink::reportPaths() const {
    std::vector<std::string> paths;
    if (const std::optional<AIStorageCleanupReport>& report = model_.move().cleanupReport) {
        for (const AIStorageCleanupMove& move : report->moves) paths.push_back(move.path);
    }
    return paths;
}

void AIStorageToolLink::invalidateAfterExternalChanges() {
    model_.invalidateAfterExternalChanges();
}
