#include "Tools/DevCleanup/DevCleanupServices.h"

#include "Platform/GioTrash.h"
#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"

DevCleanupServices DevCleanupServices::system() {
    DevCleanupServices services;
    services.home = Paths::homeDirectory();
    services.userTrash = TrashFolders::userTrash();
    services.trash = std::make_shared<GioTrash>();
    return services;
}
