#include "Tools/AfterMove.h"

#include <QMetaObject>

#include <utility>

AfterMove::AfterMove(PathsChanged markStale, QObject* parent)
    : QObject(parent), markStale_(std::move(markStale)), link_(std::make_shared<Link>()) {
    link_->target = this;
}

AfterMove::~AfterMove() {
    std::lock_guard lock(link_->mutex);
    link_->target = nullptr;
}

PathsChanged AfterMove::stepOf(Mover mover) const {
    return [markStale = markStale_, link = link_, mover](const std::vector<std::string>& paths) {
        if (markStale) markStale(paths);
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
                if (mover != self || self == Mover::none) follow(paths);
            });
}
