/*
 * Exercises the state that parallel child scans share while their root folder is measured. Most
 * tests feed children in by index, through finish for a done result or storeActive for one still
 * in flight, then look at the snapshot or at the partial roots handed to a receiver on a serial
 * queue. Partial roots depend on time, so a fake clock is moved by hand, and queue.sync() must
 * come before the deliveries are read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "Scanning/DirectoryWalk.h"
#include "Scanning/ParallelRootState.h"
#include "Scanning/ScannerTestSupport.h"

using tavrik::test::FakeClock;

namespace {

DiskNodePtr fileNode(const std::string& path, int64_t bytes) {
    DiskNode node;
    node.path = path;
    node.name = path.substr(path.rfind('/') + 1);
    node.bytes = bytes;
    return makeNode(std::move(node));
}

ParallelChildResult childResult(const std::string& path, int64_t bytes) {
    ParallelChildResult result;
    result.node = fileNode(path, bytes);
    result.files = 1;
    return result;
}

// The receiver captures this, so a fixture must stay where it was built. state is declared last
// because its initialiser hands over the queue and clock, which must be constructed by then; it is
// also released first.
struct StateFixture {
    explicit StateFixture(size_t count)
        : state(ParallelRootState::make(
              "/r", DiskCategory::files, count, nullptr,
              [this](const DiskNodePtr& node, const std::vector<LargeFile>&) {
                  // The receiver runs on the queue, apart from the test's thread, so appends are
                  // locked; the tests read delivered after queue.sync().
                  std::lock_guard guard(mutex);
                  delivered.push_back(node);
              },
              queue, clock)) {}

    FakeClock clock;
    SerialQueue queue{"com.tavrik.scan-partials"};
    std::mutex mutex;
    std::vector<DiskNodePtr> delivered;
    std::shared_ptr<ParallelRootState> state;
};

}  // namespace

TEST(ParallelRootState, RootShapeWithOtherLast) {
    struct Case {
        std::vector<int64_t> sizes;
        size_t visible;
        int64_t other;
    };
    // Twenty sizes from 100 to 2000 leave 17 children visible and fold the smallest three, 600
    // bytes, into the summary. Seventeen equal sizes just fit, so no summary appears. A child of 0
    // bytes gets no place under the root yet still counts as a visited file.
    const std::vector<Case> cases = {
        {[] {
             std::vector<int64_t> sizes;
             for (int64_t index = 1; index <= 20; ++index)
                 sizes.push_back(index * 100);
             return sizes;
         }(),
         17, 100 + 200 + 300},
        {std::vector<int64_t>(17, 50), 17, 0},
        {{10, 20, 0, 30}, 3, 0},
    };
    for (const Case& c : cases) {
        StateFixture fixture(c.sizes.size());
        for (size_t index = 0; index < c.sizes.size(); ++index) {
            fixture.state->finish(index, childResult("/r/c" + std::to_string(100 + index), c.sizes[index]));
        }
        ScanSnapshot snapshot = fixture.state->snapshot(VolumeSpace{}, false);
        const DiskNode& root = *snapshot.root;
        ASSERT_EQ(root.children.size(), c.visible + (c.other > 0 ? 1 : 0));
        for (size_t index = 1; index < c.visible; ++index) {
            // This must hold between neighbours even for the seventeen equal sizes, so ranksHigher
            // needs a tie-break beyond bytes. The summary is left out: it comes last although its
            // 600 bytes exceed the 400 of the smallest visible child.
            EXPECT_TRUE(DiskScanner::ranksHigher(*root.children[index - 1], *root.children[index]));
        }
        if (c.other > 0) {
            const DiskNode& other = *root.children.back();
            EXPECT_TRUE(other.isSummary);
            EXPECT_FALSE(other.isPartial);
            EXPECT_EQ(other.path, "/r/__other");
            EXPECT_EQ(other.bytes, c.other);
            EXPECT_EQ(other.excludedPaths.size(), 17u);
        }
        int64_t total = 0;
        for (int64_t size : c.sizes)
            total += size;
        EXPECT_EQ(root.bytes, total);
        EXPECT_EQ(snapshot.visitedFileCount, static_cast<int64_t>(c.sizes.size()));
        EXPECT_EQ(snapshot.visitedFolderCount, 1);
    }
}

TEST(ParallelRootState, TieForTheLastPlaceKeepsTheSmallerPath) {
    std::vector<DiskNodePtr> visible;
    int64_t hidden = 0;
    for (int index = 0; index < 16; ++index) {
        ParallelRootState::keepLargest(fileNode("/r/big" + std::to_string(index), 1000), visible, hidden);
    }
    // The sixteen large nodes and /r/m fill the 17 places. /r/z ties with /r/m and loses on path,
    // so 10 bytes go to hidden; /r/a then pushes /r/m out, which makes 20.
    ParallelRootState::keepLargest(fileNode("/r/m", 10), visible, hidden);
    ParallelRootState::keepLargest(fileNode("/r/z", 10), visible, hidden);
    ParallelRootState::keepLargest(fileNode("/r/a", 10), visible, hidden);
    EXPECT_EQ(hidden, 20);
    bool hasA = false;
    for (const DiskNodePtr& node : visible)
        hasA = hasA || node->path == "/r/a";
    EXPECT_TRUE(hasA);
}

TEST(ParallelRootState, MergesSamplesAndLargestFiles) {
    StateFixture fixture(5);
    for (size_t child = 0; child < 5; ++child) {
        ParallelChildResult result;
        for (int index = 0; index < 10; ++index) {
            // The sizes run from 100,000,000 to 100,000,049 without a tie, so the best 20 end at
            // 100,000,030 and come from children 3 and 4.
            result.largest.push_back({"/r/c" + std::to_string(child) + "/f" + std::to_string(index),
                                      100'000'000 + static_cast<int64_t>(child * 10 + index)});
        }
        if (child == 0) {
            for (int index = 0; index < 25; ++index) {
                const std::string path = "/r/c0/bad" + std::to_string(index);
                result.issuePaths.push_back(path);
                // Only even paths get a reason, so /r/c0/bad1 must come out with the fallback
                // couldNotMeasure.
                if (index % 2 == 0) result.issueReasons[path] = "Access denied";
            }
            result.issueCount = 25;
        }
        fixture.state->finish(child, std::move(result));
    }
    ScanSnapshot snapshot = fixture.state->snapshot(VolumeSpace{}, false);
    ASSERT_EQ(snapshot.largestFiles.size(), 20u);
    EXPECT_EQ(snapshot.largestFiles.front().bytes, 100'000'049);
    EXPECT_EQ(snapshot.largestFiles.back().bytes, 100'000'030);
    EXPECT_EQ(snapshot.unreadableItems, 25);
    EXPECT_EQ(snapshot.unreadablePaths.size(), 20u);
    EXPECT_EQ(snapshot.unreadableReasons->at("/r/c0/bad1"), ScanIssueReason::couldNotMeasure);
    EXPECT_EQ(snapshot.unreadableReasons->at("/r/c0/bad0"), ScanIssueReason::accessDenied);
}

TEST(ParallelRootState, PartialRootsAreThrottledCoalescedAndShowWhatIsInFlight) {
    StateFixture fixture(3);
    ParallelRootState& state = *fixture.state;
    DiskNode partialChild;
    partialChild.path = "/r/a";
    partialChild.name = "a";
    partialChild.bytes = 500;
    partialChild.isDirectory = true;
    partialChild.isPartial = true;
    DiskNodePtr inFlight = makeNode(partialChild);

    state.storeActive(0, inFlight, {});  // less than 0.4 s after creation: nothing built
    fixture.queue.sync();
    EXPECT_TRUE(fixture.delivered.empty());

    fixture.clock.now += 0.5;
    // A root is due now. The earlier call built nothing, but its node was kept: 500 bytes for
    // child 0 plus 300 here give the 800 checked below.
    state.storeActive(1, fileNode("/r/b", 300), {});
    state.storeActive(1, fileNode("/r/b", 400), {});  // within 0.4 s of the last: not built
    fixture.queue.sync();
    ASSERT_EQ(fixture.delivered.size(), 1u);
    const DiskNode& root = *fixture.delivered[0];
    EXPECT_TRUE(root.isPartial);
    EXPECT_EQ(root.bytes, 800);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].get(), inFlight.get());

    fixture.clock.now += 0.5;
    // Finishing child 0 replaces its 500 bytes in flight with 700 instead of adding to them, so
    // the total is 700 + 400 = 1100. Child 2 has not finished, yet the snapshot's root is not
    // marked partial.
    fixture.state->finish(0, childResult("/r/a", 700));
    fixture.state->finish(1, childResult("/r/b", 400));
    fixture.queue.sync();
    ScanSnapshot snapshot = fixture.state->snapshot(VolumeSpace{}, false);
    EXPECT_FALSE(snapshot.root->isPartial);
    EXPECT_EQ(snapshot.root->bytes, 1100);
}

TEST(ParallelRootState, SlowReceiverGetsOnlyTheNewest) {
    FakeClock clock;
    SerialQueue queue("com.tavrik.scan-partials");
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::vector<int64_t> seen;
    auto state = ParallelRootState::make(
        "/r", DiskCategory::files, 10, nullptr,
        [&](const DiskNodePtr& node, const std::vector<LargeFile>&) {
            std::unique_lock guard(mutex);
            seen.push_back(node->bytes);
            // Waiting gives up the mutex, so the test's thread can look at seen while the receiver
            // is held here. Once open is true, the second delivery passes straight through.
            released.wait(guard, [&] { return open; });
        },
        queue, clock);
    for (int step = 1; step <= 5; ++step) {
        // Each step moves past the throttle, so all five roots are built. Those of 200 to 500
        // bytes arrive while the first is held, and each newer one takes the place of the one
        // waiting.
        clock.now += 0.5;
        state->storeActive(0, fileNode("/r/a", step * 100), {});
        while (step == 1) {  // wait until the first delivery is inside the receiver
            std::lock_guard guard(mutex);
            if (!seen.empty()) break;
        }
    }
    {
        std::lock_guard guard(mutex);
        open = true;
    }
    released.notify_all();
    queue.sync();
    ASSERT_EQ(seen.size(), 2u);  // the first, then only the newest of the four built meanwhile
    EXPECT_EQ(seen[0], 100);
    EXPECT_EQ(seen[1], 500);
}
