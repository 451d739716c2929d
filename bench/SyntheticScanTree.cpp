/*
 * Builds scan trees from a path and fixed formulas, so the same arguments give the same names,
 * sizes and order. buildSyntheticScanTree recurses depth first through buildFolder, which finishes
 * a folder only after its children and their summary, so sizes add up from the files to the root.
 * One SyntheticScanTree is passed by reference down the recursion to collect the counts and the
 * directory map. buildWideFolder stands apart: a single level, with no summary and no counts.
 */
#include "SyntheticScanTree.h"

#include <cstdio>
#include <vector>

#include "Platform/Paths.h"

namespace {

constexpr int kKept = 17;
// Folders at levels 0 to 2 hold folders; those at level 3 hold files.
constexpr int kFolderLevels = 3;
constexpr int kFilesInOther = 85;

DiskNodePtr summary(const std::string& folder, const std::vector<DiskNodePtr>& shown, int64_t bytes,
                    SyntheticScanTree& tree) {
    DiskNode node;
    node.path = folder + "/__other";
    node.name = "Other";
    node.bytes = bytes;
    node.category = DiskCategory::files;
    node.isDirectory = true;
    node.isSummary = true;
    // The views point into the siblings' own path strings, which `shown` keeps alive during the
    // call.
    std::vector<std::string_view> shownPaths;
    for (const DiskNodePtr& sibling : shown)
        shownPaths.push_back(sibling->path);
    node.excludedPaths = PathSet::of(std::move(shownPaths));
    ++tree.nodes;
    return makeNode(std::move(node));
}

DiskNodePtr buildFolder(const std::string& path, const std::string& name, int level,
                        SyntheticScanTree& tree) {
    DiskNode node;
    node.path = path;
    node.name = name;
    node.isDirectory = true;
    node.category = static_cast<DiskCategory>(level % 7);
    ++tree.folders;
    ++tree.nodes;
    int64_t total = 0;
    for (int i = 0; i < kKept; ++i) {
        if (level < kFolderLevels) {
            char childName[32];
            std::snprintf(childName, sizeof childName, "folder-%02d", i);
            node.children.push_back(buildFolder(path + "/" + childName, childName, level + 1, tree));
        } else {
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "file-%02d.dat", i);
            DiskNode file;
            file.path = path + "/" + fileName;
            file.name = fileName;
            // Falls from 102 × 4096 bytes for the first file to 86 × 4096 for the last, so the
            // children come largest first.
            file.bytes = 4096 * (kKept - i + 85);
            file.category = static_cast<DiskCategory>(i % 7);
            ++tree.files;
            ++tree.nodes;
            node.children.push_back(makeNode(std::move(file)));
        }
        total += node.children.back()->bytes;
    }
    // At the deepest level this is 4096 bytes for each of the 85 files left out; higher up it is a
    // small remainder that adds no files to the count.
    const int64_t rest = level < kFolderLevels ? 4096 * 3 : 4096 * kFilesInOther;
    if (level == kFolderLevels) tree.files += kFilesInOther;
    // The summary is made before it is appended, so its excluded paths name the 17 kept children
    // and not itself.
    node.children.push_back(summary(path, node.children, rest, tree));
    node.bytes = total + rest;
    tree.discoveredDirectories[path] = node.bytes;
    return makeNode(std::move(node));
}

}  // namespace

SyntheticScanTree buildSyntheticScanTree(const std::string& rootPath) {
    SyntheticScanTree tree;
    tree.root = buildFolder(rootPath, Paths::lastComponent(rootPath), 0, tree);
    return tree;
}

DiskNodePtr buildWideFolder(const std::string& path, int count) {
    DiskNode folder;
    folder.path = path;
    folder.name = Paths::lastComponent(path);
    folder.isDirectory = true;
    for (int i = 0; i < count; ++i) {
        DiskNode child;
        child.name = "item-" + std::to_string(i) + (i % 3 == 0 ? " with a longer name.bin" : "");
        child.path = folder.path + "/" + child.name;
        // Sizes fall as 1 / (1 + i): 8,000,004,096 bytes for the first child, 4,000,004,096 for
        // the second and 20,004,096 for the 400th.
        child.bytes = 4096 + static_cast<int64_t>(8'000'000'000.0 / (1 + i));
        child.category = static_cast<DiskCategory>(i % 7);
        child.isDirectory = i % 2 == 0;
        folder.bytes += child.bytes;
        folder.children.push_back(makeNode(std::move(child)));
    }
    return makeNode(std::move(folder));
}
