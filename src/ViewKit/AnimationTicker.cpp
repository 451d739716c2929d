/*
 * Runs one timer for a map of callbacks, starting it with the first client and stopping it with
 * the last. Ids count up from 1, which leaves 0 free to mean no client, and the ordered map calls
 * clients in the order they were added.
 */
#include "ViewKit/AnimationTicker.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <vector>

AnimationTicker::AnimationTicker(QObject* parent) : QObject(parent) {}

AnimationTicker::~AnimationTicker() = default;

AnimationTicker& AnimationTicker::shared() {
    static AnimationTicker* ticker = new AnimationTicker(QCoreApplication::instance());
    return *ticker;
}

AnimationTicker::ClientId AnimationTicker::add(std::function<void()> onFrame) {
    const ClientId id = nextId_++;
    clients_.emplace(id, std::move(onFrame));
    updateTimer();
    return id;
}

void AnimationTicker::remove(ClientId id) {
    if (clients_.erase(id) > 0) updateTimer();
}

void AnimationTicker::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    ++frameCount_;
    // The ids are copied first because a callback may add or remove clients; one added now waits
    // for the next frame.
    std::vector<ClientId> ids;
    ids.reserve(clients_.size());
    for (const auto& [id, frame] : clients_)
        ids.push_back(id);
    for (ClientId id : ids) {
        auto it = clients_.find(id);
        if (it == clients_.end()) continue;  // removed by an earlier client this frame
        // A copy, so a client that removes itself does not destroy the function it is running in.
        std::function<void()> frame = it->second;
        frame();
    }
}

void AnimationTicker::updateTimer() {
    const bool wanted = !clients_.empty();
    if (wanted == timer_.isActive()) return;
    if (wanted) {
        timer_.start(kFrameIntervalMs, Qt::PreciseTimer, this);
    } else {
        timer_.stop();
    }
    emit runningChanged(wanted);
}
