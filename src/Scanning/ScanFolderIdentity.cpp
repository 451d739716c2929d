/*
 * Uses lstat, so a symbolic link is judged as itself and, like a failed read, gives no identity.
 */
#include "Scanning/ScanFolderIdentity.h"

std::optional<ScanFolderIdentity> ScanFolderIdentity::read(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return of(status);
}

std::optional<ScanFolderIdentity> ScanFolderIdentity::of(const struct stat& status) {
    if (!S_ISDIR(status.st_mode)) return std::nullopt;
    return ScanFolderIdentity{FileIdentity::of(status)};
}
