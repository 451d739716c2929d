#include "Scanning/VolumeSpace.h"

#include <sys/statvfs.h>

#include <algorithm>

#include "Platform/Paths.h"

std::optional<VolumeSpace> VolumeSpace::read(const std::string& path) {
    const std::string resolved = Paths::resolvingSymlinks(path);
    struct statvfs info;
    if (::statvfs(resolved.c_str(), &info) != 0) return std::nullopt;
    VolumeSpace space;
    space.free = std::max<int64_t>(static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize), 0);
    space.total = std::max<int64_t>(static_cast<int64_t>(info.f_blocks) * static_cast<int64_t>(info.f_frsize), 0);
    return space;
}
