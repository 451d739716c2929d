#pragma once
// The scanner: turns a folder, the home folder or the whole disk into a ScanSnapshot.
// Functions are static and thread-safe; a scan runs synchronously on the caller's thread
// plus up to four workers.

#include <string>
#include <string_view>
#include <vector>

#include "Scanning/DiskCategory.h"

namespace DiskScanner {

// The category of a path by its components (lower-cased, exact component matches).
DiskCategory category(const std::string& path);

// "/.nofollow", "/.resolve", "/System/Volumes", "/Volumes": paths a scan of "/" never enters.
const std::vector<std::string>& startupDiskAliases();
bool isStartupDiskAlias(std::string_view path);

// The order in which the entries of `folder` are walked. In "/", "/Users" and the home folder
// the well-known names come first in their fixed order ("Users", "Applications", "Library",
// "private", "System" in "/"; the home folder's own name in "/Users"; "Documents",
// "Downloads", "Desktop", ".codex", ".claude", "Library", "Movies", "Pictures", "Music",
// ".cache" in the home folder), the rest after them as a file manager orders names
// (case-insensitive, digits by numeric value); ties keep the listing order. Any other folder
// keeps the listing order. Entries are names or paths; their last component decides.
std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder,
                                            const std::string& home);
std::vector<std::string> prioritizedEntries(std::vector<std::string> entries, const std::string& folder);

// The same order as indexes into `names` (the walks' form).
std::vector<size_t> prioritizedOrder(const std::vector<std::string_view>& names, const std::string& folder,
                                     const std::string& home);
// True when `folder` is one of the three folders whose entries are reordered.
bool hasPriorityOrder(const std::string& folder, const std::string& home);

}  // namespace DiskScanner
