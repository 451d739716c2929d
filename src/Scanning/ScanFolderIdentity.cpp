#include "Scanning/ScanFolderIdentity.h"

#include <sys/stat.h>

std::optional<ScanFolderIdentity> ScanFolderIdentity::read(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return of(st);
}

std::optional<ScanFolderIdentity> ScanFolderIdentity::of(const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return std::nullopt;
    return ScanFolderIdentity{static_cast<uint64_t>(st.st_dev),
                              static_cast<uint64_t>(st.st_ino),
                              st.st_mtim.tv_sec,
                              st.st_mtim.tv_nsec,
                              st.st_ctim.tv_sec,
                              st.st_ctim.tv_nsec};
}
