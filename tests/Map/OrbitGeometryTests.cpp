#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Map/MapFixtures.h"
#include "Map/OrbitMap/OrbitGeometry.h"

using namespace tavrik::test;

namespace {

// The point at fraction t and distance ρ from the middle of a d × d square.
QPointF at(double diameter, double t, double rho) {
    return OrbitGeometry::pointAt({diameter / 2, diameter / 2}, t, rho);
}

}  // namespace

TEST(OrbitGeometry, SlicesSkipEmptyChildrenWithoutLeavingHoles) {
    const auto root = folder(
        "/r", {file("/r/a", 30), file("/r/zero", 0), file("/r/b", 10), file("/r/neg", -5), file("/r/c", 60)});
    const auto items = OrbitGeometry::items(*root);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].node->name, "a");
    EXPECT_EQ(items[1].node->name, "b");
    EXPECT_EQ(items[2].node->name, "c");
    EXPECT_DOUBLE_EQ(items[0].start, 0.0);
    EXPECT_DOUBLE_EQ(items[0].end, 0.3);
    EXPECT_DOUBLE_EQ(items[1].start, items[0].end);
    EXPECT_DOUBLE_EQ(items[2].start, items[1].end);
    EXPECT_DOUBLE_EQ(items[2].end, 1.0);

    EXPECT_TRUE(OrbitGeometry::items(*folder("/r", {})).empty());
    EXPECT_TRUE(OrbitGeometry::items(*folder("/r", {file("/r/a", 0), file("/r/b", 0)})).empty());
}

TEST(OrbitGeometry, EndsAreHeldAtOneWhileStartsKeepTheRunningSum) {
    // Nine ninths add up to 1.0000000000000002 in double arithmetic: no end may exceed 1, and
    // every start is the uncapped running sum.
    std::vector<DiskNodePtr> children;
    for (int i = 0; i < 9; ++i)
        children.push_back(file("/r/f" + std::to_string(i), 7));
    const auto items = OrbitGeometry::items(*folder("/r", children));
    ASSERT_EQ(items.size(), 9u);
    double sum = 0;
    for (const OrbitItem& item : items) {
        EXPECT_EQ(item.start, sum);
        EXPECT_LE(item.end, 1.0);
        sum += 7.0 / 63.0;
    }
    EXPECT_GT(sum, 1.0);
    EXPECT_EQ(items.back().end, 1.0);
}

TEST(OrbitGeometry, SectorArcsFollowTheGapAndSegmentRules) {
    struct Case {
        double start, end;
        double from, to;
        int segments;
    } cases[] = {
        {0.0, 1.0, 0.0025, 0.9975, 238},    // one child: a 0.005 gap at twelve o'clock
        {0.5, 0.501, 0.50018, 0.50082, 2},  // 0.001 of a turn: 18 % gaps, two segments
        {0.25, 0.5, 0.2525, 0.4975, 58},    // 0.245 · 240 = 58.8
        {0.3, 0.3, 0.3, 0.3, 2},            // empty: no gap, nothing visible
        {0.4, 0.39, 0.4, 0.4, 2},           // reversed by rounding: no gap, zero sweep
    };
    for (const Case& c : cases) {
        const OrbitSector::Arc arc = OrbitSector{c.start, c.end}.arc();
        EXPECT_NEAR(arc.from, c.from, 1e-12) << c.start << "…" << c.end;
        EXPECT_NEAR(arc.to, c.to, 1e-12) << c.start << "…" << c.end;
        EXPECT_EQ(arc.segments, c.segments) << c.start << "…" << c.end;
    }
}

TEST(OrbitGeometry, SectorOutlineRunsOutAlongTheOuterArcAndBackAlongTheInner) {
    const QRectF square(0, 0, 216, 216);  // ring radius 100
    const OrbitSector sector{0.0, 0.25, 0.52, 1.0};
    const OrbitSector::Arc arc = sector.arc();
    const QPainterPath path = sector.path(square);
    // Move, n outer lines, one line inward, n inner lines, and the closing line.
    ASSERT_EQ(path.elementCount(), 2 * arc.segments + 3);
    const auto point = [&](int i) { return QPointF(path.elementAt(i).x, path.elementAt(i).y); };
    const auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; };
    EXPECT_TRUE(near(point(0), at(216, arc.from, 100)));
    EXPECT_TRUE(near(point(arc.segments), at(216, arc.to, 100)));
    EXPECT_TRUE(near(point(arc.segments + 1), at(216, arc.to, 52)));
    EXPECT_TRUE(near(point(2 * arc.segments + 1), at(216, arc.from, 52)));
    // Twelve o'clock is straight up and a quarter turn is to the right.
    EXPECT_TRUE(near(at(216, 0, 100), QPointF(108, 8)));
    EXPECT_TRUE(near(at(216, 0.25, 100), QPointF(208, 108)));
    // The outline of a non-square rectangle uses its shorter side.
    EXPECT_DOUBLE_EQ(OrbitGeometry::ringRadius(QRectF(0, 0, 300, 116)), 50);
}

TEST(OrbitGeometry, SectorBoundsHoldTheOutlineTightly) {
    const QRectF square(0, 0, 216, 216);
    // Spans past each quarter of the turn, within one quarter, a sliver, the whole turn and bands.
    const OrbitSector sectors[] = {
        {0.0, 0.25, 0.52, 1.0},  {0.2, 0.3, 0.52, 1.0},   {0.45, 0.55, 0.52, 1.0},
        {0.7, 0.8, 0.52, 1.0},   {0.6, 0.95, 0.52, 1.0},  {0.05, 0.2, 0.52, 1.0},
        {0.1234, 0.1244, 0.52, 1.0}, {0.0, 1.0, 0.52, 1.0}, {0.3, 0.9, 0.97, 1.0},
        {0.3, 0.9, 0.52, 0.56},
    };
    for (const OrbitSector& sector : sectors) {
        const QRectF outline = sector.path(square).boundingRect();
        const QRectF bounds = sector.bounds(square);
        EXPECT_TRUE(bounds.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(outline)) << sector.start << "…" << sector.end;
        EXPECT_LT(std::abs(bounds.left() - outline.left()) + std::abs(bounds.right() - outline.right()) +
                      std::abs(bounds.top() - outline.top()) + std::abs(bounds.bottom() - outline.bottom()),
                  0.5)
            << sector.start << "…" << sector.end;
    }
}

TEST(OrbitGeometry, HitTestBandBoundariesAndReveal) {
    const auto root = folderOfSizes("/r", {50, 50});
    const auto items = OrbitGeometry::items(*root);  // a: 0–0.5, b: 0.5–1
    const double d = 216;                            // r = 100, the band from 52 to 100
    struct Case {
        QPointF point;
        double reveal;
        const char* expected;  // name, or nullptr for a miss
    } cases[] = {
        {{108, 108}, 1, nullptr},         // the exact centre
        {at(d, 0.1, 51.9), 1, nullptr},   // inside the centre disc
        {at(d, 0.1, 52), 1, "a"},         // inner bound included
        {at(d, 0.1, 100), 1, "a"},        // outer bound included
        {at(d, 0.1, 100.1), 1, nullptr},  // in the margin
        {{0, 0}, 1, nullptr},             // a corner of the square
        {at(d, 0.5, 80), 1, "b"},         // a shared boundary belongs to the later slice
        {at(d, 0.0, 80), 1, "a"},         // twelve o'clock is the start of the turn
        {at(d, 0.999, 80), 1, "b"},       // a point in the gap belongs to its slice
        {at(d, 0.5, 80), 0.4, nullptr},   // not yet swept
        {at(d, 0.4, 80), 0.4, "a"},       // swept exactly to the point
        {at(d, 0.1, 80), 0, nullptr},     // nothing swept
    };
    for (const Case& c : cases) {
        const OrbitItem* hit = OrbitGeometry::itemAt(items, c.point, d, c.reveal);
        if (c.expected) {
            ASSERT_NE(hit, nullptr) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(hit->node->name, c.expected);
        } else {
            EXPECT_EQ(hit, nullptr) << c.point.x() << "," << c.point.y();
        }
    }
    EXPECT_EQ(OrbitGeometry::itemAt({}, at(d, 0.1, 80), d, 1), nullptr);
}

TEST(OrbitGeometry, HitTestAgreesWithALinearScanOverManySlices) {
    std::vector<DiskNodePtr> children;
    for (int i = 0; i < 300; ++i)
        children.push_back(file("/r/f" + std::to_string(i), 1 + (i * 7919) % 1000));
    const auto items = OrbitGeometry::items(*folder("/r", children));
    for (int k = 0; k < 2000; ++k) {
        const double t = k / 2000.0;
        const OrbitItem* expected = nullptr;
        for (const OrbitItem& item : items) {
            if (item.start <= t && t < item.end) {
                expected = &item;
                break;
            }
        }
        EXPECT_EQ(OrbitGeometry::itemAt(items, at(400, t, 150), 400, 1), expected) << t;
    }
}

TEST(OrbitGeometry, LabelCandidatesAreTheFiveLargestWideSlices) {
    // Six slices of at least 0.12 of a turn and two narrow ones; b and e are equal.
    const auto root = folderOfSizes("/r", {130, 150, 122, 200, 150, 125, 58, 65});
    const auto candidates = OrbitGeometry::labelCandidates(OrbitGeometry::items(*root));
    std::string names;
    for (const OrbitItem& item : candidates)
        names += item.node->name;
    EXPECT_EQ(names, "dbeaf");
}

TEST(OrbitGeometry, LayoutChoosesSideBySideOrStackedAndTheDiameter) {
    struct Case {
        QSizeF size;
        bool sideBySide;
        double diameter;
    } cases[] = {
        {{600, 800}, true, 324}, {{599, 260}, false, 122.2}, {{599, 259}, true, 247},
        {{300, 200}, true, 88},  {{1400, 900}, true, 470},   {{400, 1000}, false, 350},
    };
    for (const Case& c : cases) {
        const OrbitGeometry::Layout layout = OrbitGeometry::layout(c.size);
        EXPECT_EQ(layout.sideBySide, c.sideBySide) << c.size.width() << "×" << c.size.height();
        EXPECT_NEAR(layout.diameter, c.diameter, 1e-9) << c.size.width() << "×" << c.size.height();
    }
}
