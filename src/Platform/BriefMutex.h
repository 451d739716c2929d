#pragma once
// A mutex for sections a few threads hold for a microsecond or two: a thread that finds it
// taken spins a little before it sleeps. Sleeping on a lock and being woken costs two system
// calls and a wake-up on another core (tens of microseconds in a virtual machine), far more
// than waiting out the holder. Held longer, it behaves as a plain mutex after the spin.

#include <mutex>

class BriefMutex {
public:
    void lock() {
        for (int spin = 0; spin < kSpins; ++spin) {
            if (mutex_.try_lock()) return;
            relax();
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    // Up to a hundred microseconds or so of spinning: longer than a section held across a page
    // fault or two (the first touch of memory a table grew into).
    static constexpr int kSpins = 2048;

    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::mutex mutex_;
};
