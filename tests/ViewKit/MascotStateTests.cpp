/*
 * Drives the state objects behind two mascot views without a display, on a ManualTimeline that
 * moves only when a test advances it, so each check reads an exact moment. Pointer positions,
 * counts and the reduce-motion switch go in, and frames or angles come out. The tilt is checked
 * first as a plain function of the pointer, then through the spring that follows it. Later tests
 * cover the pulse ring, whose growth and removal are steps waiting on the same timeline, and the
 * orbit, which turns only once it has come on screen.
 */
#include <gtest/gtest.h>

#include "ViewKit/BrandPimmoState.h"
#include "ViewKit/ScanningPimmoState.h"
#include "ViewKit/ViewTimeline.h"

TEST(BrandPimmoState, TiltLeansTowardThePointerWithinEightDegrees) {
    struct Row {
        QPointF pointer;
        double tiltX, tiltY;
    };
    // The rows fit 0.42 degrees per point from a centre at (19, 19), limited to 8 either way. The
    // axes cross: at (19, 2) the pointer is 17 above the centre, so tiltX is 17 * 0.42 = 7.14,
    // while at (30, 19) it is 11 to the right, so tiltY is 4.62. At (-40, 100) both products pass
    // the limit and stop at -8.
    const Row rows[] = {
        {{19, 19}, 0, 0},    {{0, 0}, 7.98, -7.98}, {{38, 38}, -7.98, 7.98}, {{19, 2}, 7.14, 0},
        {{30, 19}, 0, 4.62}, {{-40, 100}, -8, -8},  {{200, -200}, 8, 8},
    };
    for (const Row& row : rows) {
        const BrandPimmoState::Tilt tilt = BrandPimmoState::tiltFor(row.pointer);
        EXPECT_NEAR(tilt.x, row.tiltX, 1e-9) << row.pointer.x() << "," << row.pointer.y();
        EXPECT_NEAR(tilt.y, row.tiltY, 1e-9) << row.pointer.x() << "," << row.pointer.y();
    }
}

TEST(BrandPimmoState, HoverSpringsToTheTiltAndBack) {
    ManualTimeline timeline;
    BrandPimmoState state(0, false, timeline, nullptr);
    state.pointerMoved({0, 0});
    EXPECT_TRUE(state.isHovering());
    EXPECT_TRUE(state.isAnimating());
    timeline.advance(0.07);
    const BrandPimmoState::Frame moving = state.frame();
    EXPECT_GT(moving.tiltX, 0.5);
    EXPECT_LT(moving.tiltX, 7.98);
    EXPECT_GT(moving.scale, 1.04);  // the 0.14 s lift is mostly done
    timeline.advance(2);
    EXPECT_FALSE(state.isAnimating());
    EXPECT_NEAR(state.frame().tiltX, 7.98, 1e-9);
    EXPECT_NEAR(state.frame().tiltY, -7.98, 1e-9);
    EXPECT_NEAR(state.frame().scale, 1.06, 1e-9);
    EXPECT_NEAR(state.frame().shadowOpacity, 0.22, 1e-9);

    state.pointerLeft();
    timeline.advance(2);
    EXPECT_FALSE(state.isHovering());
    // Compared exactly, not within a tolerance: a settled spring has to report its target itself,
    // not a tiny remainder.
    EXPECT_EQ(state.frame().tiltX, 0);
    EXPECT_EQ(state.frame().scale, 1);
}

TEST(BrandPimmoState, PulseOnlyWhenTheCountRises) {
    ManualTimeline timeline;
    BrandPimmoState state(2, false, timeline, nullptr);
    state.setSelectedSafeCount(3);
    // At once: small and opaque, not yet growing.
    EXPECT_TRUE(state.isPulseVisible());
    EXPECT_FALSE(state.isPulseExpanded());
    EXPECT_DOUBLE_EQ(state.frame().pulseScale, 0.78);
    EXPECT_DOUBLE_EQ(state.frame().pulseOpacity, 1);
    timeline.advance(0);  // the next turn of the main loop starts the growth
    EXPECT_TRUE(state.isPulseExpanded());
    timeline.advance(0.24);
    EXPECT_GT(state.frame().pulseScale, 0.78);
    EXPECT_LT(state.frame().pulseScale, 1.38);
    timeline.advance(0.25);  // 0.49 s after the rise: grown, still shown
    EXPECT_TRUE(state.isPulseVisible());
    EXPECT_NEAR(state.frame().pulseScale, 1.38, 1e-9);
    // Now 0.51 s after the rise, so the ring's removal must fall between 0.49 s and here.
    timeline.advance(0.02);
    EXPECT_FALSE(state.isPulseVisible());

    // The token has to stay the same through a fall from 3 to 1 and through a repeated 1, since
    // neither is a rise.
    const unsigned long long token = state.pulseToken();
    state.setSelectedSafeCount(1);
    state.setSelectedSafeCount(1);
    EXPECT_FALSE(state.isPulseVisible());
    EXPECT_EQ(state.pulseToken(), token);
}

TEST(BrandPimmoState, ASecondRiseRestartsTheRingAndOwnsItsRemoval) {
    ManualTimeline timeline;
    BrandPimmoState state(2, false, timeline, nullptr);
    state.setSelectedSafeCount(3);
    timeline.advance(0.3);
    state.setSelectedSafeCount(4);
    EXPECT_DOUBLE_EQ(state.frame().pulseScale, 0.78);  // small and opaque again
    EXPECT_DOUBLE_EQ(state.frame().pulseOpacity, 1);
    // This is 0.55 s after the first rise but only 0.25 s after the second. The removal still
    // waiting from the first rise must not hide the ring that the second one restarted.
    timeline.advance(0.25);  // past the first rise's removal time
    EXPECT_TRUE(state.isPulseVisible());
    timeline.advance(0.26);  // 0.5 s after the second rise
    EXPECT_FALSE(state.isPulseVisible());
}

TEST(BrandPimmoState, ReduceMotionStopsTiltLiftAndPulse) {
    ManualTimeline timeline;
    BrandPimmoState reduced(2, true, timeline, nullptr);
    reduced.pointerMoved({0, 0});
    reduced.setSelectedSafeCount(5);
    EXPECT_FALSE(reduced.isHovering());
    EXPECT_FALSE(reduced.isPulseVisible());
    EXPECT_FALSE(reduced.isAnimating());
    EXPECT_EQ(reduced.frame().tiltX, 0);

    // Switching it on while hovering and pulsing resets everything at once.
    BrandPimmoState state(2, false, timeline, nullptr);
    state.pointerMoved({0, 0});
    state.setSelectedSafeCount(3);
    timeline.advance(0.1);
    state.setReduceMotion(true);
    EXPECT_FALSE(state.isHovering());
    EXPECT_FALSE(state.isPulseVisible());
    EXPECT_FALSE(state.isAnimating());
    const BrandPimmoState::Frame frame = state.frame();
    EXPECT_EQ(frame.tiltX, 0);
    EXPECT_EQ(frame.tiltY, 0);
    EXPECT_EQ(frame.scale, 1);
    EXPECT_EQ(frame.shadowOpacity, 0);
    EXPECT_FALSE(frame.pulseShown);
    // Switching it off again changes nothing by itself.
    state.setReduceMotion(false);
    EXPECT_FALSE(state.isHovering());
}

TEST(ScanningPimmoState, OrbitTurnsClockwiseOnceEveryTwoPointFourSeconds) {
    ManualTimeline timeline;
    ScanningPimmoState state(false, timeline);
    EXPECT_FALSE(state.isOrbiting());  // until it comes on screen
    EXPECT_EQ(state.rotationDegrees(), 0);
    state.cameOnScreen();
    EXPECT_TRUE(state.isOrbiting());
    timeline.advance(0.6);
    // A turn takes 2.4 s, so 0.6 s gives 0.6 / 2.4 * 360 = 90 degrees. After one more whole turn
    // the angle reads 90 again, not 450.
    EXPECT_NEAR(state.rotationDegrees(), 90, 1e-6);
    timeline.advance(2.4);
    EXPECT_NEAR(state.rotationDegrees(), 90, 1e-6);

    state.setReduceMotion(true);
    EXPECT_FALSE(state.isOrbiting());
    EXPECT_EQ(state.rotationDegrees(), 0);  // arc at its start, dot at the top
    // No second cameOnScreen() is needed. The timeline stands at 3.0 s, which would read 90
    // degrees if the old start still counted, so an angle of 0 shows that the orbit took a new
    // start time.
    state.setReduceMotion(false);
    EXPECT_TRUE(state.isOrbiting());
    EXPECT_NEAR(state.rotationDegrees(), 0, 1e-9);  // starts again from rest

    ScanningPimmoState reduced(true, timeline);
    reduced.cameOnScreen();
    EXPECT_FALSE(reduced.isOrbiting());
}
