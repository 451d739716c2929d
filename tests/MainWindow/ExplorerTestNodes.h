#pragma once
// The nodes the explorer's rule tests are made of: a name from the path's last component and
// the few fields the rules read.

#include <string>
#include <utility>

#include "Scanning/DiskCategory.h"
#include "Scanning/DiskNode.h"

namespace tavrik::test {

inline DiskNodePtr node(const std::string& path, int64_t bytes, bool folder = false, bool summary = false,
                        DiskCategory category = DiskCategory::files) {
    DiskNode n;
    n.path = path;
    n.name = path.substr(path.rfind('/') + 1);
    n.bytes = bytes;
    n.isDirectory = folder;
    n.isSummary = summary;
    n.category = category;
    return makeNode(std::move(n));
}

}  // namespace tavrik::test
