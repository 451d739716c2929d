/*
 * Builds the services with the real home folder and a GioTrash, leaving the search list, temporary
 * folder and time limits at their defaults.
 */
#include "Cleanup/CleanupServices.h"

#include "Persistence/ScanSessionCache.h"
#include "Platform/GioTrash.h"
#include "Platform/Paths.h"

CleanupServices CleanupServices::system() {
    CleanupServices services;
    services.home = Paths::homeDirectory();
    services.trash = std::make_shared<GioTrash>();
    services.invalidateScanSession = [](const std::vector<std::string>& paths) {
        ScanSessionCache::shared().invalidateCurrent(paths);
    };
    return services;
}
