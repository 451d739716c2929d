#pragma once
// The process's mount table as /proc/self/mountinfo lists it, for the one question destructive
// steps ask: does anything mounted lie inside a folder they are about to remove or move? Moving
// or deleting such a folder would take the mounted volume's contents (or a bind mount's source)
// with it. Mount points are compared as plain path strings, the way the kernel prints them
// (symbolic links resolved, relative to the process's root). Thread-safe; nothing is cached.

#include <functional>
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

// Whether a file system of this kind may leave a look-up waiting as long as it likes: a network
// share (NFS, SMB, …), a FUSE file system, an automount point, or any kind not known to live on
// this machine's own disks and memory. What such a mount shows is only ever read off the main
// thread.
bool mayNotAnswer(const Mount& mount);

// Where a path leads: its links followed, component by component, for as long as the folders read
// to follow them lie on file systems that answer, and the mount reached then. Reading stops
// at the first mount that may not answer (it is never entered, not even to look at its own
// root), so the answer comes from local folders and the table alone, and the main thread may
// ask: a link into a share that stopped answering leads to that share.
struct Destination {
    // `path` with its links resolved as far as they were followed, the rest as written.
    std::string path;
    // The mount holding `path` ("/" when none does), and whether it may not answer.
    std::string mountPoint;
    bool mayNotAnswer = false;
};
// Reads the link at a path (absolute, its folder free of links); none when no link is there.
using LinkReader = std::function<std::optional<std::string>(const std::string& path)>;
// `path` is absolute; `mounts` in the table's order (a later mount at the same point covers an
// earlier one). At most 40 links are followed, as the kernel does; the rest is taken as written.
Destination destination(const std::string& path, const std::vector<Mount>& mounts, const LinkReader& readLink);
// The same against the table as it is now, reading links from the disk.
Destination destination(const std::string& path);
// The link at `path` as the disk holds it (readlink); none when no link is there.
std::optional<std::string> linkAt(const std::string& path);

// The mount point `path` (absolute, standardized) lies on by its spelling: the longest of
// `mountPoints` that is `path` or holds it, "/" when none does. A link on the way may lead
// elsewhere; this reads no disk, so it is what a caller on the main thread can ask.
std::string mountPointHolding(const std::string& path, const std::vector<std::string>& mountPoints);
// The same against the table as it is now ("/" when it cannot be read).
std::string mountPointHolding(const std::string& path);

}  // namespace MountTable
