#include "DiskMap/MapStores.h"

#include "Persistence/ScanCache.h"

MapStores MapStores::scanCache() {
    return MapStores{
        [](const ScanSnapshot& snapshot, const std::string& folder) { ScanCache::save(snapshot, folder); },
        [](const std::string& folder) { ScanCache::markStale(folder); },
        [](const std::string& folder) { return ScanCache::load(folder); },
        [](const ScanSnapshot& snapshot, const std::string& folder) {
            return ScanCache::needsRefresh(snapshot, folder);
        },
    };
}
