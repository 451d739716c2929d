#include "Persistence/ScanSessionCache.h"

namespace ScanSessionCache {

std::mutex& lock() {
    static std::mutex instance;
    return instance;
}

Prepared prepare(const std::string&, int) { return {}; }

void offer(const ScanSessionTicket&, const ScanSnapshot&) {}

void invalidateCurrent(const std::vector<std::string>&) {}

std::optional<uint64_t> flushedGeneration(const std::string&) { return std::nullopt; }

}  // namespace ScanSessionCache
