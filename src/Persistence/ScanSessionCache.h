#pragma once
// The process-wide record of the watched scan root. A scan asks `prepare` whether an
// unchanged snapshot of the same root and access level can be handed back, and offers its
// finished snapshot with `offer`; every cleanup path reports what it touched through
// `invalidateCurrent`. Thread-safe: every operation runs under `lock()`.
//
// Until the file-event watcher exists there is never a watcher: `prepare` returns neither
// ticket nor snapshot, `offer` and `invalidateCurrent` change nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Scanning/ScanSnapshot.h"

class ScanSessionWatcher;

struct ScanSessionTicket {
    std::shared_ptr<ScanSessionWatcher> watcher;
    uint64_t generation = 0;
    int access = 0;
};

namespace ScanSessionCache {

std::mutex& lock();

struct Prepared {
    std::optional<ScanSessionTicket> ticket;
    std::optional<ScanSnapshot> reusable;
};
Prepared prepare(const std::string& path, int access);

// Stores a finished snapshot for reuse when the ticket's watcher is still the current one and
// nothing changed since the ticket was issued (the event stream is flushed first).
void offer(const ScanSessionTicket& ticket, const ScanSnapshot& snapshot);

// Marks the watched tree changed when any path is the root, inside it or contains it.
void invalidateCurrent(const std::vector<std::string>& affectedPaths);

// The current watcher's generation after a synchronous flush, when `path` is the watched
// root; none otherwise.
std::optional<uint64_t> flushedGeneration(const std::string& path);

}  // namespace ScanSessionCache
