#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Platform/SerialQueue.h"

TEST(SerialQueue, RunsInOrderAndSyncWaitsForQueuedWork) {
    SerialQueue queue("test.serial");
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        queue.async([&seen, i] {
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            seen.push_back(i);
        });
    }
    queue.sync();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(SerialQueue, SubmissionsFromManyThreadsAllRunBeforeDestruction) {
    std::atomic<int> count{0};
    {
        SerialQueue queue("test.many");
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 250; ++i) queue.async([&] { ++count; });
            });
        }
        for (auto& t : threads) t.join();
    }
    EXPECT_EQ(count.load(), 1000);
}

TEST(SerialQueue, SyncOnIdleQueueReturns) {
    // A queue that never had work, and one whose work has all run: sync returns without waiting
    // for a wake-up that is not coming.
    SerialQueue queue("test.idle");
    auto syncReturns = [&queue] {
        std::promise<void> returned;
        std::future<void> done = returned.get_future();
        std::thread waiter([&] {
            queue.sync();
            returned.set_value();
        });
        const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!inTime) queue.async([] {});  // frees a waiter stuck on the idle queue
        waiter.join();
        return inTime;
    };
    EXPECT_TRUE(syncReturns());
    std::atomic<bool> ran{false};
    queue.async([&ran] { ran = true; });
    queue.sync();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(syncReturns());
}
