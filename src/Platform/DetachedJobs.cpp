#include "Platform/DetachedJobs.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "Platform/FreedMemory.h"
#include "Platform/CrashHandler.h"

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable finished;
    int count = 0;
};

// Never destroyed: a job may still end while the process's statics are torn down.
Running& running() {
    static Running* state = new Running;
    return *state;
}

}  // namespace

namespace DetachedJobs {

void run(std::function<void()> job) {
    Running& state = running();
    const auto ended = [&state] {
        std::lock_guard lock(state.mutex);
        --state.count;
        state.finished.notify_all();
    };
    // Counted before the thread starts, so that a job that ends at once is never counted below zero.
    {
        std::lock_guard lock(state.mutex);
        ++state.count;
    }
    try {
        std::thread([ended, job = std::move(job)]() mutable {
            CrashHandler::prepareThread();
            job();
            job = nullptr;  // whatever it captured goes before the job counts as ended
            // What the job's thread freed stays in its arena otherwise.
            FreedMemory::release();
            ended();
        }).detach();
    } catch (const std::system_error&) {
        ended();
        throw;
    }
}

bool threadCanStart() {
    try {
        std::thread([] {}).join();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool waitForAll(std::chrono::milliseconds timeout) {
    Running& state = running();
    std::unique_lock lock(state.mutex);
    return state.finished.wait_for(lock, timeout, [&state] { return state.count == 0; });
}

}  // namespace DetachedJobs
