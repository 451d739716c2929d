#pragma once
// Recognises the freedesktop trash folders: the user's own "<data folder>/Trash", and ".Trash"
// or ".Trash-<uid>" at the top of a mounted volume. The duplicate finder skips these, a copy inside
// one is never a kept copy, and nothing inside one becomes a recommendation or a largest file.
// Thread-safe; only the volume-top checks touch the disk.

#include <string>
#include <string_view>

namespace TrashFolders {

// The user's own trash folder: the data folder's "Trash" (read from the environment on every
// call, as the data folder is).
std::string userTrash();

// Whether `name`, a folder inside the open folder `parentFd` whose path is `parentPath`, is a trash
// folder: `userTrash` itself, or ".Trash" / ".Trash-<digits>" directly at the top of a volume.
bool isTrashFolder(int parentFd, const std::string& parentPath, std::string_view name,
                   const std::string& userTrash);

// Whether `name` is the name of a volume's trash folder: ".Trash" or ".Trash-<digits>".
bool isVolumeTrashName(std::string_view name);

// Whether the folder `name` inside `parentPath` is a trash folder by its place alone, without
// reading the disk: `userTrash`, a volume's trash name wherever the volume is mounted, or "Trash"
// directly in a ".local/share" folder (another user's).
bool isTrashFolderByName(std::string_view parentPath, std::string_view name, const std::string& userTrash);

// Whether `path` (standardized, absolute) is a trash folder or lies inside one. Reads the disk
// only to tell whether a ".Trash"-named component's parent is the top of a volume.
bool isInTrash(const std::string& path, const std::string& userTrash);

// Whether `path` (standardized, absolute) is a trash folder by its place alone or lies inside
// one: any of its folders passes `isTrashFolderByName`. A search that passes over such folders
// by name uses it for the folder it starts in, so that where the search starts changes nothing.
// Never reads the disk.
bool isInTrashByName(std::string_view path, const std::string& userTrash);

// The top of the mounted volume that holds `path` (absolute): the nearest folder at or above it
// that is a mount root. Components that cannot be opened as folders (missing, a file) are passed
// over; "/" when nothing below it is a mount root.
std::string volumeTop(const std::string& path);

}  // namespace TrashFolders
