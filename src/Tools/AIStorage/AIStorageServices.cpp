#include "Tools/AIStorage/AIStorageServices.h"

#include "Platform/GioTrash.h"

#include "Platform/Paths.h"

AIStorageServices AIStorageServices::system() {
    AIStorageServices services;
    services.home = Paths::homeDirectory();
    services.environment = UserFolders::processEnvironment();
    services.trash = std::make_shared<GioTrash>();
    return services;
}
