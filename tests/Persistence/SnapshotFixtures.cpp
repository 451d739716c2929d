/*
 * Builds a small, fully populated scan snapshot by hand and compares two snapshots field by field,
 * so a test can check that one comes back unchanged. The tree is put together from leaf and folder
 * nodes whose sizes are given, not measured, and no disk is touched. The comparison stops at the
 * first difference and names it in the assertion message, which makes the order of its checks the
 * order in which faults are reported.
 */
#include "Persistence/SnapshotFixtures.h"

#include "Platform/Paths.h"
#include "Support/DiskNodeAssertions.h"

namespace tavrik::test {
namespace {

DiskNodePtr leaf(const std::string& path, const std::string& name, int64_t bytes, DiskCategory category) {
    DiskNode node;
    node.path = path;
    node.name = name;
    node.bytes = bytes;
    node.category = category;
    return makeNode(std::move(node));
}

// The size is taken as given and is not summed from the children, so a caller that changes a child
// must also adjust each folder above it.
DiskNodePtr folder(const std::string& path, const std::string& name, int64_t bytes, DiskCategory category,
                   std::vector<DiskNodePtr> children, bool partial = false) {
    DiskNode node;
    node.path = path;
    node.name = name;
    node.bytes = bytes;
    node.category = category;
    node.children = std::move(children);
    node.isDirectory = true;
    node.isPartial = partial;
    return makeNode(std::move(node));
}

}  // namespace

// The offset counts from the fixed instant below, not from the start of 2024: 60 gives
// 12:35:56.789012 on the same day. The odd microseconds matter, since a time cut to milliseconds
// would end in .789000 and compare as different.
Timestamp fixtureTime(int64_t secondsAfter2024) {
    // 2024-05-01 12:34:56.789012 UTC
    return Timestamp(std::chrono::microseconds(1714566896789012 + secondsAfter2024 * 1'000'000));
}

ScanSnapshot fixtureSnapshot(const std::string& root, Timestamp finishedAt) {
    const std::string docs = root + "/docs";
    const std::string odd = root + "/caf\xe9";  // Latin-1 name, not UTF-8
    // Summary node standing beside the two files listed singly in docs; it names them as excluded.
    // Its 2,000 bytes plus their 1,000 and 500 make the 3,500 given to docs.
    DiskNode other;
    other.path = docs + "/__other";
    other.name = "Other";
    other.bytes = 2'000;
    other.category = DiskCategory::files;
    other.isDirectory = true;
    other.isSummary = true;
    other.excludedPaths = {docs + "/a.txt", docs + "/b.txt"};

    std::vector<DiskNodePtr> children{
        folder(root + "/node_modules", "node_modules", 40'000, DiskCategory::build, {}),
        folder(docs, "docs", 3'500, DiskCategory::files,
               {leaf(docs + "/a.txt", "a.txt", 1'000, DiskCategory::files),
                leaf(docs + "/b.txt", "b.txt", 500, DiskCategory::files), makeNode(std::move(other))},
               true),
        leaf(odd, "caf\xe9", 4'096, DiskCategory::safe),
        leaf(root + "/.codex", ".codex", 8'192, DiskCategory::agent),
        leaf(root + "/Library", "Library", 12'288, DiskCategory::system),
        leaf(root + "/docker.raw", "docker.raw", 1'000'000'000'000LL, DiskCategory::docker),
        leaf(root + "/model.gguf", "model.gguf", 5'000'000'000LL, DiskCategory::models),
    };
    ScanSnapshot snapshot;
    // The root's size is the sum of its seven children: 68,076 bytes for the five small ones, plus
    // 5,000,000,000 and 1,000,000,000,000. The large values do not fit in 32 bits, so a narrowed
    // size would show up.
    snapshot.root = folder(root, Paths::lastComponent(root), 1'005'000'068'076LL, DiskCategory::files,
                           std::move(children));
    snapshot.volume = VolumeSpace{123'456'789, 2'000'000'000'000LL};
    snapshot.discoveredDirectories = {
        {root, 1'005'000'068'076LL}, {docs, 3'500}, {root + "/node_modules", 40'000}};
    snapshot.largestFiles = {{root + "/docker.raw", 1'000'000'000'000LL},
                             {root + "/model.gguf", 5'000'000'000LL}};
    // These counters are set directly and are not derived from the tree above.
    snapshot.visitedFolderCount = 4;
    snapshot.visitedFileCount = 9;
    snapshot.unreadableItems = 2;
    snapshot.unreadablePaths = {root + "/locked", odd + "/inner"};
    // Only one of the two unreadable paths has a reason, which covers a path without one as well.
    snapshot.unreadableReasons = std::map<std::string, std::string>{{root + "/locked", "Permission denied"}};
    snapshot.skippedPhotosLibraries = 1;
    snapshot.skippedMusicLibraries = 2;
    snapshot.finishedAt = finishedAt;
    return snapshot;
}

::testing::AssertionResult sameSnapshot(const ScanSnapshot& expected, const ScanSnapshot& actual) {
    // Both roots are dereferenced next, so a missing one fails here, even when it is missing on
    // both sides.
    if (!expected.root || !actual.root) return ::testing::AssertionFailure() << "missing root";
    if (auto tree = sameTree(*expected.root, *actual.root); !tree) return tree;
    auto fail = [](const char* field) { return ::testing::AssertionFailure() << field << " differs"; };
    if (expected.volume.free != actual.volume.free || expected.volume.total != actual.volume.total) {
        return fail("volume");
    }
    if (expected.discoveredDirectories != actual.discoveredDirectories) return fail("discoveredDirectories");
    // Equal lengths must be established first, because the loop indexes both lists by the expected
    // size. Entries are compared by position, so the same files in another order count as a
    // difference.
    if (expected.largestFiles.size() != actual.largestFiles.size()) return fail("largestFiles");
    for (size_t i = 0; i < expected.largestFiles.size(); ++i) {
        if (expected.largestFiles[i].path != actual.largestFiles[i].path ||
            expected.largestFiles[i].bytes != actual.largestFiles[i].bytes) {
            return fail("largestFiles");
        }
    }
    if (expected.visitedFolderCount != actual.visitedFolderCount) return fail("visitedFolderCount");
    if (expected.visitedFileCount != actual.visitedFileCount) return fail("visitedFileCount");
    if (expected.unreadableItems != actual.unreadableItems) return fail("unreadableItems");
    if (expected.unreadablePaths != actual.unreadablePaths) return fail("unreadablePaths");
    if (expected.unreadableReasons != actual.unreadableReasons) return fail("unreadableReasons");
    if (expected.skippedPhotosLibraries != actual.skippedPhotosLibraries)
        return fail("skippedPhotosLibraries");
    if (expected.skippedMusicLibraries != actual.skippedMusicLibraries) return fail("skippedMusicLibraries");
    // Compared at the full resolution of the type; the raw tick counts are printed so that a
    // rounding loss can be read from the message.
    if (expected.finishedAt != actual.finishedAt) {
        return ::testing::AssertionFailure()
               << "finishedAt " << expected.finishedAt.time_since_epoch().count() << " became "
               << actual.finishedAt.time_since_epoch().count();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tavrik::test
