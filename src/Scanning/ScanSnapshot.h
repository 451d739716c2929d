#pragma once
// The result of one scan, and the large files it found. Immutable values; the root is
// shared, so copying a snapshot copies no tree.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Timestamp.h"
#include "Scanning/DiskNode.h"
#include "Scanning/VolumeSpace.h"

struct LargeFile {
    std::string path;
    int64_t bytes = 0;
    const std::string& id() const { return path; }
    bool operator==(const LargeFile&) const = default;
};

struct ScanSnapshot {
    DiskNodePtr root;
    VolumeSpace volume;
    std::map<std::string, int64_t> discoveredDirectories;
    std::vector<LargeFile> largestFiles;  // at most 20, bytes descending, then path ascending
    int64_t visitedFolderCount = 0;
    int64_t visitedFileCount = 0;
    int64_t unreadableItems = 0;
    std::vector<std::string> unreadablePaths;
    std::optional<std::map<std::string, std::string>> unreadableReasons;
    int64_t skippedPhotosLibraries = 0;
    int64_t skippedMusicLibraries = 0;
    Timestamp finishedAt{};
};
