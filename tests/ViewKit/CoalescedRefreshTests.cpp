/*
 * Checks when a CoalescedRefresh runs its callback: requests made in one turn collapse into one
 * run on the next, while runNow, flush and hold move, absorb or delay that run. The tests count
 * runs in a local variable and advance turns by hand, through processEvents or a ManualTimeline,
 * so a run in the wrong turn shows up as a wrong count. The owner passed at construction bounds
 * the work: a request still waiting when it is destroyed never runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <memory>
#include <utility>

#include "ViewKit/CoalescedRefresh.h"
#include "ViewKit/ViewTimeline.h"

TEST(CoalescedRefresh, RequestsOfOneTurnBecomeOneRefreshOnTheNext) {
    QObject owner;
    int runs = 0;
    // The callback is built before the object it calls, so it goes through this pointer, which
    // must be set before the first turn runs the callback.
    CoalescedRefresh* self = nullptr;
    bool requestWhileRunning = true;
    CoalescedRefresh refresh(&owner, [&] {
        ++runs;
        // A request from inside the refresh waits for the turn after.
        if (std::exchange(requestWhileRunning, false)) self->request();
    });
    self = &refresh;

    refresh.request();
    refresh.request();
    refresh.request();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(refresh.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    // The request made inside the callback must outlast the run that made it, or the second run
    // would be lost.
    EXPECT_TRUE(refresh.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(refresh.isPending());
    EXPECT_EQ(refresh.count(), 2);
}

TEST(CoalescedRefresh, RunningNowAnswersTheWaitingRequest) {
    QObject owner;
    int runs = 0;
    CoalescedRefresh refresh(&owner, [&] { ++runs; });

    refresh.flush();  // nothing waits
    EXPECT_EQ(runs, 0);
    refresh.runNow();  // runs whether or not asked
    EXPECT_EQ(runs, 1);

    refresh.request();
    refresh.runNow();
    // runNow has used up the waiting request; had it stayed posted, this turn would make runs 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);

    refresh.request();
    refresh.flush();
    refresh.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(refresh.count(), 3);
}

TEST(CoalescedRefresh, ATimelineDecidesTheTurnAndNothingRunsForAGoneOwner) {
    for (const bool withTimeline : {false, true}) {
        SCOPED_TRACE(withTimeline ? "timeline" : "event loop");
        // Declared before the refresh that keeps a pointer to it, so it is destroyed after it.
        ManualTimeline timeline;
        const auto nextTurn = [&] {
            if (withTimeline)
                timeline.advance(0);
            else
                QCoreApplication::processEvents();
        };
        int runs = 0;
        auto owner = std::make_unique<QObject>();
        auto refresh = std::make_unique<CoalescedRefresh>(
            owner.get(), [&] { ++runs; }, withTimeline ? &timeline : nullptr);
        refresh->request();
        if (withTimeline) {
            QCoreApplication::processEvents();  // the event loop's turn is not the timeline's
            EXPECT_EQ(runs, 0);
        }
        nextTurn();
        EXPECT_EQ(runs, 1);

        refresh->request();
        owner.reset();
        nextTurn();  // the posted refresh went with its owner
        EXPECT_EQ(runs, 1);
    }
}

TEST(CoalescedRefresh, AHeldRefreshWaitsAndRunsOnceOnTheTurnAfterTheRelease) {
    QObject owner;
    int runs = 0;
    CoalescedRefresh refresh(&owner, [&] { ++runs; });

    // Nothing came due while held: releasing runs nothing.
    refresh.hold(true);
    refresh.hold(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);

    refresh.hold(true);
    refresh.request();
    QCoreApplication::processEvents();
    refresh.runNow();
    refresh.request();
    refresh.flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    // A refresh is owed here, yet isPending is false: it reports a scheduled turn, and a held
    // refresh has none until the release.
    EXPECT_FALSE(refresh.isPending());

    refresh.hold(false);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(refresh.isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(refresh.count(), 1);
}
