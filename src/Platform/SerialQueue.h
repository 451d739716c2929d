#pragma once
// A labelled serial queue: one worker thread runs submitted work in order. `sync()` blocks
// until everything submitted before it has run (the flush at termination). Destruction
// runs what is still queued, then joins. Any thread may submit; `sync()` must not be called
// from the queue's own work.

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

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::function<void()>> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
