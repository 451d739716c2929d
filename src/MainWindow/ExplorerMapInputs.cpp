/*
 * Turns one canvas source into the inputs of the list, the orbit map or the treemap. Each
 * conversion takes its source by value and moves the larger parts out of it, so a source serves
 * one conversion. The emphasis is built by one shared helper, which keeps the views alike, while
 * search matches are passed on as nodes, paths or identifiers.
 */
#include "MainWindow/ExplorerMapInputs.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace ExplorerRules {

namespace {

QColor spotlightColor(SpotlightTone tone, const SpotlightColors& colors) {
    switch (tone) {
    case SpotlightTone::review: return colors.review;
    case SpotlightTone::reclaim: return colors.reclaim;
    case SpotlightTone::accent: break;
    }
    return colors.accent;
}

// Empties both path sets of the source, which is why it takes a non-const reference. A second call
// on the same source would give an emphasis without highlighted paths.
MapEmphasis emphasis(CanvasSource& source, const SpotlightColors& colors) {
    MapEmphasis e;
    e.cleanupMode = source.cleanupMode;
    e.safePaths = std::move(source.safePaths);
    e.spotlightPaths = std::move(source.spotlightPaths);
    e.spotlightColor = spotlightColor(spotlightTone(source.hoveredRecommendation), colors);
    e.selectedCategory = categoryFocus(source.cleanupMode, source.hoveredCategory, source.selectedCategory);
    if (source.inspectedNode) e.inspectedNodeID = source.inspectedNode->id();
    return e;
}

// Returns a reference either into the source or to the static empty list, so it must not be used
// after the source is gone.
const std::shared_ptr<const SearchMatches>& sharedResults(const CanvasSource& source) {
    static const auto none = std::make_shared<const SearchMatches>();
    return source.searchResults ? source.searchResults : none;
}

}  // namespace

ExplorerListInputs listInputs(CanvasSource source, const SpotlightColors& colors) {
    ExplorerListInputs in;
    in.root = source.root;
    in.isScanning = source.isScanning;
    in.currentFolder = std::move(source.progressFolder);
    in.visitedFolderCount = source.progressFolders;
    in.visitedFileCount = source.progressFiles;
    in.emphasis = emphasis(source, colors);
    in.searchText = std::move(source.explorerSearch);
    in.searchResults = sharedResults(source)->nodes;
    return in;
}

OrbitMapInputs orbitInputs(CanvasSource source, const SpotlightColors& colors) {
    OrbitMapInputs in;
    in.root = source.root;
    in.isScanning = source.isScanning;
    in.emphasis = emphasis(source, colors);
    in.searchText = std::move(source.explorerSearch);
    // A grouped remainder's path can also name a real item, so a path is listed once however
    // many matches carry it. Only paths of remainders can repeat, and a search seldom matches
    // one: a search that matches most of a large tree hashes nothing.
    // The paths and kinds are read from the list's own arrays, not from the nodes.
    const std::shared_ptr<const SearchMatches>& matches = sharedResults(source);
    // Example: for the paths a, r, r, where one r is a remainder, the set holds r. The loop below
    // lists a without hashing it, accepts the first r and drops the second, giving a, r.
    std::unordered_set<std::string_view> remainderPaths;
    for (size_t i = 0; i < matches->size(); ++i) {
        if (matches->summary[i]) remainderPaths.insert(matches->paths[i]);
    }
    std::unordered_set<std::string_view> listedRemainderPaths;
    in.matchingPaths.reserve(matches->size());
    for (const std::string_view path : matches->paths) {
        const bool mayRepeat = !remainderPaths.empty() && remainderPaths.count(path) > 0;
        if (!mayRepeat || listedRemainderPaths.insert(path).second) in.matchingPaths.push_back(path);
    }
    // The listed paths are views into the arrays of this list, so the inputs hold the list to keep
    // the characters alive.
    in.matchingPathsOwner = matches;
    // If the hovered identifier is no longer among the matches, the loop ends without setting a
    // focused path.
    if (source.hoveredSearchNodeID) {
        for (const DiskNodePtr& match : matches->nodes) {
            if (match->id() == *source.hoveredSearchNodeID) {
                in.focusedMatchPath = match->path;
                break;
            }
        }
    }
    in.canGoBack = source.canGoBack;
    return in;
}

TreemapInputs treemapInputs(CanvasSource source, const SpotlightColors& colors) {
    TreemapInputs in;
    in.root = source.root;
    in.emphasis = emphasis(source, colors);
    in.searchText = std::move(source.explorerSearch);
    in.matchingIDs = NodeIDSet(sharedResults(source));
    in.focusedMatchID = std::move(source.hoveredSearchNodeID);
    in.isScanning = source.isScanning;
    return in;
}

}  // namespace ExplorerRules
