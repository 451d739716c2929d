#pragma once
// Long work that runs on threads of its own (a scan can run for minutes, so it takes no slot
// of a bounded pool that short jobs would then wait for), counted so that the process can wait
// for the jobs it told to stop before it tears down its statics. Any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace DetachedJobs {

// Starts `job` on a new thread and returns at once. Throws `std::system_error` when no thread can
// be had (the user's task limit, no address space left): the job is not run and not counted.
void run(std::function<void()> job);

// Whether a new thread can be had now (none at the user's task limit, or with no address space
// left). For work that starts threads out of reach (the toolkit's), which would wait for good on
// one the system refused: it asks first and says why it cannot start.
bool threadCanStart();

// Waits until every job started through `run` has returned, at most `timeout`; whether none is
// left running.
bool waitForAll(std::chrono::milliseconds timeout);

// Starts `job` through `run` and waits for its answer at most `limit`: none when it has not
// answered by then (it may be waiting on a mount that does not answer). A job not waited for
// goes on alone and its answer is dropped, so it must hold whatever it reads.
template <typename Answer>
std::optional<Answer> answerWithin(std::chrono::milliseconds limit, std::function<Answer()> job) {
    struct Shared {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<Answer> answer;
    };
    auto shared = std::make_shared<Shared>();
    run([shared, job = std::move(job)] {
        Answer answer = job();
        std::lock_guard guard(shared->lock);
        shared->answer = std::move(answer);
        shared->answered.notify_all();
    });
    std::unique_lock guard(shared->lock);
    if (!shared->answered.wait_for(guard, limit, [&] { return shared->answer.has_value(); })) return std::nullopt;
    return std::move(shared->answer);
}

}  // namespace DetachedJobs
