#include "Platform/DetachedJobs.h"

#include <condition_variable>
#include <mutex>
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
    {
        std::lock_guard lock(state.mutex);
        ++state.count;
    }
    std::thread([&state, job = std::move(job)]() mutable {
        CrashHandler::prepareThread();
        job();
        job = nullptr;  // whatever it captured goes before the job counts as ended
        // What the job's thread freed stays in its arena otherwise.
        FreedMemory::release();
        std::lock_guard lock(state.mutex);
        --state.count;
        state.finished.notify_all();
    }).detach();
}

bool waitForAll(std::chrono::milliseconds timeout) {
    Running& state = running();
    std::unique_lock lock(state.mutex);
    return state.finished.wait_for(lock, timeout, [&state] { return state.count == 0; });
}

}  // namespace DetachedJobs
