#include "Platform/GioTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/FreedesktopTrash.h"
#include "Platform/OwnedDescriptor.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
#include "Platform/TrashFolders.h"
#include "Platform/TrashInfo.h"

namespace {

// The home trash, in the data folder as it is now: GLib reads its folders once per process, and
// whoever changes $HOME or $XDG_DATA_HOME after that (a test, a session tool) expects the trash
// to follow.
std::string homeTrashFolder() {
    return Paths::appending(Paths::applicationSupportDirectory(), "Trash");
}

// This user's trash folders of the volume whose top is `top`: "<uid>" inside ".Trash", and
// ".Trash-<uid>"; only where the volume-top test accepts them.
std::vector<std::string> volumeTrashFolders(const std::string& top) {
    std::vector<std::string> folders;
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0) return folders;
    const std::string uid = std::to_string(::geteuid());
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

// The trash folder whose "files" folder holds `path` (standardized) directly. A "files" folder
// may be a symbolic link to a folder of the same volume, and a move renames into whatever it
// leads to (as GIO's does): both sides are compared with their links resolved.
std::optional<std::string> trashFolderHolding(const std::string& path) {
    const std::string folder = Paths::resolvingSymlinks(Paths::deletingLastComponent(path));
    const std::string home = homeTrashFolder();
    if (folder == Paths::resolvingSymlinks(Paths::appending(home, "files"))) return home;
    for (std::string& trashFolder : volumeTrashFolders(TrashFolders::volumeTop(folder))) {
        if (folder == Paths::resolvingSymlinks(Paths::appending(trashFolder, "files"))) return std::move(trashFolder);
    }
    return std::nullopt;
}

// GLib's judgement of the volume whose top is `top`: no trash on a system mount (a tmpfs, "/"
// when the home folder lies elsewhere), on one mounted with "x-gvfs-notrash", or where nothing
// is mounted at that folder.
bool glibRefusesTrash(const std::string& top) {
    GUnixMountEntry* mount = g_unix_mount_at(top.c_str(), nullptr);
    if (!mount) return true;
    bool refuses = g_unix_mount_is_system_internal(mount);
    if (!refuses) {
        const char* options = g_unix_mount_get_options(mount);
        GUnixMountPoint* point = nullptr;
        if (!options) {
            point = g_unix_mount_point_at(g_unix_mount_get_mount_path(mount), nullptr);
            if (point) options = g_unix_mount_point_get_options(point);
        }
        refuses = options && std::strstr(options, "x-gvfs-notrash") != nullptr;
        if (point) g_unix_mount_point_free(point);
    }
    g_unix_mount_free(mount);
    return refuses;
}

// The trash rules with the home and data folders as they are now, and GLib's judgement of volumes.
FreedesktopTrash::Desktop desktop() {
    return {Paths::homeDirectory(), Paths::applicationSupportDirectory(), glibRefusesTrash};
}

}  // namespace

JobOutcome<TrashEntry> GioTrash::moveToTrash(const PinnedItem& folder, const std::string& name,
                                             const std::string& path) {
    return FreedesktopTrash::move(folder.descriptor(), name, path, desktop());
}

bool GioTrash::canTrash(const std::string& path) const {
    const std::string item = Paths::standardized(path);
    const std::string name = Paths::lastComponent(item);
    if (item.empty() || item.front() != '/' || name.empty()) return true;
    const int folderFd = ::open(Paths::deletingLastComponent(item).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // An item that cannot be examined: its move reports why.
    if (folderFd < 0) return true;
    const FreedesktopTrash::Choice choice = FreedesktopTrash::choose(folderFd, name, desktop());
    ::close(folderFd);
    return choice.error != 0 || !choice.refusal;
}

bool GioTrash::holds(const std::string& path) const {
    const std::string standard = Paths::standardized(path);
    if (Paths::lastComponent(standard).empty()) return false;
    return trashFolderHolding(standard).has_value();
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
        // Held from here on: the entry found is taken back through these folders.
        auto info = std::make_shared<OwnedDescriptor>(::open(infoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const auto files = std::make_shared<const OwnedDescriptor>(
            ::open(Paths::appending(trashFolder, "files").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!info->isOpen() || !files->isOpen()) continue;
        DIR* listing = ::fdopendir(::dup(info->get()));
        if (!listing) continue;
        const std::string_view suffix = ".trashinfo";
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            struct stat status;
            if (::fstatat(info->get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
                continue;
            const auto written = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
            if (written < earliest || (newest && written < newestTime)) continue;
            const std::optional<std::string> text = readInfoFile(info->get(), entry->d_name);
            if (!text || TrashInfo::originalPath(*text, base) != original) continue;
            const std::string itemName(name.substr(0, name.size() - suffix.size()));
            if (::fstatat(files->get(), itemName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            newest = TrashEntry{Paths::appending(Paths::appending(trashFolder, "files"), itemName),
                                Paths::appending(infoFolder, name), files, info};
            newestTime = written;
        }
        ::closedir(listing);
    }
    return newest;
}
