#pragma once
// Nodes for the gallery's map pictures: a file or folder as a scan shows it.

#include "Platform/Paths.h"
#include "Scanning/DiskNode.h"

#include <string>
#include <vector>

namespace Gallery {

inline DiskNodePtr node(const std::string& path, int64_t bytes, DiskCategory category, bool folder,
                        std::vector<DiskNodePtr> children = {}) {
    DiskNode n;
    n.path = path;
    n.name = Paths::lastComponent(path);
    n.bytes = bytes;
    n.category = category;
    n.isDirectory = folder;
    n.children = std::move(children);
    return makeNode(std::move(n));
}

}  // namespace Gallery
