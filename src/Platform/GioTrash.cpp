#include "Platform/GioTrash.h"

#include <gio/gio.h>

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
