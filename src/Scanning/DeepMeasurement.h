#pragma once
// The deep measurement: adds up everything below one folder without mapping it. The
// directory walk hands it folders more than five levels below its start and opaque folders;
// the result is one node with the folder's total and no children.
//
// It applies the per-entry rules of every walk (ScanWalkContext.h) but keeps nothing per
// entry: no nodes, no categories, no sorting. It walks with an explicit stack of frames on
// the heap, one per open folder, so a tree of any depth costs no call-stack depth; at most a
// fixed window of those frames keeps its folder descriptor open, and a frame whose descriptor
// was closed is reopened through ".." of its child and checked against its identity.
// Runs on the calling walk's thread.

#include "Scanning/DiskNode.h"
#include "Scanning/ScanWalkContext.h"

namespace DiskScanner {

// Measures `start` and everything below it, taking over its descriptor when it has one. Progress goes to `state.progress` (throttled);
// partial nodes of `start` (its running total, no children) go to `partial` when the state's
// throttle publishes partials. A cancelled walk, a folder that is skipped, seen before or
// unreadable yields the start folder's node with 0 bytes.
DiskNodePtr scanDeepDirectory(FolderTarget& start, const WalkEnvironment& environment, WalkState& state,
                              const PartialNodeCallback& partial);

}  // namespace DiskScanner
