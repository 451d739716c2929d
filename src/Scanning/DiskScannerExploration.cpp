#include <exception>
#include <set>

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
// its own. None when the job was cancelled or when nothing could be measured because items
// were unreadable.
std::optional<ExplorationWalk> exploreFolder(const std::string& folder, const std::set<std::string>& excluded,
                                             const std::string& scanRoot,
                                             const ScanCancellation& cancellation,
                                             const ProgressCallback& progress, const ScanServices& services) {
    HardLinkCollector hardLinks;
    const WalkEnvironment environment = WalkEnvironment::forScan(scanRoot, cancellation, hardLinks, services);

    WalkState state(false, progress, *environment.clock);
    const PartialNodeCallback ignorePartials;
    DiskNodePtr node =
        scanDirectory(FolderTarget::start(folder), 0, excluded, environment, state, ignorePartials);

    if (cancellation.isCancelled()) return std::nullopt;
    if (node->bytes == 0 && state.issues.count > 0) return std::nullopt;
    return ExplorationWalk{std::move(node), state.issues.count};
}

}  // namespace

std::optional<ExplorationResult> scanSubtree(const std::string& path, const std::string& scanRoot,
                                             const ScanCancellation& cancellation,
                                             const ProgressCallback& progress, const ScanServices& services) {
    try {
        static const std::set<std::string> kNoExclusions;
        std::optional<ExplorationWalk> walk = exploreFolder(Paths::standardized(path), kNoExclusions,
                                                            scanRoot, cancellation, progress, services);
        if (!walk) return std::nullopt;
        return ExplorationResult{std::move(walk->node), walk->unreadableItems};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<ExplorationResult> scanRemainder(const DiskNode& node, const std::string& scanRoot,
                                               const ScanCancellation& cancellation,
                                               const ProgressCallback& progress,
                                               const ScanServices& services) {
    if (!node.isSummary) return std::nullopt;
    try {
        const std::string folder = Paths::deletingLastComponent(node.path);
        std::optional<ExplorationWalk> walk =
            exploreFolder(folder, node.excludedPaths, scanRoot, cancellation, progress, services);
        if (!walk) return std::nullopt;

        DiskNode summary;
        summary.path = node.path;
        summary.name = "Other";
        summary.bytes = walk->node->bytes;
        summary.category = walk->node->category;
        summary.children = walk->node->children;
        summary.isSummary = true;
        summary.excludedPaths = node.excludedPaths;
        return ExplorationResult{makeNode(std::move(summary)), walk->unreadableItems};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace DiskScanner
