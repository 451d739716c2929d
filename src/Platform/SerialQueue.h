#pragma once
// A labelled serial queue: one worker thread runs submitted work in order. `sync()` blocks
// until everything submitted before it has run (the flush at termination). Destruction
// runs what is still queued, then joins. Any thread may submit; `sync()` must not be called
// from the queue's own work. While no thread can be had for it (the user's task limit), work
// runs on the thread that submits it, one at a time, and the queue tries for its thread again
// with the next.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    void async(std::function<void()> work);
    void sync();

private:
    void run();
    // Starts the worker unless it runs; false when no thread can be had. Under `mutex_`.
    bool startWorker();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
    // Held while work runs on a submitting thread, for want of the worker.
    std::mutex runningHere_;
};
