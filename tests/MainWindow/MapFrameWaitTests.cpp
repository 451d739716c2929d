// The wait for a new map's own frame: which maps are waited for (the rules, by tables), and the
// wait itself on a plain object standing in for the window: held until the frame after the map
// was taken, the glide of a finished map's tiles, the timeouts, and ending it early.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <vector>

#include "MainWindow/MapFrameWait.h"

using Start = MapFrameWaitRules::Start;
using AfterFrame = MapFrameWaitRules::AfterFrame;

namespace {

// Distinct trees: only their addresses matter.
const int treeA = 0, treeB = 0, treeC = 0, mapX = 0, mapY = 0;

}  // namespace

TEST(MapFrameWaitRules, WhichMapsAreWaitedFor) {
    struct Shown {
        const void* snapshot;
        const void* preview;
        bool painted = true;
        bool refreshedBefore = false;  // the window refreshed since the last step
        bool endBefore = false;        // the wait under way ended (its frame was drawn) before
        Start start;
        bool settles = false;
    };
    struct Case {
        const char* what;
        std::vector<Shown> steps;
    };
    const Case cases[] = {
        {"the scan's first partial tree", {{nullptr, &treeA, true, false, false, Start::wait}}},
        {"a later partial tree before the window refreshed",
         {{nullptr, &treeA, true, false, false, Start::wait},
          {nullptr, &treeB, true, false, true, Start::none}}},
        {"a later partial tree after the window refreshed",
         {{nullptr, &treeA, true, false, false, Start::wait},
          {nullptr, &treeB, true, true, true, Start::wait}}},
        {"a partial tree while one is awaited",
         {{nullptr, &treeA, true, false, false, Start::wait},
          {nullptr, &treeB, true, true, false, Start::none}}},
        {"the same partial tree again",
         {{nullptr, &treeA, true, false, false, Start::wait},
          {nullptr, &treeA, true, true, true, Start::none}}},
        {"a finished map", {{&mapX, nullptr, true, false, false, Start::wait, true}}},
        {"a finished map while a partial tree is awaited takes the wait over",
         {{nullptr, &treeA, true, false, false, Start::wait},
          {&mapX, nullptr, true, false, false, Start::takeOver, true}}},
        {"the same finished map again",
         {{&mapX, nullptr, true, false, false, Start::wait, true},
          {&mapX, nullptr, true, true, true, Start::none}}},
        {"another finished map waits even before a refresh",
         {{&mapX, nullptr, true, false, false, Start::wait, true},
          {&mapY, nullptr, true, false, true, Start::wait, true}}},
        {"hidden: nothing waits, and the trees count as seen",
         {{nullptr, &treeA, false, false, false, Start::none},
          {&mapX, &treeA, false, true, false, Start::none},
          {&mapX, &treeA, true, true, false, Start::none},
          {&mapX, &treeC, true, true, false, Start::wait}}},
        {"nothing shown", {{nullptr, nullptr, true, true, false, Start::none}}},
    };
    for (const Case& c : cases) {
        MapFrameWaitRules rules;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Shown& step = c.steps[i];
            if (step.endBefore) rules.end();
            if (step.refreshedBefore) rules.refreshed();
            EXPECT_EQ(rules.mapShown(step.snapshot, step.preview, step.painted), step.start)
                << c.what << ", step " << i;
            if (step.start != Start::none) {
                EXPECT_TRUE(rules.isWaiting()) << c.what << ", step " << i;
                EXPECT_EQ(rules.settles(), step.settles) << c.what << ", step " << i;
            }
        }
    }
}

TEST(MapFrameWaitRules, AFinishedMapsWaitGoesOnWhileItsTilesGlide) {
    MapFrameWaitRules rules;
    ASSERT_EQ(rules.mapShown(&mapX, nullptr, true), Start::wait);
    EXPECT_EQ(rules.frameDrawn(true), AfterFrame::startSettling);
    EXPECT_EQ(rules.frameDrawn(true), AfterFrame::stillSettling);
    EXPECT_EQ(rules.frameDrawn(false), AfterFrame::end);

    // A partial tree's frame ends the wait even while tiles move.
    rules.end();
    ASSERT_EQ(rules.mapShown(nullptr, &treeA, true), Start::wait);
    EXPECT_EQ(rules.frameDrawn(true), AfterFrame::end);

    // Taking a glide over starts its bound again.
    rules.end();
    rules.refreshed();
    ASSERT_EQ(rules.mapShown(nullptr, &treeB, true), Start::wait);
    ASSERT_EQ(rules.mapShown(&mapY, &treeB, true), Start::takeOver);
    EXPECT_EQ(rules.frameDrawn(true), AfterFrame::startSettling);
    rules.end();
    EXPECT_FALSE(rules.isWaiting());
    EXPECT_FALSE(rules.settles());
}

namespace {

// The window's stand-in: the wait watches it for update requests. Its timeouts are far off
// unless a test is about them, so that a busy machine cannot end a wait early.
struct Wait {
    explicit Wait(MapFrameWait::Timeouts timeouts = {60'000, 60'000}) {
        MapFrameWait::Hooks hooks;
        hooks.hold = [this](bool hold) { holds.push_back(hold); };
        hooks.mapTaken = [this] { return mapTaken; };
        hooks.mapMoving = [this] { return mapMoving; };
        wait = std::make_unique<MapFrameWait>(std::move(hooks), timeouts);
    }
    void frame() {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &update);
    }
    // Runs the turns of the event loop due now (the step after a frame).
    void turn() { QCoreApplication::processEvents(); }

    QObject window;
    std::vector<bool> holds;
    bool mapTaken = true;
    bool mapMoving = false;
    std::unique_ptr<MapFrameWait> wait;
};

}  // namespace

TEST(MapFrameWait, HoldsTheRefreshesUntilTheStepAfterTheFrameThatTookTheMap) {
    Wait w;
    w.wait->mapShown(nullptr, &treeA, &w.window);
    EXPECT_EQ(w.holds, std::vector<bool>{true});
    EXPECT_TRUE(w.wait->isWaiting());

    // A frame drawn before the map view took the map is not the one.
    w.mapTaken = false;
    w.frame();
    w.turn();
    EXPECT_TRUE(w.wait->isWaiting());

    // The frame that draws it: the wait ends on the step after it, not inside the frame.
    w.mapTaken = true;
    w.frame();
    EXPECT_TRUE(w.wait->isWaiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.wait->isWaiting(); }, 1000));
    EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));

    // No longer watched: frames change nothing, and ending again lets nothing go twice.
    w.frame();
    w.turn();
    w.wait->end();
    EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
}

TEST(MapFrameWait, AFinishedMapWaitsForItsTilesToStand) {
    Wait w;
    w.wait->mapShown(&mapX, nullptr, &w.window);
    w.mapMoving = true;
    for (int frame = 0; frame < 3; ++frame) {
        w.frame();
        w.turn();
        EXPECT_TRUE(w.wait->isWaiting()) << frame;
    }
    w.mapMoving = false;
    w.frame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.wait->isWaiting(); }, 1000));
    EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
}

TEST(MapFrameWait, EndsByItsTimeoutWhenNoFrameComesOrTheGlideGoesOn) {
    {
        Wait w({20, 60'000});
        w.wait->mapShown(nullptr, &treeA, &w.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.wait->isWaiting(); }, 5000));
        EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
    }
    {
        Wait w({60'000, 20});
        w.mapMoving = true;
        w.wait->mapShown(&mapX, nullptr, &w.window);
        w.frame();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.wait->isWaiting(); }, 5000));
        EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
    }
}

TEST(MapFrameWait, HiddenNothingWaitsAndEndingLetsTheRefreshesGo) {
    Wait w;
    w.wait->mapShown(nullptr, &treeA, nullptr);
    EXPECT_FALSE(w.wait->isWaiting());
    EXPECT_TRUE(w.holds.empty());

    w.wait->refreshed();
    w.wait->mapShown(nullptr, &treeB, &w.window);
    ASSERT_TRUE(w.wait->isWaiting());
    w.wait->end();  // the window was hidden
    EXPECT_FALSE(w.wait->isWaiting());
    EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
    w.frame();
    w.turn();
    EXPECT_EQ(w.holds, (std::vector<bool>{true, false}));
}
