#include "MainWindow/MapFrameWait.h"

#include <QEvent>
#include <QTimer>

#include <utility>

// --- Rules

MapFrameWaitRules::Start MapFrameWaitRules::mapShown(const void* snapshot, const void* preview, bool painted) {
    const bool newSnapshot = snapshot && snapshot != shownSnapshot_;
    shownSnapshot_ = snapshot;
    const bool firstPreview = preview && !shownPreview_;
    const bool newPreview = preview && preview != shownPreview_ && (firstPreview || refreshedSinceWait_);
    shownPreview_ = preview;
    if ((!newSnapshot && !newPreview) || !painted) return Start::none;
    if (waiting_) {
        if (!newSnapshot) return Start::none;
        settles_ = true;
        settling_ = false;
        return Start::takeOver;
    }
    waiting_ = true;
    settles_ = newSnapshot;
    refreshedSinceWait_ = false;
    return Start::wait;
}

MapFrameWaitRules::AfterFrame MapFrameWaitRules::frameDrawn(bool mapMoving) {
    if (settles_ && mapMoving) {
        const bool first = !settling_;
        settling_ = true;
        return first ? AfterFrame::startSettling : AfterFrame::stillSettling;
    }
    return AfterFrame::end;
}

void MapFrameWaitRules::end() {
    waiting_ = false;
    settles_ = false;
    settling_ = false;
}

// --- The wait

MapFrameWait::MapFrameWait(Hooks hooks, Timeouts timeouts, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), timeouts_(timeouts) {
    timeout_ = new QTimer(this);
    timeout_->setSingleShot(true);
    connect(timeout_, &QTimer::timeout, this, &MapFrameWait::end);
    // A step is taken by a timer, not a queued call: timers that came due during the long frame
    // (and the input waiting) are served first, where a queued call would run before them.
    step_ = new QTimer(this);
    step_->setSingleShot(true);
    step_->setInterval(0);
    connect(step_, &QTimer::timeout, this, &MapFrameWait::afterFrame);
}

void MapFrameWait::mapShown(const void* snapshot, const void* preview, QObject* window) {
    switch (rules_.mapShown(snapshot, preview, window != nullptr)) {
    case MapFrameWaitRules::Start::none:
        return;
    case MapFrameWaitRules::Start::takeOver:
        step_->stop();
        timeout_->start(timeouts_.frameMilliseconds);
        return;
    case MapFrameWaitRules::Start::wait:
        hooks_.hold(true);
        window_ = window;
        window_->installEventFilter(this);
        timeout_->start(timeouts_.frameMilliseconds);
        return;
    }
}

void MapFrameWait::afterFrame() {
    // A finished map's tiles glide from the last partial tree into place over the frames after
    // it; the window's refresh for the map (cards, sidebar, notice) waits until they stand, so
    // that no frame draws both. The wait's timeout still bounds it.
    switch (rules_.frameDrawn(hooks_.mapMoving())) {
    case MapFrameWaitRules::AfterFrame::startSettling:
        timeout_->start(timeouts_.settleMilliseconds);
        return;
    case MapFrameWaitRules::AfterFrame::stillSettling:
        return;
    case MapFrameWaitRules::AfterFrame::end:
        end();
        return;
    }
}

void MapFrameWait::end() {
    if (!rules_.isWaiting()) return;
    rules_.end();
    timeout_->stop();
    step_->stop();
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    // What still waits runs on the next turn, after the frame being drawn now.
    hooks_.hold(false);
}

bool MapFrameWait::eventFilter(QObject* watched, QEvent* event) {
    // The first frame after the map view took the new map draws it; the rest follows after it.
    if (rules_.isWaiting() && watched == window_ && event->type() == QEvent::UpdateRequest && hooks_.mapTaken())
        step_->start();
    return QObject::eventFilter(watched, event);
}
