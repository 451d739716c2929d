#include "Platform/GioTrash.h"

#include <gio/gio.h>
#include <unistd.h>

#include "Platform/Paths.h"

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
    // The folders GIO moves into: the home trash, and a volume's ".Trash-<uid>" or ".Trash/<uid>".
    const std::string uid = std::to_string(::getuid());
    const std::string name = Paths::lastComponent(trashFolder);
    if (name == ".Trash-" + uid) return true;
    if (name == uid && Paths::lastComponent(Paths::deletingLastComponent(trashFolder)) == ".Trash")
        return true;
    const std::string homeTrash = Paths::appending(g_get_user_data_dir(), "Trash");
    return trashFolder == Paths::resolvingSymlinks(homeTrash);
}
