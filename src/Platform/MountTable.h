#pragma once
// The process's mount table as /proc/self/mountinfo lists it, for the one question destructive
// steps ask: does anything mounted lie inside a folder they are about to remove or move? Moving
// or deleting such a folder would take the mounted volume's contents (or a bind mount's source)
// with it. Mount points are compared as plain path strings, the way the kernel prints them
// (symbolic links resolved, relative to the process's root). Thread-safe; nothing is cached.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MountTable {

// One line of the table.
struct Mount {
    std::string fileSystem;  // "major:minor" of the mounted file system
    std::string root;        // the folder of that file system shown at the mount point, decoded
    std::string mountPoint;  // decoded
    std::string type;        // the file system type ("ext4", "tmpfs"); empty when the line has none
};

// Every mount point of /proc/self/mountinfo, decoded; none when the table cannot be read.
std::optional<std::vector<std::string>> mountPoints();
// Every line of it; none when the table cannot be read.
std::optional<std::vector<Mount>> mounts();

// The mount points (fifth field of each line) of mountinfo text, decoded. Lines with fewer
// fields are skipped.
std::vector<std::string> parseMountPoints(std::string_view mountinfo);
std::vector<Mount> parseMounts(std::string_view mountinfo);

// True when another mount of `all` (which holds `mount` itself) shows the same file system at
// `mount.root` or above it, so
// that the folders `mount` shows can also be reached through that one: a bind mount of a folder
// that is mounted elsewhere too, or a file system mounted twice.
bool showsFoldersSeenElsewhere(const Mount& mount, const std::vector<Mount>& all);

// A path as the kernel writes it into mountinfo: space, tab, line feed and backslash become a
// backslash and three octal digits ("\040", "\011", "\012", "\134"). `decoded` reverses it.
std::string encoded(std::string_view path);
std::string decoded(std::string_view field);

// Whether the entry `name` of the folder open as `folderFd` is itself a mount point: a disk, or
// a folder or a file of one (the same disk's too), mounted there. Such an item cannot be renamed
// away. The one rule both the Trash's probe and the checked move's mount step apply. False when
// the entry cannot be examined.
bool isMountPoint(int folderFd, const std::string& name);
// The same for the item at `path` (absolute), its folder opened by path.
bool isMountPoint(const std::string& path);

// True when a mount point lies at `folder` or anywhere inside it. Also true when the mount
// table cannot be read: callers refuse to touch the folder then.
bool hasMountBelow(const std::string& folder);
bool hasMountBelow(const std::string& folder, const std::vector<std::string>& mountPoints);

// The mount point `path` (absolute, standardized) lies on by its spelling: the longest of
// `mountPoints` that is `path` or holds it, "/" when none does. A link on the way may lead
// elsewhere; this reads no disk, so it is what a caller on the main thread can ask.
std::string mountPointHolding(const std::string& path, const std::vector<std::string>& mountPoints);
// The same against the table as it is now ("/" when it cannot be read).
std::string mountPointHolding(const std::string& path);

}  // namespace MountTable
