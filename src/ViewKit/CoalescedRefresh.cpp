/*
 * Requests collapse into one posted run through `pending_`: the first sets it and posts, later
 * ones return early, and a posted run that finds it cleared does nothing.
 */
#include "ViewKit/CoalescedRefresh.h"

#include <QMetaObject>

#include "ViewKit/ViewTimeline.h"

CoalescedRefresh::CoalescedRefresh(QObject* owner, std::function<void()> refresh, ViewTimeline* timeline)
    : owner_(owner), refresh_(std::move(refresh)), timeline_(timeline) {}

void CoalescedRefresh::request() {
    if (pending_) return;
    pending_ = true;
    // Posted with the owner as context: dropped with it, and run after what the loop already holds.
    if (timeline_) {
        timeline_->post(owner_, [this] { run(); });
    } else {
        QMetaObject::invokeMethod(owner_, [this] { run(); }, Qt::QueuedConnection);
    }
}

void CoalescedRefresh::flush() {
    if (pending_) run();
}

void CoalescedRefresh::runNow() {
    pending_ = true;
    run();
}

void CoalescedRefresh::hold(bool held) {
    held_ = held;
    if (held || !heldBack_) return;
    // Cleared before asking again, so one held-back refresh is requested once.
    heldBack_ = false;
    request();
}

void CoalescedRefresh::run() {
    if (!pending_) return;  // flushed meanwhile
    // Cleared before `refresh_`, or a request made inside it would be lost.
    pending_ = false;
    if (held_) {
        heldBack_ = true;
        return;
    }
    ++count_;
    refresh_();
}
