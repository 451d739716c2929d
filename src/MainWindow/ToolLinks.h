#pragma once
// The tool models as the main window coordinates them (FileMovingTool): each link reads its
// model's move state and forwards the invalidation. The window owns the models and
// their links for its lifetime. Main thread only.

#include "Tools/FileMovingTool.h"

class AIStorageModel;

class AIStorageToolLink final : public FileMovingTool {
    Q_OBJECT
public:
    explicit AIStorageToolLink(AIStorageModel& model, QObject* parent = nullptr);

    AfterMove::Mover mover() const override { return AfterMove::Mover::aiStorage; }
    bool isMoving() const override;
    void invalidateAfterExternalChanges() override;

private:
    AIStorageModel& model_;
};
