#include "Tools/AIStorage/AIStorageServices.h"

#include <cstdlib>

#include "Platform/Paths.h"

AIStorageServices AIStorageServices::system() {
    AIStorageServices services;
    services.home = Paths::homeDirectory();
    services.environment = [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
    return services;
}
