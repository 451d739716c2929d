#pragma once
// The cancelled flag of one job (a scan, an exploration, a duplicate or tool scan), created
// by the job's owner and shared by every thread of the job. Set once, never cleared: a new
// job gets a new instance. Any thread may cancel or ask; the flag is one atomic, so the
// walks can look at it for every entry without contending on a lock.

#include <atomic>

class ScanCancellation {
public:
    ScanCancellation() = default;
    ScanCancellation(const ScanCancellation&) = delete;
    ScanCancellation& operator=(const ScanCancellation&) = delete;

    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};
