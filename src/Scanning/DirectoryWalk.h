#pragma once
// The directory walk: turns one folder into a DiskNode whose children are the map the user
// sees. Every folder keeps its 17 highest-ranked children (more bytes first, equal bytes by
// the smaller path) with their subtrees and folds the rest into one "Other" summary child,
// sorted in by its bytes. Folders more than five levels below the start and opaque folders
// are handed to the deep measurement and become leaves. While it works it reports throttled
// progress and hands out partial nodes of the start folder, in which every folder still being
// walked carries `isPartial` and shares the finished subtrees instead of copying them.
//
// Called by the scanner entry for each root child (depth 1) and for a whole root (depth 0),
// and by subtree exploration (depth 0, with excluded root paths). One call runs on one thread;
// the only state shared with other walks is in the WalkEnvironment.

#include <string>

#include "Scanning/DiskNode.h"
#include "Scanning/ScanWalkContext.h"

namespace DiskScanner {

inline constexpr size_t kVisibleChildren = 17;
inline constexpr int kMappedDepth = 5;

// Walks `folder` at `depth` (0 for the start), taking over its descriptor when it has one.
// `excludingRootPaths` names children of a depth-0 start that are neither measured nor counted
// and are listed among the excluded paths of its "Other" child. Partial nodes of the start
// folder go to `partial` (may be empty) when the state's throttle publishes partials.
DiskNodePtr scanDirectory(FolderTarget& folder, int depth, const PathSet& excludingRootPaths,
                          const WalkEnvironment& environment, WalkState& state,
                          const PartialNodeCallback& partial);

// Children order: more bytes first, then the smaller path.
bool ranksHigher(const DiskNode& a, const DiskNode& b);
void sortByRank(std::vector<DiskNodePtr>& nodes);

// Offers `node` to at most 17 `visible` nodes; what is not kept adds its bytes to `hidden`. A
// newcomer that ties with the lowest visible node stays hidden.
void keepLargest(const DiskNodePtr& node, std::vector<DiskNodePtr>& visible, int64_t& hidden);

// The "Other" child of `folderPath`: path folderPath + "/__other", name "Other"; made in
// `arena` when one is given.
DiskNodePtr makeSummaryNode(const std::string& folderPath, int64_t bytes, DiskCategory category,
                            bool isPartial, PathSet excludedPaths, NodeArena* arena = nullptr);

}  // namespace DiskScanner
