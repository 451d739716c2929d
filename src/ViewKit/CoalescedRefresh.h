#pragma once
// A view's refresh, run at most once per turn of the event loop: any number of requests made
// while the loop handles one turn (a step of the model, then one of the window state, then a
// pointer change) become one refresh on the next turn, which then reads everything as it stands.
// A composite view connects the signals of the slices it reads to `request`. Requests made
// while the refresh runs wait for the next turn. The refresh never runs once `owner` is gone.
// Main thread only.
//
// The next turn is the Qt event loop's, or, given a timeline, the one its `post` runs (a
// hand-driven timeline in tests, so that the refresh and the animations it starts move together).

#include <QObject>

#include <functional>

class ViewTimeline;

class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* owner, std::function<void()> refresh, ViewTimeline* timeline = nullptr);
    CoalescedRefresh(const CoalescedRefresh&) = delete;
    CoalescedRefresh& operator=(const CoalescedRefresh&) = delete;

    void request();
    // Runs a requested refresh now, not waiting for the next turn; nothing when none waits.
    void flush();
    // Refreshes now whether or not one was requested; a request waiting is answered by it.
    void runNow();
    // Asked for and not run yet, also while held back.
    bool isPending() const { return pending_; }
    // While held, a refresh that comes due (asked for, flushed or run now) waits; releasing the
    // hold asks for the one that waited on the next turn.
    void hold(bool held);
    // Refreshes run so far (requests and flushes that found nothing pending not counted).
    int count() const { return count_; }

private:
    void run();

    QObject* owner_;
    std::function<void()> refresh_;
    ViewTimeline* timeline_;
    bool pending_ = false;
    bool held_ = false;
    bool heldBack_ = false;  // a refresh came due while held
    int count_ = 0;
};
