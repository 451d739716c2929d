// Detached jobs: counted from start to end, so that quitting can wait for the ones it stopped.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "Platform/DetachedJobs.h"

namespace {

using namespace std::chrono_literals;

TEST(DetachedJobs, WaitingEndsWhenTheLastJobHasReturnedAndReleasedItsCaptures) {
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    std::atomic<int> finished{0};

    DetachedJobs::run([gate, captured = std::move(captured), &finished] {
        gate.wait();
        ++finished;
    });
    DetachedJobs::run([&finished] { ++finished; });

    EXPECT_FALSE(DetachedJobs::waitForAll(50ms)) << "one job still waits";
    release.set_value();
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
    EXPECT_EQ(finished.load(), 2);
    EXPECT_TRUE(watch.expired()) << "a job's captures go before it counts as ended";
    EXPECT_TRUE(DetachedJobs::waitForAll(0ms)) << "nothing left: answers at once";
}

}  // namespace
