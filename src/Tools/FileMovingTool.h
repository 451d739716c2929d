#pragma once
// What the main window needs of a tool model that moves files to the Trash on its own (the AI
// storage and developer cleanup tools): which mover it is (its moves follow AfterMove's step of
// that mover, and it is not told them back), whether it is moving files now, and the call that
// drops results another mover's move may have made wrong. The tool models provide it (directly
// or through a small adapter); the main window owns them for its lifetime. Main thread only.

#include <QObject>

#include "Tools/AfterMove.h"

class FileMovingTool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AfterMove::Mover mover() const = 0;
    virtual bool isMoving() const = 0;
    // Drops the tool's results after files changed elsewhere; nothing while it moves files itself.
    virtual void invalidateAfterExternalChanges() = 0;

signals:
    // After any change of `isMoving`.
    void movingChanged();
};
