#pragma once
// Background work a test holds back: a model given `runner()` queues each job here instead of
// starting it, and the test runs the jobs one at a time on its own thread, each followed by the
// steps it handed back to the main thread, so the order of work and results is the test's choice.
// While it refuses threads, the runner throws as `std::thread` does when none can be had.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cerrno>
#include <deque>
#include <functional>
#include <system_error>

namespace tavrik::test {

class HeldJobs {
public:
    std::function<void(std::function<void()>)> runner() {
        return [this](std::function<void()> job) {
            if (refusing_) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            jobs_.push_back(std::move(job));
        };
    }

    void refuseThreads(bool refuse) { refusing_ = refuse; }

    // Runs the oldest job, then the steps it posted.
    void runNext() {
        ASSERT_FALSE(jobs_.empty());
        ran_.push_back(std::move(jobs_.front()));
        jobs_.pop_front();
        ran_.back()();
        QCoreApplication::processEvents();
    }

    size_t size() const { return jobs_.size(); }
    bool empty() const { return jobs_.empty(); }

private:
    std::deque<std::function<void()>> jobs_;
    // Jobs that ran, kept with what they hold (a run's cancellation token) for the test to read.
    std::deque<std::function<void()>> ran_;
    bool refusing_ = false;
};

}  // namespace tavrik::test
