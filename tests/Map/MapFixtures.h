#pragma once
// Small trees for the map rule tests: files, folders and the grouped remainder of a folder, with
// the fields the map views read.

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Paths.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/DiskNode.h"

namespace tavrik::test {

inline DiskNodePtr file(const std::string& path, int64_t bytes, DiskCategory category = DiskCategory::files) {
    DiskNode node;
    node.path = path;
    node.name = Paths::lastComponent(path);
    node.bytes = bytes;
    node.category = category;
    return makeNode(std::move(node));
}

// A folder of `children`; its bytes are theirs unless given.
inline DiskNodePtr folder(const std::string& path, std::vector<DiskNodePtr> children, int64_t bytes = -1,
                          DiskCategory category = DiskCategory::files) {
    DiskNode node;
    node.path = path;
    node.name = path == "/" ? "/" : Paths::lastComponent(path);
    node.isDirectory = true;
    node.category = category;
    int64_t total = 0;
    for (const DiskNodePtr& child : children)
        total += child->bytes;
    node.bytes = bytes >= 0 ? bytes : total;
    node.children = std::move(children);
    return makeNode(std::move(node));
}

// The grouped remainder of `folderPath`, leaving out `excluded` (its siblings with nodes), as the
// scanner makes it.
inline DiskNodePtr summary(const std::string& folderPath, int64_t bytes,
                           std::initializer_list<std::string_view> excluded = {}) {
    return DiskScanner::makeSummaryNode(folderPath, bytes, DiskCategory::files, false, excluded);
}

// A folder of files with these sizes, named a, b, c … in order.
inline DiskNodePtr folderOfSizes(const std::string& path, std::initializer_list<int64_t> sizes) {
    std::vector<DiskNodePtr> children;
    char name = 'a';
    for (int64_t bytes : sizes)
        children.push_back(file(Paths::appending(path, std::string(1, name++)), bytes));
    return folder(path, std::move(children));
}

}  // namespace tavrik::test
