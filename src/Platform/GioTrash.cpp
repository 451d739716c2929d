#include "Platform/GioTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"
#include "Platform/TrashInfo.h"

namespace {

// The home trash where GLib puts it (it reads the data folder once per process).
std::string homeTrashFolder() {
    return Paths::appending(g_get_user_data_dir(), "Trash");
}

// This user's trash folders of the volume whose top is `top`: "<uid>" inside ".Trash", and
// ".Trash-<uid>"; only where the volume-top test accepts them.
std::vector<std::string> volumeTrashFolders(const std::string& top) {
    std::vector<std::string> folders;
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0) return folders;
    const std::string uid = std::to_string(::getuid());
    if (TrashFolders::isTrashFolder(topFd, top, ".Trash", std::string()))
        folders.push_back(Paths::appending(Paths::appending(top, ".Trash"), uid));
    if (TrashFolders::isTrashFolder(topFd, top, ".Trash-" + uid, std::string()))
        folders.push_back(Paths::appending(top, ".Trash-" + uid));
    ::close(topFd);
    return folders;
}

// An info file's text, when it is a small regular file.
std::optional<std::string> readInfoFile(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while (text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

}  // namespace

std::optional<std::string> GioTrash::moveToTrash(const std::string& path) {
    // The local VFS, not the default one: a GVfs daemon could otherwise hand the path to a
    // backend whose trash operation behaves differently.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str());
    if (!file) return std::string("Could not open ") + path + " for moving to the Trash.";
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (moved) return std::nullopt;
    std::string message =
        error && error->message ? error->message : "The item could not be moved to the Trash.";
    if (error) g_error_free(error);
    return message;
}

bool GioTrash::holds(const std::string& path) const {
    const std::string standard = Paths::standardized(path);
    if (Paths::lastComponent(standard).empty()) return false;
    // A "files" folder may be a symbolic link to a folder of the same volume, and GLib renames
    // into whatever it leads to: both sides are compared with their links resolved.
    const std::string folder = Paths::resolvingSymlinks(Paths::deletingLastComponent(standard));
    if (folder == Paths::resolvingSymlinks(Paths::appending(homeTrashFolder(), "files"))) return true;
    for (const std::string& trashFolder : volumeTrashFolders(TrashFolders::volumeTop(folder))) {
        if (folder == Paths::resolvingSymlinks(Paths::appending(trashFolder, "files"))) return true;
    }
    return false;
}

std::optional<TrashEntry> GioTrash::entryMovedFrom(const std::string& originalPath,
                                                   std::chrono::system_clock::time_point since) const {
    const std::string original = Paths::standardized(originalPath);
    const std::string top = TrashFolders::volumeTop(Paths::deletingLastComponent(original));
    // Each trash folder with the folder its relative original paths start from.
    std::vector<std::pair<std::string, std::string>> trashFolders = {
        {homeTrashFolder(), Paths::deletingLastComponent(homeTrashFolder())}};
    for (std::string& folder : volumeTrashFolders(top))
        trashFolders.emplace_back(std::move(folder), top);
    // Some volumes keep times in whole seconds, or in two-second steps.
    const auto earliest = since - std::chrono::seconds(2);

    std::optional<TrashEntry> newest;
    std::chrono::system_clock::time_point newestTime;
    for (const auto& [trashFolder, base] : trashFolders) {
        const std::string infoFolder = Paths::appending(trashFolder, "info");
        DIR* listing = ::opendir(infoFolder.c_str());
        if (!listing) continue;
        const std::string_view suffix = ".trashinfo";
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            struct stat info;
            if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(info.st_mode))
                continue;
            const auto written = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(info.st_mtim.tv_sec) +
                    std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
            if (written < earliest || (newest && written < newestTime)) continue;
            const std::optional<std::string> text = readInfoFile(::dirfd(listing), entry->d_name);
            if (!text || TrashInfo::originalPath(*text, base) != original) continue;
            const std::string item = Paths::appending(Paths::appending(trashFolder, "files"),
                                                      name.substr(0, name.size() - suffix.size()));
            struct stat held;
            if (::lstat(item.c_str(), &held) != 0) continue;
            newest = TrashEntry{item, Paths::appending(infoFolder, name)};
            newestTime = written;
        }
        ::closedir(listing);
    }
    return newest;
}
