// Detached jobs: counted from start to end, so that quitting can wait for the ones it stopped.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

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

// The answer of a job that answers in time, and none for one that does not, with no wait past
// the limit; the late job still ends on its own.
TEST(DetachedJobs, AnAnswerIsTakenOnlyWithinTheLimit) {
    EXPECT_EQ(DetachedJobs::answerWithin<int>(10s, [] { return 7; }), 7);

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> answered{false};
    const auto started = std::chrono::steady_clock::now();
    const std::optional<int> late = DetachedJobs::answerWithin<int>(50ms, [gate, &answered] {
        gate.wait();
        answered = true;
        return 8;
    });
    EXPECT_FALSE(late);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "waited for the late job";
    release.set_value();
    ASSERT_TRUE(DetachedJobs::waitForAll(10s));
    EXPECT_TRUE(answered);
}

}  // namespace
