#include "Scanning/ScanSnapshotCoding.h"

#include <vector>

#include "Scanning/DirectoryWalk.h"

namespace ScanSnapshotCoding {

static_assert(kMaxChildren == DiskScanner::kVisibleChildren + 1, "the visible children and their \"Other\"");

using namespace PropertyList;

plist_t encodeVolume(const VolumeSpace& volume) {
    plist_t dict = makeDict();
    set(dict, "free", makeInt(volume.free));
    set(dict, "total", makeInt(volume.total));
    return dict;
}

plist_t encodeNode(const DiskNode& node) {
    plist_t dict = makeDict();
    set(dict, "path", makeString(node.path));
    set(dict, "name", makeString(node.name));
    set(dict, "bytes", makeInt(node.bytes));
    set(dict, "category", makeString(title(node.category)));
    plist_t children = makeArray();
    for (const DiskNodePtr& child : node.children) append(children, encodeNode(*child));
    set(dict, "children", children);
    set(dict, "isDirectory", makeBool(node.isDirectory));
    set(dict, "isSummary", makeBool(node.isSummary));
    set(dict, "isPartial", makeBool(node.isPartial));
    plist_t excluded = makeArray();
    for (const std::string& path : node.excludedPaths) append(excluded, makeString(path));
    set(dict, "excludedPaths", excluded);
    return dict;
}

plist_t encode(const ScanSnapshot& snapshot) {
    plist_t dict = makeDict();
    set(dict, "root", encodeNode(*snapshot.root));
    set(dict, "volume", encodeVolume(snapshot.volume));
    plist_t discovered = makeDict();
    for (const auto& [path, bytes] : snapshot.discoveredDirectories) set(discovered, path, makeInt(bytes));
    set(dict, "discoveredDirectories", discovered);
    plist_t largest = makeArray();
    for (const LargeFile& file : snapshot.largestFiles) {
        plist_t item = makeDict();
        set(item, "path", makeString(file.path));
        set(item, "bytes", makeInt(file.bytes));
        append(largest, item);
    }
    set(dict, "largestFiles", largest);
    set(dict, "visitedFolderCount", makeInt(snapshot.visitedFolderCount));
    set(dict, "visitedFileCount", makeInt(snapshot.visitedFileCount));
    set(dict, "unreadableItems", makeInt(snapshot.unreadableItems));
    plist_t paths = makeArray();
    for (const std::string& path : snapshot.unreadablePaths) append(paths, makeString(path));
    set(dict, "unreadablePaths", paths);
    if (snapshot.unreadableReasons) {
        plist_t reasons = makeDict();
        for (const auto& [path, reason] : *snapshot.unreadableReasons) set(reasons, path, makeString(reason));
        set(dict, "unreadableReasons", reasons);
    }
    set(dict, "skippedPhotosLibraries", makeInt(snapshot.skippedPhotosLibraries));
    set(dict, "skippedMusicLibraries", makeInt(snapshot.skippedMusicLibraries));
    set(dict, "finishedAt", makeDate(snapshot.finishedAt));
    return dict;
}

VolumeSpace decodeVolume(plist_t dict) {
    return VolumeSpace{intAt(dict, "free"), intAt(dict, "total")};
}

DiskNodePtr decodeNode(plist_t dict) {
    DiskNode node;
    node.path = stringAt(dict, "path");
    node.name = stringAt(dict, "name");
    node.bytes = intAt(dict, "bytes");
    auto category = diskCategoryFromTitle(stringAt(dict, "category"));
    if (!category) throw DecodeError("unknown category");
    node.category = *category;
    plist_t children = requireKey(dict, "children");
    const uint32_t count = arraySize(children);
    if (count > kMaxChildren) throw DecodeError("more children than a scan keeps");
    node.children.reserve(count);
    forEachItem(children, [&](plist_t child) { node.children.push_back(decodeNode(child)); });
    node.isDirectory = boolAt(dict, "isDirectory");
    node.isSummary = boolAt(dict, "isSummary");
    node.isPartial = boolAt(dict, "isPartial");
    forEachItem(requireKey(dict, "excludedPaths"),
                [&](plist_t path) { node.excludedPaths.insert(readString(path)); });
    return makeNode(std::move(node));
}

ScanSnapshot decode(plist_t dict) {
    ScanSnapshot snapshot;
    snapshot.root = decodeNode(requireKey(dict, "root"));
    snapshot.volume = decodeVolume(requireKey(dict, "volume"));
    forEachEntry(requireKey(dict, "discoveredDirectories"),
                 [&](const std::string& path, plist_t value) { snapshot.discoveredDirectories[path] = readInt(value); });
    forEachItem(requireKey(dict, "largestFiles"), [&](plist_t item) {
        snapshot.largestFiles.push_back(LargeFile{stringAt(item, "path"), intAt(item, "bytes")});
    });
    snapshot.visitedFolderCount = intAt(dict, "visitedFolderCount");
    snapshot.visitedFileCount = intAt(dict, "visitedFileCount");
    snapshot.unreadableItems = intAt(dict, "unreadableItems");
    forEachItem(requireKey(dict, "unreadablePaths"),
                [&](plist_t path) { snapshot.unreadablePaths.push_back(readString(path)); });
    if (plist_t reasons = optionalKey(dict, "unreadableReasons")) {
        std::map<std::string, std::string> map;
        forEachEntry(reasons, [&](const std::string& path, plist_t value) { map[path] = readString(value); });
        snapshot.unreadableReasons = std::move(map);
    }
    snapshot.skippedPhotosLibraries = intAt(dict, "skippedPhotosLibraries");
    snapshot.skippedMusicLibraries = intAt(dict, "skippedMusicLibraries");
    snapshot.finishedAt = dateAt(dict, "finishedAt");
    return snapshot;
}

std::optional<ScanSnapshot> tryDecode(plist_t dict, std::string* error) {
    try {
        return decode(dict);
    } catch (const DecodeError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::string toBinary(const ScanSnapshot& snapshot) {
    Node root(encode(snapshot));
    return PropertyList::toBinary(root.get());
}

std::optional<ScanSnapshot> fromBytes(std::string_view bytes, std::string* error) {
    Node root = parse(bytes, error);
    if (!root) return std::nullopt;
    return tryDecode(root.get(), error);
}

}  // namespace ScanSnapshotCoding
