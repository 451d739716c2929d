#include "Platform/TrashFolders.h"

#include "Platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Whether the open folder is the top of a mounted volume.
bool isMountRoot(int folderFd, const std::string& folderPath) {
    if (folderPath == "/") return true;
    struct statx info {};
    if (::statx(folderFd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, 0, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)) {
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    struct stat self {
    }, parent{};
    if (::fstat(folderFd, &self) != 0 || ::fstatat(folderFd, "..", &parent, AT_NO_AUTOMOUNT) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

}  // namespace

namespace TrashFolders {

bool isVolumeTrashName(std::string_view name) {
    if (name == ".Trash") return true;
    if (name.size() <= 7 || name.substr(0, 7) != ".Trash-") return false;
    return std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isTrashFolderByName(std::string_view parentPath, std::string_view name, const std::string& userTrash) {
    if (isVolumeTrashName(name)) return true;
    if (name != "Trash") return false;
    return Paths::appending(std::string(parentPath), name) == userTrash || parentPath.ends_with("/.local/share");
}

std::string userTrash() {
    return Paths::appending(Paths::applicationSupportDirectory(), "Trash");
}

bool isTrashFolder(int parentFd, const std::string& parentPath, std::string_view name,
                   const std::string& userTrash) {
    if (name == "Trash") return Paths::appending(parentPath, name) == userTrash;
    if (isVolumeTrashName(name)) return isMountRoot(parentFd, parentPath);
    return false;
}

bool isInTrash(const std::string& path, const std::string& userTrash) {
    if (!userTrash.empty() && Paths::isSameOrInside(path, userTrash)) return true;
    std::string parent = "/";
    for (const std::string& component : Paths::components(path)) {
        if (component == "/") continue;
        if (isVolumeTrashName(component)) {
            int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                bool top = isMountRoot(fd, parent);
                ::close(fd);
                if (top) return true;
            }
        }
        parent = Paths::appending(parent, component);
    }
    return false;
}

bool isInTrashByName(std::string_view path, const std::string& userTrash) {
    std::string parent = "/";
    for (const std::string& component : Paths::components(path)) {
        if (component == "/") continue;
        if (isTrashFolderByName(parent, component, userTrash)) return true;
        parent = Paths::appending(parent, component);
    }
    return false;
}

std::string volumeTop(const std::string& path) {
    std::string folder = Paths::standardized(path);
    while (!folder.empty() && folder.front() == '/' && folder != "/") {
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            const bool top = isMountRoot(fd, folder);
            ::close(fd);
            if (top) return folder;
        }
        folder = Paths::deletingLastComponent(folder);
    }
    return "/";
}

}  // namespace TrashFolders
