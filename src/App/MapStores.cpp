#include "App/MapStores.h"

MapStores MapStores::standard() {
    return MapStores{
        [](const ScanSnapshot&, const std::string&) {},
        [](const std::string&) {},
    };
}
