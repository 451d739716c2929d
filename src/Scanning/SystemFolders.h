#pragma once
// The folders of a Linux system that belong to the system rather than to its users: programs,
// libraries, settings, variable data, add-on packages, boot files, served data, snaps, devices
// and the kernel's views, each a folder directly below the file system's root. The categories
// count what lies there as "System & apps", the duplicate finder never moves a copy from there,
// and the developer cleanup never searches there. Pure string rules; safe on any thread.

#include <array>
#include <string_view>

namespace SystemFolders {

// The folders' names, without their leading "/".
const std::array<std::string_view, 17>& linuxRootNames();

// Whether `path` (standardized, absolute) is one of the folders or lies inside one, taking
// `fileSystemRoot` (standardized) as the root the folders are directly below.
bool isUnderLinuxRoot(std::string_view path, std::string_view fileSystemRoot = "/");

}  // namespace SystemFolders
