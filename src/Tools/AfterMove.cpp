/*
 * Turns each finished run of moves into two effects: the stale marks, made at once on the calling
 * thread, and the `moved` signal, queued to this object's thread. Steps hold copies of the
 * callbacks and share the Link, so they may outlive the object.
 */
#include "Tools/AfterMove.h"

#include <QMetaObject>

#include <utility>

AfterMove::AfterMove(PathsChanged markStale, std::function<void()> markWidgetMapStale, QObject* parent)
    : QObject(parent),
      markStale_(std::move(markStale)),
      markWidgetMapStale_(std::move(markWidgetMapStale)),
      link_(std::make_shared<Link>()) {
    link_->target = this;
}

AfterMove::~AfterMove() {
    std::lock_guard lock(link_->mutex);
    link_->target = nullptr;
}

PathsChanged AfterMove::stepOf(Mover mover) const {
    std::function<void()> markWidget =
        mover == Mover::downloads ? markWidgetMapStale_ : std::function<void()>();
    return [markStale = markStale_, markWidget = std::move(markWidget), link = link_,
            mover](const std::vector<std::string>& paths) {
        if (markStale) markStale(paths);
        if (markWidget) markWidget();
        // The destructor clears `target` under the same mutex, so the object cannot go while the
        // call is being queued.
        std::lock_guard lock(link->mutex);
        AfterMove* target = link->target;
        if (!target) return;
        QMetaObject::invokeMethod(
            target, [target, mover, paths] { emit target->moved(mover, paths); }, Qt::QueuedConnection);
    };
}

void AfterMove::follow(Mover self, QObject* context,
                       std::function<void(const std::vector<std::string>& paths)> follow) {
    connect(this, &AfterMove::moved, context,
            [self, follow = std::move(follow)](Mover mover, const std::vector<std::string>& paths) {
                // A `none` follower also hears steps taken as `none`.
                if (mover != self || self == Mover::none) follow(paths);
            });
}
