#include "MainWindow/StatusViews/CapacityOverviewRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int64_t GB = 1'000'000'000;

CapacityFigures figures(int64_t total, int64_t free, int64_t mapped, int64_t safe = 0,
                        CapacityScanState state = CapacityScanState::finished) {
    return {VolumeSpace{free, total}, mapped, safe, state};
}

// A point on the ring's centre line at `t` of the turn, clockwise from 12 o'clock.
QPointF ringPoint(double t, double radius = 32) {
    const double angle = t * 2 * std::numbers::pi - std::numbers::pi / 2;
    return {36 + radius * std::cos(angle), 36 + radius * std::sin(angle)};
}

TEST(CapacityOverviewRules, PercentRoundsHalvesAwayFromZero) {
    struct Case {
        int64_t mapped;
        int64_t total;
        const char* text;
    };
    // Free 0, so the whole volume is used and the mapped arc is not capped.
    for (const Case& c : {Case{125, 1000, "13%"}, Case{5, 1000, "1%"}, Case{45495, 100000, "45%"},
                          Case{0, 1000, "0%"}, Case{1000, 1000, "100%"}}) {
        const CapacityFigures f = figures(c.total, 0, c.mapped);
        EXPECT_EQ(f.centerValue(std::nullopt), c.text) << c.mapped << "/" << c.total;
        EXPECT_EQ(f.centerLabel(std::nullopt), "mapped");
    }
}

TEST(CapacityOverviewRules, DerivedQuantitiesClampFreeAndCapTheMappedArc) {
    // Free above the total is shown as the whole volume; negative free as none.
    EXPECT_EQ(figures(100, 150, 0).freeShown(), 100);
    EXPECT_EQ(figures(100, -5, 0).freeShown(), 0);
    EXPECT_EQ(figures(100, -5, 0).used(), 105);
    // A total of 0 still divides by 1.
    EXPECT_EQ(figures(0, 0, 10).divisor(), 1);
    EXPECT_FALSE(figures(0, 0, 10).cannotReconcile());

    const CapacityFigures f = figures(100, 40, 30);
    EXPECT_DOUBLE_EQ(f.mappedFraction(), 0.3);
    EXPECT_DOUBLE_EQ(f.outsideFraction(), 0.3);
    EXPECT_EQ(f.outsideBytes(), 30);
    EXPECT_DOUBLE_EQ(f.midpoint(CapacitySegment::mapped), 0.15);
    EXPECT_DOUBLE_EQ(f.midpoint(CapacitySegment::outside), 0.45);
    EXPECT_DOUBLE_EQ(f.midpoint(CapacitySegment::free), 0.8);

    // Mapped equal to used reconciles with an empty outside arc showing "0 GB".
    const CapacityFigures exact = figures(100 * GB, 40 * GB, 60 * GB);
    EXPECT_FALSE(exact.cannotReconcile());
    EXPECT_NEAR(exact.outsideFraction(), 0, 1e-12);
    EXPECT_EQ(capacityLegendRow(exact, CapacitySegment::outside).value, "0 GB");

    // The halo covers the selected footprint, a full circle at most.
    EXPECT_DOUBLE_EQ(figures(100, 40, 30, 25).haloFraction(), 0.25);
    EXPECT_DOUBLE_EQ(figures(100, 40, 30, 500).haloFraction(), 1.0);
    EXPECT_DOUBLE_EQ(figures(100, 40, 30, -5).haloFraction(), 0.0);
}

TEST(CapacityOverviewRules, OneByteBeyondUsedCannotBeReconciled) {
    const CapacityFigures f = figures(100 * GB, 40 * GB, 60 * GB + 1, 0, CapacityScanState::finished);
    EXPECT_TRUE(f.cannotReconcile());
    EXPECT_EQ(f.centerValue(std::nullopt), "\u2014");
    EXPECT_EQ(f.centerLabel(std::nullopt), "mapped");
    // The mapped arc stops where the free arc begins.
    EXPECT_DOUBLE_EQ(f.mappedFraction(), 0.6);
    EXPECT_NEAR(f.outsideFraction(), 0, 1e-12);

    const CapacityLegendRow outside = capacityLegendRow(f, CapacitySegment::outside);
    EXPECT_EQ(outside.title, "Cannot reconcile");
    EXPECT_EQ(outside.value, "\u2014");
    EXPECT_FALSE(outside.available);
    EXPECT_EQ(capacityLegendHint(outside.available, false), "Volume accounting cannot be reconciled");

    EXPECT_EQ(f.orbitHelp(), "Hover to inspect space; click an arc to keep it selected. Click the center to reset. "
                             "Mapped file sizes exceed reported used space; the ring is capped at that reported amount.");
    EXPECT_EQ(f.accessibilitySummary(),
              "60.0 GB mapped; file sizes exceed reported used space, so remaining space cannot be reconciled; "
              "40.0 GB free at scan start");

    // A pinned or hovered outside shows nothing rather than the next state.
    CapacityPinState pins;
    pins.selectedSegment = CapacitySegment::free;
    pins.hoveredLegend = CapacitySegment::outside;
    EXPECT_EQ(pins.active(true), std::nullopt);
    EXPECT_EQ(pins.active(false), CapacitySegment::outside);
}

TEST(CapacityOverviewRules, TextsFollowTheScanState) {
    struct Case {
        CapacityScanState state;
        const char* mapped;
        const char* outside;
        const char* summary;
    };
    for (const Case& c : {
             Case{CapacityScanState::scanning, "Mapped so far", "Not mapped yet",
                  "30.0 GB mapped so far, 30.0 GB not mapped yet, 40.0 GB free at scan start"},
             Case{CapacityScanState::stopped, "Mapped before stop", "Not mapped",
                  "30.0 GB mapped before stop, 30.0 GB not mapped, 40.0 GB free at scan start"},
             Case{CapacityScanState::finished, "Mapped", "Outside map",
                  "30.0 GB mapped, 30.0 GB outside map, 40.0 GB free at scan start"},
         }) {
        const CapacityFigures f = figures(100 * GB, 40 * GB, 30 * GB, 0, c.state);
        EXPECT_EQ(f.centerLabel(CapacitySegment::mapped), c.mapped);
        EXPECT_EQ(f.centerLabel(CapacitySegment::outside), c.outside);
        EXPECT_EQ(f.centerLabel(CapacitySegment::free), "Free");
        EXPECT_EQ(capacityLegendRow(f, CapacitySegment::mapped).title, c.mapped);
        EXPECT_EQ(capacityLegendRow(f, CapacitySegment::outside).title, c.outside);
        EXPECT_EQ(f.accessibilitySummary(), c.summary);
    }
    // Compact size texts in the centre; the raw mapped bytes, not the capped arc.
    const CapacityFigures f = figures(100 * GB, 40 * GB, 30 * GB);
    EXPECT_EQ(f.centerValue(CapacitySegment::mapped), "30 GB");
    EXPECT_EQ(f.centerValue(CapacitySegment::free), "40 GB");
}

TEST(CapacityOverviewRules, SelectedFootprintJoinsSummaryAndTooltip) {
    const CapacityFigures f = figures(100 * GB, 40 * GB, 30 * GB, 2 * GB);
    EXPECT_EQ(f.accessibilitySummary(),
              "30.0 GB mapped, 30.0 GB outside map, 40.0 GB free at scan start; 2.0 GB measured at scan in "
              "selected cleanup locations, actual savings may differ");
    EXPECT_EQ(f.orbitHelp(), "Hover to inspect space; click an arc to keep it selected. Click the center to reset. "
                             "Outer dashed arc: 2.0 GB selected cleanup footprint. Actual savings may differ.");
    EXPECT_EQ(figures(100 * GB, 40 * GB, 30 * GB).orbitHelp(),
              "Hover to inspect space; click an arc to keep it selected. Click the center to reset.");
}

TEST(CapacityOverviewRules, HitTestFindsSegmentsClockwiseFromTwelve) {
    const CapacityFigures f = figures(100, 40, 30);  // mapped 0…0.3, outside 0.3…0.6, free 0.6…1
    struct Case {
        QPointF point;
        std::optional<CapacitySegment> segment;
    };
    for (const Case& c : {
             Case{{36, 36}, std::nullopt},                          // centre
             Case{{36 + 22, 36}, std::nullopt},                     // edge of the centre disc
             Case{ringPoint(0.01), CapacitySegment::mapped},        // just right of 12 o'clock
             Case{ringPoint(0.25), CapacitySegment::mapped},        // 3 o'clock
             Case{ringPoint(0.45), CapacitySegment::outside},       // just before 6
             Case{ringPoint(0.75), CapacitySegment::free},          // 9 o'clock
             Case{ringPoint(0.99), CapacitySegment::free},          // just left of 12
             Case{ringPoint(0.25, 22.5), CapacitySegment::mapped},  // just outside the disc
         }) {
        EXPECT_EQ(f.segmentAt(c.point), c.segment) << c.point.x() << "," << c.point.y();
    }
    // The outside stretch of a not reconcilable volume is empty; its former place is free.
    const CapacityFigures over = figures(100, 40, 61);
    EXPECT_EQ(over.segmentAt(ringPoint(0.59)), CapacitySegment::mapped);
    EXPECT_EQ(over.segmentAt(ringPoint(0.61)), CapacitySegment::free);
}

TEST(CapacityPinState, HoverBeatsLegendBeatsPinAndClicksToggle) {
    CapacityPinState pins;
    EXPECT_EQ(pins.active(false), std::nullopt);

    pins.ringClick(CapacitySegment::mapped);
    EXPECT_EQ(pins.selectedSegment, CapacitySegment::mapped);
    pins.ringClick(CapacitySegment::free);  // another segment moves the pin
    EXPECT_EQ(pins.selectedSegment, CapacitySegment::free);
    pins.ringClick(CapacitySegment::free);  // the pinned one clears it
    EXPECT_EQ(pins.selectedSegment, std::nullopt);
    pins.ringClick(CapacitySegment::outside);
    pins.ringClick(std::nullopt);  // the centre clears it
    EXPECT_EQ(pins.selectedSegment, std::nullopt);

    pins.legendClick(CapacitySegment::mapped);
    EXPECT_EQ(pins.active(false), CapacitySegment::mapped);
    pins.legendHover(CapacitySegment::free, true, true);
    EXPECT_EQ(pins.active(false), CapacitySegment::free);
    pins.ringHover(CapacitySegment::outside);
    EXPECT_EQ(pins.active(false), CapacitySegment::outside);
    pins.ringHover(std::nullopt);  // pointer in the centre disc
    EXPECT_EQ(pins.active(false), CapacitySegment::free);
    pins.legendHover(CapacitySegment::free, false, true);
    pins.ringHoverEnded();
    EXPECT_EQ(pins.active(false), CapacitySegment::mapped);
    pins.legendClick(CapacitySegment::mapped);
    EXPECT_EQ(pins.selectedSegment, std::nullopt);
}

TEST(CapacityPinState, UnavailableRowsAndLostReconcileOnlyClear) {
    CapacityPinState pins;
    pins.legendHover(CapacitySegment::outside, true, false);  // a disabled row takes no hover
    EXPECT_EQ(pins.hoveredLegend, std::nullopt);
    pins.hoveredLegend = CapacitySegment::outside;
    pins.legendHover(CapacitySegment::outside, true, false);  // …and clears its own
    EXPECT_EQ(pins.hoveredLegend, std::nullopt);
    pins.hoveredLegend = CapacitySegment::free;
    pins.legendHover(CapacitySegment::outside, false, false);  // another row's hover stays
    EXPECT_EQ(pins.hoveredLegend, CapacitySegment::free);

    pins.selectedSegment = CapacitySegment::outside;
    pins.reconcileChanged(true, true);  // no change of state: the pin stays
    EXPECT_EQ(pins.selectedSegment, CapacitySegment::outside);
    pins.reconcileChanged(false, true);
    EXPECT_EQ(pins.selectedSegment, std::nullopt);
    pins.selectedSegment = CapacitySegment::mapped;
    pins.reconcileChanged(false, true);  // other pins survive
    EXPECT_EQ(pins.selectedSegment, CapacitySegment::mapped);
}

}  // namespace
