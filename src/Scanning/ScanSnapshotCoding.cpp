#include "Scanning/ScanSnapshotCoding.h"

#include <vector>

#include "Scanning/DirectoryWalk.h"

namespace ScanSnapshotCoding {

static_assert(kMaxChildren == DiskScanner::kVisibleChildren + 1, "the visible children and their \"Other\"");

using namespace PropertyList;

namespace {

using Ref = BinaryStream::Ref;

Ref writeStrings(BinaryStream& out, const auto& strings) {
    std::vector<Ref> items;
    items.reserve(strings.size());
    for (std::string_view text : strings)
        items.push_back(out.string(text));
    return out.array(items);
}

}  // namespace

Ref writeVolume(BinaryStream& out, const VolumeSpace& volume) {
    return DictEntries(out).add("free", out.integer(volume.free)).add("total", out.integer(volume.total)).done();
}

Ref writeNode(BinaryStream& out, const DiskNode& node) {
    DictEntries dict(out);
    dict.add("path", out.string(node.path));
    dict.add("name", out.string(node.name));
    dict.add("bytes", out.integer(node.bytes));
    dict.add("category", out.string(title(node.category)));
    std::vector<Ref> children;
    children.reserve(node.children.size());
    for (const DiskNodePtr& child : node.children) children.push_back(writeNode(out, *child));
    dict.add("children", out.array(children));
    dict.add("isDirectory", out.boolean(node.isDirectory));
    dict.add("isSummary", out.boolean(node.isSummary));
    dict.add("isPartial", out.boolean(node.isPartial));
    dict.add("excludedPaths", writeStrings(out, node.excludedPaths));
    return dict.done();
}

Ref write(BinaryStream& out, const ScanSnapshot& snapshot) {
    DictEntries dict(out);
    dict.add("root", writeNode(out, *snapshot.root));
    dict.add("volume", writeVolume(out, snapshot.volume));
    DictEntries discovered(out);
    for (const auto& [path, bytes] : snapshot.discoveredDirectories) discovered.add(path, out.integer(bytes));
    dict.add("discoveredDirectories", discovered.done());
    std::vector<Ref> largest;
    for (const LargeFile& file : snapshot.largestFiles)
        largest.push_back(
            DictEntries(out).add("path", out.string(file.path)).add("bytes", out.integer(file.bytes)).done());
    dict.add("largestFiles", out.array(largest));
    dict.add("visitedFolderCount", out.integer(snapshot.visitedFolderCount));
    dict.add("visitedFileCount", out.integer(snapshot.visitedFileCount));
    dict.add("unreadableItems", out.integer(snapshot.unreadableItems));
    dict.add("unreadablePaths", writeStrings(out, snapshot.unreadablePaths));
    if (snapshot.unreadableReasons) {
        DictEntries reasons(out);
        for (const auto& [path, reason] : *snapshot.unreadableReasons) reasons.add(path, out.string(reason));
        dict.add("unreadableReasons", reasons.done());
    }
    dict.add("skippedPhotosLibraries", out.integer(snapshot.skippedPhotosLibraries));
    dict.add("skippedMusicLibraries", out.integer(snapshot.skippedMusicLibraries));
    dict.add("finishedAt", out.date(snapshot.finishedAt));
    return dict.done();
}

plist_t encode(const ScanSnapshot& snapshot) {
    return parse(toBinary(snapshot)).release();
}

plist_t encodeNode(const DiskNode& node) {
    return parse(writeBinary([&](BinaryStream& out) { return writeNode(out, node); })).release();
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
    std::vector<std::string> excluded;
    forEachItem(requireKey(dict, "excludedPaths"),
                [&](plist_t path) { excluded.push_back(readString(path)); });
    node.excludedPaths = PathSet::of({excluded.begin(), excluded.end()});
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
    return writeBinary([&](BinaryStream& out) { return write(out, snapshot); });
}

std::optional<ScanSnapshot> fromBytes(std::string_view bytes, std::string* error) {
    Node root = parse(bytes, error);
    if (!root) return std::nullopt;
    return tryDecode(root.get(), error);
}

}  // namespace ScanSnapshotCoding
