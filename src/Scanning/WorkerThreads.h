#pragma once
// The concurrent loop of the tool scans: the same work function on a number of threads, the
// calling thread being one of them, returning once every one has returned. When the system
// gives no further thread, the threads that did start (the caller at least) share the work, so
// the work function must take its share from shared state until none is left.

#include <cstddef>
#include <functional>

namespace WorkerThreads {

void run(size_t count, const std::function<void()>& work);

}  // namespace WorkerThreads
