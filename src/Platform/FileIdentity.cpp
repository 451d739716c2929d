/*
 * Copies the device, inode and both timestamps out of a single stat result, so all six fields
 * describe one call; a failed lstat gives an empty optional.
 */
#include "Platform/FileIdentity.h"

FileIdentity FileIdentity::of(const struct stat& info) {
    return FileIdentity{static_cast<uint64_t>(info.st_dev),
                        static_cast<uint64_t>(info.st_ino),
                        info.st_mtim.tv_sec,
                        info.st_mtim.tv_nsec,
                        info.st_ctim.tv_sec,
                        info.st_ctim.tv_nsec};
}

std::optional<FileIdentity> FileIdentity::read(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return of(info);
}
