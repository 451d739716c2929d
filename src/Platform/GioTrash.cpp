#include "Platform/GioTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/PinnedItem.h"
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

// The trash folder whose "files" folder holds `path` (standardized) directly. A "files" folder
// may be a symbolic link to a folder of the same volume, and GLib renames into whatever it leads
// to: both sides are compared with their links resolved.
std::optional<std::string> trashFolderHolding(const std::string& path) {
    const std::string folder = Paths::resolvingSymlinks(Paths::deletingLastComponent(path));
    const std::string home = homeTrashFolder();
    if (folder == Paths::resolvingSymlinks(Paths::appending(home, "files"))) return home;
    for (std::string& trashFolder : volumeTrashFolders(TrashFolders::volumeTop(folder))) {
        if (folder == Paths::resolvingSymlinks(Paths::appending(trashFolder, "files"))) return std::move(trashFolder);
    }
    return std::nullopt;
}

}  // namespace

JobOutcome<TrashEntry> GioTrash::moveToTrash(const std::string& path) {
    using Outcome = JobOutcome<TrashEntry>;
    // Held through the move: the kernel then tells where the item went, whatever GIO named it.
    const std::optional<PinnedItem> pinned = PinnedItem::open(path);
    // The local VFS, not the default one: a GVfs daemon could otherwise hand the path to a
    // backend whose trash operation behaves differently.
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str());
    if (!file) return Outcome::failed("Could not open " + path + " for moving to the Trash.");
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (!moved) {
        std::string message = error && error->message ? error->message : "The item could not be moved to the Trash.";
        // GIO's words for a disk without a Trash name its own notion of a system mount.
        if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) message = kNoTrashReason;
        if (error) g_error_free(error);
        return Outcome::failed(std::move(message));
    }
    const std::optional<std::string> now = pinned ? pinned->currentPath() : std::nullopt;
    if (!now) return TrashEntry{};
    const std::optional<std::string> trashFolder = trashFolderHolding(*now);
    if (!trashFolder) return TrashEntry{*now, {}};
    const std::string name = Paths::lastComponent(*now);
    TrashEntry entry{*now, Paths::appending(Paths::appending(*trashFolder, "info"), name + ".trashinfo")};
    const std::optional<std::string> info = readInfoFile(AT_FDCWD, entry.info.c_str());
    if (info && TrashInfo::recordsOrigin(*info)) return entry;
    if (putBackFromTrash(entry, path)) return Outcome::failed(std::string(kUnrecordedMove));
    return Outcome::failed("The Trash could not record where this item came from (the disk may be full). "
                           "It is in the Trash at " + entry.item + ".");
}

namespace {

// Whether a move could use the trash folder `trash`: its "files" and "info" folders each exist as
// a folder this user can write into, or can be made (the nearest folder above that exists is
// one); and "files" lies on `device`, since the move is a rename.
bool isUsableTrashFolder(const std::string& trash, dev_t device) {
    for (const char* part : {"files", "info"}) {
        std::string existing = Paths::appending(trash, part);
        struct stat found;
        while (::stat(existing.c_str(), &found) != 0) {
            if (errno != ENOENT || existing == "/" || existing.empty()) return false;
            existing = Paths::deletingLastComponent(existing);
        }
        if (!S_ISDIR(found.st_mode) || ::access(existing.c_str(), W_OK) != 0) return false;
        if (std::string_view(part) == "files" && found.st_dev != device) return false;
    }
    return true;
}

// The trash folder GLib would move an item of the volume whose top is `top` into, none when it
// could neither find nor make one: "<top>/.Trash/<uid>" when ".Trash" is a sticky folder and that
// is a folder of this user's (or missing, and ".Trash" lets this user make it), else
// "<top>/.Trash-<uid>" when that is a folder of this user's (or missing, and the top lets this
// user make it). Links are never taken for either.
std::optional<std::string> volumeTrashFor(const std::string& top) {
    const auto ownFolder = [](const struct stat& status) {
        return S_ISDIR(status.st_mode) && status.st_uid == ::getuid();
    };
    const std::string uid = std::to_string(::getuid());
    const std::string shared = Paths::appending(top, ".Trash");
    struct stat status;
    if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)) {
        const std::string own = Paths::appending(shared, uid);
        if (::lstat(own.c_str(), &status) == 0) {
            if (ownFolder(status)) return own;
        } else if (errno == ENOENT && ::access(shared.c_str(), W_OK) == 0) {
            return own;
        }
    }
    const std::string own = Paths::appending(top, ".Trash-" + uid);
    if (::lstat(own.c_str(), &status) == 0) return ownFolder(status) ? std::optional(own) : std::nullopt;
    if (errno == ENOENT && ::access(top.c_str(), W_OK) == 0) return own;
    return std::nullopt;
}

// Whether something is mounted at `path` itself: such an item cannot be renamed away.
bool isMountPoint(const std::string& path, const struct stat& item, const struct stat& folder) {
    if (item.st_dev != folder.st_dev) return true;
    if (!S_ISDIR(item.st_mode)) return false;
    const std::optional<std::vector<std::string>> mounts = MountTable::mountPoints();
    const std::string resolved = Paths::resolvingSymlinks(path);
    return !mounts || std::find(mounts->begin(), mounts->end(), resolved) != mounts->end();
}

// GIO's "access::can-trash" of the item: whether GLib knows the volume to have a trash at all
// (none for system mounts such as a tmpfs, nor where the mount says "x-gvfs-notrash"). None when
// GIO cannot tell.
std::optional<bool> gioCanTrash(const std::string& path) {
    GFile* file = g_vfs_get_file_for_path(g_vfs_get_local(), path.c_str());
    if (!file) return std::nullopt;
    GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS,
                                        nullptr, nullptr);
    g_object_unref(file);
    if (!info) return std::nullopt;
    std::optional<bool> can;
    if (g_file_info_has_attribute(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH))
        can = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
    g_object_unref(info);
    return can;
}

}  // namespace

bool GioTrash::canTrash(const std::string& path) const {
    const std::string item = Paths::standardized(path);
    const std::string folder = Paths::deletingLastComponent(item);
    struct stat itemStatus;
    struct stat folderStatus;
    // An item that cannot be examined: its move reports why.
    if (::lstat(item.c_str(), &itemStatus) != 0 || ::stat(folder.c_str(), &folderStatus) != 0) return true;
    if (isMountPoint(item, itemStatus, folderStatus)) return false;
    struct statvfs volume;
    if (::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;

    // GIO sends anything on the home folder's file system to the home trash, making its folders
    // as needed.
    struct stat home;
    if (::stat(g_get_home_dir(), &home) == 0 && home.st_dev == itemStatus.st_dev)
        return isUsableTrashFolder(homeTrashFolder(), itemStatus.st_dev);

    const std::optional<bool> known = gioCanTrash(item);
    if (!known) return true;
    // GIO also says no for an item whose folder this user cannot write: the disk's Trash is not
    // what stops that move, which then says why itself.
    if (!*known) return ::access(folder.c_str(), W_OK) != 0 && errno != EROFS;
    const std::optional<std::string> trash = volumeTrashFor(TrashFolders::volumeTop(folder));
    return trash && isUsableTrashFolder(*trash, itemStatus.st_dev);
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
