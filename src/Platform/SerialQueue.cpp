/*
 * Work passes from async() through pending_ to run(), which pops one item at a time and signals
 * drained_ for sync() once none is left. mutex_ guards that state; runningHere_ serialises work
 * run by submitters.
 */
#include "Platform/SerialQueue.h"

#include "Platform/CrashHandler.h"

#include <system_error>

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    std::lock_guard lock(mutex_);
    startWorker();
}

bool SerialQueue::startWorker() {
    // A started worker stays joinable until the destructor, so this never starts a second.
    if (thread_.joinable()) return true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined with mutex_ released, since run() needs it to drain pending_.
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::unique_lock lock(mutex_);
        if (!startWorker()) {
            // No worker: nothing is queued, so this runs after all that was submitted before.
            lock.unlock();
            const std::lock_guard here(runningHere_);
            work();
            return;
        }
        pending_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialQueue::sync() {
    // Work running on a submitting thread is waited for too.
    { const std::lock_guard here(runningHere_); }
    std::unique_lock lock(mutex_);
    // busy_ covers the item already popped but still running.
    drained_.wait(lock, [this] { return pending_.empty() && !busy_; });
}

void SerialQueue::run() {
    CrashHandler::prepareThread();
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) {
            // Reached only with pending_ empty, so stopping still runs what was queued.
            if (stopping_) return;
            continue;
        }
        auto work = std::move(pending_.front());
        pending_.pop_front();
        busy_ = true;
        // Released so that work can itself call async() without deadlocking.
        lock.unlock();
        work();
        lock.lock();
        busy_ = false;
        if (pending_.empty()) drained_.notify_all();
    }
}
