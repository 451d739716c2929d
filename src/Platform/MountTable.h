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

// Every mount point of /proc/self/mountinfo, decoded; none when the table cannot be read.
std::optional<std::vector<std::string>> mountPoints();

// The mount points (fifth field of each line) of mountinfo text, decoded. Lines with fewer
// fields are skipped.
std::vector<std::string> parseMountPoints(std::string_view mountinfo);

// A path as the kernel writes it into mountinfo: space, tab, line feed and backslash become a
// backslash and three octal digits ("\040", "\011", "\012", "\134"). `decoded` reverses it.
std::string encoded(std::string_view path);
std::string decoded(std::string_view field);

// True when a mount point lies at `folder` or anywhere inside it. Also true when the mount
// table cannot be read: callers refuse to touch the folder then.
bool hasMountBelow(const std::string& folder);
bool hasMountBelow(const std::string& folder, const std::vector<std::string>& mountPoints);

}  // namespace MountTable
