#include <exception>

#include "Platform/Paths.h"
#include "Scanning/DirectoryWalk.h"
#include "Scanning/DiskScanner.h"
#include "Scanning/ScanWalkContext.h"

namespace DiskScanner {
namespace {

// The result of one exploration walk: the folder's node as the walk built it and the number
// of items it could not measure.
struct ExplorationWalk {
    DiskNodePtr node;
    int64_t unreadableItems = 0;
};

// Walks `folder` from depth 0 under the rules of a scan of `scanRoot`, with running values of
// its own. Fails when nothing could be measured because items were unreadable.
JobOutcome<ExplorationWalk> exploreFolder(const std::string& folder, const PathSet& excluded,
                                          const std::string& scanRoot, const ScanCancellation& cancellation,
                                          const ProgressCallback& progress, const ScanServices& services) {
    HardLinkCollector hardLinks;
    SharedFileKeySet visitedFolders;
    const WalkEnvironment environment =
        WalkEnvironment::forScan(scanRoot, cancellation, hardLinks, visitedFolders, services);

    WalkState state(false, progress, *environment.clock);
    const PartialNodeCallback ignorePartials;
    FolderTarget start = FolderTarget::start(folder, environment);
    DiskNodePtr node = scanDirectory(start, 0, excluded, environment, state, ignorePartials);

    if (cancellation.isCancelled()) return JobOutcome<ExplorationWalk>::cancelled();
    if (node->bytes == 0 && state.issues.count > 0) {
        return JobOutcome<ExplorationWalk>::failed("The folder could not be read.");
    }
    return ExplorationWalk{std::move(node), state.issues.count};
}

JobOutcome<ExplorationResult> walkFailed(const std::exception& error) {
    return JobOutcome<ExplorationResult>::failed(std::string("The measurement stopped: ") + error.what());
}

}  // namespace

JobOutcome<ExplorationResult> scanSubtree(const std::string& path, const std::string& scanRoot,
                                          const ScanCancellation& cancellation,
                                          const ProgressCallback& progress, const ScanServices& services) {
    try {
        static const PathSet kNoExclusions;
        return exploreFolder(Paths::standardized(path), kNoExclusions, scanRoot, cancellation, progress,
                             services)
            .map([](ExplorationWalk walk) {
                return ExplorationResult{std::move(walk.node), walk.unreadableItems};
            });
    } catch (const std::exception& error) {
        return walkFailed(error);
    }
}

JobOutcome<ExplorationResult> scanRemainder(const DiskNode& node, const std::string& scanRoot,
                                            const ScanCancellation& cancellation,
                                            const ProgressCallback& progress, const ScanServices& services) {
    if (!node.isSummary)
        return JobOutcome<ExplorationResult>::failed("Only an \"Other\" summary has a remainder.");
    try {
        const std::string folder = Paths::deletingLastComponent(node.path);
        return exploreFolder(folder, node.excludedPaths, scanRoot, cancellation, progress, services)
            .map([&node](ExplorationWalk walk) {
                DiskNode summary;
                summary.path = node.path;
                summary.name = "Other";
                summary.bytes = walk.node->bytes;
                summary.category = walk.node->category;
                summary.children = walk.node->children;
                summary.isSummary = true;
                summary.excludedPaths = node.excludedPaths;
                return ExplorationResult{makeNode(std::move(summary)), walk.unreadableItems};
            });
    } catch (const std::exception& error) {
        return walkFailed(error);
    }
}

}  // namespace DiskScanner
