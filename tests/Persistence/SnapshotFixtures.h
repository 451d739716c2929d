#pragma once
// Hand-built snapshots shaped like a scan's, and a field-by-field comparison of snapshots.

#include <gtest/gtest.h>

#include <string>

#include "Scanning/ScanSnapshot.h"

namespace tavrik::test {

// A snapshot of a small tree under `root` that uses every field: all seven categories, a
// summary node with excluded paths, a partial folder, a name that is not UTF-8, unreadable
// reasons and a finish time with microseconds.
ScanSnapshot fixtureSnapshot(const std::string& root, Timestamp finishedAt);

// A moment with a non-zero microsecond part.
Timestamp fixtureTime(int64_t secondsAfter2024 = 0);

// Every field equal, the trees compared node by node.
::testing::AssertionResult sameSnapshot(const ScanSnapshot& expected, const ScanSnapshot& actual);

}  // namespace tavrik::test
