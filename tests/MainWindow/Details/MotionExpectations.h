#pragma once
// What the inspectors' motion tests check again and again: a value caught between its start
// and its end while it moves (already at the end under reduce motion), and the shared ticker
// going idle once nothing moves.

#include "ViewKit/AnimationTicker.h"

#include <QTest>

#include <string>

#include <gtest/gtest.h>

inline ::testing::AssertionResult movingUnlessReduced(double value, double from, double to, bool reduceMotion) {
    const bool ok = reduceMotion ? value == to : (value - from) * (to - from) > 0 && (to - value) * (to - from) > 0;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << value << (reduceMotion ? " is not at the end " : " is not between ")
                                         << (reduceMotion ? "" : std::to_string(from) + " and ") << to;
}

inline bool tickerSettles() {
    return QTest::qWaitFor([] { return !AnimationTicker::shared().isRunning(); }, 2000);
}
