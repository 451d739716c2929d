#include "Platform/GioTrash.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include "Platform/Paths.h"
#include "Platform/TrashFolders.h"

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
    const std::string files = Paths::deletingLastComponent(standard);
    if (Paths::lastComponent(standard).empty() || Paths::lastComponent(files) != "files") return false;
    const std::string trashFolder = Paths::deletingLastComponent(files);
    // The home trash where GLib puts it (it reads the data folder once per process).
    if (trashFolder == Paths::resolvingSymlinks(Paths::appending(g_get_user_data_dir(), "Trash")))
        return true;

    // This user's trash of a volume: ".Trash-<uid>", or "<uid>" inside ".Trash", at the volume's top.
    const std::string uid = std::to_string(::getuid());
    std::string name = Paths::lastComponent(trashFolder);
    std::string top = Paths::deletingLastComponent(trashFolder);
    if (name == uid && Paths::lastComponent(top) == ".Trash") {
        name = ".Trash";
        top = Paths::deletingLastComponent(top);
    } else if (name != ".Trash-" + uid) {
        return false;
    }
    const int topFd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0) return false;
    const bool held = TrashFolders::isTrashFolder(topFd, top, name, std::string());
    ::close(topFd);
    return held;
}
