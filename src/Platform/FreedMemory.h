#pragma once
// Gives memory the heap holds free back to the system. glibc's malloc keeps what a thread
// frees in that thread's arena and returns only the top of each heap by itself, so after a
// burst of work on other threads (a scan's walk, a saved-scan write) tens of MiB can stay
// resident though nothing uses them.

namespace FreedMemory {

// Returns the free pages of every arena to the system; nothing where the C library has no
// such call. It takes each arena's lock in turn, so it belongs at the end of background work,
// not on the main thread. Any thread.
void release();

}  // namespace FreedMemory
