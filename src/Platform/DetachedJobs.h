#pragma once
// Long work that runs on threads of its own (a scan can run for minutes, so it takes no slot
// of a bounded pool that short jobs would then wait for), counted so that the process can wait
// for the jobs it told to stop before it tears down its statics. Any thread.

#include <chrono>
#include <functional>

namespace DetachedJobs {

// Starts `job` on a new thread and returns at once.
void run(std::function<void()> job);

// Waits until every job started through `run` has returned, at most `timeout`; whether none is
// left running.
bool waitForAll(std::chrono::milliseconds timeout);

}  // namespace DetachedJobs
