/*
 * Counts the item moves under way behind one mutex, so that a quitting thread can sleep until the
 * count is zero. stop() has to come before waitForMovesUnderWay(), or new moves could keep the
 * count up.
 */
#include "Platform/MovesAtQuit.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Moves {
    std::mutex mutex;
    std::condition_variable idle;
    int underWay = 0;
    bool stopped = false;
};

// Never destroyed: a mover's thread may still end its item while the process tears down.
Moves& moves() {
    static auto* shared = new Moves;
    return *shared;
}

}  // namespace

namespace MovesAtQuit {

ItemMove::ItemMove() {
    Moves& all = moves();
    const std::lock_guard lock(all.mutex);
    if (all.stopped) return;
    ++all.underWay;
    mayMove_ = true;
}

ItemMove::~ItemMove() {
    // A move refused after stop() was never counted, so it must not lower the count.
    if (!mayMove_) return;
    Moves& all = moves();
    const std::lock_guard lock(all.mutex);
    if (--all.underWay == 0) all.idle.notify_all();
}

void stop() {
    Moves& all = moves();
    const std::lock_guard lock(all.mutex);
    all.stopped = true;
}

void waitForMovesUnderWay() {
    Moves& all = moves();
    std::unique_lock lock(all.mutex);
    all.idle.wait(lock, [&all] { return all.underWay == 0; });
}

}  // namespace MovesAtQuit
